// The unit kernels at the edges of WGSL's conversions and selections: select, bitcast,
// smoothstep, clamp with its bounds crossed, wrapping integer arithmetic and float-to-integer
// conversion, each with its C++ reference.

#include "kernels.hpp"

#include <algorithm>
#include <bit>
#include <limits>

namespace ostrel::wgsl::testing {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Every triple of the three lists, as words.
template <class T>
std::vector<std::uint32_t> triples(std::span<const T> a, std::span<const T> b,
                                   std::span<const T> c) {
  std::vector<std::uint32_t> words;
  for (const T& x : a) {
    for (const T& y : b) {
      for (const T& z : c) {
        words.push_back(std::bit_cast<std::uint32_t>(x));
        words.push_back(std::bit_cast<std::uint32_t>(y));
        words.push_back(std::bit_cast<std::uint32_t>(z));
      }
    }
  }
  return words;
}

void append_select(std::vector<UnitKernel>& kernels) {
  // (false value, true value, condition word): the condition is true for any word but 0.
  static constexpr std::uint32_t kValues[] = {0u, 0x80000000u, 0x3F800000u, 0x7F800000u,
                                              0xFFFFFFFFu};
  static constexpr std::uint32_t kConditions[] = {0u, 1u, 0x80000000u};
  kernels.push_back(UnitKernel{
      "select",
      unit_kernel_text(3, 4,
                       "  let f = operand(i, 0u);\n"
                       "  let t = operand(i, 1u);\n"
                       "  let c = operand(i, 2u) != 0u;\n"
                       "  result(i, 0u, select(f, t, c));\n"
                       "  result(i, 1u, bitcast<u32>(select(bitcast<f32>(f), bitcast<f32>(t), "
                       "c)));\n"
                       "  let v = select(vec2<i32>(bitcast<i32>(f), 1), vec2<i32>(bitcast<i32>(t), "
                       "2), vec2<bool>(c, !c));\n"
                       "  result(i, 2u, bitcast<u32>(v.x));\n"
                       "  result(i, 3u, bitcast<u32>(v.y));\n"),
      3, 4, triples<std::uint32_t>(kValues, kValues, kConditions), [](auto in, auto out) {
        const bool c = in[2] != 0;
        out[0] = c ? in[1] : in[0];
        out[1] = out[0];
        out[2] = out[0];
        out[3] = c ? 1u : 2u;
      }});
}

void append_bitcast(std::vector<UnitKernel>& kernels) {
  // Finite floats and integers of both signs, read as each other.
  kernels.push_back(UnitKernel{
      "bitcast",
      unit_kernel_text(1, 4,
                       "  let x = operand(i, 0u);\n"
                       "  result(i, 0u, bitcast<u32>(bitcast<i32>(x) >> 31u));\n"
                       "  result(i, 1u, bitcast<u32>(-bitcast<f32>(x)));\n"
                       "  let v = bitcast<vec2<u32>>(vec2<i32>(bitcast<i32>(x), "
                       "-bitcast<i32>(x)));\n"
                       "  result(i, 2u, v.y);\n"
                       "  result(i, 3u, bitcast<vec4<u32>>(vec4<f32>(1.0, bitcast<f32>(x), 0.0, "
                       "2.0)).y);\n"),
      1,
      4,
      {0u, 0x80000000u, 0x3F800000u, 0xBF800000u, 0x7F7FFFFFu, 0x00800000u, 0x4B000001u,
       0xC2F6E979u},
      [](auto in, auto out) {
        out[0] = as_int(in[0]) < 0 ? 0xFFFFFFFFu : 0u;
        out[1] = in[0] ^ 0x80000000u;
        out[2] = 0u - in[0];
        out[3] = in[0];
      }});
}

void append_smoothstep(std::vector<UnitKernel>& kernels) {
  // Spans that are powers of two, so that the steps are exact wherever they are computed, and
  // bounds in both orders.
  std::vector<std::uint32_t> words;
  for (const auto& [low, high] : {std::pair{0.0f, 4.0f}, std::pair{-2.0f, 2.0f},
                                  std::pair{4.0f, 0.0f}, std::pair{1.0f, 1.5f}}) {
    for (const float x : {-8.0f, -2.0f, 0.0f, 0.5f, 1.0f, 1.25f, 2.0f, 3.0f, 4.0f, 9.0f}) {
      words.insert(words.end(), {bits(low), bits(high), bits(x)});
    }
  }
  kernels.push_back(UnitKernel{
      "smoothstep at its edges",
      unit_kernel_text(3, 2,
                       "  let low = bitcast<f32>(operand(i, 0u));\n"
                       "  let high = bitcast<f32>(operand(i, 1u));\n"
                       "  let x = bitcast<f32>(operand(i, 2u));\n"
                       "  result(i, 0u, bitcast<u32>(smoothstep(low, high, x)));\n"
                       "  result(i, 1u, bitcast<u32>(smoothstep(vec2<f32>(low), vec2<f32>(high), "
                       "vec2<f32>(0.0, x)).y));\n"),
      3, 2, words, [](auto in, auto out) {
        out[0] = bits(wgsl_smoothstep(as_float(in[0]), as_float(in[1]), as_float(in[2])));
        out[1] = out[0];
      }});
}

void append_clamp(std::vector<UnitKernel>& kernels) {
  // min(max(e, low), high): with low above high the answer is high.
  static constexpr std::int32_t kInts[] = {kMin, -5, 0, 3, 9, kMax};
  kernels.push_back(UnitKernel{
      "clamp with low above high",
      unit_kernel_text(3, 3,
                       "  let e = bitcast<i32>(operand(i, 0u));\n"
                       "  let low = bitcast<i32>(operand(i, 1u));\n"
                       "  let high = bitcast<i32>(operand(i, 2u));\n"
                       "  result(i, 0u, bitcast<u32>(clamp(e, low, high)));\n"
                       "  result(i, 1u, clamp(bitcast<u32>(e), bitcast<u32>(low), "
                       "bitcast<u32>(high)));\n"
                       "  result(i, 2u, bitcast<u32>(clamp(f32(e), f32(low), f32(high))));\n"),
      3, 3, triples<std::int32_t>(kInts, kInts, kInts), [](auto in, auto out) {
        const std::int32_t e = as_int(in[0]);
        const std::int32_t low = as_int(in[1]);
        const std::int32_t high = as_int(in[2]);
        out[0] = word(std::min(std::max(e, low), high));
        out[1] = std::min(std::max(in[0], in[1]), in[2]);
        out[2] = bits(std::min(std::max(static_cast<float>(e), static_cast<float>(low)),
                               static_cast<float>(high)));
      }});
}

void append_wrapping(std::vector<UnitKernel>& kernels) {
  static constexpr std::int32_t kInts[] = {kMin, kMin + 1, -65536, -1, 0, 1, 65536, 46341, kMax};
  kernels.push_back(
      UnitKernel{"integer wrapping",
                 unit_kernel_text(2, 6,
                                  "  let a = bitcast<i32>(operand(i, 0u));\n"
                                  "  let b = bitcast<i32>(operand(i, 1u));\n"
                                  "  result(i, 0u, bitcast<u32>(a + b));\n"
                                  "  result(i, 1u, bitcast<u32>(a - b));\n"
                                  "  result(i, 2u, bitcast<u32>(a * b));\n"
                                  "  result(i, 3u, bitcast<u32>(-a));\n"
                                  "  result(i, 4u, bitcast<u32>(a) * bitcast<u32>(b));\n"
                                  "  result(i, 5u, bitcast<u32>(abs(a)));\n"),
                 2, 6, grid<std::int32_t, std::int32_t>(kInts, kInts), [](auto in, auto out) {
                   out[0] = in[0] + in[1];
                   out[1] = in[0] - in[1];
                   out[2] = in[0] * in[1];
                   out[3] = 0u - in[0];
                   out[4] = in[0] * in[1];
                   out[5] = as_int(in[0]) < 0 ? 0u - in[0] : in[0];
                 }});
}

void append_float_to_integer(std::vector<UnitKernel>& kernels) {
  // Toward zero, saturated at the ends of the range; and integers to floats, rounded to
  // nearest with ties to even.
  static constexpr float kValues[] = {-kInfinity,    -1e10f,        -2147483904.0f, -2147483648.0f,
                                      -1.5f,         -0.5f,         -0.0f,          0.5f,
                                      0.999f,        1.5f,          16777217.0f,    2147483520.0f,
                                      2147483648.0f, 4294967040.0f, 4294967296.0f,  kInfinity};
  // Integers whose f32 rounds down, rounds up on a tie to even, and is exact.
  static constexpr std::int32_t kIntegers[] = {kMax, kMin, 16777217, 16777219, -1};
  kernels.push_back(
      UnitKernel{"float-to-integer saturation",
                 unit_kernel_text(2, 4,
                                  "  let x = bitcast<f32>(operand(i, 0u));\n"
                                  "  let n = operand(i, 1u);\n"
                                  "  result(i, 0u, bitcast<u32>(i32(x)));\n"
                                  "  result(i, 1u, u32(x));\n"
                                  "  result(i, 2u, bitcast<u32>(f32(bitcast<i32>(n))));\n"
                                  "  result(i, 3u, bitcast<u32>(f32(n)));\n"),
                 2, 4, grid<float, std::int32_t>(kValues, kIntegers), [](auto in, auto out) {
                   out[0] = word(wgsl_f32_to_i32(as_float(in[0])));
                   out[1] = wgsl_f32_to_u32(as_float(in[0]));
                   out[2] = bits(static_cast<float>(as_int(in[1])));
                   out[3] = bits(static_cast<float>(in[1]));
                 }});
}

}  // namespace

void append_edge_kernels(std::vector<UnitKernel>& kernels) {
  append_select(kernels);
  append_bitcast(kernels);
  append_smoothstep(kernels);
  append_clamp(kernels);
  append_wrapping(kernels);
  append_float_to_integer(kernels);
}

}  // namespace ostrel::wgsl::testing
