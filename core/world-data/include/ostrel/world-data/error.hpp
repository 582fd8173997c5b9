#pragma once

// The error of loading world data: the region record, landblocks, the terrain texture merge
// and the graphics built from them.

#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <expected>
#include <string>

namespace ostrel::world_data {

using primitives::DataId;

struct WorldError {
  enum class Kind : std::uint8_t {
    Region,       // id, message
    Landblock,    // landblock
    NoTexMerge,   //
    Graphics,     // message
    HeightTable,  // the region's land height table is not valid
  };

  Kind kind = Kind::Region;
  DataId id;
  std::string message;
  std::uint16_t landblock = 0;

  static WorldError region(DataId id, std::string message);
  static WorldError landblock_missing(std::uint16_t landblock);
  static WorldError no_tex_merge();
  static WorldError graphics(std::string message);
  static WorldError bad_height_table();

  // "region 0x13000000: ...", "landblock 0xA9B4 is not in the cell dat",
  // "the shipped region has no terrain texture merge, so there is no terrain texture to
  // build", "graphics: ...", "the region's land height table is not valid".
  std::string display() const;

  friend bool operator==(const WorldError&, const WorldError&) = default;
};

template <class T>
using WorldResult = std::expected<T, WorldError>;

}  // namespace ostrel::world_data
