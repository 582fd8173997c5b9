// Overrides: their ids (an @id, or else the lowest free one in declaration order), their
// defaults, the specialisation constants they become, and the values a pipeline may give.

#include "support.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace ostrel::wgsl {
namespace {

constexpr const char* kOverrides =
    "@id(3) override gain: f32 = 1.5;\n"
    "override steps: u32 = 7u;\n"
    "override enabled: bool;\n"
    "@id(0) override bias: i32 = -2;\n"
    "override spread = 2.5;\n"
    "@group(0) @binding(0) var<storage, read_write> out: array<f32>;\n"
    "@compute @workgroup_size(1)\n"
    "fn main() {\n"
    "  if (enabled) {\n"
    "    out[0] = gain * f32(steps) + f32(bias) + spread;\n"
    "  }\n"
    "}\n";

TEST(Overrides, IdsComeFromTheTextOrTheLowestFreeInDeclarationOrder) {
  auto module = Module::read("overrides", kOverrides);
  ASSERT_TRUE(module) << module.error().message();
  const auto overrides = module->overrides();
  const Override expected[] = {
      {"gain", 3, ScalarType::F32, std::bit_cast<std::uint32_t>(1.5f)},
      {"steps", 1, ScalarType::U32, 7u},
      {"enabled", 2, ScalarType::Bool, std::nullopt},
      {"bias", 0, ScalarType::I32, static_cast<std::uint32_t>(-2)},
      // An abstract default makes an f32 override.
      {"spread", 4, ScalarType::F32, std::bit_cast<std::uint32_t>(2.5f)},
  };
  ASSERT_EQ(overrides.size(), std::size(expected));
  for (std::size_t i = 0; i < overrides.size(); ++i) {
    EXPECT_EQ(overrides[i], expected[i]) << overrides[i].name;
  }
}

TEST(Overrides, EachBecomesASpecialisationConstantWithItsIdNameAndDefault) {
  const ShaderCode code = testing::compile_valid("overrides", kOverrides);
  const SpirvModule module = testing::reflect(code, "main");
  for (const Override& constant : code.overrides) {
    SCOPED_TRACE(constant.name);
    const auto found =
        std::find_if(module.spec_constants.begin(), module.spec_constants.end(),
                     [&](const SpirvSpecConstant& c) { return c.spec_id == constant.id; });
    ASSERT_NE(found, module.spec_constants.end());
    EXPECT_EQ(found->name, constant.name);
    // Without a default the pipeline must give one; the module holds zero meanwhile.
    EXPECT_EQ(found->default_bits, constant.default_bits.value_or(0));
  }
}

TEST(Overrides, AWorkgroupSizeFromAnOverrideIsSpecialisable) {
  const char* text =
      "@id(5) override width: u32 = 64u;\n"
      "@group(0) @binding(0) var<storage, read_write> out: array<u32>;\n"
      "@compute @workgroup_size(width, 2)\n"
      "fn main(@builtin(local_invocation_index) i: u32) { out[i] = i; }\n";
  const ShaderCode code = testing::compile_valid("sized", text);
  ASSERT_EQ(code.entries.size(), 1u);
  const EntryPoint& entry = code.entries[0].entry;
  EXPECT_EQ(entry.workgroup_size, (std::array<std::uint32_t, 3>{64, 2, 1}));
  EXPECT_EQ(entry.workgroup_size_override[0], 5u);
  EXPECT_FALSE(entry.workgroup_size_override[1]);
  const SpirvModule module = testing::reflect(code, "main");
  const auto found = std::find_if(module.spec_constants.begin(), module.spec_constants.end(),
                                  [](const SpirvSpecConstant& c) { return c.spec_id == 5; });
  ASSERT_NE(found, module.spec_constants.end());
  EXPECT_EQ(found->default_bits, 64u);
}

struct Conversion {
  ScalarType type;
  double value;
  std::optional<std::uint32_t> bits;  // none: refused
};

TEST(Overrides, PipelineValuesConvertAsWebGpuConvertsThem) {
  const double inf = std::numeric_limits<double>::infinity();
  const Conversion conversions[] = {
      {ScalarType::Bool, 0.0, 0u},
      {ScalarType::Bool, 2.5, 1u},
      {ScalarType::Bool, -0.0, 0u},
      {ScalarType::I32, -3.0, static_cast<std::uint32_t>(-3)},
      {ScalarType::I32, 2147483647.0, 0x7FFFFFFFu},
      {ScalarType::I32, -2147483648.0, 0x80000000u},
      {ScalarType::I32, 2147483648.0, std::nullopt},
      {ScalarType::I32, 2.5, std::nullopt},
      {ScalarType::U32, 4294967295.0, 0xFFFFFFFFu},
      {ScalarType::U32, -1.0, std::nullopt},
      {ScalarType::U32, inf, std::nullopt},
      {ScalarType::F32, 0.1, std::bit_cast<std::uint32_t>(0.1f)},
      {ScalarType::F32, -0.0, 0x80000000u},
      {ScalarType::F32, 1e39, std::nullopt},
      {ScalarType::F32, std::nan(""), std::nullopt},
  };
  for (const Conversion& row : conversions) {
    SCOPED_TRACE(row.value);
    const Override constant{"gain", 0, row.type, std::nullopt};
    auto bits = override_bits("tone map", constant, row.value);
    if (row.bits) {
      ASSERT_TRUE(bits) << bits.error().message();
      EXPECT_EQ(*bits, *row.bits);
    } else {
      ASSERT_FALSE(bits);
      EXPECT_EQ(bits.error().label, "tone map");
      EXPECT_NE(bits.error().detail.find("the override gain takes"), std::string::npos)
          << bits.error().detail;
    }
  }
}

TEST(Overrides, TwoOverridesCannotShareAnId) {
  const char* text = "@id(1) override a: f32 = 1.0;\n@id(1) override b: f32 = 2.0;\n";
  const WgslError error = testing::refusal("ids", text);
  EXPECT_EQ(error.kind, WgslError::Kind::Redeclared);
  EXPECT_EQ(error.detail, "two overrides take the @id 1");
  EXPECT_EQ(error.line, 2u);
}

}  // namespace
}  // namespace ostrel::wgsl
