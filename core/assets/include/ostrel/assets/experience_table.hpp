#pragma once

// The experience table: what each attribute, vital and skill raise and each level costs, and
// the skill credits each level grants. The classic containers store level costs as u32.

#include <ostrel/assets/decode.hpp>
#include <ostrel/assets/error.hpp>
#include <ostrel/dat/cursor.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::assets {

struct XpTable : Decode<XpTable> {
  DataId id;
  std::vector<std::uint32_t> attribute_xp;
  std::vector<std::uint32_t> vital_xp;
  std::vector<std::uint32_t> trained_xp;
  std::vector<std::uint32_t> specialized_xp;
  std::vector<std::uint64_t> level_xp;
  // As long as `level_xp`.
  std::vector<std::uint32_t> level_credits;

  static AssetResult<XpTable> decode(dat::Cursor& cursor);
  static AssetResult<XpTable> decode_classic(dat::Cursor& cursor);
  friend bool operator==(const XpTable&, const XpTable&) = default;
};

void write_form(std::string& out, const XpTable& value);

}  // namespace ostrel::assets
