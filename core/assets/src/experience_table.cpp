#include <ostrel/assets/experience_table.hpp>

#include "read.hpp"

#include <ostrel/primitives/record_form.hpp>

#include <array>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

enum class LevelCosts : std::uint8_t { Narrow, Wide };

AssetResult<std::vector<std::uint32_t>> read_u32s(dat::Cursor& cursor, std::uint64_t count) {
  return detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<std::uint32_t> {
    TRY(auto value, c.u32());
    return value;
  });
}

AssetResult<XpTable> read_xp_table(dat::Cursor& cursor, LevelCosts costs) {
  XpTable table;
  TRY(table.id, cursor.data_id());
  // Each stored number is the highest index of its list; widened so that 0xFFFFFFFF asks for
  // 2^32 entries (and fails at the payload's end) instead of wrapping to none.
  std::array<std::uint64_t, 5> lengths{};
  for (auto& length : lengths) {
    TRY(auto highest, cursor.u32());
    length = std::uint64_t{highest} + 1;
  }
  TRY(table.attribute_xp, read_u32s(cursor, lengths[0]));
  TRY(table.vital_xp, read_u32s(cursor, lengths[1]));
  TRY(table.trained_xp, read_u32s(cursor, lengths[2]));
  TRY(table.specialized_xp, read_u32s(cursor, lengths[3]));
  TRY(table.level_xp,
      detail::read_list(cursor, lengths[4], [costs](dat::Cursor& c) -> AssetResult<std::uint64_t> {
        if (costs == LevelCosts::Wide) {
          TRY(auto value, c.u64());
          return value;
        }
        TRY(auto value, c.u32());
        return std::uint64_t{value};
      }));
  TRY(table.level_credits, read_u32s(cursor, lengths[4]));
  return table;
}

}  // namespace

AssetResult<XpTable> XpTable::decode(dat::Cursor& cursor) {
  return read_xp_table(cursor, LevelCosts::Wide);
}

AssetResult<XpTable> XpTable::decode_classic(dat::Cursor& cursor) {
  return read_xp_table(cursor, LevelCosts::Narrow);
}

void write_form(std::string& out, const XpTable& value) {
  RecordForm(out, "XpTable")
      .field("id", value.id)
      .field("attribute_xp", value.attribute_xp)
      .field("vital_xp", value.vital_xp)
      .field("trained_xp", value.trained_xp)
      .field("specialized_xp", value.specialized_xp)
      .field("level_xp", value.level_xp)
      .field("level_credits", value.level_credits)
      .end();
}

}  // namespace ostrel::assets
