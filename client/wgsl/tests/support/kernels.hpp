#pragma once

// The kernels the front end's device tests run, with the C++ that says what each must give.
//
// A unit kernel is a one-dispatch compute harness: `input` holds every case's operands as
// 32-bit words, one invocation per case runs the WGSL function under test on operands it
// loads (so that the device, not the front end, does the arithmetic) and writes its results
// as words to `output`; the reference gives the same words on the processor. A device run
// compares the two bit for bit. The other kernels (the frame block's offsets, overrides, the
// binding array, ray queries and the fragment picture) carry their own expected values.

#include <fmt/format.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::wgsl::testing {

struct UnitKernel {
  std::string name;
  // Binding 0: `input`, read-only storage of u32; binding 1: `output`, read_write storage of
  // u32; one invocation per case, 64 a workgroup.
  std::string wgsl;
  std::uint32_t inputs_per_case = 0;
  std::uint32_t outputs_per_case = 0;
  std::vector<std::uint32_t> inputs;
  // One case's results from its operands.
  std::function<void(std::span<const std::uint32_t>, std::span<std::uint32_t>)> reference;

  std::uint32_t case_count() const {
    return static_cast<std::uint32_t>(inputs.size()) / inputs_per_case;
  }
  // Workgroups of 64 to dispatch.
  std::uint32_t workgroups() const { return (case_count() + 63) / 64; }
  // Every case's results, as the output buffer must hold them.
  std::vector<std::uint32_t> expected() const;
};

// Float remainder of both signs, integer division and remainder by zero and of the most
// negative i32 by -1, shifts by 31, 32 and 33, pack2x16float and unpack2x16float,
// unpack4x8unorm, countOneBits, select, bitcast, smoothstep at its edges, clamp with low above
// high, integer wrapping and float-to-integer saturation.
std::vector<UnitKernel> unit_kernels();

// Words and the values they hold.
inline constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
inline std::uint32_t bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}
inline float as_float(std::uint32_t w) {
  return std::bit_cast<float>(w);
}
inline std::int32_t as_int(std::uint32_t w) {
  return static_cast<std::int32_t>(w);
}
inline std::uint32_t word(std::int32_t i) {
  return static_cast<std::uint32_t>(i);
}

// A unit kernel's text: `operand(i, k)` reads case i's k-th input word and `result(i, k, v)`
// writes its k-th output word, for `in` inputs and `out` outputs a case.
inline std::string unit_kernel_text(std::uint32_t in, std::uint32_t out, std::string_view body) {
  return fmt::format(
      "@group(0) @binding(0) var<storage, read> input: array<u32>;\n"
      "@group(0) @binding(1) var<storage, read_write> output: array<u32>;\n"
      "\n"
      "fn operand(i: u32, k: u32) -> u32 {{ return input[{0}u * i + k]; }}\n"
      "fn result(i: u32, k: u32, value: u32) {{ output[{1}u * i + k] = value; }}\n"
      "\n"
      "@compute @workgroup_size(64)\n"
      "fn main(@builtin(global_invocation_id) id: vec3<u32>) {{\n"
      "  let i = id.x;\n"
      "  if (i >= arrayLength(&input) / {0}u) {{\n"
      "    return;\n"
      "  }}\n"
      "{2}"
      "}}\n",
      in, out, body);
}

// Every pair of the two lists, as words.
template <class A, class B>
inline std::vector<std::uint32_t> grid(std::span<const A> a, std::span<const B> b) {
  std::vector<std::uint32_t> words;
  for (const A& x : a) {
    for (const B& y : b) {
      words.push_back(std::bit_cast<std::uint32_t>(x));
      words.push_back(std::bit_cast<std::uint32_t>(y));
    }
  }
  return words;
}

// The kernels past the arithmetic ones: select, bitcast, smoothstep, clamp, wrapping and
// float-to-integer conversion.
void append_edge_kernels(std::vector<UnitKernel>& kernels);

// Expressions over every i32 operator written between its operands, nested at random.
void append_operator_kernels(std::vector<UnitKernel>& kernels);

// WGSL's answers, in C++.
float wgsl_float_rem(float a, float b);
std::int32_t wgsl_div(std::int32_t a, std::int32_t b);
std::int32_t wgsl_rem(std::int32_t a, std::int32_t b);
std::uint32_t wgsl_div(std::uint32_t a, std::uint32_t b);
std::uint32_t wgsl_rem(std::uint32_t a, std::uint32_t b);
std::int32_t wgsl_shift_left(std::int32_t a, std::uint32_t b);
std::int32_t wgsl_shift_right(std::int32_t a, std::uint32_t b);
std::uint32_t wgsl_shift_left(std::uint32_t a, std::uint32_t b);
std::uint32_t wgsl_shift_right(std::uint32_t a, std::uint32_t b);
// Round to nearest, ties to even, as IEEE binary16.
std::uint16_t half_bits(float value);
float half_value(std::uint16_t bits);
std::uint32_t wgsl_pack2x16float(float x, float y);
std::array<float, 2> wgsl_unpack2x16float(std::uint32_t word);
std::array<float, 4> wgsl_unpack4x8unorm(std::uint32_t word);
float wgsl_smoothstep(float low, float high, float x);
std::int32_t wgsl_f32_to_i32(float value);
std::uint32_t wgsl_f32_to_u32(float value);

// The frame block with the word at each byte offset holding frame_word(offset), a normal
// float's pattern: the kernel copies each member's first word (and each array element's) to
// `output`, which then holds the words of the members' offsets.
std::uint32_t frame_word(std::uint32_t offset);
std::string frame_offsets_kernel();
std::vector<std::uint32_t> frame_offsets_expected();

// A record of a vec3 followed by a scalar, a nested struct, an array of vec3 and vectors
// after scalars, read whole from a uniform and a storage buffer that each hold
// frame_word(offset) at every offset. `output` holds, for the uniform and then the storage
// copy, the words at kRecordOffsets[0..9]; then the uniform's and the storage's `end`.
inline constexpr std::uint32_t kRecordSize = 128;
// By WGSL's rules: x 0; inner 16 (a 16, b 28, c 32); points 48, stride 16 (points[2].z at
// 88); tail 96; pair 104 (pair.y at 108); last 112; end 124; the record 128 bytes.
inline constexpr std::uint32_t kRecordOffsets[] = {0, 16, 28, 32, 48, 64, 88, 96, 108, 112};
inline constexpr std::uint32_t kRecordEnd = 124;
std::string record_offsets_kernel();

// One text built twice: `output[i] = f32(i) * factor + bias` with the override `factor` (@id
// 0) and `bias` (no @id, default 0.5).
std::string override_kernel();
float override_expected(std::uint32_t i, float factor, float bias);

// 16,384 one-texel pictures, slot s holding slot_texel(s); `slots` names a picture for each
// invocation in a scattered order, and `output[i]` is the texel of picture slots[i].
inline constexpr std::uint32_t kPictureSlots = 16384;
std::string binding_array_kernel(bool with_enable);
std::array<std::uint8_t, 4> slot_texel(std::uint32_t slot);
std::vector<std::uint32_t> scattered_slots();

// Rays straight down from z = 10 at (x - 1.5, y - 1.75) for an 8 × 8 grid onto a square of
// two triangles at z = 0 over x and y in [0, 4], not opaque, split along x = y (never on a
// ray): every candidate is confirmed, so rays over the square hit at t = 10.
// `output[y * 8 + x]` is (kind, t, primitive + 10 when a candidate was seen, front face).
// ray_expected gives the first three; the two triangles are wound in opposite senses, so
// their front faces differ.
std::string ray_query_kernel(bool with_enable);
std::array<float, 3> ray_expected(std::uint32_t x, std::uint32_t y);
// The square's vertices, three to a triangle, three floats to a vertex: triangle 0
// (0,0) (4,0) (4,4) below the diagonal, counter-clockwise seen from above, and triangle 1
// (0,0) (0,4) (4,4) above it, clockwise.
std::array<float, 18> ray_triangles();

// A full-target triangle over a 64 × 64 rgba8unorm target cleared to zero: a flat tint from
// the first vertex, the invariant position, derivatives of a ramp across, and a 4 × 4 checker
// of discarded cells.
inline constexpr std::uint32_t kPictureSize = 64;
std::string fragment_shader();
bool fragment_discarded(std::uint32_t x, std::uint32_t y);
// The colour at a pixel centre as the shader's formula gives it, in 0..1.
std::array<float, 4> fragment_colour(std::uint32_t x, std::uint32_t y);

}  // namespace ostrel::wgsl::testing
