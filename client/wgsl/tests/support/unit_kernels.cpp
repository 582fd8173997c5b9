// The table of unit kernels: each WGSL function under test, the grid of operands it runs
// over and the C++ reference of its answers.

#include "kernels.hpp"

#include <fmt/format.h>

#include <bit>
#include <bitset>
#include <limits>

namespace ostrel::wgsl::testing {

std::vector<UnitKernel> unit_kernels() {
  std::vector<UnitKernel> kernels;
  {
    static constexpr float kValues[] = {-1e10f, -7.5f, -5.5f, -3.0f, -2.5f, -1.0f,   -0.75f,
                                        -0.0f,  0.0f,  0.25f, 1.0f,  2.0f,  2.5f,    3.0f,
                                        5.5f,   7.25f, 1e10f, 1e-5f, 0.1f,  123.456f};
    static constexpr float kDivisors[] = {-1e10f, -7.5f, -3.0f, -1.0f, -0.75f, 0.25f,
                                          1.0f,   2.0f,  2.5f,  5.5f,  1e-5f,  1e10f};
    kernels.push_back(
        UnitKernel{"float remainder",
                   unit_kernel_text(2, 1,
                                    "  result(i, 0u, bitcast<u32>(bitcast<f32>(operand(i, 0u)) % "
                                    "bitcast<f32>(operand(i, 1u))));\n"),
                   2, 1, grid<float, float>(kValues, kDivisors), [](auto in, auto out) {
                     out[0] = bits(wgsl_float_rem(as_float(in[0]), as_float(in[1])));
                   }});
  }
  {
    static constexpr std::int32_t kA[] = {kMin, kMin + 1, -7, -2, -1, 0, 1, 2, 7, kMax};
    static constexpr std::int32_t kB[] = {kMin, -7, -2, -1, 0, 1, 2, 7, kMax};
    kernels.push_back(UnitKernel{"i32 division and remainder",
                                 unit_kernel_text(2, 2,
                                                  "  let a = bitcast<i32>(operand(i, 0u));\n"
                                                  "  let b = bitcast<i32>(operand(i, 1u));\n"
                                                  "  result(i, 0u, bitcast<u32>(a / b));\n"
                                                  "  result(i, 1u, bitcast<u32>(a % b));\n"),
                                 2, 2, grid<std::int32_t, std::int32_t>(kA, kB),
                                 [](auto in, auto out) {
                                   out[0] = word(wgsl_div(as_int(in[0]), as_int(in[1])));
                                   out[1] = word(wgsl_rem(as_int(in[0]), as_int(in[1])));
                                 }});
  }
  {
    // Divisors the text spells: those that need none of WGSL's care and 0 and -1, which do.
    static constexpr std::int32_t kA[] = {kMin, -7, -1, 0, 5, kMax};
    kernels.push_back(UnitKernel{
        "division by constants",
        unit_kernel_text(1, 8,
                         "  let a = bitcast<i32>(operand(i, 0u));\n"
                         "  result(i, 0u, bitcast<u32>(a / 3));\n"
                         "  result(i, 1u, bitcast<u32>(a % -3));\n"
                         "  result(i, 2u, bitcast<u32>(a / -1));\n"
                         "  result(i, 3u, bitcast<u32>(a % -1));\n"
                         "  result(i, 4u, bitcast<u32>(a / 0));\n"
                         "  result(i, 5u, bitcast<u32>((vec2<i32>(a) % vec2<i32>(4, 0)).y));\n"
                         "  result(i, 6u, bitcast<u32>(a) / 7u);\n"
                         "  result(i, 7u, bitcast<u32>(a) % 0u);\n"),
        1, 8, std::vector<std::uint32_t>(std::begin(kA), std::end(kA)), [](auto in, auto out) {
          const std::int32_t a = as_int(in[0]);
          out[0] = word(wgsl_div(a, 3));
          out[1] = word(wgsl_rem(a, -3));
          out[2] = word(wgsl_div(a, -1));
          out[3] = word(wgsl_rem(a, -1));
          out[4] = word(wgsl_div(a, 0));
          out[5] = word(wgsl_rem(a, 0));
          out[6] = wgsl_div(in[0], 7u);
          out[7] = wgsl_rem(in[0], 0u);
        }});
  }
  {
    static constexpr std::uint32_t kA[] = {0, 1, 2, 7, 0x80000000u, 0xFFFFFFFFu};
    kernels.push_back(UnitKernel{"u32 division and remainder",
                                 unit_kernel_text(2, 2,
                                                  "  let a = operand(i, 0u);\n"
                                                  "  let b = operand(i, 1u);\n"
                                                  "  result(i, 0u, a / b);\n"
                                                  "  result(i, 1u, a % b);\n"),
                                 2, 2, grid<std::uint32_t, std::uint32_t>(kA, kA),
                                 [](auto in, auto out) {
                                   out[0] = wgsl_div(in[0], in[1]);
                                   out[1] = wgsl_rem(in[0], in[1]);
                                 }});
  }
  {
    static constexpr std::uint32_t kX[] = {1, 7, 0x12345678u, 0x80000000u, 0xFFFFFFFFu};
    static constexpr std::uint32_t kS[] = {0, 1, 31, 32, 33, 63, 64, 0xFFFFFFFFu};
    kernels.push_back(
        UnitKernel{"shifts by 31, 32 and 33",
                   unit_kernel_text(2, 4,
                                    "  let x = operand(i, 0u);\n"
                                    "  let s = operand(i, 1u);\n"
                                    "  result(i, 0u, bitcast<u32>(bitcast<i32>(x) << s));\n"
                                    "  result(i, 1u, bitcast<u32>(bitcast<i32>(x) >> s));\n"
                                    "  result(i, 2u, x << s);\n"
                                    "  result(i, 3u, x >> s);\n"),
                   2, 4, grid<std::uint32_t, std::uint32_t>(kX, kS), [](auto in, auto out) {
                     out[0] = word(wgsl_shift_left(as_int(in[0]), in[1]));
                     out[1] = word(wgsl_shift_right(as_int(in[0]), in[1]));
                     out[2] = wgsl_shift_left(in[0], in[1]);
                     out[3] = wgsl_shift_right(in[0], in[1]);
                   }});
  }
  {
    // Values binary16 holds exactly, so that any rounding gives them back.
    static constexpr float kValues[] = {0.0f,          -0.0f,    1.0f,      -2.0f,
                                        0.5f,          65504.0f, -65504.0f, 5.9604645e-8f,
                                        6.1035156e-5f, 1.5f,     3.140625f, -0.333251953125f};
    static constexpr float kOthers[] = {1024.0f, -0.0f, 0.5f, 5.9604645e-8f, -65504.0f};
    kernels.push_back(UnitKernel{
        "pack2x16float",
        unit_kernel_text(2, 1,
                         "  result(i, 0u, pack2x16float(vec2<f32>(bitcast<f32>(operand(i, 0u)), "
                         "bitcast<f32>(operand(i, 1u)))));\n"),
        2, 1, grid<float, float>(kValues, kOthers),
        [](auto in, auto out) { out[0] = wgsl_pack2x16float(as_float(in[0]), as_float(in[1])); }});
  }
  {
    static constexpr std::uint16_t kHalves[] = {0x0000, 0x8000, 0x3C00, 0xC000, 0x0001, 0x03FF,
                                                0x0400, 0x7BFF, 0xFBFF, 0x3555, 0x1234, 0x5678};
    std::vector<std::uint32_t> words;
    for (const std::uint16_t low : kHalves) {
      for (const std::uint16_t high : {std::uint16_t{0x3C00}, std::uint16_t{0x8001}, low}) {
        words.push_back(static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16));
      }
    }
    kernels.push_back(UnitKernel{"unpack2x16float",
                                 unit_kernel_text(1, 2,
                                                  "  let v = unpack2x16float(operand(i, 0u));\n"
                                                  "  result(i, 0u, bitcast<u32>(v.x));\n"
                                                  "  result(i, 1u, bitcast<u32>(v.y));\n"),
                                 1, 2, words, [](auto in, auto out) {
                                   const auto v = wgsl_unpack2x16float(in[0]);
                                   out[0] = bits(v[0]);
                                   out[1] = bits(v[1]);
                                 }});
  }
  {
    kernels.push_back(UnitKernel{"unpack4x8unorm",
                                 unit_kernel_text(1, 4,
                                                  "  let v = unpack4x8unorm(operand(i, 0u));\n"
                                                  "  result(i, 0u, bitcast<u32>(v.x));\n"
                                                  "  result(i, 1u, bitcast<u32>(v.y));\n"
                                                  "  result(i, 2u, bitcast<u32>(v.z));\n"
                                                  "  result(i, 3u, bitcast<u32>(v.w));\n"),
                                 1,
                                 4,
                                 {0u, 0xFFFFFFFFu, 0x01020304u, 0x80FF7F01u, 0x00FF00FFu,
                                  0x12345678u, 0xDEADBEEFu, 0x7F808182u},
                                 [](auto in, auto out) {
                                   const auto v = wgsl_unpack4x8unorm(in[0]);
                                   for (std::size_t c = 0; c < 4; ++c) {
                                     out[c] = bits(v[c]);
                                   }
                                 }});
  }
  {
    kernels.push_back(UnitKernel{
        "countOneBits",
        unit_kernel_text(1, 3,
                         "  let x = operand(i, 0u);\n"
                         "  result(i, 0u, countOneBits(x));\n"
                         "  result(i, 1u, bitcast<u32>(countOneBits(bitcast<i32>(x))));\n"
                         "  result(i, 2u, countOneBits(vec2<u32>(x, ~x)).y);\n"),
        1,
        3,
        {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0x12345678u, 0xF0F0F0F0u, 0x55555555u, 0x7FFFFFFFu},
        [](auto in, auto out) {
          out[0] = static_cast<std::uint32_t>(std::popcount(in[0]));
          out[1] = out[0];
          out[2] = static_cast<std::uint32_t>(std::popcount(~in[0]));
        }});
  }
  append_edge_kernels(kernels);
  append_operator_kernels(kernels);
  return kernels;
}

}  // namespace ostrel::wgsl::testing
