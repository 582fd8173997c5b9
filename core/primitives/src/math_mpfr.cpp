// Correctly rounded results by multiple-precision arithmetic. The fast paths of the facade
// come here only for the inputs whose rounding they cannot decide, and the functions without a
// fast path yet come here always. MPFR rounds correctly by construction, so any machine gets
// the same bits.

#include "math_internal.hpp"

#include <mpfr.h>

namespace ostrel::primitives::math::detail {
namespace {

// Per-thread scratch numbers, so that a call allocates nothing.
struct Scratch {
  mpfr_t a;
  mpfr_t b;
  mpfr_t r;
  explicit Scratch(mpfr_prec_t precision) {
    mpfr_init2(a, precision);
    mpfr_init2(b, precision);
    mpfr_init2(r, precision);
  }
  // Runs when the thread ends: MPFR keeps per-thread caches (of constants such as pi) that
  // would otherwise be lost with the thread.
  ~Scratch() {
    mpfr_clear(a);
    mpfr_clear(b);
    mpfr_clear(r);
    mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

Scratch& scratch_f64() {
  thread_local Scratch s(53);
  return s;
}

Scratch& scratch_f32() {
  thread_local Scratch s(24);
  return s;
}

// The exponent range of the target format, so that overflow, underflow and subnormal results
// round exactly as the format's own arithmetic would. The range is per thread in MPFR; the
// caller's range comes back afterwards.
class ExponentRange {
 public:
  ExponentRange(mpfr_exp_t emin, mpfr_exp_t emax) : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
  }
  ~ExponentRange() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }
  ExponentRange(const ExponentRange&) = delete;
  ExponentRange& operator=(const ExponentRange&) = delete;

 private:
  mpfr_exp_t emin_;
  mpfr_exp_t emax_;
};

// Doubles: values m * 2^e with 1/2 <= m < 1 have e from -1073 (the smallest subnormal) to 1024.
constexpr mpfr_exp_t kEminF64 = -1073;
constexpr mpfr_exp_t kEmaxF64 = 1024;
constexpr mpfr_exp_t kEminF32 = -148;
constexpr mpfr_exp_t kEmaxF32 = 128;

int apply(Function1 f, mpfr_ptr r, mpfr_srcptr a) {
  switch (f) {
    case Function1::Exp:
      return mpfr_exp(r, a, MPFR_RNDN);
    case Function1::Log:
      return mpfr_log(r, a, MPFR_RNDN);
    case Function1::Log2:
      return mpfr_log2(r, a, MPFR_RNDN);
    case Function1::Log10:
      return mpfr_log10(r, a, MPFR_RNDN);
    case Function1::Sin:
      return mpfr_sin(r, a, MPFR_RNDN);
    case Function1::Cos:
      return mpfr_cos(r, a, MPFR_RNDN);
    case Function1::Tan:
      return mpfr_tan(r, a, MPFR_RNDN);
    case Function1::Asin:
      return mpfr_asin(r, a, MPFR_RNDN);
    case Function1::Acos:
      return mpfr_acos(r, a, MPFR_RNDN);
    case Function1::Atan:
      return mpfr_atan(r, a, MPFR_RNDN);
  }
  return mpfr_set(r, a, MPFR_RNDN);
}

int apply(Function2 f, mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) {
  switch (f) {
    case Function2::Atan2:
      return mpfr_atan2(r, a, b, MPFR_RNDN);
    case Function2::Hypot:
      return mpfr_hypot(r, a, b, MPFR_RNDN);
    case Function2::Pow:
      return mpfr_pow(r, a, b, MPFR_RNDN);
  }
  return mpfr_set(r, a, MPFR_RNDN);
}

int settle(mpfr_ptr r, int inexact) {
  inexact = mpfr_check_range(r, inexact, MPFR_RNDN);
  return mpfr_subnormalize(r, inexact, MPFR_RNDN);
}

}  // namespace

double exact_round(Function1 f, double x) {
  Scratch& s = scratch_f64();
  const ExponentRange range(kEminF64, kEmaxF64);
  mpfr_set_d(s.a, x, MPFR_RNDN);
  settle(s.r, apply(f, s.r, s.a));
  return canonical(mpfr_get_d(s.r, MPFR_RNDN));
}

double exact_round(Function2 f, double a, double b) {
  Scratch& s = scratch_f64();
  const ExponentRange range(kEminF64, kEmaxF64);
  mpfr_set_d(s.a, a, MPFR_RNDN);
  mpfr_set_d(s.b, b, MPFR_RNDN);
  settle(s.r, apply(f, s.r, s.a, s.b));
  return canonical(mpfr_get_d(s.r, MPFR_RNDN));
}

float exact_round_f32(Function1 f, float x) {
  Scratch& s = scratch_f32();
  const ExponentRange range(kEminF32, kEmaxF32);
  mpfr_set_flt(s.a, x, MPFR_RNDN);
  settle(s.r, apply(f, s.r, s.a));
  return canonical(mpfr_get_flt(s.r, MPFR_RNDN));
}

float exact_round_f32(Function2 f, float a, float b) {
  Scratch& s = scratch_f32();
  const ExponentRange range(kEminF32, kEmaxF32);
  mpfr_set_flt(s.a, a, MPFR_RNDN);
  mpfr_set_flt(s.b, b, MPFR_RNDN);
  settle(s.r, apply(f, s.r, s.a, s.b));
  return canonical(mpfr_get_flt(s.r, MPFR_RNDN));
}

}  // namespace ostrel::primitives::math::detail
