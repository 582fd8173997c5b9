#include <ostrel/primitives/record_form.hpp>
#include <ostrel/world-data/setup.hpp>

#include "store_files.hpp"
#include "world_records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel::world_data {
namespace {

using primitives::BBox;
using primitives::Frame;
using primitives::Plane;
using primitives::Sphere;
using primitives::Vec3;
using test::leaf;
using test::MeshRecord;
using test::Records;
using test::split;
using test::StoreFiles;

constexpr std::uint32_t kMeshA = 0x01000010;
constexpr std::uint32_t kMeshB = 0x01000011;
constexpr std::uint32_t kMeshNoTree = 0x01000012;
constexpr std::uint32_t kDegradeTwo = 0x11000002;
constexpr std::uint32_t kDegradeOne = 0x11000001;
constexpr std::uint32_t kDegradeEmpty = 0x11000003;

Frame at(float x) {
  Frame frame;
  frame.origin = Vec3{x, 0, 0};
  return frame;
}

// A floor triangle at z = 0 with a one-leaf physics tree; its bounds and degrade table given.
MeshRecord floor_mesh(std::uint32_t id, std::optional<std::uint32_t> degrade = std::nullopt) {
  MeshRecord mesh;
  mesh.id = id;
  mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
  mesh.physics_polygons = {{0, {0, 1, 2}}};
  mesh.physics_tree = leaf(0, 1, {0}, Sphere{{1, 1, 0}, 2});
  mesh.bounds = Sphere{{1, 1.5F, 0}, 5};
  mesh.degrade = degrade;
  return mesh;
}

Records model_records() {
  MeshRecord no_tree;
  no_tree.id = kMeshNoTree;
  no_tree.vertices = {{-1, -2, -3}, {4, 5, 6}};
  return Records{
      {kMeshA, test::gfxobj_bytes(floor_mesh(kMeshA, kDegradeTwo))},
      {kMeshB, test::gfxobj_bytes(floor_mesh(kMeshB, kDegradeOne))},
      {kMeshNoTree, test::gfxobj_bytes(no_tree)},
      {kDegradeTwo, test::degrade_info_bytes(kDegradeTwo, {2, 1})},
      {kDegradeOne, test::degrade_info_bytes(kDegradeOne, {1})},
      {kDegradeEmpty, test::degrade_info_bytes(kDegradeEmpty, {})},
  };
}

assets::Setup setup_of(std::vector<std::uint32_t> parts,
                       std::map<std::uint32_t, std::size_t> placement_frame_counts) {
  assets::Setup setup;
  setup.id = DataId{0x02000001};
  for (const auto part : parts) {
    setup.parts.push_back(DataId{part});
  }
  for (const auto& [key, count] : placement_frame_counts) {
    assets::Placement placement;
    for (std::size_t i = 0; i < count; ++i) {
      placement.frames.push_back(at(static_cast<float>(key * 10 + i)));
    }
    setup.placement_frames[key] = placement;
  }
  setup.spheres = {Sphere{{0, 0, 1}, 0.5F}};
  setup.cylspheres = {primitives::CylSphere{{0, 0, 0}, 0.3F, 2}};
  setup.height = 1.75F;
  setup.radius = 0.4F;
  return setup;
}

TEST(SetupGeometry, PlacementFallsBackToKeyZeroThenToNoParts) {
  StoreFiles files;
  const auto store = files.modern(model_records());
  struct Case {
    const char* name;
    std::map<std::uint32_t, std::size_t> placements;
    std::uint32_t requested;
    std::size_t parts;
    float first_part_x;  // the frame chosen: key * 10 + part index
    std::uint64_t no_placement;
  };
  const Case cases[] = {
      {"requested present", {{0, 2}, {3, 2}}, 3, 2, 30, 0},
      {"only key 0", {{0, 2}, {5, 2}}, 3, 2, 0, 0},
      {"neither", {{5, 2}}, 3, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupPartStats stats;
    const auto geometry = setup_geometry_with_parts_at(
        *store, setup_of({kMeshA, kMeshB}, c.placements), c.requested, stats);
    ASSERT_EQ(geometry.parts.size(), c.parts);
    if (c.parts > 0) {
      EXPECT_EQ(geometry.parts[0].placement_frame.origin.x, c.first_part_x);
      EXPECT_EQ(geometry.parts[1].placement_frame.origin.x, c.first_part_x + 1);
    }
    EXPECT_EQ(stats.no_placement_frame, c.no_placement);
    EXPECT_EQ(stats.setups, 1U);
    EXPECT_EQ(stats.parts, c.parts);
    // Spheres and cylinders are filled whichever way the placement went.
    EXPECT_EQ(geometry.spheres, (std::vector<Sphere>{Sphere{{0, 0, 1}, 0.5F}}));
    EXPECT_EQ(geometry.cyl_spheres.size(), 1U);
    EXPECT_EQ(geometry.height, 1.75F);
    EXPECT_EQ(geometry.radius, 0.4F);
  }
}

TEST(SetupGeometry, PartsAreCutAtThePlacementsFrameCount) {
  StoreFiles files;
  const auto store = files.modern(model_records());
  SetupPartStats stats;
  const auto geometry = setup_geometry_with_parts_at(
      *store, setup_of({kMeshA, kMeshB, kMeshA, kMeshB, kMeshA}, {{0, 3}}), 0, stats);
  EXPECT_EQ(geometry.parts.size(), 3U);
  EXPECT_EQ(stats.parts, 3U);
  EXPECT_EQ(stats.parts_with_bsp, 3U);
}

TEST(SetupGeometry, Key0x65IsCountedWhateverPlacementIsUsed) {
  StoreFiles files;
  const auto store = files.modern(model_records());
  for (const std::uint32_t requested : {0U, 0x65U}) {
    SetupPartStats stats;
    const auto geometry = setup_geometry_with_parts_at(
        *store, setup_of({kMeshA}, {{0, 1}, {0x65, 1}}), requested, stats);
    EXPECT_EQ(stats.placement_frame_65, 1U);
    ASSERT_EQ(geometry.parts.size(), 1U);
    EXPECT_EQ(geometry.parts[0].placement_frame.origin.x, static_cast<float>(requested * 10));
  }
  SetupPartStats without;
  setup_geometry_with_parts_at(*store, setup_of({kMeshA}, {{0, 1}}), 0, without);
  EXPECT_EQ(without.placement_frame_65, 0U);
}

TEST(SetupGeometry, AbsentPartKeepsOnlyItsFrameAndScale) {
  StoreFiles files;
  const auto store = files.modern(model_records());
  auto setup = setup_of({0x01000999, kMeshA}, {{0, 2}});
  setup.default_scale = std::vector<Vec3>{{2, 2, 2}};  // shorter than the parts
  SetupPartStats stats;
  const auto geometry = setup_geometry_with_parts_at(*store, setup, 0, stats);
  ASSERT_EQ(geometry.parts.size(), 2U);
  const auto& absent = geometry.parts[0];
  EXPECT_EQ(absent.placement_frame.origin.x, 0.0F);
  EXPECT_EQ(absent.default_scale, (Vec3{2, 2, 2}));
  EXPECT_EQ(absent.physics_bsp, nullptr);
  EXPECT_FALSE(absent.bound_box.has_value());
  EXPECT_FALSE(absent.drawing_sphere.has_value());
  EXPECT_FALSE(absent.first_degrade_mode.has_value());
  const auto& present = geometry.parts[1];
  EXPECT_EQ(present.default_scale, (Vec3{1, 1, 1}));
  ASSERT_TRUE(present.drawing_sphere.has_value());
  EXPECT_EQ(*present.drawing_sphere, (Sphere{{1, 1.5F, 0}, 5}));
  EXPECT_EQ(present.bound_box, (BBox{{0, 0, 0}, {2, 3, 0}}));
  EXPECT_EQ(stats.part_undecodable, 1U);
  EXPECT_EQ(stats.parts, 2U);
  EXPECT_EQ(stats.parts_with_bsp, 1U);
}

TEST(SetupGeometry, DegradeModesOtherThanOneCountAsAlways2d) {
  StoreFiles files;
  Records records = model_records();
  constexpr std::uint32_t kMeshEmptyDegrade = 0x01000013;
  records[kMeshEmptyDegrade] = test::gfxobj_bytes(floor_mesh(kMeshEmptyDegrade, kDegradeEmpty));
  constexpr std::uint32_t kMeshMissingDegrade = 0x01000014;
  records[kMeshMissingDegrade] = test::gfxobj_bytes(floor_mesh(kMeshMissingDegrade, 0x11000777));
  const auto store = files.modern(records);
  struct Case {
    std::uint32_t mesh;
    std::optional<std::int32_t> mode;
    std::uint64_t always_2d;
  };
  const Case cases[] = {
      {kMeshA, 2, 1},
      {kMeshB, 1, 0},
      {kMeshNoTree, std::nullopt, 0},
      {kMeshEmptyDegrade, std::nullopt, 0},
      {kMeshMissingDegrade, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    SetupPartStats stats;
    const auto geometry =
        setup_geometry_with_parts_at(*store, setup_of({c.mesh}, {{0, 1}}), 0, stats);
    ASSERT_EQ(geometry.parts.size(), 1U);
    EXPECT_EQ(geometry.parts[0].first_degrade_mode, c.mode);
    EXPECT_EQ(stats.parts_always_2d, c.always_2d);
  }
}

TEST(SetupGeometry, FlagWithoutAnyPartTreeDisagrees) {
  StoreFiles files;
  const auto store = files.modern(model_records());
  struct Case {
    std::uint32_t mesh;
    bool flag;
    std::uint64_t disagrees;
  };
  for (const Case c : {Case{kMeshNoTree, true, 1}, Case{kMeshNoTree, false, 0},
                       Case{kMeshA, true, 0}, Case{kMeshA, false, 1}}) {
    auto setup = setup_of({c.mesh}, {{0, 1}});
    setup.has_physics_bsp = c.flag;
    SetupPartStats stats;
    setup_geometry_with_parts_at(*store, setup, 0, stats);
    EXPECT_EQ(stats.bsp_flag_disagrees, c.disagrees) << c.mesh << " " << c.flag;
  }
}

TEST(SetupGeometry, SetupGeometryAloneHasNoParts) {
  auto setup = setup_of({kMeshA}, {{0, 1}});
  setup.has_physics_bsp = true;
  setup.allow_free_heading = true;
  setup.step_up_height = 0.6F;
  const auto geometry = setup_geometry(setup);
  EXPECT_TRUE(geometry.parts.empty());
  EXPECT_TRUE(geometry.added_cyl_spheres.empty());
  EXPECT_EQ(geometry.physics_bsp, nullptr);
  EXPECT_TRUE(geometry.has_physics_bsp);
  EXPECT_TRUE(geometry.allow_free_heading);
  EXPECT_EQ(geometry.step_up_height, 0.6F);
}

TEST(GfxBoundBox, ZerosWithoutVerticesAndNumbersOverNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Vec3> vertices;
    BBox box;
  };
  const Case cases[] = {
      {"no vertices", {}, BBox{}},
      {"one", {{1, 2, 3}}, BBox{{1, 2, 3}, {1, 2, 3}}},
      {"spread", {{1, -2, 3}, {-4, 5, 0}, {2, 0, 9}}, BBox{{-4, -2, 0}, {2, 5, 9}}},
      {"nan later", {{1, 2, 3}, {nan, nan, nan}, {0, 5, 1}}, BBox{{0, 2, 1}, {1, 5, 3}}},
      {"nan first", {{nan, 2, 3}, {-1, 1, 1}}, BBox{{-1, 1, 1}, {-1, 2, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    assets::GfxObj mesh;
    for (const Vec3& v : c.vertices) {
      assets::SwVertex vertex;
      vertex.position = v;
      mesh.vertex_array.vertices.push_back(vertex);
    }
    EXPECT_EQ(gfx_bound_box(mesh), c.box);
  }
}

TEST(SimpleSetupGeometry, MeshWithoutVerticesHasAZeroBox) {
  StoreFiles files;
  MeshRecord empty;
  empty.id = 0x01000020;
  const auto store = files.modern({{empty.id, test::gfxobj_bytes(empty)}});
  SetupPartStats stats;
  const auto geometry = simple_setup_geometry(*store, DataId{empty.id}, stats);
  ASSERT_TRUE(geometry.has_value());
  ASSERT_EQ(geometry->parts.size(), 1U);
  EXPECT_EQ(geometry->parts[0].bound_box, BBox{});
  EXPECT_EQ(geometry->parts[0].physics_bsp, nullptr);
  EXPECT_EQ(stats.setups, 1U);
  EXPECT_EQ(stats.parts, 1U);
  EXPECT_EQ(stats.parts_with_bsp, 0U);
  EXPECT_EQ(geometry->sorting_sphere, Sphere{});

  SetupPartStats untouched;
  EXPECT_FALSE(simple_setup_geometry(*store, DataId{0x01000021}, untouched).has_value());
  EXPECT_EQ(untouched, SetupPartStats{});
}

TEST(StaticGeometry, TopByteOneIsAMeshAndOtherwiseASetupAtPlacement0x65) {
  StoreFiles files;
  Records records = model_records();
  test::SetupRecord setup;
  setup.id = 0x02000040;
  setup.parts = {kMeshA, kMeshB};
  setup.placements = {{0, {at(1), at(2)}}, {0x65, {at(7), at(8)}}};
  setup.spheres = {Sphere{{0, 0, 1}, 1}};
  records[setup.id] = test::setup_record_bytes(setup);
  const auto store = files.modern(records);

  SetupPartStats mesh_stats;
  const auto mesh = static_geometry(*store, DataId{kMeshA}, mesh_stats);
  ASSERT_TRUE(mesh.has_value());
  ASSERT_EQ(mesh->parts.size(), 1U);
  EXPECT_EQ(mesh->parts[0].placement_frame, Frame::identity());
  EXPECT_NE(mesh->parts[0].physics_bsp, nullptr);
  EXPECT_EQ(mesh->sorting_sphere, (Sphere{{1, 1, 0}, 2}));  // the tree's root sphere
  EXPECT_TRUE(mesh->spheres.empty());
  EXPECT_EQ(mesh_stats.parts_with_bsp, 1U);
  EXPECT_EQ(mesh_stats.placement_frame_65, 0U);

  SetupPartStats setup_stats;
  const auto multi = static_geometry(*store, DataId{setup.id}, setup_stats);
  ASSERT_TRUE(multi.has_value());
  ASSERT_EQ(multi->parts.size(), 2U);
  EXPECT_EQ(multi->parts[0].placement_frame.origin.x, 7.0F);
  EXPECT_EQ(multi->parts[1].placement_frame.origin.x, 8.0F);
  EXPECT_EQ(multi->spheres.size(), 1U);
  EXPECT_EQ(setup_stats.placement_frame_65, 1U);

  SetupPartStats none;
  EXPECT_FALSE(static_geometry(*store, DataId{0x02000999}, none).has_value());
  EXPECT_FALSE(static_geometry(*store, DataId{0x01000999}, none).has_value());
}

TEST(GfxObjPhysicsBsp, EmptyTreeGivesNoneAndVerticesBeyondTheArrayAreSkipped) {
  assets::GfxObj mesh;
  for (const Vec3& v : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}) {
    assets::SwVertex vertex;
    vertex.position = v;
    mesh.vertex_array.vertices.push_back(vertex);
  }
  assets::Polygon polygon;
  polygon.poly_id = 4;
  polygon.vertex_ids = {0, 9, 1, 2};  // 9 lies beyond the three vertices
  mesh.physics_polygons = {polygon};
  SetupPartStats stats;
  mesh.physics_bsp = assets::BspTree{};
  EXPECT_FALSE(gfxobj_physics_bsp(mesh, stats).has_value());
  mesh.physics_bsp.reset();
  EXPECT_FALSE(gfxobj_physics_bsp(mesh, stats).has_value());

  assets::BspNode root;
  root.tag = assets::bsp_tag::kLeaf;
  root.leaf_index = 0;
  root.in_polys = {4};
  mesh.physics_bsp = assets::BspTree{{root}};
  const auto tree = gfxobj_physics_bsp(mesh, stats);
  ASSERT_TRUE(tree.has_value());
  ASSERT_EQ(tree->polygons.size(), 1U);
  EXPECT_EQ(tree->polygons[0].vertices, (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  EXPECT_TRUE(tree->polygons[0].usable);
  EXPECT_EQ(tree->nodes[0].in_polys, std::vector<std::uint32_t>{0});
}

TEST(ConvertBsp, NodesKeepTheirKindsSpheresAndMappedPolygons) {
  assets::BspNode root;
  root.tag = assets::bsp_tag::kPort;
  root.plane = Plane{{0, 0, 1}, -1};
  root.pos_child = 1;
  root.neg_child = 2;
  root.in_polys = {7, 99, 3};  // 99 names no polygon
  assets::BspNode solid_leaf;
  solid_leaf.tag = assets::bsp_tag::kLeaf;
  solid_leaf.leaf_index = 0x80000000U;
  solid_leaf.solid = 1;
  solid_leaf.sphere = Sphere{{1, 2, 3}, 4};
  solid_leaf.in_polys = {7};
  assets::BspNode plain;
  plain.tag = assets::bsp_tag::kBPnn;
  plain.plane = Plane{{1, 0, 0}, 2};
  plain.pos_child = 3;
  assets::BspNode open_leaf;
  open_leaf.tag = assets::bsp_tag::kLeaf;
  open_leaf.leaf_index = 5;
  open_leaf.solid = 2;
  const assets::BspTree tree{{root, solid_leaf, plain, open_leaf}};

  // Polygon ids 3, 7, 7: the later 7 wins.
  std::vector<physics::Polygon> polygons(3);
  polygons[0].pos_surface = 10;
  polygons[1].pos_surface = 11;
  polygons[2].pos_surface = 12;
  const std::vector<std::int16_t> ids{3, 7, 7};
  SetupPartStats stats;
  const auto converted = convert_bsp(tree, polygons, ids, stats);
  ASSERT_EQ(converted.nodes.size(), 4U);
  EXPECT_EQ(converted.polygons, polygons);
  const auto& n = converted.nodes;
  EXPECT_EQ(n[0].kind, physics::BspNodeKind::portal());
  EXPECT_EQ(n[0].in_polys, (std::vector<std::uint32_t>{2, 0}));
  EXPECT_EQ(n[0].sphere, Sphere{});
  EXPECT_EQ(n[0].splitting_plane, (Plane{{0, 0, 1}, -1}));
  EXPECT_EQ(n[0].pos_child, 1U);
  EXPECT_EQ(n[0].neg_child, 2U);
  EXPECT_EQ(n[1].kind, physics::BspNodeKind::leaf(-1, true));
  EXPECT_EQ(n[1].in_polys, std::vector<std::uint32_t>{2});
  EXPECT_EQ(n[1].sphere, (Sphere{{1, 2, 3}, 4}));
  EXPECT_EQ(n[1].splitting_plane, Plane{});
  EXPECT_EQ(n[2].kind, physics::BspNodeKind::node());
  EXPECT_EQ(n[2].pos_child, 3U);
  EXPECT_FALSE(n[2].neg_child.has_value());
  EXPECT_EQ(n[3].kind, physics::BspNodeKind::leaf(5, false));
  EXPECT_EQ(stats, SetupPartStats{});
}

// A tree described by its child references alone.
assets::BspTree tree_of(
    const std::vector<std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>>&
        children) {
  assets::BspTree tree;
  for (const auto& [pos, neg] : children) {
    assets::BspNode node;
    node.tag = assets::bsp_tag::kBPIN;
    node.plane = Plane{{0, 0, 1}, 0};
    node.pos_child = pos;
    node.neg_child = neg;
    tree.nodes.push_back(node);
  }
  return tree;
}

// Every walk from every node ends: the child graph has no cycle and no reference outside.
bool walks_end(const physics::BspTree& tree) {
  const std::size_t n = tree.nodes.size();
  for (std::size_t start = 0; start < n; ++start) {
    std::vector<std::pair<std::uint32_t, std::size_t>> stack{
        {static_cast<std::uint32_t>(start), 0}};
    while (!stack.empty()) {
      const auto [node, depth] = stack.back();
      stack.pop_back();
      if (node >= n || depth > n) {
        return false;
      }
      for (const auto& child : {tree.nodes[node].pos_child, tree.nodes[node].neg_child}) {
        if (child) {
          stack.emplace_back(*child, depth + 1);
        }
      }
    }
  }
  return true;
}

TEST(ConvertBsp, DamagedChildrenAreCutAndCounted) {
  using Children =
      std::vector<std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>>;
  constexpr auto none = std::nullopt;
  struct Case {
    const char* name;
    Children children;
    Children expected;
    std::uint64_t out_of_range;
    std::uint64_t looping;
  };
  const Case cases[] = {
      {"well formed",
       {{1, 2}, {none, none}, {none, none}},
       {{1, 2}, {none, none}, {none, none}},
       0,
       0},
      {"shared child", {{1, 2}, {2, none}, {none, none}}, {{1, 2}, {2, none}, {none, none}}, 0, 0},
      {"beyond the list", {{1, 7}, {none, 0xFFFFFFFFU}}, {{1, none}, {none, none}}, 2, 0},
      {"child is its parent", {{1, none}, {0, none}}, {{1, none}, {none, none}}, 0, 1},
      {"self loop", {{0, 1}, {none, 1}}, {{none, 1}, {none, none}}, 0, 2},
      {"loop to the grandparent",
       {{1, none}, {2, none}, {none, 0}},
       {{1, none}, {2, none}, {none, none}},
       0,
       1},
      {"loop among unreachable nodes",
       {{none, none}, {2, none}, {1, none}},
       {{none, none}, {2, none}, {none, none}},
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupPartStats stats;
    const auto converted = convert_bsp(tree_of(c.children), {}, {}, stats);
    ASSERT_EQ(converted.nodes.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(converted.nodes[i].pos_child, c.expected[i].first) << "node " << i;
      EXPECT_EQ(converted.nodes[i].neg_child, c.expected[i].second) << "node " << i;
    }
    EXPECT_EQ(stats.bsp_children_out_of_range, c.out_of_range);
    EXPECT_EQ(stats.bsp_children_looping, c.looping);
    EXPECT_TRUE(walks_end(converted));
  }
}

TEST(SetupPartStats, TextFormListsEveryCounterInOrder) {
  SetupPartStats stats;
  stats.setups = 1;
  stats.parts = 2;
  stats.bsp_children_looping = 3;
  EXPECT_EQ(primitives::to_form(stats),
            "SetupPartStats { setups: 1, parts: 2, parts_with_bsp: 0, part_undecodable: 0, "
            "no_placement_frame: 0, placement_frame_65: 0, parts_always_2d: 0, "
            "bsp_flag_disagrees: 0, bsp_children_out_of_range: 0, bsp_children_looping: 3 }");
}

}  // namespace
}  // namespace ostrel::world_data
