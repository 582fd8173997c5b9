// Pipelines made on four threads at once through one device and one pipeline cache, and a
// buffer dropped while the GPU still reads it as another thread polls.

#include "draw.hpp"
#include "glsl.hpp"
#include "gpu_test.hpp"

#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ostrel::gpu {
namespace {

namespace thread = primitives::thread;

constexpr const char* kKernel = R"(#version 460
layout(local_size_x = 64) in;
layout(constant_id = 0) const uint kScale = 1u;
layout(set = 0, binding = 0) buffer Out { uint values[]; };
void main() { values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * kScale; }
)";

using Threads = testing::GpuTest;

TEST_F(Threads, PipelinesAreMadeOnFourThreadsAtOnce) {
  const std::size_t messages = testing::validation_messages();
  BindGroupLayoutDescriptor layout_descriptor{"scaled", {}};
  layout_descriptor.entries.push_back(
      {0, ShaderStage::Compute, BufferBindingLayout{BufferBindingType::Storage}, {}});
  auto layout = device().create_bind_group_layout(layout_descriptor);
  auto pipeline_layout = device().create_pipeline_layout({"scaled", {*layout}});
  auto module = device().create_shader_module(
      {"scaled", testing::compile_glsl(kKernel, testing::Stage::Compute)});
  auto cache = device().create_pipeline_cache({"shared", {}, true});
  ASSERT_TRUE(layout.has_value() && pipeline_layout.has_value() && module.has_value() &&
              cache.has_value());

  constexpr int kThreads = 4;
  constexpr int kEach = 6;
  std::vector<std::vector<ComputePipeline>> made(kThreads);
  std::vector<std::vector<RenderPipeline>> drawn(kThreads);
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.push_back(thread::start("pipelines " + std::to_string(t), [&, t] {
      for (int i = 0; i < kEach; ++i) {
        ComputePipelineDescriptor descriptor;
        descriptor.label = "scaled";
        descriptor.layout = *pipeline_layout;
        descriptor.module = *module;
        descriptor.constants.push_back({"kScale", static_cast<double>(t * kEach + i + 1)});
        descriptor.cache = *cache;
        auto pipeline = device().create_compute_pipeline(descriptor);
        if (!pipeline) {
          failures.fetch_add(1);
          continue;
        }
        made[t].push_back(*pipeline);
      }
      drawn[t].push_back(testing::triangle_pipeline(device(), TextureFormat::Rgba8Unorm));
    }));
  }
  for (auto& worker : workers) {
    worker.join();
  }
  ASSERT_EQ(failures.load(), 0);

  // Each pipeline carries its own constant.
  auto out = device().create_buffer(
      {"scaled", 64 * 4, BufferUsage::Storage | BufferUsage::CopySrc, false});
  ASSERT_TRUE(out.has_value());
  const BindGroupEntry entries[] = {{0, BufferBinding{*out}}};
  auto group = device().create_bind_group({"scaled", *layout, entries});
  ASSERT_TRUE(group.has_value());
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(made[t].size(), std::size_t{kEach});
    EXPECT_TRUE(static_cast<bool>(drawn[t].front()));
    const int i = t % kEach;
    CommandEncoder encoder = device().create_command_encoder("scaled");
    {
      ComputePassEncoder pass = encoder.begin_compute_pass();
      pass.set_pipeline(made[t][i]);
      pass.set_bind_group(0, *group);
      pass.dispatch_workgroups(1);
    }
    testing::submit_and_wait(device(), encoder);
    const auto values = testing::read_values<std::uint32_t>(device(), *out, 64);
    EXPECT_EQ(values[5], 5u * static_cast<std::uint32_t>(t * kEach + i + 1)) << "thread " << t;
  }
  EXPECT_EQ(testing::validation_messages(), messages);
}

TEST_F(Threads, ABufferDroppedInFlightLivesUntilItsSubmissionFinishes) {
  const std::size_t messages = testing::validation_messages();
  std::vector<std::uint32_t> values(1 << 16);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<std::uint32_t>(i * 2654435761u);
  }
  auto copy = device().create_buffer(
      {"copy", values.size() * 4, BufferUsage::CopyDst | BufferUsage::CopySrc, false});
  ASSERT_TRUE(copy.has_value());
  std::atomic<bool> submitted{false};
  std::atomic<bool> polling_failed{false};
  std::thread poller = thread::start("poller", [&] {
    // Polls without waiting until the submission is made and has finished.
    for (;;) {
      const bool seen = submitted.load();
      const auto status = device().poll(PollType::Poll);
      if (!status) {
        polling_failed = true;
        return;
      }
      if (seen && status->queue_empty) {
        return;
      }
      std::this_thread::yield();
    }
  });
  {
    Buffer source =
        testing::upload_values<std::uint32_t>(device(), BufferUsage::CopySrc, values, "dropped");
    CommandEncoder encoder = device().create_command_encoder("in flight");
    encoder.copy_buffer_to_buffer(source, 0, *copy, 0, values.size() * 4);
    auto commands = encoder.finish();
    ASSERT_TRUE(commands.has_value());
    ASSERT_TRUE(queue().submit(*commands).has_value());
    // The handles go here; the submission still holds the buffer.
  }
  submitted = true;
  poller.join();
  EXPECT_FALSE(polling_failed.load());
  EXPECT_EQ(testing::read_values<std::uint32_t>(device(), *copy, values.size()), values);
  EXPECT_EQ(testing::validation_messages(), messages);
}

}  // namespace
}  // namespace ostrel::gpu
