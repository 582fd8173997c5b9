#include "land_fixture.hpp"

#include <ostrel/navigation/world.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::navigation {
namespace {

using primitives::Quat;
using test::Walls;
namespace phys = ostrel::physics;

constexpr float kCol = 0.25F;
constexpr std::uint32_t kRoomCell = 0x0D0D0100;

Position in_cell(std::uint32_t cell, float x, float y, float z = 0.0F) {
  Position p;
  p.cell = CellId{cell};
  p.frame.origin = Vec3{x, y, z};
  return p;
}

// The first usable place of the column nearest (x, y).
PlaceId place_at(const Region& region, float x, float y) {
  for (const PlaceId p : region.column_places(round_column(x, kCol), round_column(y, kCol))) {
    if (region.is_clear(p)) {
      return p;
    }
  }
  ADD_FAILURE() << "no place at " << x << " " << y;
  return 0;
}

// An open 8 x 8 room at height 0, the only cell of its set.
struct Room {
  test::TestLand land;
  Region region;
  Room() {
    land.add_cell(test::room(kRoomCell, {0, 0, 0}, 8, 8, Walls{false, false, false, false, {}}));
    region = test::finish(start_interior(land.source(), kRoomCell, Agent{}));
  }
};

Obstacle post_at(std::uint32_t id, ObstacleKind kind, float x, float y, float r = 0.3F,
                 std::uint32_t cell = kRoomCell) {
  Obstacle o;
  o.setup = test::post(r, 2.0F);
  o.position = in_cell(cell, x, y);
  o.id = id;
  o.kind = kind;
  return o;
}

TEST(Joined, WalkOrderDecidesBetweenOutdoorsUnloadedAndClosed) {
  test::TestLand land;
  const Walls open{false, false, false, false, {}};
  // 0100 -> 0101 (never readable) then outdoors: the outdoor portal is met first.
  land.add_cell(test::room(0x0A0A0100, {0, 0, 0}, 2, 2, open, {0x0A0A0101, phys::kOutsideCellId}));
  // 0200 -> 0201 (unreadable) -> ..., 0201 met before any way out.
  land.add_cell(test::room(0x0A0A0200, {0, 0, 0}, 2, 2, open, {0x0A0A0201}));
  // 0301 <-> 0300, and a portal into another landblock, which does not count.
  land.add_cell(test::room(0x0A0A0300, {0, 0, 0}, 2, 2, open, {0x0A0A0301, 0x0B0A0100}));
  land.add_cell(test::room(0x0A0A0301, {0, 0, 0}, 2, 2, open, {0x0A0A0300}));
  land.add_cell(test::room(0x0B0A0100, {0, 0, 0}, 2, 2, open, {phys::kOutsideCellId}));
  // 0400 -> 0401 -> outdoors, with 0402 unreadable listed after 0401 on 0400.
  land.add_cell(test::room(0x0A0A0400, {0, 0, 0}, 2, 2, open, {0x0A0A0401, 0x0A0A0402}));
  land.add_cell(test::room(0x0A0A0401, {0, 0, 0}, 2, 2, open, {phys::kOutsideCellId}));
  NavWorld world;
  world.source = land.source();
  EXPECT_EQ(world.joined(0x0A0A0100), (Joining{Joining::Kind::Outdoors, 0}));
  EXPECT_EQ(world.joined(0x0A0A0200).kind, Joining::Kind::Unloaded);
  EXPECT_EQ(world.joined(0x0A0A0301), (Joining{Joining::Kind::Closed, 0x0A0A0300}));
  EXPECT_EQ(world.joined(0x0A0A0300), (Joining{Joining::Kind::Closed, 0x0A0A0300}));
  // 0401 is taken from the queue before 0402, and its portal leads outdoors.
  EXPECT_EQ(world.joined(0x0A0A0400).kind, Joining::Kind::Outdoors);
  EXPECT_EQ(world.joined(0x0A0A0999).kind, Joining::Kind::Unloaded);
}

// Landblocks from (0, 0) to (9, 9) at even steepness unless given.
struct Blocks {
  test::TestLand land;
  void flat(std::int32_t x, std::int32_t y) {
    land.land->add_block(test::block(static_cast<std::uint16_t>((x << 8) | y), {}));
  }
  // Every triangle steeper than a floor.
  void steep(std::int32_t x, std::int32_t y) {
    land.land->add_block(test::block(static_cast<std::uint16_t>((x << 8) | y), [](int i, int k) {
      return static_cast<std::uint8_t>(((i + k) % 2) * 100);
    }));
  }
  void flooded(std::int32_t x, std::int32_t y) {
    land.land->add_block(test::block(static_cast<std::uint16_t>((x << 8) | y), {},
                                     [](int, int) { return test::kWater; }));
  }
};

TEST(Corridor, ToItselfIsOneBlock) {
  Blocks b;
  b.flat(3, 3);
  EXPECT_EQ(NavWorld::corridor(b.land.source(), 3, 3, 3, 3), (Corridor{{3, 3}}));
}

TEST(Corridor, GoesRoundSteepAndFloodedBlocksAndMissingOnes) {
  // A row (1..5, 3) with a detour row at y = 4.
  for (const bool steep_middle : {false, true}) {
    Blocks b;
    for (std::int32_t x = 1; x <= 5; ++x) {
      b.flat(x, 4);
      if (x != 3) {
        b.flat(x, 3);
      }
    }
    if (steep_middle) {
      b.steep(3, 3);
    } else {
      b.flat(3, 3);
    }
    const auto chain = NavWorld::corridor(b.land.source(), 2, 3, 4, 3);
    ASSERT_TRUE(chain.has_value());
    // Straight: 1 + 1. Round the steep block (5 a step): two diagonals at 1.414 each.
    const Corridor expected =
        steep_middle ? Corridor{{2, 3}, {3, 4}, {4, 3}} : Corridor{{2, 3}, {3, 3}, {4, 3}};
    EXPECT_EQ(*chain, expected) << steep_middle;
  }
  {
    Blocks b;
    b.flat(2, 3);
    b.flooded(3, 3);
    b.flat(4, 3);
    EXPECT_FALSE(NavWorld::corridor(b.land.source(), 2, 3, 4, 3).has_value());
    b.flat(3, 2);
    EXPECT_EQ(NavWorld::corridor(b.land.source(), 2, 3, 4, 3), (Corridor{{2, 3}, {3, 2}, {4, 3}}));
  }
}

TEST(Corridor, SteepShareWeighsAgainstTheDiagonalFactor) {
  // From (3, 3) to (5, 5): the diagonal through (4, 4) costs 2 x 1.414 x (1 + 4s) for a share s
  // of steep triangles on (4, 4); going round it by (4, 3) then (5, 4) and (5, 5) costs
  // 1 + 1.414 + 1 more (with the heuristic keeping the search near the diagonal). A fully steep
  // middle block is avoided, a flat one taken.
  for (const bool steep : {false, true}) {
    Blocks b;
    for (std::int32_t x = 3; x <= 5; ++x) {
      for (std::int32_t y = 3; y <= 5; ++y) {
        if (x == 4 && y == 4) {
          continue;
        }
        b.flat(x, y);
      }
    }
    if (steep) {
      b.steep(4, 4);
    } else {
      b.flat(4, 4);
    }
    const auto chain = NavWorld::corridor(b.land.source(), 3, 3, 5, 5);
    ASSERT_TRUE(chain.has_value());
    EXPECT_EQ(chain->size(), steep ? 4U : 3U);
    EXPECT_EQ(std::find(chain->begin(), chain->end(), std::pair{4, 4}) != chain->end(), !steep);
    EXPECT_EQ(chain->front(), (std::pair{3, 3}));
    EXPECT_EQ(chain->back(), (std::pair{5, 5}));
  }
}

TEST(Corridor, StepCostsByTheShareOfSteepTriangles) {
  const auto flat = test::block(0x0404, {});
  const auto steep = test::block(
      0x0404, [](int i, int k) { return static_cast<std::uint8_t>(((i + k) % 2) * 100); });
  // Steep only in the west half: vertices x 0..4 alternate, the rest lie flat; the triangles
  // of the four western landcell columns all touch a raised vertex.
  const auto half = test::block(0x0404, [](int i, int k) {
    return static_cast<std::uint8_t>(i < 4 ? ((i + k) % 2) * 100 : 0);
  });
  ASSERT_TRUE(flat && steep && half);
  EXPECT_EQ(corridor_step_cost(*flat, false), 1.0F);
  EXPECT_EQ(corridor_step_cost(*flat, true), 1.414F);
  EXPECT_EQ(corridor_step_cost(*steep, false), 5.0F);
  EXPECT_EQ(corridor_step_cost(*steep, true), 5.0F * 1.414F);
  std::size_t raised = 0;
  for (const phys::Polygon& t : half->polygons) {
    raised += t.plane.normal.z < kFloorZ ? 1 : 0;
  }
  EXPECT_GT(raised, 0U);
  EXPECT_LT(raised, half->polygons.size());
  const float share = static_cast<float>(raised) / static_cast<float>(half->polygons.size());
  EXPECT_FLOAT_EQ(corridor_step_cost(*half, false), 1.0F + 4.0F * share);
}

TEST(Corridor, StaysInsideTheUsedLandblocks) {
  Blocks b;
  b.flat(254, 10);
  b.flat(0, 10);
  // 254 is the last landblock coordinate; the search never steps to 255 or wraps.
  EXPECT_FALSE(NavWorld::corridor(b.land.source(), 254, 10, 0, 10).has_value());
  EXPECT_EQ(NavWorld::corridor(b.land.source(), 254, 10, 254, 10), (Corridor{{254, 10}}));
}

TEST(ObstacleGates, DoorsAreNumberedInAscendingIdAndLockedDoorsAreWalls) {
  Room room;
  Obstacles obstacles;
  obstacles[9] = post_at(9, ObstacleKind::door_in(DoorState::Closed), 2, 4);
  obstacles[5] = post_at(5, ObstacleKind::door_in(DoorState::Unknown), 6, 4);
  obstacles[7] = post_at(7, ObstacleKind::door_in(DoorState::Locked), 4, 1.5F);
  obstacles[3] = post_at(3, ObstacleKind::door_in(DoorState::Open), 4, 6.5F);
  obstacles[11] = post_at(11, ObstacleKind::creature(), 4, 4);
  // Outside the region: no gate and no door number.
  obstacles[1] = post_at(1, ObstacleKind::door_in(DoorState::Closed), 4, 4, 0.3F, 0x0E0E0100);
  const Agent agent;
  const ObstacleGates laid = obstacle_gates(room.region, obstacles, agent);
  EXPECT_EQ(laid.doors, (std::vector<std::uint32_t>{5, 9}));
  const auto gate = [&](float x, float y) {
    const Gate* g = laid.gates.find(place_at(room.region, x, y));
    return g == nullptr ? Gate{} : *g;
  };
  EXPECT_EQ(gate(6, 4), (Gate{Gate::DOOR, 0, agent.door_cost}));
  EXPECT_EQ(gate(2, 4), (Gate{Gate::DOOR, 1, agent.door_cost}));
  EXPECT_EQ(gate(4, 1.5F).kind, Gate::WALL);
  EXPECT_EQ(gate(4, 6.5F).kind, Gate::NONE);
  EXPECT_EQ(gate(4, 4), (Gate{Gate::TOLL, 0, agent.blocker_cost}));
  // A place is marked when a test point comes within radius + margin (0.55) of the post's
  // surface: 0.3 + 0.5 from its axis is marked, 0.3 + 0.6 is not.
  EXPECT_EQ(gate(2.75F, 4).kind, Gate::DOOR);
  EXPECT_EQ(gate(2.0F, 4.75F).kind, Gate::DOOR);
  EXPECT_EQ(gate(3.0F, 4).kind, Gate::NONE);
  EXPECT_EQ(gate(2.0F, 3.0F).kind, Gate::NONE);
}

TEST(ObstacleGates, LaterObstaclesOverrideDoorsAndTollsButNeverWalls) {
  Room room;
  Obstacles obstacles;
  obstacles[1] = post_at(1, ObstacleKind::door_in(DoorState::Closed), 2, 2);
  obstacles[2] = post_at(2, ObstacleKind::solid(), 2, 2);
  obstacles[3] = post_at(3, ObstacleKind::portal(), 6, 6);
  obstacles[4] = post_at(4, ObstacleKind::door_in(DoorState::Closed), 6, 6);
  const ObstacleGates laid = obstacle_gates(room.region, obstacles, Agent{});
  // Both closed doors are listed although the second lays no door gate anywhere.
  EXPECT_EQ(laid.doors, (std::vector<std::uint32_t>{1, 4}));
  EXPECT_EQ(laid.gates.find(place_at(room.region, 2, 2))->kind, Gate::TOLL);
  // A portal keeps a unit farther off: 0.3 + 1.5 from its axis is still walled.
  EXPECT_EQ(laid.gates.find(place_at(room.region, 6, 6))->kind, Gate::WALL);
  EXPECT_EQ(laid.gates.find(place_at(room.region, 7.5F, 6))->kind, Gate::WALL);
  // The solid takes over every place the door marked.
  EXPECT_EQ(laid.gates.find(place_at(room.region, 2, 2.75F))->kind, Gate::TOLL);
}

TEST(ObstacleGates, PortalWithoutShapeIsASphereAboveItsPoint) {
  Room room;
  Obstacles obstacles;
  Obstacle portal;
  portal.position = in_cell(kRoomCell, 4, 4);
  portal.id = 8;
  portal.kind = ObstacleKind::portal();
  obstacles[8] = portal;
  const ObstacleGates laid = obstacle_gates(room.region, obstacles, Agent{});
  const auto kind = [&](float x, float y) {
    const Gate* g = laid.gates.find(place_at(room.region, x, y));
    return g == nullptr ? std::uint16_t{Gate::NONE} : g->kind;
  };
  // A sphere of radius 1 one unit up keeps 1.55 off: the low probe (1.075 up) is 2.5 from the
  // centre column at most to be marked.
  EXPECT_EQ(kind(4, 4), Gate::WALL);
  EXPECT_EQ(kind(6.5F, 4), Gate::WALL);
  EXPECT_EQ(kind(4, 6.75F), Gate::NONE);
  EXPECT_TRUE(laid.doors.empty());
  // A solid without a setup has no shape and lays nothing.
  obstacles.clear();
  portal.kind = ObstacleKind::solid();
  obstacles[8] = portal;
  EXPECT_TRUE(obstacle_gates(room.region, obstacles, Agent{}).gates.empty());
}

TEST(ObstacleKind, DebugNames) {
  const auto form = [](ObstacleKind k) {
    std::string out;
    write_form(out, k);
    return out;
  };
  EXPECT_EQ(form(ObstacleKind::solid()), "Solid");
  EXPECT_EQ(form(ObstacleKind::door_in(DoorState::Locked)), "Door(Locked)");
  EXPECT_EQ(form(ObstacleKind::door_in(DoorState::Unknown)), "Door(Unknown)");
  EXPECT_EQ(form(ObstacleKind::creature()), "Creature");
  EXPECT_EQ(form(ObstacleKind::portal()), "Portal");
}

TEST(NearWay, SamplesTheWayAgainstTheShapesInsideTheWidenedBox) {
  constexpr std::uint32_t kCell = 0x0A0A0001;
  Obstacle o;
  o.setup = test::post(0.5F, 2.0F);
  o.position = in_cell(kCell, 50, 50);
  o.id = 1;
  struct Case {
    std::vector<Vec3> way;
    bool near;
  };
  const std::vector<Case> cases{
      {{{60, 60, 0}}, false},
      {{{50.8F, 50, 0}}, true},
      {{{51.6F, 50, 0}}, false},
      // Endpoints far on either side: only the half-unit samples between them come near.
      {{{40, 50, 0}, {60, 50.2F, 0}}, true},
      {{{40, 52, 0}, {60, 52, 0}}, false},
      {{{60, 60, 0}, {55, 55, 0}, {50, 40, 0}, {50.9F, 60, 0}}, true},
      // Above the post: the probes 1.075 and 1.35 up stay more than 1 off its top.
      {{{50, 50, 2.5F}}, false},
      {{{50, 50, 0.9F}}, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<Position> way;
    for (const Vec3& p : cases[i].way) {
      way.push_back(in_cell(kCell, p.x, p.y, p.z));
    }
    EXPECT_EQ(o.near_way(way, 1.0F), cases[i].near) << "case " << i;
  }
  // The same object seen from the next landblock east: world points count.
  std::vector<Position> east{in_cell(0x0B0A0001, 50.8F - 192.0F, 50)};
  EXPECT_TRUE(o.near_way(east, 1.0F));
  EXPECT_FALSE(o.near_way(std::vector<Position>{}, 1.0F));
}

TEST(NearWay, ShapelessObstacleIsNearWithinTheMarginAndThreeUnitsOfHeight) {
  Obstacle o;
  o.position = in_cell(0x0A0A0001, 50, 50, 10);
  o.id = 2;
  const auto near = [&](float x, float y, float z) {
    const std::vector<Position> way{in_cell(0x0A0A0001, x, y, z)};
    return o.near_way(way, 1.0F);
  };
  EXPECT_TRUE(near(50.9F, 50, 10));
  EXPECT_TRUE(near(50, 50, 7.1F));
  EXPECT_FALSE(near(50, 50, 13.0F));
  EXPECT_FALSE(near(51.1F, 50, 10));
}

TEST(BuildPath, DoorMarksStartGapAndCuts) {
  Room room;
  const Region& r = room.region;
  // Searched: east along y = 2 from x = 1 to x = 5, then north to y = 6.
  std::vector<PlaceId> searched;
  for (float x = 1.0F; x <= 5.0F; x += kCol) {
    searched.push_back(place_at(r, x, 2));
  }
  for (float y = 2.25F; y <= 6.0F; y += kCol) {
    searched.push_back(place_at(r, 5, y));
  }
  const PlaceId corner = place_at(r, 5, 2);
  const PlaceId doorway = place_at(r, 5, 4);
  const std::vector<PlaceId> kept{searched.front(), corner, doorway, searched.back()};
  const Position to = in_cell(kRoomCell, 5, 6.5F);

  PlaceMap<Gate> map;
  map.set(doorway, Gate{Gate::DOOR, 0, 4.0F});
  const Gates gates = Gates::make(r, map);
  const std::vector<std::uint32_t> doors{0x77};

  // From exactly the first place: no waypoint at `from`.
  NavPath path =
      build_path(r, in_cell(kRoomCell, 1, 2), to, searched, kept, gates, doors, 0.6F, 0.6F);
  ASSERT_EQ(path.waypoints.size(), 4U);
  ASSERT_EQ(path.legs.size(), 3U);
  EXPECT_EQ(path.waypoints[0].position, r.position(kept[0]));
  EXPECT_EQ(path.legs[0].size(), 16U);
  EXPECT_EQ(path.legs[0].back(), r.position(corner));
  EXPECT_EQ(path.legs[1].size(), 8U);
  EXPECT_EQ(path.legs[1].back(), r.position(doorway));
  EXPECT_EQ(path.legs[2].size(), 8U);
  // The waypoint before the door's places carries the door.
  EXPECT_EQ(path.waypoints[1].kind, WaypointKind::door_of(ObjectId{0x77}));
  EXPECT_EQ(path.waypoints[2].kind, WaypointKind::plain());
  EXPECT_NEAR(path.goal_gap, 0.5F, 1e-5F);
  ASSERT_EQ(path.cuts.size(), 4U);
  EXPECT_EQ(path.cuts[0], 0.0F);
  EXPECT_EQ(path.cuts[1], 0.0F);
  EXPECT_EQ(path.cuts[3], 0.0F);

  // Without the door the open corner may be cut.
  const Gates none = Gates::make(r, PlaceMap<Gate>{});
  const NavPath open =
      build_path(r, in_cell(kRoomCell, 1, 2), to, searched, kept, none, doors, 0.6F, 0.6F);
  EXPECT_EQ(open.waypoints[1].kind, WaypointKind::plain());
  EXPECT_GT(open.cuts[1], 0.0F);

  // A door number past the list leaves the waypoint plain.
  PlaceMap<Gate> unknown;
  unknown.set(doorway, Gate{Gate::DOOR, 1, 4.0F});
  EXPECT_EQ(build_path(r, in_cell(kRoomCell, 1, 2), to, searched, kept, Gates::make(r, unknown),
                       doors, 0.6F, 0.6F)
                .waypoints[1]
                .kind,
            WaypointKind::plain());

  // More than a column from the first place: the route starts at `from`, facing north.
  Position from = in_cell(kRoomCell, 0.5F, 2);
  from.frame.rotation = Quat{0.0F, 0.0F, 0.0F, 1.0F};
  path = build_path(r, from, to, searched, kept, gates, doors, 0.6F, 0.6F);
  ASSERT_EQ(path.waypoints.size(), 5U);
  EXPECT_EQ(path.waypoints[0].position.frame.origin, from.frame.origin);
  EXPECT_EQ(path.waypoints[0].position.frame.rotation, (Quat{1.0F, 0.0F, 0.0F, 0.0F}));
  EXPECT_EQ(path.legs[0], (std::vector<Position>{r.position(kept[0])}));
  EXPECT_EQ(path.waypoints[2].kind, WaypointKind::door_of(ObjectId{0x77}));
}

TEST(BlockAhead, ExcludesThePlacesJustAheadOrAroundTheBody) {
  struct Case {
    Vec3 toward;
    float excluded_x;
    float clear_x;
  };
  // Ahead by 0.4 towards the east: around (4.4, 4) within the body's radius of 0.48.
  for (const Case c : {Case{{6, 4, 0}, 4.75F, 3.75F}, Case{{4, 4, 0}, 3.75F, 4.75F}}) {
    test::TestLand land;
    land.add_cell(test::room(kRoomCell, {0, 0, 0}, 8, 8, Walls{false, false, false, false, {}}));
    NavWorld world;
    world.source = land.source();
    const Position at = in_cell(kRoomCell, 4, 4);
    const std::size_t count =
        world.block_ahead(at, in_cell(kRoomCell, c.toward.x, c.toward.y, c.toward.z));
    EXPECT_GT(count, 0U);
    ASSERT_EQ(world.regions.size(), 1U);
    const Region& region = world.regions[0];
    const auto first = [&](float x) {
      return region.column_places(round_column(x, kCol), round_column(4, kCol)).front();
    };
    EXPECT_FALSE(region.is_clear(first(c.excluded_x)));
    EXPECT_TRUE(region.is_clear(first(c.clear_x)));
    // Blocking the same spot again excludes nothing new.
    EXPECT_EQ(world.block_ahead(at, in_cell(kRoomCell, c.toward.x, c.toward.y, c.toward.z)), 0U);
  }
  NavWorld empty;
  empty.source = test::TestLand{}.source();
  EXPECT_EQ(empty.block_ahead(in_cell(kRoomCell, 4, 4), in_cell(kRoomCell, 5, 4)), 0U);
}

TEST(RegionBetween, BuildsOnceAndReportsWhatIsMissing) {
  test::TestLand land;
  land.add_cell(test::room(kRoomCell, {0, 0, 0}, 8, 8, Walls{false, false, false, false, {}}));
  NavWorld world;
  world.source = land.source();
  const auto region = world.region_between(in_cell(kRoomCell, 1, 1), in_cell(kRoomCell, 6, 6));
  ASSERT_TRUE(region.has_value());
  EXPECT_TRUE((*region)->covers(CellId{kRoomCell}));
  EXPECT_EQ((*region)->id, 1U);
  ASSERT_TRUE(world.region_between(in_cell(kRoomCell, 2, 2), in_cell(kRoomCell, 3, 3)));
  EXPECT_EQ(world.regions.size(), 1U);
  const auto missing = world.region_between(in_cell(0x0D0D0105, 1, 1), in_cell(0x0D0D0105, 2, 2));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), NoPath::not_loaded(CellId{0x0D0D0105}));
}

}  // namespace
}  // namespace ostrel::navigation
