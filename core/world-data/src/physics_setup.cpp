#include <ostrel/assets/geometry.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/world-data/physics_setup.hpp>

#include "read_decoded.hpp"

namespace ostrel::world_data::physics_setup {

namespace {

using primitives::DataId;

using detail::read_decoded;

constexpr std::uint32_t kGfxObjFamily = 0x0100;
constexpr std::uint32_t kSetupFamily = 0x0200;

}  // namespace

bool part_initializes(const dat::RetailDatStore& store, std::uint32_t id) {
  const auto gfxobj = read_decoded<assets::GfxObj>(store, dat::DbType::GfxObj, DataId{id});
  if (!gfxobj) {
    return false;
  }
  if (!gfxobj->did_degrade) {
    return true;
  }
  const auto degrades = read_decoded<assets::GfxObjDegradeInfo>(store, dat::DbType::DegradeInfo,
                                                                *gfxobj->did_degrade);
  if (!degrades) {
    return true;
  }
  if (degrades->degrades.empty() || degrades->degrades.front().gfxobj_id.value == 0) {
    return false;
  }
  return read_decoded<assets::GfxObj>(store, dat::DbType::GfxObj,
                                      degrades->degrades.front().gfxobj_id)
      .has_value();
}

std::optional<std::set<std::uint32_t>> resolve(const dat::RetailDatStore& store, std::uint32_t id) {
  if (id == 0) {
    return std::nullopt;
  }
  if ((id >> 16) == kGfxObjFamily) {
    if (part_initializes(store, id)) {
      return std::set<std::uint32_t>{};
    }
    return std::nullopt;
  }
  if ((id >> 24) == 0) {
    id |= kSetupFamily << 16;
  }
  if ((id >> 16) != kSetupFamily) {
    return std::nullopt;
  }
  const auto setup = read_decoded<assets::Setup>(store, dat::DbType::Setup, DataId{id});
  if (!setup || setup->parts.empty()) {
    return std::nullopt;
  }
  for (const auto part : setup->parts) {
    if (!part_initializes(store, part.value)) {
      return std::nullopt;
    }
  }
  std::set<std::uint32_t> locations;
  for (const auto& [key, entry] : setup->holding_locations) {
    locations.insert(key);
  }
  return locations;
}

}  // namespace ostrel::world_data::physics_setup
