// The WebGPU rules the layer checks itself because Vulkan does not, each reported as a
// validation error; pipeline caches from data the device cannot use; error scopes; device
// loss.

#include "draw.hpp"
#include "glsl.hpp"
#include "gpu_test.hpp"

#include <gtest/gtest.h>

#include <vulkan/vulkan.h>

#include <functional>

namespace ostrel::gpu {
namespace {

using Checks = testing::GpuTest;

constexpr const char* kSilentFragment = R"(#version 460
void main() {}
)";
constexpr const char* kVertex = R"(#version 460
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
)";

TEST_F(Checks, EachBrokenRuleIsAValidationError) {
  const Device& gpu = device();
  const auto broken = std::vector<std::pair<const char*, std::function<bool()>>>{
      {"a colour target with a write mask and no fragment output",
       [&] {
         auto vertex = gpu.create_shader_module(
             {"vertex", testing::compile_glsl(kVertex, testing::Stage::Vertex)});
         auto fragment = gpu.create_shader_module(
             {"silent", testing::compile_glsl(kSilentFragment, testing::Stage::Fragment)});
         auto layout = gpu.create_pipeline_layout({"empty", {}});
         RenderPipelineDescriptor descriptor;
         descriptor.layout = *layout;
         descriptor.vertex.module = *vertex;
         FragmentState state;
         state.module = *fragment;
         state.targets.push_back(
             ColorTargetState{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::Red});
         descriptor.fragment = state;
         return !gpu.create_render_pipeline(descriptor).has_value();
       }},
      {"a draw without a pipeline",
       [&] {
         const testing::Target target = testing::make_target(gpu, TextureFormat::Rgba8Unorm, 8, 8);
         CommandEncoder encoder = gpu.create_command_encoder("no pipeline");
         {
           RenderPassEncoder pass = encoder.begin_render_pass(testing::clearing_pass(target));
           pass.draw(3);
         }
         return !encoder.finish().has_value();
       }},
      {"a storage binding of a buffer without storage usage",
       [&] {
         BindGroupLayoutDescriptor descriptor{"storage", {}};
         descriptor.entries.push_back(
             {0, ShaderStage::Compute, BufferBindingLayout{BufferBindingType::Storage}, {}});
         auto layout = gpu.create_bind_group_layout(descriptor);
         auto uniform = gpu.create_buffer({"uniform only", 64, BufferUsage::Uniform, false});
         const BindGroupEntry entries[] = {{0, BufferBinding{*uniform}}};
         return !gpu.create_bind_group({"storage", *layout, entries}).has_value();
       }},
      {"attachments of different sizes",
       [&] {
         const testing::Target small = testing::make_target(gpu, TextureFormat::Rgba8Unorm, 8, 8);
         const testing::Target large = testing::make_target(gpu, TextureFormat::Rgba8Unorm, 16, 16);
         RenderPassDescriptor pass = testing::clearing_pass(small);
         pass.depth_stencil_attachment->view = large.depth_view;
         CommandEncoder encoder = gpu.create_command_encoder("sizes");
         encoder.begin_render_pass(pass).end();
         return !encoder.finish().has_value();
       }},
  };
  for (const auto& [name, act] : broken) {
    const std::size_t messages = testing::validation_messages();
    gpu.push_error_scope(ErrorFilter::Validation);
    const bool refused = act();
    const auto scope = gpu.pop_error_scope();
    EXPECT_TRUE(refused) << name;
    ASSERT_TRUE(scope.has_value()) << name;
    ASSERT_TRUE(scope->has_value()) << name << " was not reported";
    EXPECT_EQ((*scope)->kind, GpuError::Kind::Validation) << name;
    // The layer caught it before Vulkan saw it.
    EXPECT_EQ(testing::validation_messages(), messages) << name;
  }
}

TEST_F(Checks, ScopesTakeOnlyTheirFilterAndTheFirstError) {
  const Device& gpu = device();
  int uncaptured = 0;
  gpu.set_uncaptured_error_callback([&](const GpuError&) { ++uncaptured; });
  gpu.push_error_scope(ErrorFilter::Validation);
  gpu.push_error_scope(ErrorFilter::OutOfMemory);
  EXPECT_FALSE(gpu.create_buffer({"first", 4, BufferUsage::None, false}).has_value());
  EXPECT_FALSE(gpu.create_buffer({"second", 4, BufferUsage::None, false}).has_value());
  const auto memory = gpu.pop_error_scope();
  const auto validation = gpu.pop_error_scope();
  const auto none = gpu.pop_error_scope();
  EXPECT_FALSE(gpu.create_buffer({"third", 4, BufferUsage::None, false}).has_value());
  gpu.set_uncaptured_error_callback(
      [](const GpuError& error) { ADD_FAILURE() << "uncaptured GPU error: " << error.message(); });
  ASSERT_TRUE(memory.has_value() && validation.has_value());
  EXPECT_FALSE(memory->has_value());
  ASSERT_TRUE(validation->has_value());
  EXPECT_NE((*validation)->detail.find("\"first\""), std::string::npos) << (*validation)->detail;
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(uncaptured, 1);
}

constexpr const char* kCacheKernel = R"(#version 460
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) buffer Out { uint value; };
void main() { value = 7u; }
)";

TEST_F(Checks, APipelineCacheFromGarbageIsReportedAndStartsEmpty) {
  const Device& gpu = device();
  const std::vector<std::uint8_t> garbage(256, 0x5A);
  gpu.push_error_scope(ErrorFilter::Validation);
  auto refused = gpu.create_pipeline_cache({"strict", garbage, false});
  auto cache = gpu.create_pipeline_cache({"fallback", garbage, true});
  const auto scope = gpu.pop_error_scope();
  EXPECT_FALSE(refused.has_value());
  ASSERT_TRUE(cache.has_value());
  ASSERT_TRUE(scope.has_value() && scope->has_value());
  EXPECT_EQ((*scope)->kind, GpuError::Kind::Validation);
  const auto empty = cache->data();
  ASSERT_TRUE(empty.has_value());

  BindGroupLayoutDescriptor layout_descriptor{"cache", {}};
  layout_descriptor.entries.push_back(
      {0, ShaderStage::Compute, BufferBindingLayout{BufferBindingType::Storage}, {}});
  auto layout = gpu.create_bind_group_layout(layout_descriptor);
  auto pipeline_layout = gpu.create_pipeline_layout({"cache", {*layout}});
  auto module = gpu.create_shader_module(
      {"cache", testing::compile_glsl(kCacheKernel, testing::Stage::Compute)});
  ComputePipelineDescriptor descriptor;
  descriptor.layout = *pipeline_layout;
  descriptor.module = *module;
  descriptor.cache = *cache;
  ASSERT_TRUE(gpu.create_compute_pipeline(descriptor).has_value());
  const auto filled = cache->data();
  ASSERT_TRUE(filled.has_value());
  // Vulkan's header at the least (lavapipe keeps no pipelines in it), and data this device
  // takes again without a word.
  EXPECT_GE(filled->size(), 16u + VK_UUID_SIZE);
  EXPECT_GE(filled->size(), empty->size());
  gpu.push_error_scope(ErrorFilter::Validation);
  auto again = gpu.create_pipeline_cache({"again", *filled, false});
  const auto quiet = gpu.pop_error_scope();
  EXPECT_TRUE(again.has_value());
  ASSERT_TRUE(quiet.has_value());
  EXPECT_FALSE(quiet->has_value());
}

TEST(DeviceLoss, CallsTheLostCallbackOnceAndLaterCallsAnswerLost) {
  ASSERT_EQ(testing::setup_error(), "") << testing::setup_error();
  const Device lost = testing::make_device("lost device");
  ASSERT_TRUE(static_cast<bool>(lost));
  int calls = 0;
  std::string reason;
  ASSERT_TRUE(lost.set_device_lost_callback([&](DeviceLostReason, std::string_view text) {
    ++calls;
    reason = std::string(text);
  }));
  EXPECT_FALSE(lost.set_device_lost_callback([](DeviceLostReason, std::string_view) {}));
  auto before = lost.create_buffer({"before", 16, BufferUsage::CopyDst, false});
  ASSERT_TRUE(before.has_value());
  lost.force_loss_for_testing();
  lost.force_loss_for_testing();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(lost.is_lost());
  const auto buffer = lost.create_buffer({"after", 16, BufferUsage::CopyDst, false});
  ASSERT_FALSE(buffer.has_value());
  EXPECT_EQ(buffer.error().kind, GpuError::Kind::DeviceLost);
  const std::byte data[4]{};
  EXPECT_EQ(lost.queue().write_buffer(*before, 0, data).error().kind, GpuError::Kind::DeviceLost);
  CommandEncoder encoder = lost.create_command_encoder("after");
  EXPECT_EQ(encoder.finish().error().kind, GpuError::Kind::DeviceLost);
  EXPECT_EQ(lost.poll(PollType::Wait).error().kind, GpuError::Kind::DeviceLost);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace ostrel::gpu
