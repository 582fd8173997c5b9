// The range allocator (its edge cases, then random allocations and frees checked against a
// bitmap of the elements and the free list's invariants after every step) and the GPU pools
// on the real device.

#include "engine_test.hpp"

#include <ostrel/engine/store/pool.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace ostrel::engine {
namespace {

using Ranges = std::vector<FreeRange>;

Ranges ranges_of(const RangeAllocator& allocator) {
  return {allocator.ranges().begin(), allocator.ranges().end()};
}

TEST(RangeAllocator, EdgeCases) {
  struct Case {
    const char* what;
    // The pool's elements; whether all of them are taken first, and the ranges given back
    // then, which make the case's free list.
    std::uint64_t count;
    bool taken;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> given_back;
    Ranges before;
    // The operation: alloc(size, align) when `alloc`, else free(start, size).
    bool alloc;
    std::uint64_t a;
    std::uint64_t b;
    std::optional<std::uint64_t> answer;
    Ranges after;
  };
  const std::vector<Case> cases = {
      {"all of a new pool", 16, false, {}, {{0, 16}}, true, 16, 1, 0, {}},
      {"one more on a full pool", 16, true, {}, {}, true, 1, 1, std::nullopt, {}},
      {"nothing on a full pool", 16, true, {}, {}, true, 0, 1, 0, {}},
      {"aligned inside a range", 13, true, {{3, 10}}, {{3, 10}}, true, 4, 4, 4, {{3, 1}, {8, 5}}},
      {"aligned up to a range's end", 8, true, {{3, 5}}, {{3, 5}}, true, 4, 4, 4, {{3, 1}}},
      {"alignment 0 counts as 1", 13, true, {{3, 10}}, {{3, 10}}, true, 4, 0, 3, {{7, 6}}},
      {"first fit, not best fit",
       12,
       true,
       {{0, 4}, {8, 2}},
       {{0, 4}, {8, 2}},
       true,
       2,
       1,
       0,
       {{2, 2}, {8, 2}}},
      {"too fragmented",
       12,
       true,
       {{0, 4}, {8, 4}},
       {{0, 4}, {8, 4}},
       true,
       5,
       1,
       std::nullopt,
       {{0, 4}, {8, 4}}},
      {"the gap between two ranges",
       12,
       true,
       {{0, 4}, {8, 4}},
       {{0, 4}, {8, 4}},
       false,
       4,
       4,
       std::nullopt,
       {{0, 12}}},
      {"no merge across a gap",
       12,
       true,
       {{0, 4}},
       {{0, 4}},
       false,
       10,
       2,
       std::nullopt,
       {{0, 4}, {10, 2}}},
      {"merged with the one after",
       12,
       true,
       {{8, 4}},
       {{8, 4}},
       false,
       6,
       2,
       std::nullopt,
       {{6, 6}}},
      {"freeing nothing", 12, true, {}, {}, false, 3, 0, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RangeAllocator allocator(c.count);
    if (c.taken) {
      ASSERT_EQ(allocator.alloc(c.count, 1), 0u);
    }
    for (const auto& [start, size] : c.given_back) {
      allocator.free(start, size);
    }
    ASSERT_EQ(ranges_of(allocator), c.before);
    if (c.alloc) {
      EXPECT_EQ(allocator.alloc(c.a, c.b), c.answer);
    } else {
      allocator.free(c.a, c.b);
    }
    EXPECT_EQ(ranges_of(allocator), c.after);
  }
}

TEST(RangeAllocator, LargestFreeIsZeroWhenFull) {
  RangeAllocator allocator(10);
  EXPECT_EQ(allocator.largest_free(), 10u);
  ASSERT_EQ(allocator.alloc(3, 1), 0u);
  ASSERT_EQ(allocator.alloc(7, 1), 3u);
  EXPECT_EQ(allocator.largest_free(), 0u);
  allocator.free(3, 7);
  EXPECT_EQ(allocator.largest_free(), 7u);
}

// The free list as the bitmap says it must be: every maximal run of free elements, in order.
Ranges runs_of(const std::vector<bool>& used) {
  Ranges runs;
  for (std::uint64_t i = 0; i < used.size();) {
    if (used[i]) {
      ++i;
      continue;
    }
    const std::uint64_t start = i;
    while (i < used.size() && !used[i]) {
      ++i;
    }
    runs.push_back({start, i - start});
  }
  return runs;
}

// First fit in address order over the bitmap's free runs.
std::optional<std::uint64_t> model_alloc(const std::vector<bool>& used, std::uint64_t size,
                                         std::uint64_t align) {
  if (size == 0) {
    return 0;
  }
  for (const FreeRange& run : runs_of(used)) {
    const std::uint64_t aligned = (run.start + align - 1) / align * align;
    if (aligned + size <= run.start + run.length) {
      return aligned;
    }
  }
  return std::nullopt;
}

void expect_invariants(const RangeAllocator& allocator) {
  const auto ranges = allocator.ranges();
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_GT(ranges[i].length, 0u) << "range " << i;
    if (i > 0) {
      // Sorted, not overlapping and not touching in one: each starts past the end of the last.
      EXPECT_GT(ranges[i].start, ranges[i - 1].start + ranges[i - 1].length) << "range " << i;
    }
  }
}

TEST(RangeAllocator, RandomAllocationsAndFreesMatchABitmap) {
  constexpr std::uint64_t kElements = 512;
  std::mt19937 random(20240611);
  for (int round = 0; round < 20; ++round) {
    RangeAllocator allocator(kElements);
    std::vector<bool> used(kElements, false);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> held;
    for (int step = 0; step < 300; ++step) {
      const bool take = held.empty() || random() % 3 != 0;
      if (take) {
        const std::uint64_t size = random() % 40;
        const std::uint64_t align = std::uint64_t{1} << (random() % 4);
        const auto expected = model_alloc(used, size, align);
        const auto got = allocator.alloc(size, align);
        ASSERT_EQ(got, expected) << "round " << round << " step " << step << ": " << size
                                 << " at alignment " << align;
        if (got && size > 0) {
          for (std::uint64_t i = *got; i < *got + size; ++i) {
            used[i] = true;
          }
          held.emplace_back(*got, size);
        }
      } else {
        const std::size_t which = random() % held.size();
        const auto [at, size] = held[which];
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(which));
        allocator.free(at, size);
        for (std::uint64_t i = at; i < at + size; ++i) {
          used[i] = false;
        }
      }
      expect_invariants(allocator);
      ASSERT_EQ(ranges_of(allocator), runs_of(used)) << "round " << round << " step " << step;
    }
  }
}

using PoolTest = testing::EngineTest;

TEST_F(PoolTest, MakesItsBufferWithTheLabelSizeAndUsagePlusCopyDestination) {
  auto pool = Pool::create(gpu(), "cut volumes", 16, 40, gpu::BufferUsage::Storage);
  ASSERT_TRUE(pool.has_value()) << pool.error().display();
  EXPECT_EQ(pool->label, "cut volumes");
  EXPECT_EQ(pool->capacity, 40u);
  EXPECT_EQ(pool->element_size, 16u);
  EXPECT_EQ(pool->buffer.label(), "cut volumes");
  EXPECT_EQ(pool->buffer.size(), 640u);
  EXPECT_EQ(pool->buffer.usage(), gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst);
  EXPECT_EQ(ranges_of(pool->allocator), (Ranges{{0, 40}}));
  EXPECT_EQ(pool->largest_free(), 40u);
}

TEST_F(PoolTest, RefusesFourGibibytesWithTheDeviceText) {
  auto pool =
      Pool::create(gpu(), "vertex pool", 32, std::uint64_t{1} << 27, gpu::BufferUsage::Vertex);
  ASSERT_FALSE(pool.has_value());
  EXPECT_EQ(pool.error().kind(), EngineError::Kind::Device);
  // The template names the pool by its label, which for the geometry pools ends in "pool".
  EXPECT_EQ(pool.error().display(),
            "graphics device: the vertex pool pool of 4294967296 bytes is over the 4 GiB a "
            "binding holds");
}

TEST_F(PoolTest, RefusesMoreThanTheDevicesLargestBuffer) {
  Gpu small = gpu();
  small.limits.max_buffer_size = 1024;
  EXPECT_TRUE(Pool::create(small, "index pool", 4, 256, gpu::BufferUsage::Index).has_value());
  auto pool = Pool::create(small, "index pool", 4, 257, gpu::BufferUsage::Index);
  ASSERT_FALSE(pool.has_value());
  EXPECT_EQ(pool.error().display(),
            "graphics device: the index pool pool of 1028 bytes is over the 4 GiB a binding "
            "holds");
}

TEST_F(PoolTest, AFailedAllocationIsTheFullErrorWithTheCountWanted) {
  auto pool = Pool::create(gpu(), "index pool", 4, 100, gpu::BufferUsage::Index);
  ASSERT_TRUE(pool.has_value());
  ASSERT_EQ(pool->take(60), 0u);
  const auto refused = pool->take(41);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), EngineError::full("index pool", 41));
  EXPECT_EQ(refused.error().display(), "the index pool is full (41 more wanted)");
  EXPECT_EQ(pool->in_use(), 60u);
  EXPECT_EQ(pool->take(40), 60u);
}

}  // namespace
}  // namespace ostrel::engine
