#include "walk_script.hpp"

#include <gtest/gtest.h>

namespace ostrel::animation {
namespace {

TEST(WalkDigest, AThousandStepsGiveOneDigestOnEveryRun) {
  const testing::WalkRun first = testing::walk_script();
  const testing::WalkRun second = testing::walk_script();
  EXPECT_EQ(first.digest, second.digest);
  EXPECT_EQ(first.hooks, second.hooks);
  // The script plays: hooks fire and every request is taken.
  EXPECT_GT(first.hooks, 100u);
  EXPECT_EQ(first.refused, 0u);
  // Running a little faster shows in the digest.
  const testing::WalkRun faster = testing::walk_script(1.1F);
  EXPECT_NE(faster.digest, first.digest);
}

}  // namespace
}  // namespace ostrel::animation
