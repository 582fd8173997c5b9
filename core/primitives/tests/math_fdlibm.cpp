// The five functions that must give the classic library's bits: checked bit for bit against
// a reference table, within the library's published error of one unit in the last place
// against MPFR, and on their special values.

#include <ostrel/primitives/math.hpp>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "math_fdlibm_table.hpp"
#include "math_oracle.hpp"

namespace ostrel::primitives {
namespace {

using test::hex_float;
using test::same_result;

double bits_to_double(std::uint64_t b) {
  return std::bit_cast<double>(b);
}

TEST(MathFdlibm, MatchesTheReferenceTableBitForBit) {
  int checked = 0;
  for (const test::FdlibmRow& row : test::kFdlibmRows) {
    const double x = bits_to_double(row.x);
    EXPECT_TRUE(same_result(math::sin(x), bits_to_double(row.sin))) << "sin " << hex_float(x);
    EXPECT_TRUE(same_result(math::cos(x), bits_to_double(row.cos))) << "cos " << hex_float(x);
    EXPECT_TRUE(same_result(math::asin(x), bits_to_double(row.asin))) << "asin " << hex_float(x);
    EXPECT_TRUE(same_result(math::acos(x), bits_to_double(row.acos))) << "acos " << hex_float(x);
    EXPECT_TRUE(same_result(math::atan(x), bits_to_double(row.atan))) << "atan " << hex_float(x);
    ++checked;
  }
  EXPECT_GT(checked, 600);
}

// Inputs spread over the whole range: every exponent, the reduction's boundaries, huge values.
std::vector<double> spread_inputs(int count, double limit, std::uint64_t seed) {
  std::mt19937_64 g(seed);
  std::vector<double> xs;
  xs.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::uint64_t r = g();
    double x;
    switch (i % 4) {
      case 0:
        x = std::bit_cast<double>(r);
        break;
      case 1:
        x = (static_cast<double>(r >> 11) * 0x1p-53 * 2.0 - 1.0) * limit;
        break;
      case 2: {
        // Any exponent up to the limit's.
        const int top = std::ilogb(limit);
        const int e = static_cast<int>(r % static_cast<std::uint64_t>(top + 1075)) - 1074;
        x = std::ldexp(1.0 + static_cast<double>(g() >> 12) * 0x1p-52, e);
        if ((r >> 63) != 0) {
          x = -x;
        }
        break;
      }
      default:
        x = (static_cast<double>(r >> 11) * 0x1p-53 * 2.0 - 1.0) * 8.0;
        break;
    }
    if (std::isnan(x) || std::abs(x) > limit) {
      x = std::fmod(std::isnan(x) ? 0.5 : x, limit);
    }
    xs.push_back(x);
  }
  return xs;
}

TEST(MathFdlibm, WithinOneUnitInTheLastPlaceOfMpfr) {
  test::Oracle oracle(test::Precision::F64);
  struct Case {
    const char* name;
    double (*f)(double);
    test::Oracle::Fn1 reference;
    double limit;
  };
  const Case cases[] = {
      {"sin", math::sin, mpfr_sin, DBL_MAX},    {"cos", math::cos, mpfr_cos, DBL_MAX},
      {"asin", math::asin, mpfr_asin, 1.0},     {"acos", math::acos, mpfr_acos, 1.0},
      {"atan", math::atan, mpfr_atan, DBL_MAX},
  };
  for (const Case& c : cases) {
    double worst = 0.0;
    for (double x : spread_inputs(4000, c.limit, 11)) {
      const double got = c.f(x);
      const double ulps = oracle.ulps_f64(c.reference, x, got);
      ASSERT_LT(ulps, 1.0) << c.name << "(" << hex_float(x) << ") = " << hex_float(got);
      worst = std::max(worst, ulps);
    }
    EXPECT_GT(worst, 0.0) << c.name;  // the sample does meet inexact results
  }
}

TEST(MathFdlibm, SpecialValues) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double pio2_hi = std::bit_cast<double>(std::uint64_t{0x3FF921FB54442D18});
  EXPECT_TRUE(test::same_bits(math::sin(0.0), 0.0));
  EXPECT_TRUE(test::same_bits(math::sin(-0.0), -0.0));
  EXPECT_TRUE(test::same_bits(math::sin(0x1p-1074), 0x1p-1074));
  EXPECT_EQ(math::cos(0.0), 1.0);
  EXPECT_EQ(math::cos(-0.0), 1.0);
  EXPECT_EQ(math::cos(0x1p-30), 1.0);
  EXPECT_TRUE(test::same_bits(math::asin(-0.0), -0.0));
  EXPECT_EQ(math::asin(1.0), pio2_hi);
  EXPECT_EQ(math::asin(-1.0), -pio2_hi);
  EXPECT_EQ(math::acos(1.0), 0.0);
  EXPECT_EQ(math::acos(-1.0), 2 * pio2_hi);
  EXPECT_EQ(math::acos(0.0), pio2_hi);
  EXPECT_EQ(math::atan(kInf), pio2_hi);
  EXPECT_EQ(math::atan(-kInf), -pio2_hi);
  EXPECT_EQ(math::atan(1.0), 0x1.921fb54442d18p-1);
  EXPECT_TRUE(test::same_bits(math::atan(-0.0), -0.0));
  // A worked value of the large-argument reduction: sin(1e22) to every digit.
  EXPECT_EQ(math::sin(1e22), -0.8522008497671888);
}

TEST(MathFdlibm, NanResultsAreCanonical) {
  const double inputs[] = {
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}),  // signalling, payload 1
      std::bit_cast<double>(std::uint64_t{0xFFF8DEADBEEF0000}),  // negative, with a payload
      std::bit_cast<double>(std::uint64_t{0x7FFFFFFFFFFFFFFF}),
  };
  for (double x : inputs) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(math::sin(x)), math::kCanonicalNanBitsF64);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(math::cos(x)), math::kCanonicalNanBitsF64);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(math::asin(x)), math::kCanonicalNanBitsF64);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(math::acos(x)), math::kCanonicalNanBitsF64);
  }
  for (double x : {1.0000000000000002, -2.0, 1e300}) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(math::asin(x)), math::kCanonicalNanBitsF64);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(math::acos(x)), math::kCanonicalNanBitsF64);
  }
  EXPECT_EQ(std::bit_cast<std::uint64_t>(math::atan(inputs[3])), math::kCanonicalNanBitsF64);
}

TEST(MathFdlibm, ContractionAndExtendedPrecisionAreOff) {
  // Under a fused multiply-add a * b - c keeps the product's low bits (-2^-60); rounded on its
  // own the product is exactly 1.
  volatile double a = 1.0 + 0x1p-30;
  volatile double b = 1.0 - 0x1p-30;
  volatile double c = 1.0;
  const double product_minus = a * b - c;
  EXPECT_EQ(product_minus, 0.0);
  // With extended intermediates 1e16 + 1 would survive; in double it ties back to 1e16.
  volatile double big = 1e16;
  volatile double one = 1.0;
  const double sum_minus = big + one - big;
  EXPECT_EQ(sum_minus, 0.0);
  static_assert(FLT_EVAL_METHOD == 0);
  // The library itself: results whose last bit a fused multiply-add in the kernels changes.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(math::sin(0x1.ad42c3c9eeccp-3)), 0x3FCAA1FE843BDCDCu);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(math::cos(0x1.c28f5c28f5c29p-2)), 0x3FECF3B9C29100CFu);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(math::atan(0x1.41bda5119ce08p-3)), 0x3FC3F21E64130743u);
}

}  // namespace
}  // namespace ostrel::primitives
