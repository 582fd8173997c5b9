// The scene store on the real device: what it makes, and how meshes are added, stored, varied
// and freed.

#include "store_test.hpp"

#include <ostrel/engine/render/frame_work.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

using gpu::BufferUsage;
using testing::StoreTest;
using testing::triangles;
using testing::Words;

const std::optional<DrawMaterial> kSolid[] = {DrawMaterial{7, PipelineKind::OneSided}};

struct Made {
  std::string label;
  std::uint64_t size;
  BufferUsage usage;
  friend bool operator==(const Made&, const Made&) = default;
};

std::vector<Made> made_by(const Scene& scene) {
  std::vector<Made> made;
  for (const Pool* pool : {&scene.vertex_pool(), &scene.index_pool(), &scene.instance_pool(),
                           &scene.terrain_cells(), &scene.cut_volumes(), &scene.cut_lists()}) {
    made.push_back({pool->buffer.label(), pool->buffer.size(), pool->buffer.usage()});
  }
  const SceneBuffers& b = scene.buffers();
  for (const gpu::Buffer* buffer :
       {&b.cell_rects, &b.mesh_table, &b.mesh_buckets, &b.bucket_table, &b.draw_args,
        &b.draw_args_template, &b.visible, &b.shadow_draw_args, &b.shadow_draw_args_template}) {
    made.push_back({buffer->label(), buffer->size(), buffer->usage()});
  }
  return made;
}

TEST_F(StoreTest, MakesItsPoolsAndBuffersWithTheirLabelsSizesAndUsages) {
  ASSERT_TRUE(gpu().has(gpu::Feature::RayQuery)) << "the device was opened without ray queries";
  const PoolCounts counts = testing::small_counts();
  const BufferUsage dst = BufferUsage::CopyDst;
  const BufferUsage storage = BufferUsage::Storage | dst;
  const BufferUsage args = BufferUsage::Storage | BufferUsage::Indirect | dst;
  const BufferUsage templates = BufferUsage::CopySrc | dst;
  for (const bool rays : {true, false}) {
    SCOPED_TRACE(rays ? "with ray queries" : "without ray queries");
    Gpu device = gpu();
    if (!rays) {
      device.features =
          static_cast<gpu::Feature>(static_cast<std::uint32_t>(device.features) &
                                    ~static_cast<std::uint32_t>(gpu::Feature::RayQuery));
    }
    const BufferUsage geometry = rays ? BufferUsage::Storage : BufferUsage::None;
    const std::vector<Made> expected = {
        {"vertex pool", 32 * 4096, BufferUsage::Vertex | geometry | dst},
        {"index pool", 4 * 8192, BufferUsage::Index | geometry | dst},
        {"instance pool", 112 * 64, storage},
        {"terrain cells", 112 * 8, storage},
        {"cut volumes", 16 * 16, storage},
        {"cut lists", 4 * 16, storage},
        {"cell rectangles", 16 * 8, storage},
        {"mesh table", 48 * 32, storage},
        {"mesh buckets", 4 * 32, storage},
        {"bucket table", 8 * 33, storage},
        {"draw arguments", 20 * 32, args},
        {"draw argument template", 20 * 32, templates},
        {"visible list", 48 * 20000, storage},
        {"shadow draw arguments", 100 * 32, args},
        {"shadow draw argument template", 100 * 32, templates},
    };
    auto scene = Scene::create(device, counts);
    ASSERT_TRUE(scene.has_value()) << scene.error().display();
    EXPECT_EQ(made_by(*scene), expected);
    EXPECT_EQ(scene->dynamic_base(), 48u);
    EXPECT_TRUE(scene->relayout_pending());
  }
}

TEST_F(StoreTest, RefusesMoreDynamicInstancesThanInstances) {
  PoolCounts counts = testing::small_counts();
  counts.dynamic_instances = counts.instances;
  Scene all_dynamic = make(counts);
  EXPECT_EQ(all_dynamic.dynamic_base(), 0u);
  EXPECT_EQ(all_dynamic.add_instance(testing::placed(0)).error(),
            EngineError::full("instance pool", 1));
  EXPECT_EQ(all_dynamic.add_dynamic(testing::placed(0)), 0u);

  counts.dynamic_instances = counts.instances + 1;
  auto refused = Scene::create(gpu(), counts);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display(), "graphics device: more dynamic instances than instances");
}

TEST_F(StoreTest, RefusesAPlainBufferOverTheDevicesLargestBuffer) {
  Gpu device = gpu();
  device.limits.max_buffer_size = 1 << 20;
  PoolCounts counts = testing::small_counts();
  counts.visible_entries = 21846;  // 1,048,608 bytes, just over the limit
  auto refused = Scene::create(device, counts);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display(),
            "graphics device: the visible list buffer of 1048608 bytes is over the device's "
            "largest buffer");
  counts.visible_entries = 21845;
  EXPECT_TRUE(Scene::create(device, counts).has_value());
}

TEST_F(StoreTest, AnEmptyMeshGetsAnIdAndWritesNothing) {
  Scene scene = make();
  WriteLog log;
  scene.set_write_log(&log);
  frame_work::take();
  const auto id = scene.add_mesh(queue(), MeshData{}, MeshDraws::none());
  ASSERT_EQ(id, 0u);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(frame_work::take().meshes, 1u);
  const Mesh& mesh = scene.meshes()[0];
  EXPECT_TRUE(mesh.live);
  EXPECT_EQ(mesh.vertices.count, 0u);
  EXPECT_EQ(mesh.indices.count, 0u);
  EXPECT_EQ(mesh.lod_next, LOD_NONE);
  EXPECT_EQ(mesh.lod_switch, kNoSwitch);
  EXPECT_EQ(mesh.degrade_mode, 1u);
  EXPECT_EQ(scene.vertex_pool().in_use(), 0u);
}

TEST_F(StoreTest, GeometryGoesUpInOneWriteEachWithIndicesMadeAbsolute) {
  ASSERT_TRUE(gpu().has(gpu::Feature::RayQuery)) << "the pools can be read back only as storage";
  Scene scene = make();
  const MeshData first = triangles(1);
  const MeshData second = triangles(2, 1);
  add(scene, first, kSolid);
  WriteLog log;
  scene.set_write_log(&log);
  const std::optional<DrawMaterial> two[] = {DrawMaterial{3, PipelineKind::OneSided},
                                             DrawMaterial{4, PipelineKind::TwoSided}};
  const MeshId id = add(scene, second, two);

  // The vertex records from vertex 3, and the indices from index 3, each plus 3.
  Words vertices;
  for (const Vertex& v : second.vertices) {
    vertices.f32s({v.position.x, v.position.y, v.position.z})
        .u32(0)  // the normal (0, 0, 1) folds to (0, 0)
        .f32s({v.uv.x, v.uv.y})
        .u32(v.extra)
        .u32(v.extra2);
  }
  Words indices;
  for (const std::uint32_t index : second.indices) {
    indices.u32(index + 3);
  }
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (WriteNote{"vertex pool", 3 * 32, vertices.bytes}));
  EXPECT_EQ(log[1], (WriteNote{"index pool", 3 * 4, indices.bytes}));
  EXPECT_EQ(read(scene.vertex_pool().buffer, 96, 192), vertices.bytes);
  EXPECT_EQ(read(scene.index_pool().buffer, 12, 24), indices.bytes);

  const Mesh& mesh = scene.meshes()[id];
  EXPECT_EQ(mesh.vertices, (ElementRange{3, 6}));
  EXPECT_EQ(mesh.indices, (ElementRange{3, 6}));
  EXPECT_EQ(mesh.parts, (std::vector<Draw>{{3, 3, 3, PipelineKind::OneSided},
                                           {6, 3, 4, PipelineKind::TwoSided}}));
  EXPECT_EQ(mesh.sphere, second.sphere);
}

TEST_F(StoreTest, SubmeshesBecomeDrawsAsTheCallerSays) {
  const MeshData data = triangles(3, 1);
  const std::optional<DrawMaterial> listed[] = {DrawMaterial{5, PipelineKind::Translucent},
                                                std::nullopt,
                                                DrawMaterial{6, PipelineKind::NotDrawn}};
  const std::optional<DrawMaterial> short_list[] = {DrawMaterial{8, PipelineKind::Additive}};
  struct Case {
    const char* what;
    MeshDraws draws;
    std::vector<Draw> parts;
  };
  const std::vector<Case> cases = {
      {"by submesh, an absent entry and a kind not drawn skipped",
       MeshDraws::per_submesh(listed),
       {{0, 3, 5, PipelineKind::Translucent}}},
      {"by submesh, the list shorter than the submeshes",
       MeshDraws::per_submesh(short_list),
       {{0, 3, 8, PipelineKind::Additive}}},
      {"no draws", MeshDraws::none(), {}},
      {"ground",
       MeshDraws::ground(9),
       {{0, 3, 9, PipelineKind::Ground},
        {3, 3, 9, PipelineKind::Ground},
        {6, 3, 9, PipelineKind::Ground}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene = make();
    const auto id = scene.add_mesh(queue(), data, c.draws);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(scene.meshes()[*id].parts, c.parts);
  }
}

TEST_F(StoreTest, FreedIdsAreReusedTheLastFreedFirst) {
  Scene scene = make();
  for (MeshId id = 0; id < 10; ++id) {
    ASSERT_EQ(add(scene, triangles(1), kSolid), id);
  }
  scene.free_mesh(5);
  scene.free_mesh(9);
  EXPECT_FALSE(scene.meshes()[5].live);
  EXPECT_EQ(add(scene, triangles(1), kSolid), 9u);
  EXPECT_EQ(add(scene, triangles(1), kSolid), 5u);
  EXPECT_EQ(add(scene, triangles(1), kSolid), 10u);
}

TEST_F(StoreTest, FreeingTwiceFreesOnce) {
  Scene scene = make();
  for (MeshId id = 0; id < 3; ++id) {
    add(scene, triangles(2), kSolid);
  }
  scene.pin(1);
  scene.free_mesh(1);
  const std::vector<FreeRange> free_after_one(scene.vertex_pool().allocator.ranges().begin(),
                                              scene.vertex_pool().allocator.ranges().end());
  scene.free_mesh(1);
  EXPECT_TRUE(scene.pinned().empty());
  EXPECT_EQ(std::vector<FreeRange>(scene.vertex_pool().allocator.ranges().begin(),
                                   scene.vertex_pool().allocator.ranges().end()),
            free_after_one);
  EXPECT_EQ(scene.vertex_pool().in_use(), 12u);
  EXPECT_EQ(add(scene, triangles(1), kSolid), 1u);
  EXPECT_EQ(add(scene, triangles(1), kSolid), 3u);
  scene.free_mesh(40);  // outside the table: nothing
}

TEST_F(StoreTest, AFailedAddLeavesNothingAllocated) {
  struct Case {
    const char* what;
    std::uint64_t vertices;
    std::uint64_t indices;
    std::uint64_t meshes;
    EngineError error;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"the mesh table", 4096, 8192, 1, EngineError::full("mesh table", 1),
       "the mesh table is full (1 more wanted)"},
      {"the vertex pool", 8, 8192, 32, EngineError::full("vertex pool", 6),
       "the vertex pool is full (6 more wanted)"},
      {"the index pool", 4096, 8, 32, EngineError::full("index pool", 6),
       "the index pool is full (6 more wanted)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PoolCounts counts = testing::small_counts();
    counts.vertices = c.vertices;
    counts.indices = c.indices;
    counts.mesh_entries = c.meshes;
    Scene scene = make(counts);
    ASSERT_EQ(add(scene, triangles(0), kSolid), 0u);
    ASSERT_EQ(scene.add_mesh(queue(), triangles(1), MeshDraws::none()).value_or(LOD_NONE),
              c.meshes > 1 ? 1u : LOD_NONE);
    const std::vector<FreeRange> vertices(scene.vertex_pool().allocator.ranges().begin(),
                                          scene.vertex_pool().allocator.ranges().end());
    const std::vector<FreeRange> indices(scene.index_pool().allocator.ranges().begin(),
                                         scene.index_pool().allocator.ranges().end());
    const std::size_t table = scene.meshes().size();
    const auto refused = scene.add_mesh(queue(), triangles(2), MeshDraws::none());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), c.error);
    EXPECT_EQ(refused.error().display(), c.text);
    EXPECT_EQ(std::vector<FreeRange>(scene.vertex_pool().allocator.ranges().begin(),
                                     scene.vertex_pool().allocator.ranges().end()),
              vertices);
    EXPECT_EQ(std::vector<FreeRange>(scene.index_pool().allocator.ranges().begin(),
                                     scene.index_pool().allocator.ranges().end()),
              indices);
    EXPECT_EQ(scene.meshes().size(), table);
  }
}

TEST_F(StoreTest, AVariantDrawsItsSourcesGeometryAndNeedsALiveBase) {
  Scene scene = make();
  add(scene, triangles(1), kSolid);
  const MeshId base = add(scene, triangles(2, 1), kSolid);
  const std::vector<SubMesh> submeshes = {{std::nullopt, 3, 3, 0, Sides::One}};
  const std::optional<DrawMaterial> other[] = {DrawMaterial{11, PipelineKind::TwoSided}};
  const auto first = scene.add_mesh_variant(base, submeshes, other);
  ASSERT_TRUE(first.has_value());
  const auto second = scene.add_mesh_variant(*first, submeshes, other);
  ASSERT_TRUE(second.has_value());
  for (const MeshId variant : {*first, *second}) {
    const Mesh& mesh = scene.meshes()[variant];
    EXPECT_EQ(mesh.variant_of, base);
    EXPECT_EQ(mesh.vertices, scene.meshes()[base].vertices);
    EXPECT_EQ(mesh.indices, scene.meshes()[base].indices);
    EXPECT_EQ(mesh.sphere, scene.meshes()[base].sphere);
    EXPECT_EQ(mesh.mean_edge, scene.meshes()[base].mean_edge);
    // The base's geometry starts at index 3.
    EXPECT_EQ(mesh.parts, (std::vector<Draw>{{6, 3, 11, PipelineKind::TwoSided}}));
  }
  scene.free_mesh(*second);
  scene.free_mesh(*first);
  EXPECT_EQ(scene.vertex_pool().in_use(), 9u);

  scene.free_mesh(base);
  for (const MeshId dead : {base, MeshId{30}}) {
    const auto refused = scene.add_mesh_variant(dead, submeshes, other);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().display(),
              fmt::format("graphics device: the base mesh {} of a variant is not live", dead));
  }
  // No id was used up: the next mesh takes the most recently freed one.
  EXPECT_EQ(add(scene, triangles(1), kSolid), base);
}

TEST_F(StoreTest, AVariantOfAFullTableIsTheFullError) {
  PoolCounts counts = testing::small_counts();
  counts.mesh_entries = 1;
  Scene scene = make(counts);
  add(scene, triangles(1), kSolid);
  EXPECT_EQ(scene.add_mesh_variant(0, {}, {}).error(), EngineError::full("mesh table", 1));
}

TEST(MeanEdge, AveragesTheEdgesOfWholeTrianglesInRange) {
  const auto mesh = [](std::vector<glm::vec3> points, std::vector<std::uint32_t> indices) {
    MeshData data;
    for (const glm::vec3& p : points) {
      data.vertices.push_back({p, {0, 0, 1}, {0, 0}, 0, 0});
    }
    data.indices = std::move(indices);
    return data;
  };
  const std::vector<glm::vec3> right = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 0, 1}};
  struct Case {
    const char* what;
    MeshData data;
    float mean;
  };
  const std::vector<Case> cases = {
      {"one 3-4-5 triangle", mesh(right, {0, 1, 2}), 4.0f},
      {"a triangle past the vertices skipped", mesh(right, {0, 1, 2, 0, 1, 9}), 4.0f},
      {"two triangles", mesh(right, {0, 1, 2, 0, 1, 3}),
       static_cast<float>((12.0 + 3.0 + std::sqrt(10.0f) + 1.0) / 6.0)},
      {"fewer than three indices", mesh(right, {0, 1}), 0.0f},
      {"no triangle in range", mesh(right, {0, 1, 7}), 0.0f},
      {"a partial triangle after a whole one ignored", mesh(right, {0, 1, 2, 0}), 4.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scene::mean_edge(c.data), c.mean) << c.what;
  }
}

}  // namespace
}  // namespace ostrel::engine
