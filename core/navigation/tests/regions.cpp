#include "land_fixture.hpp"

#include <ostrel/navigation/finishing.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>

namespace ostrel::navigation {
namespace {

using primitives::Frame;
using primitives::Quat;
using test::Walls;
namespace phys = ostrel::physics;

constexpr float kCol = 0.25F;

std::int32_t col(float units) {
  return round_column(units, kCol);
}

const FloorNode* node_at(const Region& region, std::int32_t x, std::int32_t y, float z) {
  const auto [begin, end] = region.columns.range(x, y);
  for (std::uint32_t i = begin; i < end; ++i) {
    if (std::fabs(region.nodes[i].z - z) < 0.01F) {
      return &region.nodes[i];
    }
  }
  return nullptr;
}

std::optional<PlaceId> node_id(const Region& region, std::int32_t x, std::int32_t y, float z) {
  const FloorNode* n = node_at(region, x, y, z);
  if (n == nullptr) {
    return std::nullopt;
  }
  return static_cast<PlaceId>(n - region.nodes.data());
}

bool walkable(const Region& region, std::int32_t x, std::int32_t y) {
  const auto index = region.ground->index_of(x, y);
  return index && region.ground->walkable.test(*index);
}

bool deep(const Region& region, std::int32_t x, std::int32_t y) {
  const auto index = region.ground->index_of(x, y);
  return index && region.ground->deep.test(*index);
}

// Every terrain patch lies in one tile, inside the grid, and holds only walkable columns of
// its own depth; tile_patches points at each tile's first patch.
void expect_sound_terrain_patches(const Region& region) {
  ASSERT_TRUE(region.ground);
  const Ground& g = *region.ground;
  const std::int64_t tiles_x = (g.width + 15) / 16;
  const std::int64_t tiles_y = (g.height + 15) / 16;
  ASSERT_EQ(region.tile_patches.size(), static_cast<std::size_t>(tiles_x * tiles_y + 1));
  for (std::int64_t t = 0; t < tiles_x * tiles_y; ++t) {
    const auto tx = (t % tiles_x) * 16 + g.origin_x;
    const auto ty = (t / tiles_x) * 16 + g.origin_y;
    for (std::uint32_t i = region.tile_patches[t]; i < region.tile_patches[t + 1]; ++i) {
      const Patch& p = region.patches[i];
      ASSERT_EQ(p.kind, Patch::TERRAIN);
      ASSERT_GE(p.x, tx);
      ASSERT_LE(p.x + p.width, tx + 16);
      ASSERT_GE(p.y, ty);
      ASSERT_LE(p.y + p.height, ty + 16);
      for (std::int32_t x = p.x; x < p.x + p.width; ++x) {
        for (std::int32_t y = p.y; y < p.y + p.height; ++y) {
          ASSERT_TRUE(walkable(region, x, y)) << x << " " << y;
          ASSERT_EQ(deep(region, x, y), p.deep == 1) << x << " " << y;
          const PlaceId place = region.column(x, y).terrain.value();
          ASSERT_EQ(region.patch_of(place), i);
          ASSERT_EQ(region.patch_place(i, x, y), place);
        }
      }
    }
  }
}

// --- Construction pieces -------------------------------------------------------------------

TEST(Region, BlockIdsRefuse255AndNegatives) {
  EXPECT_EQ(block_id(254, 0), LandblockId{0xFE00});
  EXPECT_EQ(block_id(3, 254), LandblockId{0x03FE});
  EXPECT_FALSE(block_id(255, 0));
  EXPECT_FALSE(block_id(0, 255));
  EXPECT_FALSE(block_id(-1, 0));
  EXPECT_FALSE(block_id(0, -1));
}

TEST(Builder, SlotsRepeatAndStopAt65535) {
  test::TestLand land;
  const LandNavSource source = land.source();
  Builder builder(source, Agent{}, {0, 0});
  EXPECT_EQ(builder.slot(0x01010100), 0);
  EXPECT_EQ(builder.slot(0x01010101), 1);
  EXPECT_EQ(builder.slot(0x01010100), 0);
  for (std::uint32_t i = 2; i < 65537; ++i) {
    builder.slot(0x02000000 + i);
  }
  EXPECT_EQ(builder.slot(0x02000000 + 65535), 65535);
  EXPECT_EQ(builder.slot(0x03000000), 65535);  // the 65,537th
  EXPECT_EQ(builder.slot(0x03000001), 65535);
  EXPECT_EQ(builder.slot_cells.size(), 65539U);
  EXPECT_EQ(builder.slot_cells.back(), 0x03000001U);
}

TEST(Region, StartsWithNothingToStandOnGiveNoRegion) {
  test::TestLand land;
  land.land->add_block(test::block(0x0A0A, {}));
  const LandNavSource source = land.source();
  EXPECT_FALSE(start_outdoor(source, {11, 10, 10, 10}, Agent{}));
  EXPECT_FALSE(start_outdoor(source, {20, 20, 21, 21}, Agent{}));
  EXPECT_FALSE(start_outdoor(source, {255, 0, 256, 0}, Agent{}));
  EXPECT_TRUE(start_outdoor(source, {9, 9, 10, 10}, Agent{}));
  EXPECT_FALSE(start_interior(source, 0x0A0A0100, Agent{}));
}

TEST(Region, AnInteriorSetWhoseCellsCannotAllBeRead) {
  test::TestLand land;
  const Walls open{false, false, false, false, std::nullopt};
  land.add_cell(test::room(0x0D0D0100, {10, 10, 0}, 4, 4, open,
                           {0x0D0D0101, 0x0D0D0102, 0x0E0D0100, phys::kOutsideCellId}));
  // The missing 0x0D0D0101 is reached a second time from 0x0D0D0102.
  land.add_cell(
      test::room(0x0D0D0102, {14, 10, 0}, 4, 4, open, {0x0D0D0100, 0x0D0D0103, 0x0D0D0101}));
  land.add_cell(test::room(0x0E0D0100, {0, 0, 0}, 4, 4, open));
  const LandNavSource source = land.source();
  const Region region =
      test::same_under_every_budget([&] { return start_interior(source, 0x0D0D0100, Agent{}); });
  EXPECT_EQ(region.missing_cells, (std::vector<std::uint32_t>{0x0D0D0101, 0x0D0D0103}));
  EXPECT_EQ(region.cells, (std::set<DataId>{DataId{0x0D0D0100}, DataId{0x0D0D0102}}));
  EXPECT_TRUE(region.covers(CellId{0x0D0D0102}));
  EXPECT_FALSE(region.covers(CellId{0x0D0D0101}));
  EXPECT_FALSE(region.covers(CellId{0x0E0D0100}));
  EXPECT_FALSE(region.covers(CellId{0x0D0D0001}));
  EXPECT_EQ(region.base_block, (std::pair<std::int32_t, std::int32_t>{13, 13}));
  EXPECT_FALSE(region.ground);
  // Both floors, 17 x 17 columns each, sharing the column row at x = 14.
  EXPECT_EQ(region.nodes.size(), 17U * 33U);
  EXPECT_EQ(region.stats.usable_nodes, region.nodes.size());
}

// --- Outdoor scenarios ---------------------------------------------------------------------

TEST(Region, FlatThreeByThreeWindowIsOneTerrainPatchPerTile) {
  test::TestLand land;
  for (std::uint16_t x = 10; x <= 12; ++x) {
    for (std::uint16_t y = 10; y <= 12; ++y) {
      land.land->add_block(test::block(static_cast<std::uint16_t>((x << 8) | y), {}));
    }
  }
  const LandNavSource source = land.source();
  const Region region = test::same_under_every_budget(
      [&] { return start_outdoor(source, {10, 10, 12, 12}, Agent{}); });
  ASSERT_TRUE(region.ground);
  const std::int32_t side = 3 * 768;
  EXPECT_EQ(region.ground->width, side);
  EXPECT_EQ(region.ground->height, side);
  EXPECT_EQ(region.stats.landblocks, 9U);
  EXPECT_EQ(region.stats.ground_cells, static_cast<std::uint64_t>(side) * side);
  EXPECT_EQ(region.stats.ground_walkable, region.stats.ground_cells);
  EXPECT_EQ(region.patches.size(), static_cast<std::size_t>((side / 16) * (side / 16)));
  for (const Patch& p : region.patches) {
    ASSERT_EQ(p.width, 16);
    ASSERT_EQ(p.height, 16);
  }
  EXPECT_TRUE(region.nodes.empty());
  EXPECT_TRUE(region.covers(CellId{0x0B0B0040}));
  EXPECT_FALSE(region.covers(CellId{0x0D0B0001}));
  // A terrain place in block (11, 12) reports its own landcell and local point.
  const PlaceId place = region.column(768 + 100, 2 * 768 + 8).terrain.value();
  const Position at = region.position(place);
  EXPECT_EQ(at.cell.value, 0x0B0C0000U | (1 * 8 + 0 + 1));
  EXPECT_EQ(at.frame.origin, (Vec3{25.0F, 2.0F, 0.0F}));
  EXPECT_EQ(region.to_region(at), region.node_point(place));
  EXPECT_EQ(region.nearest_place(at, 0.0F), place);
  EXPECT_TRUE(region.is_clear(place));
  // Eight neighbours on open ground.
  EXPECT_EQ(region.neighbours(place).size(), 8U);
}

TEST(Region, SmallGridsCutIntoPartTilesAtTheEdges) {
  test::TestLand land;
  land.land->add_block(test::block(0x0A0A, {}));
  const LandNavSource source = land.source();
  Agent agent;
  agent.cell_size = 9.6F;  // 20 columns a block side
  const Region region =
      test::same_under_every_budget([&] { return start_outdoor(source, {10, 10, 10, 10}, agent); });
  EXPECT_EQ(region.ground->width, 20);
  EXPECT_EQ(region.stats.ground_cells, 400U);
  EXPECT_EQ(region.tile_patches, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(region.patches[0], (Patch{0, 0, 16, 16, Patch::TERRAIN, 0}));
  EXPECT_EQ(region.patches[1], (Patch{16, 0, 4, 16, Patch::TERRAIN, 0}));
  EXPECT_EQ(region.patches[2], (Patch{0, 16, 16, 4, Patch::TERRAIN, 0}));
  EXPECT_EQ(region.patches[3], (Patch{16, 16, 4, 4, Patch::TERRAIN, 0}));
  expect_sound_terrain_patches(region);
}

TEST(Region, SteepHillIsNotWalkableJustPastTheFloorSlope) {
  // Block (10, 10) rises 27.4 units per 24 (normal z about 0.659), block (11, 10) 26.9
  // (about 0.666), both along x.
  test::TestLand land;
  const auto ramp = [](int i, int) { return static_cast<std::uint8_t>(i); };
  land.land->add_block(test::block(0x0A0A, ramp, {}, test::scaled_table(27.4F)));
  land.land->add_block(test::block(0x0B0A, ramp, {}, test::scaled_table(26.9F)));
  const LandNavSource source = land.source();
  const Region region = test::same_under_every_budget(
      [&] { return start_outdoor(source, {10, 10, 11, 10}, Agent{}); });
  const auto steep = terrain_at(region.ground->blocks, 10, 10, 300, 300, kCol);
  const auto gentle = terrain_at(region.ground->blocks, 10, 10, 768 + 300, 300, kCol);
  ASSERT_TRUE(steep && gentle);
  EXPECT_NEAR(steep->normal_z, 0.659F, 0.001F);
  EXPECT_NEAR(gentle->normal_z, 0.6658F, 0.001F);
  EXPECT_FALSE(walkable(region, 300, 300));
  EXPECT_TRUE(walkable(region, 768 + 300, 300));
  EXPECT_EQ(region.stats.ground_steep, 768U * 768U);
  EXPECT_EQ(region.stats.ground_walkable, 768U * 768U);
  // The slope's height along x: 0.28 a column, within a patch's step.
  EXPECT_NEAR(gentle->z, 300 * kCol * 26.9F / 24.0F, 0.01F);
  expect_sound_terrain_patches(region);
  // Only the gentle block has patches: one per tile.
  EXPECT_EQ(region.patches.size(), 48U * 48U);
}

TEST(Region, LakeWithShallowAndDeepWater) {
  // Block (10, 10): water vertices 3..5 x 3..5, so landcells (3..4, 3..4) lie entirely under
  // water (0.9 deep) and the cells around them partly (0.45 near a water corner, else 0.1).
  // Block (11, 10) is entirely under water.
  test::TestLand land;
  const auto lake = [](int i, int k) {
    return static_cast<std::uint16_t>(i >= 3 && i <= 5 && k >= 3 && k <= 5 ? test::kWater : 0);
  };
  land.land->add_block(test::block(0x0A0A, {}, lake));
  land.land->add_block(test::block(0x0B0A, {}, [](int, int) { return test::kWater; }));
  const LandNavSource source = land.source();
  const Region region = test::same_under_every_budget(
      [&] { return start_outdoor(source, {10, 10, 11, 10}, Agent{}); });
  EXPECT_TRUE(deep(region, col(84), col(84)));  // inside the lake
  EXPECT_TRUE(walkable(region, col(84), col(84)));
  EXPECT_TRUE(deep(region, col(61), col(84)));   // partly watered, by the water
  EXPECT_FALSE(deep(region, col(50), col(84)));  // partly watered, by dry land
  EXPECT_TRUE(walkable(region, col(50), col(84)));
  EXPECT_FALSE(deep(region, col(10), col(10)));  // dry
  EXPECT_FALSE(walkable(region, 768 + 10, 10));  // the sea
  EXPECT_EQ(region.stats.ground_water, 768U * 768U);
  EXPECT_GT(region.stats.ground_deep, 96U * 96U * 4U);
  expect_sound_terrain_patches(region);

  Agent dry;
  dry.wade = false;
  const Region no_wading =
      test::same_under_every_budget([&] { return start_outdoor(source, {10, 10, 11, 10}, dry); });
  EXPECT_FALSE(walkable(no_wading, col(84), col(84)));
  EXPECT_FALSE(walkable(no_wading, col(61), col(84)));
  EXPECT_TRUE(walkable(no_wading, col(50), col(84)));
  EXPECT_EQ(no_wading.stats.ground_deep, 0U);
  EXPECT_EQ(no_wading.stats.ground_water, 768U * 768U + region.stats.ground_deep);
}

TEST(Region, FloodedCorridorIsDeepAndCutApartFromTheDryGround) {
  test::TestLand land;
  land.land->add_block(test::block(0x0A0A, {}, [](int i, int) {
    return static_cast<std::uint16_t>(i == 3 || i == 4 ? test::kWater : 0);
  }));
  const LandNavSource source = land.source();
  const Region region = test::same_under_every_budget(
      [&] { return start_outdoor(source, {10, 10, 10, 10}, Agent{}); });
  for (std::int32_t y : {0, 300, 767}) {
    EXPECT_TRUE(deep(region, col(84), y));
    EXPECT_TRUE(walkable(region, col(84), y));
    EXPECT_FALSE(deep(region, col(20), y));
  }
  expect_sound_terrain_patches(region);
}

// A house on landcell (2, 2) of block (10, 10): a 12 x 12 shell at (48, 48) with a door from
// x 53 to 55 in its south wall, one interior cell with the same walls and its floor 0.05
// above the ground, a porch floor in front of the door, a post inside, a creature outside and
// an object whose setup is unknown.
struct House {
  static constexpr std::uint32_t kBlock = 0x0A0A0000;
  static constexpr std::uint32_t kLandcell = kBlock | (2 * 8 + 2 + 1);
  static constexpr std::uint32_t kRoom = kBlock | 0x0100;
  test::TestLand land;

  static std::vector<phys::Polygon> shell(float base) {
    return {test::wall(0, 0, 5, 0, base, 4), test::wall(7, 0, 12, 0, base, 4),
            test::wall(12, 0, 12, 12, base, 4), test::wall(12, 12, 0, 12, base, 4),
            test::wall(0, 12, 0, 0, base, 4)};
  }

  House() {
    land.land->add_block(test::block(0x0A0A, {}));
    auto polygons = shell(0);
    polygons.push_back(test::floor_rect(5, -2, 7, 0, 0.2F));
    land.land->buildings[kLandcell] = test::building({48, 48, 0}, polygons);
    land.land->cells_of_building[kLandcell] = {kRoom};
    auto room = std::make_shared<phys::EnvCellGeometry>();
    room->cell_id = kRoom;
    room->frame = Frame{{48, 48, 0.05F}, Quat{}};
    room->polygons = shell(0);
    room->polygons.push_back(test::floor_rect(0, 0, 12, 12, 0));
    phys::CellPortal door;
    door.other_cell_id = phys::kOutsideCellId;
    room->portals.push_back(door);
    room->static_objects.push_back(phys::CellStaticObject{DataId{7}, Frame{{51, 50, 0}, Quat{}}});
    land.add_cell(room);
    land.setups[7] = test::post(0.2F, 2.0F);
    land.statics[0x0A0A] = {StaticPlacement{DataId{7}, Frame{{100, 100, 0}, Quat{}}, 1.0F},
                            StaticPlacement{DataId{99}, Frame{{120, 100, 0}, Quat{}}, 1.0F}};
  }
};

TEST(Region, HouseWithItsDoor) {
  House house;
  const LandNavSource source = house.land.source();
  const Region region = test::same_under_every_budget(
      [&] { return start_outdoor(source, {10, 10, 10, 10}, Agent{}); });
  EXPECT_TRUE(region.covers(CellId{House::kRoom}));
  EXPECT_FALSE(region.covers(CellId{House::kRoom + 1}));
  EXPECT_EQ(region.stats.objects_seen, 3U);
  // Terrain inside the house lies under the room's floor; terrain beside the shell is too
  // close to its walls; terrain clear of both is walkable; the creature blocks its spot.
  EXPECT_FALSE(walkable(region, col(54), col(54)));
  EXPECT_FALSE(walkable(region, col(47.7F), col(54)));
  EXPECT_TRUE(walkable(region, col(47.25F), col(54)));
  EXPECT_FALSE(walkable(region, col(100), col(100)));
  EXPECT_TRUE(region.ground->object_blocked.test(*region.ground->index_of(col(100), col(100))));
  EXPECT_TRUE(walkable(region, col(120), col(100)));
  // Inside, only the cell's own walls count: 0.5 from the west wall is blocked, 1 away clear.
  EXPECT_EQ(node_at(region, col(48.5F), col(54), 0.05F)->flags, FloorNode::BLOCKED);
  EXPECT_EQ(node_at(region, col(49), col(54), 0.05F)->flags, FloorNode::CLEAR);
  // The post makes its neighbours object-blocked.
  EXPECT_EQ(node_at(region, col(51), col(50.5F), 0.05F)->flags, FloorNode::OBJECT_BLOCKED);
  EXPECT_EQ(node_at(region, col(51), col(51.5F), 0.05F)->flags, FloorNode::CLEAR);
  // The porch is an outdoor floor, so the shell blocks it beside the door frame.
  EXPECT_EQ(node_at(region, col(53.25F), col(47.75F), 0.2F)->flags, FloorNode::BLOCKED);
  EXPECT_EQ(node_at(region, col(54), col(47), 0.2F)->slot, 0);
  EXPECT_EQ(region.slot_cells[0], House::kLandcell);
  // An inside node reports its cell and its landblock-local point.
  const PlaceId inside = node_id(region, col(50), col(56), 0.05F).value();
  const Position at = region.position(inside);
  EXPECT_EQ(at.cell.value, House::kRoom);
  EXPECT_EQ(at.frame.origin, (Vec3{50, 56, 0.05F}));
  EXPECT_EQ(region.nearest_place(at, 0.3F), inside);

  // Walking from inside reaches the open ground south of the house through the door only.
  std::set<PlaceId> seen{inside};
  std::deque<PlaceId> queue{inside};
  bool outside = false;
  while (!queue.empty()) {
    const PlaceId p = queue.front();
    queue.pop_front();
    const auto [x, y, z] = region.column_and_z(p);
    if (y < col(40)) {
      outside = true;
      break;
    }
    for (const PlaceId n : region.neighbours(p)) {
      const auto [nx, ny, nz] = region.column_and_z(n);
      if (nx >= col(40) && nx <= col(64) && ny >= col(38) && ny <= col(64) &&
          seen.insert(n).second) {
        queue.push_back(n);
      }
    }
  }
  EXPECT_TRUE(outside);
}

// --- Interior scenarios --------------------------------------------------------------------

TEST(Region, TwoStoreysWithLowAndHighCeilings) {
  test::TestLand land;
  const Walls open{false, false, false, false, std::nullopt};
  land.add_cell(test::room(0x0C0C0100, {0, 0, 0}, 8, 4, open, {0x0C0C0101, 0x0C0C0102}));
  land.add_cell(test::room(0x0C0C0101, {0, 0, 1.5F}, 3, 4, open));
  land.add_cell(test::room(0x0C0C0102, {5, 0, 2.5F}, 3, 4, open));
  const LandNavSource source = land.source();
  const Region region =
      test::same_under_every_budget([&] { return start_interior(source, 0x0C0C0100, Agent{}); });
  EXPECT_EQ(node_at(region, col(1), col(2), 0)->flags, FloorNode::BLOCKED);
  EXPECT_EQ(node_at(region, col(1), col(2), 1.5F)->flags, FloorNode::CLEAR);
  EXPECT_EQ(node_at(region, col(6), col(2), 0)->flags, FloorNode::CLEAR);
  EXPECT_EQ(node_at(region, col(6), col(2), 2.5F)->flags, FloorNode::CLEAR);
  EXPECT_EQ(node_at(region, col(4), col(2), 0)->flags, FloorNode::CLEAR);
  // One column holds both floors, lowest first.
  const auto [begin, end] = region.columns.range(col(6), col(2));
  ASSERT_EQ(end - begin, 2U);
  EXPECT_LT(region.nodes[begin].z, region.nodes[begin + 1].z);
  EXPECT_EQ(region.slot_cells[region.nodes[begin + 1].slot], 0x0C0C0102U);
  // The lower floor under the high one is crossed in patches of its own height.
  const auto below = region.patch_of(begin).value();
  const auto above = region.patch_of(begin + 1).value();
  EXPECT_NE(below, above);
  EXPECT_EQ(region.patch_place(above, col(6), col(2)), begin + 1);
}

TEST(Region, NarrowGapBetweenFloorsIsBridged) {
  test::TestLand land;
  const Walls open{false, false, false, false, std::nullopt};
  land.add_cell(test::room(0x0C0C0100, {0, 0, 5.0F}, 2, 2, open, {0x0C0C0101}));
  land.add_cell(test::room(0x0C0C0101, {2.5F, 0, 5.4F}, 2, 2, open));
  const LandNavSource source = land.source();
  const Region region =
      test::same_under_every_budget([&] { return start_interior(source, 0x0C0C0100, Agent{}); });
  const FloorNode* gap = node_at(region, 9, 4, 5.4F);
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(region.slot_cells[gap->slot], 0x0C0C0101U);
  EXPECT_EQ(gap->flags, FloorNode::CLEAR);
  EXPECT_EQ(region.columns.range(9, 4).second - region.columns.range(9, 4).first, 1U);
}

// A dungeon in block (11, 11): a lower hall (z 0) from (0, 0) to (8, 4), a terrace (z 3) north
// of it up to y 6, a ledge (z 1) east of it up to x 10 and a step (z 1.5) east of that up to
// x 12, with a pillar in front of the ledge at (7.5, 3.5).
struct Dungeon {
  test::TestLand land;
  Dungeon() {
    const Walls open{false, false, false, false, std::nullopt};
    land.add_cell(test::room(0x0B0B0100, {0, 0, 0}, 8, 4, open, {0x0B0B0101, 0x0B0B0102}));
    land.add_cell(test::room(0x0B0B0101, {0, 4, 3}, 8, 2, open));
    auto ledge = test::room(0x0B0B0102, {8, 0, 1}, 2, 4, open, {0x0B0B0103});
    ledge->static_objects.push_back(
        phys::CellStaticObject{DataId{5}, Frame{{7.5F, 3.5F, 0}, Quat{}}});
    land.add_cell(ledge);
    land.add_cell(test::room(0x0B0B0103, {10, 0, 1.5F}, 2, 4, open));
    land.setups[5] = test::post(0.2F, 3.0F);
  }
};

TEST(Region, DungeonLedgesDropToTheFloorBelow) {
  Dungeon dungeon;
  const LandNavSource source = dungeon.land.source();
  const Region region =
      test::same_under_every_budget([&] { return start_interior(source, 0x0B0B0100, Agent{}); });
  auto f = start_interior(source, 0x0B0B0100, Agent{});
  const Region again = test::finish(std::move(f));
  ASSERT_TRUE(again == region);
  auto g = start_interior(source, 0x0B0B0100, Agent{});
  test::finish_with(*g, kUnlimitedBudget);
  const LedgeDrops drops = region.ledge_drops(g->solids, Agent{});

  // The terrace's south edge drops 3 m south to the hall four columns on.
  const PlaceId terrace = node_id(region, col(2), col(4), 3).value();
  const PlaceId hall = node_id(region, col(2), col(3), 0).value();
  ASSERT_TRUE(drops.contains(terrace));
  EXPECT_EQ(drops.at(terrace), std::vector<PlaceId>{hall});
  // One column back from the edge there is ground within reach in the next column: no drop.
  EXPECT_FALSE(drops.contains(node_id(region, col(2), col(4.25F), 3).value()));
  // The ledge's west edge drops 1 m west, except where the pillar stands in the way.
  const PlaceId ledge = node_id(region, col(8), col(1), 1).value();
  ASSERT_TRUE(drops.contains(ledge));
  EXPECT_EQ(drops.at(ledge), std::vector<PlaceId>{node_id(region, col(7), col(1), 0).value()});
  EXPECT_FALSE(drops.contains(node_id(region, col(8), col(3.5F), 1).value()));
  // From the step, 0.5 above the ledge, there is no drop west.
  EXPECT_FALSE(drops.contains(node_id(region, col(10), col(1), 1.5F).value()));
  for (const auto& [from, to] : drops) {
    for (const PlaceId p : to) {
      EXPECT_TRUE(region.is_clear(p));
      EXPECT_LT(region.place_z(p), region.place_z(from) - 0.6F);
    }
  }

  // A building shell in the way does not stop a drop; a cell wall does.
  SolidIndex with_shell = g->solids;
  const Shape fence{
      *Poly::make({{7.4F, 0.5F, 0}, {7.4F, 1.5F, 0}, {7.4F, 1.5F, 3}, {7.4F, 0.5F, 3}})};
  with_shell.push(fence, Owner{Owner::Kind::Building, 0});
  EXPECT_TRUE(region.ledge_drops(with_shell, Agent{}).contains(ledge));
  SolidIndex with_wall = g->solids;
  with_wall.push(fence, Owner{Owner::Kind::Cell, 0});
  EXPECT_FALSE(region.ledge_drops(with_wall, Agent{}).contains(ledge));

  // An excluded landing gives no drop.
  Region repaired = region;
  EXPECT_GT(repaired.repair_around(region.node_point(hall), 0.1F), 0U);
  EXPECT_FALSE(repaired.ledge_drops(g->solids, Agent{}).contains(terrace));
}

// --- Queries and exclusions ----------------------------------------------------------------

Region from_columns(const std::vector<std::pair<GridKey, float>>& columns) {
  Finishing f;
  f.slot_cells = {0x0A0A0100};
  f.base_block = {10, 10};
  f.stage = Finishing::NODES;
  for (const auto& [key, z] : columns) {
    f.levels[key].push_back(Level{z, 0});
  }
  return test::finish_with(f, kUnlimitedBudget);
}

TEST(Region, DiagonalStepsNeedBothSideColumns) {
  const Region corner = from_columns({{{0, 0}, 1}, {{1, 1}, 1}, {{0, 1}, 1}});
  const PlaceId start = node_id(corner, 0, 0, 1).value();
  EXPECT_EQ(corner.neighbours(start), (std::vector<PlaceId>{node_id(corner, 0, 1, 1).value()}));
  const Region open = from_columns({{{0, 0}, 1}, {{1, 1}, 1}, {{0, 1}, 1}, {{1, 0}, 1.5F}});
  const auto n = open.neighbours(node_id(open, 0, 0, 1).value());
  EXPECT_EQ(n.size(), 3U);
  EXPECT_EQ(n.back(), node_id(open, 1, 1, 1).value());
  // A step beyond the step limits is no neighbour.
  const Region cliff = from_columns({{{0, 0}, 1}, {{1, 0}, 1.7F}, {{-1, 0}, 0.3F}});
  EXPECT_EQ(cliff.neighbours(node_id(cliff, 0, 0, 1).value()).size(), 0U);
}

TEST(Region, StepIntoPicksTheNearestHeightWithinTheLimits) {
  Finishing f;
  f.slot_cells = {0x0A0A0100};
  f.base_block = {10, 10};
  f.stage = Finishing::NODES;
  f.agent.head_height = 0.01F;  // no ceiling test between the stacked levels
  f.levels[{0, 0}] = {{0.0F, 0}, {1.0F, 0}, {2.5F, 0}};
  const Region r = test::finish_with(f, kUnlimitedBudget);
  EXPECT_EQ(r.step_into(0, 0, 0.7F, 0.6F, 0.6F), node_id(r, 0, 0, 1.0F));
  EXPECT_EQ(r.step_into(0, 0, 0.4F, 0.6F, 0.6F), node_id(r, 0, 0, 0.0F));
  EXPECT_EQ(r.step_into(0, 0, 1.75F, 0.6F, 0.6F), std::nullopt);
  EXPECT_EQ(r.step_into(0, 0, 1.75F, 0.75F, 0.6F), node_id(r, 0, 0, 2.5F));
  EXPECT_EQ(r.step_into(1, 0, 0.0F, 0.6F, 0.6F), std::nullopt);
}

TEST(Region, NearestPlaceWithRadiusZeroNeedsAnExactColumn) {
  const Region r = from_columns({{{4, 4}, 1}, {{5, 4}, 1}});
  Position p;
  p.cell = CellId{0x0A0A0100};
  p.frame.origin = {1.0F, 1.0F, 1.0F};
  EXPECT_EQ(r.nearest_place(p, 0.0F), node_id(r, 4, 4, 1));
  p.frame.origin = {1.1F, 1.0F, 1.0F};
  EXPECT_EQ(r.nearest_place(p, 0.0F), std::nullopt);
  EXPECT_EQ(r.nearest_place(p, 0.2F), node_id(r, 4, 4, 1));
  p.frame.origin = {1.2F, 1.0F, 1.0F};
  EXPECT_EQ(r.nearest_place(p, 0.2F), node_id(r, 5, 4, 1));
  // From the next landblock east, 192 units on.
  p.cell = CellId{0x0B0A0100};
  p.frame.origin = {1.25F - 192.0F, 1.0F, 1.0F};
  EXPECT_EQ(r.nearest_place(p, 0.0F), node_id(r, 5, 4, 1));
}

TEST(Region, RepairExcludesTheThreeByThreeAroundAColumnUntilRestored) {
  // A flat 7 x 7 floor at 1.0 and a 7 x 7 terrain grid of the same columns at 0 (an outdoor
  // block's ground grid), each column at its own height.
  test::TestLand land;
  land.land->add_block(test::block(0x0A0A, {}));
  const LandNavSource source = land.source();
  Region region = test::finish(start_outdoor(source, {10, 10, 10, 10}, Agent{}));
  const std::size_t usable = region.stats.ground_walkable;
  const Vec3 point{10.0F, 10.0F, 0.2F};
  EXPECT_EQ(region.repair_around(point, 0.48F), 9U);
  EXPECT_EQ(region.repair_around(point, 0.48F), 0U);
  for (std::int32_t dx = -2; dx <= 2; ++dx) {
    for (std::int32_t dy = -2; dy <= 2; ++dy) {
      const PlaceId place = region.column(40 + dx, 40 + dy).terrain.value();
      EXPECT_EQ(region.is_clear(place), std::abs(dx) == 2 || std::abs(dy) == 2) << dx << dy;
    }
  }
  // The patch holding them is no longer crossed whole.
  EXPECT_EQ(region.excluded_patches.size(), 1U);
  EXPECT_TRUE(region.excluded_patches.contains(
      region.patch_of(region.column(40, 40).terrain.value()).value()));
  // Too far above: nothing.
  EXPECT_EQ(region.repair_around({20.0F, 20.0F, 1.5F}, 0.48F), 0U);
  EXPECT_EQ(region.restore_repaired(), 9U);
  EXPECT_TRUE(region.excluded_patches.empty());
  EXPECT_EQ(region.restore_repaired(), 0U);
  EXPECT_TRUE(region.is_clear(region.column(40, 40).terrain.value()));
  EXPECT_EQ(region.stats.ground_walkable, usable);

  // Nodes are excluded through their flags.
  Region floor = from_columns({{{0, 0}, 1}, {{1, 0}, 1}, {{3, 0}, 1}});
  EXPECT_EQ(floor.repair_around({0.1F, 0.0F, 1.0F}, 0.2F), 2U);
  EXPECT_EQ(floor.nodes[0].flags, FloorNode::CLEAR | FloorNode::EXCLUDED);
  EXPECT_FALSE(floor.is_clear(0));
  EXPECT_TRUE(floor.is_clear(2));
  EXPECT_EQ(floor.restore_repaired(), 2U);
  EXPECT_EQ(floor.nodes[0].flags, FloorNode::CLEAR);
}

TEST(Region, TerrainUnderFloorsByTheirHeightAndKind) {
  // Flat ground at 10 in block (10, 10); a floor 2 x 2 at the given height above it, outdoors
  // (an object's floor) or indoors (a cell's floor).
  struct Case {
    float above;
    bool interior;
    bool terrain_walkable;
    bool terrain_alone;
  };
  const Case cases[] = {
      {1.0F, false, false, false},  // covered
      {-0.5F, false, true, false},  // a usable floor within 1.2 below
      {2.5F, false, true, true},    // high enough above
      {2.9F, true, false, false},   // an interior floor within 3
      {3.1F, true, true, true},
  };
  for (const Case& c : cases) {
    test::TestLand land;
    land.land->add_block(test::block(0x0A0A, [](int, int) { return std::uint8_t{10}; }));
    const float z = 10.0F + c.above;
    if (c.interior) {
      land.land->cells_of_building[0x0A0A0001] = {0x0A0A0100};
      land.add_cell(test::room(0x0A0A0100, {100, 100, z}, 2, 2,
                               Walls{false, false, false, false, std::nullopt}));
    } else {
      auto board = std::make_shared<phys::SetupGeometry>();
      phys::SetupPart part;
      part.physics_bsp = test::tree_of({test::floor_rect(0, 0, 2, 2, 0)});
      board->parts.push_back(part);
      land.setups[3] = board;
      land.statics[0x0A0A] = {StaticPlacement{DataId{3}, Frame{{100, 100, z}, Quat{}}, 1.0F}};
    }
    const LandNavSource source = land.source();
    const Region region = test::same_under_every_budget(
        [&] { return start_outdoor(source, {10, 10, 10, 10}, Agent{}); });
    const std::int32_t x = col(101);
    const std::int32_t y = col(101);
    EXPECT_EQ(walkable(region, x, y), c.terrain_walkable) << c.above;
    const auto patch = region.patch_of(region.column(x, y).terrain.value());
    EXPECT_EQ(patch.has_value(), c.terrain_walkable) << c.above;
    if (patch && c.terrain_walkable) {
      const Patch& p = region.patches[*patch];
      EXPECT_EQ(p.width == 1 && p.height == 1, !c.terrain_alone) << c.above;
    }
    const FloorNode* node = node_at(region, x, y, z);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->flags, FloorNode::CLEAR);
    // A node not alone (walkable terrain within 1.2) is cut into 1 x 1 patches as well.
    const Patch& np = region.patches[static_cast<std::size_t>(node->patch)];
    EXPECT_EQ(np.kind, Patch::NODES);
    EXPECT_EQ(np.width == 1 && np.height == 1, c.terrain_walkable && !c.terrain_alone) << c.above;
  }
}

}  // namespace
}  // namespace ostrel::navigation
