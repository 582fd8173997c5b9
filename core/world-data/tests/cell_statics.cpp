#include <ostrel/physics/world.hpp>
#include <ostrel/world-data/env_cells.hpp>
#include <ostrel/world-data/land_source.hpp>

#include "cell_fixture.hpp"

#include <gtest/gtest.h>

namespace ostrel::world_data {
namespace {

using physics::PhysHandle;
using primitives::CellId;
using primitives::LandblockId;
using test::kBlock;
using test::kPrefix;
using test::StoreFiles;

// The dungeon block, loaded into a land source, and a collision world over it.
struct World {
  StoreFiles files;
  std::shared_ptr<const dat::RetailDatStore> store;
  std::shared_ptr<DatLandSource> land;
  std::unique_ptr<physics::PhysicsWorld> physics;

  World() {
    auto cells = test::dungeon_cells();
    cells[(static_cast<std::uint32_t>(kBlock) << 16) | 0xFFFF] =
        test::landblock_bytes(kBlock, test::flat_heights(0), 1);
    store = files.modern(test::dungeon_models(), cells);
    assets::Region region;
    region.land_defs.land_height_table.assign(256, 1.0F);
    land = *DatLandSource::create(store, region);
    land->load_block_cells(LandblockId{kBlock});
    physics = std::make_unique<physics::PhysicsWorld>(land);
  }
};

CellStatic static_of(std::uint32_t cell, std::uint32_t model, float x = 1, float y = 2) {
  return CellStatic{CellId{cell}, DataId{model}, test::frame_at(x, y, 0), 1.0F};
}

const std::vector<CellStatic> kMixed{
    static_of(kPrefix | 0x0100, test::kSetupWithPlacement, 1),
    static_of(kPrefix | 0x0100, test::kFloorMesh, 2),
    static_of(kPrefix | 0x0041, test::kSetupWithPlacement, 3),  // not an outdoor cell
    static_of(kPrefix | 0x0005, test::kTreeSetup, 4, 100),      // outdoors, block loaded
    static_of(0x55550100, test::kTreeSetup, 5),                 // a block not loaded
    static_of(kPrefix | 0x0102, test::kUndecodableSetup, 6),
    static_of(kPrefix | 0x0103, 0x03000001, 7),  // neither a Setup nor a GfxObj
};

TEST(CellStaticObjects, RegistersPlacedStaticsAndCountsTheRest) {
  World world;
  CellStaticObjects objects;
  const auto handles = objects.init(world.store, *world.physics, kMixed);
  ASSERT_EQ(handles.size(), kMixed.size());
  const std::vector<bool> created{true, false, false, true, false, false, false};
  for (std::size_t i = 0; i < created.size(); ++i) {
    EXPECT_EQ(handles[i].has_value(), created[i]) << i;
  }
  CellStaticStats expected;
  expected.placements = 7;
  expected.created = 2;
  expected.unplaced = 2;
  expected.simple_setup = 2;  // the mesh without mesh collision, and the other kind
  expected.undecodable = 1;
  expected.cylsphere_arm = 1;
  EXPECT_EQ(objects.stats, expected);
  EXPECT_EQ(objects.len(), 2U);

  const physics::PhysicsObj* setup = world.physics->get(*handles[0]);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->position.cell.value, kPrefix | 0x0100);
  EXPECT_EQ(setup->position.frame, test::frame_at(1, 2, 0));
  EXPECT_EQ(setup->scale, 1.0F);
  // Without mesh collision a Setup has its spheres and no parts.
  ASSERT_NE(setup->setup, nullptr);
  EXPECT_EQ(setup->setup->spheres.size(), 1U);
  EXPECT_TRUE(setup->setup->parts.empty());
  EXPECT_TRUE(setup->state.has(physics::STATIC_PS));
  const auto in_cell = world.physics->cells().find(kPrefix | 0x0100);
  ASSERT_NE(in_cell, world.physics->cells().end());
  EXPECT_EQ(in_cell->second.objects, std::vector<PhysHandle>{*handles[0]});
  const physics::PhysicsObj* tree = world.physics->get(*handles[3]);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->position.cell.value, kPrefix | 0x0005);
  // Models that gave no geometry are remembered as absent.
  EXPECT_EQ(objects.geometry.at(test::kUndecodableSetup), nullptr);
  EXPECT_EQ(objects.geometry.size(), 3U);
}

TEST(CellStaticObjects, ACellRegistersOnceUntilItsBlockIsReleased) {
  World world;
  CellStaticObjects objects;
  std::map<std::uint32_t, int> built;
  const StaticGeometryFactory counting = [&](DataId model, SetupPartStats& stats) {
    ++built[model.value];
    return static_geometry_factory(world.store, false)(model, stats);
  };
  const std::vector<CellStatic> statics{
      static_of(kPrefix | 0x0100, test::kSetupWithPlacement, 1),
      static_of(kPrefix | 0x0100, test::kSetupWithPlacement, 2),
      static_of(kPrefix | 0x0005, test::kTreeSetup, 3, 100),
  };
  const auto first = objects.init_with(counting, *world.physics, statics);
  EXPECT_EQ(objects.stats.created, 3U);
  const auto again = objects.init_with(counting, *world.physics, statics);
  EXPECT_EQ(again, std::vector<std::optional<PhysHandle>>(3));
  EXPECT_EQ(objects.stats.created, 3U);
  EXPECT_EQ(objects.stats.placements, 3U);
  EXPECT_EQ(objects.len(), 3U);

  EXPECT_EQ(objects.release_block(*world.physics, 0x9999), 0U);
  EXPECT_EQ(objects.release_block(*world.physics, kBlock), 3U);
  EXPECT_EQ(objects.stats.destroyed, 3U);
  EXPECT_EQ(objects.stats.cells_released, 2U);
  EXPECT_EQ(objects.len(), 0U);
  EXPECT_TRUE(objects.done.empty());
  for (const auto& handle : first) {
    ASSERT_TRUE(handle.has_value());
    EXPECT_EQ(world.physics->get(*handle), nullptr);
  }

  const auto third = objects.init_with(counting, *world.physics, statics);
  EXPECT_TRUE(third[0].has_value() && third[1].has_value() && third[2].has_value());
  EXPECT_EQ(objects.stats.created, 6U);
  // Each model's geometry was built once and is shared by its objects.
  EXPECT_EQ(built,
            (std::map<std::uint32_t, int>{{test::kSetupWithPlacement, 1}, {test::kTreeSetup, 1}}));
  EXPECT_EQ(world.physics->get(*third[0])->setup, world.physics->get(*third[1])->setup);
}

TEST(CellStaticObjects, MeshCollisionBuildsPartTrees) {
  World world;
  CellStaticObjects objects;
  objects.mesh_collision = true;
  const std::vector<CellStatic> statics{
      static_of(kPrefix | 0x0100, test::kSetupWithPlacement),
      static_of(kPrefix | 0x0100, test::kFloorMesh),
  };
  const auto handles = objects.init(world.store, *world.physics, statics);
  ASSERT_TRUE(handles[0].has_value() && handles[1].has_value());
  EXPECT_EQ(objects.stats.bsp_arm, 2U);
  EXPECT_EQ(objects.stats.bsp_arm_without_spheres, 1U);  // the bare mesh
  EXPECT_EQ(objects.stats.intangible, 0U);
  const auto& setup = *world.physics->get(*handles[0])->setup;
  ASSERT_EQ(setup.parts.size(), 1U);
  EXPECT_EQ(setup.parts[0].placement_frame, test::frame_at(0, 0, 1));  // placement 0x65
  EXPECT_EQ(objects.part_stats.setups, 2U);
  EXPECT_EQ(objects.part_stats.placement_frame_65, 1U);
  EXPECT_TRUE(world.physics->get(*handles[1])->state.has(physics::HAS_PHYSICS_BSP_PS));
}

TEST(CellStaticObjects, IntangibleModelsAreCreatedAndCounted) {
  World world;
  CellStaticObjects objects;
  const StaticGeometryFactory bare = [](DataId, SetupPartStats&) {
    return std::make_shared<const physics::SetupGeometry>();
  };
  const std::vector<CellStatic> statics{static_of(kPrefix | 0x0100, 0x02000777)};
  const auto handles = objects.init_with(bare, *world.physics, statics);
  EXPECT_TRUE(handles[0].has_value());
  EXPECT_EQ(objects.stats.intangible, 1U);
  EXPECT_EQ(objects.stats.created, 1U);
}

TEST(CellStaticObjects, DrawnTrunksAddCylindersToTheirModels) {
  World world;
  auto trunks = std::make_shared<DrawnTrunks>();
  DrawnTrunk trunk;
  trunk.bands[0] = TrunkBand{3, 0, 0.4F};  // outside the model's own cylinder
  (*trunks)[test::kTreeSetup] = trunk;
  set_drawn_trunks(trunks);
  SetupPartStats stats;
  const auto geometry =
      static_geometry_factory(world.store, false)(DataId{test::kTreeSetup}, stats);
  const auto plain =
      static_geometry_factory(world.store, false)(DataId{test::kSetupWithPlacement}, stats);
  set_drawn_trunks(nullptr);
  ASSERT_NE(geometry, nullptr);
  ASSERT_EQ(geometry->added_cyl_spheres.size(), 1U);
  EXPECT_EQ(geometry->added_cyl_spheres[0].low_pt, (primitives::Vec3{3, 0, 0}));
  EXPECT_EQ(geometry->added_cyl_spheres[0].height, 0.6F);
  EXPECT_EQ(geometry->cyl_spheres.size(), 1U);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->added_cyl_spheres.empty());
}

}  // namespace
}  // namespace ostrel::world_data
