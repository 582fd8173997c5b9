#include <ostrel/navigation/path.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ostrel::navigation {
namespace {

Position at(std::uint32_t cell, float x, float y, float z) {
  Position p;
  p.cell = CellId{cell};
  p.frame.origin = Vec3{x, y, z};
  return p;
}

Waypoint plain(const Position& p) {
  return Waypoint{WaypointKind::plain(), p};
}

TEST(NavPathLength, ShortPathsAreNegativeZeroAndLegsAddUp) {
  NavPath none;
  EXPECT_EQ(none.length(), 0.0F);
  EXPECT_TRUE(std::signbit(none.length()));
  NavPath one;
  one.waypoints = {plain(at(0x01D9010A, 1, 2, 3))};
  EXPECT_EQ(one.length(), 0.0F);
  EXPECT_TRUE(std::signbit(one.length()));

  NavPath two;
  two.waypoints = {plain(at(0x01D90001, 0, 0, 0)), plain(at(0x01D90001, 3, 4, 0)),
                   plain(at(0x01D90001, 3, 4, 12))};
  EXPECT_FLOAT_EQ(two.length(), 5.0F + 12.0F);
}

TEST(GlobalDistance, LandblocksAre192Apart) {
  // x bytes differ by one, y bytes equal.
  EXPECT_FLOAT_EQ(global_distance(at(0x01D90001, 10, 20, 5), at(0x02D90001, 10, 20, 5)), 192.0F);
  // y bytes differ by two: the cell's low 16 bits play no part.
  EXPECT_FLOAT_EQ(global_distance(at(0x01D90001, 10, 20, 5), at(0x01DB0105, 10, 20, 5)), 384.0F);
  // Across a block edge the local origins count from each block's corner.
  const float d = global_distance(at(0x01D90001, 191, 0, 0), at(0x02D90001, 2, 0, 0));
  EXPECT_FLOAT_EQ(d, 3.0F);
  EXPECT_EQ(global_distance(at(0x01D90001, 1, 1, 1), at(0x01D90001, 1, 1, 1)), 0.0F);
}

TEST(NavPathCells, RepeatsOfTheLastCellAreLeftOut) {
  NavPath path;
  path.waypoints = {plain(at(0x01D9010A, 0, 0, 0)), plain(at(0x01D9010B, 5, 0, 0)),
                    plain(at(0x01D9010A, 9, 0, 0))};
  path.legs = {{at(0x01D9010A, 1, 0, 0), at(0x01D9010A, 2, 0, 0), at(0x01D9010B, 5, 0, 0)},
               {at(0x01D9010B, 6, 0, 0), at(0x01D9010A, 9, 0, 0)}};
  const std::vector<CellId> expected{CellId{0x01D9010A}, CellId{0x01D9010B}, CellId{0x01D9010A}};
  EXPECT_EQ(path.cells(), expected);

  NavPath same;
  same.waypoints = {plain(at(0x01D9010A, 0, 0, 0)), plain(at(0x01D9010A, 2, 0, 0))};
  same.legs = {{at(0x01D9010A, 1, 0, 0), at(0x01D9010A, 2, 0, 0)}};
  EXPECT_EQ(same.cells(), std::vector<CellId>{CellId{0x01D9010A}});
  EXPECT_TRUE(NavPath{}.cells().empty());
}

NavPath door_path() {
  NavPath path;
  const WaypointKind door = WaypointKind::door_of(ObjectId{0x7A000012});
  path.waypoints = {plain(at(0x01D9010A, 0, 0, 0)), Waypoint{door, at(0x01D9010A, 3, 0, 0)},
                    plain(at(0x01D9010A, 3, 5, 0))};
  path.legs = {{at(0x01D9010A, 1, 0.5F, 0), at(0x01D9010A, 2, 0.25F, 0), at(0x01D9010A, 3, 0, 0)},
               {at(0x01D9010A, 3, 5, 0)}};
  path.cuts = {0.0F, 1.25F, 0.0F};
  return path;
}

TEST(DensifyLeg, ALegOfThreePositionsBecomesThreeWaypoints) {
  const NavPath before = door_path();
  NavPath path = before;
  path.densify_leg(0);
  ASSERT_EQ(path.waypoints.size(), before.waypoints.size() + 2);
  EXPECT_EQ(path.legs.size() + 1, path.waypoints.size());
  EXPECT_EQ(path.waypoints[0], before.waypoints[0]);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(path.waypoints[1 + k].position, before.legs[0][k]) << k;
    EXPECT_TRUE(path.legs[k].empty()) << k;
  }
  // The door mark moves to the new waypoint at the door.
  EXPECT_FALSE(path.waypoints[1].kind.is_door());
  EXPECT_FALSE(path.waypoints[2].kind.is_door());
  EXPECT_EQ(path.waypoints[3].kind, before.waypoints[1].kind);
  EXPECT_EQ(path.waypoints[4], before.waypoints[2]);
  EXPECT_EQ(path.legs[3], before.legs[1]);
  EXPECT_EQ(path.cuts, (std::vector<float>{0.0F, 0.0F, 0.0F, 0.0F, 0.0F}));
  EXPECT_EQ(path.cells(), before.cells());
}

TEST(DensifyLeg, ShortLegsAndIndicesPastTheLegsChangeNothing) {
  const NavPath before = door_path();
  for (const std::size_t i : {std::size_t{1}, std::size_t{2}, std::size_t{99}}) {
    NavPath path = before;
    path.densify_leg(i);
    EXPECT_EQ(path, before) << i;
  }
  // A path without cuts keeps none.
  NavPath bare = before;
  bare.cuts.clear();
  bare.densify_leg(0);
  EXPECT_TRUE(bare.cuts.empty());
  EXPECT_EQ(bare.waypoints.size(), 5U);
}

TEST(DensifyLeg, ALastLegWithoutAFarWaypointIsLeftAlone) {
  NavPath path;
  path.waypoints = {plain(at(0x01D9010A, 0, 0, 0))};
  path.legs = {{at(0x01D9010A, 1, 0, 0), at(0x01D9010A, 2, 0, 0)}};
  const NavPath before = path;
  path.densify_leg(0);
  EXPECT_EQ(path, before);
}

TEST(NoPathText, EveryFailureReadsAsWritten) {
  const Position from = at(0x01D9010A, 12.0F, 40.5F, 6.0F);
  const Position to = at(0x01D9010A, 12.0F, 41.8F, 4.8F);
  const struct {
    NoPath failure;
    const char* text;
  } cases[] = {
      {NoPath::outdoors(CellId{0xA9B40022}), "CellId(0xA9B40022) is outdoors"},
      {NoPath::not_loaded(CellId{0x0007010A}), "no interior cell CellId(0x0007010A) is loaded"},
      {NoPath::not_connected(CellId{0x01D9010A}, CellId{0x01D9ab0C}),
       "CellId(0x01D9010A) and CellId(0x01D9AB0C) are not in one connected set of cells"},
      {NoPath::no_place(End::Start), "no place to stand near the Start"},
      {NoPath::no_place(End::Goal), "no place to stand near the Goal"},
      {NoPath::no_route(), "no walkable route"},
      {NoPath::too_far(), "too far apart for one region"},
      {NoPath::drop(1.2F, from, to),
       "a drop of 1.2 m, off the ledge at 01D9010A (12.0, 40.5, 6.0) to 01D9010A (12.0, 41.8, "
       "4.8)"},
      {NoPath::drop(2.25F, at(0x0000010A, -1.04F, 0, 0), at(0x00FF0001, 0.05F, 191.96F, -3)),
       "a drop of 2.2 m, off the ledge at 0000010A (-1.0, 0.0, 0.0) to 00FF0001 (0.1, 192.0, "
       "-3.0)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.failure.message(), c.text);
  }
  std::string form;
  write_form(form, NoPath::no_route());
  EXPECT_EQ(form, "NoPath(no walkable route)");
}

}  // namespace
}  // namespace ostrel::navigation
