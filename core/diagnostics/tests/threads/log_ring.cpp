#include <ostrel/diagnostics/log_ring.hpp>
#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::diagnostics {
namespace {

TEST(LogRingThreads, PushesFromManyThreadsKeepEachThreadsOrderWithinTheLimits) {
  constexpr int kThreads = 4;
  constexpr int kLines = 500;
  LogRing ring(kThreads * kLines, 1 << 20);
  LogRing small(100, 2000);
  std::atomic<bool> go{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.push_back(primitives::thread::start("ring writer", [&, t] {
      while (!go.load()) {
      }
      for (int i = 0; i < kLines; ++i) {
        const std::string line = std::to_string(t) + " " + std::to_string(i) + "\n";
        ring.push(line);
        small.push(line);
        (void)small.lines();
      }
    }));
  }
  go = true;
  for (auto& writer : writers) {
    writer.join();
  }
  const auto lines = ring.lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : lines) {
    const int t = std::stoi(line.substr(0, line.find(' ')));
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(line, std::to_string(t) + " " + std::to_string(next[t]));
    ++next[t];
  }
  const auto kept = small.lines();
  EXPECT_EQ(kept.size(), 100U);
  std::size_t bytes = 0;
  for (const std::string& line : kept) {
    bytes += line.size();
  }
  EXPECT_LE(bytes, 2000U);
}

}  // namespace
}  // namespace ostrel::diagnostics
