#pragma once

// Pieces shared by the maths facade's sources. Nothing here is part of the public interface.

#include <ostrel/primitives/math.hpp>

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel::primitives::math::detail {

inline std::uint64_t bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}
inline double from_bits(std::uint64_t b) {
  return std::bit_cast<double>(b);
}
inline std::uint32_t bits(float x) {
  return std::bit_cast<std::uint32_t>(x);
}
inline float from_bits32(std::uint32_t b) {
  return std::bit_cast<float>(b);
}
inline std::uint32_t high_word(double x) {
  return static_cast<std::uint32_t>(bits(x) >> 32);
}
inline std::uint32_t low_word(double x) {
  return static_cast<std::uint32_t>(bits(x));
}
inline double with_low_word_zero(double x) {
  return from_bits(bits(x) & 0xFFFFFFFF00000000u);
}
inline double abs(double x) {
  return from_bits(bits(x) & 0x7FFFFFFFFFFFFFFFu);
}
inline float abs(float x) {
  return from_bits32(bits(x) & 0x7FFFFFFFu);
}
inline bool is_nan(double x) {
  return (bits(x) & 0x7FFFFFFFFFFFFFFFu) > 0x7FF0000000000000u;
}
inline bool is_nan(float x) {
  return (bits(x) & 0x7FFFFFFFu) > 0x7F800000u;
}
inline bool sign_bit(double x) {
  return (bits(x) >> 63) != 0;
}
inline bool sign_bit(float x) {
  return (bits(x) >> 31) != 0;
}

inline double canonical(double x) {
  return is_nan(x) ? kCanonicalNanF64 : x;
}
inline float canonical(float x) {
  return is_nan(x) ? kCanonicalNanF32 : x;
}

// The processor's square root: IEEE correctly rounded on every machine. The intrinsic keeps
// the compiler from emitting a call into the C library for the errno path.
inline double sqrt_ieee(double x) {
#if defined(__SSE2__)
  const __m128d v = _mm_set_sd(x);
  return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
#else
  return __builtin_sqrt(x);
#endif
}

// x * 2^n with one rounding, also when the result is subnormal.
inline double scale_by_power_of_two(double x, int n) {
  if (n > 1023) {
    x *= 0x1p1023;
    n -= 1023;
    if (n > 1023) {
      x *= 0x1p1023;
      n -= 1023;
      if (n > 1023) {
        n = 1023;
      }
    }
  } else if (n < -1022) {
    // Two steps that keep the final product the only inexact one: the first lands at least
    // 53 binary places above the subnormal range.
    x *= 0x1p-1022 * 0x1p53;
    n += 1022 - 53;
    if (n < -1022) {
      x *= 0x1p-1022 * 0x1p53;
      n += 1022 - 53;
      if (n < -1022) {
        n = -1022;
      }
    }
  }
  return x * from_bits(static_cast<std::uint64_t>(0x3FF + n) << 52);
}

// The classic library's algorithms, without NaN canonicalisation (the callers do that).
int rem_pio2(double x, double* y);
double kernel_sin(double x, double y, int y_is_nonzero);
double kernel_cos(double x, double y);
double fd_sin(double x);
double fd_cos(double x);
double fd_asin(double x);
double fd_acos(double x);
double fd_atan(double x);
// The classic exponential and natural logarithm over their whole range, each within one unit in
// the last place: the fast first guesses of the single-precision functions.
double fd_exp(double x);
double fd_log(double x);

// Correctly rounded evaluation by multiple precision: the reference for the rare inputs whose
// rounding the fast paths cannot decide.
enum class Function1 { Exp, Log, Log2, Log10, Sin, Cos, Tan, Asin, Acos, Atan };
enum class Function2 { Atan2, Hypot, Pow };
double exact_round(Function1 f, double x);
double exact_round(Function2 f, double a, double b);
float exact_round_f32(Function1 f, float x);
float exact_round_f32(Function2 f, float a, float b);

// The float that a double approximation r with absolute error at most err rounds to, when every
// value in [r - err, r + err] rounds to that same float.
inline bool rounds_to_one_float(double r, double err, float& out) {
  const float lo = static_cast<float>(r - err);
  const float hi = static_cast<float>(r + err);
  if (lo == hi && !(lo == 0.0f && sign_bit(lo) != sign_bit(hi))) {
    out = lo;
    return true;
  }
  return false;
}

}  // namespace ostrel::primitives::math::detail

namespace ostrel::primitives::math::detail {
bool is_integer(double y);
bool is_odd_integer_below(double y, double bound);
}  // namespace ostrel::primitives::math::detail
