// The navigation world's region lookup and its planning task, phase by phase.

#include <ostrel/navigation/world.hpp>

#include "region_columns.hpp"

#include <ostrel/navigation/grid.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::navigation {

namespace {

// The reach of the start and goal place picks, horizontally and in height.
constexpr float kPickReach = 1.5F;
constexpr float kPickHeight = 1.0F;
// A Within goal's places lie within this height of the goal point; each costs this much per
// unit it lies from the goal point.
constexpr float kWithinHeight = 2.0F;
constexpr float kWithinCostFactor = 20.0F;
// The snap radius of a goal moved to the window edge.
constexpr float kEdgeSnapRadius = 48.0F;
constexpr std::int64_t kLastBlock = 254;
// The middle of a landblock, landblock-local.
constexpr float kBlockMiddle = 96.0F;

std::int32_t block_x(std::uint32_t cell) {
  return static_cast<std::int32_t>(cell >> 24);
}

std::int32_t block_y(std::uint32_t cell) {
  return static_cast<std::int32_t>((cell >> 16) & 0xFFU);
}

bool is_interior(std::uint32_t cell) {
  return (cell & 0xFF00U) != 0;
}

bool contains(const BlockRect& outer, const BlockRect& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 &&
         outer.y1 >= inner.y1;
}

std::optional<std::size_t> find_region(const std::vector<Region>& regions, std::uint64_t id) {
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (regions[i].id == id) {
      return i;
    }
  }
  return std::nullopt;
}

Progress failed(const Task& task, NoPath failure) {
  Progress progress;
  progress.kind =
      task.goal.kind == GoalKind::Kind::PlaceOnly ? Progress::Kind::Place : Progress::Kind::Route;
  progress.failure = std::move(failure);
  return progress;
}

struct Ends {
  PlaceId start = 0;
  GoalCosts goals;
  Vec3 goal_point;
};

// The start place and the goal places of a task in a region.
std::expected<Ends, NoPath> ends_of(const Region& region, const Task& task, const Gates& gates) {
  Ends ends;
  const auto start = pick_place(region, task.from, gates);
  if (!start) {
    return std::unexpected(NoPath::no_place(End::Start));
  }
  ends.start = *start;
  if (task.goal.kind == GoalKind::Kind::Within) {
    ends.goal_point = region.to_region(task.to);
    ends.goals = within_goals(region, ends.goal_point, task.goal.radius, gates);
    if (ends.goals.empty()) {
      return std::unexpected(NoPath::no_place(End::Goal));
    }
    return ends;
  }
  const auto goal = pick_place(region, task.to, gates);
  if (!goal) {
    return std::unexpected(NoPath::no_place(End::Goal));
  }
  ends.goals.emplace(*goal, 0.0F);
  ends.goal_point = region.node_point(*goal);
  return ends;
}

}  // namespace

std::uint32_t block_middle(std::uint16_t landblock) {
  CellId cell{(static_cast<std::uint32_t>(landblock) << 16) | 1U};
  float x = kBlockMiddle;
  float y = kBlockMiddle;
  // Whatever it reports, the cell it leaves is the answer.
  static_cast<void>(physics::landdefs::adjust_to_outside(cell, x, y));
  return cell.value;
}

std::optional<PlaceId> pick_place(const Region& region, const Position& position,
                                  const Gates& gates) {
  const Vec3 q = region.to_region(position);
  const float c = region.cell_size;
  const std::int64_t k = std::int64_t{floor_i32(kPickReach / c)} + 1;
  const std::int32_t cx = round_column(q.x, c);
  const std::int32_t cy = round_column(q.y, c);
  if (cx == kSaturated || cy == kSaturated || k <= 0) {
    return std::nullopt;
  }
  const detail::ColumnBounds scan = detail::bounds_of(region).clamp(cx - k, cy - k, cx + k, cy + k);
  std::optional<PlaceId> best;
  float best_score = 0.0F;
  for (std::int64_t x = scan.x0; x <= scan.x1; ++x) {
    for (std::int64_t y = scan.y0; y <= scan.y1; ++y) {
      for (const PlaceId place :
           region.column_places(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) {
        if (!region.is_clear(place) || gates.of(place).kind == Gate::WALL) {
          continue;
        }
        const Vec3 p = region.node_point(place);
        const float dz = std::fabs(p.z - q.z);
        const float d = std::hypot(p.x - q.x, p.y - q.y);
        if (!(dz <= kPickHeight) || !(d <= kPickReach)) {
          continue;
        }
        const float score = 2.0F * dz + d;
        if (!best || score < best_score) {
          best = place;
          best_score = score;
        }
      }
    }
  }
  return best;
}

GoalCosts within_goals(const Region& region, const Vec3& goal_point, float radius,
                       const Gates& gates) {
  GoalCosts goals;
  const float c = region.cell_size;
  const std::int32_t reach = floor_i32(radius / c);
  const std::int32_t cx = round_column(goal_point.x, c);
  const std::int32_t cy = round_column(goal_point.y, c);
  if (reach == kSaturated || cx == kSaturated || cy == kSaturated) {
    return goals;
  }
  const std::int64_t n = std::int64_t{reach} + 1;
  const detail::ColumnBounds scan = detail::bounds_of(region).clamp(cx - n, cy - n, cx + n, cy + n);
  for (std::int64_t x = scan.x0; x <= scan.x1; ++x) {
    for (std::int64_t y = scan.y0; y <= scan.y1; ++y) {
      for (const PlaceId place :
           region.column_places(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) {
        if (!region.is_clear(place) || gates.of(place).kind == Gate::WALL) {
          continue;
        }
        const Vec3 p = region.node_point(place);
        if (!(std::hypot(p.x - goal_point.x, p.y - goal_point.y) <= radius) ||
            !(std::fabs(p.z - goal_point.z) <= kWithinHeight)) {
          continue;
        }
        goals.emplace(place, kWithinCostFactor * point_distance(p, goal_point));
      }
    }
  }
  return goals;
}

std::expected<Located, NoPath> NavWorld::locate(const Position& from, const Position& to) const {
  const std::uint32_t fc = from.cell.value;
  const std::uint32_t tc = to.cell.value;
  const std::int64_t m = agent.window_margin;
  const std::int64_t fx = block_x(fc);
  const std::int64_t fy = block_y(fc);
  const std::int64_t tx = block_x(tc);
  const std::int64_t ty = block_y(tc);
  const BlockRect needed{
      static_cast<std::int32_t>(std::max<std::int64_t>(std::min(fx, tx) - m, 0)),
      static_cast<std::int32_t>(std::max<std::int64_t>(std::min(fy, ty) - m, 0)),
      static_cast<std::int32_t>(std::min<std::int64_t>(std::max(fx, tx) + m, kLastBlock)),
      static_cast<std::int32_t>(std::min<std::int64_t>(std::max(fy, ty) + m, kLastBlock))};
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const Region& r = regions[i];
    if (r.covers(from.cell) && r.covers(to.cell) &&
        (!r.block_rect || contains(*r.block_rect, needed))) {
      return Located{.kind = Located::Kind::Existing, .index = i, .cell = 0, .rect = {}};
    }
  }
  for (const Region& r : regions) {
    if (r.covers(from.cell) && !r.covers(to.cell) && r.block_rect &&
        contains(*r.block_rect, needed)) {
      return std::unexpected(NoPath::not_connected(from.cell, to.cell));
    }
  }
  if (is_interior(fc)) {
    const Joining joining = joined(fc);
    if (joining.kind == Joining::Kind::Unloaded) {
      return std::unexpected(NoPath::not_loaded(from.cell));
    }
    if (joining.kind == Joining::Kind::Closed) {
      for (std::size_t i = 0; i < regions.size(); ++i) {
        if (regions[i].covers(from.cell)) {
          return Located{.kind = Located::Kind::Existing, .index = i, .cell = 0, .rect = {}};
        }
      }
      return Located{.kind = Located::Kind::Interior, .index = 0, .cell = fc, .rect = {}};
    }
  }
  const std::int64_t blocks = agent.window_blocks;
  if (std::int64_t{needed.x1} - needed.x0 + 1 > blocks ||
      std::int64_t{needed.y1} - needed.y0 + 1 > blocks) {
    return std::unexpected(NoPath::too_far());
  }
  return Located{.kind = Located::Kind::Outdoor, .index = 0, .cell = 0, .rect = needed};
}

std::size_t NavWorld::insert(Region region) {
  next_id += 1;
  region.id = next_id;
  if (region.block_rect) {
    std::erase_if(regions, [](const Region& r) { return r.block_rect.has_value(); });
  }
  regions.push_back(std::move(region));
  return regions.size() - 1;
}

std::expected<std::size_t, NoPath> NavWorld::region_index(const Position& from,
                                                          const Position& to) {
  const auto located = locate(from, to);
  if (!located) {
    return std::unexpected(located.error());
  }
  std::optional<Finishing> finishing;
  switch (located->kind) {
    case Located::Kind::Existing:
      return located->index;
    case Located::Kind::Interior:
      finishing = start_interior(source, located->cell, agent);
      break;
    case Located::Kind::Outdoor:
      finishing = start_outdoor(source, located->rect, agent);
      break;
  }
  if (!finishing) {
    return std::unexpected(NoPath::not_loaded(from.cell));
  }
  std::size_t budget = kUnlimitedBudget;
  auto region = finishing->step(budget);
  if (!region) {
    return std::unexpected(NoPath::not_loaded(from.cell));
  }
  return insert(std::move(*region));
}

std::expected<Position, NoPath> NavWorld::window_edge(std::uint32_t from_cell,
                                                      std::uint32_t to_cell) const {
  const std::int32_t fx = block_x(from_cell);
  const std::int32_t fy = block_y(from_cell);
  const auto chain = corridor(source, fx, fy, block_x(to_cell), block_y(to_cell));
  if (!chain) {
    return std::unexpected(NoPath::no_route());
  }
  const std::int64_t reach =
      std::int64_t{agent.window_blocks} - 2 * std::int64_t{agent.window_margin} - 1;
  std::optional<std::pair<std::int32_t, std::int32_t>> edge;
  for (auto it = chain->rbegin(); it != chain->rend(); ++it) {
    if (std::abs(std::int64_t{it->first} - fx) <= reach &&
        std::abs(std::int64_t{it->second} - fy) <= reach) {
      edge = *it;
      break;
    }
  }
  if (!edge || *edge == std::pair{fx, fy}) {
    return std::unexpected(NoPath::too_far());
  }
  const std::int64_t id = (std::int64_t{edge->first} << 8) | edge->second;
  if (id < 0 || id > 0xFFFF) {
    return std::unexpected(NoPath::too_far());
  }
  const std::uint32_t cell = block_middle(static_cast<std::uint16_t>(id));
  const auto collision =
      source.land ? source.land->landblock(LandblockId{static_cast<std::uint16_t>(id)}) : nullptr;
  if (!collision) {
    return std::unexpected(NoPath::not_loaded(CellId{cell}));
  }
  float z = 0.0F;
  if (const physics::Polygon* triangle =
          collision->find_terrain_poly(CellId{cell}, Vec3{kBlockMiddle, kBlockMiddle, 0.0F})) {
    const Vec3& n = triangle->plane.normal;
    z = -(triangle->plane.d + kBlockMiddle * n.x + kBlockMiddle * n.y) / n.z;
  }
  Position edge_position;
  edge_position.cell = CellId{cell};
  edge_position.frame.rotation = primitives::Quat{1.0F, 0.0F, 0.0F, 0.0F};
  edge_position.frame.origin = Vec3{kBlockMiddle, kBlockMiddle, z};
  return edge_position;
}

Progress NavWorld::advance(Task& task, std::uint64_t& budget) {
  for (;;) {
    if (std::holds_alternative<LocatePhase>(task.phase)) {
      auto located = locate(task.from, task.to);
      if (!located) {
        if (located.error().kind == NoPath::Kind::TooFar && task.may_window && task.whole) {
          auto edge = window_edge(task.from.cell.value, task.to.cell.value);
          if (!edge) {
            return failed(task, edge.error());
          }
          task.to = *edge;
          task.snap_radius = kEdgeSnapRadius;
          task.snap = SnapMode::Required;
          task.goal = GoalKind::exact();
          task.whole = false;
          continue;
        }
        return failed(task, located.error());
      }
      // A region this task has just built that still does not hold the start (a cell set that
      // joins the outdoors without belonging to any building the window holds) would only be
      // built again and again.
      if (located->kind != Located::Kind::Existing && std::get<LocatePhase>(task.phase).built) {
        return failed(task, NoPath::not_loaded(task.from.cell));
      }
      if (located->kind == Located::Kind::Interior) {
        auto finishing = start_interior(source, located->cell, agent);
        if (!finishing) {
          return failed(task, NoPath::not_loaded(CellId{located->cell}));
        }
        task.phase = FinishPhase{std::make_unique<Finishing>(std::move(*finishing))};
        continue;
      }
      if (located->kind == Located::Kind::Outdoor) {
        auto finishing = start_outdoor(source, located->rect, agent);
        if (!finishing) {
          return failed(task, NoPath::not_loaded(task.from.cell));
        }
        task.phase = FinishPhase{std::make_unique<Finishing>(std::move(*finishing))};
        continue;
      }
      const Region& region = regions[located->index];
      if (task.snap != SnapMode::Done) {
        // A task snaps its goal once, even when it has to find its region again.
        const SnapMode mode = task.snap;
        task.snap = SnapMode::Done;
        if (const auto place = region.nearest_place(task.to, task.snap_radius)) {
          task.to = region.position(*place);
        } else if (mode == SnapMode::Required) {
          return failed(task, NoPath::no_place(End::Goal));
        }
      }
      if (task.goal.kind == GoalKind::Kind::PlaceOnly) {
        Progress progress;
        progress.kind = Progress::Kind::Place;
        progress.place = task.to;
        return progress;
      }
      if (!region.covers(task.to.cell)) {
        return failed(task, NoPath::not_connected(task.from.cell, task.to.cell));
      }
      ObstacleGates laid = obstacle_gates(region, obstacles, agent);
      Gates gates = Gates::make(region, std::move(laid.gates));
      auto ends = ends_of(region, task, gates);
      if (!ends) {
        return failed(task, ends.error());
      }
      auto search = std::make_unique<MeshSearch>(region, ends->start, ends->goals, ends->goal_point,
                                                 gates, agent.step_up, agent.step_down);
      task.phase = MeshPhase{std::move(laid.doors), std::move(search), std::move(gates), region.id};
      continue;
    }

    if (auto* finish = std::get_if<FinishPhase>(&task.phase)) {
      std::size_t slice = budget;
      auto region = finish->finishing->step(slice);
      budget = slice;
      if (!region) {
        return Progress{};
      }
      insert(std::move(*region));
      task.phase = LocatePhase{.built = true};
      continue;
    }

    if (auto* mesh = std::get_if<MeshPhase>(&task.phase)) {
      const auto index = find_region(regions, mesh->region);
      if (!index) {
        task.phase = LocatePhase{};
        continue;
      }
      const Region& region = regions[*index];
      SearchStep step = mesh->search->step(region, mesh->gates, budget);
      if (step.outcome == SearchOutcome::Pending) {
        return Progress{};
      }
      if (step.outcome == SearchOutcome::Found) {
        task.phase = PullPhase{std::move(step.places), Pulled{}, std::move(mesh->doors),
                               std::move(mesh->gates), mesh->region};
        continue;
      }
      if (region.block_rect) {
        return failed(task, NoPath::no_route());
      }
      // No walkable route inside: see whether one that drops off a ledge exists, to say which
      // drop is in the way.
      Builder builder(source, agent, region.base_block);
      for (const DataId cell : region.cells) {
        if (const auto geometry =
                source.land ? source.land->env_cell(CellId{cell.value}) : nullptr) {
          builder.add_cell(*geometry);
        }
      }
      LedgeDrops drops = region.ledge_drops(builder.solids, agent);
      if (drops.empty()) {
        return failed(task, NoPath::no_route());
      }
      auto ends = ends_of(region, task, mesh->gates);
      if (!ends) {
        return failed(task, ends.error());
      }
      auto search = std::make_unique<Search>(region, ends->start, ends->goals, ends->goal_point,
                                             agent.step_up, agent.step_down);
      search->with_drops(std::move(drops));
      task.phase = DropSearchPhase{std::move(search), std::move(mesh->gates), mesh->region};
      continue;
    }

    if (auto* drop = std::get_if<DropSearchPhase>(&task.phase)) {
      const auto index = find_region(regions, drop->region);
      if (!index) {
        task.phase = LocatePhase{};
        continue;
      }
      const Region& region = regions[*index];
      const SearchStep step = drop->search->step(region, drop->gates, budget);
      if (step.outcome == SearchOutcome::Pending) {
        return Progress{};
      }
      if (step.outcome == SearchOutcome::Failed) {
        return failed(task, NoPath::no_route());
      }
      for (std::size_t i = 0; i + 1 < step.places.size(); ++i) {
        const float fall =
            region.node_point(step.places[i]).z - region.node_point(step.places[i + 1]).z;
        if (fall > agent.step_down) {
          return failed(task, NoPath::drop(fall, region.position(step.places[i]),
                                           region.position(step.places[i + 1])));
        }
      }
      return failed(task, NoPath::no_route());
    }

    auto& pull = std::get<PullPhase>(task.phase);
    const auto index = find_region(regions, pull.region);
    if (!index) {
      task.phase = LocatePhase{};
      continue;
    }
    const Region& region = regions[*index];
    if (!pull_step(region, pull.nodes, pull.pulled, pull.gates, budget, agent.step_up,
                   agent.step_down)) {
      return Progress{};
    }
    Progress progress;
    progress.kind = Progress::Kind::Route;
    progress.path = build_path(region, task.from, task.to, pull.nodes, pull.pulled.kept, pull.gates,
                               pull.doors, agent.step_up, agent.step_down);
    progress.whole = task.whole;
    return progress;
  }
}

}  // namespace ostrel::navigation
