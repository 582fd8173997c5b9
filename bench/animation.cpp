// One physics-driven step of 1,000 motion drivers (the body's state handed over, the
// animation advanced, the sticky offset asked for, the hooks run and the movement ticked),
// walking and running with footstep hooks, next to the sequences of the same 1,000 drivers
// advanced alone, measured in the same run; the driver step should stay within three times
// the bare sequences. The allocations counter shows what a steady step takes from the heap.

#include "../core/animation/tests/creature.hpp"

#include <ostrel/animation/motion_driver.hpp>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// The counting allocator hands out malloc's memory and gives it back with free, which g++
// cannot see through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace ostrel::animation;

constexpr int kDrivers = 1000;
constexpr double kQuantum = 1.0 / 30.0;

struct Crowd {
  testing::Creature creature;
  std::vector<std::unique_ptr<MotionDriver>> drivers;
  std::vector<testing::Body> bodies;

  Crowd() {
    for (int i = 0; i < kDrivers; ++i) {
      auto d = creature.driver();
      MovementParameters params;
      if (i % 2 == 1) {
        params.hold_key = hold_key::kRun;
        params.flags |= move_flag::kSetHoldKey;
      }
      static_cast<void>(
          d->with_movement_scoped_effects([&](MovementManager& m, MotionContext& ctx) {
            static_cast<void>(m.do_motion(command::kWalkForward, params, ctx));
          }));
      drivers.push_back(std::move(d));
      bodies.emplace_back();
    }
  }
};

void BM_DriverStep(benchmark::State& state) {
  Crowd crowd;
  double now = 0.0;
  auto step = [&] {
    now += kQuantum;
    for (int i = 0; i < kDrivers; ++i) {
      MotionDriver& d = *crowd.drivers[i];
      d.sync_physics_state(crowd.bodies[i].snapshot({}));
      ostrel::primitives::Frame moved = d.advance(kQuantum);
      d.adjust_position_offset(moved, kQuantum);
      d.process_hooks();
      d.tick_movement(now);
      d.events.clear();
      d.effects.clear();
      benchmark::DoNotOptimize(moved);
    }
  };
  // Settle past the links so every driver plays its cycle.
  for (int i = 0; i < 60; ++i) {
    step();
  }
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    step();
  }
  state.counters["allocations"] = static_cast<double>(allocations.load() - before);
  state.counters["drivers"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDrivers,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DriverStep);

void BM_SequencesAlone(benchmark::State& state) {
  Crowd crowd;
  std::vector<AnimHook> hooks;
  hooks.reserve(16);
  auto step = [&] {
    for (int i = 0; i < kDrivers; ++i) {
      ostrel::primitives::Frame moved;
      crowd.drivers[i]->sequence.update(kQuantum, &moved, hooks);
      hooks.clear();
      benchmark::DoNotOptimize(moved);
    }
  };
  for (int i = 0; i < 60; ++i) {
    step();
  }
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    step();
  }
  state.counters["allocations"] = static_cast<double>(allocations.load() - before);
  state.counters["drivers"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDrivers,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequencesAlone);

}  // namespace

BENCHMARK_MAIN();
