#pragma once

// Double-double arithmetic for the correctly rounded double-precision functions: a value is an
// unevaluated sum hi + lo with |lo| at most half a unit of hi, carrying about 106 bits.
// Products are split the classic way (Veltkamp and Dekker) rather than with a fused
// multiply-add, so the results are the same on processors with and without one.

#include "math_internal.hpp"

namespace ostrel::primitives::math::detail {

struct DD {
  double hi;
  double lo;
};

inline DD two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Requires |a| >= |b| (or a == 0).
inline DD fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Requires |a| below about 2^995.
inline DD split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  return {hi, a - hi};
}

inline DD two_prod(double a, double b) {
  const double p = a * b;
  const DD sa = split(a);
  const DD sb = split(b);
  const double e = ((sa.hi * sb.hi - p) + sa.hi * sb.lo + sa.lo * sb.hi) + sa.lo * sb.lo;
  return {p, e};
}

inline DD neg(DD a) {
  return {-a.hi, -a.lo};
}

inline DD add(DD a, DD b) {
  DD s = two_sum(a.hi, b.hi);
  const DD t = two_sum(a.lo, b.lo);
  s.lo += t.hi;
  s = fast_two_sum(s.hi, s.lo);
  s.lo += t.lo;
  return fast_two_sum(s.hi, s.lo);
}

inline DD add(DD a, double b) {
  DD s = two_sum(a.hi, b);
  s.lo += a.lo;
  return fast_two_sum(s.hi, s.lo);
}

inline DD mul(DD a, DD b) {
  DD p = two_prod(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return fast_two_sum(p.hi, p.lo);
}

inline DD mul(DD a, double b) {
  DD p = two_prod(a.hi, b);
  p.lo += a.lo * b;
  return fast_two_sum(p.hi, p.lo);
}

inline DD div(DD a, DD b) {
  const double q1 = a.hi / b.hi;
  DD r = add(a, neg(mul(b, q1)));
  const double q2 = r.hi / b.hi;
  r = add(r, neg(mul(b, q2)));
  const double q3 = r.hi / b.hi;
  return add(fast_two_sum(q1, q2), q3);
}

// The double nearest to hi + lo when every value within |hi| * relative_bound of it rounds to
// that same double.
inline bool rounds_to_one_double(DD r, double relative_bound, double& out) {
  const double e = abs(r.hi) * relative_bound;
  const double a = r.hi + (r.lo - e);
  const double b = r.hi + (r.lo + e);
  if (a == b) {
    out = a;
    return true;
  }
  return false;
}

}  // namespace ostrel::primitives::math::detail
