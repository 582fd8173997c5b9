// The timing bookkeeping of one frame (the phase timer begun, fourteen phase steps and the
// times read, fifteen frame events pushed and the frame drained into the history, its list
// handed back) next to 28 reads of the monotonic clock, the two reads per phase boundary that
// timing cannot do without, measured in the same run. The goal is within twice the clock
// reads. The allocations counter shows what the bookkeeping takes from the heap once the
// event lists have grown to a frame's size: nothing.

#include <ostrel/client-platform/clock.hpp>
#include <ostrel/client-runtime/frame_events.hpp>

#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"

namespace {

using namespace ostrel::client_runtime;

void BM_MonotonicClockReads(benchmark::State& state) {
  for (auto _ : state) {
    for (int read = 0; read < 28; ++read) {
      benchmark::DoNotOptimize(std::chrono::steady_clock::now());
    }
  }
}

// One frame as the frame driver keeps its books.
void one_frame(FrameEvents& events, std::uint64_t n) {
  events.recycle(events.drain_frame());
  auto spans = FrameSpans::begin(n);
  for (std::size_t phase = 0; phase < kFrameSteps; ++phase) {
    const auto step = static_cast<FrameStep>(phase);
    spans.step(step);
    events.push(FrameEvent::phase_started(step));
  }
  events.push(FrameEvent::of(FrameEventKind::FramePresented));
  benchmark::DoNotOptimize(spans.times());
}

void BM_FrameBookkeeping(benchmark::State& state) {
  FrameEvents events;
  std::uint64_t n = 1;
  // Grow the lists and fill the history once.
  for (std::size_t frame = 0; frame < 2 * FrameEvents::kHistoryFrames; ++frame) {
    one_frame(events, n++);
  }
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    one_frame(events, n++);
  }
  const std::uint64_t after = allocations.load();
  benchmark::DoNotOptimize(events.count(FrameEventKind::PhaseStarted));
  state.counters["allocations"] = static_cast<double>(after - before);
}

}  // namespace

BENCHMARK(BM_MonotonicClockReads);
BENCHMARK(BM_FrameBookkeeping);

BENCHMARK_MAIN();
