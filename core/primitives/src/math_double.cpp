// The correctly rounded double-precision functions, and the sign rule of the power.

#include "math_internal.hpp"

namespace ostrel::primitives::math {
namespace detail {

// y is an integer when truncating it gives it back; the infinities count as integers.
bool is_integer(double y) {
  if (is_nan(y)) {
    return false;
  }
  if (abs(y) >= 0x1p52) {
    return true;
  }
  return static_cast<double>(static_cast<std::int64_t>(y)) == y;
}

bool is_odd_integer_below(double y, double bound) {
  return abs(y) < bound && (static_cast<std::int64_t>(y) & 1) != 0;
}

}  // namespace detail

double exp(double x) {
  // Below the logarithm of the smallest normal double the results are subnormal, and there the
  // game's client used the classic exponential.
  if (x < -708.3964185322641) {
    return detail::fd_exp(x);
  }
  return detail::exact_round(detail::Function1::Exp, x);
}

double log(double x) {
  return detail::exact_round(detail::Function1::Log, x);
}
double log2(double x) {
  return detail::exact_round(detail::Function1::Log2, x);
}
double log10(double x) {
  return detail::exact_round(detail::Function1::Log10, x);
}

double atan2(double y, double x) {
  return detail::exact_round(detail::Function2::Atan2, y, x);
}

double hypot(double x, double y) {
  return detail::exact_round(detail::Function2::Hypot, x, y);
}

double pow(double x, double y) {
  if (!detail::sign_bit(x)) {
    return detail::exact_round(detail::Function2::Pow, x, y);
  }
  double r = detail::exact_round(detail::Function2::Pow, detail::abs(x), y);
  if (detail::is_integer(y)) {
    // Exponents from 2^53 up are all even integers in double precision.
    if (detail::is_odd_integer_below(y, 0x1p53)) {
      r = -r;
    }
  } else if (!(x == -0.0 || detail::bits(x) == 0xFFF0000000000000u)) {
    r = kCanonicalNanF64;
  }
  return detail::canonical(r);
}

}  // namespace ostrel::primitives::math
