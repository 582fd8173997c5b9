// The device kernels' texts compile and validate, their references give WGSL's answers at
// points worked by hand, and the texts that need an enable line are refused without it.

#include "kernels.hpp"
#include "support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>

namespace ostrel::wgsl {
namespace {

using testing::kMax;
using testing::kMin;

TEST(Kernels, EveryUnitKernelCompilesAndCoversItsCases) {
  std::set<std::string> names;
  for (const testing::UnitKernel& kernel : testing::unit_kernels()) {
    SCOPED_TRACE(kernel.name);
    EXPECT_TRUE(names.insert(kernel.name).second) << "two kernels named " << kernel.name;
    ASSERT_GT(kernel.inputs_per_case, 0u);
    EXPECT_EQ(kernel.inputs.size() % kernel.inputs_per_case, 0u);
    EXPECT_GT(kernel.case_count(), 3u);
    EXPECT_EQ(kernel.expected().size(), kernel.case_count() * kernel.outputs_per_case);
    const ShaderCode code = testing::compile_valid(kernel.name, kernel.wgsl);
    ASSERT_EQ(code.entries.size(), 1u);
    EXPECT_EQ(code.entries[0].entry.workgroup_size, (std::array<std::uint32_t, 3>{64, 1, 1}));
    const SpirvModule module = testing::reflect(code, "main");
    ASSERT_NE(module.binding_named("input"), nullptr);
    ASSERT_NE(module.binding_named("output"), nullptr);
    EXPECT_EQ(module.binding_named("input")->binding, 0u);
    EXPECT_EQ(module.binding_named("output")->binding, 1u);
  }
  EXPECT_GE(names.size(), 14u);
}

float f(std::uint32_t w) {
  return std::bit_cast<float>(w);
}

TEST(Kernels, ReferencesGiveWgslArithmetic) {
  // Float remainder keeps the dividend's sign and is exact where the steps are.
  EXPECT_EQ(testing::wgsl_float_rem(-5.5f, 2.0f), -1.5f);
  EXPECT_EQ(testing::wgsl_float_rem(5.5f, -2.0f), 1.5f);
  EXPECT_EQ(testing::wgsl_float_rem(7.25f, 2.5f), 2.25f);
  // -0 - 1 * trunc(-0) is -0 - -0, which rounds to +0.
  EXPECT_FALSE(std::signbit(testing::wgsl_float_rem(-0.0f, 1.0f)));
  // Division by zero gives the dividend, remainder by zero 0; the most negative by -1 is
  // itself with remainder 0.
  EXPECT_EQ(testing::wgsl_div(7, 0), 7);
  EXPECT_EQ(testing::wgsl_rem(7, 0), 0);
  EXPECT_EQ(testing::wgsl_div(kMin, -1), kMin);
  EXPECT_EQ(testing::wgsl_rem(kMin, -1), 0);
  EXPECT_EQ(testing::wgsl_div(-7, 2), -3);
  EXPECT_EQ(testing::wgsl_rem(-7, 2), -1);
  EXPECT_EQ(testing::wgsl_div(9u, 0u), 9u);
  EXPECT_EQ(testing::wgsl_rem(9u, 0u), 0u);
  // Shift amounts are taken modulo 32.
  EXPECT_EQ(testing::wgsl_shift_left(1u, 33u), 2u);
  EXPECT_EQ(testing::wgsl_shift_left(1u, 32u), 1u);
  EXPECT_EQ(testing::wgsl_shift_right(-8, 33u), -4);
  EXPECT_EQ(testing::wgsl_shift_right(0x80000000u, 31u), 1u);
  EXPECT_EQ(testing::wgsl_shift_left(1, 31u), kMin);
}

TEST(Kernels, ReferencesGiveBinary16AndUnormValues) {
  struct Case {
    float value;
    std::uint16_t half;
  };
  const Case cases[] = {
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {65504.0f, 0x7BFF},
      {65520.0f, 0x7C00},
      {1e6f, 0x7C00},
      {5.9604645e-8f, 0x0001},
      {2.9802322e-8f, 0x0000},          // half the smallest subnormal: a tie, to even
      {8.940697e-8f, 0x0002},           // one and a half: a tie, to even
      {1.0f + 1.0f / 2048.0f, 0x3C00},  // a tie between 0x3C00 and 0x3C01
      {1.0f + 3.0f / 2048.0f, 0x3C02},  // a tie between 0x3C01 and 0x3C02
      {-0.0f, 0x8000},
      {6.1035156e-5f, 0x0400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::half_bits(c.value), c.half) << c.value;
  }
  EXPECT_EQ(testing::half_value(0x3C00), 1.0f);
  EXPECT_EQ(testing::half_value(0x0001), 5.9604645e-8f);
  EXPECT_EQ(testing::half_value(0xFBFF), -65504.0f);
  EXPECT_TRUE(std::isinf(testing::half_value(0x7C00)));
  EXPECT_EQ(testing::wgsl_pack2x16float(1.0f, -2.0f), 0xC0003C00u);
  EXPECT_EQ(testing::wgsl_unpack2x16float(0xC0003C00u), (std::array<float, 2>{1.0f, -2.0f}));
  EXPECT_EQ(testing::wgsl_unpack4x8unorm(0xFF00800Au),
            (std::array<float, 4>{10.0f / 255.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
}

TEST(Kernels, ReferencesGiveSmoothstepAndSaturation) {
  EXPECT_EQ(testing::wgsl_smoothstep(0.0f, 4.0f, 2.0f), 0.5f);
  EXPECT_EQ(testing::wgsl_smoothstep(0.0f, 4.0f, -1.0f), 0.0f);
  EXPECT_EQ(testing::wgsl_smoothstep(0.0f, 4.0f, 9.0f), 1.0f);
  EXPECT_EQ(testing::wgsl_smoothstep(0.0f, 4.0f, 1.0f), 0.15625f);  // t = 1/4: 1/16 * 5/2
  // Bounds the other way round turn the step over.
  EXPECT_EQ(testing::wgsl_smoothstep(4.0f, 0.0f, 1.0f), 0.84375f);
  EXPECT_EQ(testing::wgsl_f32_to_i32(3e9f), 2147483520);
  EXPECT_EQ(testing::wgsl_f32_to_i32(-3e9f), kMin);
  EXPECT_EQ(testing::wgsl_f32_to_i32(-1.75f), -1);
  EXPECT_EQ(testing::wgsl_f32_to_u32(-5.0f), 0u);
  EXPECT_EQ(testing::wgsl_f32_to_u32(5e9f), 4294967040u);
  EXPECT_EQ(testing::wgsl_f32_to_u32(std::numeric_limits<float>::infinity()), 4294967040u);
  EXPECT_EQ(static_cast<float>(kMax), 2147483648.0f);
}

const testing::UnitKernel& unit_kernel(std::string_view name) {
  static const std::vector<testing::UnitKernel> kernels = testing::unit_kernels();
  const auto found = std::ranges::find(kernels, name, &testing::UnitKernel::name);
  EXPECT_NE(found, kernels.end()) << "no kernel " << name;
  return found != kernels.end() ? *found : kernels.front();
}

std::string glsl_of(std::string_view text) {
  auto module = Module::read("kernel", text);
  EXPECT_TRUE(module) << module.error().message();
  if (!module) {
    return {};
  }
  auto translation = module->translate("main");
  EXPECT_TRUE(translation) << translation.error().message();
  return translation ? translation->glsl : std::string();
}

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

TEST(Kernels, UnitEdgeKernelSetsTheOneArgumentStepBesideTheFullOne) {
  // The device compares the two forms; that means something only if both are written.
  const std::string glsl = glsl_of(unit_kernel("smoothstep with edges 0 and 1").wgsl);
  EXPECT_EQ(count_of(glsl, "wgsl_smoothstep01_float("), 2u) << glsl;  // its helper and one call
  EXPECT_EQ(count_of(glsl, "wgsl_smoothstep01_vec3("), 2u) << glsl;
  EXPECT_EQ(count_of(glsl, "wgsl_smoothstep01_vec2("), 2u) << glsl;
  EXPECT_EQ(count_of(glsl, "wgsl_smoothstep_float_float("), 2u) << glsl;
  EXPECT_EQ(count_of(glsl, "wgsl_smoothstep_vec3_vec3("), 2u) << glsl;
}

TEST(Kernels, OnlyEdgesOfPlusZeroAndOneTakeTheOneArgumentStep) {
  struct Case {
    const char* edges;
    bool shortened;
  };
  const Case cases[] = {
      {"0.0, 1.0", true},
      {"0, 1", true},
      {"vec2<f32>(0.0, 0.0), vec2<f32>(1.0, 1.0)", true},
      {"vec2<f32>(0.0), vec2<f32>(2.0 - 1.0)", true},
      // x - (-0) turns -0 into +0, which the shortened form would not.
      {"-0.0, 1.0", false},
      {"0.0, 2.0", false},
      {"0.5, 1.0", false},
      {"vec2<f32>(0.0, 0.5), vec2<f32>(1.0)", false},
      {"vec2<f32>(0.0), vec2<f32>(1.0, -1.0)", false},
      {"zero, 1.0", false},  // a value the writer does not know
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edges);
    const bool vector = std::string_view(c.edges).starts_with("vec2");
    const std::string text = testing::unit_kernel_text(
        1, 1,
        fmt::format("  let x = bitcast<f32>(operand(i, 0u));\n"
                    "  let zero = bitcast<f32>(operand(i, 0u)) * 0.0;\n"
                    "  result(i, 0u, bitcast<u32>(smoothstep({}, {}){}));\n",
                    c.edges, vector ? "vec2<f32>(x)" : "x", vector ? ".y" : ""));
    const std::string glsl = glsl_of(text);
    EXPECT_EQ(glsl.find("wgsl_smoothstep01_") != std::string::npos, c.shortened) << glsl;
    EXPECT_EQ(glsl.find("wgsl_smoothstep_") != std::string::npos, !c.shortened) << glsl;
    testing::compile_valid("smoothstep edges", text);
  }
}

TEST(Kernels, RemainderIndexKernelLeavesOutOnlyTheClampsThatCannotMatter) {
  const std::string glsl = glsl_of(unit_kernel("indices by remainder").wgsl);
  EXPECT_NE(glsl.find("[_x % 4u]"), std::string::npos) << glsl;
  EXPECT_NE(glsl.find("[_x % 3u]"), std::string::npos) << glsl;
  EXPECT_NE(glsl.find("[(_x + 7u) % 1u]"), std::string::npos) << glsl;
  EXPECT_NE(glsl.find("[min(_x % 5u, 3u)]"), std::string::npos) << glsl;
  EXPECT_NE(glsl.find("[min(uint(wgsl_rem_int(int(_x), 4)), 3u)]"), std::string::npos) << glsl;
}

TEST(Kernels, OperatorKernelKeepsOnlyTheParenthesesGlslNeeds) {
  // Its WGSL puts every operation in parentheses; the GLSL leaves out those that precedence
  // makes redundant, so the device run checks that each one it left out was.
  const testing::UnitKernel& kernel = unit_kernel("operator precedence");
  const std::string glsl = glsl_of(kernel.wgsl);
  const std::size_t written = count_of(glsl, "(");
  const std::size_t source = count_of(kernel.wgsl, "(");
  EXPECT_LT(written, source * 3 / 4) << glsl;
  // Every operator the writer spells between operands is there, each several times.
  for (const char* op : {" + ", " - ", " * ", " / 3", "wgsl_rem_int(", " & ", " | ", " ^ ", " << ",
                         " >> ", " < ", " <= ", " > ", " >= ", " == ", " != ", " && ", " || "}) {
    EXPECT_GE(count_of(glsl, op), 3u) << op;
  }
  // And each nesting that needs its parentheses: a lower level inside a higher one, and the
  // right side of a level's own operator.
  EXPECT_NE(glsl.find(" - ("), std::string::npos);
  EXPECT_NE(glsl.find(" * ("), std::string::npos);
  EXPECT_NE(glsl.find("-("), std::string::npos);
}

TEST(Kernels, FrameOffsetKernelReadsEveryMemberAndElement) {
  const std::string text = testing::frame_offsets_kernel();
  testing::compile_valid("frame offsets", text);
  const std::vector<std::uint32_t> expected = testing::frame_offsets_expected();
  // 51 members, three of them arrays of 4, 4 and 8 elements.
  EXPECT_EQ(expected.size(), 51u - 3u + 16u);
  EXPECT_EQ(expected.front(), testing::frame_word(0));
  EXPECT_EQ(expected.back(), testing::frame_word(1392));
  for (std::size_t i = 1; i < expected.size(); ++i) {
    EXPECT_GT(expected[i], expected[i - 1]);
  }
  // Every word read is a normal float, so that a read through an f32 keeps it.
  for (const std::uint32_t word : expected) {
    EXPECT_TRUE(std::isnormal(f(word))) << word;
  }
}

TEST(Kernels, EnabledKernelsCompileAndAreRefusedWithoutTheirLines) {
  struct Case {
    const char* name;
    std::string (*text)(bool);
    const char* needed;
    std::uint32_t capability;  // what the module declares for the enable's types
  };
  const Case cases[] = {
      {"binding array", testing::binding_array_kernel, "binding_array",
       5307},  // non-uniform sampled images
      {"ray query", testing::ray_query_kernel, "acceleration_structure", 4472},  // RayQueryKHR
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShaderCode code = testing::compile_valid(c.name, c.text(true));
    const SpirvModule module = testing::reflect(code, "main");
    EXPECT_NE(std::ranges::find(module.capabilities, c.capability), module.capabilities.end())
        << ::testing::PrintToString(module.capabilities);
    const WgslError error = testing::refusal(c.name, c.text(false));
    EXPECT_EQ(error.kind, WgslError::Kind::NeedsEnable);
    EXPECT_NE(error.detail.find(c.needed), std::string::npos) << error.message();
  }
}

TEST(Kernels, BindingArraySlotsAreAPermutation) {
  const std::vector<std::uint32_t> slots = testing::scattered_slots();
  ASSERT_EQ(slots.size(), testing::kPictureSlots);
  std::vector<bool> seen(testing::kPictureSlots, false);
  std::uint32_t far = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    ASSERT_LT(slots[i], testing::kPictureSlots);
    EXPECT_FALSE(seen[slots[i]]) << "slot " << slots[i] << " twice";
    seen[slots[i]] = true;
    if (i > 0 && (slots[i] > slots[i - 1] + 64 || slots[i] + 64 < slots[i - 1])) {
      ++far;
    }
  }
  // Neighbouring invocations read far-apart slots, so that a wave reads many pictures.
  EXPECT_GT(far, testing::kPictureSlots * 9 / 10);
  // Every slot's texel differs from every other's in its first two bytes.
  EXPECT_NE(testing::slot_texel(1), testing::slot_texel(256));
  EXPECT_EQ(testing::slot_texel(0x1234)[0], 0x34);
  EXPECT_EQ(testing::slot_texel(0x1234)[1], 0x12);
}

TEST(Kernels, RayExpectationsCoverTheSquareAndBothTriangles) {
  std::uint32_t hits = 0;
  std::uint32_t below = 0;
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const auto expected = testing::ray_expected(x, y);
      if (expected[0] == 1.0f) {
        ++hits;
        EXPECT_EQ(expected[1], 10.0f);
        below += expected[2] == 10.0f ? 1 : 0;
      }
    }
  }
  // Columns 2 to 5 and rows 2 to 5 lie over the square; 10 of the 16 below the diagonal.
  EXPECT_EQ(hits, 16u);
  EXPECT_EQ(below, 10u);
  // The two triangles are wound the other way round from each other, seen from above.
  const auto v = testing::ray_triangles();
  auto winding = [&](std::size_t t) {
    const float* p = v.data() + t * 9;
    return (p[3] - p[0]) * (p[7] - p[1]) - (p[4] - p[1]) * (p[6] - p[0]);
  };
  EXPECT_GT(winding(0), 0.0f);
  EXPECT_LT(winding(1), 0.0f);
}

TEST(Kernels, FragmentShaderAndOverrideKernelCompile) {
  const ShaderCode picture = testing::compile_valid("picture", testing::fragment_shader());
  ASSERT_EQ(picture.entries.size(), 2u);
  EXPECT_EQ(picture.entries[0].entry.stage, Stage::Vertex);
  EXPECT_EQ(picture.entries[1].entry.stage, Stage::Fragment);
  EXPECT_TRUE(testing::fragment_discarded(16, 0));
  EXPECT_FALSE(testing::fragment_discarded(16, 16));
  EXPECT_EQ(testing::fragment_colour(0, 0)[0], 0.5f / 64.0f);
  EXPECT_EQ(testing::fragment_colour(63, 63)[0], 63.5f / 64.0f);

  const ShaderCode scaled = testing::compile_valid("scaled", testing::override_kernel());
  ASSERT_EQ(scaled.overrides.size(), 2u);
  EXPECT_EQ(scaled.overrides[0].id, 0u);
  EXPECT_EQ(scaled.overrides[1].id, 1u);
  EXPECT_EQ(scaled.overrides[1].default_bits, std::bit_cast<std::uint32_t>(0.5f));
  EXPECT_EQ(testing::override_expected(3, 2.0f, 0.5f), 6.5f);
}

}  // namespace
}  // namespace ostrel::wgsl
