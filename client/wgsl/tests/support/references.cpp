// WGSL's answers in C++, step by step as WGSL rounds them.

#include "kernels.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace ostrel::wgsl::testing {

std::vector<std::uint32_t> UnitKernel::expected() const {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(case_count()) * outputs_per_case);
  for (std::uint32_t c = 0; c < case_count(); ++c) {
    reference(std::span<const std::uint32_t>(inputs).subspan(c * inputs_per_case, inputs_per_case),
              std::span<std::uint32_t>(out).subspan(c * outputs_per_case, outputs_per_case));
  }
  return out;
}

float wgsl_float_rem(float a, float b) {
  // WGSL: e1 - e2 * trunc(e1 / e2), each step rounded to f32.
  const float q = std::trunc(a / b);
  const float p = b * q;
  return a - p;
}

std::int32_t wgsl_div(std::int32_t a, std::int32_t b) {
  if (b == 0 || (a == kMin && b == -1)) {
    return a;
  }
  return a / b;
}

std::int32_t wgsl_rem(std::int32_t a, std::int32_t b) {
  if (b == 0 || (a == kMin && b == -1)) {
    return 0;
  }
  return a % b;
}

std::uint32_t wgsl_div(std::uint32_t a, std::uint32_t b) {
  return b == 0 ? a : a / b;
}
std::uint32_t wgsl_rem(std::uint32_t a, std::uint32_t b) {
  return b == 0 ? 0 : a % b;
}

std::int32_t wgsl_shift_left(std::int32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (b & 31));
}
std::int32_t wgsl_shift_right(std::int32_t a, std::uint32_t b) {
  return a >> (b & 31);
}
std::uint32_t wgsl_shift_left(std::uint32_t a, std::uint32_t b) {
  return a << (b & 31);
}
std::uint32_t wgsl_shift_right(std::uint32_t a, std::uint32_t b) {
  return a >> (b & 31);
}

std::uint16_t half_bits(float value) {
  const std::uint32_t x = bits(value);
  const auto sign = static_cast<std::uint16_t>((x >> 16) & 0x8000);
  const std::uint32_t raw_exponent = (x >> 23) & 0xFF;
  std::uint32_t mantissa = x & 0x7FFFFF;
  if (raw_exponent == 0xFF) {
    return static_cast<std::uint16_t>(sign | 0x7C00 | (mantissa != 0 ? 0x200 : 0));
  }
  const int exponent = static_cast<int>(raw_exponent) - 127 + 15;
  if (exponent >= 31) {
    return static_cast<std::uint16_t>(sign | 0x7C00);
  }
  if (exponent <= 0) {
    if (exponent < -10) {
      return sign;
    }
    mantissa |= 0x800000;
    const int shift = 14 - exponent;
    std::uint32_t half = mantissa >> shift;
    const std::uint32_t rest = mantissa & ((1u << shift) - 1);
    const std::uint32_t halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (half & 1) != 0)) {
      ++half;
    }
    return static_cast<std::uint16_t>(sign | half);
  }
  std::uint32_t half = sign | (static_cast<std::uint32_t>(exponent) << 10) | (mantissa >> 13);
  const std::uint32_t rest = mantissa & 0x1FFF;
  if (rest > 0x1000 || (rest == 0x1000 && (half & 1) != 0)) {
    ++half;  // a carry into the exponent is the right answer too
  }
  return static_cast<std::uint16_t>(half);
}

float half_value(std::uint16_t h) {
  const float sign = (h & 0x8000) != 0 ? -1.0f : 1.0f;
  const int exponent = (h >> 10) & 0x1F;
  const int mantissa = h & 0x3FF;
  if (exponent == 0) {
    return sign * std::ldexp(static_cast<float>(mantissa), -24);
  }
  if (exponent == 31) {
    return mantissa == 0 ? sign * std::numeric_limits<float>::infinity()
                         : std::numeric_limits<float>::quiet_NaN();
  }
  return sign * std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
}

std::uint32_t wgsl_pack2x16float(float x, float y) {
  return static_cast<std::uint32_t>(half_bits(x)) |
         (static_cast<std::uint32_t>(half_bits(y)) << 16);
}

std::array<float, 2> wgsl_unpack2x16float(std::uint32_t word) {
  return {half_value(static_cast<std::uint16_t>(word & 0xFFFF)),
          half_value(static_cast<std::uint16_t>(word >> 16))};
}

std::array<float, 4> wgsl_unpack4x8unorm(std::uint32_t word) {
  std::array<float, 4> out{};
  for (int c = 0; c < 4; ++c) {
    out[static_cast<std::size_t>(c)] = static_cast<float>((word >> (8 * c)) & 0xFF) / 255.0f;
  }
  return out;
}

float wgsl_smoothstep(float low, float high, float x) {
  // t = clamp((x - low) / (high - low), 0, 1); t * t * (3 - 2t), each step rounded to f32.
  const float span = high - low;
  const float along = x - low;
  const float t = std::min(std::max(along / span, 0.0f), 1.0f);
  const float square = t * t;
  const float twice = 2.0f * t;
  const float rest = 3.0f - twice;
  return square * rest;
}

std::int32_t wgsl_f32_to_i32(float value) {
  // Toward zero, saturated at the largest floats inside the range.
  const float clamped = std::min(std::max(value, -2147483648.0f), 2147483520.0f);
  return static_cast<std::int32_t>(clamped);
}

std::uint32_t wgsl_f32_to_u32(float value) {
  const float clamped = std::min(std::max(value, 0.0f), 4294967040.0f);
  return static_cast<std::uint32_t>(clamped);
}

}  // namespace ostrel::wgsl::testing
