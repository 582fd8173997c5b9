#include <ostrel/client-net/flat_queue.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

using ostrel::client_net::FlatQueue;

namespace {

// An entry that owns memory, so that an entry left behind a move shows up as a wrong value.
struct Entry {
  std::vector<std::uint32_t> payload;
  bool operator==(const Entry&) const = default;
};

Entry entry(std::uint32_t n) {
  return Entry{std::vector<std::uint32_t>(1 + n % 3, n)};
}

void expect_same(const FlatQueue<Entry>& queue, const std::deque<Entry>& reference) {
  ASSERT_EQ(queue.size(), reference.size());
  ASSERT_EQ(queue.empty(), reference.empty());
  std::size_t i = 0;
  for (const Entry& e : queue) {
    ASSERT_EQ(e, reference[i]) << "entry " << i;
    ASSERT_EQ(queue[i], reference[i]) << "entry " << i;
    ++i;
  }
  if (!reference.empty()) {
    EXPECT_EQ(queue.front(), reference.front());
    EXPECT_EQ(queue.back(), reference.back());
  }
}

}  // namespace

// Every operation the session's tables use, in a seeded random mix weighted now towards
// growth and now towards taking, against a deque doing the same.
TEST(FlatQueue, KeepsTheOrderADequeKeepsUnderEveryOperation) {
  std::mt19937 random(41);
  FlatQueue<Entry> queue;
  std::deque<Entry> reference;
  std::uint32_t next = 0;
  for (int round = 0; round < 20000; ++round) {
    const bool growing = (round / 2000) % 2 == 0;
    const unsigned roll = random() % 10;
    if (roll < (growing ? 3u : 1u)) {
      queue.push_back(entry(next));
      reference.push_back(entry(next));
      ++next;
    } else if (roll < (growing ? 7u : 4u)) {
      const std::size_t at = random() % (reference.size() + 1);
      const auto placed =
          queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(at), entry(next));
      reference.insert(reference.begin() + static_cast<std::ptrdiff_t>(at), entry(next));
      ASSERT_EQ(placed - queue.begin(), static_cast<std::ptrdiff_t>(at));
      ASSERT_EQ(*placed, entry(next));
      ++next;
    } else if (reference.empty()) {
      continue;
    } else if (roll < 8) {
      queue.pop_front();
      reference.pop_front();
    } else {
      const std::size_t at = random() % reference.size();
      const auto after = queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(at));
      reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(at));
      ASSERT_EQ(after - queue.begin(), static_cast<std::ptrdiff_t>(at));
    }
    expect_same(queue, reference);
    if (HasFatalFailure()) {
      FAIL() << "after round " << round;
    }
  }
}

// Entries going in at the front one after another, as a stream in falling stamp order
// sends them, and taken from either end.
TEST(FlatQueue, FrontInsertionsAndTakingFromBothEnds) {
  FlatQueue<Entry> queue;
  std::deque<Entry> reference;
  for (std::uint32_t n = 0; n < 600; ++n) {
    queue.insert(queue.begin(), entry(n));
    reference.push_front(entry(n));
    if (n % 3 == 2) {
      queue.erase(queue.end() - 1);
      reference.pop_back();
    }
    if (n % 5 == 4) {
      queue.pop_front();
      reference.pop_front();
    }
  }
  expect_same(queue, reference);
  while (!reference.empty()) {
    queue.pop_front();
    reference.pop_front();
  }
  expect_same(queue, reference);
  queue.push_back(entry(7));
  reference.push_back(entry(7));
  expect_same(queue, reference);
}
