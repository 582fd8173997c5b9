// The correctly rounded single-precision functions. Each evaluates in double precision with
// the classic algorithms, whose error is below one unit in the 53rd bit, and keeps that result
// when every value within a generous error bound around it rounds to the same float. Only the
// rare inputs that land within the bound of a rounding boundary (among them the exact midpoints
// of pow and hypot) go to the multiple-precision evaluation.

#include "math_internal.hpp"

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

constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kPiOver2 = 0x1.921fb54442d18p+0;

}  // namespace

float sinf(float x) {
  if (is_nan(x) || abs(x) == __builtin_inff()) {
    return kCanonicalNanF32;
  }
  return decide(detail::fd_sin(x), kClassicBound, Function1::Sin, x);
}

float cosf(float x) {
  if (is_nan(x) || abs(x) == __builtin_inff()) {
    return kCanonicalNanF32;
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
  float out;
  const double quick = detail::exp_for_float(x);
  if (rounds_to_one_float(quick, quick * 0x1p-48, out)) {
    return out;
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
  float out;
  const double quick = detail::log_for_float(x);
  if (rounds_to_one_float(quick, abs(quick) * 0x1p-42, out)) {
    return out;
  }
  return decide(detail::fd_log(x), kClassicBound, Function1::Log, x);
}

float hypotf(float x, float y) {
  std::uint32_t ua = detail::bits(x) & 0x7FFFFFFF;
  std::uint32_t ub = detail::bits(y) & 0x7FFFFFFF;
  if (ua < ub) {
    const std::uint32_t t = ua;
    ua = ub;
    ub = t;
  }
  if (ua >= 0x7F800000) {
    // Unlike the IEEE rule, a NaN wins over an infinity: the simulation expects NaN here.
    if (is_nan(x) || is_nan(y)) {
      return kCanonicalNanF32;
    }
    return __builtin_inff();
  }
  const float a = detail::from_bits32(ua);
  const float b = detail::from_bits32(ub);
  if (((ua - ub) >> 23) > 24) {
    // b is below half a unit of a, and so is its effect on the result.
    return a + b;
  }
  const double ad = a;
  const double bd = b;
  // The squares are exact; their sum and the square root each add half a unit of 2^-53.
  const double r = detail::sqrt_ieee(ad * ad + bd * bd);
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
  if (y == 0.0f || x == 1.0f) {
    return 1.0f;
  }
  if (is_nan(x) || is_nan(y)) {
    return kCanonicalNanF32;
  }
  constexpr float kInf = __builtin_inff();
  if (x == 0.0f) {
    return y < 0.0f ? kInf : 0.0f;
  }
  if (x == kInf) {
    return y < 0.0f ? 0.0f : kInf;
  }
  if (abs(y) == kInf) {
    return (x < 1.0f) == (y < 0.0f) ? kInf : 0.0f;
  }
  // x^y = e^(y ln x). First with the table-driven logarithm (within 2^-44 of itself) and
  // exponential (within 2^-50).
  {
    const double e = static_cast<double>(y) * detail::log_for_float(x);
    if (e > 89.0) {
      return kInf;
    }
    if (e < -104.0) {
      return 0.0f;
    }
    const double r = detail::exp_for_float(e);
    float out;
    if (rounds_to_one_float(r, r * (abs(e) * 0x1p-42 + 0x1p-48), out)) {
      return out;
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
