// The correctly rounded double-precision functions, and the sign rule of the power.
//
// Each fast path evaluates in double-double arithmetic with a relative error far below 2^-95
// and keeps the result when every value within that bound rounds to the same double; the rare
// undecided inputs (exact midpoints among them) and the edges of the range (subnormal results,
// overflow, infinities) go to the multiple-precision evaluation.

#include "math_double_double.hpp"
#include "math_internal.hpp"

#include <mpfr.h>

#include <array>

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

namespace {

constexpr double kFastBound = 0x1p-95;
constexpr int kLogTableSize = 193;  // centres 0.75 + i / 256 for i = 0 .. 192

// Constants and tables in double-double, each the exact value rounded twice to nearest (head,
// then tail), taken once from MPFR: correctly rounded, hence the same on every machine.
struct Tables {
  std::array<DD, 64> exp2_sixty_fourths;               // 2^(j/64)
  std::array<double, kLogTableSize> log_reciprocal;    // 1 / (0.75 + i/256), rounded
  std::array<DD, kLogTableSize> minus_log_reciprocal;  // -log of the rounded reciprocal
  std::array<DD, 6> exp_coefficients;                  // 1/n! for n = 0..5
  std::array<DD, 8> log1p_coefficients;                // (-1)^(n+1)/n for n = 1..7 (index 0 unused)
  DD ln2;
  double ln2_head;  // ln2 with 42 bits, so that m * it is exact for every binary exponent m
  double ln2_tail;
  DD inv_ln2;
  DD inv_ln10;
  double ln2_64_1;  // ln2/64 in three pieces, the first with 36 bits so that k * it is exact
  double ln2_64_2;
  double ln2_64_3;
  DD pi;
  DD pi_2;
  std::array<DD, 65> atan_sixty_fourths;  // atan(j/64)
  std::array<DD, 4> atan_coefficients;    // (-1)^k/(2k+1) for k = 0..3
};

DD to_dd(mpfr_srcptr v, mpfr_ptr scratch) {
  const double hi = mpfr_get_d(v, MPFR_RNDN);
  mpfr_sub_d(scratch, v, hi, MPFR_RNDN);
  return {hi, mpfr_get_d(scratch, MPFR_RNDN)};
}

Tables build_tables() {
  Tables t{};
  mpfr_t v;
  mpfr_t s;
  mpfr_init2(v, 256);
  mpfr_init2(s, 256);
  for (int j = 0; j < 64; ++j) {
    mpfr_set_si(v, j, MPFR_RNDN);
    mpfr_div_ui(v, v, 64, MPFR_RNDN);
    mpfr_exp2(v, v, MPFR_RNDN);
    t.exp2_sixty_fourths[static_cast<std::size_t>(j)] = to_dd(v, s);
  }
  for (int i = 0; i < kLogTableSize; ++i) {
    const double c = 0.75 + i / 256.0;
    const double r = 1.0 / c;
    t.log_reciprocal[static_cast<std::size_t>(i)] = r;
    mpfr_set_d(v, r, MPFR_RNDN);
    mpfr_log(v, v, MPFR_RNDN);
    mpfr_neg(v, v, MPFR_RNDN);
    t.minus_log_reciprocal[static_cast<std::size_t>(i)] = to_dd(v, s);
  }
  long factorial = 1;
  for (int n = 0; n < 6; ++n) {
    if (n > 0) {
      factorial *= n;
    }
    mpfr_set_ui(v, 1, MPFR_RNDN);
    mpfr_div_si(v, v, factorial, MPFR_RNDN);
    t.exp_coefficients[static_cast<std::size_t>(n)] = to_dd(v, s);
  }
  for (int n = 1; n < 8; ++n) {
    mpfr_set_si(v, n % 2 == 1 ? 1 : -1, MPFR_RNDN);
    mpfr_div_si(v, v, n, MPFR_RNDN);
    t.log1p_coefficients[static_cast<std::size_t>(n)] = to_dd(v, s);
  }
  mpfr_const_log2(v, MPFR_RNDN);
  t.ln2 = to_dd(v, s);
  mpfr_set(s, v, MPFR_RNDN);
  mpfr_prec_round(s, 42, MPFR_RNDN);
  t.ln2_head = mpfr_get_d(s, MPFR_RNDN);
  mpfr_set_prec(s, 256);
  mpfr_sub_d(s, v, t.ln2_head, MPFR_RNDN);
  t.ln2_tail = mpfr_get_d(s, MPFR_RNDN);
  mpfr_ui_div(s, 1, v, MPFR_RNDN);
  {
    mpfr_t w;
    mpfr_init2(w, 256);
    t.inv_ln2 = to_dd(s, w);
    mpfr_set_ui(v, 10, MPFR_RNDN);
    mpfr_log(v, v, MPFR_RNDN);
    mpfr_ui_div(v, 1, v, MPFR_RNDN);
    t.inv_ln10 = to_dd(v, w);
    // ln2/64 in pieces.
    mpfr_const_log2(v, MPFR_RNDN);
    mpfr_div_ui(v, v, 64, MPFR_RNDN);
    mpfr_set(w, v, MPFR_RNDN);
    mpfr_prec_round(w, 36, MPFR_RNDN);
    t.ln2_64_1 = mpfr_get_d(w, MPFR_RNDN);
    mpfr_set_prec(w, 256);  // back to full precision: w is the scratch of what follows
    mpfr_sub_d(v, v, t.ln2_64_1, MPFR_RNDN);
    t.ln2_64_2 = mpfr_get_d(v, MPFR_RNDN);
    mpfr_sub_d(v, v, t.ln2_64_2, MPFR_RNDN);
    t.ln2_64_3 = mpfr_get_d(v, MPFR_RNDN);
    mpfr_const_pi(v, MPFR_RNDN);
    t.pi = to_dd(v, w);
    mpfr_div_ui(v, v, 2, MPFR_RNDN);
    t.pi_2 = to_dd(v, w);
    for (int j = 0; j <= 64; ++j) {
      mpfr_set_si(v, j, MPFR_RNDN);
      mpfr_div_ui(v, v, 64, MPFR_RNDN);
      mpfr_atan(v, v, MPFR_RNDN);
      t.atan_sixty_fourths[static_cast<std::size_t>(j)] = to_dd(v, w);
    }
    for (int k = 0; k < 4; ++k) {
      mpfr_set_si(v, k % 2 == 0 ? 1 : -1, MPFR_RNDN);
      mpfr_div_si(v, v, 2 * k + 1, MPFR_RNDN);
      t.atan_coefficients[static_cast<std::size_t>(k)] = to_dd(v, w);
    }
    mpfr_clear(w);
  }
  mpfr_clear(v);
  mpfr_clear(s);
  // The tables are built once, on whichever thread comes first; leave it no MPFR caches.
  mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
  return t;
}

const Tables& tables() {
  static const Tables t = build_tables();
  return t;
}

constexpr double kToInt = 1.5 * 0x1p52;

// e^a for a double-double a with |a.hi| <= 709, as a double-double mantissa times 2^m.
DD exp_dd(DD a, int& m) {
  const Tables& t = tables();
  const double kd = a.hi * 92.332482616893656768 + kToInt - kToInt;  // round(a * 64 / ln2)
  const int k = static_cast<int>(kd);
  // r = a - k ln2/64, exactly enough: k * the first piece is exact.
  DD r = two_sum(a.hi, -(kd * t.ln2_64_1));
  r = add(r, a.lo);
  r = add(r, neg(two_prod(kd, t.ln2_64_2)));
  r = add(r, -(kd * t.ln2_64_3));
  // |r| <= ln2/128 (a little more when the rounding of kd slips): e^r by its Taylor series,
  // terms from r^6 on in double, the rest in double-double.
  const double x = r.hi;
  double q = 1.0 / 3628800.0;
  q = q * x + 1.0 / 362880.0;
  q = q * x + 1.0 / 40320.0;
  q = q * x + 1.0 / 5040.0;
  q = q * x + 1.0 / 720.0;
  DD s{q, 0.0};
  for (int n = 5; n >= 0; --n) {
    s = add(mul(s, r), t.exp_coefficients[static_cast<std::size_t>(n)]);
  }
  const int j = k & 63;
  m = (k - j) / 64;
  return mul(t.exp2_sixty_fourths[static_cast<std::size_t>(j)], s);
}

// A first, cheaper e^x for |x| <= 709: about 66 good bits, as a double-double mantissa times
// 2^m. Its error is below 2^-64 of the result.
DD exp_quick(DD a, int& m) {
  const Tables& t = tables();
  const double x = a.hi;
  const double kd = x * 92.332482616893656768 + kToInt - kToInt;
  const int k = static_cast<int>(kd);
  const double r1 = x - kd * t.ln2_64_1;  // exact but for a few k = +-1 corner cases
  const double k2 = kd * t.ln2_64_2;
  DD r = two_sum(r1, -k2);
  r = two_sum(r.hi, r.lo + a.lo);  // keep the tail small: the series uses the head alone
  const double y = r.hi;
  // e^r - 1 - r, |r| <= 2^-7.5, to within 2^-68.
  double q = 1.0 / 5040.0;
  q = q * y + 1.0 / 720.0;
  q = q * y + 1.0 / 120.0;
  q = q * y + 1.0 / 24.0;
  q = q * y + 1.0 / 6.0;
  q = q * y + 0.5;
  q = q * (y * y);
  const int j = k & 63;
  m = (k - j) / 64;
  const DD& tj = t.exp2_sixty_fourths[static_cast<std::size_t>(j)];
  // tj (1 + r + q) with the large products taken exactly.
  const DD p = two_prod(tj.hi, y);
  const DD s = two_sum(tj.hi, p.hi);
  const double lo = s.lo + (p.lo + (tj.lo + tj.hi * (r.lo + q) + tj.lo * y));
  return fast_two_sum(s.hi, lo);
}

// A positive normal double with the bits u as 2^m f, f in [0.75, 1.5), m added to the given
// one. Without a branch on the mantissa, which has no pattern to predict: the exponent counted
// from that of 0.75 is m, and taking it off leaves f.
double reduce_to_three_quarters(std::uint64_t u, int& m) {
  constexpr std::uint64_t kThreeQuarters = 0x3FE8000000000000u;
  const std::uint64_t from_three_quarters = u - kThreeQuarters;
  m += static_cast<int>(static_cast<std::int64_t>(from_three_quarters) >> 52);
  return from_bits(u - (from_three_quarters & 0xFFF0000000000000u));
}

// A first, cheaper log(x) for a positive normal x, with an absolute error below 2^-66 plus
// 2^-62 of the result.
DD log_quick(double x) {
  const Tables& t = tables();
  const std::uint64_t u = bits(x);
  int m = 0;
  const double f = reduce_to_three_quarters(u, m);
  const int i = static_cast<int>((f - 0.75) * 256.0 + 0.5);
  const double rc = t.log_reciprocal[static_cast<std::size_t>(i)];
  const DD p = two_prod(f, rc);
  const DD v = fast_two_sum(p.hi - 1.0, p.lo);
  // log1p(v) - v, |v| < 2^-8.5, to within 2^-70.
  const double y = v.hi;
  double w = -1.0 / 8.0;
  w = w * y + 1.0 / 7.0;
  w = w * y - 1.0 / 6.0;
  w = w * y + 1.0 / 5.0;
  w = w * y - 0.25;
  w = w * y + 1.0 / 3.0;
  w = w * y - 0.5;
  w = w * (y * y);
  const double dm = m;
  const DD& lr = t.minus_log_reciprocal[static_cast<std::size_t>(i)];
  const DD s1 = two_sum(dm * t.ln2_head, lr.hi);
  const DD s2 = two_sum(s1.hi, y);
  const double lo = s1.lo + s2.lo + (dm * t.ln2_tail + lr.lo + v.lo + w);
  return fast_two_sum(s2.hi, lo);
}

bool quick_log_rounds(DD r, double& out) {
  const double e = 0x1p-66 + abs(r.hi) * 0x1p-62;
  const double a = r.hi + (r.lo - e);
  const double b = r.hi + (r.lo + e);
  if (a == b) {
    out = a;
    return true;
  }
  return false;
}

// log(x) for a positive finite x, as a double-double.
DD log_dd(double x) {
  const Tables& t = tables();
  std::uint64_t u = bits(x);
  int m = 0;
  if ((u >> 52) == 0) {  // subnormal: scale into the normal range
    x *= 0x1p54;
    u = bits(x);
    m = -54;
  }
  // f in [0.75, 1.5), so that x just below 1 keeps m = 0 and no cancellation.
  const double f = reduce_to_three_quarters(u, m);
  const int i = static_cast<int>((f - 0.75) * 256.0 + 0.5);
  const double rc = t.log_reciprocal[static_cast<std::size_t>(i)];
  // f * rc - 1 exactly: the product is within 2^-8 of 1.
  const DD p = two_prod(f, rc);
  const DD v = fast_two_sum(p.hi - 1.0, p.lo);
  // log1p(v), |v| < 2^-8.5: terms from v^8 on in double.
  const double y = v.hi;
  double q = -1.0 / 14.0;
  q = q * y + 1.0 / 13.0;
  q = q * y - 1.0 / 12.0;
  q = q * y + 1.0 / 11.0;
  q = q * y - 1.0 / 10.0;
  q = q * y + 1.0 / 9.0;
  q = q * y - 1.0 / 8.0;
  DD s{q, 0.0};
  for (int n = 7; n >= 1; --n) {
    s = add(mul(s, v), t.log1p_coefficients[static_cast<std::size_t>(n)]);
  }
  s = mul(s, v);
  const DD tail = add(t.minus_log_reciprocal[static_cast<std::size_t>(i)], s);
  if (m == 0) {
    return tail;
  }
  return add(mul(t.ln2, static_cast<double>(m)), tail);
}

// The binary exponent of a positive normal double.
int exponent_of(double x) {
  return static_cast<int>(bits(x) >> 52) - 1023;
}

// num / den for 0 < num <= den, both scaled so that den lies in [1, 2), as a double-double;
// false when the quotient is near or in the subnormal range.
bool atan2_quotient(double y, double x, DD& q, bool& swapped) {
  double num = abs(y);
  double den = abs(x);
  swapped = num > den;
  if (swapped) {
    const double tmp = num;
    num = den;
    den = tmp;
  }
  if (den < 0x1p-1000) {  // both tiny: scale up, exactly
    num *= 0x1p600;
    den *= 0x1p600;
  }
  if (num < 0x1p-1020 || exponent_of(den) - exponent_of(num) > 1000) {
    return false;
  }
  // Bring den near 1 so that the splits in the products cannot overflow; num stays normal.
  const int e = exponent_of(den);
  num = scale_by_power_of_two(num, -e);
  den = scale_by_power_of_two(den, -e);
  // The remainder of the first quotient is exact.
  const double q1 = num / den;
  const DD p = two_prod(q1, den);
  const double q2 = ((num - p.hi) - p.lo) / den;
  q = fast_two_sum(q1, q2);
  return true;
}

// The quadrant: from atan(num/den) to atan2(y, x).
DD atan2_quadrant(DD a, double y, double x, bool swapped) {
  const Tables& t = tables();
  if (swapped) {
    a = add(t.pi_2, neg(a));
  }
  if (x < 0.0) {
    a = add(t.pi, neg(a));
  }
  return y < 0.0 ? neg(a) : a;
}

// atan(q) for 0 <= q <= 1 to about 66 bits: atan(c) + atan((q - c) / (1 + q c)) with c the
// nearest sixty-fourth, the small part's series in double.
DD atan_quick(DD q) {
  const Tables& t = tables();
  const int j = static_cast<int>(q.hi * 64.0 + 0.5);
  const double c = j / 64.0;
  DD u = add(q, -c);
  if (j != 0) {
    // (q - c) / (1 + q c) with the denominator and the quotient's remainder in double-double.
    const DD d = add(mul(q, c), 1.0);
    const double u1 = u.hi / d.hi;
    const DD p = two_prod(u1, d.hi);
    const double u2 = (((u.hi - p.hi) - p.lo) + u.lo - u1 * d.lo) / d.hi;
    u = {u1, u2};
  }
  const double z = u.hi * u.hi;
  double r = -1.0 / 11.0;
  r = r * z + 1.0 / 9.0;
  r = r * z - 1.0 / 7.0;
  r = r * z + 1.0 / 5.0;
  r = r * z - 1.0 / 3.0;
  const double tail = u.hi * (z * r);
  const DD& aj = t.atan_sixty_fourths[static_cast<std::size_t>(j)];
  const DD s = two_sum(aj.hi, u.hi);
  return fast_two_sum(s.hi, s.lo + (aj.lo + (u.lo + tail)));
}

// atan(q) for 0 <= q <= 1 in full double-double.
DD atan_dd(DD q) {
  const Tables& t = tables();
  const int j = static_cast<int>(q.hi * 64.0 + 0.5);
  const double c = j / 64.0;
  DD u = add(q, -c);
  if (j != 0) {
    u = div(u, add(mul(q, c), 1.0));
  }
  // atan(u) = u (1 - z/3 + z^2/5 - ...), z = u^2 <= 2^-14: from z^4 on in double.
  const DD z = mul(u, u);
  const double zh = z.hi;
  double r = -1.0 / 15.0;
  r = r * zh + 1.0 / 13.0;
  r = r * zh - 1.0 / 11.0;
  r = r * zh + 1.0 / 9.0;
  DD s{r, 0.0};
  for (int k = 3; k >= 0; --k) {
    s = add(mul(s, z), t.atan_coefficients[static_cast<std::size_t>(k)]);
  }
  return add(t.atan_sixty_fourths[static_cast<std::size_t>(j)], mul(s, u));
}

}  // namespace

namespace {

bool positive_finite(double x) {
  return x > 0.0 && x <= 0x1.fffffffffffffp1023;
}

}  // namespace
}  // namespace detail

using detail::DD;

double exp(double x) {
  // Below the logarithm of the smallest normal double the results are subnormal, and there the
  // simulation expects the classic exponential's bits.
  if (x < -708.3964185322641) {
    return detail::fd_exp(x);
  }
  if (x < 709.0) {
    int m = 0;
    double out;
    const DD quick = detail::exp_quick({x, 0.0}, m);
    if (m > -1021 && detail::rounds_to_one_double(quick, 0x1p-63, out)) {
      return detail::scale_by_power_of_two(out, m);
    }
    const DD r = detail::exp_dd({x, 0.0}, m);
    if (m > -1021 && detail::rounds_to_one_double(r, detail::kFastBound, out)) {
      return detail::scale_by_power_of_two(out, m);
    }
  }
  return detail::exact_round(detail::Function1::Exp, x);
}

double log(double x) {
  if (x == 1.0) {
    return 0.0;
  }
  if (detail::positive_finite(x)) {
    double out;
    if (x >= 0x1p-1022 && detail::quick_log_rounds(detail::log_quick(x), out)) {
      return out;
    }
    if (detail::rounds_to_one_double(detail::log_dd(x), detail::kFastBound, out)) {
      return out;
    }
  }
  return detail::exact_round(detail::Function1::Log, x);
}

double log2(double x) {
  if (detail::positive_finite(x)) {
    double out;
    if (x >= 0x1p-1022 && x != 1.0 &&
        detail::quick_log_rounds(detail::mul(detail::log_quick(x), detail::tables().inv_ln2),
                                 out)) {
      return out;
    }
    const DD r = detail::mul(detail::log_dd(x), detail::tables().inv_ln2);
    if (r.hi == 0.0) {
      return 0.0;
    }
    if (detail::rounds_to_one_double(r, detail::kFastBound, out)) {
      return out;
    }
  }
  return detail::exact_round(detail::Function1::Log2, x);
}

double log10(double x) {
  if (detail::positive_finite(x)) {
    double out;
    if (x >= 0x1p-1022 && x != 1.0 &&
        detail::quick_log_rounds(detail::mul(detail::log_quick(x), detail::tables().inv_ln10),
                                 out)) {
      return out;
    }
    const DD r = detail::mul(detail::log_dd(x), detail::tables().inv_ln10);
    if (r.hi == 0.0) {
      return 0.0;
    }
    if (detail::rounds_to_one_double(r, detail::kFastBound, out)) {
      return out;
    }
  }
  return detail::exact_round(detail::Function1::Log10, x);
}

double atan2(double y, double x) {
  constexpr double kMax = 0x1.fffffffffffffp1023;
  if (y != 0.0 && x != 0.0 && detail::abs(y) <= kMax && detail::abs(x) <= kMax) {
    DD q;
    bool swapped = false;
    if (detail::atan2_quotient(y, x, q, swapped)) {
      double out;
      const DD quick = detail::atan2_quadrant(detail::atan_quick(q), y, x, swapped);
      if (detail::rounds_to_one_double(quick, 0x1p-62, out)) {
        return out;
      }
      const DD full = detail::atan2_quadrant(detail::atan_dd(q), y, x, swapped);
      if (detail::rounds_to_one_double(full, detail::kFastBound, out)) {
        return out;
      }
    }
  }
  return detail::exact_round(detail::Function2::Atan2, y, x);
}

double hypot(double x, double y) {
  double a = detail::abs(x);
  double b = detail::abs(y);
  if (a < b) {
    const double t = a;
    a = b;
    b = t;
  }
  if (a <= 0x1.fffffffffffffp1023 && b > 0.0) {
    const int ea = static_cast<int>(detail::bits(a) >> 52);
    const int eb = static_cast<int>(detail::bits(b) >> 52);
    if (ea - eb > 60) {
      return a;  // b's share is below 2^-121 of a: far from any rounding boundary
    }
    // Scale by a power of two into the middle of the range; exact both ways.
    double scale = 1.0;
    if (a > 0x1p500) {
      scale = 0x1p-600;
    } else if (a < 0x1p-500) {
      scale = 0x1p600;
    }
    const double as = a * scale;
    const double bs = b * scale;
    const DD sum = detail::add(detail::two_prod(as, as), detail::two_prod(bs, bs));
    const double r = detail::sqrt_ieee(sum.hi);
    const DD r2 = detail::two_prod(r, r);
    const double diff = ((sum.hi - r2.hi) - r2.lo) + sum.lo;
    const DD root = detail::fast_two_sum(r, diff / (2.0 * r));
    double out;
    if (detail::rounds_to_one_double(root, detail::kFastBound, out)) {
      const double result = out / scale;
      if (result >= 0x1p-1021) {
        return result;
      }
    }
  } else if (b == 0.0 && a <= 0x1.fffffffffffffp1023) {
    return a;
  }
  return detail::exact_round(detail::Function2::Hypot, x, y);
}

namespace {

// |x|^y for x with a clear sign bit: e^(y log x) in double-double where that is safe.
double pow_positive(double x, double y) {
  if (detail::positive_finite(x) && x != 1.0 && y != 0.0 && detail::abs(y) < 0x1p1000) {
    if (x >= 0x1p-1022) {
      // First the cheaper logarithm: its absolute error, below 2^-70 and below 2^-67 of
      // itself, grows by |y| in the exponent; the exponential adds its own 2^-66.
      const DD e = detail::mul(detail::log_quick(x), y);
      if (e.hi > -708.0 && e.hi < 709.0) {
        int m = 0;
        const DD r = detail::exp_quick(e, m);
        const double bound = detail::abs(y) * 0x1p-68 + detail::abs(e.hi) * 0x1p-64 + 0x1p-62;
        double out;
        if (m > -1021 && detail::rounds_to_one_double(r, bound, out)) {
          return detail::scale_by_power_of_two(out, m);
        }
      }
    }
    const DD e = detail::mul(detail::log_dd(x), y);
    if (e.hi > -708.0 && e.hi < 709.0) {
      int m = 0;
      const DD r = detail::exp_dd(e, m);
      double out;
      // The exponent's own error, up to 709 * 2^-100, grows the bound.
      if (m > -1021 && detail::rounds_to_one_double(r, 0x1p-85, out)) {
        return detail::scale_by_power_of_two(out, m);
      }
    }
  }
  return detail::exact_round(detail::Function2::Pow, x, y);
}

}  // namespace

double pow(double x, double y) {
  if (!detail::sign_bit(x)) {
    return pow_positive(x, y);
  }
  double r = pow_positive(detail::abs(x), y);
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
