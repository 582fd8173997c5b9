#include <ostrel/assets/world.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/world-data/land_source.hpp>
#include <ostrel/world-data/log_targets.hpp>
#include <ostrel/world-data/setup.hpp>

#include "read_decoded.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace ostrel::world_data {

namespace {

using detail::read_decoded;
using physics::BuildingGeometry;
using physics::EnvCellGeometry;
using physics::LandblockCollision;

using log_targets::kLandSource;

constexpr std::uint32_t kLandblockRecord = 0xFFFF;
constexpr std::uint32_t kLandblockInfoRecord = 0xFFFE;
constexpr std::uint32_t kFirstOutdoorCell = 1;
constexpr std::uint32_t kCellsPerSide = 8;
constexpr std::uint32_t kGfxObjFamily = 0x01;
// A ground polygon this close to upright gives no height.
constexpr float kUprightNormalZ = 0.0002F;

std::uint32_t prefix_of(LandblockId block) {
  return static_cast<std::uint32_t>(block.value) << 16;
}

// The keys of one landblock's cells in a map or set keyed by full cell id.
template <class Container>
std::uint64_t erase_block(Container& container, LandblockId block) {
  const std::uint32_t low = prefix_of(block);
  const auto first = container.lower_bound(low);
  const auto last = container.upper_bound(low | 0xFFFF);
  const auto count = static_cast<std::uint64_t>(std::distance(first, last));
  container.erase(first, last);
  return count;
}

std::optional<primitives::Sphere> bounding_sphere(const assets::GfxObj& gfxobj) {
  if (!gfxobj.drawing_bsp || gfxobj.drawing_bsp->nodes.empty()) {
    return std::nullopt;
  }
  return gfxobj.drawing_bsp->nodes.front().sphere;
}

}  // namespace

std::expected<std::shared_ptr<DatLandSource>, WorldError> DatLandSource::create(
    Store store, const assets::Region& region) {
  const auto heights = physics::landdefs::validate_height_table(region.land_defs.land_height_table);
  if (!heights) {
    return std::unexpected(WorldError::bad_height_table());
  }
  return std::shared_ptr<DatLandSource>(new DatLandSource(std::move(store), *heights));
}

DatLandSource::DatLandSource(Store store, const std::array<float, 256>& heights)
    : base_(std::move(store)), heights_(heights) {}

DatLandSource::Store DatLandSource::store() const {
  auto replacement = replacement_.read([](const Store& slot) { return slot; });
  if (replacement && *replacement) {
    return *replacement;
  }
  return base_;
}

void DatLandSource::resupply(Store store, std::span<const std::uint32_t> ids) {
  replacement_.update([&](Store& slot) { slot = std::move(store); });
  forget_blocks(ids);
}

void DatLandSource::forget_blocks(std::span<const std::uint32_t> ids) {
  blocks_.update([&](auto& blocks) {
    for (const std::uint32_t id : ids) {
      blocks.erase(static_cast<std::uint16_t>(id >> 16));
    }
  });
}

std::shared_ptr<const LandblockCollision> DatLandSource::landblock(LandblockId block) const {
  const auto cached = blocks_.read(
      [&](const auto& blocks) -> std::optional<std::shared_ptr<const LandblockCollision>> {
        const auto found = blocks.find(block.value);
        if (found == blocks.end()) {
          return std::nullopt;
        }
        return found->second;
      });
  if (cached && cached->has_value()) {
    return std::move(**cached);
  }
  // Read, decode and build without the cache's lock: the other thread keeps reading cached
  // blocks meanwhile.
  std::shared_ptr<const LandblockCollision> built;
  const Store current = store();
  const primitives::DataId id{prefix_of(block) | kLandblockRecord};
  const auto bytes = current->read_typed(dat::DbType::LandBlock, id);
  if (!bytes) {
    if (bytes.error().kind == dat::DatError::Kind::NotFound) {
      missing_.update([&](auto& missing) { missing.emplace(kMissedLandblock, id.value); });
    }
  } else if (const auto record =
                 assets::CellLandblock::decode_payload_in(current->era_of(id), id, *bytes)) {
    auto collision = LandblockCollision::build(block.value, record->height, record->terrain,
                                               record->lbi_exists != 0, kCellsPerSide, heights_);
    if (collision) {
      built = std::make_shared<const LandblockCollision>(std::move(*collision));
    }
  }
  blocks_.update([&](auto& blocks) { blocks.insert_or_assign(block.value, built); });
  return built;
}

bool DatLandSource::landblock_resident(LandblockId block) const {
  return resident_.read([&](const auto& resident) { return resident.contains(block.value); })
      .value_or(false);
}

std::shared_ptr<const EnvCellGeometry> DatLandSource::env_cell(CellId cell) const {
  return cells_
      .read([&](const auto& cells) -> std::shared_ptr<const EnvCellGeometry> {
        const auto found = cells.find(cell.value);
        return found == cells.end() ? nullptr : found->second;
      })
      .value_or(nullptr);
}

std::vector<std::uint32_t> DatLandSource::building_cells(CellId landcell) const {
  return door_cells_
      .read([&](const auto& doors) {
        const auto found = doors.find(landcell.value);
        return found == doors.end() ? std::vector<std::uint32_t>{} : found->second;
      })
      .value_or(std::vector<std::uint32_t>{});
}

std::shared_ptr<const BuildingGeometry> DatLandSource::building(CellId landcell) const {
  return buildings_
      .read([&](const auto& buildings) -> std::shared_ptr<const BuildingGeometry> {
        const auto found = buildings.find(landcell.value);
        return found == buildings.end() ? nullptr : found->second;
      })
      .value_or(nullptr);
}

void DatLandSource::load_block_cells(LandblockId block) {
  const auto inserted =
      resident_.write([&](auto& resident) { return resident.insert(block.value).second; });
  if (inserted && !*inserted) {
    return;
  }
  auto decoded = loader_.write([&](LoaderState& state) {
    const Store current = store();
    return state.loader.load_block(*current, block.value);
  });
  SetupPartStats repairs;
  std::vector<std::shared_ptr<const EnvCellGeometry>> geometries;
  if (decoded) {
    geometries.reserve(decoded->size());
    for (EnvCellGeometry& geometry : physics_geometries(*decoded, repairs)) {
      geometries.push_back(std::make_shared<const EnvCellGeometry>(std::move(geometry)));
    }
  }
  cells_.update([&](auto& cells) {
    for (auto& geometry : geometries) {
      cells.insert_or_assign(geometry->cell_id, geometry);
    }
  });

  const Store current = store();
  const std::uint32_t prefix = prefix_of(block);
  const auto info = read_decoded<assets::LandblockInfo>(
      *current, dat::DbType::Lbi, primitives::DataId{prefix | kLandblockInfoRecord});
  if (!info) {
    loader_.update([&](LoaderState& state) { add_to(state.part_stats, repairs); });
    return;
  }

  struct Doors {
    std::uint32_t outdoor_cell = 0;
    std::vector<std::uint32_t> cells;
  };
  std::vector<Doors> doors;
  std::vector<std::pair<std::uint32_t, std::shared_ptr<const BuildingGeometry>>> collected;
  for (const assets::BuildInfo& building : info->buildings) {
    CellId cell{prefix | kFirstOutdoorCell};
    float x = building.frame.origin.x;
    float y = building.frame.origin.y;
    const bool outside = adjust_to_outside(cell, x, y);
    Doors entry{cell.value, {}};
    for (const assets::BuildingPortal& portal : building.portals) {
      entry.cells.push_back(prefix | portal.other_cell_id);
    }
    doors.push_back(std::move(entry));
    if (!outside) {
      continue;
    }
    if ((building.id.value >> 24) != kGfxObjFamily) {
      primitives::log::warn(kLandSource,
                            "landblock {:04X} building 0x{:08X} is not a GfxObj id, so its part 0 "
                            "frame is not the identity; the shell is NOT registered while "
                            "combining frames",
                            block.value, building.id.value);
      continue;
    }
    const auto gfxobj = read_decoded<assets::GfxObj>(*current, dat::DbType::GfxObj, building.id);
    if (!gfxobj) {
      continue;
    }
    physics::PhysicsPart part;
    if (auto tree = gfxobj_physics_bsp(*gfxobj, repairs)) {
      part.physics_bsp = std::make_shared<const physics::BspTree>(std::move(*tree));
    }
    part.first_degrade_mode = first_degrade_mode(*current, *gfxobj);
    part.bound_box = gfx_bound_box(*gfxobj);
    part.cell = cell;
    part.frame = building.frame;
    part.drawing_sphere = bounding_sphere(*gfxobj);
    part.scale = 1.0F;
    auto geometry = std::make_shared<BuildingGeometry>();
    geometry->parts.push_back(std::move(part));
    collected.emplace_back(cell.value, std::move(geometry));
  }
  door_cells_.update([&](auto& map) {
    for (const Doors& entry : doors) {
      auto& list = map[entry.outdoor_cell];
      for (const std::uint32_t id : entry.cells) {
        if (std::find(list.begin(), list.end(), id) == list.end()) {
          list.push_back(id);
        }
      }
    }
  });
  buildings_.update([&](auto& buildings) {
    for (auto& [cell, geometry] : collected) {
      buildings.try_emplace(cell, std::move(geometry));
    }
  });
  loader_.update([&](LoaderState& state) { add_to(state.part_stats, repairs); });
}

ReleasedCells DatLandSource::release_visible_cells(LandblockId block) {
  resident_.update([&](auto& resident) { resident.erase(block.value); });
  ReleasedCells released;
  released.cells = cells_.write([&](auto& cells) { return erase_block(cells, block); }).value_or(0);
  door_cells_.update([&](auto& doors) { erase_block(doors, block); });
  released.buildings =
      buildings_.write([&](auto& buildings) { return erase_block(buildings, block); }).value_or(0);
  loader_.update([&](LoaderState& state) {
    state.loader.stats.released += released.cells;
    state.loader.stats.blocks_released += 1;
  });
  blocks_.update([&](auto& blocks) { blocks.erase(block.value); });
  return released;
}

std::optional<float> DatLandSource::ground_height(LandblockId block, float x, float y) const {
  const auto collision = landblock(block);
  if (!collision) {
    return std::nullopt;
  }
  CellId cell{prefix_of(block) | kFirstOutdoorCell};
  float moved_x = x;
  float moved_y = y;
  if (!adjust_to_outside(cell, moved_x, moved_y)) {
    return std::nullopt;
  }
  // A point on the block's north or east edge (or beyond it) lies in a neighbouring block;
  // its ground is that block's, evaluated where the point lies in it.
  auto holder = collision;
  float eval_x = x;
  float eval_y = y;
  if (cell.landblock() != block) {
    holder = landblock(cell.landblock());
    if (!holder) {
      return std::nullopt;
    }
    eval_x = moved_x;
    eval_y = moved_y;
  }
  const physics::Polygon* polygon =
      holder->find_terrain_poly(cell, primitives::Vec3{moved_x, moved_y, 0.0F});
  if (polygon == nullptr) {
    return std::nullopt;
  }
  const primitives::Plane& plane = polygon->plane;
  if (std::fabs(plane.normal.z) <= kUprightNormalZ) {
    return std::nullopt;
  }
  const double height = -((static_cast<double>(eval_x) * plane.normal.x +
                           static_cast<double>(eval_y) * plane.normal.y) +
                          plane.d) /
                        plane.normal.z;
  return static_cast<float>(height);
}

std::vector<data_sets::MissedRecord> DatLandSource::take_missing() {
  return missing_
      .write([](auto& missing) {
        std::vector<data_sets::MissedRecord> out(missing.begin(), missing.end());
        missing.clear();
        return out;
      })
      .value_or(std::vector<data_sets::MissedRecord>{});
}

CellLoadStats DatLandSource::cell_stats() const {
  return loader_.read([](const LoaderState& state) { return state.loader.stats; })
      .value_or(CellLoadStats{});
}

SetupPartStats DatLandSource::part_stats() const {
  return loader_.read([](const LoaderState& state) { return state.part_stats; })
      .value_or(SetupPartStats{});
}

std::size_t DatLandSource::resident_cells() const {
  return cells_.read([](const auto& cells) { return cells.size(); }).value_or(0);
}

std::size_t DatLandSource::cached_block_count() const {
  return blocks_.read([](const auto& blocks) { return blocks.size(); }).value_or(0);
}

}  // namespace ostrel::world_data
