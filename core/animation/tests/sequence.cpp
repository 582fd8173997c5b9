#include "memory_assets.hpp"

#include <ostrel/animation/sequence.hpp>
#include <ostrel/primitives/frame.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace ostrel::animation {
namespace {

using primitives::Quat;
using testing::MemoryAssets;

// Frame j of animation `id` carries one both-ways sound hook numbered (id << 8) | j, and,
// with root motion, moves the object by (step, 0, 0).
std::shared_ptr<AnimationData> make_animation(std::uint32_t id, std::uint32_t frames,
                                              std::optional<float> step = std::nullopt) {
  auto anim = std::make_shared<AnimationData>();
  anim->num_frames = frames;
  anim->num_parts = 1;
  anim->has_hooks = true;
  for (std::uint32_t j = 0; j < frames; ++j) {
    AnimFrame f;
    f.frames.push_back(Frame{Vec3{static_cast<float>(j), 0.0F, 0.0F}, Quat{}});
    f.hooks.push_back(AnimHook{hook_kind::kSound, HookValue{(id << 8) | j}, 0});
    anim->part_frames.push_back(f);
  }
  if (step) {
    anim->pos_frames.emplace(frames, Frame{Vec3{*step, 0.0F, 0.0F}, Quat{}});
  }
  return anim;
}

std::vector<std::uint32_t> labels(const std::vector<AnimHook>& hooks) {
  std::vector<std::uint32_t> out;
  for (const auto& h : hooks) {
    out.push_back(h.kind == hook_kind::kAnimationDone ? 0xFFFFFFFF
                                                      : std::get<HookValue>(h.payload).value);
  }
  return out;
}

constexpr std::uint32_t kDone = 0xFFFFFFFF;

AnimData ref(std::uint32_t id, float rate, std::int32_t low = 0, std::int32_t high = -1) {
  return AnimData{DataId{id}, low, high, rate};
}

TEST(Sequence, CrossingANodeEndSpendsTheLeftoverInTheNextNode) {
  MemoryAssets assets;
  assets.animations[1] = make_animation(1, 10, 0.5F);
  assets.animations[2] = make_animation(2, 10, 0.25F);
  Sequence seq;
  seq.append_animation(ref(1, 30.0F), assets);
  seq.append_animation(ref(2, 10.0F), assets);
  seq.frame_number = 8.5;
  seq.velocity = Vec3{2.0F, 0.0F, 0.0F};
  Frame moved;
  std::vector<AnimHook> hooks;
  seq.update(0.1, &moved, hooks);

  // Frame 8 is passed, frame 9 is not; the end fires the animation-done hook.
  EXPECT_EQ(labels(hooks), (std::vector<std::uint32_t>{(1U << 8) | 8U, kDone}));
  // The link is trimmed; the cycle plays the leftover (11.5 - 9 - 1) / 30 s.
  ASSERT_EQ(seq.animations.size(), 1U);
  EXPECT_EQ(seq.animations[0].anim_id, DataId{2});
  EXPECT_EQ(seq.current, std::optional<std::size_t>{0});
  EXPECT_EQ(seq.loop_start, std::optional<std::size_t>{0});
  const double leftover = (11.5 - 9.0 - 1.0) / 30.0;
  EXPECT_NEAR(seq.frame_number, 10.0 * leftover, 1e-5);
  // Root motion: frame 8's displacement with 1/30 s of velocity, then entering the cycle
  // adds its first frame's displacement with 1/10 s of velocity.
  const double expected_x = 0.5 + 2.0 / 30.0 + 0.25 + 2.0 / 10.0;
  EXPECT_NEAR(moved.origin.x, expected_x, 1e-5);
}

TEST(Sequence, HooksFireForFramesPassedInTheirDirection) {
  MemoryAssets assets;
  auto anim = make_animation(3, 10);
  // A forwards-only hook and a backwards-only hook on frames 4 and 5.
  anim->part_frames[4].hooks.push_back(AnimHook{hook_kind::kSound, HookValue{0x1004}, 1});
  anim->part_frames[5].hooks.push_back(AnimHook{hook_kind::kSound, HookValue{0x2005}, -1});
  assets.animations[3] = anim;
  struct Case {
    double from;
    double dt;
    std::vector<std::uint32_t> expected;
  };
  const std::vector<Case> cases{
      {3.7, 1.5, {0x303, 0x304, 0x1004}},
      {5.2, -1.5, {0x305, 0x2005, 0x304}},
      {3.2, 0.5, {}},
  };
  for (const auto& c : cases) {
    Sequence seq;
    seq.append_animation(ref(3, 1.0F), assets);
    seq.frame_number = c.from;
    std::vector<AnimHook> hooks;
    seq.update(c.dt, nullptr, hooks);
    EXPECT_EQ(labels(hooks), c.expected) << c.from << " by " << c.dt;
    EXPECT_NEAR(seq.frame_number, c.from + c.dt, 1e-6);
  }
  // With hooks disabled nothing is collected.
  Sequence quiet;
  quiet.hooks_enabled = false;
  quiet.append_animation(ref(3, 1.0F), assets);
  std::vector<AnimHook> hooks;
  quiet.update(5.0, nullptr, hooks);
  EXPECT_TRUE(hooks.empty());
}

TEST(Sequence, GoingBackFromTheFirstNodeWrapsToTheLastNode) {
  MemoryAssets assets;
  for (std::uint32_t id = 1; id <= 4; ++id) {
    assets.animations[id] = make_animation(id, 4);
  }
  Sequence seq;
  for (std::uint32_t id = 1; id <= 4; ++id) {
    seq.append_animation(ref(id, 10.0F), assets);
  }
  seq.loop_start = 2;
  seq.frame_number = 0.5;
  std::vector<AnimHook> hooks;
  seq.update(-0.1, nullptr, hooks);
  ASSERT_TRUE(seq.current.has_value());
  EXPECT_EQ(seq.animations[*seq.current].anim_id, DataId{4});
  // The leftover 0.05 s is played backwards from the end of the last node.
  const double end = static_cast<double>(3.0F + 1.0F - kAnimEpsilon);
  EXPECT_NEAR(seq.frame_number, end - 0.5, 1e-5);
}

TEST(Sequence, ANonLoopingListPlaysOutAndThenDoesNothing) {
  MemoryAssets assets;
  assets.animations[1] = make_animation(1, 3);
  Sequence seq;
  seq.append_animation(ref(1, 30.0F), assets);
  seq.loop_start.reset();
  seq.velocity = Vec3{1.0F, 0.0F, 0.0F};
  Frame moved;
  std::vector<AnimHook> hooks;
  seq.update(1.0, &moved, hooks);
  EXPECT_FALSE(seq.current.has_value());
  const Frame after_end = moved;
  const double number = seq.frame_number;
  hooks.clear();
  seq.update(1.0, &moved, hooks);
  EXPECT_EQ(moved, after_end);
  EXPECT_EQ(seq.frame_number, number);
  EXPECT_TRUE(hooks.empty());
}

TEST(Sequence, AnimationDoneHooksOnlyWhenTheLoopDoesNotStartAtTheFirstNode) {
  MemoryAssets assets;
  assets.animations[1] = make_animation(1, 2);
  assets.animations[2] = make_animation(2, 2);
  const auto done_count = [](const std::vector<AnimHook>& hooks) {
    std::size_t n = 0;
    for (const auto& h : hooks) {
      n += h.kind == hook_kind::kAnimationDone ? 1 : 0;
    }
    return n;
  };
  Sequence single;
  single.append_animation(ref(1, 10.0F), assets);
  std::vector<AnimHook> hooks;
  single.update(1.0, nullptr, hooks);  // five loops of a two-frame cycle
  EXPECT_EQ(done_count(hooks), 0U);
  EXPECT_FALSE(hooks.empty());

  Sequence linked;
  linked.append_animation(ref(1, 10.0F), assets);
  linked.append_animation(ref(2, 10.0F), assets);
  hooks.clear();
  linked.update(0.25, nullptr, hooks);  // the link's end is crossed once
  EXPECT_EQ(done_count(hooks), 1U);
}

TEST(Sequence, AnUpdateStopsAfter4096NodeSteps) {
  MemoryAssets assets;
  assets.animations[1] = make_animation(1, 1);
  assets.animations[2] = make_animation(2, 1);
  Sequence seq;
  seq.append_animation(ref(1, 1000.0F), assets);
  seq.append_animation(ref(2, 1000.0F), assets);
  seq.loop_start = 1;
  std::vector<AnimHook> hooks;
  seq.update(1000.0, nullptr, hooks);
  std::size_t done = 0;
  for (const auto& h : hooks) {
    done += h.kind == hook_kind::kAnimationDone ? 1 : 0;
  }
  EXPECT_EQ(done, 4096U);
  ASSERT_TRUE(seq.current.has_value());
  EXPECT_LT(*seq.current, seq.animations.size());
}

TEST(Sequence, AppendClampsTheFramesToTheAnimation) {
  MemoryAssets assets;
  assets.animations[1] = make_animation(1, 10);
  assets.animations[2] = make_animation(2, 0);
  struct Case {
    std::uint32_t id;
    std::int32_t low;
    std::int32_t high;
    std::int32_t want_low;
    std::int32_t want_high;
  };
  const std::vector<Case> cases{
      {1, 2, 5, 2, 5},  {1, 5, 20, 5, 9}, {1, 3, -1, 3, 9},
      {1, 12, 4, 9, 9}, {1, 6, 2, 6, 6},  {2, 0, 3, -1, -1},
  };
  for (const auto& c : cases) {
    Sequence seq;
    seq.append_animation(ref(c.id, 30.0F, c.low, c.high), assets);
    ASSERT_EQ(seq.animations.size(), 1U);
    EXPECT_EQ(seq.animations[0].low_frame, c.want_low) << c.low << ".." << c.high;
    EXPECT_EQ(seq.animations[0].high_frame, c.want_high) << c.low << ".." << c.high;
    EXPECT_EQ(seq.frame_number, static_cast<double>(c.want_low));
  }
  Sequence seq;
  seq.append_animation(ref(0, 30.0F), assets);
  seq.append_animation(ref(7, 30.0F), assets);
  EXPECT_TRUE(seq.animations.empty());
  EXPECT_FALSE(seq.current.has_value());
  // A backwards node starts just below the end of its high frame, in single precision.
  seq.append_animation(ref(1, -30.0F, 2, 6), assets);
  EXPECT_EQ(seq.frame_number, static_cast<double>(6.0F + 1.0F - kAnimEpsilon));
}

TEST(Sequence, RemovingTheLoopAndLinks) {
  MemoryAssets assets;
  for (std::uint32_t id = 1; id <= 3; ++id) {
    assets.animations[id] = make_animation(id, 5);
  }
  Sequence seq;
  for (std::uint32_t id = 1; id <= 3; ++id) {
    seq.append_animation(ref(id, 30.0F), assets);
  }
  seq.current = 1;
  seq.frame_number = 2.5;
  ASSERT_TRUE(seq.remove_one_link_animation());
  ASSERT_EQ(seq.animations.size(), 2U);
  EXPECT_EQ(seq.animations[0].anim_id, DataId{1});
  EXPECT_EQ(seq.animations[1].anim_id, DataId{3});
  EXPECT_EQ(seq.current, std::optional<std::size_t>{1});
  EXPECT_EQ(seq.loop_start, std::optional<std::size_t>{1});
  EXPECT_EQ(seq.frame_number, 0.0);

  // Dropping the loop while it plays moves back to the end of the link.
  seq.remove_cyclic_anims();
  ASSERT_EQ(seq.animations.size(), 1U);
  EXPECT_EQ(seq.current, std::optional<std::size_t>{0});
  EXPECT_EQ(seq.loop_start, std::optional<std::size_t>{0});
  EXPECT_EQ(seq.frame_number, seq.animations[0].ending_frame());
  seq.remove_cyclic_anims();
  EXPECT_TRUE(seq.animations.empty());
  EXPECT_FALSE(seq.current.has_value());
  EXPECT_FALSE(seq.loop_start.has_value());
  EXPECT_FALSE(seq.remove_one_link_animation());
}

TEST(Sequence, MultiplyingTheLoopByMinusOneSwapsItsFrames) {
  MemoryAssets assets;
  assets.animations[1] = make_animation(1, 10);
  Sequence seq;
  seq.append_animation(ref(1, 12.0F), assets);
  seq.append_animation(ref(1, 30.0F, 2, 7), assets);
  seq.multiply_cyclic_animation_fr(-1.0F);
  EXPECT_EQ(seq.animations[1].low_frame, 7);
  EXPECT_EQ(seq.animations[1].high_frame, 2);
  EXPECT_EQ(seq.animations[1].framerate, -30.0F);
  EXPECT_EQ(seq.animations[0].framerate, 12.0F);  // the link is not part of the loop
  seq.multiply_cyclic_animation_fr(0.5F);
  EXPECT_EQ(seq.animations[1].low_frame, 7);
  EXPECT_EQ(seq.animations[1].framerate, -15.0F);
}

TEST(Sequence, CurrentFrameAndPlacement) {
  MemoryAssets assets;
  assets.animations[1] = make_animation(1, 4);
  Sequence seq;
  EXPECT_EQ(seq.get_curr_animframe(), nullptr);
  AnimFrame placement;
  placement.frames.push_back(Frame{Vec3{9.0F, 0.0F, 0.0F}, Quat{}});
  seq.placement_frame = placement;
  ASSERT_NE(seq.get_curr_animframe(), nullptr);
  EXPECT_EQ(*seq.get_curr_animframe(), placement);
  seq.append_animation(ref(1, 30.0F), assets);
  seq.frame_number = 2.75;
  ASSERT_NE(seq.get_curr_animframe(), nullptr);
  EXPECT_EQ(seq.get_curr_animframe()->frames[0].origin.x, 2.0F);
  for (const double outside : {-0.5, 4.0, 1e12}) {
    seq.frame_number = outside;
    EXPECT_EQ(seq.get_curr_animframe(), nullptr) << outside;
  }
  seq.velocity = Vec3{1.0F, 2.0F, 3.0F};
  seq.clear_animations();
  EXPECT_EQ(seq.velocity, (Vec3{1.0F, 2.0F, 3.0F}));
  EXPECT_TRUE(seq.placement_frame.has_value());
  seq.clear();
  EXPECT_EQ(seq.velocity, Vec3{});
  EXPECT_FALSE(seq.placement_frame.has_value());
}

TEST(Sequence, AnEmptyListMovesByItsVelocityOnly) {
  Sequence seq;
  seq.velocity = Vec3{3.0F, 0.0F, 0.0F};
  Frame moved;
  std::vector<AnimHook> hooks;
  seq.update(0.5, &moved, hooks);
  EXPECT_EQ(moved.origin.x, 3.0F * 0.5F);
}

TEST(Sequence, BetweenLooksAhead) {
  MemoryAssets assets;
  assets.animations[1] = make_animation(1, 10);
  assets.animations[2] = make_animation(2, 6);
  Sequence seq;
  seq.append_animation(ref(1, 10.0F), assets);
  seq.append_animation(ref(2, 10.0F), assets);
  seq.frame_number = 3.0;
  auto b = seq.between(0.025);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*b, (Between{0, 3, 0, 4, static_cast<float>(3.25 - 3.0)}));
  // Past the link's end into the cycle.
  b = seq.between(0.72);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->from_node, 1U);
  EXPECT_EQ(b->from_frame, 0);
  EXPECT_EQ(b->to_frame, 1);
  EXPECT_NEAR(b->t, 0.2F, 1e-4F);
  // On the last frame of the cycle the next frame is the loop's start.
  Sequence cycle;
  cycle.append_animation(ref(2, 10.0F), assets);
  cycle.frame_number = 5.5;
  b = cycle.between(0.0);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*b, (Between{0, 5, 0, 0, 0.5F}));
  // Backwards.
  Sequence back;
  back.append_animation(ref(1, -10.0F), assets);
  back.frame_number = 6.25;
  b = back.between(0.0);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*b, (Between{0, 6, 0, 5, 0.75F}));
  // Without a next node the last frame holds.
  back.loop_start.reset();
  back.frame_number = 0.5;
  b = back.between(10.0);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*b, (Between{0, 0, 0, 0, 0.0F}));
  EXPECT_FALSE(Sequence{}.between(0.1).has_value());
}

float angle_about_z(const Quat& q) {
  return 2.0F * std::atan2(q.z, q.w);
}

Frame turned(float angle, Vec3 origin) {
  return Frame{origin, Quat{std::cos(angle / 2.0F), 0.0F, 0.0F, std::sin(angle / 2.0F)}};
}

TEST(SequenceBlend, InterpolatesNearFramesAndKeepsFarOnes) {
  struct Case {
    float angle_a;
    float angle_b;
    Vec3 origin_b;
    float t;
    bool blended;
  };
  const std::vector<Case> cases{
      {0.0F, 1.0F, Vec3{1.0F, 0.0F, 0.0F}, 0.5F, true},    // slerp
      {0.2F, 0.25F, Vec3{0.0F, 2.0F, 0.0F}, 0.25F, true},  // nearly equal: linear
      {0.0F, 1.0F, Vec3{5.0F, 0.0F, 0.0F}, 0.5F, false},   // origins 5 apart
      {0.0F, 2.5F, Vec3{1.0F, 0.0F, 0.0F}, 0.5F, false},   // |dot| < 0.5
      {0.0F, 1.0F, Vec3{1.0F, 0.0F, 0.0F}, 0.0F, false},   // t = 0
      {0.3F, 0.9F, Vec3{0.0F, 0.0F, 3.0F}, 2.0F, true},    // t beyond 1 counts as 1
  };
  for (const auto& c : cases) {
    const Frame a = turned(c.angle_a, Vec3{});
    const Frame b = turned(c.angle_b, c.origin_b);
    const Frame mixed = seq::between::blend(a, b, c.t);
    if (!c.blended) {
      EXPECT_EQ(mixed, a) << c.angle_b << " " << c.t;
      continue;
    }
    const float s = std::min(c.t, 1.0F);
    EXPECT_NEAR(angle_about_z(mixed.rotation), c.angle_a + (c.angle_b - c.angle_a) * s, 1e-4F);
    EXPECT_NEAR(mixed.origin.x, c.origin_b.x * s, 1e-6F);
    EXPECT_NEAR(mixed.origin.y, c.origin_b.y * s, 1e-6F);
    EXPECT_NEAR(mixed.origin.z, c.origin_b.z * s, 1e-6F);
  }
  // Opposite quaternions stand for one rotation: the shorter way is taken.
  const Frame a = turned(0.0F, Vec3{});
  Frame b = turned(0.5F, Vec3{});
  b.rotation = Quat{-b.rotation.w, -b.rotation.x, -b.rotation.y, -b.rotation.z};
  EXPECT_NEAR(angle_about_z(seq::between::blend(a, b, 0.5F).rotation), 0.25F, 1e-4F);
}

TEST(FrameSubtract, UndoesCombine) {
  const std::vector<std::pair<Frame, Frame>> cases{
      {turned(0.7F, Vec3{1.0F, 2.0F, 3.0F}), turned(-0.4F, Vec3{0.5F, -1.0F, 0.25F})},
      {turned(2.0F, Vec3{-4.0F, 0.0F, 1.0F}), turned(1.0F, Vec3{0.0F, 3.0F, 0.0F})},
      {Frame{}, turned(0.1F, Vec3{1.0F, 1.0F, 1.0F})},
  };
  for (const auto& [a, b] : cases) {
    const Frame back = primitives::combine(frame::subtract1(a, b), b);
    EXPECT_NEAR(back.origin.x, a.origin.x, 1e-5F);
    EXPECT_NEAR(back.origin.y, a.origin.y, 1e-5F);
    EXPECT_NEAR(back.origin.z, a.origin.z, 1e-5F);
    EXPECT_NEAR(back.rotation.w, a.rotation.w, 1e-5F);
    EXPECT_NEAR(back.rotation.z, a.rotation.z, 1e-5F);
  }
}

}  // namespace
}  // namespace ostrel::animation
