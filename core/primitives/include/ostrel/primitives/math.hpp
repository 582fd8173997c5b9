#pragma once

// The deterministic elementary functions. Every part of the client that needs a sine, a
// logarithm or a power calls these instead of the operating system's maths library, so that
// the simulation gives the same bits as the server and the game's own client on every machine.
//
// Two kinds of result:
//   - cos, sin, acos, asin, atan (and exp below -708.3964185322641, where its results are
//     subnormal) give the bits of the classic freely distributable maths library, in the form
//     its BSD descendants carry, evaluated with every operation rounded on its own;
//   - every other function is correctly rounded: the exact value rounded to nearest, ties to
//     even, which any correct implementation reproduces.
//
// A NaN result is always the one canonical NaN of its precision, whatever NaNs came in.
//
// The names clash with the C library's on purpose (callers write math::sin); nothing here calls
// the C library's maths functions.

#include <bit>
#include <cstdint>

namespace ostrel::primitives::math {

inline constexpr std::uint32_t kCanonicalNanBitsF32 = 0x7FC00000u;
inline constexpr std::uint64_t kCanonicalNanBitsF64 = 0x7FF8000000000000u;
inline constexpr float kCanonicalNanF32 = std::bit_cast<float>(kCanonicalNanBitsF32);
inline constexpr double kCanonicalNanF64 = std::bit_cast<double>(kCanonicalNanBitsF64);

// The classic library's results, to the bit.
double cos(double x);
double sin(double x);
double acos(double x);
double asin(double x);
double atan(double x);

// Classic library's result for x below -708.3964185322641, correctly rounded elsewhere.
double exp(double x);

// Correctly rounded.
double log(double x);
double log2(double x);
double log10(double x);
double atan2(double y, double x);
double hypot(double x, double y);
// Correctly rounded for x with a clear sign bit. With the sign bit set the result is
// |x|^y, negated for odd integer y below 2^53 in magnitude, and NaN for non-integer y unless
// x is -0 or -infinity.
double pow(double x, double y);

// Correctly rounded, single precision, for every argument (huge ones included).
float cosf(float x);
float sinf(float x);
float tanf(float x);
float acosf(float x);
float asinf(float x);
float atanf(float x);
float atan2f(float y, float x);
float expf(float x);
float logf(float x);
// Correctly rounded, except that a NaN argument wins over an infinite one (NaN, not +inf).
float hypotf(float x, float y);
// As pow, with 2^24 as the bound for odd integer exponents.
float powf(float x, float y);

}  // namespace ostrel::primitives::math
