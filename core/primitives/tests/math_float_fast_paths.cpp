// The single-precision functions' table-driven fast paths: their constant tables against the
// values MPFR gives, and a million seeded inputs of each function through the regions those
// paths decide on their own, against the correctly rounded results.

#include <ostrel/primitives/math.hpp>

#include <bit>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "../src/math_float_tables.hpp"
#include "math_oracle.hpp"

namespace ostrel::primitives {
namespace {

using test::hex_float;
using test::Oracle;
using test::Precision;
using test::same_result;

constexpr int kSample = 1'000'000;

// The nearest double to v, computed at a precision far beyond double's.
double nearest_double(mpfr_srcptr v) {
  return mpfr_get_d(v, MPFR_RNDN);
}

TEST(MathFloatFastPaths, TablesHoldTheNearestDoubles) {
  mpfr_t v;
  mpfr_t r29;
  mpfr_init2(v, 256);
  mpfr_init2(r29, 29);
  for (int j = 0; j < 64; ++j) {
    mpfr_set_si(v, j, MPFR_RNDN);
    mpfr_div_ui(v, v, 64, MPFR_RNDN);
    mpfr_exp2(v, v, MPFR_RNDN);
    EXPECT_TRUE(test::same_bits(math::detail::kExp2SixtyFourths[static_cast<std::size_t>(j)],
                                nearest_double(v)))
        << "2^(" << j << "/64)";
  }
  for (int i = 0; i < math::detail::kFloatLogTableSize; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // 1 / (0.75 + i/256) = 256 / (192 + i), rounded once to 29 bits.
    mpfr_set_ui(v, 256, MPFR_RNDN);
    mpfr_div_ui(v, v, static_cast<unsigned long>(192 + i), MPFR_RNDN);
    mpfr_set(r29, v, MPFR_RNDN);
    const double reciprocal = mpfr_get_d(r29, MPFR_RNDN);
    EXPECT_TRUE(test::same_bits(math::detail::kLogReciprocal29[at], reciprocal)) << "1/c " << i;
    mpfr_set_d(v, reciprocal, MPFR_RNDN);
    mpfr_log(v, v, MPFR_RNDN);
    mpfr_neg(v, v, MPFR_RNDN);
    // Adding +0 makes MPFR's -0 for the centre 1 the table's +0; both are log 1.
    EXPECT_TRUE(test::same_bits(math::detail::kMinusLogReciprocal29[at], nearest_double(v) + 0.0))
        << "-log(1/c) " << i;
  }
  for (int j = 0; j < 64; ++j) {
    // sin(j pi/32) with pi to 256 bits; at j = 32 that leaves a residue of about 2^-256 where
    // the exact value, and so the table's, is 0.
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_mul_si(v, v, j, MPFR_RNDN);
    mpfr_div_ui(v, v, 32, MPFR_RNDN);
    mpfr_sin(v, v, MPFR_RNDN);
    const double want = j % 32 == 0 ? 0.0 : nearest_double(v);
    EXPECT_TRUE(
        test::same_bits(math::detail::kSinThirtySecondsOfPi[static_cast<std::size_t>(j)], want))
        << "sin(" << j << " pi/32)";
  }
  mpfr_clear(v);
  mpfr_clear(r29);
}

float bits_in(std::mt19937_64& g, std::uint32_t lo, std::uint32_t hi) {
  return std::bit_cast<float>(lo + static_cast<std::uint32_t>(g() % (hi - lo + 1)));
}

template <class Input>
void unary_against_mpfr(float (*f)(float), Oracle::Fn1 reference, const char* name, Input input) {
  Oracle oracle(Precision::F32);
  std::mt19937_64 g(515);
  int failures = 0;
  for (int i = 0; i < kSample && failures < 10; ++i) {
    const float x = input(g);
    const float got = f(x);
    const float want = oracle.f32(reference, x);
    if (!same_result(got, want)) {
      ++failures;
      ADD_FAILURE() << name << "(" << hex_float(x) << ") = " << hex_float(got)
                    << ", correctly rounded " << hex_float(want);
    }
  }
}

TEST(MathFloatFastPaths, ExpfMatchesMpfr) {
  unary_against_mpfr(math::expf, mpfr_exp, "expf", [](std::mt19937_64& g) {
    switch (g() % 3) {
      case 0:  // the whole range with a finite, non-zero result, subnormal ones included
        return static_cast<float>(-103.97 +
                                  (88.73 + 103.97) * (static_cast<double>(g() >> 11) * 0x1p-53));
      case 1:  // small arguments of either sign, where the result is near 1
        return bits_in(g, 0x30000000, 0x3E000000) * ((g() & 1) != 0 ? -1.0f : 1.0f);
      default:  // beside the edge of the normal results and the overflow threshold
        return (g() & 1) != 0 ? bits_in(g, 0xC2AE0000, 0xC2B00000)
                              : bits_in(g, 0x42B10000, 0x42B18000);
    }
  });
}

TEST(MathFloatFastPaths, LogfMatchesMpfr) {
  unary_against_mpfr(math::logf, mpfr_log, "logf", [](std::mt19937_64& g) {
    switch (g() % 3) {
      case 0:  // every positive finite float, subnormal ones included
        return bits_in(g, 0x00000001, 0x7F7FFFFF);
      case 1:  // around 1, where the result is about x - 1 and the table's centre is 1 itself
        return bits_in(g, 0x3F700000, 0x3F880000);
      default:  // beside 1.5 times a power of two, where the reduction halves the mantissa
        return std::bit_cast<float>((static_cast<std::uint32_t>(g() % 254 + 1) << 23) +
                                    0x00400000u + static_cast<std::uint32_t>(g() % 64) - 32u);
    }
  });
}

// Any float from 2^-12 up, near a multiple of pi/32 or of moderate size, of either sign.
float trig_input(std::mt19937_64& g) {
  float x;
  switch (g() % 4) {
    case 0:  // every magnitude, huge ones included
      x = bits_in(g, 0x39800000, 0x7F7FFFFF);
      break;
    case 1: {  // a few units beside k pi/32, where the remainder is smallest
      const auto k = static_cast<double>(g() % 100000 + 1);
      const auto near = static_cast<float>(k * 0x1.921fb54442d18p-4);
      x = std::bit_cast<float>(std::bit_cast<std::uint32_t>(near) +
                               static_cast<std::uint32_t>(g() % 9) - 4u);
      break;
    }
    case 2:  // the angles of everyday use
      x = bits_in(g, 0x39800000, 0x42000000);
      break;
    default:  // the binary exponents where the reduction's window moves
      x = std::bit_cast<float>((static_cast<std::uint32_t>(g() % 140 + 0x73) << 23) |
                               static_cast<std::uint32_t>(g() & 0x7FFFFF));
      break;
  }
  return (g() & 1) != 0 ? -x : x;
}

TEST(MathFloatFastPaths, SinfMatchesMpfr) {
  unary_against_mpfr(math::sinf, mpfr_sin, "sinf", trig_input);
}

TEST(MathFloatFastPaths, CosfMatchesMpfr) {
  unary_against_mpfr(math::cosf, mpfr_cos, "cosf", trig_input);
}

TEST(MathFloatFastPaths, HypotfMatchesMpfr) {
  Oracle oracle(Precision::F32);
  std::mt19937_64 g(616);
  int failures = 0;
  for (int i = 0; i < kSample && failures < 10; ++i) {
    // Magnitudes within 2^30 of each other, the larger one either way round, signs at random.
    const auto e = static_cast<std::uint32_t>(g() % 220 + 1);
    const auto ua = (e << 23) | static_cast<std::uint32_t>(g() & 0x807FFFFF);
    const auto ub = ((e + static_cast<std::uint32_t>(g() % 31)) << 23) |
                    static_cast<std::uint32_t>(g() & 0x807FFFFF);
    const float a = std::bit_cast<float>((g() & 1) != 0 ? ua : ub);
    const float b = std::bit_cast<float>((g() & 1) != 0 ? ub : ua);
    const float got = math::hypotf(a, b);
    const float want = oracle.f32(mpfr_hypot, a, b);
    if (!same_result(got, want)) {
      ++failures;
      ADD_FAILURE() << "hypotf(" << hex_float(a) << ", " << hex_float(b) << ") = " << hex_float(got)
                    << ", correctly rounded " << hex_float(want);
    }
  }
}

TEST(MathFloatFastPaths, HypotfRoundsExactMidpointsToEven) {
  // 3k, 4k and 5k for odd k from 2^24 / 5 up: the sides are floats, the hypotenuse 5k needs 25
  // bits and lies exactly halfway between two floats.
  Oracle oracle(Precision::F32);
  int failures = 0;
  for (std::uint32_t k = 3355445; k < 4194304 && failures < 10; k += 2 * 997) {
    const auto a = static_cast<float>(3 * k);
    const auto b = static_cast<float>(4 * k);
    ASSERT_EQ(static_cast<std::uint32_t>(a), 3 * k);
    ASSERT_EQ(static_cast<std::uint32_t>(b), 4 * k);
    const float got = math::hypotf(a, b);
    const float want = oracle.f32(mpfr_hypot, a, b);
    // The correctly rounded result is the even neighbour of 5k, never 5k itself.
    ASSERT_NE(static_cast<double>(want), 5.0 * k);
    if (!same_result(got, want)) {
      ++failures;
      ADD_FAILURE() << "hypotf(" << 3 * k << ", " << 4 * k << ") = " << hex_float(got)
                    << ", correctly rounded " << hex_float(want);
    }
  }
}

TEST(MathFloatFastPaths, PowfMatchesMpfr) {
  Oracle oracle(Precision::F32);
  std::mt19937_64 g(717);
  int failures = 0;
  for (int i = 0; i < kSample && failures < 10; ++i) {
    float x;
    float y;
    switch (g() % 3) {
      case 0:  // any positive base, an exponent of moderate size
        x = bits_in(g, 0x00000001, 0x7F7FFFFF);
        y = bits_in(g, 0x30000000, 0x40000000) * ((g() & 1) != 0 ? -1.0f : 1.0f);
        break;
      case 1:  // bases near 1 with large exponents, results across the whole range
        x = bits_in(g, 0x3F700000, 0x3F880000);
        y = bits_in(g, 0x40000000, 0x47000000) * ((g() & 1) != 0 ? -1.0f : 1.0f);
        break;
      default:  // small integers and halves: exact results and exact midpoints
        x = static_cast<float>(g() % 5000);
        y = static_cast<float>(g() % 7) + ((g() & 1) != 0 ? 0.5f : 0.0f);
        break;
    }
    const float got = math::powf(x, y);
    const float want = oracle.f32(mpfr_pow, x, y);
    if (!same_result(got, want)) {
      ++failures;
      ADD_FAILURE() << "powf(" << hex_float(x) << ", " << hex_float(y) << ") = " << hex_float(got)
                    << ", correctly rounded " << hex_float(want);
    }
  }
}

}  // namespace
}  // namespace ostrel::primitives
