#include <ostrel/object-identity/pace.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ostrel::object_identity {
namespace {

// A clock that moves on by one nanosecond every time it is read, so that a budget of n
// nanoseconds lets a slice read the clock a fixed number of times.
struct StepClock {
  std::shared_ptr<std::int64_t> reads = std::make_shared<std::int64_t>(0);
  NowFn fn() const {
    auto counter = reads;
    return [counter] { return Instant(std::chrono::nanoseconds(++*counter)); };
  }
};

// A leaf that records the work between its ticks: the trace shows whether any work ran
// twice or was cut.
Paced<std::uint32_t> leaf(Pace& pace, std::vector<int>& trace, int base, int count) {
  std::uint32_t sum = 0;
  for (int i = 0; i < count; ++i) {
    co_await Tick{pace};
    trace.push_back(base + i);
    sum += static_cast<std::uint32_t>(base + i);
  }
  co_return sum;
}

Paced<std::uint32_t> nested(Pace& pace, std::vector<int>& trace) {
  std::uint32_t total = 0;
  total += co_await leaf(pace, trace, 0, 3);
  trace.push_back(100);
  total += co_await leaf(pace, trace, 10, 2);
  co_await Tick::every(pace, 1, 64);  // not on a 64th position: counts nothing
  co_return total;
}

TEST(Pace, BudgetOfZeroRunsToTheFirstTickAndCountsItOnce) {
  Pace pace;
  std::vector<int> trace;
  auto task = nested(pace, trace);
  EXPECT_FALSE(run_slice(task, pace, Budget{0}));
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(pace.units(), 1U);
  // The fired tick lets the work behind it run without counting again; the next tick
  // counts and yields.
  EXPECT_FALSE(run_slice(task, pace, Budget{0}));
  EXPECT_EQ(trace, std::vector<int>{0});
  EXPECT_EQ(pace.units(), 2U);
}

TEST(Pace, EverySliceSizeGivesTheSameResultAndWork) {
  std::vector<int> expected_trace{0, 1, 2, 100, 10, 11};
  const std::uint32_t expected_sum = 0 + 1 + 2 + 10 + 11;
  for (std::int64_t budget = 0; budget < 16; ++budget) {
    StepClock clock;
    Pace pace(clock.fn());
    std::vector<int> trace;
    std::uint64_t slices = 0;
    const auto sum = run_to_end(nested(pace, trace), pace, Budget{budget}, &slices);
    EXPECT_EQ(sum, expected_sum) << budget;
    EXPECT_EQ(trace, expected_trace) << budget;
    // Five ticks counted whatever the slicing; a budget of zero yields at every tick.
    EXPECT_EQ(pace.units(), 5U) << budget;
    if (budget == 0) {
      EXPECT_EQ(slices, 6U);
    }
  }
}

TEST(Pace, NoDeadlineNeverYields) {
  Pace pace;
  EXPECT_FALSE(pace.state().deadline.has_value());
  EXPECT_FALSE(pace.count_unit());
  EXPECT_EQ(pace.units(), 1U);
}

TEST(Pace, EveryCountsOnlyAtItsPositions) {
  Pace pace;
  std::vector<std::uint64_t> fired_at;
  auto walk = [](Pace& p, std::vector<std::uint64_t>& fired) -> Paced<void> {
    for (std::uint64_t i = 0; i < 200; ++i) {
      auto tick = Tick::every(p, i, 64);
      co_await tick;
      if (tick.fired()) {
        fired.push_back(i);
      }
    }
  };
  run_to_end(walk(pace, fired_at), pace, Budget{0});
  EXPECT_EQ(pace.units(), 4U);  // 0, 64, 128, 192
  EXPECT_EQ(fired_at, (std::vector<std::uint64_t>{0, 64, 128, 192}));
}

TEST(Pace, ADroppedTaskReleasesItsSuspendedChain) {
  Pace pace;
  std::vector<int> trace;
  {
    auto task = nested(pace, trace);
    EXPECT_FALSE(run_slice(task, pace, Budget{0}));
    EXPECT_FALSE(run_slice(task, pace, Budget{0}));
  }
  // The sanitizers report a leaked or twice-freed frame; the work stopped where it was.
  EXPECT_EQ(trace, std::vector<int>{0});
}

}  // namespace
}  // namespace ostrel::object_identity
