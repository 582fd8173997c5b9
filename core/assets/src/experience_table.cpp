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
    auto value = OSTREL_TRY(c.u32());
    return value;
  });
}

AssetResult<XpTable> read_xp_table(dat::Cursor& cursor, LevelCosts costs) {
  XpTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  // Each stored number is the highest index of its list; widened so that 0xFFFFFFFF asks for
  // 2^32 entries (and fails at the payload's end) instead of wrapping to none.
  std::array<std::uint64_t, 5> lengths{};
  for (auto& length : lengths) {
    auto highest = OSTREL_TRY(cursor.u32());
    length = std::uint64_t{highest} + 1;
  }
  table.attribute_xp = OSTREL_TRY(read_u32s(cursor, lengths[0]));
  table.vital_xp = OSTREL_TRY(read_u32s(cursor, lengths[1]));
  table.trained_xp = OSTREL_TRY(read_u32s(cursor, lengths[2]));
  table.specialized_xp = OSTREL_TRY(read_u32s(cursor, lengths[3]));
  table.level_xp = OSTREL_TRY(
      detail::read_list(cursor, lengths[4], [costs](dat::Cursor& c) -> AssetResult<std::uint64_t> {
        if (costs == LevelCosts::Wide) {
          auto value = OSTREL_TRY(c.u64());
          return value;
        }
        auto value = OSTREL_TRY(c.u32());
        return std::uint64_t{value};
      }));
  table.level_credits = OSTREL_TRY(read_u32s(cursor, lengths[4]));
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
