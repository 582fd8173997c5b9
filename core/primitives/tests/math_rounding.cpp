// The correctly rounded functions against MPFR on a bounded sample spread over each whole
// range (hard regions included), and the special values and sign rules they must keep.

#include <ostrel/primitives/math.hpp>
#include <ostrel/primitives/thread.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "math_oracle.hpp"

namespace ostrel::primitives {
namespace {

using test::hex_float;
using test::Oracle;
using test::Precision;
using test::same_result;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr int kSample = 20000;

double any_double(std::mt19937_64& g) {
  return std::bit_cast<double>(g());
}
float any_float(std::mt19937_64& g) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(g()));
}

double uniform(std::mt19937_64& g, double lo, double hi) {
  return lo + (hi - lo) * (static_cast<double>(g() >> 11) * 0x1p-53);
}

// A value with a random exponent in [lo_exp, hi_exp] and a random significand.
double log_uniform(std::mt19937_64& g, int lo_exp, int hi_exp) {
  const int e = lo_exp + static_cast<int>(g() % static_cast<std::uint64_t>(hi_exp - lo_exp + 1));
  return std::ldexp(1.0 + static_cast<double>(g() >> 12) * 0x1p-52, e);
}

double with_random_sign(std::mt19937_64& g, double x) {
  return (g() & 1) != 0 ? -x : x;
}

// Moves x by a few units in the last place, to land beside a hard point.
double nudge(std::mt19937_64& g, double x) {
  const std::int64_t step = static_cast<std::int64_t>(g() % 9) - 4;
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(step));
}

struct Unary64 {
  const char* name;
  double (*f)(double);
  Oracle::Fn1 reference;
  double (*input)(std::mt19937_64&);
};

double exp_input(std::mt19937_64& g) {
  switch (g() % 5) {
    case 0:
      return any_double(g);
    case 1:
      return uniform(g, -708.3964185322641, 709.8);  // the whole finite range
    case 2:
      return with_random_sign(g, log_uniform(g, -60, 3));  // near 0
    case 3:
      return nudge(g, (g() & 1) != 0 ? 709.782712893384 : -708.3964185322641);
    default:
      return uniform(g, -20, 20);
  }
}

double log_input(std::mt19937_64& g) {
  switch (g() % 5) {
    case 0:
      return any_double(g);
    case 1:
      return log_uniform(g, -1074, 1023);
    case 2:
      return nudge(g, 1.0 + uniform(g, -1e-6, 1e-6));  // near 1, where the result is tiny
    case 3:
      return std::ldexp(1.0, static_cast<int>(g() % 2000) - 1000);  // exact powers of two
    default:
      return std::pow(10.0, static_cast<double>(g() % 40));  // exact powers of ten
  }
}

TEST(MathRounding, DoubleUnaryFunctionsMatchMpfr) {
  Oracle oracle(Precision::F64);
  const Unary64 cases[] = {
      {"exp", math::exp, mpfr_exp, exp_input},
      {"log", math::log, mpfr_log, log_input},
      {"log2", math::log2, mpfr_log2, log_input},
      {"log10", math::log10, mpfr_log10, log_input},
  };
  for (const Unary64& c : cases) {
    std::mt19937_64 g(101);
    int failures = 0;
    for (int i = 0; i < kSample && failures < 10; ++i) {
      const double x = c.input(g);
      if (c.f == math::exp && x < -708.3964185322641) {
        continue;  // the classic algorithm's territory, tested apart
      }
      const double got = c.f(x);
      const double want = oracle.f64(c.reference, x);
      if (!same_result(got, want)) {
        ++failures;
        ADD_FAILURE() << c.name << "(" << hex_float(x) << ") = " << hex_float(got)
                      << ", correctly rounded " << hex_float(want);
      }
    }
  }
}

struct Binary64 {
  const char* name;
  double (*f)(double, double);
  Oracle::Fn2 reference;
  void (*input)(std::mt19937_64&, double&, double&);
};

void atan2_input(std::mt19937_64& g, double& y, double& x) {
  switch (g() % 4) {
    case 0:
      y = any_double(g);
      x = any_double(g);
      return;
    case 1:
      y = with_random_sign(g, log_uniform(g, -1074, 1023));
      x = with_random_sign(g, log_uniform(g, -1074, 1023));
      return;
    case 2:
      y = uniform(g, -4, 4);
      x = uniform(g, -4, 4);
      return;
    default: {
      // Near the axes and the diagonals.
      y = uniform(g, -1, 1);
      x = (g() & 1) != 0 ? nudge(g, y) : nudge(g, -y) * 1e-20;
      return;
    }
  }
}

void hypot_input(std::mt19937_64& g, double& x, double& y) {
  switch (g() % 4) {
    case 0:
      x = any_double(g);
      y = any_double(g);
      return;
    case 1:
      x = with_random_sign(g, log_uniform(g, -1074, 1023));
      y = with_random_sign(g, log_uniform(g, -1074, 1023));
      return;
    case 2: {
      // Exponents close together, where the smaller one counts.
      const int e = static_cast<int>(g() % 2000) - 1000;
      x = std::ldexp(uniform(g, 0.5, 1), e);
      y = std::ldexp(uniform(g, 0.5, 1), e - static_cast<int>(g() % 60));
      return;
    }
    default: {
      // Integer pairs, many with exact results.
      const double k = static_cast<double>(g() % 1000000);
      x = 3 * k;
      y = 4 * k + static_cast<double>(g() % 3);
      return;
    }
  }
}

void pow_input(std::mt19937_64& g, double& x, double& y) {
  switch (g() % 6) {
    case 0:
      x = any_double(g);
      y = any_double(g);
      return;
    case 1:
      x = log_uniform(g, -1074, 1023);
      y = uniform(g, -2, 2);
      return;
    case 2:
      x = nudge(g, 1.0 + uniform(g, -1e-9, 1e-9));  // near 1 with huge exponents
      y = with_random_sign(g, log_uniform(g, 0, 40));
      return;
    case 3:
      // Small integer powers and roots: exact results and exact midpoints.
      x = static_cast<double>(g() % 100000);
      y = static_cast<double>(g() % 5) + ((g() & 1) != 0 ? 0.5 : 0.0);
      return;
    case 4:
      x = with_random_sign(g, uniform(g, 0, 10));
      y = static_cast<double>(static_cast<std::int64_t>(g() % 40) - 20);
      return;
    default:
      // Results near overflow and underflow.
      x = uniform(g, 1.5, 3);
      y = with_random_sign(g, uniform(g, 900, 1100));
      return;
  }
}

TEST(MathRounding, DoubleBinaryFunctionsMatchMpfr) {
  Oracle oracle(Precision::F64);
  const Binary64 cases[] = {
      {"atan2", math::atan2, mpfr_atan2, atan2_input},
      {"hypot", math::hypot, mpfr_hypot, hypot_input},
      {"pow", math::pow, mpfr_pow, pow_input},
  };
  for (const Binary64& c : cases) {
    std::mt19937_64 g(202);
    int failures = 0;
    for (int i = 0; i < kSample && failures < 10; ++i) {
      double a;
      double b;
      c.input(g, a, b);
      if (c.f == math::pow && std::signbit(a)) {
        a = -a;  // the sign rule has its own test
      }
      const double got = c.f(a, b);
      const double want = oracle.f64(c.reference, a, b);
      if (!same_result(got, want)) {
        ++failures;
        ADD_FAILURE() << c.name << "(" << hex_float(a) << ", " << hex_float(b)
                      << ") = " << hex_float(got) << ", correctly rounded " << hex_float(want);
      }
    }
  }
}

struct Unary32 {
  const char* name;
  float (*f)(float);
  Oracle::Fn1 reference;
  float (*input)(std::mt19937_64&);
};

float trig_input_f(std::mt19937_64& g) {
  switch (g() % 4) {
    case 0:
      return any_float(g);
    case 1:
      return static_cast<float>(uniform(g, -10, 10));
    case 2:
      return static_cast<float>(with_random_sign(g, log_uniform(g, -149, 127)));
    default: {
      // Floats beside multiples of pi/2, where the reduction cancels.
      const double k = static_cast<double>(g() % 100000);
      return std::nextafter(static_cast<float>(k * 1.5707963267948966),
                            (g() & 1) != 0 ? kInfF : -kInfF);
    }
  }
}

float unit_input_f(std::mt19937_64& g) {
  switch (g() % 3) {
    case 0:
      return static_cast<float>(uniform(g, -1, 1));
    case 1:
      return static_cast<float>(with_random_sign(g, log_uniform(g, -149, -1)));
    default:
      return std::nextafter(1.0f, 0.0f) - static_cast<float>(g() % 1000) * 0x1p-24f;
  }
}

float exp_input_f(std::mt19937_64& g) {
  switch (g() % 3) {
    case 0:
      return any_float(g);
    case 1:
      return static_cast<float>(uniform(g, -104, 89));
    default:
      return static_cast<float>(with_random_sign(g, log_uniform(g, -40, 2)));
  }
}

float log_input_f(std::mt19937_64& g) {
  switch (g() % 3) {
    case 0:
      return any_float(g);
    case 1:
      return static_cast<float>(log_uniform(g, -149, 127));
    default:
      return 1.0f + static_cast<float>(static_cast<std::int64_t>(g() % 2000) - 1000) * 0x1p-23f;
  }
}

TEST(MathRounding, FloatUnaryFunctionsMatchMpfr) {
  Oracle oracle(Precision::F32);
  const Unary32 cases[] = {
      {"sinf", math::sinf, mpfr_sin, trig_input_f},
      {"cosf", math::cosf, mpfr_cos, trig_input_f},
      {"tanf", math::tanf, mpfr_tan, trig_input_f},
      {"asinf", math::asinf, mpfr_asin, unit_input_f},
      {"acosf", math::acosf, mpfr_acos, unit_input_f},
      {"atanf", math::atanf, mpfr_atan, trig_input_f},
      {"expf", math::expf, mpfr_exp, exp_input_f},
      {"logf", math::logf, mpfr_log, log_input_f},
  };
  for (const Unary32& c : cases) {
    std::mt19937_64 g(303);
    int failures = 0;
    for (int i = 0; i < kSample && failures < 10; ++i) {
      const float x = c.input(g);
      const float got = c.f(x);
      const float want = oracle.f32(c.reference, x);
      if (!same_result(got, want)) {
        ++failures;
        ADD_FAILURE() << c.name << "(" << hex_float(x) << ") = " << hex_float(got)
                      << ", correctly rounded " << hex_float(want);
      }
    }
  }
}

struct Binary32 {
  const char* name;
  float (*f)(float, float);
  Oracle::Fn2 reference;
};

void binary_input_f(std::mt19937_64& g, int kind, float& a, float& b) {
  switch (g() % 5) {
    case 0:
      a = any_float(g);
      b = any_float(g);
      return;
    case 1:
      a = static_cast<float>(with_random_sign(g, log_uniform(g, -149, 127)));
      b = static_cast<float>(with_random_sign(g, log_uniform(g, -149, 127)));
      return;
    case 2:
      a = static_cast<float>(uniform(g, -4, 4));
      b = static_cast<float>(uniform(g, -4, 4));
      return;
    case 3:
      // Small integers: exact hypotenuses and powers, and exact midpoints among them.
      a = static_cast<float>(g() % 5000);
      b = kind == 2 ? static_cast<float>(g() % 6) + ((g() & 1) != 0 ? 0.5f : 0.0f)
                    : static_cast<float>(g() % 5000);
      return;
    default:
      if (kind == 2) {
        a = 1.0f + static_cast<float>(static_cast<std::int64_t>(g() % 200) - 100) * 0x1p-23f;
        b = static_cast<float>(with_random_sign(g, log_uniform(g, 0, 30)));
      } else {
        a = static_cast<float>(uniform(g, -1, 1));
        b = std::nextafter(a, (g() & 1) != 0 ? kInfF : -kInfF);
      }
      return;
  }
}

TEST(MathRounding, FloatBinaryFunctionsMatchMpfr) {
  Oracle oracle(Precision::F32);
  const Binary32 cases[] = {
      {"atan2f", math::atan2f, mpfr_atan2},
      {"hypotf", math::hypotf, mpfr_hypot},
      {"powf", math::powf, mpfr_pow},
  };
  for (int kind = 0; kind < 3; ++kind) {
    const Binary32& c = cases[kind];
    std::mt19937_64 g(404);
    int failures = 0;
    for (int i = 0; i < kSample && failures < 10; ++i) {
      float a;
      float b;
      binary_input_f(g, kind, a, b);
      if (kind == 2 && std::signbit(a)) {
        a = -a;
      }
      if (kind == 1 && (std::isnan(a) || std::isnan(b))) {
        continue;  // a NaN beside an infinity differs from the IEEE rule; tested apart
      }
      const float got = c.f(a, b);
      const float want = oracle.f32(c.reference, a, b);
      if (!same_result(got, want)) {
        ++failures;
        ADD_FAILURE() << c.name << "(" << hex_float(a) << ", " << hex_float(b)
                      << ") = " << hex_float(got) << ", correctly rounded " << hex_float(want);
      }
    }
  }
}

TEST(MathRounding, PowSignRule) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x;
    double y;
    double expected;
  };
  const Case cases[] = {
      {-8.0, 1.0 / 3.0, nan},
      {-2.0, 3.0, -8.0},
      {-2.0, 2.0, 4.0},
      {-0.0, 0.5, 0.0},
      {-kInf, 0.5, kInf},
      {-2.0, 0x1p60, kInf},  // from 2^53 up every exponent counts as even
      {-1.0, 0x1p53 + 2, 1.0},
      {-1.0, 0x1p53 - 1, -1.0},
      {-0.0, 3.0, -0.0},
      {-0.0, -3.0, -kInf},
      {-0.0, -0.5, kInf},
      {-kInf, 3.0, -kInf},
      {-kInf, -3.0, -0.0},
      {-kInf, -0.5, 0.0},
      {-2.0, -1.0, -0.5},
      {-1.5, kInf, kInf},
      {-0.5, kInf, 0.0},
      {-1.0, kInf, 1.0},
      {-3.0, nan, nan},
      {-nan, 0.0, 1.0},
      {-nan, 1.0, nan},
      {-nan, 0.5, nan},
      {-10.0, 308.0, -0.0 + 1e308},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same_result(math::pow(c.x, c.y), c.expected))
        << "pow(" << hex_float(c.x) << ", " << hex_float(c.y)
        << ") = " << hex_float(math::pow(c.x, c.y));
  }
  // Negative bases follow |x|^y exactly, with the sign of odd integer exponents.
  Oracle oracle(Precision::F64);
  std::mt19937_64 g(505);
  for (int i = 0; i < 2000; ++i) {
    const double x = -uniform(g, 0, 30);
    const double y = static_cast<double>(static_cast<std::int64_t>(g() % 400) - 200);
    const double magnitude = oracle.f64(mpfr_pow, -x, y);
    const bool odd = (static_cast<std::int64_t>(y) & 1) != 0;
    ASSERT_TRUE(same_result(math::pow(x, y), odd ? -magnitude : magnitude))
        << hex_float(x) << " " << y;
  }
}

TEST(MathRounding, PowfSignRule) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x;
    float y;
    float expected;
  };
  const Case cases[] = {
      {-8.0f, 1.0f / 3.0f, nan},   {-2.0f, 3.0f, -8.0f},
      {-2.0f, 2.0f, 4.0f},         {-0.0f, 0.5f, 0.0f},
      {-kInfF, 0.5f, kInfF},       {-2.0f, 0x1p60f, kInfF},
      {-1.0f, 16777215.0f, -1.0f},  // the largest odd float below 2^24
      {-1.0f, 0x1p24f, 1.0f},      {-1.0f, 0x1p24f + 2.0f, 1.0f},
      {-0.0f, -1.0f, -kInfF},      {-0.0f, 5.0f, -0.0f},
      {-kInfF, -3.0f, -0.0f},      {-2.0f, -3.0f, -0.125f},
      {-nan, 0.0f, 1.0f},          {-3.0f, nan, nan},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same_result(math::powf(c.x, c.y), c.expected))
        << "powf(" << hex_float(c.x) << ", " << hex_float(c.y)
        << ") = " << hex_float(math::powf(c.x, c.y));
  }
}

TEST(MathRounding, HypotfSpecialValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(same_result(math::hypotf(kInfF, nan), nan));
  EXPECT_TRUE(same_result(math::hypotf(nan, -kInfF), nan));
  EXPECT_TRUE(same_result(math::hypotf(nan, 1.0f), nan));
  EXPECT_EQ(math::hypotf(kInfF, 1.0f), kInfF);
  EXPECT_EQ(math::hypotf(1.0f, -kInfF), kInfF);
  EXPECT_EQ(math::hypotf(3.0f, 4.0f), 5.0f);
  EXPECT_EQ(math::hypotf(-3.0f, -4.0f), 5.0f);
  EXPECT_TRUE(test::same_bits(math::hypotf(-0.0f, 0.0f), 0.0f));
  // Exponents more than 24 apart: the plain sum, which is the larger value.
  EXPECT_EQ(math::hypotf(1.0f, 0x1p-30f), 1.0f);
  EXPECT_EQ(math::hypotf(0x1p-149f, 1e30f), 1e30f);
  // An exact hypotenuse halfway between two floats: 5 * 3355445 = 16777225 rounds to even.
  EXPECT_EQ(math::hypotf(3.0f * 3355445.0f, 4.0f * 3355445.0f), 16777224.0f);
  // Overflow of the squares does not matter: they are taken in double precision.
  EXPECT_EQ(math::hypotf(3e38f, 3e38f), kInfF);
  EXPECT_EQ(math::hypotf(2e38f, 1e38f), 2.236068e38f);
}

TEST(MathRounding, ExpBelowTheSubnormalThresholdIsTheClassicAlgorithm) {
  Oracle oracle(Precision::F64);
  // exp(-710) is subnormal and within a unit of the exact value.
  const double e710 = math::exp(-710.0);
  EXPECT_GT(e710, 0.0);
  EXPECT_LT(e710, 0x1p-1022);
  EXPECT_LT(oracle.ulps_f64(mpfr_exp, -710.0, e710), 1.0);
  // Here the classic algorithm's result is one unit above the correctly rounded one.
  const double x = -0x1.62333468bd58cp+9;
  EXPECT_EQ(math::exp(x), 0x0.ff134b8f240d4p-1022);
  EXPECT_EQ(oracle.f64(mpfr_exp, x), 0x0.ff134b8f240d3p-1022);
  // From the threshold up the result is correctly rounded, -700 included.
  EXPECT_EQ(math::exp(-700.0), oracle.f64(mpfr_exp, -700.0));
  EXPECT_EQ(math::exp(-708.3964185322641), oracle.f64(mpfr_exp, -708.3964185322641));
  EXPECT_EQ(math::exp(-746.0), 0.0);
  EXPECT_EQ(math::exp(-kInf), 0.0);
  EXPECT_EQ(math::exp(kInf), kInf);
  EXPECT_EQ(math::exp(710.0), kInf);
  EXPECT_EQ(math::exp(0.0), 1.0);
  // A sample of the classic range stays within one unit.
  std::mt19937_64 g(606);
  for (int i = 0; i < 2000; ++i) {
    const double t = uniform(g, -745.2, -708.3964185322641);
    ASSERT_LE(oracle.ulps_f64(mpfr_exp, t, math::exp(t)), 1.0) << hex_float(t);
  }
}

TEST(MathRounding, HugeTrigArgumentsAreFullyReduced) {
  Oracle oracle(Precision::F32);
  EXPECT_EQ(math::sinf(1e20f), oracle.f32(mpfr_sin, 1e20f));
  EXPECT_EQ(math::cosf(3e38f), oracle.f32(mpfr_cos, 3e38f));
  EXPECT_EQ(math::tanf(1e30f), oracle.f32(mpfr_tan, 1e30f));
  // A reduction by a rounded pi gives something else entirely.
  const double rounded_pi_reduction = std::sin(std::fmod(1e20, 2 * 3.141592653589793));
  EXPECT_NE(math::sinf(1e20f), static_cast<float>(rounded_pi_reduction));
}

TEST(MathRounding, SpecialValues) {
  EXPECT_EQ(math::log(1.0), 0.0);
  EXPECT_EQ(math::log(0.0), -kInf);
  EXPECT_EQ(math::log(-0.0), -kInf);
  EXPECT_EQ(math::log(kInf), kInf);
  EXPECT_EQ(math::log2(8.0), 3.0);
  EXPECT_EQ(math::log2(0x1p-1074), -1074.0);
  EXPECT_EQ(math::log10(1000.0), 3.0);
  EXPECT_EQ(math::log10(1e-300), -300.0);
  EXPECT_EQ(math::atan2(0.0, -0.0), 3.141592653589793);
  EXPECT_TRUE(test::same_bits(math::atan2(-0.0, 0.0), -0.0));
  EXPECT_EQ(math::atan2(1.0, 0.0), 1.5707963267948966);
  EXPECT_EQ(math::atan2(kInf, -kInf), 2.356194490192345);
  EXPECT_EQ(math::atan2(0.0, 0.0), 0.0);
  EXPECT_EQ(math::hypot(kInf, std::numeric_limits<double>::quiet_NaN()), kInf);
  EXPECT_EQ(math::hypot(3.0, 4.0), 5.0);
  EXPECT_EQ(math::hypot(1e308, 1e308), 1.4142135623730951e308);
  EXPECT_EQ(math::pow(2.0, 0.5), 1.4142135623730951);
  EXPECT_EQ(math::pow(10.0, -2.0), 0.01);
  EXPECT_EQ(math::pow(1.0, std::numeric_limits<double>::quiet_NaN()), 1.0);
  EXPECT_EQ(math::pow(std::numeric_limits<double>::quiet_NaN(), 0.0), 1.0);
  EXPECT_EQ(math::pow(0.0, -1.0), kInf);
  EXPECT_EQ(math::expf(0.0f), 1.0f);
  EXPECT_EQ(math::expf(89.0f), kInfF);
  EXPECT_EQ(math::expf(-110.0f), 0.0f);
  EXPECT_EQ(math::logf(1.0f), 0.0f);
  EXPECT_EQ(math::logf(0.0f), -kInfF);
  EXPECT_EQ(math::atan2f(0.0f, -1.0f), 3.14159274f);
  EXPECT_EQ(math::atan2f(-1.0f, 0.0f), -1.57079637f);
  EXPECT_EQ(math::atanf(kInfF), 1.57079637f);
  EXPECT_EQ(math::acosf(-1.0f), 3.14159274f);
  EXPECT_EQ(math::powf(2.0f, 10.0f), 1024.0f);
  EXPECT_EQ(math::powf(4.0f, 0.5f), 2.0f);
  EXPECT_EQ(math::powf(2.0f, -149.0f), 0x1p-149f);
  EXPECT_EQ(math::powf(2.0f, -150.0f), 0.0f);  // the tie rounds to even, zero
}

TEST(MathRounding, MultiplePrecisionFallbackIsPerThread) {
  // The fallback switches MPFR's exponent range around each call; that range must be the
  // calling thread's own.
  ASSERT_NE(mpfr_buildopt_tls_p(), 0);
  // Exact midpoints: odd squares above 2^53 need 54 bits, so every one of these powers takes
  // the multiple-precision path, and so do the float hypotenuses of the 3-4-5 family.
  std::vector<double> bases;
  for (int i = 0; i < 400; ++i) {
    bases.push_back(94906267.0 + 2 * i);
  }
  std::vector<double> expected;
  for (double b : bases) {
    expected.push_back(math::pow(b, 2.0));
  }
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.push_back(primitives::thread::start("rounding " + std::to_string(t), [&, t] {
      for (int round = 0; round < 5; ++round) {
        for (std::size_t i = 0; i < bases.size(); ++i) {
          if (!test::same_bits(math::pow(bases[i], 2.0), expected[i])) {
            ++failures[static_cast<std::size_t>(t)];
          }
          const float k = static_cast<float>(3355445 + 2 * (i % 50));
          if (math::hypotf(3.0f * k, 4.0f * k) != static_cast<float>(5.0 * k)) {
            ++failures[static_cast<std::size_t>(t)];
          }
        }
      }
    }));
  }
  for (std::thread& th : threads) {
    th.join();
  }
  EXPECT_EQ(failures, (std::vector<int>{0, 0, 0, 0}));
  // The squares really are midpoints, rounded to even.
  EXPECT_EQ(math::pow(94906267.0, 2.0), 9007199515875288.0);
  EXPECT_EQ(expected[0], 9007199515875288.0);
}

TEST(MathRounding, NanResultsAreCanonical) {
  const double nans[] = {
      std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}),
      std::bit_cast<double>(std::uint64_t{0xFFF8000000000000}),
      std::bit_cast<double>(std::uint64_t{0x7FFDEADBEEF00000}),
  };
  const float nans_f[] = {
      std::bit_cast<float>(std::uint32_t{0x7F800001}),
      std::bit_cast<float>(std::uint32_t{0xFFC00000}),
      std::bit_cast<float>(std::uint32_t{0x7FDEADBE}),
  };
  const auto canonical = [](double v) {
    return std::bit_cast<std::uint64_t>(v) == math::kCanonicalNanBitsF64;
  };
  const auto canonical_f = [](float v) {
    return std::bit_cast<std::uint32_t>(v) == math::kCanonicalNanBitsF32;
  };
  for (double n : nans) {
    EXPECT_TRUE(canonical(math::exp(n)));
    EXPECT_TRUE(canonical(math::log(n)));
    EXPECT_TRUE(canonical(math::log2(n)));
    EXPECT_TRUE(canonical(math::log10(n)));
    EXPECT_TRUE(canonical(math::atan2(n, 1.0)));
    EXPECT_TRUE(canonical(math::atan2(1.0, n)));
    EXPECT_TRUE(canonical(math::hypot(n, 1.0)));
    EXPECT_TRUE(canonical(math::pow(n, 2.0)));
    EXPECT_TRUE(canonical(math::pow(2.0, n)));
    EXPECT_TRUE(canonical(math::pow(-n, 3.0)));
  }
  EXPECT_TRUE(canonical(math::log(-1.0)));
  EXPECT_TRUE(canonical(math::log2(-kInf)));
  EXPECT_TRUE(canonical(math::pow(-8.0, 1.0 / 3.0)));
  for (float n : nans_f) {
    for (float (*f)(float) : {math::sinf, math::cosf, math::tanf, math::asinf, math::acosf,
                              math::atanf, math::expf, math::logf}) {
      EXPECT_TRUE(canonical_f(f(n)));
    }
    EXPECT_TRUE(canonical_f(math::atan2f(n, 1.0f)));
    EXPECT_TRUE(canonical_f(math::atan2f(1.0f, n)));
    EXPECT_TRUE(canonical_f(math::hypotf(n, 1.0f)));
    EXPECT_TRUE(canonical_f(math::hypotf(kInfF, n)));
    EXPECT_TRUE(canonical_f(math::powf(n, 2.0f)));
    EXPECT_TRUE(canonical_f(math::powf(-n, 0.5f)));
  }
  EXPECT_TRUE(canonical_f(math::sinf(kInfF)));
  EXPECT_TRUE(canonical_f(math::tanf(-kInfF)));
  EXPECT_TRUE(canonical_f(math::asinf(1.5f)));
  EXPECT_TRUE(canonical_f(math::logf(-0x1p-149f)));
  EXPECT_TRUE(canonical_f(math::powf(-2.0f, 0.5f)));
}

}  // namespace
}  // namespace ostrel::primitives
