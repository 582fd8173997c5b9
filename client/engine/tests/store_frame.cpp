// The store's road from the game's polygons to what the GPU reads: meshes built from synthetic
// game meshes, chained into levels, placed as static and dynamic instances and uploaded; the
// instance pool and every layout table read back as their formats lay them out; and each
// later upload writing only what changed.

#include "store_test.hpp"

#include <ostrel/assets/geometry.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::engine {
namespace {

using testing::instance_record;
using testing::mesh_row;
using testing::placed;
using testing::StoreTest;
using testing::Words;

assets::SwVertex corner(float x, float y, float z, float nx, float ny, float nz) {
  return {0, {x, y, z}, {nx, ny, nz}, {{x / 4, y / 4}, {1 - x / 4, y / 4}}};
}

assets::Polygon face(std::vector<std::uint16_t> ids, std::int32_t sides, std::uint16_t front,
                     std::uint16_t back) {
  assets::Polygon p;
  p.num_pts = static_cast<std::uint8_t>(ids.size());
  p.sides_type = sides;
  p.pos_surface = front;
  p.neg_surface = back;
  p.vertex_ids = std::move(ids);
  p.pos_uv_indices = std::vector<std::uint8_t>(p.num_pts, 0);
  p.neg_uv_indices = std::vector<std::uint8_t>(p.num_pts, 1);
  return p;
}

// The game mesh's drawn sides: the front of every polygon, and the back of a polygon with a
// surface on each face.
MeshData build(const assets::GfxObj& object) {
  Builder builder(object.vertex_array.vertices, object.surfaces);
  for (const assets::Polygon& polygon : object.polygons) {
    builder.side(polygon, polygon.pos_surface, polygon.pos_uv_indices, Face::Front);
    if (polygon.sides_type == 2) {
      builder.side(polygon, polygon.neg_surface, polygon.neg_uv_indices, Face::Back);
    }
  }
  return std::move(builder).finish();
}

// A hut: a floor, a wall seen from both faces, and a window with a surface on each face.
assets::GfxObj hut() {
  assets::GfxObj object;
  object.surfaces = {{0x08000010}, {0x08000011}, {0x08000012}, {0x08000013}};
  object.vertex_array.vertices = {
      corner(0, 0, 0, 0, 0, 1), corner(4, 0, 0, 0, 0, 1),  corner(4, 4, 0, 0, 0, 1),
      corner(0, 4, 0, 0, 0, 1), corner(0, 0, 3, 0, -1, 0), corner(4, 0, 3, 0, -1, 0),
      corner(1, 4, 1, 0, 1, 0), corner(3, 4, 1, 0, 1, 0),  corner(2, 4, 2, 0, 1, 0)};
  object.polygons = {face({0, 1, 2, 3}, 0, 0, 0), face({0, 1, 5, 4}, 1, 1, 1),
                     face({6, 7, 8}, 2, 2, 3)};
  return object;
}

assets::GfxObj far_hut() {
  assets::GfxObj object;
  object.surfaces = {{0x08000010}};
  object.vertex_array.vertices = {corner(0, 0, 0, 0, 0, 1), corner(4, 0, 0, 0, 0, 1),
                                  corner(4, 4, 0, 0, 0, 1), corner(0, 4, 0, 0, 0, 1)};
  object.polygons = {face({0, 1, 2, 3}, 0, 0, 0)};
  return object;
}

assets::GfxObj post() {
  assets::GfxObj object;
  object.surfaces = {{0x08000020}};
  object.vertex_array.vertices = {corner(0, 0, 0, 1, 0, 0), corner(0, 0.2f, 0, 1, 0, 0),
                                  corner(0, 0, 2, 1, 0, 0)};
  object.polygons = {face({0, 1, 2}, 0, 0, 0)};
  return object;
}

TEST_F(StoreTest, GameMeshesBecomeWhatTheCullAndTheDrawsRead) {
  Scene scene = make();
  const MeshData hut_data = build(hut());
  // Floor, window front, window back (one-sided, in first use), then the wall (two-sided).
  ASSERT_EQ(hut_data.submeshes.size(), 4u);
  const std::vector<std::uint16_t> order = {
      hut_data.submeshes[0].surface_index, hut_data.submeshes[1].surface_index,
      hut_data.submeshes[2].surface_index, hut_data.submeshes[3].surface_index};
  ASSERT_EQ(order, (std::vector<std::uint16_t>{0, 2, 3, 1}));
  const std::optional<DrawMaterial> hut_materials[] = {
      DrawMaterial{100, PipelineKind::OneSided}, DrawMaterial{101, PipelineKind::Translucent},
      DrawMaterial{102, PipelineKind::Translucent}, DrawMaterial{103, PipelineKind::TwoSided}};
  const std::optional<DrawMaterial> far_materials[] = {DrawMaterial{104, PipelineKind::OneSided}};
  const std::optional<DrawMaterial> post_materials[] = {DrawMaterial{105, PipelineKind::OneSided}};
  const MeshId near = add(scene, hut_data, hut_materials);
  const MeshId far = add(scene, build(far_hut()), far_materials);
  const MeshId pole = add(scene, build(post()), post_materials);
  scene.link_level(near, far, 60);

  std::vector<Instance> statics = {placed(near, {0, 0, 0}, 1), placed(near, {50, 0, 0}, 2)};
  std::vector<Instance> dynamics = {placed(pole, {2, 2, 0}, 3), placed(pole, {6, 2, 0}, 4)};
  for (const Instance& instance : statics) {
    ASSERT_TRUE(scene.add_instance(instance).has_value());
  }
  for (const Instance& instance : dynamics) {
    ASSERT_TRUE(scene.add_dynamic(instance).has_value());
  }
  upload(scene);

  // The instance pool.
  const std::uint32_t base = scene.dynamic_base();
  const gpu::Buffer& pool = scene.instance_pool().buffer;
  EXPECT_EQ(read(pool, 0, 112), instance_record(statics[0]).bytes);
  EXPECT_EQ(read(pool, 112, 112), instance_record(statics[1]).bytes);
  EXPECT_EQ(read(pool, base * 112, 112), instance_record(dynamics[0]).bytes);
  EXPECT_EQ(read(pool, (base + 1) * 112, 112), instance_record(dynamics[1]).bytes);

  // Buckets by kind then mesh: the floor, the far hut and the post (0), the wall (1), the two
  // window faces (3); every mesh is used twice, so each run has 8 entries.
  const auto part = [&](MeshId id, std::size_t i) { return scene.meshes()[id].parts[i]; };
  const std::vector<Bucket> buckets = {
      {near, 0, 8, part(near, 0)},  {far, 8, 8, part(far, 0)},    {pole, 16, 8, part(pole, 0)},
      {near, 24, 8, part(near, 3)}, {near, 32, 8, part(near, 1)}, {near, 40, 8, part(near, 2)},
  };
  ASSERT_EQ(std::vector<Bucket>(scene.buckets().begin(), scene.buckets().end()), buckets);
  const SceneBuffers& b = scene.buffers();
  EXPECT_EQ(read(b.mesh_table, 0, 3 * 48), Words{}
                                               .append(mesh_row(scene, near, 0, 4))
                                               .append(mesh_row(scene, far, 4, 1))
                                               .append(mesh_row(scene, pole, 5, 1))
                                               .bytes);
  EXPECT_EQ(read(b.mesh_buckets, 0, 6 * 4),
            Words{}.u32(0).u32(3).u32(4).u32(5).u32(1).u32(2).bytes);
  Words entries;
  Words args;
  for (const Bucket& bucket : buckets) {
    entries.u32(bucket.list_base).u32(bucket.draw.material);
    args.append(
        testing::draw_args(bucket.draw.index_count, bucket.draw.first_index, bucket.list_base));
  }
  entries.u32(48).u32(0);
  Words shadow;
  for (std::uint32_t k = 1; k <= 5; ++k) {
    for (const Bucket& bucket : buckets) {
      shadow.append(testing::draw_args(bucket.draw.index_count, bucket.draw.first_index,
                                       k * 20000 + bucket.list_base));
    }
  }
  EXPECT_EQ(read(b.bucket_table, 0, 7 * 8), entries.bytes);
  EXPECT_EQ(read(b.draw_args_template, 0, 6 * 20), args.bytes);
  EXPECT_EQ(read(b.shadow_draw_args_template, 0, 30 * 20), shadow.bytes);
  // Every draw's indices lie in the index pool, absolute.
  for (const Bucket& bucket : buckets) {
    const Mesh& mesh = scene.meshes()[bucket.mesh];
    EXPECT_GE(bucket.draw.first_index, mesh.indices.start);
    EXPECT_LE(bucket.draw.first_index + bucket.draw.index_count,
              mesh.indices.start + mesh.indices.count);
  }
  const std::vector<std::byte> far_indices =
      read(scene.index_pool().buffer, scene.meshes()[far].indices.start * 4, 6 * 4);
  Words absolute;
  for (const std::uint32_t index : build(far_hut()).indices) {
    absolute.u32(index + static_cast<std::uint32_t>(scene.meshes()[far].vertices.start));
  }
  EXPECT_EQ(far_indices, absolute.bytes);
  scene.settle();

  // Frame 2: one post moves; only its record is written.
  WriteLog log;
  scene.set_write_log(&log);
  // The moving post's record alone, as the test holds it.
  const auto the_post = [&] {
    return WriteLog{{"instance pool", (base + 1) * 112ull, instance_record(dynamics[1]).bytes}};
  };
  Transform moved{1.0f};
  moved[3] = {6, 3, 0};
  scene.set_transform(base + 1, moved);
  upload(scene);
  dynamics[1].transform = moved;
  EXPECT_EQ(log, the_post());
  scene.settle();

  // Frame 3: it stands still; its record goes up once more, settled.
  log.clear();
  upload(scene);
  dynamics[1].previous = moved;
  EXPECT_EQ(log, the_post());
  scene.settle();

  // Frame 4: nothing changed, nothing written.
  log.clear();
  upload(scene);
  scene.settle();
  EXPECT_TRUE(log.empty());

  // Frame 5: a third hut: its record, and no relayout while the runs have room.
  log.clear();
  statics.push_back(placed(near, {100, 0, 0}, 5));
  ASSERT_EQ(scene.add_instance(statics.back()), 2u);
  upload(scene);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], (WriteNote{"instance pool", 2 * 112, instance_record(statics[2]).bytes}));
  EXPECT_EQ(read(pool, 2 * 112, 112), instance_record(statics[2]).bytes);
}

}  // namespace
}  // namespace ostrel::engine
