#include "land_fixture.hpp"

#include <ostrel/navigation/follower.hpp>
#include <ostrel/navigation/world.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::navigation {
namespace {

using primitives::Frame;
using primitives::Quat;
using test::Walls;
namespace phys = ostrel::physics;

constexpr float kCol = 0.25F;
constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

Position in_cell(std::uint32_t cell, float x, float y, float z = 0.0F) {
  Position p;
  p.cell = CellId{cell};
  p.frame.origin = Vec3{x, y, z};
  return p;
}

// The outdoor cell of block (x, y) holding the landblock-local point.
std::uint32_t outdoor(std::uint32_t bx, std::uint32_t by, float x, float y) {
  const auto cx = static_cast<std::uint32_t>(x / 24.0F);
  const auto cy = static_cast<std::uint32_t>(y / 24.0F);
  return (bx << 24) | (by << 16) | (cx * 8 + cy + 1);
}

Task task_to(const Position& from, const Position& to, GoalKind goal = GoalKind::exact()) {
  Task task;
  task.from = from;
  task.to = to;
  task.goal = goal;
  return task;
}

// Calls advance with the same budget until the task answers.
Progress run(NavWorld& world, Task& task, std::uint64_t budget, std::size_t* calls = nullptr) {
  for (std::size_t n = 1; n < 200'000'000; ++n) {
    std::uint64_t b = budget;
    Progress progress = world.advance(task, b);
    EXPECT_LE(b, budget);
    if (progress.kind != Progress::Kind::Pending) {
      if (calls != nullptr) {
        *calls = n;
      }
      return progress;
    }
  }
  ADD_FAILURE() << "the task never answered";
  return Progress{};
}

NavWorld world_over(const test::TestLand& land, Agent agent = Agent{}) {
  NavWorld world;
  world.agent = agent;
  world.source = land.source();
  return world;
}

// --- Region lookup -------------------------------------------------------------------------

TEST(Locate, OutdoorRectangleAroundBothEndsClampedToTheUsedBlocks) {
  struct Case {
    std::uint32_t from_x, from_y, to_x, to_y;
    std::optional<BlockRect> rect;
  };
  const std::vector<Case> cases{
      {10, 10, 10, 10, BlockRect{9, 9, 11, 11}},
      {0, 0, 0, 0, BlockRect{0, 0, 1, 1}},
      {254, 254, 254, 254, BlockRect{253, 253, 254, 254}},
      {254, 3, 252, 4, BlockRect{251, 2, 254, 5}},
      {10, 10, 12, 10, BlockRect{9, 9, 13, 11}},
      // Five apart with a margin of one needs seven blocks.
      {10, 10, 15, 10, std::nullopt},
      {10, 10, 13, 10, std::nullopt},
      {10, 10, 10, 7, std::nullopt},
  };
  const test::TestLand land;
  const NavWorld world = world_over(land);
  for (const Case& c : cases) {
    const auto located = world.locate(in_cell(outdoor(c.from_x, c.from_y, 10, 10), 10, 10),
                                      in_cell(outdoor(c.to_x, c.to_y, 100, 100), 100, 100));
    if (c.rect) {
      ASSERT_TRUE(located.has_value()) << c.from_x << " " << c.to_x;
      EXPECT_EQ(located->kind, Located::Kind::Outdoor);
      EXPECT_EQ(located->rect, *c.rect) << c.from_x << " " << c.to_x;
    } else {
      ASSERT_FALSE(located.has_value());
      EXPECT_EQ(located.error(), NoPath::too_far());
    }
  }
}

TEST(Locate, StoredRegionsInteriorsAndTheirJoins) {
  test::TestLand land;
  const Walls open{false, false, false, false, {}};
  land.add_cell(test::room(0x0A0A0100, {0, 0, 0}, 4, 4, open, {phys::kOutsideCellId}));
  land.add_cell(test::room(0x0A0A0200, {0, 0, 0}, 4, 4, open));
  land.add_cell(test::room(0x0A0A0300, {0, 0, 0}, 4, 4, open, {0x0A0A0301}));
  NavWorld world = world_over(land);
  const Position outside = in_cell(outdoor(10, 10, 50, 50), 50, 50);
  const Position joined = in_cell(0x0A0A0100, 1, 1);
  const Position closed = in_cell(0x0A0A0200, 1, 1);
  const Position broken = in_cell(0x0A0A0300, 1, 1);

  // A cell set with a way out is planned on an outdoor window.
  EXPECT_EQ(world.locate(joined, outside)->kind, Located::Kind::Outdoor);
  EXPECT_EQ(world.locate(joined, outside)->rect, (BlockRect{9, 9, 11, 11}));
  EXPECT_EQ(world.locate(closed, closed)->kind, Located::Kind::Interior);
  EXPECT_EQ(world.locate(closed, closed)->cell, 0x0A0A0200U);
  EXPECT_EQ(world.locate(broken, broken).error(), NoPath::not_loaded(CellId{0x0A0A0300}));

  // A stored window found when it holds both ends and the needed rectangle.
  Region window;
  window.block_rect = BlockRect{9, 9, 11, 11};
  window.cells = {DataId{0x0A0A0100}};
  Region room;
  room.cells = {DataId{0x0A0A0200}};
  EXPECT_EQ(world.insert(window), 0U);
  EXPECT_EQ(world.insert(room), 1U);
  EXPECT_EQ(world.regions[0].id, 1U);
  EXPECT_EQ(world.regions[1].id, 2U);
  const auto found = world.locate(joined, outside);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->kind, Located::Kind::Existing);
  EXPECT_EQ(found->index, 0U);
  // The closed set is found whatever the goal.
  EXPECT_EQ(world.locate(closed, outside)->kind, Located::Kind::Existing);
  EXPECT_EQ(world.locate(closed, outside)->index, 1U);
  // The window holds the start but not a goal in a set it does not hold.
  EXPECT_EQ(world.locate(outside, closed).error(),
            NoPath::not_connected(outside.cell, closed.cell));
  // A start at the window's edge needs blocks it does not hold: a new window.
  const Position edge = in_cell(outdoor(11, 11, 50, 50), 50, 50);
  EXPECT_EQ(world.locate(edge, edge)->kind, Located::Kind::Outdoor);
  EXPECT_EQ(world.locate(edge, edge)->rect, (BlockRect{10, 10, 12, 12}));

  // A second window replaces the first; interiors keep their order.
  Region second;
  second.block_rect = BlockRect{10, 10, 12, 12};
  EXPECT_EQ(world.insert(second), 1U);
  ASSERT_EQ(world.regions.size(), 2U);
  EXPECT_EQ(world.regions[0].id, 2U);
  EXPECT_EQ(world.regions[1].id, 3U);
  EXPECT_EQ(world.next_id, 3U);
}

TEST(BlockMiddle, IsTheOutdoorCellAtTheBlockCentre) {
  EXPECT_EQ(block_middle(0x0C0A), 0x0C0A0025U);
  EXPECT_EQ(block_middle(0x0000), 0x00000025U);
}

// A low floor (z 0) from x 0 to 4 and a higher one (z 0.7) from x 4 to 8, 4 deep.
Region two_floors() {
  test::TestLand land;
  const Walls open{false, false, false, false, {}};
  land.add_cell(test::room(0x0D0D0100, {0, 0, 0}, 4, 4, open, {0x0D0D0101}));
  land.add_cell(test::room(0x0D0D0101, {4, 0, 0.7F}, 4, 4, open, {0x0D0D0100}));
  return test::finish(start_interior(land.source(), 0x0D0D0100, Agent{}));
}

TEST(PickPlace, HeightCountsTwiceAgainstTheHorizontalDistance) {
  const Region region = two_floors();
  const Gates open = Gates::make(region, PlaceMap<Gate>{});
  const auto at = [&](float x, float y, float z) -> std::optional<Vec3> {
    const auto place = pick_place(region, in_cell(0x0D0D0100, x, y, z), open);
    if (!place) {
      return std::nullopt;
    }
    return region.node_point(*place);
  };
  // 0.5 above the low floor scores 1.0 there; the high floor 0.5 away and 0.2 below scores 0.9.
  EXPECT_EQ(at(3.5F, 2, 0.5F), (Vec3{4.0F, 2, 0.7F}));
  EXPECT_EQ(at(3.5F, 2, 0.1F), (Vec3{3.5F, 2, 0}));
  // Nothing within 1.0 in height, or within 1.5 across.
  EXPECT_FALSE(at(2, 2, 1.8F).has_value());
  EXPECT_FALSE(at(2, 5.6F, 0).has_value());
  EXPECT_EQ(at(2, 5.4F, 0), (Vec3{2, 4.0F, 0}));
  // A walled place is never picked.
  PlaceMap<Gate> walls;
  walls.set(*pick_place(region, in_cell(0x0D0D0100, 3.5F, 2, 0.5F), open), Gate{Gate::WALL, 0, 0});
  const auto other =
      pick_place(region, in_cell(0x0D0D0100, 3.5F, 2, 0.5F), Gates::make(region, walls));
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(region.node_point(*other), (Vec3{4.0F, 2, 0.7F}));
}

TEST(WithinGoals, UsablePlacesInTheRadiusAndHeightCostingTwentyPerUnit) {
  const Region region = two_floors();
  const Gates open = Gates::make(region, PlaceMap<Gate>{});
  const Vec3 goal{3.0F, 2.0F, 0.0F};
  const GoalCosts goals = within_goals(region, goal, 1.2F, open);
  ASSERT_FALSE(goals.empty());
  bool high = false;
  for (const auto& [place, cost] : goals) {
    const Vec3 p = region.node_point(place);
    EXPECT_LE(std::hypot(p.x - goal.x, p.y - goal.y), 1.2F);
    const float d = std::sqrt((p.x - goal.x) * (p.x - goal.x) + (p.y - goal.y) * (p.y - goal.y) +
                              (p.z - goal.z) * (p.z - goal.z));
    EXPECT_FLOAT_EQ(cost, 20.0F * d);
    high = high || p.z > 0.5F;
  }
  // The high floor within the radius counts too: its height is within 2 of the goal's.
  EXPECT_TRUE(high);
  // Every usable place of the radius is there.
  std::size_t expected = 0;
  for (std::int32_t x = 0; x <= 32; ++x) {
    for (std::int32_t y = 0; y <= 16; ++y) {
      for (const PlaceId place : region.column_places(x, y)) {
        const Vec3 p = region.node_point(place);
        expected += region.is_clear(place) && std::hypot(p.x - goal.x, p.y - goal.y) <= 1.2F;
      }
    }
  }
  EXPECT_EQ(goals.size(), expected);
  // Two units above the floor nothing is within height; a negative radius holds nothing.
  EXPECT_TRUE(within_goals(region, Vec3{3, 2, 2.8F}, 1.2F, open).empty());
  EXPECT_FALSE(within_goals(region, Vec3{3, 2, 1.9F}, 1.2F, open).empty());
  EXPECT_TRUE(within_goals(region, goal, -1.0F, open).empty());
}

// --- Tasks end to end ----------------------------------------------------------------------

// A 3 x 3 outdoor window of flat blocks (10..12, 10..12) and a house in block (11, 11): a 12 x
// 12 shell at (48, 48) with a doorway from x 53 to 55 on its south side, one room inside with
// a portal to the outdoors, and a door object standing in the doorway.
struct HouseWorld {
  static constexpr std::uint32_t kBlock = 0x0B0B0000;
  static constexpr std::uint32_t kLandcell = kBlock | (2 * 8 + 2 + 1);
  static constexpr std::uint32_t kRoom = kBlock | 0x0100;
  static constexpr std::uint32_t kDoor = 0x7A000010;
  test::TestLand land;

  static std::vector<phys::Polygon> shell() {
    return {test::wall(0, 0, 5, 0, 0, 4), test::wall(7, 0, 12, 0, 0, 4),
            test::wall(12, 0, 12, 12, 0, 4), test::wall(12, 12, 0, 12, 0, 4),
            test::wall(0, 12, 0, 0, 0, 4)};
  }

  HouseWorld() {
    for (std::uint32_t x = 10; x <= 12; ++x) {
      for (std::uint32_t y = 10; y <= 12; ++y) {
        land.land->add_block(test::block(static_cast<std::uint16_t>((x << 8) | y), {}));
      }
    }
    auto polygons = shell();
    polygons.push_back(test::floor_rect(5, -2, 7, 0, 0.2F));
    land.land->buildings[kLandcell] = test::building({48, 48, 0}, polygons);
    land.land->cells_of_building[kLandcell] = {kRoom};
    auto room = std::make_shared<phys::EnvCellGeometry>();
    room->cell_id = kRoom;
    room->frame = Frame{{48, 48, 0.05F}, Quat{}};
    room->polygons = shell();
    room->polygons.push_back(test::floor_rect(0, 0, 12, 12, 0));
    phys::CellPortal door;
    door.other_cell_id = phys::kOutsideCellId;
    room->portals.push_back(door);
    land.add_cell(room);
  }

  static Obstacle door(DoorState state) {
    Obstacle o;
    o.setup = test::post(1.0F, 2.5F);
    o.position = in_cell(outdoor(11, 11, 54, 48), 54, 48);
    o.id = kDoor;
    o.kind = ObstacleKind::door_in(state);
    return o;
  }

  static Position outside() { return in_cell(outdoor(11, 11, 54, 38), 54, 38); }
  static Position inside() { return in_cell(kRoom, 54, 55, 0.05F); }
};

std::optional<std::size_t> door_waypoint(const NavPath& path) {
  for (std::size_t i = 0; i < path.waypoints.size(); ++i) {
    if (path.waypoints[i].kind.is_door()) {
      return i;
    }
  }
  return std::nullopt;
}

float flat_distance(const Vec3& a, const Vec3& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(Task, HouseWithItsDoorClosedOpenLockedAndUnknown) {
  HouseWorld house;
  // The window is built once and shared by every state of the door.
  NavWorld built = world_over(house.land);
  {
    Task probe = task_to(HouseWorld::outside(), HouseWorld::outside(), GoalKind::place_only());
    ASSERT_EQ(run(built, probe, kUnlimited).kind, Progress::Kind::Place);
    ASSERT_EQ(built.regions.size(), 1U);
    ASSERT_EQ(built.regions[0].block_rect, (BlockRect{10, 10, 12, 12}));
  }
  const Vec3 doorway = global(HouseWorld::door(DoorState::Closed).position);
  for (const DoorState state :
       {DoorState::Closed, DoorState::Open, DoorState::Locked, DoorState::Unknown}) {
    NavWorld world = built;
    world.obstacles[HouseWorld::kDoor] = HouseWorld::door(state);
    Task task = task_to(HouseWorld::outside(), HouseWorld::inside());
    const Progress progress = run(world, task, kUnlimited);
    ASSERT_EQ(progress.kind, Progress::Kind::Route) << door_state_name(state);
    EXPECT_EQ(world.regions.size(), 1U);
    if (state == DoorState::Locked) {
      EXPECT_EQ(progress.failure, NoPath::no_route());
      continue;
    }
    ASSERT_FALSE(progress.failure.has_value()) << progress.failure->message();
    const NavPath& path = progress.path;
    EXPECT_TRUE(progress.whole);
    ASSERT_GE(path.waypoints.size(), 2U);
    EXPECT_EQ(path.legs.size() + 1, path.waypoints.size());
    EXPECT_EQ(path.cuts.size(), path.waypoints.size());
    EXPECT_EQ(path.waypoints.back().position.cell.value, HouseWorld::kRoom);
    EXPECT_LE(path.goal_gap, 0.25F);
    EXPECT_LT(flat_distance(global(path.waypoints.front().position), global(HouseWorld::outside())),
              0.3F);
    // Every leg ends at its far waypoint.
    for (std::size_t i = 0; i < path.legs.size(); ++i) {
      ASSERT_FALSE(path.legs[i].empty());
      EXPECT_EQ(path.legs[i].back(), path.waypoints[i + 1].position);
    }
    const auto at_door = door_waypoint(path);
    if (state == DoorState::Open) {
      EXPECT_FALSE(at_door.has_value());
      continue;
    }
    ASSERT_TRUE(at_door.has_value()) << door_state_name(state);
    EXPECT_EQ(path.waypoints[*at_door].kind.door, ObjectId{HouseWorld::kDoor});
    // The door waypoint stands outside the door's reach, the next one inside it.
    ASSERT_LT(*at_door + 1, path.waypoints.size());
    EXPECT_GE(flat_distance(global(path.waypoints[*at_door].position), doorway), 1.5F);
    EXPECT_LT(flat_distance(global(path.waypoints[*at_door + 1].position), doorway), 1.6F);
    EXPECT_EQ(path.cuts[*at_door], 0.0F);
    // The door is entered from the south.
    EXPECT_LT(global(path.waypoints[*at_door].position).y, doorway.y);

    // Leaving the house, the door is met from inside, on the same stored window.
    Task out = task_to(HouseWorld::inside(), HouseWorld::outside());
    const Progress leaving = run(world, out, kUnlimited);
    ASSERT_FALSE(leaving.failure.has_value()) << leaving.failure->message();
    const auto exit_door = door_waypoint(leaving.path);
    ASSERT_TRUE(exit_door.has_value());
    EXPECT_EQ(leaving.path.waypoints[*exit_door].position.cell.value, HouseWorld::kRoom);
    EXPECT_GT(global(leaving.path.waypoints[*exit_door].position).y, doorway.y);
    EXPECT_EQ(world.regions.size(), 1U);
    EXPECT_EQ(world.next_id, 1U);
  }
}

TEST(Task, CellSetJoinedToTheOutdoorsButHeldByNoBuildingIsNotRebuiltForever) {
  // The cell has a way out, so it is planned on an outdoor window, but no building of the
  // window lists it: the window built for it does not hold it.
  test::TestLand land;
  land.land->add_block(test::block(0x1414, {}));
  land.add_cell(test::room(0x14140100, {10, 10, 0}, 4, 4, Walls{false, false, false, false, {}},
                           {phys::kOutsideCellId}));
  Agent agent;
  agent.window_margin = 0;
  NavWorld world = world_over(land, agent);
  Task task = task_to(in_cell(0x14140100, 12, 12), in_cell(outdoor(20, 20, 100, 100), 100, 100));
  EXPECT_EQ(run(world, task, kUnlimited).failure, NoPath::not_loaded(CellId{0x14140100}));
  EXPECT_EQ(world.next_id, 1U);
  EXPECT_EQ(world.regions.size(), 1U);
}

// The travel planner's follower walks the planned route to its end, opening the door on the
// way when told to.
TEST(Task, HouseRouteIsTheSameUnderEveryBudgetAndAFollowerWalksIt) {
  HouseWorld house;
  std::optional<Progress> reference;
  for (const std::uint64_t budget :
       {kUnlimited, std::uint64_t{1024}, std::uint64_t{7}, std::uint64_t{1}}) {
    NavWorld world = world_over(house.land);
    world.obstacles[HouseWorld::kDoor] = HouseWorld::door(DoorState::Closed);
    Task task = task_to(HouseWorld::outside(), HouseWorld::inside());
    std::size_t calls = 0;
    const Progress progress = run(world, task, budget, &calls);
    if (!reference) {
      reference = progress;
      ASSERT_EQ(progress.kind, Progress::Kind::Route);
      ASSERT_FALSE(progress.failure.has_value());
      ASSERT_TRUE(door_waypoint(progress.path).has_value());
    } else {
      EXPECT_TRUE(progress == *reference) << "budget " << budget;
      EXPECT_GT(calls, 1U) << "budget " << budget;
    }
  }

  // A body that faces where it is told and walks 4 units a second while told to.
  Follower follower(reference->path, FollowSettings{});
  const Vec3 block_origin{11 * 192.0F, 11 * 192.0F, 0.0F};
  Vec3 body = global(HouseWorld::outside());
  float heading = 0.0F;
  double now = 0.0;
  std::size_t doors = 0;
  bool arrived = false;
  for (int frame = 0; frame < 3000 && !arrived; ++frame) {
    const Position at =
        in_cell(HouseWorld::kBlock | 1U, body.x - block_origin.x, body.y - block_origin.y, body.z);
    const FollowStep step = follower.update(at, heading, now);
    now += 1.0 / 30.0;
    switch (step.kind) {
      case FollowStep::Kind::Arrived:
        arrived = true;
        break;
      case FollowStep::Kind::OpenDoor:
        EXPECT_EQ(step.door, ObjectId{HouseWorld::kDoor});
        ++doors;
        follower.door_done = follower.index;
        break;
      case FollowStep::Kind::Lost:
        FAIL() << "lost at waypoint " << step.index;
      case FollowStep::Kind::Steer:
        heading = step.face.value_or(step.heading);
        if (step.forward) {
          const float rad = heading * 0.017453292F;
          body.x += std::sin(rad) * 4.0F / 30.0F;
          body.y += std::cos(rad) * 4.0F / 30.0F;
        }
        break;
    }
  }
  ASSERT_TRUE(arrived);
  EXPECT_EQ(doors, 1U);
  EXPECT_LE(flat_distance(body, global(reference->path.waypoints.back().position)), 0.5F);
}

// A dungeon in block (12, 12): an upper hall (z 1) from x 0 to 4 and a lower hall (z 0) from
// x 4 to 8, 4 deep, joined only by the 1 m ledge between them; walled, the ledge cannot be
// dropped from.
struct Dungeon {
  static constexpr std::uint32_t kUpper = 0x0C0C0100;
  static constexpr std::uint32_t kLower = 0x0C0C0101;
  test::TestLand land;
  explicit Dungeon(bool wall) {
    land.add_cell(
        test::room(kUpper, {0, 0, 1}, 4, 4, Walls{false, wall, false, false, {}}, {kLower}));
    land.add_cell(
        test::room(kLower, {4, 0, 0}, 4, 4, Walls{false, false, false, false, {}}, {kUpper}));
  }
};

TEST(Task, DungeonWhoseOnlyWayDownIsALedge) {
  for (const bool wall : {false, true}) {
    Dungeon dungeon(wall);
    NavWorld world = world_over(dungeon.land);
    Task task = task_to(in_cell(Dungeon::kUpper, 1, 2, 1), in_cell(Dungeon::kLower, 6, 2, 0));
    const Progress progress = run(world, task, kUnlimited);
    ASSERT_EQ(progress.kind, Progress::Kind::Route);
    ASSERT_TRUE(progress.failure.has_value());
    if (wall) {
      EXPECT_EQ(*progress.failure, NoPath::no_route());
      continue;
    }
    const NoPath& drop = *progress.failure;
    ASSERT_EQ(drop.kind, NoPath::Kind::Drop) << drop.message();
    EXPECT_FLOAT_EQ(drop.height, 1.0F);
    EXPECT_EQ(drop.from.cell.value, Dungeon::kUpper);
    EXPECT_EQ(drop.to.cell.value, Dungeon::kLower);
    EXPECT_FLOAT_EQ(drop.from.frame.origin.z, 1.0F);
    EXPECT_FLOAT_EQ(drop.to.frame.origin.z, 0.0F);
    // Off the upper hall's east edge, eastwards.
    EXPECT_NEAR(drop.from.frame.origin.x, 4.0F, 0.6F);
    EXPECT_GT(drop.to.frame.origin.x, drop.from.frame.origin.x);
    EXPECT_EQ(drop.message().rfind("a drop of 1.0 m, off the ledge at 0C0C0100 (", 0), 0U)
        << drop.message();

    // The closed set was built once and is found again.
    ASSERT_EQ(world.regions.size(), 1U);
    EXPECT_FALSE(world.regions[0].block_rect.has_value());
    const auto again = world.locate(in_cell(Dungeon::kLower, 5, 1), in_cell(Dungeon::kLower, 7, 3));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->kind, Located::Kind::Existing);
    // Within the lower hall a route is found on the stored region.
    Task walk = task_to(in_cell(Dungeon::kLower, 5, 1), in_cell(Dungeon::kLower, 7, 3),
                        GoalKind::within(1.0F));
    const Progress walked = run(world, walk, 7);
    ASSERT_EQ(walked.kind, Progress::Kind::Route);
    ASSERT_FALSE(walked.failure.has_value()) << walked.failure->message();
    EXPECT_LE(flat_distance(global(walked.path.waypoints.back().position),
                            global(in_cell(Dungeon::kLower, 7, 3))),
              1.0F);
    EXPECT_EQ(world.regions.size(), 1U);
    EXPECT_EQ(world.next_id, 1U);
  }
}

TEST(Task, DropAnswerIsTheSameUnderEveryBudget) {
  Dungeon dungeon(false);
  std::optional<Progress> reference;
  for (const std::uint64_t budget :
       {kUnlimited, std::uint64_t{1024}, std::uint64_t{7}, std::uint64_t{1}}) {
    NavWorld world = world_over(dungeon.land);
    Task task = task_to(in_cell(Dungeon::kUpper, 1, 2, 1), in_cell(Dungeon::kLower, 6, 2, 0));
    const Progress progress = run(world, task, budget);
    if (!reference) {
      reference = progress;
      ASSERT_TRUE(progress.failure.has_value());
      ASSERT_EQ(progress.failure->kind, NoPath::Kind::Drop);
    } else {
      EXPECT_TRUE(progress == *reference) << "budget " << budget;
    }
  }
  // Calls with nothing to spend between calls of 7 spend nothing and change no answer.
  NavWorld world = world_over(dungeon.land);
  Task task = task_to(in_cell(Dungeon::kUpper, 1, 2, 1), in_cell(Dungeon::kLower, 6, 2, 0));
  for (std::size_t calls = 0;; ++calls) {
    ASSERT_LT(calls, 10'000'000U);
    std::uint64_t zero = 0;
    const Progress idle = world.advance(task, zero);
    EXPECT_EQ(zero, 0U);
    if (idle.kind != Progress::Kind::Pending) {
      EXPECT_TRUE(idle == *reference);
      break;
    }
    std::uint64_t seven = 7;
    const Progress step = world.advance(task, seven);
    if (step.kind != Progress::Kind::Pending) {
      EXPECT_TRUE(step == *reference);
      break;
    }
    EXPECT_EQ(seven, 0U);
  }
}

TEST(Task, PlaceOnlyAndWithinGoalsAndTheirSnaps) {
  Dungeon dungeon(false);
  NavWorld world = world_over(dungeon.land);
  const Position start = in_cell(Dungeon::kLower, 5, 1);
  struct Case {
    Position goal;
    SnapMode snap;
    GoalKind kind;
    std::optional<Position> place;
    std::optional<NoPath> failure;
  };
  const Position nowhere = in_cell(Dungeon::kLower, 20, 20);
  const std::vector<Case> cases{
      // Nothing within 1.5 of the goal: an optional snap keeps it, a required one fails.
      {nowhere, SnapMode::Optional, GoalKind::place_only(), nowhere, std::nullopt},
      {nowhere, SnapMode::Required, GoalKind::place_only(), std::nullopt,
       NoPath::no_place(End::Goal)},
      {nowhere, SnapMode::Done, GoalKind::place_only(), nowhere, std::nullopt},
      // Near the floor the goal moves to the nearest column.
      {in_cell(Dungeon::kLower, 6.1F, 2.05F, 0.3F), SnapMode::Optional, GoalKind::place_only(),
       in_cell(Dungeon::kLower, 6.0F, 2.0F, 0.0F), std::nullopt},
      // A Within goal whose radius holds no usable place.
      {nowhere, SnapMode::Optional, GoalKind::within(2.0F), std::nullopt,
       NoPath::no_place(End::Goal)},
      {nowhere, SnapMode::Optional, GoalKind::exact(), std::nullopt, NoPath::no_place(End::Goal)},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Task task = task_to(start, c.goal, c.kind);
    task.snap = c.snap;
    const Progress progress = run(world, task, kUnlimited);
    EXPECT_EQ(progress.kind, c.kind.kind == GoalKind::Kind::PlaceOnly ? Progress::Kind::Place
                                                                      : Progress::Kind::Route)
        << i;
    EXPECT_EQ(progress.failure, c.failure) << i;
    if (c.place) {
      EXPECT_EQ(progress.place.cell, c.place->cell) << i;
      EXPECT_EQ(progress.place.frame.origin, c.place->frame.origin) << i;
    }
    EXPECT_EQ(task.snap, SnapMode::Done) << i;
  }
  // A start with nothing to stand on.
  Task stranded = task_to(in_cell(Dungeon::kLower, 20, 1), in_cell(Dungeon::kLower, 6, 2));
  EXPECT_EQ(run(world, stranded, kUnlimited).failure, NoPath::no_place(End::Start));
  // A start in a cell that cannot be read.
  Task unread = task_to(in_cell(0x0C0C0105, 1, 1), in_cell(0x0C0C0105, 2, 2));
  EXPECT_EQ(run(world, unread, kUnlimited).failure, NoPath::not_loaded(CellId{0x0C0C0105}));
  EXPECT_EQ(world.regions.size(), 1U);
}

// Flat landblocks from (9, 9) to (16, 11).
struct LongValley {
  test::TestLand land;
  LongValley() {
    for (std::uint32_t x = 9; x <= 16; ++x) {
      for (std::uint32_t y = 9; y <= 11; ++y) {
        land.land->add_block(test::block(static_cast<std::uint16_t>((x << 8) | y), {}));
      }
    }
  }
};

TEST(Task, GoalsTooFarApartArePlannedToTheWindowEdgeWhenAllowed) {
  LongValley valley;
  NavWorld world = world_over(valley.land);
  const Position from = in_cell(outdoor(10, 10, 96, 96), 96, 96);
  const Position to = in_cell(outdoor(15, 10, 96, 96), 96, 96);
  Task refused = task_to(from, to);
  EXPECT_EQ(run(world, refused, kUnlimited).failure, NoPath::too_far());
  EXPECT_TRUE(world.regions.empty());

  // Two blocks is as far as a window of five with a margin of one reaches.
  const auto edge = world.window_edge(from.cell.value, to.cell.value);
  ASSERT_TRUE(edge.has_value());
  EXPECT_EQ(edge->cell.value, outdoor(12, 10, 96, 96));
  EXPECT_EQ(edge->frame.origin, (Vec3{96, 96, 0}));

  Task task = task_to(from, to);
  task.may_window = true;
  const Progress progress = run(world, task, kUnlimited);
  ASSERT_EQ(progress.kind, Progress::Kind::Route);
  ASSERT_FALSE(progress.failure.has_value()) << progress.failure->message();
  EXPECT_FALSE(progress.whole);
  EXPECT_FALSE(task.whole);
  EXPECT_EQ(task.goal, GoalKind::exact());
  EXPECT_LE(flat_distance(global(progress.path.waypoints.back().position), global(*edge)), 0.5F);
  ASSERT_EQ(world.regions.size(), 1U);
  EXPECT_EQ(world.regions[0].block_rect, (BlockRect{9, 9, 13, 11}));

  // With the goal's landblock missing from the land there is no corridor at all.
  const Position lost = in_cell(outdoor(40, 10, 96, 96), 96, 96);
  Task nowhere = task_to(from, lost);
  nowhere.may_window = true;
  EXPECT_EQ(run(world, nowhere, kUnlimited).failure, NoPath::no_route());
  // The start block itself is the only one in reach: too far.
  Agent narrow;
  narrow.window_blocks = 3;
  NavWorld tight = world_over(valley.land, narrow);
  Task cramped = task_to(from, to);
  cramped.may_window = true;
  EXPECT_EQ(run(tight, cramped, kUnlimited).failure, NoPath::too_far());
}

TEST(Task, SecondOutdoorRegionReplacingTheFirstSendsAMeshPhaseBackToLocate) {
  test::TestLand land;
  land.land->add_block(test::block(0x1414, {}));
  land.land->add_block(test::block(0x1515, {}));
  Agent agent;
  agent.window_margin = 0;
  const Position from = in_cell(outdoor(20, 20, 10, 10), 10, 10);
  const Position to = in_cell(outdoor(20, 20, 150, 170), 150, 170);

  NavWorld fresh = world_over(land, agent);
  Task plain = task_to(from, to);
  const Progress expected = run(fresh, plain, kUnlimited);
  ASSERT_EQ(expected.kind, Progress::Kind::Route);
  ASSERT_FALSE(expected.failure.has_value());

  NavWorld world = world_over(land, agent);
  Task task = task_to(from, to);
  for (std::size_t calls = 0; !std::holds_alternative<MeshPhase>(task.phase); ++calls) {
    ASSERT_LT(calls, 100'000'000U);
    std::uint64_t budget = 64;
    ASSERT_EQ(world.advance(task, budget).kind, Progress::Kind::Pending);
  }
  EXPECT_EQ(std::get<MeshPhase>(task.phase).region, 1U);
  // Another task's window replaces this one's.
  world.insert(test::finish(start_outdoor(world.source, BlockRect{21, 21, 21, 21}, agent)));
  ASSERT_EQ(world.regions.size(), 1U);
  EXPECT_EQ(world.regions[0].id, 2U);
  const Progress progress = run(world, task, 64);
  EXPECT_TRUE(progress == expected);
  ASSERT_EQ(world.regions.size(), 1U);
  EXPECT_EQ(world.regions[0].id, 3U);
  EXPECT_EQ(world.regions[0].block_rect, (BlockRect{20, 20, 20, 20}));
}

}  // namespace
}  // namespace ostrel::navigation
