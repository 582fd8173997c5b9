#include "frame_kernels.hpp"

#include "gpu_test.hpp"

#include <ostrel/engine/render/shader_text.hpp>

#include <ostrel/gpu/descriptors.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace ostrel::engine::testing {

FrameBench frame_bench(const Gpu& gpu) {
  FrameBench bench;
  auto frame = frame_resources(gpu);
  EXPECT_TRUE(frame.has_value()) << frame.error().display();
  auto land = land_slice(gpu);
  EXPECT_TRUE(land.has_value()) << land.error().display();
  if (!frame || !land) {
    return bench;
  }
  bench.frame = std::move(*frame);
  bench.land = std::move(*land);
  auto group = frame_group(gpu, bench.frame, bench.land);
  EXPECT_TRUE(group.has_value()) << group.error().display();
  if (group) {
    bench.group = *group;
  }
  return bench;
}

void write_frame(const Gpu& gpu, const FrameBench& bench, const Frame& frame) {
  const auto bytes = frame_bytes(frame);
  gpu::Queue queue = gpu.queue;
  const auto written = queue.write_buffer(bench.frame.frame, 0, bytes);
  EXPECT_TRUE(written.has_value());
}

std::vector<std::uint32_t> run_frame_kernel(const Gpu& gpu, const FrameBench& bench,
                                            std::string_view functions, std::string_view body,
                                            std::span<const std::uint32_t> inputs,
                                            std::uint32_t cases, std::uint32_t outputs_per_case) {
  const std::string text = fmt::format(
      "{}\n"
      "@group(1) @binding(0) var<storage, read> input: array<u32>;\n"
      "@group(1) @binding(1) var<storage, read_write> output: array<u32>;\n"
      "{}\n"
      "@compute @workgroup_size(64)\n"
      "fn main(@builtin(global_invocation_id) id: vec3<u32>) {{\n"
      "  let i = id.x;\n"
      "  if (i >= {}u) {{\n"
      "    return;\n"
      "  }}\n"
      "{}\n"
      "}}\n",
      renderer::pieces::common, functions, cases, body);
  const gpu::Device& device = gpu.device;
  auto module = gpu.shader("frame kernel", text);
  EXPECT_TRUE(module.has_value()) << module.error().display();
  if (!module) {
    return {};
  }
  gpu::BindGroupLayoutDescriptor io_layout;
  io_layout.label = "kernel io";
  io_layout.entries = {
      {0, gpu::ShaderStage::Compute,
       gpu::BufferBindingLayout{gpu::BufferBindingType::ReadOnlyStorage, 0}, std::nullopt},
      {1, gpu::ShaderStage::Compute, gpu::BufferBindingLayout{gpu::BufferBindingType::Storage, 0},
       std::nullopt},
  };
  const auto layout = device.create_bind_group_layout(io_layout);
  EXPECT_TRUE(layout.has_value());
  const auto pipeline_layout =
      device.create_pipeline_layout({"frame kernel", {bench.frame.layout, *layout}});
  EXPECT_TRUE(pipeline_layout.has_value());
  gpu::ComputePipelineDescriptor descriptor;
  descriptor.label = "frame kernel";
  descriptor.layout = *pipeline_layout;
  descriptor.module = *module;
  descriptor.entry_point = "main";
  auto pipeline = gpu.compute_pipeline(descriptor);
  EXPECT_TRUE(pipeline.has_value()) << pipeline.error().display();
  if (!pipeline) {
    return {};
  }
  std::vector<std::uint32_t> input_words(inputs.begin(), inputs.end());
  if (input_words.empty()) {
    input_words.push_back(0);
  }
  const gpu::Buffer input = gpu::testing::upload_values<std::uint32_t>(
      device, gpu::BufferUsage::Storage, input_words, "kernel input");
  const std::uint64_t output_bytes = std::max<std::uint64_t>(4ull * cases * outputs_per_case, 4);
  const auto output =
      device.create_buffer({"kernel output", output_bytes,
                            gpu::BufferUsage::Storage | gpu::BufferUsage::CopySrc, false});
  EXPECT_TRUE(output.has_value());
  const std::array<gpu::BindGroupEntry, 2> entries{{
      {0, gpu::BufferBinding{input, 0, std::nullopt}},
      {1, gpu::BufferBinding{*output, 0, std::nullopt}},
  }};
  const auto io = device.create_bind_group({"kernel io", *layout, entries});
  EXPECT_TRUE(io.has_value());
  gpu::CommandEncoder encoder = device.create_command_encoder("frame kernel");
  {
    gpu::ComputePassEncoder pass = encoder.begin_compute_pass();
    pass.set_pipeline(*pipeline);
    pass.set_bind_group(0, bench.group);
    pass.set_bind_group(1, *io);
    pass.dispatch_workgroups((cases + 63) / 64);
    pass.end();
  }
  gpu::testing::submit_and_wait(device, encoder);
  return gpu::testing::read_values<std::uint32_t>(device, *output, cases * outputs_per_case);
}

}  // namespace ostrel::engine::testing
