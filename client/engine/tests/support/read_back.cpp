#include "read_back.hpp"

#include "gpu_test.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace ostrel::engine::testing {

namespace {

constexpr std::string_view kCopyWords = R"(
struct Range {
  first: u32,
  count: u32,
  unused0: u32,
  unused1: u32,
}

@group(0) @binding(0) var<storage, read> source: array<u32>;
@group(0) @binding(1) var<storage, read_write> copied: array<u32>;
@group(0) @binding(2) var<uniform> range: Range;

@compute @workgroup_size(64)
fn copy_words(@builtin(global_invocation_id) id: vec3<u32>) {
  if (id.x < range.count) {
    copied[id.x] = source[range.first + id.x];
  }
}
)";

constexpr std::uint32_t kWorkgroup = 64;

}  // namespace

std::vector<std::byte> read_back(const Gpu& gpu, const gpu::Buffer& buffer, std::uint64_t offset,
                                 std::uint64_t size) {
  if (gpu::any(buffer.usage(), gpu::BufferUsage::CopySrc)) {
    return gpu::testing::read_buffer(gpu.device, buffer, offset, size);
  }
  if (!gpu::any(buffer.usage(), gpu::BufferUsage::Storage)) {
    ADD_FAILURE() << "buffer \"" << buffer.label() << "\" can be neither copied nor bound";
    return {};
  }
  if (offset % 4 != 0 || size % 4 != 0 || size == 0) {
    ADD_FAILURE() << "read_back reads whole words";
    return {};
  }
  const auto words = static_cast<std::uint32_t>(size / 4);
  gpu::BindGroupLayoutDescriptor layout_descriptor{"read back", {}};
  layout_descriptor.entries.push_back(
      {0, gpu::ShaderStage::Compute,
       gpu::BufferBindingLayout{gpu::BufferBindingType::ReadOnlyStorage}, std::nullopt});
  layout_descriptor.entries.push_back({1, gpu::ShaderStage::Compute,
                                       gpu::BufferBindingLayout{gpu::BufferBindingType::Storage},
                                       std::nullopt});
  layout_descriptor.entries.push_back({2, gpu::ShaderStage::Compute,
                                       gpu::BufferBindingLayout{gpu::BufferBindingType::Uniform},
                                       std::nullopt});
  auto layout = gpu.device.create_bind_group_layout(layout_descriptor);
  if (!layout) {
    ADD_FAILURE() << layout.error().message();
    return {};
  }
  auto pipeline_layout = gpu.device.create_pipeline_layout({"read back", {*layout}});
  auto module = gpu.shader("read back", kCopyWords);
  if (!pipeline_layout || !module) {
    ADD_FAILURE() << "the read-back kernel could not be made";
    return {};
  }
  gpu::ComputePipelineDescriptor descriptor;
  descriptor.label = "read back";
  descriptor.layout = *pipeline_layout;
  descriptor.module = *module;
  descriptor.entry_point = "copy_words";
  auto pipeline = gpu.compute_pipeline(descriptor);
  if (!pipeline) {
    ADD_FAILURE() << pipeline.error().display();
    return {};
  }
  auto copied = gpu.device.create_buffer(
      {"read back copy", size, gpu::BufferUsage::Storage | gpu::BufferUsage::CopySrc, false});
  const std::uint32_t range[4] = {static_cast<std::uint32_t>(offset / 4), words, 0, 0};
  const gpu::Buffer range_buffer = gpu::testing::upload_values<std::uint32_t>(
      gpu.device, gpu::BufferUsage::Uniform, range, "read back range");
  if (!copied) {
    ADD_FAILURE() << copied.error().message();
    return {};
  }
  const gpu::BindGroupEntry entries[] = {{0, gpu::BufferBinding{buffer, 0, std::nullopt}},
                                         {1, gpu::BufferBinding{*copied, 0, std::nullopt}},
                                         {2, gpu::BufferBinding{range_buffer, 0, std::nullopt}}};
  auto group = gpu.device.create_bind_group({"read back", *layout, entries});
  if (!group) {
    ADD_FAILURE() << group.error().message();
    return {};
  }
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("read back");
  {
    gpu::ComputePassEncoder pass = encoder.begin_compute_pass({"read back", std::nullopt});
    pass.set_pipeline(*pipeline);
    pass.set_bind_group(0, *group);
    pass.dispatch_workgroups((words + kWorkgroup - 1) / kWorkgroup);
  }
  gpu::testing::submit_and_wait(gpu.device, encoder);
  return gpu::testing::read_buffer(gpu.device, *copied, 0, size);
}

}  // namespace ostrel::engine::testing
