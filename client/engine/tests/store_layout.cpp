// The bucket layout: reservations with slack, exact counts when the visible list is short, the
// tables the cull and the indirect draws read, a layout that does not fit, and clearing the
// world.

#include "store_test.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace ostrel::engine {
namespace {

using testing::mesh_row;
using testing::placed;
using testing::StoreTest;
using testing::triangles;
using testing::Words;

std::vector<std::optional<DrawMaterial>> solids(std::size_t parts, std::uint32_t material = 1) {
  return std::vector<std::optional<DrawMaterial>>(parts,
                                                  DrawMaterial{material, PipelineKind::OneSided});
}

TEST_F(StoreTest, BucketsReserveHalfTheirUseAgainAndAtLeastEight) {
  Scene scene = make();
  const auto two = solids(2);
  const MeshId once = add(scene, triangles(2, 1), two);
  const MeshId ten = add(scene, triangles(2, 1), two);
  const MeshId unused = add(scene, triangles(2, 1), two);
  ASSERT_TRUE(scene.add_instance(placed(once)));
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(scene.add_instance(placed(ten)));
  }
  upload(scene);
  EXPECT_EQ(scene.reserved()[once], 8u);
  EXPECT_EQ(scene.reserved()[ten], 15u);
  EXPECT_EQ(scene.reserved()[unused], 0u);
  const std::vector<Bucket> expected = {
      {once, 0, 8, scene.meshes()[once].parts[0]},
      {once, 8, 8, scene.meshes()[once].parts[1]},
      {ten, 16, 15, scene.meshes()[ten].parts[0]},
      {ten, 31, 15, scene.meshes()[ten].parts[1]},
  };
  EXPECT_EQ(std::vector<Bucket>(scene.buckets().begin(), scene.buckets().end()), expected);
  EXPECT_FALSE(scene.relayout_pending());

  // Use within the reservation lays nothing out again; past it, it does.
  const std::uint64_t generation = scene.layout_generation();
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(scene.add_instance(placed(once)));
  }
  upload(scene);
  EXPECT_EQ(scene.layout_generation(), generation);
  ASSERT_TRUE(scene.add_instance(placed(once)));
  upload(scene);
  EXPECT_EQ(scene.layout_generation(), generation + 1);
  EXPECT_EQ(scene.reserved()[once], 13u);
}

TEST_F(StoreTest, AShortVisibleListFallsBackToExactCounts) {
  // 1,000 meshes used once each ask 16384 + 8000 entries with slack.
  for (const std::uint64_t visible : {std::uint64_t{20000}, std::uint64_t{24384}}) {
    SCOPED_TRACE(visible);
    PoolCounts counts = testing::small_counts();
    counts.visible_entries = visible;
    counts.instances = 1024;
    counts.mesh_entries = 1000;
    counts.buckets = 1000;
    Scene scene = make(counts);
    const auto one = solids(1);
    for (int i = 0; i < 1000; ++i) {
      const MeshId id = add(scene, triangles(1), one);
      ASSERT_TRUE(scene.add_instance(placed(id)));
    }
    upload(scene);
    const std::uint32_t each = visible < 24384 ? 1 : 8;
    ASSERT_EQ(scene.buckets().size(), 1000u);
    for (MeshId id = 0; id < 1000; ++id) {
      EXPECT_EQ(scene.reserved()[id], each);
      EXPECT_EQ(scene.buckets()[id].count, each);
      EXPECT_EQ(scene.buckets()[id].list_base, id * each);
    }
    EXPECT_EQ(scene.counts().reserved, 1000u * each);
  }
}

TEST_F(StoreTest, AVisibleListTooShortEvenAtExactCountsFailsTheUpload) {
  PoolCounts counts = testing::small_counts();
  counts.visible_entries = 16390;
  Scene scene = make(counts);
  const MeshId mesh = add(scene, triangles(1), solids(1));
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(scene.add_instance(placed(mesh)));
  }
  const auto refused = scene.upload(queue());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display(), "the visible list is full (16391 more wanted)");
  EXPECT_TRUE(scene.buckets().empty());
  scene.remove_instance(0);
  upload(scene);
  EXPECT_EQ(scene.buckets().size(), 1u);
  EXPECT_EQ(scene.buckets()[0].count, 6u);
}

// Meshes of every group, a chain, an impostor and a freed entry: the tables read back exactly
// as their formats lay them out.
TEST_F(StoreTest, TheLayoutsTablesGoUpAsTheirFormatsSay) {
  Scene scene = make();
  const std::optional<DrawMaterial> rock[] = {DrawMaterial{10, PipelineKind::OneSided},
                                              DrawMaterial{11, PipelineKind::Translucent}};
  const std::optional<DrawMaterial> far[] = {DrawMaterial{12, PipelineKind::TwoSided}};
  const std::optional<DrawMaterial> card[] = {DrawMaterial{13, PipelineKind::OneSided}};
  const MeshId near_rock = add(scene, triangles(2, 1), rock);  // indices 0-5
  const MeshId far_rock = add(scene, triangles(1), far);       // 6-8
  const MeshId gone = add(scene, triangles(1), far);           // 9-11
  const MeshId ground = *scene.add_mesh(queue(), triangles(1), MeshDraws::ground(5));  // 12-14
  const MeshId impostor = add(scene, triangles(1), card);                              // 15-17
  const MeshId idle = add(scene, triangles(1), card);                                  // 18-20
  scene.link_level(near_rock, far_rock, 40);
  scene.raise_degrade_mode(impostor, IMPOSTOR);
  scene.free_mesh(gone);
  ASSERT_TRUE(scene.add_instance(placed(near_rock)));
  ASSERT_TRUE(scene.add_instance(placed(near_rock, {5, 0, 0})));
  ASSERT_TRUE(scene.add_instance(placed(ground)));
  ASSERT_TRUE(scene.add_dynamic(placed(impostor)));
  WriteLog log;
  scene.set_write_log(&log);
  upload(scene);

  // Buckets in (kind, mesh) order: the near rock's solid part and the impostor (kind 0), the
  // far rock (1), the ground (2), the near rock's see-through part (3); eight entries each.
  const std::vector<Bucket> buckets = {
      {near_rock, 0, 8, {0, 3, 10, PipelineKind::OneSided}},
      {impostor, 8, 8, {15, 3, 13, PipelineKind::OneSided}},
      {far_rock, 16, 8, {6, 3, 12, PipelineKind::TwoSided}},
      {ground, 24, 8, {12, 3, 5, PipelineKind::Ground}},
      {near_rock, 32, 8, {3, 3, 11, PipelineKind::Translucent}},
  };
  ASSERT_EQ(std::vector<Bucket>(scene.buckets().begin(), scene.buckets().end()), buckets);
  const Words table = Words{}
                          .append(mesh_row(scene, near_rock, 0, 2))
                          .append(mesh_row(scene, far_rock, 2, 1))
                          .append(mesh_row(scene, gone, 3, 0))
                          .append(mesh_row(scene, ground, 3, 1))
                          .append(mesh_row(scene, impostor, 4, 1))
                          .append(mesh_row(scene, idle, 5, 0));
  const Words numbers = Words{}.u32(0).u32(4).u32(2).u32(3).u32(1);
  const Words entries = Words{}
                            .u32(0)
                            .u32(10)
                            .u32(8)
                            .u32(13)
                            .u32(16)
                            .u32(12)
                            .u32(24)
                            .u32(5)
                            .u32(32)
                            .u32(11)
                            .u32(40)  // the closing entry: the end of the last run
                            .u32(0);
  Words args;
  for (const Bucket& bucket : buckets) {
    args.append(
        testing::draw_args(bucket.draw.index_count, bucket.draw.first_index, bucket.list_base));
  }
  Words shadow;
  for (std::uint32_t k = 1; k <= 5; ++k) {
    for (const Bucket& bucket : buckets) {
      shadow.append(testing::draw_args(bucket.draw.index_count, bucket.draw.first_index,
                                       k * 20000 + bucket.list_base));
    }
  }
  const SceneBuffers& b = scene.buffers();
  EXPECT_EQ(read(b.mesh_table, 0, 6 * 48), table.bytes);
  EXPECT_EQ(read(b.mesh_buckets, 0, 5 * 4), numbers.bytes);
  EXPECT_EQ(read(b.bucket_table, 0, 6 * 8), entries.bytes);
  EXPECT_EQ(read(b.draw_args_template, 0, 5 * 20), args.bytes);
  EXPECT_EQ(read(b.shadow_draw_args_template, 0, 25 * 20), shadow.bytes);

  // After the instance writes, each table once, from byte 0.
  std::vector<std::pair<std::string, std::uint64_t>> written;
  for (const WriteNote& note : log) {
    written.emplace_back(note.buffer, note.offset);
  }
  const std::vector<std::pair<std::string, std::uint64_t>> expected = {
      {"instance pool", 0},
      {"instance pool", 48 * 112},
      {"mesh table", 0},
      {"mesh buckets", 0},
      {"bucket table", 0},
      {"draw argument template", 0},
      {"shadow draw argument template", 0}};
  EXPECT_EQ(written, expected);
  EXPECT_EQ(scene.ground_draws().size(), 1u);
  EXPECT_EQ(scene.ground_draws()[0], (GroundDraw{12, 3, 2}));
}

TEST_F(StoreTest, AGroundSetChangeRebuildsTheGroundDraws) {
  Scene scene = make();
  const MeshId ground = *scene.add_mesh(queue(), triangles(2, 1), MeshDraws::ground(3));
  const MeshId rock = add(scene, triangles(1), solids(1));
  const std::uint32_t a = *scene.add_instance(placed(ground));
  ASSERT_TRUE(scene.add_instance(placed(rock)));
  const std::uint32_t c = *scene.add_dynamic(placed(ground));
  const std::uint32_t b = *scene.add_instance(placed(ground));
  upload(scene);
  EXPECT_EQ(
      std::vector<GroundDraw>(scene.ground_draws().begin(), scene.ground_draws().end()),
      (std::vector<GroundDraw>{{0, 3, a}, {3, 3, a}, {0, 3, b}, {3, 3, b}, {0, 3, c}, {3, 3, c}}));
  scene.remove_instance(a);
  upload(scene);
  EXPECT_EQ(std::vector<GroundDraw>(scene.ground_draws().begin(), scene.ground_draws().end()),
            (std::vector<GroundDraw>{{0, 3, b}, {3, 3, b}, {0, 3, c}, {3, 3, c}}));
}

TEST_F(StoreTest, LinkingAUsedMeshCountsItsInstancesInAgain) {
  Scene scene = make();
  const MeshId near = add(scene, triangles(1), solids(1));
  const std::optional<DrawMaterial> glass[] = {DrawMaterial{4, PipelineKind::Translucent}};
  const MeshId far = add(scene, triangles(1), glass);
  const std::uint32_t index = *scene.add_instance(placed(near, {0, 50, 0}));
  upload(scene);
  ASSERT_EQ(scene.buckets().size(), 1u);
  const View view{{0, 0, 0}, {}, {}, glm::mat4(1.0f), 1.0f};
  EXPECT_TRUE(scene.sorted_translucent(view).empty());

  scene.link_level(near, far, 10);
  upload(scene);
  EXPECT_EQ(scene.uses()[far], 1u);
  ASSERT_EQ(scene.buckets().size(), 2u);
  EXPECT_EQ(scene.buckets()[1].mesh, far);
  const auto listed = scene.sorted_translucent(view);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].instance, index);
  EXPECT_EQ(listed[0].draw, (Draw{3, 3, 4 | (1u << 24), PipelineKind::Translucent}));
}

TEST_F(StoreTest, RaisingAReservedMeshsDegradeModeLaysItOutAgain) {
  Scene scene = make();
  const MeshId used = add(scene, triangles(1), solids(1));
  const MeshId unused = add(scene, triangles(1), solids(1));
  ASSERT_TRUE(scene.add_instance(placed(used)));
  upload(scene);
  scene.raise_degrade_mode(unused, 3);
  EXPECT_FALSE(scene.relayout_pending());
  scene.raise_degrade_mode(used, IMPOSTOR);
  EXPECT_TRUE(scene.relayout_pending());
  upload(scene);
  const auto row = read(scene.buffers().mesh_table, used * 48 + 20, 4);
  EXPECT_EQ(row, Words{}.u32(1 | (6u << 24)).bytes);
  // Only a mode of 1 is raised.
  scene.raise_degrade_mode(used, 2);
  EXPECT_EQ(scene.meshes()[used].degrade_mode, IMPOSTOR);
}

// The low 24 bits of every row's bucket word, as the GPU holds them.
std::vector<std::uint32_t> row_buckets(const std::vector<std::byte>& table) {
  std::vector<std::uint32_t> counts;
  for (std::size_t at = 20; at + 4 <= table.size(); at += 48) {
    std::uint32_t word = 0;
    std::memcpy(&word, table.data() + at, 4);
    counts.push_back(word & 0xFFFFFF);
  }
  return counts;
}

TEST_F(StoreTest, ALayoutOverTheBucketTableKeepsTheLastOneAndTriesAgainEachUpload) {
  PoolCounts counts = testing::small_counts();
  counts.buckets = 4;
  Scene scene = make(counts);
  const auto two = solids(2);
  const MeshId a = add(scene, triangles(2, 1), two);
  const MeshId b = add(scene, triangles(2, 1), two);
  ASSERT_TRUE(scene.add_instance(placed(a)));
  ASSERT_TRUE(scene.add_instance(placed(b)));
  upload(scene);
  const std::vector<Bucket> kept(scene.buckets().begin(), scene.buckets().end());
  ASSERT_EQ(kept.size(), 4u);
  const std::uint64_t generation = scene.layout_generation();
  const auto bucket_table = read(scene.buffers().bucket_table, 0, 5 * 8);

  // A fifth part in use does not fit: the upload that asked for it fails.
  const MeshId c = add(scene, triangles(1), solids(1));
  const std::uint32_t c_instance = *scene.add_instance(placed(c));
  WriteLog log;
  scene.set_write_log(&log);
  const auto refused = scene.upload(queue());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), EngineError::full("bucket", 5));
  EXPECT_EQ(refused.error().display(), "the bucket is full (5 more wanted)");
  EXPECT_EQ(std::vector<Bucket>(scene.buckets().begin(), scene.buckets().end()), kept);
  EXPECT_EQ(scene.layout_generation(), generation);
  // The new mesh has no row of its own in the kept layout: no buckets.
  EXPECT_EQ(row_buckets(read(scene.buffers().mesh_table, 0, 3 * 48)),
            (std::vector<std::uint32_t>{2, 2, 0}));
  EXPECT_EQ(read(scene.buffers().bucket_table, 0, 5 * 8), bucket_table);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().buffer, "mesh table");

  // The next upload tries again, still cannot, and goes on with the kept layout.
  log.clear();
  upload(scene);
  EXPECT_TRUE(scene.relayout_pending());
  EXPECT_EQ(scene.layout_generation(), generation);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].buffer, "mesh table");

  // Once the mesh is gone the retry fits, with nothing else asking for it.
  scene.remove_instance(c_instance);
  scene.free_mesh(c);
  upload(scene);
  EXPECT_FALSE(scene.relayout_pending());
  EXPECT_EQ(scene.layout_generation(), generation + 1);
  EXPECT_EQ(scene.buckets().size(), 4u);
}

TEST_F(StoreTest, AReusedIdGetsNoBucketsOfTheMeshThatHadItWhileTheLayoutDoesNotFit) {
  PoolCounts counts = testing::small_counts();
  counts.buckets = 2;
  Scene scene = make(counts);
  const MeshId a = add(scene, triangles(2, 1), solids(2));
  const std::uint32_t a_instance = *scene.add_instance(placed(a));
  upload(scene);
  ASSERT_EQ(scene.buckets().size(), 2u);
  ASSERT_EQ(row_buckets(read(scene.buffers().mesh_table, 0, 48)), (std::vector<std::uint32_t>{2}));

  // A's id goes to a mesh of three parts, which with another mesh's part does not fit.
  const MeshId c = add(scene, triangles(1), solids(1));
  ASSERT_TRUE(scene.add_instance(placed(c)));
  scene.remove_instance(a_instance);
  scene.free_mesh(a);
  const MeshId e = add(scene, triangles(3, 1), solids(3, 9));
  ASSERT_EQ(e, a);
  ASSERT_TRUE(scene.add_instance(placed(e)));
  const auto refused = scene.upload(queue());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), EngineError::full("bucket", 4));
  // The kept buckets still name the id, but they were the freed mesh's.
  ASSERT_EQ(scene.buckets().size(), 2u);
  EXPECT_EQ(scene.buckets()[0].mesh, a);
  EXPECT_EQ(row_buckets(read(scene.buffers().mesh_table, 0, 2 * 48)),
            (std::vector<std::uint32_t>{0, 0}));
  upload(scene);
  EXPECT_EQ(row_buckets(read(scene.buffers().mesh_table, 0, 2 * 48)),
            (std::vector<std::uint32_t>{0, 0}));
}

TEST_F(StoreTest, ClearingTheWorldKeepsMeshesAndLaysOutNoBuckets) {
  Scene scene = make();
  const MeshId mesh = add(scene, triangles(2, 1), solids(2));
  scene.pin(mesh);
  ASSERT_TRUE(scene.add_instance(placed(mesh)));
  ASSERT_TRUE(scene.add_dynamic(placed(mesh)));
  const glm::vec4 volume[] = {{1, 1, 1, 1}};
  ASSERT_TRUE(scene.add_cut_volume(queue(), volume).has_value());
  ASSERT_TRUE(scene.add_cut_list(queue(), std::vector<std::uint32_t>{1, 2}).has_value());
  ASSERT_EQ(scene.terrain_cells().take(3), 0u);
  scene.set_terrain_cells_in_use(3);
  upload(scene);
  const SceneBuffers& b = scene.buffers();
  const auto bucket_table = read(b.bucket_table, 0, 3 * 8);
  const auto args = read(b.draw_args_template, 0, 2 * 20);
  const auto shadow = read(b.shadow_draw_args_template, 0, 10 * 20);
  const std::uint64_t generation = scene.static_generation();

  scene.clear_world();
  EXPECT_EQ(scene.live_instances(), 0u);
  EXPECT_EQ(scene.static_slots(), 0u);
  EXPECT_EQ(scene.dynamic_slots(), 0u);
  EXPECT_GT(scene.static_generation(), generation);
  EXPECT_EQ(scene.uses()[mesh], 0u);
  EXPECT_EQ(scene.reserved()[mesh], 8u);
  EXPECT_TRUE(scene.meshes()[mesh].live);
  EXPECT_EQ(scene.pinned(), (std::set<MeshId>{mesh}));
  EXPECT_EQ(scene.terrain_cells_in_use(), 0u);
  for (const Pool* pool : {&scene.terrain_cells(), &scene.cut_volumes(), &scene.cut_lists()}) {
    EXPECT_EQ(pool->largest_free(), pool->capacity) << pool->label;
  }
  EXPECT_EQ(scene.vertex_pool().in_use(), 6u);

  WriteLog log;
  scene.set_write_log(&log);
  upload(scene);
  EXPECT_TRUE(scene.buckets().empty());
  EXPECT_TRUE(scene.ground_draws().empty());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].buffer, "mesh table");
  EXPECT_EQ(row_buckets(read(b.mesh_table, 0, 48)), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(read(b.bucket_table, 0, 3 * 8), bucket_table);
  EXPECT_EQ(read(b.draw_args_template, 0, 2 * 20), args);
  EXPECT_EQ(read(b.shadow_draw_args_template, 0, 10 * 20), shadow);

  // Placing again starts from slot 0 and writes it as new.
  log.clear();
  EXPECT_EQ(scene.add_instance(placed(mesh)), 0u);
  upload(scene);
  EXPECT_EQ(log.front().buffer, "instance pool");
  EXPECT_EQ(log.front().offset, 0u);
  EXPECT_EQ(scene.buckets().size(), 2u);
}

}  // namespace
}  // namespace ostrel::engine
