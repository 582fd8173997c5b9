// The material table's 16,384-slot texture array, its last 128 slots unbound, read by a
// compute kernel at a different slot in every invocation.

#include "glsl.hpp"
#include "gpu_test.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

class TextureArray : public testing::GpuTest {
 protected:
  // `count` textures of `layers` one-texel layers, layer k of them all holding value_of(k),
  // and a view of each of the first `viewed` layers in order.
  void make_layers(std::uint32_t count, std::uint32_t layers, std::uint32_t viewed) {
    for (std::uint32_t t = 0; t < count; ++t) {
      auto texture =
          device().create_texture({"slots",
                                   {1, 1, layers},
                                   1,
                                   1,
                                   TextureDimension::D2,
                                   TextureFormat::R32Uint,
                                   TextureUsage::TextureBinding | TextureUsage::CopyDst});
      ASSERT_TRUE(texture.has_value()) << texture.error().message();
      std::vector<std::uint32_t> values(layers);
      for (std::uint32_t layer = 0; layer < layers; ++layer) {
        values[layer] = value_of(t * layers + layer);
      }
      ASSERT_TRUE(queue()
                      .write_texture({*texture, 0, {0, 0, 0}}, std::as_bytes(std::span(values)),
                                     {0, 4, 1}, {1, 1, layers})
                      .has_value());
      for (std::uint32_t layer = 0; layer < layers && views_.size() < viewed; ++layer) {
        TextureViewDescriptor view;
        view.dimension = TextureViewDimension::D2;
        view.base_array_layer = layer;
        view.array_layer_count = 1;
        auto made = texture->create_view(view);
        ASSERT_TRUE(made.has_value()) << made.error().message();
        views_.push_back(*made);
      }
      textures_.push_back(*texture);
    }
    ASSERT_EQ(views_.size(), viewed);
  }

  // A layout of an array of `slots` textures and a storage buffer, and a compute pipeline of
  // the kernel over it.
  void make_pipeline(const char* label, std::uint32_t slots, const char* kernel) {
    BindGroupLayoutDescriptor layout_descriptor{label, {}};
    layout_descriptor.entries.push_back(
        {0, ShaderStage::Compute,
         TextureBindingLayout{TextureSampleType::Uint, TextureViewDimension::D2}, slots});
    layout_descriptor.entries.push_back(
        {1, ShaderStage::Compute, BufferBindingLayout{BufferBindingType::Storage}, {}});
    auto layout = device().create_bind_group_layout(layout_descriptor);
    ASSERT_TRUE(layout.has_value()) << layout.error().message();
    layout_ = *layout;
    const auto words = testing::compile_glsl(kernel, testing::Stage::Compute, "slots.comp");
    auto module = device().create_shader_module({label, words});
    ASSERT_TRUE(module.has_value());
    auto pipeline_layout = device().create_pipeline_layout({label, {*layout}});
    ASSERT_TRUE(pipeline_layout.has_value());
    ComputePipelineDescriptor descriptor;
    descriptor.label = label;
    descriptor.layout = *pipeline_layout;
    descriptor.module = *module;
    auto pipeline = device().create_compute_pipeline(descriptor);
    ASSERT_TRUE(pipeline.has_value()) << pipeline.error().message();
    pipeline_ = *pipeline;
  }

  std::vector<Texture> textures_;
  std::vector<TextureView> views_;
  std::optional<BindGroupLayout> layout_;
  std::optional<ComputePipeline> pipeline_;
};

TEST_F(TextureArray, EverySlotReadsAsWrittenWithTheLastOnesUnbound) {
  const std::size_t messages = testing::validation_messages();
  // Eight textures of 2048 one-texel layers, a view of each layer in its own slot.
  ASSERT_NO_FATAL_FAILURE(make_layers(kSlots / kLayers, kLayers, kBound));
  ASSERT_NO_FATAL_FAILURE(make_pipeline("material textures", kSlots, kKernel));
  auto out = device().create_buffer(
      {"slot values", kBound * 4, BufferUsage::Storage | BufferUsage::CopySrc, false});
  ASSERT_TRUE(out.has_value());
  const BindGroupEntry entries[] = {{0, TextureViewArray{views_}}, {1, BufferBinding{*out}}};
  auto group = device().create_bind_group({"material textures", *layout_, entries});
  ASSERT_TRUE(group.has_value()) << group.error().message();

  CommandEncoder encoder = device().create_command_encoder("slots");
  {
    ComputePassEncoder pass = encoder.begin_compute_pass({"slots"});
    pass.set_pipeline(*pipeline_);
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

constexpr std::uint32_t kSmallSlots = 64;

constexpr const char* kSmallKernel = R"(#version 460
#extension GL_EXT_nonuniform_qualifier : require
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) uniform utexture2D textures[64];
layout(set = 0, binding = 1) buffer Out { uint count; uint values[]; };
void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= count) return;
  values[i] = texelFetch(textures[nonuniformEXT(i)], ivec2(0), 0).r;
}
)";

// Groups of one layout made one after another, each after the last is gone: every group reads
// its own views and writes its own buffer, whatever the groups before it held.
TEST_F(TextureArray, AGroupMadeAfterOthersAreGoneReadsOnlyItsOwnViews) {
  const std::size_t messages = testing::validation_messages();
  ASSERT_NO_FATAL_FAILURE(make_layers(1, kSmallSlots, kSmallSlots));
  ASSERT_NO_FATAL_FAILURE(make_pipeline("few textures", kSmallSlots, kSmallKernel));

  // Two groups at a time, drawn in one submission and dropped after it: every slot bound in
  // reverse beside fewer in order, then fewer again each way.
  struct Group {
    std::uint32_t bound = 0;
    bool reversed = false;
  };
  using Round = std::array<Group, 2>;
  for (const Round& round :
       {Round{Group{kSmallSlots, true}, Group{48, false}}, Round{Group{20, false}, Group{33, true}},
        Round{Group{kSmallSlots, false}, Group{1, true}}}) {
    std::vector<Buffer> outs;
    std::vector<BindGroup> groups;
    for (const Group& made : round) {
      std::vector<TextureView> bound;
      for (std::uint32_t slot = 0; slot < made.bound; ++slot) {
        bound.push_back(views_[made.reversed ? made.bound - 1 - slot : slot]);
      }
      // The buffer starts with the count of slots the kernel reads.
      auto out = device().create_buffer(
          {"slot values", (kSmallSlots + 1) * 4,
           BufferUsage::Storage | BufferUsage::CopySrc | BufferUsage::CopyDst, false});
      ASSERT_TRUE(out.has_value());
      ASSERT_TRUE(
          queue().write_buffer(*out, 0, std::as_bytes(std::span(&made.bound, 1))).has_value());
      const BindGroupEntry entries[] = {{0, TextureViewArray{bound}}, {1, BufferBinding{*out}}};
      auto group = device().create_bind_group({"few textures", *layout_, entries});
      ASSERT_TRUE(group.has_value()) << group.error().message();
      outs.push_back(*out);
      groups.push_back(*group);
    }
    CommandEncoder encoder = device().create_command_encoder("few");
    for (const BindGroup& group : groups) {
      ComputePassEncoder pass = encoder.begin_compute_pass({"few"});
      pass.set_pipeline(*pipeline_);
      pass.set_bind_group(0, group);
      pass.dispatch_workgroups(1);
    }
    testing::submit_and_wait(device(), encoder);
    for (std::size_t g = 0; g < round.size(); ++g) {
      const Group& made = round[g];
      const auto values = testing::read_values<std::uint32_t>(device(), outs[g], kSmallSlots + 1);
      for (std::uint32_t slot = 0; slot < kSmallSlots; ++slot) {
        const std::uint32_t layer = made.reversed ? made.bound - 1 - slot : slot;
        ASSERT_EQ(values[slot + 1], slot < made.bound ? value_of(layer) : 0u)
            << "slot " << slot << " of " << made.bound << (made.reversed ? " reversed" : "");
      }
    }
  }
  EXPECT_EQ(testing::validation_messages(), messages);
}

// A large array remade as textures stream, each group made once the one before is gone (a
// large layout's dropped set keeps the views it held for the next group): every remake reads
// only its own views, whether it binds more, fewer, the same or other views than the last.
TEST_F(TextureArray, ALargeArrayRemadeAfterEachDropReadsItsOwnViews) {
  constexpr std::uint32_t kLargeSlots = 2048;
  const std::size_t messages = testing::validation_messages();
  ASSERT_NO_FATAL_FAILURE(make_layers(1, kSmallSlots, kSmallSlots));
  const std::string kernel = std::string(kSmallKernel)
                                 .replace(std::string_view(kSmallKernel).find("[64]"), 4,
                                          "[" + std::to_string(kLargeSlots) + "]");
  ASSERT_NO_FATAL_FAILURE(make_pipeline("streamed textures", kLargeSlots, kernel.c_str()));
  struct Remake {
    std::uint32_t bound = 0;
    std::uint32_t shift = 0;  // slot k binds view (k + shift) % 64
  };
  for (const Remake& remake : {Remake{40, 0}, Remake{40, 0}, Remake{kSmallSlots, 0},
                               Remake{kSmallSlots, 5}, Remake{7, 5}, Remake{30, 63}}) {
    SCOPED_TRACE(::testing::Message() << remake.bound << " views shifted by " << remake.shift);
    std::vector<TextureView> bound;
    for (std::uint32_t slot = 0; slot < remake.bound; ++slot) {
      bound.push_back(views_[(slot + remake.shift) % kSmallSlots]);
    }
    auto out = device().create_buffer(
        {"slot values", (kSmallSlots + 1) * 4,
         BufferUsage::Storage | BufferUsage::CopySrc | BufferUsage::CopyDst, false});
    ASSERT_TRUE(out.has_value());
    ASSERT_TRUE(
        queue().write_buffer(*out, 0, std::as_bytes(std::span(&remake.bound, 1))).has_value());
    {
      const BindGroupEntry entries[] = {{0, TextureViewArray{bound}}, {1, BufferBinding{*out}}};
      auto group = device().create_bind_group({"streamed textures", *layout_, entries});
      ASSERT_TRUE(group.has_value()) << group.error().message();
      CommandEncoder encoder = device().create_command_encoder("streamed");
      {
        ComputePassEncoder pass = encoder.begin_compute_pass({"streamed"});
        pass.set_pipeline(*pipeline_);
        pass.set_bind_group(0, *group);
        pass.dispatch_workgroups(1);
      }
      testing::submit_and_wait(device(), encoder);
    }
    const auto values = testing::read_values<std::uint32_t>(device(), *out, kSmallSlots + 1);
    for (std::uint32_t slot = 0; slot < kSmallSlots; ++slot) {
      ASSERT_EQ(values[slot + 1],
                slot < remake.bound ? value_of((slot + remake.shift) % kSmallSlots) : 0u)
          << "slot " << slot;
    }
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
