// The material table's 16,384-slot texture array, its last 128 slots unbound, read by a
// compute kernel at a different slot in every invocation.

#include "glsl.hpp"
#include "gpu_test.hpp"

#include <gtest/gtest.h>

namespace ostrel::gpu {
namespace {

constexpr std::uint32_t kSlots = 16384;
constexpr std::uint32_t kBound = kSlots - 128;
constexpr std::uint32_t kLayers = 2048;

constexpr const char* kKernel = R"(#version 460
#extension GL_EXT_nonuniform_qualifier : require
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) uniform utexture2D textures[16384];
layout(set = 0, binding = 1) buffer Out { uint values[]; };
void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= 16256u) return;
  uint slot = (i * 7919u) % 16256u;
  values[i] = texelFetch(textures[nonuniformEXT(slot)], ivec2(0), 0).r;
}
)";

std::uint32_t value_of(std::uint32_t slot) {
  return slot * 7u + 3u;
}

using TextureArray = testing::GpuTest;

TEST_F(TextureArray, EverySlotReadsAsWrittenWithTheLastOnesUnbound) {
  const std::size_t messages = testing::validation_messages();
  // Eight textures of 2048 one-texel layers, a view of each layer in its own slot.
  std::vector<Texture> textures;
  std::vector<TextureView> views;
  for (std::uint32_t t = 0; t < kSlots / kLayers; ++t) {
    auto texture = device().create_texture({"slots",
                                            {1, 1, kLayers},
                                            1,
                                            1,
                                            TextureDimension::D2,
                                            TextureFormat::R32Uint,
                                            TextureUsage::TextureBinding | TextureUsage::CopyDst});
    ASSERT_TRUE(texture.has_value()) << texture.error().message();
    std::vector<std::uint32_t> values(kLayers);
    for (std::uint32_t layer = 0; layer < kLayers; ++layer) {
      values[layer] = value_of(t * kLayers + layer);
    }
    ASSERT_TRUE(queue()
                    .write_texture({*texture, 0, {0, 0, 0}}, std::as_bytes(std::span(values)),
                                   {0, 4, 1}, {1, 1, kLayers})
                    .has_value());
    for (std::uint32_t layer = 0; layer < kLayers && views.size() < kBound; ++layer) {
      TextureViewDescriptor view;
      view.dimension = TextureViewDimension::D2;
      view.base_array_layer = layer;
      view.array_layer_count = 1;
      auto made = texture->create_view(view);
      ASSERT_TRUE(made.has_value()) << made.error().message();
      views.push_back(*made);
    }
    textures.push_back(*texture);
  }
  ASSERT_EQ(views.size(), kBound);

  BindGroupLayoutDescriptor layout_descriptor{"material textures", {}};
  layout_descriptor.entries.push_back(
      {0, ShaderStage::Compute,
       TextureBindingLayout{TextureSampleType::Uint, TextureViewDimension::D2}, kSlots});
  layout_descriptor.entries.push_back(
      {1, ShaderStage::Compute, BufferBindingLayout{BufferBindingType::Storage}, {}});
  auto layout = device().create_bind_group_layout(layout_descriptor);
  ASSERT_TRUE(layout.has_value()) << layout.error().message();
  auto out = device().create_buffer(
      {"slot values", kBound * 4, BufferUsage::Storage | BufferUsage::CopySrc, false});
  ASSERT_TRUE(out.has_value());
  const BindGroupEntry entries[] = {{0, TextureViewArray{views}}, {1, BufferBinding{*out}}};
  auto group = device().create_bind_group({"material textures", *layout, entries});
  ASSERT_TRUE(group.has_value()) << group.error().message();

  const auto words = testing::compile_glsl(kKernel, testing::Stage::Compute, "slots.comp");
  auto module = device().create_shader_module({"slots", words});
  ASSERT_TRUE(module.has_value());
  auto pipeline_layout = device().create_pipeline_layout({"slots", {*layout}});
  ASSERT_TRUE(pipeline_layout.has_value());
  ComputePipelineDescriptor descriptor;
  descriptor.label = "slots";
  descriptor.layout = *pipeline_layout;
  descriptor.module = *module;
  auto pipeline = device().create_compute_pipeline(descriptor);
  ASSERT_TRUE(pipeline.has_value()) << pipeline.error().message();

  CommandEncoder encoder = device().create_command_encoder("slots");
  {
    ComputePassEncoder pass = encoder.begin_compute_pass({"slots"});
    pass.set_pipeline(*pipeline);
    pass.set_bind_group(0, *group);
    pass.dispatch_workgroups((kBound + 63) / 64);
  }
  testing::submit_and_wait(device(), encoder);
  const auto values = testing::read_values<std::uint32_t>(device(), *out, kBound);
  for (std::uint32_t i = 0; i < kBound; ++i) {
    ASSERT_EQ(values[i], value_of((i * 7919u) % kBound)) << "invocation " << i;
  }
  EXPECT_EQ(testing::validation_messages(), messages);
}

TEST_F(TextureArray, ArraysLargerThanTheDeviceBindsAreRefused) {
  BindGroupLayoutDescriptor descriptor{"too many", {}};
  descriptor.entries.push_back({0, ShaderStage::Fragment, TextureBindingLayout{},
                                device().limits().max_binding_array_elements_per_shader_stage + 1});
  device().push_error_scope(ErrorFilter::Validation);
  const auto layout = device().create_bind_group_layout(descriptor);
  const auto scope = device().pop_error_scope();
  ASSERT_FALSE(layout.has_value());
  EXPECT_EQ(layout.error().kind, GpuError::Kind::Validation);
  ASSERT_TRUE(scope.has_value() && scope->has_value());
  EXPECT_EQ(**scope, layout.error());
}

}  // namespace
}  // namespace ostrel::gpu
