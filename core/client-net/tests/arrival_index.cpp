#include <ostrel/client-net/ui_ordering.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

using ostrel::client_net::ArrivalIndex;
using ostrel::primitives::ObjectId;

// Held entries come and go in a seeded random mix; the oldest one left is always the one a
// sorted set of the same arrivals names first, with the window it was added with.
TEST(ArrivalIndex, TheOldestHeldEntryHeadsItWhateverWasRemoved) {
  std::mt19937 random(7);
  ArrivalIndex index;
  std::set<std::uint64_t> held;
  std::uint64_t next = 1;
  for (int round = 0; round < 20000; ++round) {
    const bool growing = (round / 1000) % 2 == 0;
    if (held.empty() || random() % 10 < (growing ? 6u : 3u)) {
      index.push_back(next, ObjectId{static_cast<std::uint32_t>(next * 3)}, nullptr);
      held.insert(next);
      ++next;
    } else if (random() % 2 == 0) {
      index.erase(*held.begin());
      held.erase(held.begin());
    } else {
      // Any held arrival, and now and then one that is not held: that changes nothing.
      const std::uint64_t pick = 1 + random() % next;
      index.erase(pick);
      held.erase(pick);
    }
    ASSERT_EQ(index.empty(), held.empty()) << "round " << round;
    if (!held.empty()) {
      ASSERT_EQ(index.oldest().arrival, *held.begin()) << "round " << round;
      ASSERT_EQ(index.oldest().object.value, static_cast<std::uint32_t>(*held.begin() * 3));
    }
  }
  index.clear();
  EXPECT_TRUE(index.empty());
}
