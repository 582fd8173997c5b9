#pragma once

// The navigation world: the walkable regions built so far for one world, the walking body
// they are built for, the land they are built from and the obstacles the travel planner has
// reported. Every route is planned by a Task that the planner drives with advance, one
// budgeted slice at a time: the task finds or builds the region holding both ends, snaps the
// goal to a standing place, turns the obstacles into gates, searches the region patch by
// patch, straightens the result and builds the path. When an interior region has no walkable
// route a second search that may drop off ledges says which drop is in the way; when the ends
// lie too far apart for one outdoor window a task that may do so plans to the window's edge.
// A world and its tasks live on the travel planner's thread only.

#include <ostrel/navigation/agent.hpp>
#include <ostrel/navigation/finishing.hpp>
#include <ostrel/navigation/mesh_search.hpp>
#include <ostrel/navigation/path.hpp>
#include <ostrel/navigation/region.hpp>
#include <ostrel/navigation/search.hpp>
#include <ostrel/physics/land.hpp>
#include <ostrel/primitives/position.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::navigation {

enum class DoorState : std::uint8_t { Open, Closed, Locked, Unknown };

const char* door_state_name(DoorState state);

struct ObstacleKind {
  enum class Tag : std::uint8_t { Solid, Door, Creature, Portal };
  Tag tag = Tag::Solid;
  // For Door.
  DoorState door = DoorState::Unknown;

  static constexpr ObstacleKind solid() { return {}; }
  static constexpr ObstacleKind door_in(DoorState state) { return {Tag::Door, state}; }
  static constexpr ObstacleKind creature() { return {Tag::Creature, DoorState::Unknown}; }
  static constexpr ObstacleKind portal() { return {Tag::Portal, DoorState::Unknown}; }

  friend constexpr bool operator==(const ObstacleKind&, const ObstacleKind&) = default;
};

// "Solid", "Door(Closed)", "Creature", "Portal".
void write_form(std::string& out, const ObstacleKind& kind);

// One object the travel planner reports as standing in the way.
struct Obstacle {
  physics::SharedSetupGeometry setup;
  Position position;
  std::uint32_t id = 0;
  float scale = 1.0F;
  ObstacleKind kind;

  // Whether the object stands on the way (a list of positions walked in straight lines),
  // coming within `margin` of a body walking it.
  bool near_way(std::span<const Position> way, float margin) const;
};

using Obstacles = std::map<std::uint32_t, Obstacle>;

// How an interior cell's connected set stands to the outdoors.
struct Joining {
  enum class Kind : std::uint8_t {
    // The set has a portal to the outdoors.
    Outdoors,
    // The set is closed; `cell` is its smallest cell id.
    Closed,
    // A cell of the set cannot be read.
    Unloaded,
  };
  Kind kind = Kind::Unloaded;
  std::uint32_t cell = 0;

  friend constexpr bool operator==(const Joining&, const Joining&) = default;
};

// The gates the obstacles lay on a region's places, and the closed doors met (a door gate's
// number is its index there).
struct ObstacleGates {
  PlaceMap<Gate> gates;
  std::vector<std::uint32_t> doors;
};

ObstacleGates obstacle_gates(const Region& region, const Obstacles& obstacles, const Agent& agent);

// The path over the kept places of a searched place list, with a door mark before every
// closed door entered, the corner allowances and the gap left to `to`.
NavPath build_path(const Region& region, const Position& from, const Position& to,
                   std::span<const PlaceId> searched, std::span<const PlaceId> kept,
                   const Gates& gates, std::span<const std::uint32_t> doors, float step_up,
                   float step_down);

// The standing place nearest a position: within 1.5 horizontally and 1.0 in height, usable
// and not walled off, height differences counting double.
std::optional<PlaceId> pick_place(const Region& region, const Position& position,
                                  const Gates& gates);

// The usable places within `radius` of the goal point (region coordinates), each with its
// extra cost of ending there.
GoalCosts within_goals(const Region& region, const Vec3& goal_point, float radius,
                       const Gates& gates);

// The outdoor cell at the middle of a landblock.
std::uint32_t block_middle(std::uint16_t landblock);

struct GoalKind {
  enum class Kind : std::uint8_t {
    // End at the standing place nearest the goal.
    Exact = 0,
    // End at any usable place within `radius` of the goal, horizontally.
    Within = 1,
    // Plan no route, only find where the goal stands.
    PlaceOnly = 2,
  };
  Kind kind = Kind::Exact;
  float radius = 0.0F;

  static constexpr GoalKind exact() { return {}; }
  static constexpr GoalKind within(float r) { return {Kind::Within, r}; }
  static constexpr GoalKind place_only() { return {Kind::PlaceOnly, 0.0F}; }

  friend constexpr bool operator==(const GoalKind&, const GoalKind&) = default;
};

enum class SnapMode : std::uint8_t {
  // Try once; keep the goal when nothing is found.
  Optional = 0,
  // Fail when nothing is found.
  Required = 1,
  // No snap (any more).
  Done = 2,
};

struct LocatePhase {
  // The region this task built has just been stored.
  bool built = false;
};

struct FinishPhase {
  std::unique_ptr<Finishing> finishing;
};

struct MeshPhase {
  std::vector<std::uint32_t> doors;
  std::unique_ptr<MeshSearch> search;
  Gates gates;
  std::uint64_t region = 0;
};

struct DropSearchPhase {
  std::unique_ptr<Search> search;
  Gates gates;
  std::uint64_t region = 0;
};

struct PullPhase {
  std::vector<PlaceId> nodes;
  Pulled pulled;
  std::vector<std::uint32_t> doors;
  Gates gates;
  std::uint64_t region = 0;
};

using Phase = std::variant<LocatePhase, FinishPhase, MeshPhase, DropSearchPhase, PullPhase>;

// One planning request.
struct Task {
  Phase phase;
  GoalKind goal;
  // The goal is moved to a standing place within this radius.
  float snap_radius = 1.5F;
  SnapMode snap = SnapMode::Optional;
  Position from;
  // Replaced by the snapped goal and by the window edge.
  Position to;
  // The task may plan to the window's edge when the ends are too far apart.
  bool may_window = false;
  // False once the goal was replaced by the window edge.
  bool whole = true;
};

// The answer of one advance call.
struct Progress {
  enum class Kind : std::uint8_t {
    // The budget ran out; call again with the same task.
    Pending,
    // For Exact and Within goals: `path` and `whole`, or `failure`.
    Route,
    // For PlaceOnly goals: `place`, or `failure`.
    Place,
  };
  Kind kind = Kind::Pending;
  NavPath path;
  bool whole = true;
  Position place;
  std::optional<NoPath> failure;

  friend bool operator==(const Progress&, const Progress&) = default;
};

struct Located {
  enum class Kind : std::uint8_t { Existing, Interior, Outdoor };
  Kind kind = Kind::Existing;
  // Existing: the index into the stored regions.
  std::size_t index = 0;
  // Interior: the cell.
  std::uint32_t cell = 0;
  // Outdoor: the landblock rectangle, bounds included.
  BlockRect rect;

  friend constexpr bool operator==(const Located&, const Located&) = default;
};

// The cost of a corridor step onto a landblock: 1 plus 4 times its share of terrain
// triangles steeper than a floor, times 1.414 for a diagonal step.
float corridor_step_cost(const physics::LandblockCollision& block, bool diagonal);

// Landblock (x, y) pairs.
using Corridor = std::vector<std::pair<std::int32_t, std::int32_t>>;

struct NavWorld {
  // Finished regions in the order they were stored; at most one outdoor window.
  std::vector<Region> regions;
  Agent agent;
  LandNavSource source;
  Obstacles obstacles;
  // The last region id handed out.
  std::uint64_t next_id = 0;

  // Runs the task until it answers or the budget is spent. The budget is handed to the step
  // of the current phase, which charges it; nothing else is charged.
  Progress advance(Task& task, std::uint64_t& budget);

  std::expected<Located, NoPath> locate(const Position& from, const Position& to) const;
  // Stores a finished region under a new id; an outdoor one replaces the stored outdoor one.
  std::size_t insert(Region region);
  // The region holding both ends, built at once with an unlimited budget when missing.
  std::expected<std::size_t, NoPath> region_index(const Position& from, const Position& to);
  std::expected<const Region*, NoPath> region_between(const Position& from, const Position& to);
  // Excludes the places just ahead of `at` towards `toward`; how many were newly excluded.
  std::size_t block_ahead(const Position& at, const Position& toward);
  // The goal at the edge of the reachable window on the way from one cell to the other.
  std::expected<Position, NoPath> window_edge(std::uint32_t from_cell, std::uint32_t to_cell) const;
  Joining joined(std::uint32_t cell) const;

  // A chain of landblocks from (fx, fy) to (tx, ty), both included, over loaded landblocks
  // not entirely under water, steep ones costing more.
  static std::optional<Corridor> corridor(const LandNavSource& source, std::int32_t fx,
                                          std::int32_t fy, std::int32_t tx, std::int32_t ty);
};

}  // namespace ostrel::navigation
