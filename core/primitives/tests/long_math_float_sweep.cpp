// Every float input of each single-precision univariate function against MPFR, and a large
// random sample of the binary ones. Long: run with -DOSTREL_LONG_TESTS=ON, best in a release
// build; the whole sweep of one function takes tens of minutes on eight idle cores (the
// reference's huge-argument sines the longest). OSTREL_SWEEP_STRIDE=n checks every n-th bit
// pattern instead, for a quicker pass over the same range.

#include <ostrel/primitives/math.hpp>
#include <ostrel/primitives/thread.hpp>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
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

unsigned thread_count() {
  return std::max(1u, std::thread::hardware_concurrency());
}

std::uint64_t stride() {
  const char* text = std::getenv("OSTREL_SWEEP_STRIDE");
  const long value = text == nullptr ? 1 : std::strtol(text, nullptr, 10);
  return value < 1 ? 1 : static_cast<std::uint64_t>(value);
}

struct Findings {
  std::atomic<std::uint64_t> mismatches{0};
  std::mutex mutex;
  std::vector<std::string> examples;

  void add(std::string text) {
    if (mismatches.fetch_add(1) < 10) {
      const std::lock_guard lock(mutex);
      examples.push_back(std::move(text));
    }
  }
};

void sweep_unary(float (*f)(float), Oracle::Fn1 reference, const char* name) {
  ASSERT_NE(mpfr_buildopt_tls_p(), 0) << "MPFR without per-thread state cannot run in parallel";
  Findings findings;
  const unsigned threads = thread_count();
  const std::uint64_t step = stride() * threads;
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.push_back(primitives::thread::start("float sweep " + std::to_string(t), [&, t, step] {
      Oracle oracle(Precision::F32);
      // With an odd stride the visited patterns still meet every low-bit combination.
      for (std::uint64_t b = t * stride(); b <= 0xFFFFFFFFu; b += step) {
        const float x = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        const float got = f(x);
        const float want = oracle.f32(reference, x);
        if (!test::same_result(got, want)) {
          findings.add(std::string(name) + "(" + test::hex_float(x) + ") = " +
                       test::hex_float(got) + ", correctly rounded " + test::hex_float(want));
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
  EXPECT_EQ(findings.mismatches.load(), 0u) << name;
}

TEST(LongMathFloatSweep, Sinf) {
  sweep_unary(math::sinf, mpfr_sin, "sinf");
}
TEST(LongMathFloatSweep, Cosf) {
  sweep_unary(math::cosf, mpfr_cos, "cosf");
}
TEST(LongMathFloatSweep, Tanf) {
  sweep_unary(math::tanf, mpfr_tan, "tanf");
}
TEST(LongMathFloatSweep, Asinf) {
  sweep_unary(math::asinf, mpfr_asin, "asinf");
}
TEST(LongMathFloatSweep, Acosf) {
  sweep_unary(math::acosf, mpfr_acos, "acosf");
}
TEST(LongMathFloatSweep, Atanf) {
  sweep_unary(math::atanf, mpfr_atan, "atanf");
}
TEST(LongMathFloatSweep, Expf) {
  sweep_unary(math::expf, mpfr_exp, "expf");
}
TEST(LongMathFloatSweep, Logf) {
  sweep_unary(math::logf, mpfr_log, "logf");
}

void sample_binary(float (*f)(float, float), Oracle::Fn2 reference, const char* name,
                   bool positive_first) {
  Findings findings;
  const unsigned threads = thread_count();
  constexpr std::uint64_t kPairs = std::uint64_t{1} << 27;
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.push_back(primitives::thread::start("float sweep " + std::to_string(t), [&, t] {
      Oracle oracle(Precision::F32);
      std::mt19937_64 g(1000 + t);
      for (std::uint64_t i = t; i < kPairs; i += threads) {
        const std::uint64_t r = g();
        std::uint32_t ab = static_cast<std::uint32_t>(r);
        std::uint32_t bb = static_cast<std::uint32_t>(r >> 32);
        if ((i & 3) == 1) {
          // Keep both in the range of ordinary magnitudes half the time.
          ab = (ab & 0x807FFFFFu) | ((0x70u + (ab >> 23) % 32) << 23);
          bb = (bb & 0x807FFFFFu) | ((0x70u + (bb >> 23) % 32) << 23);
        }
        if (positive_first) {
          ab &= 0x7FFFFFFFu;
        }
        const float a = std::bit_cast<float>(ab);
        const float b = std::bit_cast<float>(bb);
        if (f == math::hypotf && (a != a || b != b)) {
          continue;
        }
        const float got = f(a, b);
        const float want = oracle.f32(reference, a, b);
        if (!test::same_result(got, want)) {
          findings.add(std::string(name) + "(" + test::hex_float(a) + ", " + test::hex_float(b) +
                       ") = " + test::hex_float(got) + ", correctly rounded " +
                       test::hex_float(want));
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
  EXPECT_EQ(findings.mismatches.load(), 0u) << name;
}

TEST(LongMathFloatSweep, Atan2fSample) {
  sample_binary(math::atan2f, mpfr_atan2, "atan2f", false);
}
TEST(LongMathFloatSweep, HypotfSample) {
  sample_binary(math::hypotf, mpfr_hypot, "hypotf", false);
}
TEST(LongMathFloatSweep, PowfSample) {
  sample_binary(math::powf, mpfr_pow, "powf", true);
}

}  // namespace
}  // namespace ostrel::primitives
