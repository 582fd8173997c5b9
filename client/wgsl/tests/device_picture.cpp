// The fragment picture: a full-target triangle with a flat tint, the invariant position,
// derivatives of a ramp and a checker of discarded cells, checked at every pixel centre
// against the shader's own formula and pinned by a committed picture.

#include "device.hpp"
#include "kernels.hpp"
#include "picture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace ostrel::wgsl {
namespace {

using DevicePicture = gpu::testing::GpuTest;

constexpr std::uint32_t kSize = testing::kPictureSize;

gpu::testing::Image draw(const gpu::Device& device) {
  auto module = device.create_shader_module({"picture", testing::fragment_shader(), {}});
  EXPECT_TRUE(module.has_value()) << module.error().message();
  auto layout = device.create_pipeline_layout({"picture", {}});
  auto target =
      device.create_texture({"picture target",
                             {kSize, kSize, 1},
                             1,
                             1,
                             gpu::TextureDimension::D2,
                             gpu::TextureFormat::Rgba8Unorm,
                             gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
  if (!module || !layout || !target) {
    ADD_FAILURE() << "the picture's objects were refused";
    return {};
  }
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "picture";
  descriptor.layout = *layout;
  descriptor.vertex.module = *module;
  descriptor.vertex.entry_point = "vertex_main";
  gpu::FragmentState fragment;
  fragment.module = *module;
  fragment.entry_point = "fragment_main";
  fragment.targets.push_back(
      gpu::ColorTargetState{gpu::TextureFormat::Rgba8Unorm, std::nullopt, gpu::ColorWrite::All});
  descriptor.fragment = fragment;
  auto pipeline = device.create_render_pipeline(descriptor);
  if (!pipeline) {
    ADD_FAILURE() << pipeline.error().message();
    return {};
  }
  auto view = target->create_view();
  if (!view) {
    ADD_FAILURE() << view.error().message();
    return {};
  }
  gpu::RenderPassDescriptor pass_descriptor;
  pass_descriptor.label = "picture";
  pass_descriptor.color_attachments.push_back(gpu::RenderPassColorAttachment{
      *view, gpu::LoadOp::Clear, gpu::StoreOp::Store, {0.0, 0.0, 0.0, 0.0}});
  gpu::CommandEncoder encoder = device.create_command_encoder("picture");
  {
    gpu::RenderPassEncoder pass = encoder.begin_render_pass(pass_descriptor);
    pass.set_pipeline(*pipeline);
    pass.draw(3);
    pass.end();
  }
  gpu::testing::submit_and_wait(device, encoder);
  return gpu::testing::read_texture(device, *target);
}

std::string pinned_path() {
  return std::string(OSTREL_WGSL_TEST_DATA) + "/picture.png";
}

TEST_F(DevicePicture, EveryPixelCentreIsTheShadersFormulaOrUntouched) {
  const std::size_t messages = gpu::testing::validation_messages();
  const gpu::testing::Image image = draw(device());
  ASSERT_EQ(image.bytes.size(), std::size_t{kSize} * kSize * 4);
  std::uint32_t discarded = 0;
  for (std::uint32_t y = 0; y < kSize; ++y) {
    for (std::uint32_t x = 0; x < kSize; ++x) {
      const std::array<float, 4> colour = testing::fragment_colour(x, y);
      discarded += testing::fragment_discarded(x, y) ? 1 : 0;
      for (std::size_t c = 0; c < 4; ++c) {
        const auto got = static_cast<unsigned>(image.bytes[(std::size_t{y} * kSize + x) * 4 + c]);
        const auto want = static_cast<unsigned>(std::lround(colour[c] * 255.0f));
        ASSERT_EQ(got, want) << "pixel (" << x << ", " << y << ") channel " << c;
      }
    }
  }
  // Half the cells of the checker are discarded and keep the clear colour.
  EXPECT_EQ(discarded, kSize * kSize / 2);
  EXPECT_EQ(gpu::testing::validation_messages(), messages);
}

TEST_F(DevicePicture, TheCommittedPictureMatchesBitForBit) {
  const gpu::testing::Image image = draw(device());
  if (std::getenv("OSTREL_WRITE_PICTURES") != nullptr) {
    ASSERT_TRUE(gpu::testing::write_png(pinned_path(), image).has_value());
  }
  const auto pinned = gpu::testing::read_png(pinned_path(), gpu::TextureFormat::Rgba8Unorm);
  ASSERT_TRUE(pinned.has_value()) << pinned.error();
  EXPECT_TRUE(*pinned == image) << "the picture differs from " << pinned_path();
}

}  // namespace
}  // namespace ostrel::wgsl
