// The unit kernels at the edges of WGSL's conversions and selections: select, bitcast,
// smoothstep, clamp with its bounds crossed, wrapping integer arithmetic and float-to-integer
// conversion, each with its C++ reference.

#include "kernels.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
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

// Floats where a step from x to t could differ: both zeros, subnormals, the neighbours of 0
// and 1, infinities, quiet and signalling NaNs of both signs, the largest floats, a fine walk
// over [-0.5, 1.5] and scattered bit patterns of every exponent.
std::vector<float> unit_edge_operands() {
  std::vector<float> values;
  for (const std::uint32_t word :
       {0x00000000u, 0x80000000u, 0x00000001u, 0x80000001u, 0x007FFFFFu, 0x807FFFFFu,
        0x00800000u, 0x80800000u, 0x3F800000u, 0x3F7FFFFFu, 0x3F800001u, 0xBF800000u,
        0x3F000000u, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFC00000u, 0x7FC00001u,
        0x7F800001u, 0xFF800001u, 0x7FBFFFFFu, 0x7FFFFFFFu, 0x7F7FFFFFu, 0xFF7FFFFFu}) {
    values.push_back(as_float(word));
  }
  for (int step = -512; step <= 1536; ++step) {
    values.push_back(static_cast<float>(step) / 1024.0f + 1.0f / 3.0f / 1024.0f);
  }
  std::uint32_t state = 0x2545F491u;
  for (int n = 0; n < 2048; ++n) {
    state = state * 1664525u + 1013904223u;
    values.push_back(as_float(state));
  }
  return values;
}

void append_unit_smoothstep(std::vector<UnitKernel>& kernels) {
  // smoothstep(0.0, 1.0, x) against the same call with its edges read from the buffer, which
  // the writer cannot know: the two must agree to the bit for every x, NaNs included; and the
  // value itself is WGSL's wherever x is a number.
  std::vector<std::uint32_t> words;
  const std::vector<float> values = unit_edge_operands();
  for (std::size_t n = 0; n < values.size(); ++n) {
    words.insert(words.end(), {bits(values[n]), bits(0.0f), bits(1.0f),
                               bits(values[(n * 7 + 3) % values.size()])});
  }
  kernels.push_back(UnitKernel{
      "smoothstep with edges 0 and 1",
      unit_kernel_text(
          4, 4,
          "  let x = bitcast<f32>(operand(i, 0u));\n"
          "  let low = bitcast<f32>(operand(i, 1u));\n"
          "  let high = bitcast<f32>(operand(i, 2u));\n"
          "  let unit = smoothstep(0.0, 1.0, x);\n"
          "  let general = smoothstep(low, high, x);\n"
          "  let v = vec3<f32>(x, -x, bitcast<f32>(operand(i, 3u)));\n"
          "  let unit_v = bitcast<vec3<u32>>(smoothstep(vec3<f32>(0.0), vec3<f32>(1.0), v));\n"
          "  let general_v = bitcast<vec3<u32>>(smoothstep(vec3<f32>(low), vec3<f32>(high), v));\n"
          "  let nan = (bitcast<u32>(x) & 0x7FFFFFFFu) > 0x7F800000u;\n"
          "  result(i, 0u, select(bitcast<u32>(unit), 0u, nan));\n"
          "  result(i, 1u, bitcast<u32>(unit) ^ bitcast<u32>(general));\n"
          "  let d = unit_v ^ general_v;\n"
          "  result(i, 2u, d.x | d.y | d.z);\n"
          "  let w = smoothstep(vec2<f32>(0.0, 0.0), vec2<f32>(1.0, 1.0), vec2<f32>(0.5, x));\n"
          "  result(i, 3u, bitcast<u32>(w.y) ^ bitcast<u32>(unit));\n"),
      4, 4, words, [](auto in, auto out) {
        const float x = as_float(in[0]);
        out[0] = std::isnan(x) ? 0u : bits(wgsl_smoothstep(0.0f, 1.0f, x));
        out[1] = 0u;
        out[2] = 0u;
        out[3] = 0u;
      }});
}

void append_remainder_indices(std::vector<UnitKernel>& kernels) {
  // An index that is a u32 remainder by at most the length needs no clamp; one by more, or a
  // signed one, still reads the last element when it lands past the end.
  static constexpr std::uint32_t kTable[] = {11u, 22u, 33u, 44u};
  std::vector<std::uint32_t> words;
  for (std::uint32_t x = 0; x < 64; ++x) {
    words.push_back(x);
    words.push_back(0xFFFFFFFFu - x * 0x01010101u);
  }
  kernels.push_back(
      UnitKernel{"indices by remainder",
                 unit_kernel_text(1, 6,
                                  "  let x = operand(i, 0u);\n"
                                  "  var table = array<u32, 4>(11u, 22u, 33u, 44u);\n"
                                  "  result(i, 0u, table[x % 4u]);\n"
                                  "  result(i, 1u, table[x % 3u]);\n"
                                  "  result(i, 2u, table[x % 5u]);\n"
                                  "  result(i, 3u, table[(x + 7u) % 1u]);\n"
                                  "  result(i, 4u, table[bitcast<i32>(x) % 4]);\n"
                                  "  table[x % 4u] = 99u;\n"
                                  "  result(i, 5u, table[0] + table[1] + table[2] + table[3]);\n"),
                 1, 6, words, [](auto in, auto out) {
                   const std::uint32_t x = in[0];
                   auto at = [](std::uint32_t index) { return kTable[std::min(index, 3u)]; };
                   out[0] = at(x % 4u);
                   out[1] = at(x % 3u);
                   out[2] = at(x % 5u);
                   out[3] = at((x + 7u) % 1u);
                   out[4] = at(static_cast<std::uint32_t>(as_int(x) % 4));
                   out[5] = 11u + 22u + 33u + 44u - kTable[x % 4u] + 99u;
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
  append_unit_smoothstep(kernels);
  append_remainder_indices(kernels);
  append_clamp(kernels);
  append_wrapping(kernels);
  append_float_to_integer(kernels);
}

}  // namespace ostrel::wgsl::testing
