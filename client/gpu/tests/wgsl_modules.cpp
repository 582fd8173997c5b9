// Shader modules from WGSL text: a refused text is a validation error naming its place, each
// entry point of one text is found by its WGSL name, and a pipeline may set an override that
// its own entry point does not read.

#include "gpu_test.hpp"

#include <gtest/gtest.h>

namespace ostrel::gpu {
namespace {

using WgslModules = testing::GpuTest;

constexpr std::string_view kTwoKernels = R"(override scale: f32 = 1.0;
override shift: u32 = 0u;
@group(0) @binding(0) var<storage, read_write> values: array<u32>;

@compute @workgroup_size(1)
fn scaled() {
  values[0] = u32(f32(values[0]) * scale);
}

@compute @workgroup_size(1)
fn shifted() {
  values[0] = values[0] << shift;
}
)";

struct Kernels {
  BindGroupLayout layout;
  BindGroup group;
  PipelineLayout pipeline_layout;
  ShaderModule module;
  Buffer values;
};

Kernels kernels(const Device& device) {
  Kernels k;
  BindGroupLayoutDescriptor layout{"values", {}};
  layout.entries.push_back(
      {0, ShaderStage::Compute, BufferBindingLayout{BufferBindingType::Storage}, {}});
  k.layout = *device.create_bind_group_layout(layout);
  const std::uint32_t start[] = {6};
  k.values = testing::upload_values<std::uint32_t>(
      device, BufferUsage::Storage | BufferUsage::CopySrc, start, "values");
  const BindGroupEntry entries[] = {{0, BufferBinding{k.values}}};
  k.group = *device.create_bind_group({"values", k.layout, entries});
  k.pipeline_layout = *device.create_pipeline_layout({"values", {k.layout}});
  auto module = device.create_shader_module({"two kernels", kTwoKernels, {}});
  EXPECT_TRUE(module.has_value()) << module.error().message();
  if (module) {
    k.module = *module;
  }
  return k;
}

std::expected<ComputePipeline, GpuError> pipeline(const Device& device, const Kernels& k,
                                                  const std::string& entry,
                                                  std::vector<ConstantEntry> constants) {
  ComputePipelineDescriptor descriptor;
  descriptor.label = entry;
  descriptor.layout = k.pipeline_layout;
  descriptor.module = k.module;
  descriptor.entry_point = entry;
  descriptor.constants = std::move(constants);
  return device.create_compute_pipeline(descriptor);
}

// Runs the pipelines one after another, one workgroup each, over the kernels' values.
void run(const Device& device, const Kernels& k, std::initializer_list<ComputePipeline> pipelines) {
  CommandEncoder encoder = device.create_command_encoder("kernels");
  {
    ComputePassEncoder pass = encoder.begin_compute_pass({"kernels"});
    for (const ComputePipeline& each : pipelines) {
      pass.set_pipeline(each);
      pass.set_bind_group(0, k.group);
      pass.dispatch_workgroups(1);
    }
  }
  testing::submit_and_wait(device, encoder);
}

TEST_F(WgslModules, ARefusedTextIsAValidationErrorNamingItsPlace) {
  device().push_error_scope(ErrorFilter::Validation);
  const auto module = device().create_shader_module(
      {"ripple steps", "fn f() -> f32 {\n  return tile_heights;\n}\n", {}});
  const auto scope = device().pop_error_scope();
  ASSERT_FALSE(module.has_value());
  EXPECT_EQ(module.error().kind, GpuError::Kind::Validation);
  EXPECT_EQ(module.error().detail,
            "WGSL shader module ripple steps: line 2, column 10: tile_heights is not declared");
  ASSERT_TRUE(scope.has_value() && scope->has_value());
  EXPECT_EQ(**scope, module.error());
}

TEST_F(WgslModules, EachEntryPointRunsWithTheOverridesOfItsPipeline) {
  const std::size_t messages = testing::validation_messages();
  const Kernels k = kernels(device());
  // Each pipeline also sets the other kernel's override, which its own module lacks.
  auto scaled = pipeline(device(), k, "scaled", {{"scale", 2.5}, {"shift", 3.0}});
  auto shifted = pipeline(device(), k, "shifted", {{"scale", 2.5}, {"1", 3.0}});
  ASSERT_TRUE(scaled.has_value()) << scaled.error().message();
  ASSERT_TRUE(shifted.has_value()) << shifted.error().message();
  run(device(), k, {*scaled, *shifted});
  // 6 * 2.5 = 15, then 15 << 3.
  EXPECT_EQ(testing::read_values<std::uint32_t>(device(), k.values, 1)[0], 120u);
  EXPECT_EQ(testing::validation_messages(), messages);
}

constexpr std::string_view kSharedSum = R"(var<workgroup> partial: array<u32, 64>;
@group(0) @binding(0) var<storage, read_write> values: array<u32>;

@compute @workgroup_size(64)
fn summed(@builtin(local_invocation_index) index: u32) {
  partial[index] = index + 1u;
  workgroupBarrier();
  if (index == 0u) {
    var sum: u32 = 0u;
    for (var i: u32 = 0u; i < 64u; i++) {
      sum += partial[i];
    }
    values[0] = sum;
  }
}
)";

// Workgroup memory and its barriers take the device scope of Vulkan's memory model.
TEST_F(WgslModules, AKernelSharesWorkgroupMemoryAcrossABarrier) {
  const std::size_t messages = testing::validation_messages();
  Kernels k = kernels(device());
  auto module = device().create_shader_module({"shared sum", kSharedSum, {}});
  ASSERT_TRUE(module.has_value()) << module.error().message();
  k.module = *module;
  auto summed = pipeline(device(), k, "summed", {});
  ASSERT_TRUE(summed.has_value()) << summed.error().message();
  run(device(), k, {*summed});
  EXPECT_EQ(testing::read_values<std::uint32_t>(device(), k.values, 1)[0], 64u * 65u / 2u);
  EXPECT_EQ(testing::validation_messages(), messages);
}

TEST_F(WgslModules, AMissingEntryPointOrOverrideIsRefused) {
  const Kernels k = kernels(device());
  struct Case {
    const char* entry;
    std::vector<ConstantEntry> constants;
    const char* detail;
  };
  const Case cases[] = {
      {"blurred",
       {},
       "compute pipeline \"blurred\": module \"two kernels\" has no compute entry "
       "point blurred"},
      {"scaled",
       {{"gain", 1.0}},
       "compute pipeline \"scaled\": no overridable constant is named "
       "gain"},
      {"scaled", {{"7", 1.0}}, "compute pipeline \"scaled\": no overridable constant is named 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    device().push_error_scope(ErrorFilter::Validation);
    const auto made = pipeline(device(), k, c.entry, c.constants);
    const auto scope = device().pop_error_scope();
    ASSERT_FALSE(made.has_value());
    ASSERT_TRUE(scope.has_value() && scope->has_value());
    EXPECT_EQ(made.error().kind, GpuError::Kind::Validation);
    EXPECT_EQ(made.error().detail, c.detail);
  }
}

}  // namespace
}  // namespace ostrel::gpu
