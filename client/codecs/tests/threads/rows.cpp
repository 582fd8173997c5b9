#include <ostrel/codecs/rows.hpp>
#include <ostrel/primitives/thread.hpp>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel::codecs {
namespace {

TEST(ParRows, SplitsByTheMinimumRowsAndTheThreadLimit) {
  EXPECT_EQ(split_rows(64, 4, 1), (RowSplit{4, 16}));
  EXPECT_EQ(split_rows(8, 4, 4), (RowSplit{2, 4}));
  EXPECT_EQ(split_rows(8, 1, 4), (RowSplit{1, 8}));
  EXPECT_EQ(split_rows(7, 4, 4), (RowSplit{1, 7}));
  EXPECT_EQ(split_rows(10, 4, 1), (RowSplit{4, 3}));
  EXPECT_EQ(split_rows(10, 4, 0), (RowSplit{4, 3}));

  std::vector<std::uint8_t> output(10 * 3, 0);
  std::mutex lock;
  std::vector<std::pair<std::uint32_t, std::size_t>> calls;
  par_rows(output, 3, 10, 4, 1, [&](std::uint32_t first, std::span<std::uint8_t> piece) {
    for (auto& byte : piece) {
      byte = static_cast<std::uint8_t>(first + 1);
    }
    std::lock_guard guard(lock);
    calls.emplace_back(first, piece.size());
  });
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls,
            (std::vector<std::pair<std::uint32_t, std::size_t>>{{0, 9}, {3, 9}, {6, 9}, {9, 3}}));
  EXPECT_EQ(output[0], 1);
  EXPECT_EQ(output[9], 4);
  EXPECT_EQ(output[29], 10);
}

TEST(ParRows, EveryPieceRunsOnceAndAllButTheFirstOnNamedRowThreads) {
  // 40 rows of 2 bytes on up to 4 threads of at least 8 rows: pieces of 10 rows.
  std::vector<std::uint8_t> output(40 * 2, 0);
  std::mutex lock;
  std::vector<std::pair<std::uint32_t, std::string>> runs;
  par_rows(output, 2, 40, 4, 8, [&](std::uint32_t first, std::span<std::uint8_t> piece) {
    for (auto& byte : piece) {
      ++byte;
    }
    const std::lock_guard guard(lock);
    runs.emplace_back(first, primitives::thread::current_name());
  });
  std::sort(runs.begin(), runs.end());
  ASSERT_EQ(runs.size(), 4U);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].first, i * 10);
    EXPECT_EQ(runs[i].second, i == 0 ? std::string("main") : std::string(kRowThreadName)) << i;
  }
  // Every byte written by exactly one piece.
  EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](std::uint8_t b) { return b == 1; }));
}

}  // namespace
}  // namespace ostrel::codecs
