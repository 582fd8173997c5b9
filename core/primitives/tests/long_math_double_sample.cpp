// A large random sample of every correctly rounded double-precision function against MPFR:
// 2^24 inputs each, spread over the whole range and over the regions where the fast paths'
// reductions and rounding tests work hardest. Long: run with -DOSTREL_LONG_TESTS=ON.

#include <ostrel/primitives/math.hpp>
#include <ostrel/primitives/thread.hpp>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "math_oracle.hpp"

namespace ostrel::primitives {
namespace {

using test::Oracle;
using test::Precision;

constexpr std::uint64_t kCount = std::uint64_t{1} << 24;

// One input: any bit pattern, a random exponent in the whole range, or a value near 1, near
// a small integer or near the edges given.
double draw(std::mt19937_64& g, double lo, double hi) {
  const std::uint64_t r = g();
  switch (r % 5) {
    case 0:
      return std::bit_cast<double>(g());
    case 1: {
      const int e = static_cast<int>(g() % 2098) - 1074;
      const double v = std::ldexp(1.0 + static_cast<double>(g() >> 12) * 0x1p-52, e);
      return (r & 0x100) != 0 ? -v : v;
    }
    case 2:
      return 1.0 + (static_cast<double>(g() >> 11) * 0x1p-53 - 0.5) *
                       std::ldexp(1.0, -static_cast<int>(g() % 50));
    case 3:
      return static_cast<double>(static_cast<std::int64_t>(g() % 64) - 32) +
             (static_cast<double>(g() >> 11) * 0x1p-53 - 0.5) * 1e-3;
    default:
      return lo + (hi - lo) * (static_cast<double>(g() >> 11) * 0x1p-53);
  }
}

struct Findings {
  std::atomic<std::uint64_t> mismatches{0};
  std::mutex mutex;
  std::vector<std::string> examples;
};

template <class Body>
void in_parallel(Findings& findings, Body body) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.push_back(primitives::thread::start("double sample " + std::to_string(t), [&, t] {
      Oracle oracle(Precision::F64);
      std::mt19937_64 g(77 + t);
      for (std::uint64_t i = t; i < kCount; i += threads) {
        std::string failure = body(oracle, g);
        if (!failure.empty() && findings.mismatches.fetch_add(1) < 10) {
          const std::lock_guard lock(findings.mutex);
          findings.examples.push_back(std::move(failure));
        }
      }
      mpfr_free_cache();
    }));
  }
  for (std::thread& w : workers) {
    w.join();
  }
  for (const std::string& e : findings.examples) {
    ADD_FAILURE() << e;
  }
  EXPECT_EQ(findings.mismatches.load(), 0u);
}

void unary(double (*f)(double), Oracle::Fn1 reference, double lo, double hi) {
  Findings findings;
  in_parallel(findings, [&](Oracle& oracle, std::mt19937_64& g) -> std::string {
    const double x = draw(g, lo, hi);
    if (f == math::exp && x < -708.3964185322641) {
      return {};
    }
    const double got = f(x);
    const double want = oracle.f64(reference, x);
    if (test::same_result(got, want)) {
      return {};
    }
    return test::hex_float(x) + " -> " + test::hex_float(got) + ", correctly rounded " +
           test::hex_float(want);
  });
}

void binary(double (*f)(double, double), Oracle::Fn2 reference, double lo, double hi,
            bool positive_first) {
  Findings findings;
  in_parallel(findings, [&](Oracle& oracle, std::mt19937_64& g) -> std::string {
    double a = draw(g, lo, hi);
    const double b = (g() & 3) == 0 ? std::nextafter(a, 0.0) * 0.75 : draw(g, lo, hi);
    if (positive_first) {
      a = std::abs(a);
    }
    const double got = f(a, b);
    const double want = oracle.f64(reference, a, b);
    if (test::same_result(got, want)) {
      return {};
    }
    return test::hex_float(a) + ", " + test::hex_float(b) + " -> " + test::hex_float(got) +
           ", correctly rounded " + test::hex_float(want);
  });
}

TEST(LongMathDoubleSample, Exp) {
  unary(math::exp, mpfr_exp, -708.4, 709.8);
}
TEST(LongMathDoubleSample, Log) {
  unary(math::log, mpfr_log, 0.0, 4.0);
}
TEST(LongMathDoubleSample, Log2) {
  unary(math::log2, mpfr_log2, 0.0, 4.0);
}
TEST(LongMathDoubleSample, Log10) {
  unary(math::log10, mpfr_log10, 0.0, 4.0);
}
TEST(LongMathDoubleSample, Atan2) {
  binary(math::atan2, mpfr_atan2, -4.0, 4.0, false);
}
TEST(LongMathDoubleSample, Hypot) {
  binary(math::hypot, mpfr_hypot, -4.0, 4.0, false);
}
TEST(LongMathDoubleSample, Pow) {
  binary(math::pow, mpfr_pow, -30.0, 30.0, true);
}

}  // namespace
}  // namespace ostrel::primitives
