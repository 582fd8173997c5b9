#include <ostrel/physics/interpolation.hpp>
#include <ostrel/physics/position_math.hpp>

#include <gtest/gtest.h>

namespace ostrel::physics {
namespace {

Position at(float x, float y, std::uint32_t cell = 0xA9B40001) {
  return Position{CellId{cell}, Frame{{x, y, 0}, Quat{}}};
}

TEST(Interpolation, QueuesNearTargetsAndBlipsFarOnes) {
  InterpolationManager m;
  EXPECT_EQ(m.interpolate_to(at(10, 10), at(40, 10), false, 100), InterpolationManager::kQueued);
  // 30 units on from the last queued node: queued.
  EXPECT_EQ(m.interpolate_to(at(10, 10), at(70, 10), false, 100), InterpolationManager::kQueued);
  EXPECT_EQ(m.nodes.size(), 2u);
  EXPECT_FALSE(m.use_time(at(10, 10)).has_value());
  // 120 units on: blip now, and the next use_time names the target.
  const Position far = at(190, 10);
  EXPECT_EQ(m.interpolate_to(at(10, 10), far, false, 100), InterpolationManager::kBlipNow);
  EXPECT_EQ(m.fail_counter, 4u);
  const auto blip = m.use_time(at(10, 10));
  ASSERT_TRUE(blip.has_value());
  EXPECT_EQ(*blip, far);
}

TEST(Interpolation, DistancesCrossLandblocks) {
  InterpolationManager m;
  // 182 in the block west is 10 units from 0 in this one.
  EXPECT_EQ(m.interpolate_to(at(2, 5, 0xA9B40001), at(182, 5, 0xA8B40039), false, 15),
            InterpolationManager::kQueued);
}

TEST(Interpolation, ArrivingEmptiesTheQueue) {
  InterpolationManager m;
  m.interpolate_to(at(0, 0), at(5, 0), false, 100);
  m.interpolate_to(at(0, 0), at(9, 0), false, 100);
  EXPECT_EQ(m.interpolate_to(at(9, 0.01F), at(9, 0), false, 100),
            InterpolationManager::kAlreadyThere);
  EXPECT_TRUE(m.nodes.empty());
  EXPECT_EQ(m.start_distance, InterpolationManager::kNoDistance);
}

TEST(Interpolation, TwentyFirstNodePushesOutTheOldest) {
  InterpolationManager m;
  for (int i = 1; i <= 21; ++i) {
    m.interpolate_to(at(0, 0), at(static_cast<float>(i), 0), false, 100);
  }
  ASSERT_EQ(m.nodes.size(), 20u);
  EXPECT_EQ(m.nodes.front().position.frame.origin.x, 2.0F);
  EXPECT_EQ(m.nodes.back().position.frame.origin.x, 21.0F);
}

TEST(Interpolation, RepeatedTargetReplacesTheNodesNearIt) {
  InterpolationManager m;
  m.interpolate_to(at(0, 0), at(5, 0), false, 100);
  m.interpolate_to(at(0, 0), at(5.01F, 0), false, 100);
  EXPECT_EQ(m.nodes.size(), 1u);
  EXPECT_EQ(m.nodes[0].position.frame.origin.x, 5.01F);
}

TEST(Interpolation, KeepHeadingKeepsTheCurrentRotation) {
  InterpolationManager m;
  Position current = at(0, 0);
  current.frame.rotation = Quat{0, 0, 0, 1};
  Position target = at(5, 0);
  target.frame.rotation = Quat{};
  m.interpolate_to(current, target, true, 100);
  EXPECT_EQ(m.nodes[0].position.frame.rotation, (Quat{0, 0, 0, 1}));
  Frame offset;
  m.adjust_offset(current, true, offset, false, 0.1);
  EXPECT_EQ(offset.rotation, Quat{});
}

TEST(Interpolation, OffsetStepsTowardsTheHeadAtTheSpeedLimit) {
  InterpolationManager m;
  m.interpolate_to(at(0, 0), at(10, 0), false, 100);
  Frame offset;
  m.adjust_offset(at(0, 0), true, offset, false, 0.1);
  // No motion speed: 7.5 units per second for a tenth of a second.
  EXPECT_EQ(offset.origin, (Vec3{0.75F, 0, 0}));
  EXPECT_EQ(offset.rotation, Quat{});
  // With a motion speed of 2, twice that.
  m.max_speed = 2.0F;
  m.adjust_offset(at(0, 0), true, offset, false, 0.1);
  EXPECT_NEAR(offset.origin.x, 0.4F, 1e-6F);
  // Out of contact nothing is steered.
  Frame untouched{{9, 9, 9}, Quat{}};
  m.adjust_offset(at(0, 0), false, untouched, false, 0.1);
  EXPECT_EQ(untouched.origin, (Vec3{9, 9, 9}));
}

// Steers a body towards a node 10 units east at `rate` times the limit, for `quanta` quanta.
InterpolationManager steer(float rate, int quanta, float start_x = 0.0F) {
  InterpolationManager m;
  Position current = at(start_x, 0);
  m.interpolate_to(current, at(10, 0), false, 100);
  for (int i = 0; i < quanta && !m.nodes.empty(); ++i) {
    Frame offset;
    m.adjust_offset(current, true, offset, false, 0.1);
    current.frame.origin.x += rate * 7.5F * 0.1F;
  }
  return m;
}

TEST(Interpolation, SlowProgressFailsTheNodeAndBlips) {
  // The first five quanta only measure; the next five decide.
  const InterpolationManager slow = steer(0.25F, 10);
  EXPECT_TRUE(slow.nodes.empty());
  EXPECT_EQ(slow.fail_counter, 1u);
  ASSERT_TRUE(slow.blip_position.has_value());
  const auto blip = slow.use_time(at(0, 0));
  ASSERT_TRUE(blip.has_value());
  EXPECT_EQ(blip->frame.origin.x, 10.0F);
  const InterpolationManager fast = steer(0.35F, 10);
  EXPECT_EQ(fast.nodes.size(), 1u);
  EXPECT_EQ(fast.fail_counter, 0u);
}

TEST(Interpolation, StuckCloseToTheNodeCountsAsArrived) {
  // Standing 0.15 short of the node, not moving.
  const InterpolationManager m = steer(0.0F, 10, 9.85F);
  EXPECT_TRUE(m.nodes.empty());
  EXPECT_EQ(m.fail_counter, 0u);
  EXPECT_FALSE(m.blip_position.has_value());
  EXPECT_FALSE(m.use_time(at(9.85F, 0)).has_value());
}

TEST(Interpolation, NodeCompletionMovesToTheNextNode) {
  InterpolationManager m;
  m.interpolate_to(at(0, 0), at(3, 0), false, 100);
  m.interpolate_to(at(0, 0), at(3, 4), false, 100);
  m.node_completed(at(0, 0), true);
  ASSERT_EQ(m.nodes.size(), 1u);
  EXPECT_EQ(m.start_distance, 5.0F);
  m.node_completed(at(0, 0), true);
  EXPECT_TRUE(m.nodes.empty());
  EXPECT_EQ(m.start_distance, InterpolationManager::kNoDistance);
  m.reset();
  EXPECT_EQ(m.fail_counter, 0u);
}

}  // namespace
}  // namespace ostrel::physics
