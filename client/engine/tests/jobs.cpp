// The pipeline pool's size from the environment, its serial form, and a result that never
// arrives.

#include "engine_test.hpp"

#include <ostrel/engine/render/jobs.hpp>

#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::engine {
namespace {

using std::nullopt;

TEST(PipelineThreads, CountFollowsTheEnvironmentThenTheProcessors) {
  struct Case {
    std::optional<std::string_view> serial;
    std::optional<std::string_view> threads;
    std::optional<std::size_t> cores;
    std::size_t count;
  };
  const std::vector<Case> cases = {
      // The thread count as given, blanks around it or a plus before it allowed.
      {nullopt, " 6 ", 16, 6},
      {nullopt, "+6", 16, 6},
      {nullopt, "\t6\n", 16, 6},
      {nullopt,
       "\xc2\xa0"
       "6\xe3\x80\x80",
       16, 6},
      {nullopt, "1", 16, 1},
      {nullopt, "0", 16, 0},
      {nullopt, "12", 2, 12},
      // Anything else gives the default for the processors (16 cores: 8).
      {nullopt, "-1", 16, 8},
      {nullopt, "six", 16, 8},
      {nullopt, "0x6", 16, 8},
      {nullopt, "", 16, 8},
      {nullopt, "+", 16, 8},
      {nullopt, "6 6", 16, 8},
      {nullopt, "++6", 16, 8},
      {nullopt,
       "\xff"
       "6",
       16, 8},
      {nullopt, "18446744073709551616", 16, 8},
      // Counts up to 64 as given; above it, 64.
      {nullopt, "64", 16, 64},
      {nullopt, "65", 16, 64},
      {nullopt, "18446744073709551615", 16, 64},
      // The default: two fewer than the processors, at least 2 and at most 8; 4 assumed.
      {nullopt, nullopt, 1, 2},
      {nullopt, nullopt, 2, 2},
      {nullopt, nullopt, 3, 2},
      {nullopt, nullopt, 6, 4},
      {nullopt, nullopt, 10, 8},
      {nullopt, nullopt, 64, 8},
      {nullopt, nullopt, nullopt, 2},
      // The serial switch first; with it on the thread count is not read.
      {"1", "6", 16, 0},
      {"yes", nullopt, 16, 0},
      {"0", "6", 16, 6},
      {"", "6", 16, 6},
      {"0", nullopt, 6, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jobs::thread_count(c.serial, c.threads, c.cores), c.count)
        << "serial " << (c.serial ? *c.serial : "unset") << ", threads "
        << (c.threads ? std::string(*c.threads) : "unset") << ", cores "
        << (c.cores ? std::to_string(*c.cores) : "unknown");
  }
}

TEST(Jobs, ASerialPoolRunsTheWorkBeforeRunReturns) {
  for (const std::size_t count : {0, 1}) {
    Jobs pool = Jobs::with_threads(count);
    EXPECT_EQ(pool.threads(), 0u);
    std::optional<std::thread::id> ran_on;
    Pending<int> pending = pool.run([&]() -> std::expected<int, EngineError> {
      ran_on = std::this_thread::get_id();
      return 41;
    });
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(std::move(pending).wait(), 41);
    Pending<int> failed = pool.run([]() -> std::expected<int, EngineError> {
      return std::unexpected(EngineError::device("no pipeline"));
    });
    EXPECT_EQ(std::move(failed).wait(), std::unexpected(EngineError::device("no pipeline")));
  }
}

TEST(Jobs, TheSerialSwitchMakesTheDefaultPoolSerial) {
  testing::EnvironmentVariable serial("OSTREL_SERIAL_PIPELINES");
  testing::EnvironmentVariable threads("OSTREL_PIPELINE_THREADS");
  serial.set("1");
  threads.set("6");
  EXPECT_TRUE(jobs::serial_asked());
  EXPECT_EQ(Jobs::create().threads(), 0u);
  serial.set("0");
  EXPECT_FALSE(jobs::serial_asked());
  serial.set("");
  EXPECT_FALSE(jobs::serial_asked());
}

TEST(JobsDeathTest, AResultThatNeverArrivesStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto slot = std::make_shared<detail::ResultSlot<int>>();
        // The job is dropped unrun: its sender goes without sending.
        {
          detail::ResultSender<int> sender(slot);
        }
        Pending<int> pending(slot);
        const auto never = std::move(pending).wait();
        EXPECT_FALSE(never.has_value());
      },
      "a pipeline job's thread was lost before it ran");
}

}  // namespace
}  // namespace ostrel::engine
