#pragma once

// The correctly rounded reference for the maths tests: MPFR at the target precision with the
// target's exponent range, so that subnormal and overflowing results round as the format does.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include <mpfr.h>

namespace ostrel::primitives::test {

enum class Precision { F32, F64 };

class Oracle {
 public:
  explicit Oracle(Precision p)
      : precision_(p),
        bits_(p == Precision::F32 ? 24 : 53),
        old_emin_(mpfr_get_emin()),
        old_emax_(mpfr_get_emax()) {
    mpfr_init2(a_, 64);
    mpfr_init2(b_, 64);
    mpfr_init2(r_, bits_);
  }
  ~Oracle() {
    mpfr_clear(a_);
    mpfr_clear(b_);
    mpfr_clear(r_);
  }
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;

  using Fn1 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
  using Fn2 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

  double f64(Fn1 f, double x) {
    mpfr_set_d(a_, x, MPFR_RNDN);
    return finish_f64(f(r_, a_, MPFR_RNDN));
  }
  double f64(Fn2 f, double x, double y) {
    mpfr_set_d(a_, x, MPFR_RNDN);
    mpfr_set_d(b_, y, MPFR_RNDN);
    return finish_f64(f(r_, a_, b_, MPFR_RNDN));
  }
  float f32(Fn1 f, float x) {
    mpfr_set_flt(a_, x, MPFR_RNDN);
    return finish_f32(f(r_, a_, MPFR_RNDN));
  }
  float f32(Fn2 f, float x, float y) {
    mpfr_set_flt(a_, x, MPFR_RNDN);
    mpfr_set_flt(b_, y, MPFR_RNDN);
    return finish_f32(f(r_, a_, b_, MPFR_RNDN));
  }

  // The value of f(x) at high precision, for measuring errors in units in the last place.
  double ulps_f64(Fn1 f, double x, double got) {
    mpfr_t exact;
    mpfr_t diff;
    mpfr_init2(exact, 200);
    mpfr_init2(diff, 200);
    mpfr_set_d(a_, x, MPFR_RNDN);
    f(exact, a_, MPFR_RNDN);
    mpfr_set_d(diff, got, MPFR_RNDN);
    mpfr_sub(diff, diff, exact, MPFR_RNDN);
    // One unit in the last place of the exact value (the subnormal spacing at least).
    long e = mpfr_get_exp(exact);
    if (mpfr_zero_p(exact)) {
      e = -1073;
    }
    const long ulp_exp = e - 53 < -1074 ? -1074 : e - 53;
    mpfr_mul_2si(diff, diff, -ulp_exp, MPFR_RNDN);
    const double ulps = mpfr_get_d(diff, MPFR_RNDN);
    mpfr_clear(exact);
    mpfr_clear(diff);
    return ulps < 0 ? -ulps : ulps;
  }

 private:
  double finish_f64(int inexact) {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    inexact = mpfr_check_range(r_, inexact, MPFR_RNDN);
    mpfr_subnormalize(r_, inexact, MPFR_RNDN);
    const double v = mpfr_get_d(r_, MPFR_RNDN);
    restore();
    return v;
  }
  float finish_f32(int inexact) {
    mpfr_set_emin(-148);
    mpfr_set_emax(128);
    inexact = mpfr_check_range(r_, inexact, MPFR_RNDN);
    mpfr_subnormalize(r_, inexact, MPFR_RNDN);
    const float v = mpfr_get_flt(r_, MPFR_RNDN);
    restore();
    return v;
  }
  void restore() {
    mpfr_set_emin(old_emin_);
    mpfr_set_emax(old_emax_);
  }

  Precision precision_;
  mpfr_prec_t bits_;
  mpfr_exp_t old_emin_;
  mpfr_exp_t old_emax_;
  mpfr_t a_;
  mpfr_t b_;
  mpfr_t r_;
};

inline bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
// NaNs compare equal to the canonical NaN only.
inline bool same_result(double got, double expected) {
  if (expected != expected) {
    return std::bit_cast<std::uint64_t>(got) == 0x7FF8000000000000u;
  }
  return same_bits(got, expected);
}
inline bool same_result(float got, float expected) {
  if (expected != expected) {
    return std::bit_cast<std::uint32_t>(got) == 0x7FC00000u;
  }
  return same_bits(got, expected);
}

inline std::string hex_float(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

}  // namespace ostrel::primitives::test
