#pragma once

// Step-by-step evaluation with MPFR: each operation is rounded once, to nearest, at exactly
// the precision named (24 bits for a single, 53 for a double), so a chain of these calls is
// the arithmetic a recipe describes, independent of how the compiler evaluates C++.

#include <cstdint>

#include <mpfr.h>

namespace ostrel::physics::test {

enum class Bits : int { F32 = 24, F64 = 53 };

class Rounding {
 public:
  Rounding() {
    mpfr_inits2(64, a_, b_, static_cast<mpfr_ptr>(nullptr));
    mpfr_init2(r24_, 24);
    mpfr_init2(r53_, 53);
  }
  ~Rounding() { mpfr_clears(a_, b_, r24_, r53_, static_cast<mpfr_ptr>(nullptr)); }
  Rounding(const Rounding&) = delete;
  Rounding& operator=(const Rounding&) = delete;

  double add(double x, double y, Bits bits) { return binary(mpfr_add, x, y, bits); }
  double sub(double x, double y, Bits bits) { return binary(mpfr_sub, x, y, bits); }
  double mul(double x, double y, Bits bits) { return binary(mpfr_mul, x, y, bits); }
  double div(double x, double y, Bits bits) { return binary(mpfr_div, x, y, bits); }
  double sqrt(double x, Bits bits) {
    mpfr_set_d(a_, x, MPFR_RNDN);
    mpfr_ptr r = target(bits);
    mpfr_sqrt(r, a_, MPFR_RNDN);
    return mpfr_get_d(r, MPFR_RNDN);
  }
  // Rounds a double to the nearest single, as a narrowing conversion does.
  double narrow(double x) {
    mpfr_set_d(a_, x, MPFR_RNDN);
    mpfr_set(r24_, a_, MPFR_RNDN);
    return mpfr_get_d(r24_, MPFR_RNDN);
  }

 private:
  using Op = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
  mpfr_ptr target(Bits bits) { return bits == Bits::F32 ? r24_ : r53_; }
  double binary(Op op, double x, double y, Bits bits) {
    // 64 bits hold any double exactly.
    mpfr_set_d(a_, x, MPFR_RNDN);
    mpfr_set_d(b_, y, MPFR_RNDN);
    mpfr_ptr r = target(bits);
    op(r, a_, b_, MPFR_RNDN);
    return mpfr_get_d(r, MPFR_RNDN);
  }

  mpfr_t a_;
  mpfr_t b_;
  mpfr_t r24_;
  mpfr_t r53_;
};

}  // namespace ostrel::physics::test
