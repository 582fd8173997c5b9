// The maths facade against the system library's functions of the same names, each over the
// same million varied inputs. The system library is only the speed reference here: the
// project's code never calls it, because its results differ between machines.

#include <ostrel/primitives/math.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

namespace math = ostrel::primitives::math;

constexpr std::size_t kInputs = 1'000'000;

enum class Range { Trig, Unit, Exp, Positive, Any };

std::vector<double> inputs(Range range, std::uint64_t seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<double> xs(kInputs);
  for (double& x : xs) {
    switch (range) {
      case Range::Trig:  // mostly the angles physics meets, now and then a huge one
        x = (g() % 64) == 0 ? unit(g) * 1e6 : unit(g) * 10.0;
        break;
      case Range::Unit:
        x = unit(g);
        break;
      case Range::Exp:
        x = unit(g) * 80.0;
        break;
      case Range::Positive:
        x = std::ldexp(1.0 + (unit(g) + 1.0) / 2.0, static_cast<int>(g() % 120) - 60);
        break;
      case Range::Any:
        x = unit(g) * 100.0;
        break;
    }
  }
  return xs;
}

template <class T, class F>
void run_unary(benchmark::State& state, Range range, F f) {
  const std::vector<double> source = inputs(range, 1);
  const std::vector<T> xs(source.begin(), source.end());
  for (auto _ : state) {
    T sum = 0;
    for (T x : xs) {
      sum += f(x);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}

template <class T, class F>
void run_binary(benchmark::State& state, Range a_range, Range b_range, F f) {
  const std::vector<double> a_source = inputs(a_range, 2);
  const std::vector<double> b_source = inputs(b_range, 3);
  const std::vector<T> as(a_source.begin(), a_source.end());
  const std::vector<T> bs(b_source.begin(), b_source.end());
  for (auto _ : state) {
    T sum = 0;
    for (std::size_t i = 0; i < as.size(); ++i) {
      sum += f(as[i], bs[i]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * as.size()));
}

#define OSTREL_UNARY(name, T, range)                                  \
  void BM_##name(benchmark::State& s) {                               \
    run_unary<T>(s, Range::range, [](T x) { return math::name(x); }); \
  }                                                                   \
  void BM_system_##name(benchmark::State& s) {                        \
    run_unary<T>(s, Range::range, [](T x) { return ::name(x); });     \
  }                                                                   \
  BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond);                \
  BENCHMARK(BM_system_##name)->Unit(benchmark::kMillisecond)

#define OSTREL_BINARY(name, T, range_a, range_b)                                                 \
  void BM_##name(benchmark::State& s) {                                                          \
    run_binary<T>(s, Range::range_a, Range::range_b, [](T a, T b) { return math::name(a, b); }); \
  }                                                                                              \
  void BM_system_##name(benchmark::State& s) {                                                   \
    run_binary<T>(s, Range::range_a, Range::range_b, [](T a, T b) { return ::name(a, b); });     \
  }                                                                                              \
  BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond);                                           \
  BENCHMARK(BM_system_##name)->Unit(benchmark::kMillisecond)

OSTREL_UNARY(sin, double, Trig);
OSTREL_UNARY(cos, double, Trig);
OSTREL_UNARY(asin, double, Unit);
OSTREL_UNARY(acos, double, Unit);
OSTREL_UNARY(atan, double, Any);
OSTREL_UNARY(exp, double, Exp);
OSTREL_UNARY(log, double, Positive);
OSTREL_UNARY(log2, double, Positive);
OSTREL_UNARY(log10, double, Positive);
OSTREL_BINARY(atan2, double, Any, Any);
OSTREL_BINARY(hypot, double, Any, Any);
OSTREL_BINARY(pow, double, Positive, Unit);

OSTREL_UNARY(sinf, float, Trig);
OSTREL_UNARY(cosf, float, Trig);
OSTREL_UNARY(tanf, float, Trig);
OSTREL_UNARY(asinf, float, Unit);
OSTREL_UNARY(acosf, float, Unit);
OSTREL_UNARY(atanf, float, Any);
OSTREL_UNARY(expf, float, Exp);
OSTREL_UNARY(logf, float, Positive);
OSTREL_BINARY(atan2f, float, Any, Any);
OSTREL_BINARY(hypotf, float, Any, Any);
OSTREL_BINARY(powf, float, Positive, Unit);

}  // namespace

BENCHMARK_MAIN();
