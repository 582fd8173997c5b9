#include <ostrel/primitives/record_form.hpp>
#include <ostrel/world-data/env_cells.hpp>

#include "cell_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel::world_data {
namespace {

using primitives::CylSphere;
using primitives::Vec3;
using test::kBlock;
using test::kPrefix;
using test::StoreFiles;

TEST(EnvCellLoader, CountsEveryWayACellFailsToLoad) {
  StoreFiles files;
  const auto store = files.modern(test::dungeon_models(), test::dungeon_cells());
  EnvCellLoader loader;
  const auto cells = loader.load_block(*store, kBlock);
  ASSERT_EQ(cells.size(), 1U);
  EXPECT_EQ(cells[0].cell_id, kPrefix | 0x0100);
  EXPECT_EQ(cells[0].structure.cellstruct_id, 1U);
  EXPECT_EQ(cells[0].structure.polygons.size(), 40U);
  CellLoadStats expected;
  expected.blocks = 1;
  expected.loaded = 1;
  expected.missing = 1;         // 0x0101
  expected.undecodable = 1;     // 0x0105
  expected.no_environment = 3;  // 0x0102, 0x0103 (the same missing Environment), 0x0104
  EXPECT_EQ(loader.stats, expected);
  // The missing Environment is remembered once, as absent, beside the one that loaded.
  ASSERT_EQ(loader.environments.size(), 2U);
  EXPECT_NE(loader.environments.at(test::kEnvironment), nullptr);
  EXPECT_EQ(loader.environments.at(test::kMissingEnvironment), nullptr);
}

TEST(EnvCellLoader, LoadsTheListedCellsInOrder) {
  StoreFiles files;
  test::Records cells;
  cells[kPrefix | 0xFFFE] = test::landblock_info_bytes(kBlock, 3);
  for (const std::uint32_t n : {0x0100U, 0x0102U, 0x0103U}) {
    test::CellRecord cell;
    cell.id = kPrefix | n;
    cells[cell.id] = test::env_cell_bytes(cell);
  }
  const auto store = files.modern(test::dungeon_models(), cells);
  EnvCellLoader loader;
  const auto loaded = loader.load_block(*store, kBlock);
  ASSERT_EQ(loaded.size(), 2U);  // 0x0103 lies beyond the three listed
  EXPECT_EQ(loaded[0].cell_id, kPrefix | 0x0100);
  EXPECT_EQ(loaded[1].cell_id, kPrefix | 0x0102);
  EXPECT_EQ(loader.stats.missing, 1U);
  EXPECT_EQ(loader.stats.loaded, 2U);
}

TEST(EnvCellLoader, NoInfoOrNoCellsCountsNothing) {
  StoreFiles files;
  test::Records cells;
  cells[0x43210000 | 0xFFFE] = test::landblock_info_bytes(0x4321, 0);
  const auto store = files.modern({}, cells);
  EnvCellLoader loader;
  EXPECT_TRUE(loader.load_block(*store, 0x4321).empty());
  EXPECT_TRUE(loader.load_block(*store, 0x5555).empty());
  EXPECT_EQ(loader.stats, CellLoadStats{});
}

TEST(EnvCellLoader, ACountBeyondTheCellRangeStopsAtTheLastInteriorCell) {
  // The neighbouring block 0x1235 holds a cell 0x0100, which a count running past 0xFFFD
  // would reach as 0x1234 | 0x10100.
  StoreFiles files;
  test::Records cells;
  cells[kPrefix | 0xFFFE] = test::landblock_info_bytes(kBlock, 0xFFFFFFFFU);
  for (const std::uint32_t id : {kPrefix | 0x0100U, 0x12350100U}) {
    test::CellRecord cell;
    cell.id = id;
    cells[id] = test::env_cell_bytes(cell);
  }
  const auto store = files.modern(test::dungeon_models(), cells);
  EnvCellLoader loader;
  const auto loaded = loader.load_block(*store, kBlock);
  ASSERT_EQ(loaded.size(), 1U);
  EXPECT_EQ(loaded[0].cell_id, kPrefix | 0x0100);
  EXPECT_EQ(loader.stats.loaded + loader.stats.missing + loader.stats.undecodable +
                loader.stats.no_environment,
            0xFEFEU);
  EXPECT_EQ(loader.stats.missing, 0xFEFEU - 1);
}

DecodedCell first_decoded(const dat::RetailDatStore& store) {
  EnvCellLoader loader;
  auto cells = loader.load_block(store, kBlock);
  EXPECT_FALSE(cells.empty());
  return cells.empty() ? DecodedCell{} : cells.front();
}

TEST(PhysicsGeometry, PortalsPolygonsTreesAndStatics) {
  StoreFiles files;
  const auto store = files.modern(test::dungeon_models(), test::dungeon_cells());
  const DecodedCell cell = first_decoded(*store);
  SetupPartStats repairs;
  const auto geometry = physics_geometry(cell, repairs);

  struct Expected {
    std::uint32_t other_cell;
    std::int32_t other_portal;
    bool side_flag;
    bool flag_one;
    float polygon_x;  // the x of the first vertex: 0 for the wall, 0 for the floor too
    std::size_t vertices;
  };
  const Expected expected[] = {
      {0xFFFFFFFFU, 0, true, false, 0, 4},
      {kPrefix | 0x0102, -1, false, false, 0, 4},
      {kPrefix | 0x0102, 2, true, true, 0, 4},
  };
  ASSERT_EQ(geometry.portals.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const auto& portal = geometry.portals[i];
    EXPECT_EQ(portal.other_cell_id, expected[i].other_cell);
    EXPECT_EQ(portal.other_portal_id, expected[i].other_portal);
    EXPECT_EQ(portal.side_flag, expected[i].side_flag);
    EXPECT_EQ(portal.flag_one, expected[i].flag_one);
    EXPECT_TRUE(portal.polygon.usable);
    EXPECT_EQ(portal.polygon.vertices.size(), expected[i].vertices);
  }
  // The wall's plane is x = 0; the floor's is z = 0.
  EXPECT_EQ(std::fabs(geometry.portals[0].polygon.plane.normal.x), 1.0F);
  EXPECT_EQ(std::fabs(geometry.portals[2].polygon.plane.normal.z), 1.0F);

  // The physics polygon made of ids beyond the vertices stays in its place, empty.
  ASSERT_EQ(geometry.polygons.size(), 2U);
  EXPECT_EQ(geometry.polygons[0].vertices.size(), 4U);
  EXPECT_TRUE(geometry.polygons[1].vertices.empty());
  EXPECT_FALSE(geometry.polygons[1].usable);
  ASSERT_NE(geometry.physics_bsp, nullptr);
  EXPECT_EQ(geometry.physics_bsp->nodes[0].in_polys, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(geometry.physics_bsp->polygons, geometry.polygons);
  ASSERT_NE(geometry.cell_bsp, nullptr);
  ASSERT_EQ(geometry.cell_bsp->nodes.size(), 2U);
  EXPECT_TRUE(geometry.cell_bsp->polygons.empty());
  EXPECT_EQ(geometry.visible_cells,
            (std::vector<std::uint32_t>{kPrefix | 0x0102, kPrefix | 0x0103}));
  ASSERT_EQ(geometry.static_objects.size(), 3U);  // copied whole, the id 0 entry too
  EXPECT_EQ(geometry.static_objects[1].id.value, 0U);
  EXPECT_EQ(geometry.cell_id, kPrefix | 0x0100);
  EXPECT_EQ(geometry.frame, test::frame_at(10, 20, 0));
  EXPECT_TRUE(geometry.seen_outside);
  EXPECT_EQ(repairs, SetupPartStats{});
}

TEST(PhysicsGeometry, CellWithoutTreesHasNone) {
  DecodedCell cell;
  cell.cell_id = kPrefix | 0x0100;
  SetupPartStats repairs;
  const auto geometry = physics_geometry(cell, repairs);
  EXPECT_EQ(geometry.physics_bsp, nullptr);
  EXPECT_EQ(geometry.cell_bsp, nullptr);
  EXPECT_FALSE(geometry.seen_outside);
}

TEST(PhysicsGeometry, DamagedCellTreeIsCutAndCounted) {
  DecodedCell cell;
  cell.cell_id = kPrefix | 0x0100;
  assets::BspNode root;
  root.tag = assets::bsp_tag::kBPIN;
  root.pos_child = 0;   // itself
  root.neg_child = 40;  // beyond the list
  cell.structure.cell_bsp.nodes = {root};
  SetupPartStats repairs;
  const auto geometry = physics_geometry(cell, repairs);
  ASSERT_NE(geometry.cell_bsp, nullptr);
  EXPECT_FALSE(geometry.cell_bsp->nodes[0].pos_child.has_value());
  EXPECT_FALSE(geometry.cell_bsp->nodes[0].neg_child.has_value());
  EXPECT_EQ(repairs.bsp_children_looping, 1U);
  EXPECT_EQ(repairs.bsp_children_out_of_range, 1U);
}

void expect_same_tree(const physics::SharedBspTree& got, const physics::SharedBspTree& expected) {
  ASSERT_EQ(got == nullptr, expected == nullptr);
  if (got != nullptr) {
    EXPECT_EQ(*got, *expected);
  }
}

void expect_same_geometry(const physics::EnvCellGeometry& got,
                          const physics::EnvCellGeometry& expected) {
  ASSERT_EQ(got.portals.size(), expected.portals.size());
  for (std::size_t i = 0; i < got.portals.size(); ++i) {
    EXPECT_EQ(got.portals[i].polygon, expected.portals[i].polygon);
    EXPECT_EQ(got.portals[i].other_cell_id, expected.portals[i].other_cell_id);
    EXPECT_EQ(got.portals[i].other_portal_id, expected.portals[i].other_portal_id);
    EXPECT_EQ(got.portals[i].side_flag, expected.portals[i].side_flag);
    EXPECT_EQ(got.portals[i].flag_one, expected.portals[i].flag_one);
  }
  EXPECT_EQ(got.polygons, expected.polygons);
  EXPECT_EQ(got.visible_cells, expected.visible_cells);
  ASSERT_EQ(got.static_objects.size(), expected.static_objects.size());
  for (std::size_t i = 0; i < got.static_objects.size(); ++i) {
    EXPECT_EQ(got.static_objects[i].id, expected.static_objects[i].id);
    EXPECT_EQ(got.static_objects[i].frame, expected.static_objects[i].frame);
  }
  expect_same_tree(got.physics_bsp, expected.physics_bsp);
  expect_same_tree(got.cell_bsp, expected.cell_bsp);
  EXPECT_EQ(got.cell_id, expected.cell_id);
  EXPECT_EQ(got.frame, expected.frame);
  EXPECT_EQ(got.seen_outside, expected.seen_outside);
}

TEST(PhysicsGeometry, CellsOfOneStructureConvertItOnceWithTheSameResultsAndCounts) {
  StoreFiles files;
  const auto store = files.modern(test::dungeon_models(), test::dungeon_cells());
  EnvCellLoader loader;
  std::vector<DecodedCell> cells = loader.load_block(*store, kBlock);
  ASSERT_FALSE(cells.empty());
  // Four more cells: one beside the first in its structure, two sharing a structure whose
  // cell tree is damaged, and one of another environment with the same index, which holds a
  // different structure.
  DecodedCell twin = cells.front();
  twin.cell_id = kPrefix | 0x0143;
  twin.env_cell.visible_cells = {0x0101};
  twin.env_cell.frame = test::frame_at(3, 4, 5);
  cells.push_back(twin);
  assets::BspNode root;
  root.tag = assets::bsp_tag::kBPIN;
  root.pos_child = 0;
  root.neg_child = 40;
  DecodedCell damaged = cells.front();
  damaged.env_cell.cell_struct = 7;
  damaged.structure.cell_bsp.nodes = {root};
  damaged.cell_id = kPrefix | 0x0140;
  cells.push_back(damaged);
  damaged.cell_id = kPrefix | 0x0141;
  damaged.env_cell.visible_cells = {0x0100};
  cells.push_back(damaged);
  DecodedCell other = cells.front();
  other.env_cell.environment = primitives::DataId{test::kEnvironment + 5};
  other.structure.physics_polygons.clear();
  other.structure.physics_bsp.nodes.clear();
  other.cell_id = kPrefix | 0x0142;
  cells.push_back(other);

  SetupPartStats one_by_one;
  std::vector<physics::EnvCellGeometry> expected;
  for (const DecodedCell& cell : cells) {
    expected.push_back(physics_geometry(cell, one_by_one));
  }
  SetupPartStats together;
  const auto got = physics_geometries(cells, together);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    expect_same_geometry(got[i], expected[i]);
  }
  EXPECT_EQ(together, one_by_one);
  EXPECT_EQ(together.bsp_children_looping, 2U);
  EXPECT_TRUE(got.back().polygons.empty());
  EXPECT_EQ(got.back().physics_bsp, nullptr);
}

TEST(CellStatics, IdZeroIsDroppedAndEveryScaleIsOne) {
  StoreFiles files;
  const auto store = files.modern(test::dungeon_models(), test::dungeon_cells());
  const auto statics = cell_statics(first_decoded(*store));
  const std::vector<CellStatic> expected{
      {CellId{kPrefix | 0x0100}, DataId{test::kSetupWithPlacement}, test::frame_at(11, 21, 0),
       1.0F},
      {CellId{kPrefix | 0x0100}, DataId{test::kFloorMesh}, test::frame_at(12, 22, 0), 1.0F},
  };
  EXPECT_EQ(statics, expected);
}

physics::SetupGeometry tree_geometry(std::vector<CylSphere> cylinders, bool bsp_flag,
                                     float height) {
  physics::SetupGeometry geometry;
  geometry.cyl_spheres = std::move(cylinders);
  geometry.has_physics_bsp = bsp_flag;
  geometry.height = height;
  return geometry;
}

DrawnTrunk trunk_of(std::array<float, 4> radii) {
  DrawnTrunk trunk;
  for (std::size_t i = 0; i < 4; ++i) {
    trunk.bands[i] = TrunkBand{0.25F, -0.5F, radii[i]};
  }
  return trunk;
}

TEST(WithDrawnTrunk, BandsBecomeCylindersUnlessAlreadyInsideOne) {
  const CylSphere trunk_cylinder{{0.25F, -0.5F, 0}, 0.5F, 4};
  struct Case {
    const char* name;
    physics::SetupGeometry geometry;
    DrawnTrunk trunk;
    std::optional<std::vector<CylSphere>> added;
  };
  const Case cases[] = {
      {"neither cylinders nor a tree flag", tree_geometry({}, false, 5), trunk_of({1, 1, 1, 1}),
       std::nullopt},
      {"band 0 only, height 5", tree_geometry({}, true, 5), trunk_of({0.3F, 0, 0, 0}),
       std::vector<CylSphere>{{{0.25F, -0.5F, 0}, 0.3F, 0.6F}}},
      {"band 3 reaches the top", tree_geometry({}, true, 5), trunk_of({0, 0, 0, 0.2F}),
       std::vector<CylSphere>{{{0.25F, -0.5F, 1.8F}, 0.2F, 5 - 1.8F}}},
      {"no height gives a top of 3", tree_geometry({}, true, 0), trunk_of({0, 0, 0, 0.2F}),
       std::vector<CylSphere>{{{0.25F, -0.5F, 1.8F}, 0.2F, 3 - 1.8F}}},
      {"no radius anywhere", tree_geometry({}, true, 5), trunk_of({0, 0, 0, 0}), std::nullopt},
      {"every band inside the cylinder", tree_geometry({trunk_cylinder}, false, 0),
       trunk_of({0.2F, 0.2F, 0.2F, 0.2F}), std::nullopt},
      {"inside within the slack", tree_geometry({trunk_cylinder}, false, 0),
       trunk_of({0.5009F, 0, 0, 0}), std::nullopt},
      {"wider than the cylinder", tree_geometry({trunk_cylinder}, false, 0),
       trunk_of({0.6F, 0.2F, 0, 0}), std::vector<CylSphere>{{{0.25F, -0.5F, 0}, 0.6F, 0.6F}}},
      {"cylinders set the limits", tree_geometry({CylSphere{{5, 5, -1}, 0.1F, 2}}, false, 0),
       trunk_of({0.2F, 0, 0, 0.2F}),
       std::vector<CylSphere>{{{0.25F, -0.5F, -1}, 0.2F, 1.6F},
                              {{0.25F, -0.5F, 1.8F}, 0.2F, 0.6F}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = with_drawn_trunk(c.geometry, c.trunk);
    ASSERT_EQ(result.has_value(), c.added.has_value());
    if (!result) {
      continue;
    }
    ASSERT_EQ(result->added_cyl_spheres.size(), c.added->size());
    for (std::size_t i = 0; i < c.added->size(); ++i) {
      const CylSphere& got = result->added_cyl_spheres[i];
      const CylSphere& want = (*c.added)[i];
      EXPECT_EQ(got.low_pt, want.low_pt);
      EXPECT_EQ(got.radius, want.radius);
      EXPECT_FLOAT_EQ(got.height, want.height);
    }
    EXPECT_EQ(result->cyl_spheres, c.geometry.cyl_spheres);
    EXPECT_EQ(result->height, c.geometry.height);
  }
}

TEST(DrawnTrunks, TableIsReplacedWholeAndRemovable) {
  auto table = std::make_shared<DrawnTrunks>();
  (*table)[test::kTreeSetup] = trunk_of({1, 2, 3, 4});
  set_drawn_trunks(table);
  EXPECT_EQ(drawn_trunk(test::kTreeSetup), trunk_of({1, 2, 3, 4}));
  EXPECT_FALSE(drawn_trunk(0x02000999).has_value());
  set_drawn_trunks(std::make_shared<DrawnTrunks>());
  EXPECT_FALSE(drawn_trunk(test::kTreeSetup).has_value());
  set_drawn_trunks(table);
  set_drawn_trunks(nullptr);
  EXPECT_FALSE(drawn_trunk(test::kTreeSetup).has_value());
}

TEST(CellTextForms, LoaderCountersPrintInTheirOrder) {
  CellLoadStats stats{1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(primitives::to_form(stats),
            "CellLoadStats { blocks: 1, loaded: 2, missing: 3, undecodable: 4, no_environment: 5, "
            "released: 6, blocks_released: 7 }");
  EnvCellLoader loader;
  loader.environments[0x0D000002] = nullptr;
  loader.stats.blocks = 1;
  EXPECT_EQ(primitives::to_form(loader),
            "EnvCellLoader { environments: {218103810: None}, stats: CellLoadStats { blocks: 1, "
            "loaded: 0, missing: 0, undecodable: 0, no_environment: 0, released: 0, "
            "blocks_released: 0 } }");
  CellStaticStats statics{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(primitives::to_form(statics),
            "CellStaticStats { placements: 1, created: 2, unplaced: 3, simple_setup: 4, "
            "undecodable: 5, intangible: 6, bsp_arm: 7, bsp_arm_without_spheres: 8, "
            "cylsphere_arm: 9, destroyed: 10, cells_released: 11 }");
  CellStaticObjects objects;
  objects.geometry[7] = nullptr;
  objects.handles[9] = {physics::PhysHandle{1, 2}};
  objects.done = {9};
  const std::string form = primitives::to_form(objects);
  EXPECT_TRUE(
      form.starts_with("CellStaticObjects { geometry: {7: None}, handles: {9: "
                       "[PhysHandle { index: 1, generation: 2 }]}, done: {9}, stats: "
                       "CellStaticStats { placements: 0"))
      << form;
  EXPECT_TRUE(
      form.ends_with(", part_stats: SetupPartStats { setups: 0, parts: 0, "
                     "parts_with_bsp: 0, part_undecodable: 0, no_placement_frame: 0, "
                     "placement_frame_65: 0, parts_always_2d: 0, bsp_flag_disagrees: 0, "
                     "bsp_children_out_of_range: 0, bsp_children_looping: 0 }, "
                     "mesh_collision: false }"))
      << form;
}

}  // namespace
}  // namespace ostrel::world_data
