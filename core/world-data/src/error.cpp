#include <ostrel/world-data/error.hpp>

#include <fmt/format.h>

namespace ostrel::world_data {

WorldError WorldError::region(DataId id, std::string message) {
  WorldError error;
  error.kind = Kind::Region;
  error.id = id;
  error.message = std::move(message);
  return error;
}

WorldError WorldError::landblock_missing(std::uint16_t landblock) {
  WorldError error;
  error.kind = Kind::Landblock;
  error.landblock = landblock;
  return error;
}

WorldError WorldError::no_tex_merge() {
  WorldError error;
  error.kind = Kind::NoTexMerge;
  return error;
}

WorldError WorldError::graphics(std::string message) {
  WorldError error;
  error.kind = Kind::Graphics;
  error.message = std::move(message);
  return error;
}

WorldError WorldError::bad_height_table() {
  WorldError error;
  error.kind = Kind::HeightTable;
  return error;
}

std::string WorldError::display() const {
  switch (kind) {
    case Kind::Region:
      return fmt::format("region 0x{:08X}: {}", id.value, message);
    case Kind::Landblock:
      return fmt::format("landblock 0x{:04X} is not in the cell dat", landblock);
    case Kind::NoTexMerge:
      return "the shipped region has no terrain texture merge, so there is no terrain texture "
             "to build";
    case Kind::Graphics:
      return fmt::format("graphics: {}", message);
    case Kind::HeightTable:
      return "the region's land height table is not valid";
  }
  return "an unknown world data error";
}

}  // namespace ostrel::world_data
