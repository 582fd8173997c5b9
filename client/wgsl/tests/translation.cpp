// Translation: each entry point's module holds only what it reaches, carries its WGSL name,
// stage and workgroup size, and a storage buffer named for reading by address becomes its
// 16-byte record.

#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ostrel::wgsl {
namespace {

constexpr std::string_view kTwoKernels = R"(override gain: f32 = 2.0;
override bias: f32 = 1.0;
@group(0) @binding(0) var<storage, read_write> left: array<f32>;
@group(0) @binding(1) var<storage, read_write> right: array<f32>;
@group(1) @binding(0) var<uniform> scale: vec4<f32>;

fn gained(v: f32) -> f32 { return v * gain; }
fn biased(v: f32) -> f32 { return v + bias; }

@compute @workgroup_size(8, 4, 2)
fn first(@builtin(local_invocation_index) i: u32) {
  left[i] = gained(left[i]) * scale.x;
}

@compute @workgroup_size(64)
fn second(@builtin(global_invocation_id) id: vec3<u32>) {
  right[id.x] = biased(right[id.x]);
}
)";

std::vector<std::string> binding_names(const SpirvModule& module) {
  std::vector<std::string> names;
  for (const SpirvBinding& b : module.bindings) {
    names.push_back(b.name);
  }
  std::ranges::sort(names);
  return names;
}

std::vector<std::string> constant_names(const SpirvModule& module) {
  std::vector<std::string> names;
  for (const SpirvSpecConstant& c : module.spec_constants) {
    names.push_back(c.name);
  }
  std::ranges::sort(names);
  return names;
}

TEST(Translation, EachEntryPointHoldsOnlyWhatItReaches) {
  const ShaderCode code = testing::compile_valid("two kernels", kTwoKernels);
  ASSERT_EQ(code.entries.size(), 2u);
  const SpirvModule first = testing::reflect(code, "first");
  const SpirvModule second = testing::reflect(code, "second");
  EXPECT_EQ(binding_names(first), (std::vector<std::string>{"left", "scale"}));
  EXPECT_EQ(binding_names(second), (std::vector<std::string>{"right"}));
  EXPECT_EQ(constant_names(first), (std::vector<std::string>{"gain"}));
  EXPECT_EQ(constant_names(second), (std::vector<std::string>{"bias"}));
  const SpirvBinding* scale = first.binding_named("scale");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->set, 1u);
  EXPECT_EQ(scale->binding, 0u);

  auto module = Module::read("two kernels", kTwoKernels);
  ASSERT_TRUE(module);
  auto translation = module->translate("first");
  ASSERT_TRUE(translation);
  EXPECT_EQ(translation->glsl.find("biased"), std::string::npos);
  EXPECT_NE(translation->glsl.find("gained"), std::string::npos);
}

TEST(Translation, ModulesCarryTheirWgslNamesStagesAndWorkgroupSizes) {
  const std::string text = std::string(kTwoKernels) + R"(
@vertex
fn lift(@builtin(vertex_index) v: u32) -> @builtin(position) vec4<f32> {
  return vec4<f32>(f32(v), 0.0, 0.0, 1.0);
}
@fragment
fn paint() -> @location(0) vec4<f32> { return vec4<f32>(1.0); }
)";
  const ShaderCode code = testing::compile_valid("four stages", text);
  struct Expected {
    const char* name;
    Stage stage;
    std::uint32_t model;
    std::array<std::uint32_t, 3> size;
  };
  const Expected expected[] = {
      {"first", Stage::Compute, 5, {8, 4, 2}},
      {"second", Stage::Compute, 5, {64, 1, 1}},
      {"lift", Stage::Vertex, 0, {1, 1, 1}},
      {"paint", Stage::Fragment, 4, {1, 1, 1}},
  };
  ASSERT_EQ(code.entries.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    const EntryCode& entry = code.entries[i];
    EXPECT_EQ(entry.entry.name, expected[i].name);
    EXPECT_EQ(entry.entry.stage, expected[i].stage);
    EXPECT_EQ(entry.entry.workgroup_size, expected[i].size);
    const SpirvModule module = testing::reflect(code, expected[i].name);
    ASSERT_EQ(module.entry_points.size(), 1u);
    EXPECT_EQ(module.entry_points[0].name, expected[i].name);
    EXPECT_EQ(module.entry_points[0].execution_model, expected[i].model);
    if (expected[i].stage == Stage::Compute) {
      for (std::size_t d = 0; d < 3; ++d) {
        EXPECT_EQ(module.entry_points[0].local_size[d], expected[i].size[d]);
      }
    }
  }
}

TEST(Translation, EnableLinesBecomeTheirExtensions) {
  const std::string text = std::string(kRayQueryEnable) +
                           "\n@group(0) @binding(0) var scene: acceleration_structure;\n"
                           "@group(0) @binding(1) var<storage, read_write> out: array<u32>;\n"
                           "@compute @workgroup_size(1)\n"
                           "fn main() {\n"
                           "  var q: ray_query;\n"
                           "  rayQueryInitialize(&q, scene, RayDesc(0u, 0xFFu, 0.0, 1.0, "
                           "vec3<f32>(0.0), vec3<f32>(0.0, 0.0, 1.0)));\n"
                           "  out[0] = u32(rayQueryProceed(&q));\n"
                           "}\n";
  auto module = Module::read("rays", text);
  ASSERT_TRUE(module) << module.error().message();
  auto translation = module->translate("main");
  ASSERT_TRUE(translation) << translation.error().message();
  EXPECT_EQ(translation->glsl.find("ostrel_ray_query"), std::string::npos);
  EXPECT_NE(translation->glsl.find("#extension GL_EXT_ray_query : require"), std::string::npos);
  testing::compile_valid("rays", text);
}

TEST(Translation, ABufferReadByAddressBecomesItsSixteenByteRecord) {
  const std::string text =
      "struct Cell { height: f32, flags: u32 }\n"
      "struct Cells { count: u32, cells: array<Cell> }\n"
      "@group(0) @binding(2) var<storage, read> land: Cells;\n"
      "@group(0) @binding(3) var<storage, read> heights: array<f32>;\n"
      "@group(0) @binding(4) var<storage, read_write> out: array<f32>;\n"
      "@compute @workgroup_size(64)\n"
      "fn main(@builtin(global_invocation_id) id: vec3<u32>) {\n"
      "  out[id.x] = land.cells[id.x].height + heights[id.x] + f32(arrayLength(&land.cells));\n"
      "}\n";
  TranslateOptions options;
  options.by_address = {{0, 2}, {0, 3}};
  const ShaderCode code = testing::compile_valid("land", text, options);
  const SpirvModule module = testing::reflect(code, "main");
  // PhysicalStorageBufferAddresses.
  EXPECT_NE(std::ranges::find(module.capabilities, 5347u), module.capabilities.end());
  for (const char* name : {"land", "heights"}) {
    SCOPED_TRACE(name);
    const SpirvBinding* binding = module.binding_named(name);
    ASSERT_NE(binding, nullptr);
    const SpirvStruct* record = module.struct_with_id(binding->type);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->members.size(), 2u);
    EXPECT_EQ(record->members[0].offset, 0u);
    EXPECT_EQ(record->members[1].offset, 8u);
  }
  // The buffer not named keeps its descriptor.
  const SpirvBinding* out = module.binding_named("out");
  ASSERT_NE(out, nullptr);
  const SpirvStruct* block = module.struct_with_id(out->type);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->members.size(), 1u);
}

}  // namespace
}  // namespace ostrel::wgsl
