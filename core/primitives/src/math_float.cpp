// The correctly rounded single-precision functions. Each evaluates in double precision with
// the classic algorithms, whose error is below one unit in the 53rd bit, and keeps that result
// when every value within a generous error bound around it rounds to the same float. Only the
// rare inputs that land within the bound of a rounding boundary (among them the exact midpoints
// of pow and hypot) go to the multiple-precision evaluation.

#include "math_float_tables.hpp"
#include "math_internal.hpp"
#include "math_reduction_table.hpp"

#include <array>

namespace ostrel::primitives::math {
namespace {

using detail::abs;
using detail::exact_round_f32;
using detail::Function1;
using detail::Function2;
using detail::is_nan;
using detail::rounds_to_one_float;
using detail::sign_bit;

// Error bounds relative to the result, with room to spare over the proven ones: the classic
// functions are within one unit in the last place (2^-52 relative), the tangent's quotient of two
// such results within three.
constexpr double kClassicBound = 0x1p-50;
constexpr double kQuotientBound = 0x1p-48;

float decide(double r, double relative_bound, Function1 f, float x) {
  float out;
  if (rounds_to_one_float(r, abs(r) * relative_bound, out)) {
    return out;
  }
  return exact_round_f32(f, x);
}

double tan_approx(double x) {
  const std::uint32_t ix = detail::high_word(x) & 0x7FFFFFFF;
  if (ix <= 0x3FE921FB) {
    if (ix < 0x3E500000) {
      return x;
    }
    return detail::kernel_sin(x, 0.0, 0) / detail::kernel_cos(x, 0.0);
  }
  double y[2];
  const int n = detail::rem_pio2(x, y);
  const double s = detail::kernel_sin(y[0], y[1], 1);
  const double c = detail::kernel_cos(y[0], y[1]);
  return (n & 1) != 0 ? -c / s : s / c;
}

// True when a double r that lies within `tolerance` units in its last place of a value v
// rounds to the same float as v. For r in the range of normal floats (either sign, up to the
// overflow threshold) every float midpoint has the low 29 bits 0x10000000, so only an r whose
// low bits lie that close to the midpoint pattern can round differently from v.
inline bool rounds_like_neighbours(double r, std::uint64_t tolerance) {
  constexpr std::uint64_t kLowBits = 0x1FFFFFFF;
  constexpr std::uint64_t kMidpoint = 0x10000000;
  return ((detail::bits(r) - (kMidpoint - tolerance)) & kLowBits) > 2 * tolerance;
}

// A relative error e in a double near v is at most e * 2^53 units in its last place.
constexpr std::uint64_t units_for(double relative_bound) {
  return static_cast<std::uint64_t>(relative_bound * 0x1p53) + 1;
}

// 2^(k/64) p for |k| < 2^14: the table's 2^(j/64) with the exponent floor(k/64) added to its
// bits, which is exact (the result stays a normal double) and does not wait for p, times p.
inline double times_power_of_two(std::int64_t k, double p) {
  const double t = detail::kExp2SixtyFourths[static_cast<std::size_t>(k & 63)];
  const auto m = static_cast<std::uint64_t>(k >> 6);  // the floor of k / 64
  return detail::from_bits(detail::bits(t) + (m << 52)) * p;
}

// e^x for |x| <= 150, within 2^-44 of the result: x = k ln2/64 + r with |r| <= ln2/128, then
// 2^(k/64) from the table and e^r by its Taylor series to r^4 (the remainder below 0.7 2^-44,
// the roundings about 2^-51).
inline double exp_for_float(double x) {
  constexpr double kSixtyFourOverLn2 = 0x1.71547652b82fep+6;
  constexpr double kLn2Over64Head = 0x1.62e42fefa0000p-7;  // 36 bits: k times it is exact
  constexpr double kLn2Over64Tail = 0x1.cf79abc9e3b3ap-46;
  constexpr double kToInt = 1.5 * 0x1p52;
  const double kd = x * kSixtyFourOverLn2 + kToInt - kToInt;
  const auto k = static_cast<std::int64_t>(kd);
  // x - kd * head is exact: the product is, and the two lie within a factor of two when k != 0.
  const double r = (x - kd * kLn2Over64Head) - kd * kLn2Over64Tail;
  double p = 1.0 / 24.0;
  p = p * r + 1.0 / 6.0;
  p = p * r + 0.5;
  p = p * r + 1.0;
  p = p * r + 1.0;
  return times_power_of_two(k, p);
}
constexpr double kExpForFloatBound = 0x1p-43;  // twice the proven bound

// A positive finite float as 2^m c (1 + v): c = 0.75 + i/256 the table centre nearest to the
// mantissa taken into [0.75, 1.5), and v = f / c - 1 exact in double precision (the float's
// 24 bits times the reciprocal's 29), |v| < 2^-8.58.
struct LogReduction {
  int m;
  std::size_t i;
  double v;
};

inline LogReduction reduce_for_log(float x) {
  std::uint32_t u = detail::bits(x);
  int m = 0;
  if ((u >> 23) == 0) {  // subnormal
    x *= 0x1p25f;
    u = detail::bits(x);
    m = -25;
  }
  // Without a branch on the mantissa, which has no pattern to predict: the exponent counted
  // from that of 0.75 is m, and taking it off leaves f in [0.75, 1.5).
  constexpr std::uint32_t kThreeQuarters = 0x3F400000;
  const std::uint32_t from_three_quarters = u - kThreeQuarters;
  m += static_cast<std::int32_t>(from_three_quarters) >> 23;
  const std::uint32_t fu = u - (from_three_quarters & 0xFF800000u);
  const double f = detail::from_bits32(fu);
  // i = round((f - 0.75) 256), halves up, from the bits: with the mantissa field n, f is
  // 0.75 + (n / 2^16 - 64) / 256 below 1 and 0.75 + (64 + n / 2^15) / 256 from 1 on.
  const std::uint32_t from_one = (fu >> 23) & 1;
  const std::uint32_t n = fu & 0x007FFFFFu;
  const std::size_t i = ((n + (0x8000u >> from_one)) >> (16 - from_one)) + (from_one << 7) - 64;
  // Exact: within 2^-8 of 1.
  return {m, i, f * detail::kLogReciprocal29[i] - 1.0};
}

// log(x) for a positive finite float, within 2^-44 of the result: log(2^m c) from the table
// and log1p(v) by its series to v^5 (the remainder below 2^-54, at most 2^-45.5 of the result
// where c = 1 and the result is about v). Away from 1 the result is at least 2^-9 and every
// term's rounding below 2^-52 of it.
inline double log_for_float(float x) {
  constexpr double kLn2 = 0x1.62e42fefa39efp-1;
  const LogReduction d = reduce_for_log(x);
  const double v = d.v;
  double w = 1.0 / 5.0;
  w = w * v - 0.25;
  w = w * v + 1.0 / 3.0;
  w = w * v - 0.5;
  const double log1p = v + w * (v * v);
  return (d.m * kLn2 + detail::kMinusLogReciprocal29[d.i]) + log1p;
}
constexpr double kLogForFloatBound = 0x1p-42;  // four times the proven bound

// log2(x) for a positive finite float, within 2^-44 of the result, as log_for_float with the
// series' coefficients divided by ln 2 (each rounded once, 2^-53 of its term). The terms are
// paired so that the multiplications do not wait on one another.
inline double log2_for_float(float x) {
  constexpr double kC1 = 0x1.71547652b82fep+0;  // (-1)^(n+1) / (n ln 2)
  constexpr double kC2 = -0x1.71547652b82fep-1;
  constexpr double kC3 = 0x1.ec709dc3a03fdp-2;
  constexpr double kC4 = -0x1.71547652b82fep-2;
  constexpr double kC5 = 0x1.2776c50ef9bfep-2;
  const LogReduction d = reduce_for_log(x);
  const double v = d.v;
  const double v2 = v * v;
  const double q = (kC2 + kC3 * v) + v2 * (kC4 + kC5 * v);
  const double log1p = kC1 * v + v2 * q;
  return (d.m + detail::kMinusLog2Reciprocal29[d.i]) + log1p;
}

// 2^t for |t| <= 152, within 2^-44 of the result: t = k/64 + r with |r| <= 2^-7, exact (the
// nearest sixty-fourth comes from adding and taking off 1.5 2^46, k from the sum's low bits),
// then 2^(k/64) from the table and 2^r = e^(r ln 2) by its series to r^4, as in exp_for_float.
inline double exp2_for_float(double t) {
  constexpr double kD1 = 0x1.62e42fefa39efp-1;  // (ln 2)^n / n!
  constexpr double kD2 = 0x1.ebfbdff82c58fp-3;
  constexpr double kD3 = 0x1.c6b08d704a0c0p-5;
  constexpr double kD4 = 0x1.3b2ab6fba4e77p-7;
  constexpr double kShift = 0x1.8p46;  // its last place is 2^-6
  const double shifted = t + kShift;
  const double kd = shifted - kShift;
  const auto k = static_cast<std::int64_t>(detail::bits(shifted) - detail::bits(kShift));
  const double r = t - kd;
  const double r2 = r * r;
  const double p = (1.0 + kD1 * r) + r2 * (kD2 + kD3 * r + r2 * kD4);
  return times_power_of_two(k, p);
}

// The sine and cosine of a float from 2^-12 up, reduced by pi/32 in integer arithmetic: |x| is
// m 2^e with a 24-bit m, and x 32/pi modulo 64 is m times a 128-bit window of the bits of 2/pi
// that starts where the bits above it only add multiples of 64, so the low 128 bits of that
// product hold the multiple j of pi/32 in their top six bits and the remainder below. The
// window's end cuts off less than 2^-98 of pi/32, far below the distance of any float from a
// multiple of pi/32.
struct TwoOverPiWindow {
  std::uint64_t hi;
  std::uint64_t lo;
};

constexpr std::uint32_t kFirstReducedExponent = 0x73;  // 2^-12
constexpr std::uint32_t kReducedExponents = 0xFF - kFirstReducedExponent;

// Bit i (from 1) of 2/pi = 0.101000101111...; none before the first.
constexpr std::uint64_t two_over_pi_bit(int i) {
  if (i < 1) {
    return 0;
  }
  const int chunk = (i - 1) / 24;
  const int within = (i - 1) % 24;
  return (static_cast<std::uint64_t>(detail::kTwoOverPi[static_cast<std::size_t>(chunk)]) >>
          (23 - within)) &
         1;
}

constexpr std::array<TwoOverPiWindow, kReducedExponents> make_two_over_pi_windows() {
  std::array<TwoOverPiWindow, kReducedExponents> windows{};
  for (std::uint32_t n = 0; n < kReducedExponents; ++n) {
    // x = m 2^e with e = exponent field - 150; bits of 2/pi from e - 1 on matter modulo 4
    // quadrants, that is modulo 64 multiples of pi/32.
    const int first = static_cast<int>(n + kFirstReducedExponent) - 150 - 1;
    TwoOverPiWindow w{0, 0};
    for (int k = 0; k < 64; ++k) {
      w.hi = (w.hi << 1) | two_over_pi_bit(first + k);
      w.lo = (w.lo << 1) | two_over_pi_bit(first + 64 + k);
    }
    windows[n] = w;
  }
  return windows;
}

constinit const std::array<TwoOverPiWindow, kReducedExponents> kTwoOverPiWindows =
    make_two_over_pi_windows();

struct TrigReduction {
  std::uint32_t j;  // x lies near j pi/32, modulo 2 pi
  double r;         // x - j pi/32, |r| <= pi/64, within 2^-51 of itself
};

// For |x| >= 2^-12 (finite), taken as positive.
inline TrigReduction reduce_by_pi_over_32(std::uint32_t ux) {
  __extension__ using Unsigned128 = unsigned __int128;
  __extension__ using Signed128 = __int128;
  const TwoOverPiWindow& w = kTwoOverPiWindows[(ux >> 23) - kFirstReducedExponent];
  const std::uint64_t m = (ux & 0x007FFFFFu) | 0x00800000u;
  const Unsigned128 product =
      static_cast<Unsigned128>(m) * w.lo + (static_cast<Unsigned128>(m * w.hi) << 64);
  // The remainder as a signed fraction of pi/32 in [-1/2, 1/2), scaled by 2^128; a negative
  // one belongs to the next multiple.
  const auto fraction = static_cast<Signed128>(product << 6);
  const auto j = static_cast<std::uint32_t>(product >> 122) + (fraction < 0 ? 1u : 0u);
  const auto high = static_cast<std::int64_t>(fraction >> 64);
  const auto low = static_cast<std::uint64_t>(fraction);
  constexpr double kPiOver32 = 0x1.921fb54442d18p-4;
  const double units = static_cast<double>(high) * 0x1p-64 + static_cast<double>(low) * 0x1p-128;
  return {j & 63, units * kPiOver32};
}

// sin(j pi/32 + r) and cos(j pi/32 + r) from the table and the series of sin r and cos r to
// r^7 and r^6 (|r| <= pi/64: remainders below 2^-53 and 2^-50 of them). Where the table's
// sine (or cosine) is 0, the result is the other term alone, relative to itself; elsewhere
// the result is at least sin(pi/64) >= |r|, so the relative errors stay below 2^-47.
struct SinCos {
  double sin_r;
  double cos_r;
};

inline SinCos sin_cos_small(double r) {
  const double z = r * r;
  const double sin_r = r + r * z * (-1.0 / 6.0 + z * (1.0 / 120.0 - z * (1.0 / 5040.0)));
  const double cos_r = 1.0 + z * (-0.5 + z * (1.0 / 24.0 - z * (1.0 / 720.0)));
  return {sin_r, cos_r};
}
constexpr double kReducedTrigBound = 0x1p-45;  // four times the proven bound

constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kPiOver2 = 0x1.921fb54442d18p+0;

}  // namespace

float sinf(float x) {
  const std::uint32_t ux = detail::bits(x) & 0x7FFFFFFF;
  if (ux >= 0x7F800000) {
    return kCanonicalNanF32;
  }
  if (ux >= kFirstReducedExponent << 23) {
    const TrigReduction d = reduce_by_pi_over_32(ux);
    const SinCos sc = sin_cos_small(d.r);
    const double s = detail::kSinThirtySecondsOfPi[d.j];
    const double c = detail::kSinThirtySecondsOfPi[(d.j + 16) & 63];
    // The sign of x goes on without a branch (it has no pattern to predict); rounding to
    // nearest is symmetric.
    const double result =
        detail::from_bits(detail::bits(s * sc.cos_r + c * sc.sin_r) ^
                          (static_cast<std::uint64_t>(detail::bits(x) >> 31) << 63));
    if (rounds_like_neighbours(result, units_for(kReducedTrigBound))) {
      return static_cast<float>(result);
    }
  }
  return decide(detail::fd_sin(x), kClassicBound, Function1::Sin, x);
}

float cosf(float x) {
  const std::uint32_t ux = detail::bits(x) & 0x7FFFFFFF;
  if (ux >= 0x7F800000) {
    return kCanonicalNanF32;
  }
  if (ux >= kFirstReducedExponent << 23) {
    const TrigReduction d = reduce_by_pi_over_32(ux);
    const SinCos sc = sin_cos_small(d.r);
    const double s = detail::kSinThirtySecondsOfPi[d.j];
    const double c = detail::kSinThirtySecondsOfPi[(d.j + 16) & 63];
    const double result = c * sc.cos_r - s * sc.sin_r;
    if (rounds_like_neighbours(result, units_for(kReducedTrigBound))) {
      return static_cast<float>(result);
    }
  }
  return decide(detail::fd_cos(x), kClassicBound, Function1::Cos, x);
}

float tanf(float x) {
  if (is_nan(x) || abs(x) == __builtin_inff()) {
    return kCanonicalNanF32;
  }
  return decide(tan_approx(x), kQuotientBound, Function1::Tan, x);
}

float asinf(float x) {
  if (is_nan(x) || abs(x) > 1.0f) {
    return kCanonicalNanF32;
  }
  return decide(detail::fd_asin(x), kClassicBound, Function1::Asin, x);
}

float acosf(float x) {
  if (is_nan(x) || abs(x) > 1.0f) {
    return kCanonicalNanF32;
  }
  return decide(detail::fd_acos(x), kClassicBound, Function1::Acos, x);
}

float atanf(float x) {
  if (is_nan(x)) {
    return kCanonicalNanF32;
  }
  return decide(detail::fd_atan(x), kClassicBound, Function1::Atan, x);
}

float atan2f(float y, float x) {
  if (is_nan(x) || is_nan(y)) {
    return kCanonicalNanF32;
  }
  const float ay = abs(y);
  const float ax = abs(x);
  // Zeros and infinities take the signed special values; the reference has them all.
  if (ax == 0.0f || ay == 0.0f || ax == __builtin_inff() || ay == __builtin_inff()) {
    return exact_round_f32(Function2::Atan2, y, x);
  }
  const double yd = y;
  const double xd = x;
  double r;
  if (ay <= ax) {
    const double a = detail::fd_atan(yd / xd);
    r = x > 0.0f ? a : (y > 0.0f ? kPi + a : -kPi + a);
  } else {
    const double a = detail::fd_atan(xd / yd);
    r = y > 0.0f ? kPiOver2 - a : -kPiOver2 - a;
  }
  float out;
  if (rounds_to_one_float(r, abs(r) * kQuotientBound, out)) {
    return out;
  }
  return exact_round_f32(Function2::Atan2, y, x);
}

float expf(float x) {
  if (is_nan(x)) {
    return kCanonicalNanF32;
  }
  if (x > 89.0f) {
    return __builtin_inff();  // past the overflow threshold, 88.7228...
  }
  if (x < -104.0f) {
    return 0.0f;  // below ln(2^-150) = -103.972..., rounds to zero
  }
  const double quick = exp_for_float(x);
  if (x > -87.0f) {  // e^-87 lies above the smallest normal float, 2^-126 = e^-87.34
    if (rounds_like_neighbours(quick, units_for(kExpForFloatBound))) {
      return static_cast<float>(quick);
    }
  } else {
    float out;
    if (rounds_to_one_float(quick, quick * kExpForFloatBound, out)) {
      return out;
    }
  }
  return decide(detail::fd_exp(x), kClassicBound, Function1::Exp, x);
}

float logf(float x) {
  if (is_nan(x) || (sign_bit(x) && x != 0.0f)) {
    return kCanonicalNanF32;
  }
  if (x == 0.0f) {
    return -__builtin_inff();
  }
  if (x == __builtin_inff()) {
    return x;
  }
  // Every logarithm of a float but log 1 = 0 lies in the normal floats, above 2^-24 in size.
  const double quick = log_for_float(x);
  if (rounds_like_neighbours(quick, units_for(kLogForFloatBound))) {
    return static_cast<float>(quick);
  }
  return decide(detail::fd_log(x), kClassicBound, Function1::Log, x);
}

float hypotf(float x, float y) {
  // Everything below is symmetric in the two magnitudes, so neither is put first: which one is
  // larger has no pattern that a branch could predict.
  const std::uint32_t ua = detail::bits(x) & 0x7FFFFFFF;
  const std::uint32_t ub = detail::bits(y) & 0x7FFFFFFF;
  if ((ua | ub) >= 0x7F800000 && (ua >= 0x7F800000 || ub >= 0x7F800000)) {
    // Unlike the IEEE rule, a NaN wins over an infinity: the simulation expects NaN here.
    if (is_nan(x) || is_nan(y)) {
      return kCanonicalNanF32;
    }
    return __builtin_inff();
  }
  const float a = detail::from_bits32(ua);
  const float b = detail::from_bits32(ub);
  const std::int32_t apart = static_cast<std::int32_t>(ua) - static_cast<std::int32_t>(ub);
  if (((apart < 0 ? -static_cast<std::uint32_t>(apart) : static_cast<std::uint32_t>(apart)) >> 23) >
      24) {
    // The smaller is below half a unit of the larger, and so is its effect on the result.
    return a + b;
  }
  const double ad = a;
  const double bd = b;
  // The squares are exact; their sum and the square root each add half a unit of 2^-53.
  const double r = detail::sqrt_ieee(ad * ad + bd * bd);
  // Within one and a half units in the last place of the double.
  if (r >= 0x1p-126) {
    if (rounds_like_neighbours(r, 4)) {
      return static_cast<float>(r);
    }
    return exact_round_f32(Function2::Hypot, a, b);
  }
  float out;
  if (rounds_to_one_float(r, r * kClassicBound, out)) {
    return out;
  }
  return exact_round_f32(Function2::Hypot, a, b);
}

namespace {

// |x|^y for x with a clear sign bit (a NaN included), with the special values of the C
// standard.
float pow_positive(float x, float y) {
  constexpr float kInf = __builtin_inff();
  // x^y = 2^(y log2 x) for x positive and finite and y finite, y = 0 and x = 1 included (the
  // logarithm of 1 is exactly 0, and 2^0 exactly 1). First with the table-driven logarithm and
  // exponential, each within 2^-44 of its result: the exponent is then off by |t| 2^-43.9 with
  // the product's half unit, which passes to the result as ln 2 times that relative to it.
  const std::uint32_t ux = detail::bits(x);
  const std::uint32_t uy = detail::bits(y) & 0x7FFFFFFF;
  if (ux - 1 < 0x7F7FFFFF && uy < 0x7F800000) {
    const double t = static_cast<double>(y) * log2_for_float(x);
    if (t > 128.5) {
      return kInf;  // above 2^128 whatever the error
    }
    if (t < -151.0) {
      return 0.0f;  // below 2^-150, half the smallest subnormal
    }
    const double r = exp2_for_float(t);
    const double bound = abs(t) * 0x1p-43 + kExpForFloatBound;
    if (t > -125.5) {  // a normal float
      // bound 2^53 + 1 = (|t| + 1) 2^10 + 1 units, and (floor |t| + 3) 2^10 is more.
      const auto whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(abs(t)));
      if (rounds_like_neighbours(r, (whole + 3) << 10)) {
        return static_cast<float>(r);
      }
    } else {
      float out;
      if (rounds_to_one_float(r, r * bound, out)) {
        return out;
      }
    }
  } else {
    if (y == 0.0f || x == 1.0f) {
      return 1.0f;
    }
    if (is_nan(x) || is_nan(y)) {
      return kCanonicalNanF32;
    }
    if (x == 0.0f) {
      return y < 0.0f ? kInf : 0.0f;
    }
    if (x == kInf) {
      return y < 0.0f ? 0.0f : kInf;
    }
    if (abs(y) == kInf) {
      return (x < 1.0f) == (y < 0.0f) ? kInf : 0.0f;
    }
  }
  // Then the classic logarithm, within one unit of 2^-52 relative, the product within half of
  // one, so the exponent is off by at most |E| 2^-51; the exponential adds one unit.
  const double e = static_cast<double>(y) * detail::fd_log(x);
  if (e > 89.0) {
    return kInf;
  }
  if (e < -104.0) {
    return 0.0f;
  }
  const double r = detail::fd_exp(e);
  float out;
  if (rounds_to_one_float(r, r * (abs(e) * 0x1p-49 + kClassicBound), out)) {
    return out;
  }
  return exact_round_f32(Function2::Pow, x, y);
}

bool is_integer(float y) {
  if (is_nan(y)) {
    return false;
  }
  if (abs(y) >= 0x1p23f) {
    return true;
  }
  return static_cast<float>(static_cast<std::int32_t>(y)) == y;
}

}  // namespace

float powf(float x, float y) {
  if (!sign_bit(x)) {
    return pow_positive(x, y);
  }
  float r = pow_positive(abs(x), y);
  if (is_integer(y)) {
    // From 2^24 up every float is an even integer.
    if (abs(y) < 0x1p24f && (static_cast<std::int32_t>(y) & 1) != 0) {
      r = -r;
    }
  } else if (!(x == 0.0f || x == -__builtin_inff())) {
    r = kCanonicalNanF32;
  }
  return detail::canonical(r);
}

}  // namespace ostrel::primitives::math
