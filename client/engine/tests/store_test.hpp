#pragma once

// What the scene store's tests share: a fixture on the engine's device, small pool counts, byte
// layouts built from the record tables word by word (never with the store's own writers), and
// meshes made by hand.

#include "engine_test.hpp"
#include "read_back.hpp"

#include <ostrel/engine/store/scene.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace ostrel::engine::testing {

// Little-endian words appended one by one.
struct Words {
  std::vector<std::byte> bytes;

  Words& u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<std::byte>(value >> (8 * i)));
    }
    return *this;
  }
  Words& f32(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }
  Words& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
  Words& f32s(std::initializer_list<float> values) {
    for (const float value : values) {
      f32(value);
    }
    return *this;
  }
  Words& append(const Words& more) {
    bytes.insert(bytes.end(), more.bytes.begin(), more.bytes.end());
    return *this;
  }
};

// The instance record as the table lays it out: rows of the transform (x axis, y axis, z axis,
// translation components), rows of last frame's, then mesh, object, cell and sway.
inline Words instance_record(const Instance& instance) {
  Words words;
  for (const Transform* t : {&instance.transform, &instance.previous}) {
    for (int row = 0; row < 3; ++row) {
      words.f32((*t)[0][row]).f32((*t)[1][row]).f32((*t)[2][row]).f32((*t)[3][row]);
    }
  }
  return words.u32(instance.mesh).u32(instance.object).u32(instance.cell).u32(instance.sway);
}

inline Words empty_record() {
  Words words;
  for (int i = 0; i < 24; ++i) {
    words.u32(0);
  }
  return words.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(0).u32(0);
}

// An indexed indirect draw record.
inline Words draw_args(std::uint32_t index_count, std::uint32_t first_index,
                       std::uint32_t first_instance) {
  return Words{}.u32(index_count).u32(0).u32(first_index).i32(0).u32(first_instance);
}

// The mesh table row as the table lays it out.
inline Words mesh_row(const Scene& scene, MeshId id, std::uint32_t first_bucket,
                      std::uint32_t bucket_count) {
  const Mesh& mesh = scene.meshes()[id];
  const Sphere chain = scene.chain_sphere(id);
  return Words{}
      .f32s({chain.centre.x, chain.centre.y, chain.centre.z, chain.radius})
      .u32(first_bucket)
      .u32(bucket_count | (mesh.degrade_mode << 24))
      .u32(mesh.lod_next)
      .f32(mesh.lod_switch)
      .f32s({mesh.mean_edge, mesh.sphere.centre.x, mesh.sphere.centre.y, mesh.sphere.centre.z});
}

inline PoolCounts small_counts() {
  PoolCounts counts;
  counts.vertices = 4096;
  counts.indices = 8192;
  counts.instances = 64;
  counts.visible_entries = 20000;
  counts.buckets = 32;
  counts.mesh_entries = 32;
  counts.terrain_cells = 8;
  counts.cut_volumes = 16;
  counts.cut_lists = 16;
  counts.cell_rectangles = 8;
  counts.dynamic_instances = 16;
  return counts;
}

// A mesh of `triangles` separate triangles of three vertices each, in one submesh per
// `per_submesh` triangles, every vertex's position telling its number.
inline MeshData triangles(std::uint32_t count, std::uint32_t per_submesh = 0) {
  MeshData mesh;
  for (std::uint32_t i = 0; i < count * 3; ++i) {
    const float f = static_cast<float>(i);
    mesh.vertices.push_back({{f, f * 0.5f, 1.0f}, {0, 0, 1}, {f, 1.0f}, i, 0});
    mesh.indices.push_back(i);
  }
  const std::uint32_t step = per_submesh == 0 ? count : per_submesh;
  for (std::uint32_t first = 0; first < count; first += step) {
    const std::uint32_t n = std::min(step, count - first);
    mesh.submeshes.push_back({std::nullopt, first * 3, n * 3, 0, Sides::One});
  }
  mesh.fit_bounds();
  return mesh;
}

inline Instance placed(MeshId mesh, glm::vec3 at = {0, 0, 0}, std::uint32_t object = 0) {
  Instance instance;
  instance.transform[3] = at;
  instance.previous[3] = at;
  instance.mesh = mesh;
  instance.object = object;
  return instance;
}

class StoreTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (!HasFatalFailure()) {
      queue_ = gpu().queue;
    }
  }

  gpu::Queue& queue() { return queue_; }

  Scene make(const PoolCounts& counts = small_counts()) {
    auto scene = Scene::create(gpu(), counts);
    EXPECT_TRUE(scene.has_value()) << scene.error().display();
    return *std::move(scene);
  }

  MeshId add(Scene& scene, const MeshData& data,
             std::span<const std::optional<DrawMaterial>> draws) {
    auto id = scene.add_mesh(queue_, data, MeshDraws::per_submesh(draws));
    EXPECT_TRUE(id.has_value()) << id.error().display();
    return id.value_or(LOD_NONE);
  }

  void upload(Scene& scene) {
    auto done = scene.upload(queue_);
    EXPECT_TRUE(done.has_value()) << done.error().display();
  }

  std::vector<std::byte> read(const gpu::Buffer& buffer, std::uint64_t offset, std::uint64_t size) {
    return read_back(gpu(), buffer, offset, size);
  }

 private:
  gpu::Queue queue_;
};

}  // namespace ostrel::engine::testing
