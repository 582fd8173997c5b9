#include <ostrel/terrain/buildings.hpp>
#include <ostrel/terrain/scenery.hpp>

#include "terrain_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ostrel::terrain {
namespace {

using test::word;

constexpr std::uint32_t kSceneId = 0x120000B0;
constexpr std::uint32_t kOtherSceneId = 0x120000B1;
constexpr std::uint32_t kObjectId = 0x02000A00;

// One object standing on its corner, drawn at every corner, the same size everywhere.
assets::ObjectDesc standing_object() {
  assets::ObjectDesc desc;
  desc.obj_id = primitives::DataId{kObjectId};
  desc.freq = 1.0F;
  desc.min_scale = 1.0F;
  desc.max_scale = 1.0F;
  desc.min_slope = 0.0F;
  desc.max_slope = 1.0F;
  return desc;
}

// A flat block of type 3, scene type 0, whose one scene holds the objects given.
struct World {
  assets::Region region;
  assets::CellLandblock block;
  HeightTable table{};
  std::vector<assets::ObjectDesc> objects{standing_object()};
  std::set<std::uint16_t> buildings;
  std::shared_ptr<const WithinBlockShape> shape = std::make_shared<WithinBlockShape>();
  std::vector<std::string> calls;

  explicit World(std::vector<primitives::DataId> scenes = {primitives::DataId{kSceneId}}) {
    region.terrain_types.resize(4);
    region.terrain_types[3].scene_types = {0};
    region.scene_info = std::vector<assets::SceneDesc>{assets::SceneDesc{0, std::move(scenes)}};
    block = test::uniform_landblock(0x20, 0x30, word(0, 3), [](auto, auto) { return 10; });
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i] = static_cast<float>(i);
    }
  }

  std::vector<PlacedScenery> place(std::uint8_t stride = 1, std::uint32_t bx = 0x20,
                                   std::uint32_t by = 0x30) {
    const LandblockMesh mesh =
        generate_landblock_with_table(block, region, table, bx, by, stride, 0);
    auto scene = std::make_shared<assets::Scene>();
    scene->id = primitives::DataId{kSceneId};
    scene->objects = objects;
    const SceneryLookups lookups{
        [this, scene](DataId id) -> std::shared_ptr<const assets::Scene> {
          calls.push_back("scene " + std::to_string(id.value));
          return id.value == kSceneId || id.value == kOtherSceneId ? scene : nullptr;
        },
        [this](std::uint16_t cell) {
          calls.push_back("building " + std::to_string(cell));
          return buildings.contains(cell);
        },
        [this](DataId id) {
          calls.push_back("shape " + std::to_string(id.value));
          return shape;
        }};
    return generate_scenery(block, mesh, region, bx, by, lookups);
  }
};

TEST(Scenery, AFlatBlockGetsItsObjectAtEveryCornerInsideIt) {
  World world;
  const auto placed = world.place();
  // Corners on the east and north edges put the object at x or y = 192, outside; corner
  // (0, 0) puts it at exactly 0, inside.
  ASSERT_EQ(placed.size(), 64U);
  std::size_t k = 0;
  for (std::uint32_t i = 0; i < 8; ++i) {
    for (std::uint32_t j = 0; j < 8; ++j, ++k) {
      const PlacedScenery& p = placed[k];
      EXPECT_EQ(p.corner, i * 9 + j);
      EXPECT_EQ(p.object_id.value, kObjectId);
      EXPECT_EQ(p.frame.origin,
                (Vec3{24.0F * static_cast<float>(i), 24.0F * static_cast<float>(j), 10.0F}));
      EXPECT_EQ(p.frame.rotation, primitives::Quat{});
      EXPECT_EQ(p.scale, 1.0F);
      EXPECT_EQ(p.cell_id, 0x20300000U | (8 * i + j + 1));
    }
  }
}

TEST(Scenery, NothingBelowFullDetailOrWithoutSceneInformation) {
  World world;
  EXPECT_TRUE(world.place(2).empty());
  EXPECT_TRUE(world.place(8).empty());
  world.region.scene_info.reset();
  EXPECT_TRUE(world.place().empty());
  EXPECT_TRUE(world.calls.empty());
}

TEST(Scenery, TheLookupsAreAskedSceneThenBuildingThenShape) {
  World world;
  world.block.terrain.fill(word(0, 3, 1));  // scene type 1: none
  world.block.terrain[0] = word(0, 3, 0);
  world.buildings = {9};
  world.block.terrain[9] = word(0, 3, 0);  // corner (1, 0) stands in cell 9
  const auto placed = world.place();
  ASSERT_EQ(placed.size(), 1U);
  EXPECT_EQ(world.calls,
            (std::vector<std::string>{"scene " + std::to_string(kSceneId), "building 1",
                                      "shape " + std::to_string(kObjectId),
                                      "scene " + std::to_string(kSceneId), "building 9"}));
}

TEST(Scenery, OneSceneIsTakenWithoutTheSceneHash) {
  // At corner (0, 4) of block (1092, 4) the scene hash is 0xFFFFFFDD, whose fraction rounds
  // to 1: with two scenes no index is below 2 and the corner is skipped; a single scene is
  // taken as it is.
  World one;
  one.block.terrain.fill(word(0, 3, 1));
  one.block.terrain[4] = word(0, 3, 0);
  EXPECT_EQ(one.place(1, 1092, 4).size(), 1U);
  World two({primitives::DataId{kSceneId}, primitives::DataId{kOtherSceneId}});
  two.block.terrain = one.block.terrain;
  EXPECT_TRUE(two.place(1, 1092, 4).empty());
  EXPECT_TRUE(two.calls.empty());
}

TEST(Scenery, ABlockOfRoadsGetsNothing) {
  World world;
  world.block.terrain.fill(word(2, 3));
  EXPECT_TRUE(world.place().empty());
  // Roads at one edge of a cell keep its objects off that side only.
  World edge;
  for (std::uint32_t j = 0; j < 9; ++j) {
    edge.block.terrain[j] = word(1, 3);  // the west edge, x = 0
  }
  const auto placed = edge.place();
  EXPECT_EQ(placed.size(), 56U);
  for (const PlacedScenery& p : placed) {
    EXPECT_GE(p.frame.origin.x, 24.0F);
  }
}

TEST(Scenery, AWeenieObjectIsNeverPlaced) {
  World world;
  world.objects[0].weenie_obj = 1;
  EXPECT_TRUE(world.place().empty());
}

TEST(Scenery, BuildingCellsAndMissingShapesGetNothing) {
  World world;
  world.buildings = {1, 64};
  const auto placed = world.place();
  EXPECT_EQ(placed.size(), 62U);
  for (const PlacedScenery& p : placed) {
    EXPECT_NE(p.cell_id & 0xFFFF, 1U);
    EXPECT_NE(p.cell_id & 0xFFFF, 64U);
  }
  world.shape = nullptr;
  EXPECT_TRUE(world.place().empty());
}

TEST(Scenery, SlopesOutsideTheObjectsRangeGetNothing) {
  World world;
  world.objects[0].max_slope = 0.99F;  // flat ground has normal z 1
  EXPECT_TRUE(world.place().empty());
  world.objects[0].max_slope = 1.0F;
  world.objects[0].min_slope = 1.0F;
  EXPECT_EQ(world.place().size(), 64U);
}

TEST(Scenery, AScaleThatWouldNotBeFiniteAndPositiveLeavesTheObjectOut) {
  World world;
  // A smallest scale of 0 below a larger one would give 0 · (2 / 0)^r.
  world.objects[0].min_scale = 0.0F;
  world.objects[0].max_scale = 2.0F;
  EXPECT_TRUE(world.place().empty());
  world.objects[0].min_scale = -1.0F;
  EXPECT_TRUE(world.place().empty());
  world.objects[0].min_scale = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(world.place().empty());
  // Equal bounds are taken as they are, even 0.
  world.objects[0].min_scale = 0.0F;
  world.objects[0].max_scale = 0.0F;
  EXPECT_EQ(world.place().size(), 64U);
  // Positive bounds keep every object, each within them.
  world.objects[0].min_scale = 0.5F;
  world.objects[0].max_scale = 2.0F;
  const auto placed = world.place();
  ASSERT_EQ(placed.size(), 64U);
  bool varied = false;
  for (const PlacedScenery& p : placed) {
    EXPECT_GE(p.scale, 0.5F);
    EXPECT_LE(p.scale, 2.0F);
    varied = varied || p.scale != placed[0].scale;
  }
  EXPECT_TRUE(varied);
}

// Spheres off the object's centre near the block's west edge: an object is placed exactly
// where its shape fits at the frame it ends with, turned or not, whatever its first rotation.
TEST(Scenery, AnObjectIsPlacedWhereItsShapeFitsAtItsFinalFrame) {
  struct Case {
    primitives::Quat rotation;
    bool aligned;
    Sphere sphere;
  };
  const Case cases[] = {
      // Not turned, a first rotation of length 2 that throws the sphere 7 units east.
      {primitives::Quat{0.0F, 0.0F, 0.0F, 2.0F}, false, Sphere{Vec3{-1.0F, 0.0F, 0.0F}, 3.0F}},
      // Turned to face up the level ground's slope, which is heading 0.
      {primitives::Quat{}, true, Sphere{Vec3{1.0F, 0.0F, 0.0F}, 3.0F}},
      {primitives::Quat{}, true, Sphere{Vec3{5.0F, 0.5F, 0.0F}, 3.0F}},
      {primitives::Quat{}, true, Sphere{Vec3{0.5F, 0.0F, 6.0F}, 3.0F}},
      {primitives::Quat{}, true, Sphere{Vec3{-4.0F, 0.0F, 0.0F}, 3.0F}},
  };
  for (const Case& c : cases) {
    World world;
    world.objects[0].base_loc.rotation = c.rotation;
    world.objects[0].align = c.aligned ? 1 : 0;
    auto shape = std::make_shared<WithinBlockShape>();
    shape->spheres = {c.sphere};
    world.shape = shape;
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < 8; ++i) {
      for (std::uint32_t j = 0; j < 8; ++j) {
        Frame frame = world.objects[0].base_loc;
        frame.origin = Vec3{24.0F * static_cast<float>(i), 24.0F * static_cast<float>(j), 10.0F};
        if (c.aligned) {
          primitives::set_heading(frame, 0.0F);
        }
        if (within_block(*shape, frame)) {
          expected.push_back(i * 9 + j);
        }
      }
    }
    std::vector<std::uint32_t> corners;
    for (const PlacedScenery& p : world.place()) {
      corners.push_back(p.corner);
    }
    EXPECT_EQ(corners, expected) << "sphere at " << c.sphere.center.x << ", " << c.sphere.center.y;
    // Some corners of the west column hold the object and some do not: the edge matters.
    EXPECT_LT(expected.size(), 64U);
    EXPECT_GT(expected.size(), 0U);
  }
}

TEST(OutsideCellIndex, ClampsAndCountsBadValuesAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float x, y;
    std::uint16_t cell;
  } cases[] = {{0, 0, 1},     {23.99F, 0, 1}, {24, 0, 9},   {0, 24, 2},    {191.9F, 191.9F, 64},
               {-5, 300, 8},  {nan, 30, 2},   {30, nan, 9}, {1e20F, 5, 1}, {-1e20F, 100, 5},
               {5000, -7, 57}};
  for (const auto& c : cases) {
    EXPECT_EQ(outside_cell_index(c.x, c.y), c.cell) << c.x << ", " << c.y;
  }
}

TEST(FindTerrainPoly, APointOnTheDiagonalBelongsToTheFirstPolygon) {
  World world;
  world.block = test::uniform_landblock(
      0x20, 0x30, word(0, 3),
      [](std::uint32_t i, std::uint32_t j) { return (i * 5 + j * 3) % 17; });
  const LandblockMesh mesh =
      generate_landblock_with_table(world.block, world.region, world.table, 0x20, 0x30, 1, 0);
  for (std::uint32_t i = 0; i < 8; ++i) {
    for (std::uint32_t j = 0; j < 8; ++j) {
      const auto cell = static_cast<std::uint16_t>(8 * i + j + 1);
      const std::size_t first = 2 * (8 * i + j);
      const float x0 = 24.0F * static_cast<float>(i);
      const float y0 = 24.0F * static_cast<float>(j);
      // On the diagonal both triangles hold the point; off it, each its own side.
      const bool ne = mesh.split_ne[8 * i + j];
      const float on_x = x0 + 6.0F;
      const float on_y = ne ? y0 + 6.0F : y0 + 18.0F;
      EXPECT_EQ(find_terrain_poly(mesh, cell, on_x, on_y), &mesh.polygons[first]);
      // Near the south-east corner is the first triangle, near the north-west the second.
      EXPECT_EQ(find_terrain_poly(mesh, cell, x0 + 20.0F, y0 + 2.0F), &mesh.polygons[first]);
      EXPECT_EQ(find_terrain_poly(mesh, cell, x0 + 2.0F, y0 + 20.0F),
                &mesh.polygons[ne ? first + 1 : first]);
      EXPECT_EQ(find_terrain_poly(mesh, cell, x0 + 22.0F, y0 + 22.0F),
                &mesh.polygons[ne ? first : first + 1]);
      // A point of another cell is in neither.
      EXPECT_EQ(find_terrain_poly(mesh, cell, x0 + 30.0F, y0 + 30.0F), nullptr);
    }
  }
  EXPECT_EQ(find_terrain_poly(mesh, 0, 5, 5), nullptr);
  EXPECT_EQ(find_terrain_poly(mesh, 65, 5, 5), nullptr);
}

TEST(WithinBlock, TheShapesSpheresOrBoundingSphereOrOriginMustFit) {
  primitives::Frame at;
  at.origin = {10.0F, 100.0F, 0.0F};
  const primitives::Sphere fits{{0, 0, 0}, 10.0F};      // touches x = 0: fits
  const primitives::Sphere too_big{{0, 0, 0}, 10.5F};   // past x = 0
  const primitives::Sphere moved{{-1.0F, 0, 0}, 9.0F};  // centre at x = 9: 9 ≤ 9 fits
  WithinBlockShape shape;
  EXPECT_TRUE(within_block(shape, at));  // no spheres: the origin
  shape.spheres = {fits, moved};
  EXPECT_TRUE(within_block(shape, at));
  shape.spheres.push_back(too_big);
  EXPECT_FALSE(within_block(shape, at));
  // The bounding sphere is not asked while there are spheres, unless it goes first.
  shape.bounding = fits;
  shape.has_bounding = true;
  EXPECT_FALSE(within_block(shape, at));
  shape.bounding_first = true;
  EXPECT_TRUE(within_block(shape, at));
  shape.spheres.clear();
  shape.bounding_first = false;
  shape.bounding = too_big;
  EXPECT_FALSE(within_block(shape, at));
  // The far edges: px < 192 − r.
  primitives::Frame east;
  east.origin = {182.0F, 50.0F, 0.0F};
  EXPECT_FALSE(within_block(WithinBlockShape{{fits}, {}, false, false}, east));
  east.origin.x = 181.99F;
  EXPECT_TRUE(within_block(WithinBlockShape{{fits}, {}, false, false}, east));
  // The frame turns the shape: a sphere one unit east, turned to face east, lies south.
  primitives::Frame turned;
  turned.origin = {100.0F, 3.5F, 0.0F};
  primitives::set_heading(turned, 90.0F);
  const WithinBlockShape offset{{primitives::Sphere{{1.0F, 0, 0}, 3.0F}}, {}, false, false};
  EXPECT_FALSE(within_block(offset, turned));
  turned.origin.y = 4.5F;
  EXPECT_TRUE(within_block(offset, turned));
}

TEST(SortCells, AnOccupiedCellKeepsItsFirstBuilding) {
  SortCells<std::string> cells;
  EXPECT_FALSE(cells.has_building(12));
  EXPECT_TRUE(cells.add_building(12, "inn"));
  EXPECT_FALSE(cells.add_building(12, "forge"));
  EXPECT_TRUE(cells.add_building(13, "forge"));
  EXPECT_TRUE(cells.has_building(12));
  ASSERT_NE(cells.building(12), nullptr);
  EXPECT_EQ(*cells.building(12), "inn");
  EXPECT_EQ(cells.building(14), nullptr);
  EXPECT_EQ(cells.cells().size(), 2U);
}

}  // namespace
}  // namespace ostrel::terrain
