// Records in uniform and storage blocks keep WGSL's byte offsets in the compiled module (the
// processor writes them byte for byte), and a record GLSL would lay out otherwise is refused.

#include "frame_block.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::wgsl {
namespace {

// The offsets of a compiled struct's members, by name.
std::vector<std::uint32_t> offsets_of(const SpirvStruct& s) {
  std::vector<std::uint32_t> offsets;
  for (const SpirvMember& member : s.members) {
    offsets.push_back(member.offset.value_or(0xFFFFFFFF));
  }
  return offsets;
}

struct Fixture {
  const char* name;
  // Declarations before the var; the var reads `data: T` in the given space.
  const char* structs;
  const char* var;
  // The compiled struct to look at ("" for the var's own block) and its offsets, worked out
  // from WGSL's rules.
  const char* record;
  std::vector<std::uint32_t> offsets;
  // An array type to check: the member of `record` holding it, and its stride.
  int array_member = -1;
  std::uint32_t stride = 0;
};

const Fixture kFixtures[] = {
    // A vec3 aligns to 16 but takes 12 bytes, so a scalar after it sits at 12.
    {"vec3 then scalar, storage",
     "struct A { p: vec3<f32>, s: f32, q: vec2<f32>, r: u32 }\n",
     "@group(0) @binding(0) var<storage, read> data: A;",
     "",
     {0, 12, 16, 24}},
    {"vec3 then scalar, uniform",
     "struct A { p: vec3<f32>, s: f32, q: vec2<f32>, r: u32 }\n",
     "@group(0) @binding(0) var<uniform> data: A;",
     "",
     {0, 12, 16, 24}},
    // An array of vec3 steps 16 bytes: three take 48.
    {"array of vec3",
     "struct B { points: array<vec3<f32>, 3>, tail: f32 }\n",
     "@group(0) @binding(0) var<uniform> data: B;",
     "",
     {0, 48},
     0,
     16},
    // A nested record aligns to its largest member (8 for vec2) in storage, and the vec3
    // after its 16 bytes rounds up to 32.
    {"nested record, storage",
     "struct Inner { a: vec2<f32>, b: f32 }\n"
     "struct Outer { x: f32, inner: Inner, y: vec3<f32>, z: f32 }\n",
     "@group(0) @binding(0) var<storage, read_write> data: Outer;",
     "",
     {0, 8, 32, 44}},
    {"nested record's own offsets",
     "struct Inner { a: vec2<f32>, b: f32 }\n"
     "struct Outer { x: f32, inner: Inner, y: vec3<f32>, z: f32 }\n",
     "@group(0) @binding(0) var<storage, read_write> data: Outer;",
     "Inner",
     {0, 8}},
    // A runtime-sized array of records after a count: the records align to 16 (their vec3)
    // and each takes 24 + 4 rounded to 16, 32 bytes.
    {"runtime array of records",
     "struct A { p: vec3<f32>, s: f32, q: vec2<f32>, r: u32 }\n"
     "struct Items { count: u32, items: array<A> }\n",
     "@group(0) @binding(0) var<storage, read> data: Items;",
     "",
     {0, 16},
     1,
     32},
    {"matrices in storage",
     "struct M { a: mat3x3<f32>, b: f32, c: mat2x2<f32>, d: vec2<f32> }\n",
     "@group(0) @binding(0) var<storage, read> data: M;",
     "",
     {0, 48, 56, 72}},
};

TEST(Layout, RecordsKeepTheirWgslOffsetsInTheCompiledBlocks) {
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.name);
    const std::string text = std::string(fixture.structs) + fixture.var +
                             "\n@compute @workgroup_size(1)\nfn main() { _ = data; }\n";
    // `_ = data` would load a runtime-sized record whole; read its count instead.
    std::string source = text;
    if (std::string(fixture.structs).find("array<A>") != std::string::npos) {
      source = std::string(fixture.structs) + fixture.var +
               "\n@compute @workgroup_size(1)\nfn main() { _ = data.count + data.items[1].r; }\n";
    }
    const ShaderCode code = testing::compile_valid(fixture.name, source);
    const SpirvModule module = testing::reflect(code, "main");
    const SpirvStruct* record = nullptr;
    if (std::string(fixture.record).empty()) {
      const SpirvBinding* binding = module.binding_named("data");
      ASSERT_NE(binding, nullptr);
      record = module.struct_with_id(binding->type);
    } else {
      record = module.struct_named(fixture.record);
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(offsets_of(*record), fixture.offsets);
    if (fixture.array_member >= 0) {
      const auto member = static_cast<std::size_t>(fixture.array_member);
      ASSERT_LT(member, record->members.size());
      EXPECT_EQ(module.array_stride(record->members[member].type), fixture.stride);
    }
  }
}

TEST(Layout, TheFrameBlockKeepsItsPublishedOffsets) {
  const std::string text = testing::frame_struct() +
                           "@group(0) @binding(0) var<uniform> frame: Frame;\n"
                           "@group(0) @binding(1) var<storage, read_write> out: array<vec4<f32>>;\n"
                           "@compute @workgroup_size(1)\n"
                           "fn main() { out[0] = frame.camera + frame.rain_ground; }\n";
  const ShaderCode code = testing::compile_valid("frame", text);
  const SpirvModule module = testing::reflect(code, "main");
  const SpirvBinding* binding = module.binding_named("frame");
  ASSERT_NE(binding, nullptr);
  const SpirvStruct* block = module.struct_with_id(binding->type);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->members.size(), std::size(testing::kFrameMembers));
  for (std::size_t m = 0; m < block->members.size(); ++m) {
    EXPECT_EQ(block->members[m].name, testing::kFrameMembers[m].name);
    EXPECT_EQ(block->members[m].offset, testing::kFrameMembers[m].offset)
        << testing::kFrameMembers[m].name;
  }
  // The last member is a vec4: the block ends at 1,408 bytes.
  EXPECT_EQ(*block->members.back().offset + 16, testing::kFrameSize);
  EXPECT_EQ(module.array_stride(block->members[15].type), 64u);  // the cascades' matrices
  EXPECT_EQ(module.array_stride(block->members[38].type), 16u);  // the umbrae
}

struct Different {
  const char* name;
  const char* text;
  const char* marker;
  const char* detail;
};

const Different kDifferent[] = {
    // std140 steps every array element 16 bytes; WGSL packs f32s 4 apart.
    {"scalars in a uniform array",
     "struct U { weights: array<f32, 4> }\n@group(0) @binding(0) var<uniform> u: U;\n", "u: U",
     "an array of f32 steps 4 bytes in WGSL but 16 in the std140 block of u"},
    // std140 gives each column of a mat2x2 16 bytes; WGSL 8.
    {"a mat2x2 in a uniform",
     "struct U { m: mat2x2<f32>, t: f32 }\n@group(0) @binding(0) var<uniform> u: U;\n", "t: f32",
     "the member t of U lies at byte 16 in WGSL but at byte 32 in the std140 block of u"},
    // std140 aligns a nested record to 16.
    {"a record at 8 in a uniform",
     "struct Inner { a: vec2<f32> }\nstruct U { x: f32, inner: Inner }\n"
     "@group(0) @binding(0) var<uniform> u: U;\n",
     "inner: Inner",
     "the member inner of U lies at byte 8 in WGSL but at byte 16 in the std140 block of u"},
};

TEST(Layout, ARecordGlslWouldLayOutOtherwiseIsRefusedAtTranslation) {
  for (const Different& row : kDifferent) {
    SCOPED_TRACE(row.name);
    const std::string text =
        std::string(row.text) + "@compute @workgroup_size(1)\nfn main() { _ = u; }\n";
    auto module = Module::read(row.name, text);
    ASSERT_TRUE(module) << module.error().message();
    auto translation = module->translate("main");
    ASSERT_FALSE(translation);
    const auto [line, column] = testing::place_of(text, row.marker);
    EXPECT_EQ(translation.error().kind, WgslError::Kind::Layout);
    EXPECT_EQ(translation.error().line, line);
    EXPECT_EQ(translation.error().column, column);
    EXPECT_EQ(translation.error().detail, row.detail);
  }
}

TEST(Layout, ARecordOnlyAnotherEntryPointReachesIsNotChecked) {
  // The uniform below would be refused, but the entry point translated never reads it.
  const std::string text =
      "struct U { weights: array<f32, 4> }\n@group(0) @binding(0) var<uniform> u: U;\n"
      "@group(0) @binding(1) var<storage, read_write> out: array<u32>;\n"
      "@compute @workgroup_size(1)\nfn reads() { _ = u; }\n"
      "@compute @workgroup_size(1)\nfn writes() { out[0] = 1u; }\n";
  auto module = Module::read("two", text);
  ASSERT_TRUE(module) << module.error().message();
  EXPECT_FALSE(module->translate("reads"));
  auto writes = module->translate("writes");
  ASSERT_TRUE(writes) << writes.error().message();
  auto words = thread_compiler().compile("two", *writes);
  ASSERT_TRUE(words) << words.error().message();
  auto reflected = reflect_spirv("two", *words);
  ASSERT_TRUE(reflected);
  ASSERT_EQ(reflected->bindings.size(), 1u);
  EXPECT_EQ(reflected->bindings[0].binding, 1u);
}

}  // namespace
}  // namespace ostrel::wgsl
