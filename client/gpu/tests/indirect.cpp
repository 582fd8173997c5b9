// Indirect draws: one multi-draw call over consecutive argument records draws what the same
// records drawn one by one draw, and records with no instances draw nothing.

#include "draw.hpp"
#include "gpu_test.hpp"

#include <gtest/gtest.h>

#include <random>

namespace ostrel::gpu {
namespace {

constexpr std::uint32_t kSize = 64;
constexpr std::uint32_t kDraws = 48;

using Indirect = testing::GpuTest;

struct Scene {
  Buffer vertices;
  Buffer indices;
  Buffer arguments;
  std::vector<DrawIndexedIndirectArgs> records;
};

// One triangle per record, reached through the record's first index and base vertex; every
// third record has no instances.
Scene scene(const Device& device) {
  std::mt19937 random(42);
  std::vector<testing::Triangle> triangles;
  for (std::uint32_t i = 0; i < kDraws; ++i) {
    testing::Triangle triangle;
    for (float& corner : triangle.corners) {
      corner = static_cast<float>(random() % (kSize * 4)) / 4.0f;
    }
    triangle.depth = static_cast<float>(i + 1) / 64.0f;
    triangle.colour = {static_cast<float>(random() % 5) / 4.0f,
                       static_cast<float>(random() % 5) / 4.0f,
                       static_cast<float>(random() % 5) / 4.0f, 0.5f};
    triangles.push_back(triangle);
  }
  Scene scene;
  const auto vertices = testing::vertices_of(triangles, kSize, kSize);
  scene.vertices =
      testing::upload_values<testing::Vertex>(device, BufferUsage::Vertex, vertices, "vertices");
  // The indices of triangle i sit at 3i, counting from its base vertex.
  std::vector<std::uint32_t> indices;
  for (std::uint32_t i = 0; i < kDraws; ++i) {
    indices.insert(indices.end(), {0, 1, 2});
  }
  scene.indices =
      testing::upload_values<std::uint32_t>(device, BufferUsage::Index, indices, "indices");
  for (std::uint32_t i = 0; i < kDraws; ++i) {
    scene.records.push_back({3, i % 3 == 2 ? 0u : 1u, 3 * i, static_cast<std::int32_t>(3 * i), i});
  }
  scene.arguments = testing::upload_values<DrawIndexedIndirectArgs>(device, BufferUsage::Indirect,
                                                                    scene.records, "arguments");
  return scene;
}

enum class Way { Singly, MultiDraw, DirectWithoutEmpty };

testing::Image draw(const Device& device, const Scene& scene, Way way) {
  const RenderPipeline pipeline = testing::triangle_pipeline(device, TextureFormat::Rgba8Unorm);
  const testing::Target target =
      testing::make_target(device, TextureFormat::Rgba8Unorm, kSize, kSize);
  CommandEncoder encoder = device.create_command_encoder("indirect");
  {
    RenderPassEncoder pass = encoder.begin_render_pass(testing::clearing_pass(target));
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, scene.vertices);
    pass.set_index_buffer(scene.indices, IndexFormat::Uint32);
    switch (way) {
      case Way::Singly:
        for (std::uint32_t i = 0; i < kDraws; ++i) {
          pass.draw_indexed_indirect(scene.arguments, i * sizeof(DrawIndexedIndirectArgs));
        }
        break;
      case Way::MultiDraw:
        pass.multi_draw_indexed_indirect(scene.arguments, 0, kDraws);
        break;
      case Way::DirectWithoutEmpty:
        for (const auto& record : scene.records) {
          if (record.instance_count > 0) {
            pass.draw_indexed(record.index_count, 1, record.first_index, record.base_vertex,
                              record.first_instance);
          }
        }
        break;
    }
  }
  testing::submit_and_wait(device, encoder);
  return testing::read_texture(device, target.colour);
}

TEST_F(Indirect, MultiDrawDrawsWhatSingleDrawsDrawAndEmptyRecordsDrawNothing) {
  const std::size_t messages = testing::validation_messages();
  const Scene made = scene(device());
  const testing::Image singly = draw(device(), made, Way::Singly);
  const testing::Image multi = draw(device(), made, Way::MultiDraw);
  const testing::Image direct = draw(device(), made, Way::DirectWithoutEmpty);
  std::size_t drawn = 0;
  for (std::size_t i = 3; i < singly.bytes.size(); i += 4) {
    drawn += singly.bytes[i] != std::byte{0} ? 1 : 0;
  }
  EXPECT_GT(drawn, std::size_t{kSize} * kSize / 4) << "the picture is nearly empty";
  EXPECT_TRUE(multi == singly);
  EXPECT_TRUE(direct == singly);
  EXPECT_EQ(testing::validation_messages(), messages);
}

TEST_F(Indirect, RecordsPastTheEndOfTheBufferAreRefused) {
  const Scene made = scene(device());
  const RenderPipeline pipeline = testing::triangle_pipeline(device(), TextureFormat::Rgba8Unorm);
  const testing::Target target =
      testing::make_target(device(), TextureFormat::Rgba8Unorm, kSize, kSize);
  device().push_error_scope(ErrorFilter::Validation);
  CommandEncoder encoder = device().create_command_encoder("too many");
  {
    RenderPassEncoder pass = encoder.begin_render_pass(testing::clearing_pass(target));
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, made.vertices);
    pass.set_index_buffer(made.indices, IndexFormat::Uint32);
    pass.multi_draw_indexed_indirect(made.arguments, sizeof(DrawIndexedIndirectArgs), kDraws);
  }
  const auto finished = encoder.finish();
  const auto scope = device().pop_error_scope();
  EXPECT_FALSE(finished.has_value());
  ASSERT_TRUE(scope.has_value() && scope->has_value());
  EXPECT_EQ((*scope)->kind, GpuError::Kind::Validation);
}

}  // namespace
}  // namespace ostrel::gpu
