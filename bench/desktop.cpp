// The desktop's log output as the frame thread meets it. An event that the filter takes costs
// one formatting pass and one send to the "log" thread, which writes it to the log file here;
// the reference is formatting the same line into a string with fmt, in the same run. An event
// below the filter's level, and a span the filter refuses, should cost next to nothing; a
// frame's phase spans, the way a frame timer opens them, should allocate nothing once warm.
// The allocations counters count every operator new inside the measured loops.

#include "counting_allocator.hpp"

#include <ostrel/desktop/logging.hpp>
#include <ostrel/primitives/log.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace log = ostrel::primitives::log;
namespace logging = ostrel::desktop::logging;

constexpr log::Target kBench{"ostrel::desktop::bench"};

constexpr std::array<std::string_view, 14> kPhases{
    "ui-queue",      "clock", "window-events", "network",        "login-events", "packets",
    "asset-cache",   "ui",    "world",         "prepare-device", "begin-frame",  "draw-world",
    "present-frame", "pace",
};

void BM_FormatLineReference(benchmark::State& state) {
  std::uint64_t i = 0;
  for (auto _ : state) {
    std::string line =
        fmt::format("INFO ostrel::desktop::bench: event {} of the {} run\n", ++i, "benchmark");
    benchmark::DoNotOptimize(line);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatLineReference);

void BM_LogEventToTheLogFile(benchmark::State& state) {
  std::uint64_t i = 0;
  for (auto _ : state) {
    log::info(kBench, "event {} of the {} run", ++i, "benchmark");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEventToTheLogFile);

void BM_LogEventWithFieldsToTheLogFile(benchmark::State& state) {
  std::uint64_t i = 0;
  for (auto _ : state) {
    ++i;
    log::info(kBench, log::fields(log::field("n", i), log::field("run", "benchmark")), "event");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEventWithFieldsToTheLogFile);

void BM_EventBelowTheFiltersLevel(benchmark::State& state) {
  std::uint64_t i = 0;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    log::debug(kBench, "event {} of the {} run", ++i, "benchmark");
  }
  state.counters["allocations"] = static_cast<double>(allocations.load() - before);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventBelowTheFiltersLevel);

// A frame span with its fourteen phase spans, refused by the filter (the phases at trace).
void BM_FramePhaseSpansRefused(benchmark::State& state) {
  std::uint64_t n = 0;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    log::Span frame(log::Level::Trace, kBench, "frame", log::fields(log::field("n", ++n)));
    for (const std::string_view phase : kPhases) {
      log::Span span(log::Level::Trace, kBench, phase);
      benchmark::DoNotOptimize(span.active());
    }
  }
  state.counters["allocations"] = static_cast<double>(allocations.load() - before);
  state.SetItemsProcessed(state.iterations() * 15);
}
BENCHMARK(BM_FramePhaseSpansRefused);

// The same spans taken by the filter (at info), once the span stack has grown.
void BM_FramePhaseSpansTaken(benchmark::State& state) {
  std::uint64_t n = 0;
  {
    log::Span warm_frame(log::Level::Info, kBench, "frame", log::fields(log::field("n", n)));
    log::Span warm_phase(log::Level::Info, kBench, "prepare-device");
  }
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    log::Span frame(log::Level::Info, kBench, "frame", log::fields(log::field("n", ++n)));
    for (const std::string_view phase : kPhases) {
      log::Span span(log::Level::Info, kBench, phase);
      benchmark::DoNotOptimize(span.active());
    }
  }
  state.counters["allocations"] = static_cast<double>(allocations.load() - before);
  state.SetItemsProcessed(state.iterations() * 15);
}
BENCHMARK(BM_FramePhaseSpansTaken);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char folder[] = "/tmp/ostrel-bench-desktop-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    return 1;
  }
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  logging::Outputs outputs;
  outputs.standard_error = quiet;
  logging::Guard guard = logging::set_up(
      logging::Settings{{}, true, false, std::filesystem::path(folder) / "UserPreferences.ini"},
      outputs);
  benchmark::RunSpecifiedBenchmarks();
  guard.stop();
  ::close(quiet);
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  benchmark::Shutdown();
  return 0;
}
