#pragma once

// What the front end's device tests share: a WGSL compute kernel made into a pipeline by the
// GPU layer and dispatched once over one group of bindings, on the GPU tests' shared device.

#include <ostrel/gpu/device.hpp>
#include <ostrel/primitives/try.hpp>

#include "gpu_test.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::wgsl::testing {

// Group 0 of a kernel: its layout entries and what each is bound to, in the same order.
struct Group {
  std::vector<gpu::BindGroupLayoutEntry> layout;
  std::vector<gpu::BindGroupEntry> entries;

  void add_buffer(std::uint32_t binding, gpu::BufferBindingType type, const gpu::Buffer& buffer) {
    layout.push_back({binding, gpu::ShaderStage::Compute, gpu::BufferBindingLayout{type}, {}});
    entries.push_back({binding, gpu::BufferBinding{buffer, 0, std::nullopt}});
  }
};

// A storage buffer of `bytes` bytes that the test reads back.
inline gpu::Buffer output_buffer(const gpu::Device& device, std::uint64_t bytes,
                                 const std::string& label = "kernel output") {
  auto buffer = device.create_buffer(
      {label, bytes, gpu::BufferUsage::Storage | gpu::BufferUsage::CopySrc, false});
  EXPECT_TRUE(buffer.has_value()) << buffer.error().message();
  return buffer ? *buffer : gpu::Buffer{};
}

// The compute pipeline of the text's entry point `main` over the group's layout.
inline std::expected<gpu::ComputePipeline, gpu::GpuError> kernel_pipeline(
    const gpu::Device& device, const std::string& label, std::string_view wgsl,
    const gpu::BindGroupLayout& layout, std::vector<gpu::ConstantEntry> constants = {},
    const TranslateOptions& options = {}) {
  const gpu::ShaderModule module = OSTREL_TRY(device.create_shader_module({label, wgsl, options}));
  const gpu::PipelineLayout pipeline_layout =
      OSTREL_TRY(device.create_pipeline_layout({label, {layout}}));
  gpu::ComputePipelineDescriptor descriptor;
  descriptor.label = label;
  descriptor.layout = pipeline_layout;
  descriptor.module = module;
  descriptor.constants = std::move(constants);
  return device.create_compute_pipeline(descriptor);
}

// Builds the kernel and dispatches it once; a failure fails the test.
inline void dispatch(const gpu::Device& device, const std::string& label, std::string_view wgsl,
                     const Group& group, std::array<std::uint32_t, 3> workgroups,
                     std::vector<gpu::ConstantEntry> constants = {},
                     const TranslateOptions& options = {}) {
  auto layout = device.create_bind_group_layout({label, group.layout});
  ASSERT_TRUE(layout.has_value()) << layout.error().message();
  auto bind_group = device.create_bind_group({label, *layout, group.entries});
  ASSERT_TRUE(bind_group.has_value()) << bind_group.error().message();
  auto pipeline = kernel_pipeline(device, label, wgsl, *layout, std::move(constants), options);
  ASSERT_TRUE(pipeline.has_value()) << pipeline.error().message();
  gpu::CommandEncoder encoder = device.create_command_encoder(label);
  {
    gpu::ComputePassEncoder pass = encoder.begin_compute_pass({label, std::nullopt});
    pass.set_pipeline(*pipeline);
    pass.set_bind_group(0, *bind_group);
    pass.dispatch_workgroups(workgroups[0], workgroups[1], workgroups[2]);
  }
  gpu::testing::submit_and_wait(device, encoder);
}

}  // namespace ostrel::wgsl::testing
