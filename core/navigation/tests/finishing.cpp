#include "land_fixture.hpp"

#include <ostrel/navigation/finishing.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel::navigation {
namespace {

constexpr std::uint32_t kOutdoorCell = 0x0A0A0001;
constexpr std::uint32_t kInteriorCell = 0x0A0A0100;

FloorPoly floor_poly(float x0, float y0, float x1, float y1, float z, std::uint16_t slot = 0) {
  return FloorPoly{*Poly::make({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}), slot};
}

Finishing bare(std::vector<FloorPoly> floors = {}) {
  Finishing f;
  f.floor_polys = std::move(floors);
  f.slot_cells = {kOutdoorCell, kInteriorCell};
  f.base_block = {10, 10};
  f.solids = SolidIndex(0.6F);
  return f;
}

// A finishing that starts at the node stage with the given levels.
Finishing from_levels(const std::vector<std::pair<GridKey, std::vector<Level>>>& levels) {
  Finishing f = bare();
  f.stage = Finishing::NODES;
  for (const auto& [key, list] : levels) {
    f.levels[key] = list;
  }
  return f;
}

std::vector<float> heights_at(const Region& region, std::int32_t x, std::int32_t y) {
  std::vector<float> out;
  const auto [begin, end] = region.columns.range(x, y);
  for (std::uint32_t i = begin; i < end; ++i) {
    out.push_back(region.nodes[i].z);
  }
  return out;
}

TEST(Finishing, BudgetZeroDoesNothingAndUnlimitedFinishesAtOnce) {
  Finishing f = bare({floor_poly(0, 0, 1, 1, 2)});
  std::size_t zero = 0;
  EXPECT_FALSE(f.step(zero));
  EXPECT_EQ(f.stage, Finishing::FLOORS);
  EXPECT_EQ(f.cursor, 0U);
  EXPECT_TRUE(f.levels.empty());
  std::size_t unlimited = kUnlimitedBudget;
  const auto region = f.step(unlimited);
  ASSERT_TRUE(region);
  EXPECT_EQ(region->nodes.size(), 25U);
  EXPECT_LT(unlimited, kUnlimitedBudget);
}

TEST(Finishing, NothingToFinishGivesAnEmptyRegion) {
  Finishing f = bare();
  const Region region = test::finish_with(f, kUnlimitedBudget);
  EXPECT_TRUE(region.nodes.empty());
  EXPECT_EQ(region.columns, Columns{});
  EXPECT_TRUE(region.patches.empty());
  EXPECT_TRUE(region.tile_patches.empty());
  EXPECT_FALSE(region.ground);
}

TEST(Finishing, StagesChargeTheirUnitsAndStopWhereTheyShould) {
  // The unit square: grid points x 0..4 looked at (x = 5 lies outside the box), y 0..5 each:
  // 30 units; 25 columns with levels.
  Finishing f = bare({floor_poly(0, 0, 1, 1, 2), floor_poly(3, 3, 4, 4, 2)});
  std::size_t budget = 1;
  EXPECT_FALSE(f.step(budget));
  // The first polygon is finished although the budget ran out inside it.
  EXPECT_EQ(budget, 0U);
  EXPECT_EQ(f.stage, Finishing::FLOORS);
  EXPECT_EQ(f.cursor, 1U);
  EXPECT_EQ(f.levels.size(), 25U);
  budget = 31;
  EXPECT_FALSE(f.step(budget));
  // 30 for the second polygon, then the node stage runs whole on the last unit.
  EXPECT_EQ(budget, 0U);
  EXPECT_EQ(f.stage, Finishing::CLEARANCE);
  EXPECT_EQ(f.nodes.size(), 50U);
  budget = 3;
  EXPECT_FALSE(f.step(budget));
  EXPECT_EQ(f.stage, Finishing::CLEARANCE);
  EXPECT_EQ(f.cursor, 3U);
  EXPECT_EQ(f.nodes[2].flags, FloorNode::CLEAR);
  EXPECT_EQ(f.nodes[3].flags, 0);
  // 47 nodes to test; no ground, so the terrain stage ends at once and free; 50 nodes to cut.
  budget = 47 + 49;
  EXPECT_FALSE(f.step(budget));
  EXPECT_EQ(f.stage, Finishing::PATCHES);
  EXPECT_EQ(f.cursor, 49U);
  budget = 1;
  EXPECT_TRUE(f.step(budget));
}

TEST(Finishing, GridPointsOnEdgesAndJustOutsideTheBox) {
  struct Case {
    float x0;
    std::size_t columns_x;
  };
  // A point 0.000005 outside is tested and its edge product ignored; 0.0002 outside is not
  // looked at.
  const Case cases[] = {{0.0F, 5}, {0.000005F, 5}, {0.0002F, 4}};
  for (const Case& c : cases) {
    Finishing f = bare({floor_poly(c.x0, 0, 1, 1, 2)});
    const Region region = test::finish_with(f, kUnlimitedBudget);
    EXPECT_EQ(region.nodes.size(), c.columns_x * 5) << c.x0;
  }
  // A triangle's hypotenuse through grid points keeps them.
  Finishing f = bare({FloorPoly{*Poly::make({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}), 0}});
  const Region region = test::finish_with(f, kUnlimitedBudget);
  EXPECT_EQ(region.nodes.size(), 15U);  // 5 + 4 + 3 + 2 + 1
}

TEST(Finishing, LevelsMergeFromTheLowestOfEachCluster) {
  struct Case {
    std::vector<Level> levels;
    std::vector<float> heights;
    std::vector<std::uint16_t> slots;
  };
  const Case cases[] = {
      {{{2.00F, 0}, {2.05F, 1}, {2.12F, 2}}, {2.05F, 2.12F}, {0, 2}},
      {{{2.00F, 0}, {2.09F, 1}, {2.15F, 2}}, {2.09F, 2.15F}, {0, 2}},
      {{{2.12F, 2}, {2.00F, 0}, {2.05F, 1}}, {2.05F, 2.12F}, {0, 2}},
      {{{1.0F, 3}, {1.0F, 4}}, {1.0F}, {3}},
      {{{5.0F, 1}, {1.0F, 0}}, {1.0F, 5.0F}, {0, 1}},
  };
  for (const Case& c : cases) {
    Finishing f = from_levels({{{7, 9}, c.levels}});
    const Region region = test::finish_with(f, kUnlimitedBudget);
    ASSERT_EQ(region.nodes.size(), c.heights.size());
    for (std::size_t i = 0; i < c.heights.size(); ++i) {
      EXPECT_FLOAT_EQ(region.nodes[i].z, c.heights[i]);
      EXPECT_EQ(region.nodes[i].slot, c.slots[i]);
    }
  }
}

TEST(Finishing, NarrowGapsAreBridgedAtTheHigherFloor) {
  struct Case {
    std::vector<std::pair<GridKey, std::vector<Level>>> levels;
    GridKey gap;
    std::vector<float> heights;
    std::vector<std::uint16_t> slots;
  };
  const Case cases[] = {
      // One column between floors at 5.00 and 5.40.
      {{{{0, 0}, {{5.00F, 0}}}, {{2, 0}, {{5.40F, 1}}}}, {1, 0}, {5.40F}, {1}},
      // The higher one first: its slot.
      {{{{0, 0}, {{5.40F, 1}}}, {{0, 2}, {{5.00F, 0}}}}, {0, 1}, {5.40F}, {1}},
      // A level at 4.95 in the gap: nothing is bridged.
      {{{{0, 0}, {{5.00F, 0}}}, {{1, 0}, {{4.95F, 1}}}, {{2, 0}, {{5.40F, 1}}}},
       {1, 0},
       {4.95F},
       {1}},
      // A level far below does not stop the bridge.
      {{{{0, 0}, {{5.00F, 0}}}, {{1, 0}, {{1.0F, 0}}}, {{2, 0}, {{5.40F, 1}}}},
       {1, 0},
       {1.0F, 5.40F},
       {0, 1}},
      // Two columns wide: both bridged.
      {{{{0, 0}, {{5.00F, 0}}}, {{3, 0}, {{5.00F, 1}}}}, {2, 0}, {5.00F}, {0}},
      // Too far apart in height.
      {{{{0, 0}, {{5.00F, 0}}}, {{2, 0}, {{5.70F, 1}}}}, {1, 0}, {}, {}},
      // Three columns wide: too wide.
      {{{{0, 0}, {{5.00F, 0}}}, {{4, 0}, {{5.00F, 1}}}}, {2, 0}, {}, {}},
  };
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    Finishing f = from_levels(c.levels);
    const Region region = test::finish_with(f, kUnlimitedBudget);
    EXPECT_EQ(heights_at(region, c.gap.first, c.gap.second), c.heights) << n;
    const auto [begin, end] = region.columns.range(c.gap.first, c.gap.second);
    std::vector<std::uint16_t> slots;
    for (std::uint32_t i = begin; i < end; ++i) {
      slots.push_back(region.nodes[i].slot);
    }
    EXPECT_EQ(slots, c.slots) << n;
  }
}

TEST(Finishing, BridgesCloseToAKeptOneAreDropped) {
  // Column (1, 0) is a gap of three pairs: 3.00 along x, 3.05 and 3.12 along y.
  Finishing f = from_levels({
      {{0, 0}, {{3.00F, 0}}},
      {{2, 0}, {{3.00F, 0}}},
      {{1, -1}, {{3.05F, 0}}},
      {{1, 1}, {{3.05F, 0}, {3.12F, 0}}},
  });
  const Region region = test::finish_with(f, kUnlimitedBudget);
  // Kept 3.00 and 3.12; had 3.05 stayed, the column would merge to 3.05 and 3.12.
  EXPECT_EQ(heights_at(region, 1, 0), (std::vector<float>{3.00F, 3.12F}));
}

TEST(Finishing, ColumnsIndexNodesInStorageOrder) {
  std::vector<std::pair<GridKey, std::vector<Level>>> levels;
  const GridKey keys[] = {{0, 0}, {15, 15}, {16, 0}, {-1, -1}, {-17, 40}, {3, 3}, {40000, 0}};
  for (const GridKey& k : keys) {
    levels.push_back({k, {{1.0F, 0}, {4.0F, 0}}});
  }
  Finishing f = from_levels(levels);
  const Region region = test::finish_with(f, kUnlimitedBudget);
  ASSERT_EQ(region.nodes.size(), 2 * std::size(keys));
  for (std::size_t i = 0; i + 1 < region.nodes.size(); ++i) {
    const auto& a = region.nodes[i];
    const auto& b = region.nodes[i + 1];
    const GridKey ka{a.x, a.y};
    const GridKey kb{b.x, b.y};
    EXPECT_TRUE(storage_less(ka, kb) || (ka == kb && a.z < b.z)) << i;
  }
  for (const GridKey& k : keys) {
    const auto [begin, end] = region.columns.range(k.first, k.second);
    ASSERT_EQ(end - begin, 2U) << k.first << " " << k.second;
    EXPECT_FLOAT_EQ(region.nodes[begin].z, 1.0F);
    EXPECT_FLOAT_EQ(region.nodes[begin + 1].z, 4.0F);
    EXPECT_EQ(region.nodes[begin].x, k.first == 40000 ? 32767 : k.first);
    EXPECT_EQ(region.nodes[begin].y, k.second);
  }
  // A column without levels in a chunk that has some, a chunk without columns, and a column
  // outside the chunk rectangle: no nodes.
  for (const GridKey& k : {GridKey{1, 0}, GridKey{40, 40}, GridKey{-100, -100}}) {
    const auto [begin, end] = region.columns.range(k.first, k.second);
    EXPECT_EQ(begin, end) << k.first << " " << k.second;
  }
  EXPECT_EQ(region.columns.x0, -2);
  EXPECT_EQ(region.columns.y0, -1);
  EXPECT_EQ(region.columns.width, 40000 / 16 + 3);
  EXPECT_EQ(region.columns.height, 40 / 16 + 2);
  // (0, 0) holds three of the columns.
  EXPECT_EQ(region.columns.chunks.size(), 5U);
}

TEST(Finishing, ClearanceUnderFloorsAndBesideSolids) {
  enum class Solid { None, CellWall, BuildingWall, Object };
  struct Case {
    std::vector<Level> levels;
    Solid solid;
    std::vector<std::uint8_t> flags;
  };
  using F = FloorNode;
  const Case cases[] = {
      {{{0.0F, 0}, {1.5F, 0}}, Solid::None, {F::BLOCKED, F::CLEAR}},
      {{{0.0F, 0}, {2.0F, 0}}, Solid::None, {F::CLEAR, F::CLEAR}},
      {{{0.0F, 0}}, Solid::BuildingWall, {F::BLOCKED}},
      {{{0.0F, 1}}, Solid::BuildingWall, {F::CLEAR}},
      {{{0.0F, 0}}, Solid::CellWall, {F::BLOCKED}},
      {{{0.0F, 1}}, Solid::CellWall, {F::BLOCKED}},
      {{{0.0F, 1}}, Solid::Object, {F::OBJECT_BLOCKED}},
      {{{0.0F, 0}}, Solid::Object, {F::OBJECT_BLOCKED}},
      // The wall stands 0.5 away but ends below the probes' reach.
      {{{3.0F, 0}}, Solid::CellWall, {F::CLEAR}},
  };
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    Finishing f = from_levels({{{4, 4}, c.levels}});
    const auto wall = Shape{*Poly::make({{1.5F, 0, 0}, {1.5F, 2, 0}, {1.5F, 2, 1}, {1.5F, 0, 1}})};
    switch (c.solid) {
      case Solid::None:
        break;
      case Solid::CellWall:
        f.solids.push(wall, Owner{Owner::Kind::Cell, 0});
        break;
      case Solid::BuildingWall:
        f.solids.push(wall, Owner{Owner::Kind::Building, 0});
        break;
      case Solid::Object:
        f.solids.push(Shape{Cylinder{{1.5F, 1, 0}, 0.2F, 2}}, Owner{Owner::Kind::Object, 1});
        break;
    }
    const Region region = test::finish_with(f, kUnlimitedBudget);
    std::vector<std::uint8_t> flags;
    for (const auto& node : region.nodes) {
      flags.push_back(node.flags);
    }
    EXPECT_EQ(flags, c.flags) << n;
  }
}

TEST(Finishing, NodePatchesGrowToThirtyTwoColumns) {
  // A strip 40 columns long and one wide, indoors with nothing else: every node alone.
  Finishing f = bare({floor_poly(0, -0.1F, 9.75F, 0.1F, 1.0F, 1)});
  const Region region = test::finish_with(f, kUnlimitedBudget);
  ASSERT_EQ(region.nodes.size(), 40U);
  ASSERT_EQ(region.patches.size(), 2U);
  EXPECT_EQ(region.patches[0], (Patch{0, 0, 32, 1, Patch::NODES, 0}));
  EXPECT_EQ(region.patches[1], (Patch{32, 0, 8, 1, Patch::NODES, 0}));
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(region.nodes[i].patch, i < 32 ? 0 : 1);
  }
}

TEST(Finishing, NodePatchesStopAtStepsAndAtFloorsBelow) {
  // A 3 x 3 square at 1.0 beside a 2 x 3 square at 1.7 (a step of 0.7 > 0.6): two patches.
  Finishing f =
      bare({floor_poly(0, 0, 0.5F, 0.5F, 1.0F, 1), floor_poly(0.75F, 0, 1.0F, 0.5F, 1.7F, 1)});
  const Region region = test::finish_with(f, kUnlimitedBudget);
  ASSERT_EQ(region.patches.size(), 2U);
  EXPECT_EQ(region.patches[0], (Patch{0, 0, 3, 3, Patch::NODES, 0}));
  EXPECT_EQ(region.patches[1], (Patch{3, 0, 2, 3, Patch::NODES, 0}));
  // With a second floor 1.0 under the first column, neither node there is alone: 1 x 1.
  Finishing g = from_levels({{{0, 0}, {{1.0F, 1}, {2.0F, 1}}}, {{1, 0}, {{1.0F, 1}}}});
  g.agent.head_height = 0.1F;  // room under the upper floor
  const Region two = test::finish_with(g, kUnlimitedBudget);
  ASSERT_EQ(two.patches.size(), 3U);
  EXPECT_EQ(two.patches[0], (Patch{0, 0, 1, 1, Patch::NODES, 0}));
}

}  // namespace
}  // namespace ostrel::navigation
