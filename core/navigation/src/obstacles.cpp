// How a cell set joins the outdoors, the landblock corridor between far points, the gates
// obstacles lay on a region, whether an obstacle stands on a route, and the path built from a
// searched and straightened place list.

#include <ostrel/navigation/grid.hpp>
#include <ostrel/navigation/solids.hpp>
#include <ostrel/navigation/world.hpp>

#include "region_columns.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <queue>
#include <set>

namespace ostrel::navigation {

namespace {

// Steep-triangle share weight and the diagonal factor of a corridor step (1.414 as it is, the
// costs of the corridors the planner has always chosen depend on it).
constexpr float kSteepWeight = 4.0F;
constexpr float kDiagonalFactor = 1.414F;
// The probe heights of a body walking a route.
constexpr float kLowProbe = 1.075F;
constexpr float kHighProbe = 1.35F;
// A shapeless obstacle stands on the way within this height of it.
constexpr float kShapelessHeight = 3.0F;

// A shape's horizontal extent: min x, min y, max x, max y.
struct Extent {
  float x0 = 0.0F;
  float y0 = 0.0F;
  float x1 = 0.0F;
  float y1 = 0.0F;
};

Extent extent_of(const Shape& shape) {
  if (const auto* poly = std::get_if<Poly>(&shape.form)) {
    return {poly->min.x, poly->min.y, poly->max.x, poly->max.y};
  }
  if (const auto* sphere = std::get_if<Sphere>(&shape.form)) {
    return {sphere->centre.x - sphere->radius, sphere->centre.y - sphere->radius,
            sphere->centre.x + sphere->radius, sphere->centre.y + sphere->radius};
  }
  const auto& cylinder = std::get<Cylinder>(shape.form);
  return {cylinder.base.x - cylinder.radius, cylinder.base.y - cylinder.radius,
          cylinder.base.x + cylinder.radius, cylinder.base.y + cylinder.radius};
}

// floor((lo - k) / c) to floor((hi + k) / c) + 1, both included; none when a bound is not a
// number or lies outside the 32-bit range.
std::optional<std::pair<std::int64_t, std::int64_t>> column_range(float lo, float hi, float k,
                                                                  float c) {
  const std::int32_t first = floor_i32((lo - k) / c);
  const std::int32_t last = floor_i32((hi + k) / c);
  if (first == kSaturated || last == kSaturated) {
    return std::nullopt;
  }
  return std::pair<std::int64_t, std::int64_t>{first, std::int64_t{last} + 1};
}

Frame placed(const Obstacle& obstacle, const Vec3& origin) {
  return Frame{origin, obstacle.position.frame.rotation};
}

// The gate an obstacle lays, none for an open door.
std::optional<Gate> gate_of(const Obstacle& obstacle, const Agent& agent,
                            std::vector<std::uint32_t>& doors) {
  switch (obstacle.kind.tag) {
    case ObstacleKind::Tag::Door:
      switch (obstacle.kind.door) {
        case DoorState::Open:
          return std::nullopt;
        case DoorState::Closed:
        case DoorState::Unknown: {
          const auto number = static_cast<std::uint16_t>(
              std::min<std::size_t>(doors.size(), std::numeric_limits<std::uint16_t>::max()));
          doors.push_back(obstacle.id);
          return Gate{Gate::DOOR, number, agent.door_cost};
        }
        case DoorState::Locked:
          return Gate{Gate::WALL, 0, 0.0F};
      }
      return std::nullopt;
    case ObstacleKind::Tag::Portal:
      return Gate{Gate::WALL, 0, 0.0F};
    case ObstacleKind::Tag::Solid:
    case ObstacleKind::Tag::Creature:
      return Gate{Gate::TOLL, 0, agent.blocker_cost};
  }
  return std::nullopt;
}

float flat_length(float dx, float dy) {
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

const char* door_state_name(DoorState state) {
  switch (state) {
    case DoorState::Open:
      return "Open";
    case DoorState::Closed:
      return "Closed";
    case DoorState::Locked:
      return "Locked";
    case DoorState::Unknown:
      return "Unknown";
  }
  return "Unknown";
}

void write_form(std::string& out, const ObstacleKind& kind) {
  switch (kind.tag) {
    case ObstacleKind::Tag::Solid:
      out += "Solid";
      return;
    case ObstacleKind::Tag::Door:
      out += fmt::format("Door({})", door_state_name(kind.door));
      return;
    case ObstacleKind::Tag::Creature:
      out += "Creature";
      return;
    case ObstacleKind::Tag::Portal:
      out += "Portal";
      return;
  }
}

Joining NavWorld::joined(std::uint32_t cell) const {
  std::set<std::uint32_t> seen{cell};
  std::deque<std::uint32_t> queue{cell};
  while (!queue.empty()) {
    const std::uint32_t c = queue.front();
    queue.pop_front();
    const auto geometry = source.land ? source.land->env_cell(CellId{c}) : nullptr;
    if (!geometry) {
      return Joining{Joining::Kind::Unloaded, 0};
    }
    for (const physics::CellPortal& portal : geometry->portals) {
      const std::uint32_t other = portal.other_cell_id;
      if (other == physics::kOutsideCellId) {
        return Joining{Joining::Kind::Outdoors, 0};
      }
      if ((c ^ other) < 0x10000U && seen.insert(other).second) {
        queue.push_back(other);
      }
    }
  }
  return Joining{Joining::Kind::Closed, *seen.begin()};
}

float corridor_step_cost(const physics::LandblockCollision& block, bool diagonal) {
  std::size_t steep = 0;
  for (const physics::Polygon& triangle : block.polygons) {
    if (triangle.plane.normal.z < kFloorZ) {
      ++steep;
    }
  }
  const std::size_t n = std::max<std::size_t>(block.polygons.size(), 1);
  const float cost = static_cast<float>(steep) / static_cast<float>(n) * kSteepWeight + 1.0F;
  return diagonal ? cost * kDiagonalFactor : cost;
}

std::optional<Corridor> NavWorld::corridor(const LandNavSource& source, std::int32_t fx,
                                           std::int32_t fy, std::int32_t tx, std::int32_t ty) {
  using Block = std::pair<std::int32_t, std::int32_t>;
  const auto h = [&](std::int32_t x, std::int32_t y) {
    const auto dx = static_cast<float>(x - tx);
    const auto dy = static_cast<float>(y - ty);
    return std::sqrt(dx * dx + dy * dy);
  };
  struct Entry {
    float f = 0.0F;
    Block block;
  };
  const auto later = [](const Entry& a, const Entry& b) {
    return total_order_key(a.f) > total_order_key(b.f);
  };
  std::priority_queue<Entry, std::vector<Entry>, decltype(later)> open(later);
  GridMap<float> g;
  GridMap<Block> came;
  GridMap<bool> closed;
  // A landblock's step cost, read once: none for one that cannot be entered.
  GridMap<std::optional<float>> step_costs;
  const auto step_cost = [&](std::int32_t x, std::int32_t y) -> std::optional<float> {
    const auto found = step_costs.find(Block{x, y});
    if (found != step_costs.end()) {
      return found->second;
    }
    std::optional<float> cost;
    const auto id = block_id(x, y);
    const auto collision = id && source.land ? source.land->landblock(*id) : nullptr;
    // A landblock entirely under water cannot be crossed.
    if (collision && collision->block_water != 2) {
      cost = corridor_step_cost(*collision, false);
    }
    step_costs.emplace(Block{x, y}, cost);
    return cost;
  };

  g[Block{fx, fy}] = 0.0F;
  open.push(Entry{h(fx, fy), Block{fx, fy}});
  bool reached = false;
  while (!open.empty()) {
    const Entry entry = open.top();
    open.pop();
    if (closed.contains(entry.block)) {
      continue;
    }
    closed[entry.block] = true;
    if (entry.block == Block{tx, ty}) {
      reached = true;
      break;
    }
    const auto [x, y] = entry.block;
    static constexpr std::array<Block, 8> kSteps{
        {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
    for (const auto& [dx, dy] : kSteps) {
      const std::int64_t nx64 = std::int64_t{x} + dx;
      const std::int64_t ny64 = std::int64_t{y} + dy;
      if (nx64 < 0 || nx64 >= 255 || ny64 < 0 || ny64 >= 255) {
        continue;
      }
      const auto nx = static_cast<std::int32_t>(nx64);
      const auto ny = static_cast<std::int32_t>(ny64);
      auto cost = step_cost(nx, ny);
      if (!cost) {
        continue;
      }
      if (dx != 0 && dy != 0) {
        *cost = *cost * kDiagonalFactor;
      }
      const float t = g[entry.block] + *cost;
      const auto known = g.find(Block{nx, ny});
      if (known != g.end() && !(known->second > t)) {
        continue;
      }
      g[Block{nx, ny}] = t;
      came[Block{nx, ny}] = entry.block;
      open.push(Entry{t + h(nx, ny), Block{nx, ny}});
    }
  }
  if (!reached) {
    return std::nullopt;
  }
  Corridor chain{Block{tx, ty}};
  while (chain.back() != Block{fx, fy}) {
    chain.push_back(came.at(chain.back()));
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

ObstacleGates obstacle_gates(const Region& region, const Obstacles& obstacles, const Agent& agent) {
  ObstacleGates out;
  const TestHeights heights = agent.test_heights(agent.probe_step);
  const float c = region.cell_size;
  const detail::ColumnBounds bounds = detail::bounds_of(region);
  // The map is ordered by object id, so door numbers follow ascending ids.
  for (const auto& [id, obstacle] : obstacles) {
    if (!region.covers(obstacle.position.cell)) {
      continue;
    }
    const auto gate = gate_of(obstacle, agent, out.doors);
    if (!gate) {
      continue;
    }
    const bool portal = obstacle.kind.tag == ObstacleKind::Tag::Portal;
    const Vec3 origin = region.to_region(obstacle.position);
    std::vector<Shape> shapes;
    if (obstacle.setup) {
      shapes = object_shapes(*obstacle.setup, placed(obstacle, origin), obstacle.scale, kFloorZ);
    }
    if (portal && shapes.empty()) {
      shapes.push_back(Shape{Sphere{Vec3{origin.x, origin.y, origin.z + 1.0F}, 1.0F}});
    }
    // A portal is kept a unit farther off.
    const float k = agent.radius + agent.margin + (portal ? 1.0F : 0.0F);
    const float k_sq = k * k;
    for (const Shape& shape : shapes) {
      const Extent e = extent_of(shape);
      const auto xs = column_range(e.x0, e.x1, k, c);
      const auto ys = column_range(e.y0, e.y1, k, c);
      if (!xs || !ys) {
        continue;
      }
      const detail::ColumnBounds scan = bounds.clamp(xs->first, ys->first, xs->second, ys->second);
      for (std::int64_t x = scan.x0; x <= scan.x1; ++x) {
        for (std::int64_t y = scan.y0; y <= scan.y1; ++y) {
          for (const PlaceId place :
               region.column_places(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) {
            const Vec3 base = region.node_point(place);
            bool marked = false;
            for (const float lift : heights.values()) {
              if (shape.dist_sq(Vec3{base.x, base.y, base.z + lift}) < k_sq) {
                marked = true;
                break;
              }
            }
            if (!marked) {
              continue;
            }
            const Gate* had = out.gates.find(place);
            if (had == nullptr || had->kind != Gate::WALL) {
              out.gates.set(place, *gate);
            }
          }
        }
      }
    }
  }
  return out;
}

bool Obstacle::near_way(std::span<const Position> way, float margin) const {
  const Vec3 g = global(position);
  std::vector<Shape> shapes;
  if (setup) {
    shapes = object_shapes(*setup, Frame{g, position.frame.rotation}, scale, kFloorZ);
  }
  Extent box{g.x, g.y, g.x, g.y};
  for (const Shape& shape : shapes) {
    const Extent e = extent_of(shape);
    box.x0 = std::min(box.x0, e.x0);
    box.y0 = std::min(box.y0, e.y0);
    box.x1 = std::max(box.x1, e.x1);
    box.y1 = std::max(box.y1, e.y1);
  }
  box.x0 -= margin;
  box.y0 -= margin;
  box.x1 += margin;
  box.y1 += margin;
  const float margin_sq = margin * margin;
  const auto hits = [&](const Vec3& s) {
    if (!(s.x >= box.x0 && s.x <= box.x1 && s.y >= box.y0 && s.y <= box.y1)) {
      return false;
    }
    if (shapes.empty()) {
      return flat_length(s.x - g.x, s.y - g.y) < margin && std::fabs(s.z - g.z) < kShapelessHeight;
    }
    for (const float lift : {kLowProbe, kHighProbe}) {
      const Vec3 probe{s.x, s.y, s.z + lift};
      for (const Shape& shape : shapes) {
        if (shape.dist_sq(probe) < margin_sq) {
          return true;
        }
      }
    }
    return false;
  };
  if (way.size() == 1) {
    return hits(global(way[0]));
  }
  for (std::size_t i = 0; i + 1 < way.size(); ++i) {
    const Vec3 a = global(way[i]);
    const Vec3 b = global(way[i + 1]);
    const Vec3 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Two samples a unit at most; a route of absurd length is sampled no finer than this.
    const float wanted = std::ceil(2.0F * length);
    const std::uint64_t n =
        wanted >= 1.0F && wanted < 1.0e7F ? static_cast<std::uint64_t>(wanted) : 1;
    for (std::uint64_t k = 0; k < n; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(n);
      if (hits(a + d * t)) {
        return true;
      }
    }
    if (hits(b)) {
      return true;
    }
  }
  return false;
}

NavPath build_path(const Region& region, const Position& from, const Position& to,
                   std::span<const PlaceId> searched, std::span<const PlaceId> kept,
                   const Gates& gates, std::span<const std::uint32_t> doors, float step_up,
                   float step_down) {
  NavPath path;
  if (kept.empty()) {
    return path;
  }
  const Position p0 = region.position(kept[0]);
  if (global_distance(from, p0) > region.cell_size) {
    Position start = from;
    start.frame.rotation = primitives::Quat{1.0F, 0.0F, 0.0F, 0.0F};
    path.waypoints.push_back(Waypoint{WaypointKind::plain(), start});
    path.waypoints.push_back(Waypoint{WaypointKind::plain(), p0});
    path.legs.push_back({p0});
  } else {
    path.waypoints.push_back(Waypoint{WaypointKind::plain(), p0});
  }
  std::size_t j = 0;
  for (std::size_t n = 1; n < kept.size(); ++n) {
    const PlaceId target = kept[n];
    const PlaceId start_place = j < searched.size() ? searched[j] : kept[n - 1];
    std::vector<Position> leg;
    while (j + 1 < searched.size()) {
      ++j;
      leg.push_back(region.position(searched[j]));
      if (searched[j] == target) {
        break;
      }
    }
    if (!gates.gates.empty() && gates.of(start_place).kind == 0 &&
        gates.of(target).kind == Gate::DOOR && !path.waypoints.empty()) {
      const std::uint16_t number = gates.of(target).door;
      if (number < doors.size()) {
        path.waypoints.back().kind = WaypointKind::door_of(ObjectId{doors[number]});
      }
    }
    path.waypoints.push_back(Waypoint{WaypointKind::plain(), region.position(target)});
    path.legs.push_back(std::move(leg));
  }
  path.goal_gap = global_distance(path.waypoints.back().position, to);
  path.cuts.assign(path.waypoints.size(), 0.0F);
  const auto q = [&](std::size_t i) { return region.to_region(path.waypoints[i].position); };
  for (std::size_t k = 1; k + 1 < path.waypoints.size(); ++k) {
    if (!path.waypoints[k].kind.is_door()) {
      path.cuts[k] = corner_cut(region, q(k - 1), q(k), q(k + 1), gates, step_up, step_down);
    }
  }
  return path;
}

std::expected<const Region*, NoPath> NavWorld::region_between(const Position& from,
                                                              const Position& to) {
  const auto index = region_index(from, to);
  if (!index) {
    return std::unexpected(index.error());
  }
  return &regions[*index];
}

std::size_t NavWorld::block_ahead(const Position& at, const Position& toward) {
  const auto index = region_index(at, at);
  if (!index) {
    return 0;
  }
  Region& region = regions[*index];
  const Vec3 a = global(at);
  const Vec3 b = global(toward);
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float length = flat_length(dx, dy);
  Position point = at;
  if (length > 0.0001F) {
    point.frame.origin.x += 0.4F * dx / length;
    point.frame.origin.y += 0.4F * dy / length;
  }
  return region.repair_around(region.to_region(point), agent.radius);
}

}  // namespace ostrel::navigation
