#include "replay_scene.hpp"

#include <gtest/gtest.h>

namespace ostrel::physics {
namespace {

TEST(WorldReplay, TwoRunsOfTheCrowdGiveOneDigest) {
  const replay::Result first = replay::run();
  const replay::Result second = replay::run();
  EXPECT_EQ(first.digest, second.digest);
  EXPECT_EQ(first.notices, second.notices);
  // The run is not a still picture: the walkers walked and bumped into things.
  EXPECT_GE(first.moved, static_cast<std::uint64_t>(replay::kMovers));
  EXPECT_GT(first.notices, static_cast<std::uint64_t>(replay::kFrames));
  // A hundredth of a unit in one walker's first step shows in the digest.
  const replay::Result nudged = replay::run(true);
  EXPECT_NE(nudged.digest, first.digest);
}

}  // namespace
}  // namespace ostrel::physics
