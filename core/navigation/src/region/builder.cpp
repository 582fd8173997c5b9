#include <ostrel/navigation/finishing.hpp>

#include <algorithm>

namespace ostrel::navigation {

namespace {

constexpr std::uint32_t kCellsPerBlock = 64;
constexpr std::uint16_t kLastSlot = 65535;

}  // namespace

Builder::Builder(const LandNavSource& source_in, const Agent& agent_in,
                 std::pair<std::int32_t, std::int32_t> base)
    : solids((agent_in.radius + agent_in.margin) + kBucketExtra),
      base_block(base),
      source(&source_in),
      agent(agent_in) {}

std::uint16_t Builder::slot(std::uint32_t cell) {
  if (const auto it = slot_of.find(cell); it != slot_of.end()) {
    return it->second;
  }
  const auto slot = static_cast<std::uint16_t>(std::min<std::size_t>(slot_cells.size(), kLastSlot));
  slot_cells.push_back(cell);
  slot_of.emplace(cell, slot);
  return slot;
}

Vec3 Builder::block_offset(std::uint32_t cell) const {
  const auto bx = static_cast<std::int32_t>(cell >> 24);
  const auto by = static_cast<std::int32_t>((cell >> 16) & 0xFF);
  return Vec3{kLandblockSide * static_cast<float>(bx - base_block.first),
              kLandblockSide * static_cast<float>(by - base_block.second), 0.0F};
}

std::vector<std::shared_ptr<const physics::EnvCellGeometry>> Builder::flood(
    std::span<const std::uint32_t> seeds) {
  std::deque<std::uint32_t> queue;
  // A cell that failed to load leaves `cells` again; remembering it keeps a second portal into
  // it from loading it again and listing it twice.
  std::set<std::uint32_t> missed(missing_cells.begin(), missing_cells.end());
  auto reach = [&](std::uint32_t cell) {
    if (!missed.contains(cell) && cells.insert(DataId{cell}).second) {
      queue.push_back(cell);
    }
  };
  for (const std::uint32_t seed : seeds) {
    reach(seed);
  }
  std::vector<std::shared_ptr<const physics::EnvCellGeometry>> out;
  while (!queue.empty()) {
    const std::uint32_t cell = queue.front();
    queue.pop_front();
    auto geometry = source->land ? source->land->env_cell(CellId{cell}) : nullptr;
    if (!geometry) {
      missing_cells.push_back(cell);
      missed.insert(cell);
      cells.erase(DataId{cell});
      continue;
    }
    for (const auto& portal : geometry->portals) {
      const std::uint32_t other = portal.other_cell_id;
      // Outside, or a cell of another landblock: the flood stays inside this block.
      if (other == physics::kOutsideCellId || (other >> 16) != (cell >> 16)) {
        continue;
      }
      reach(other);
    }
    out.push_back(std::move(geometry));
  }
  return out;
}

void Builder::add_cell(const physics::EnvCellGeometry& cell) {
  const Vec3 offset = block_offset(cell.cell_id);
  const std::uint16_t owner = slot(cell.cell_id);
  for (const auto& polygon : cell.polygons) {
    std::vector<Vec3> vertices;
    vertices.reserve(polygon.vertices.size());
    for (const Vec3& v : polygon.vertices) {
      vertices.push_back(primitives::localtoglobal(cell.frame, v) + offset);
    }
    auto poly = Poly::make(std::move(vertices));
    if (!poly) {
      continue;
    }
    if (poly->normal.z >= kFloorZ) {
      floors.push_back(FloorPoly{std::move(*poly), owner});
    } else {
      solids.push(Shape{std::move(*poly)}, Owner{Owner::Kind::Cell, 0});
    }
  }
  for (const auto& object : cell.static_objects) {
    if (object.id.value != 0) {
      add_object(object.id, object.frame, cell.cell_id, 1.0F);
    }
  }
}

void Builder::add_object(DataId setup, const primitives::Frame& frame, std::uint32_t cell,
                         float scale) {
  ++objects_seen;
  const auto view = source->setups ? source->setups(setup) : nullptr;
  if (!view || !agent.use_objects) {
    return;
  }
  primitives::Frame moved = frame;
  const Vec3 offset = block_offset(cell);
  moved.origin.x = moved.origin.x + offset.x;
  moved.origin.y = moved.origin.y + offset.y;
  const std::uint16_t owner = slot(cell);
  std::vector<Poly> object_floors;
  auto shapes = object_shapes(*view, moved, scale, kFloorZ, &object_floors);
  for (auto& poly : object_floors) {
    floors.push_back(FloorPoly{std::move(poly), owner});
  }
  for (auto& shape : shapes) {
    solids.push(std::move(shape), Owner{Owner::Kind::Object, objects_seen});
  }
}

Finishing Builder::finish(std::optional<BlockMap> blocks, std::optional<BlockRect> rect) && {
  Finishing out;
  out.stats.objects_seen = objects_seen;
  out.stats.floor_polys = floors.size();
  out.stats.solids = solids.solids().size();
  out.blocks = std::move(blocks);
  out.solids = std::move(solids);
  out.floor_polys = std::move(floors);
  out.slot_cells = std::move(slot_cells);
  out.cells = std::move(cells);
  out.missing_cells = std::move(missing_cells);
  out.agent = agent;
  out.base_block = base_block;
  out.block_rect = rect;
  return out;
}

std::optional<Finishing> start_outdoor(const LandNavSource& source, const BlockRect& rect,
                                       const Agent& agent) {
  if (rect.x0 > rect.x1 || rect.y0 > rect.y1 || !source.land) {
    return std::nullopt;
  }
  Builder builder(source, agent, {rect.x0, rect.y0});
  BlockMap blocks;
  std::vector<std::uint32_t> seeds;
  const physics::LandSource& land = *source.land;
  for (std::int64_t bx = rect.x0; bx <= rect.x1; ++bx) {
    for (std::int64_t by = rect.y0; by <= rect.y1; ++by) {
      const auto id = block_id(static_cast<std::int32_t>(bx), static_cast<std::int32_t>(by));
      if (!id) {
        continue;
      }
      auto collision = land.landblock(*id);
      if (!collision) {
        continue;
      }
      blocks.insert_or_assign(GridKey{static_cast<std::int32_t>(bx), static_cast<std::int32_t>(by)},
                              std::move(collision));
      const std::uint32_t high = static_cast<std::uint32_t>(id->value) << 16;
      const Vec3 shift{kLandblockSide * static_cast<float>(bx - rect.x0),
                       kLandblockSide * static_cast<float>(by - rect.y0), 0.0F};
      for (std::uint32_t index = 1; index <= kCellsPerBlock; ++index) {
        const std::uint32_t cell = high | index;
        const auto building = land.building(CellId{cell});
        if (building && !building->parts.empty() && building->parts[0].physics_bsp &&
            !building->parts[0].physics_bsp->polygons.empty()) {
          const physics::PhysicsPart& part = building->parts[0];
          primitives::Frame frame = part.frame;
          frame.origin.x = frame.origin.x + shift.x;
          frame.origin.y = frame.origin.y + shift.y;
          const std::uint16_t owner = builder.slot(cell);
          std::vector<Poly> walls;
          for (const auto& polygon : part.physics_bsp->polygons) {
            std::vector<Vec3> vertices;
            vertices.reserve(polygon.vertices.size());
            for (const Vec3& v : polygon.vertices) {
              vertices.push_back(primitives::localtoglobal(frame, v * part.scale));
            }
            auto poly = Poly::make(std::move(vertices));
            if (!poly) {
              continue;
            }
            if (poly->normal.z >= kFloorZ) {
              builder.floors.push_back(FloorPoly{std::move(*poly), owner});
            } else {
              walls.push_back(std::move(*poly));
            }
          }
          for (auto& wall : walls) {
            builder.solids.push(Shape{std::move(wall)}, Owner{Owner::Kind::Building, 0});
          }
        }
        const auto inside = land.building_cells(CellId{cell});
        seeds.insert(seeds.end(), inside.begin(), inside.end());
      }
      if (source.statics) {
        for (const StaticPlacement& placement : source.statics(*id)) {
          CellId at{high | 1U};
          float x = placement.frame.origin.x;
          float y = placement.frame.origin.y;
          if (land.adjust_to_outside(at, x, y)) {
            builder.add_object(placement.setup, placement.frame, high | (at.value & 0xFFFFU),
                               placement.scale);
          }
        }
      }
    }
  }
  if (blocks.empty()) {
    return std::nullopt;
  }
  for (const auto& cell : builder.flood(seeds)) {
    builder.add_cell(*cell);
  }
  return std::move(builder).finish(std::move(blocks), rect);
}

std::optional<Finishing> start_interior(const LandNavSource& source, std::uint32_t cell,
                                        const Agent& agent) {
  if (!source.land || !source.land->env_cell(CellId{cell})) {
    return std::nullopt;
  }
  Builder builder(
      source, agent,
      {static_cast<std::int32_t>(cell >> 24), static_cast<std::int32_t>((cell >> 16) & 0xFF)});
  const std::uint32_t seed[] = {cell};
  for (const auto& geometry : builder.flood(seed)) {
    builder.add_cell(*geometry);
  }
  return std::move(builder).finish(std::nullopt, std::nullopt);
}

}  // namespace ostrel::navigation
