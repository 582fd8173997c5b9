// The two enabled kernels on the device: 16,384 pictures read through a binding array at
// scattered slots, and ray queries whose candidates the kernel confirms.

#include "device.hpp"
#include "kernels.hpp"

#include <gtest/gtest.h>

namespace ostrel::wgsl {
namespace {

using DeviceEnables = gpu::testing::GpuTest;

constexpr std::uint32_t kLayers = 2048;

std::uint32_t packed(const std::array<std::uint8_t, 4>& texel) {
  return static_cast<std::uint32_t>(texel[0]) | (static_cast<std::uint32_t>(texel[1]) << 8) |
         (static_cast<std::uint32_t>(texel[2]) << 16) |
         (static_cast<std::uint32_t>(texel[3]) << 24);
}

TEST_F(DeviceEnables, EveryPictureOfTheBindingArrayReadsAtScatteredSlots) {
  const std::size_t messages = gpu::testing::validation_messages();
  // Eight textures of 2,048 one-texel layers, a view of each layer in its own slot.
  std::vector<gpu::Texture> textures;
  std::vector<gpu::TextureView> views;
  for (std::uint32_t t = 0; t < testing::kPictureSlots / kLayers; ++t) {
    auto texture =
        device().create_texture({"pictures",
                                 {1, 1, kLayers},
                                 1,
                                 1,
                                 gpu::TextureDimension::D2,
                                 gpu::TextureFormat::Rgba8Unorm,
                                 gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
    ASSERT_TRUE(texture.has_value()) << texture.error().message();
    std::vector<std::uint32_t> texels(kLayers);
    for (std::uint32_t layer = 0; layer < kLayers; ++layer) {
      texels[layer] = packed(testing::slot_texel(t * kLayers + layer));
    }
    ASSERT_TRUE(queue()
                    .write_texture({*texture, 0, {0, 0, 0}}, std::as_bytes(std::span(texels)),
                                   {0, 4, 1}, {1, 1, kLayers})
                    .has_value());
    for (std::uint32_t layer = 0; layer < kLayers; ++layer) {
      gpu::TextureViewDescriptor view;
      view.dimension = gpu::TextureViewDimension::D2;
      view.base_array_layer = layer;
      view.array_layer_count = 1;
      auto made = texture->create_view(view);
      ASSERT_TRUE(made.has_value()) << made.error().message();
      views.push_back(*made);
    }
    textures.push_back(*texture);
  }
  const std::vector<std::uint32_t> slots = testing::scattered_slots();
  const gpu::Buffer slot_buffer = gpu::testing::upload_values<std::uint32_t>(
      device(), gpu::BufferUsage::Storage, slots, "slots");
  const gpu::Buffer output = testing::output_buffer(device(), slots.size() * 4);
  testing::Group group;
  group.layout.push_back({0, gpu::ShaderStage::Compute,
                          gpu::TextureBindingLayout{gpu::TextureSampleType::Float,
                                                    gpu::TextureViewDimension::D2, false},
                          testing::kPictureSlots});
  group.entries.push_back({0, gpu::TextureViewArray{views}});
  group.add_buffer(1, gpu::BufferBindingType::ReadOnlyStorage, slot_buffer);
  group.add_buffer(2, gpu::BufferBindingType::Storage, output);
  testing::dispatch(device(), "pictures", testing::binding_array_kernel(true), group,
                    {testing::kPictureSlots / 64, 1, 1});
  const auto got = gpu::testing::read_values<std::uint32_t>(device(), output, slots.size());
  for (std::uint32_t i = 0; i < slots.size(); ++i) {
    ASSERT_EQ(got[i], packed(testing::slot_texel(slots[i])))
        << "invocation " << i << " reading slot " << slots[i];
  }
  EXPECT_EQ(gpu::testing::validation_messages(), messages);
}

TEST_F(DeviceEnables, RayQueriesConfirmTheirCandidatesOnBothTriangles) {
  const std::size_t messages = gpu::testing::validation_messages();
  const std::array<float, 18> vertices = testing::ray_triangles();
  const gpu::Buffer vertex_buffer =
      gpu::testing::upload_values<float>(device(), gpu::BufferUsage::Storage, vertices, "square");
  auto bottom = device().create_blas({"square",
                                      gpu::AccelerationStructureFlags::PreferFastTrace,
                                      {{gpu::VertexFormat::Float32x3, 6, std::nullopt, 0}}});
  auto top = device().create_tlas({"scene", gpu::AccelerationStructureFlags::PreferFastTrace, 1});
  ASSERT_TRUE(bottom.has_value() && top.has_value());
  gpu::BlasTriangleGeometry geometry;
  geometry.vertex_buffer = vertex_buffer;
  geometry.vertex_count = 6;
  geometry.opaque = false;
  const gpu::BlasBuildEntry bottoms[] = {{*bottom, {geometry}}};
  gpu::TlasInstance instance;
  instance.blas = *bottom;
  const gpu::TlasBuildEntry tops[] = {{*top, {instance}}};
  gpu::CommandEncoder build = device().create_command_encoder("square");
  build.build_acceleration_structures(bottoms, tops);
  gpu::testing::submit_and_wait(device(), build);

  const gpu::Buffer output = testing::output_buffer(device(), 64 * 16);
  testing::Group group;
  group.layout.push_back(
      {0, gpu::ShaderStage::Compute, gpu::AccelerationStructureBindingLayout{}, std::nullopt});
  group.entries.push_back({0, *top});
  group.add_buffer(1, gpu::BufferBindingType::Storage, output);
  testing::dispatch(device(), "rays", testing::ray_query_kernel(true), group, {1, 1, 1});
  const auto got = gpu::testing::read_values<float>(device(), output, 64 * 4);
  std::array<std::uint32_t, 2> hits{};
  std::array<float, 2> front{-1.0f, -1.0f};
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const std::size_t at = (y * 8 + x) * 4;
      const std::array<float, 3> want = testing::ray_expected(x, y);
      const std::array<float, 3> have{got[at], got[at + 1], got[at + 2]};
      EXPECT_EQ(have, want) << "ray (" << x << ", " << y << ")";
      if (want[0] == 1.0f) {
        // Every ray over one triangle meets the same face of it.
        const auto triangle = static_cast<std::size_t>(want[2] - 10.0f);
        ++hits[triangle];
        if (front[triangle] < 0.0f) {
          front[triangle] = got[at + 3];
        }
        EXPECT_EQ(got[at + 3], front[triangle]) << "ray (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_EQ(hits, (std::array<std::uint32_t, 2>{10, 6}));
  // The triangles are wound the other way round from each other, so one shows its front.
  EXPECT_NE(front[0], front[1]);
  EXPECT_EQ(gpu::testing::validation_messages(), messages);
}

}  // namespace
}  // namespace ostrel::wgsl
