#include "memory_assets.hpp"

#include <ostrel/animation/motion_table.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace ostrel::animation {
namespace {

using testing::MemoryAssets;

std::uint32_t cmd(std::string_view name) {
  const auto c = MotionCommand::from_name(name);
  EXPECT_TRUE(c.has_value()) << name;
  return c.value_or(0);
}

// A creature's table: NonCombat and SwordCombat, both defaulting to Ready; walk, run and
// turn cycles; side-steps and a turn as modifiers; links of known sizes between them.
struct Creature {
  std::uint32_t non_combat = cmd("NonCombat");
  std::uint32_t sword = cmd("SwordCombat");
  std::uint32_t ready = cmd("Ready");
  std::uint32_t walk = cmd("WalkForward");
  std::uint32_t run = cmd("RunForward");
  std::uint32_t turn = cmd("TurnRight");
  std::uint32_t turn_left = cmd("TurnLeft");
  std::uint32_t step_right = cmd("SideStepRight");
  std::uint32_t step_left = cmd("SideStepLeft");
  std::uint32_t wave = cmd("Wave");
  Vec3 walk_velocity{0.0F, 3.12F, 0.0F};
  Vec3 run_velocity{0.0F, 11.7F, 0.0F};
  Vec3 turn_omega{0.0F, 0.0F, -1.5F};
  Vec3 step_velocity{1.25F, 0.0F, 0.0F};
  Vec3 step_left_velocity{-1.25F, 0.0F, 0.0F};
  Vec3 turn_left_omega{0.0F, 0.0F, 1.5F};
  MemoryAssets assets;
  std::shared_ptr<MotionTableData> data = std::make_shared<MotionTableData>();
  std::uint32_t next_anim = 0x03000001;

  // A motion of n fresh animations of 10 frames at 30 frames a second.
  MotionData motion(std::size_t n, std::optional<Vec3> velocity = std::nullopt,
                    std::optional<Vec3> omega = std::nullopt, std::uint8_t bits = 0) {
    MotionData m;
    for (std::size_t i = 0; i < n; ++i) {
      auto anim = std::make_shared<AnimationData>();
      anim->num_frames = 10;
      anim->part_frames.resize(10);
      assets.animations[next_anim] = anim;
      m.anims.push_back(AnimData{DataId{next_anim}, 0, -1, 30.0F});
      ++next_anim;
    }
    m.velocity = velocity;
    m.omega = omega;
    m.bitfield = bits;
    return m;
  }

  void link(std::uint32_t style, std::uint32_t from, std::uint32_t to, std::size_t n) {
    data->links[motion_key(style, from)][to] = motion(n);
  }

  Creature() {
    data->default_style = MotionCommand{non_combat};
    data->style_defaults[non_combat] = MotionCommand{ready};
    data->style_defaults[sword] = MotionCommand{ready};
    data->cycles[motion_key(non_combat, ready)] = motion(1);
    data->cycles[motion_key(non_combat, walk)] = motion(1, walk_velocity);
    data->cycles[motion_key(non_combat, run)] = motion(1, run_velocity);
    // Turning in place is entered only from Ready; elsewhere a turn is a modifier.
    data->cycles[motion_key(non_combat, turn)] =
        motion(1, std::nullopt, turn_omega, kMotionFromDefaultOnly);
    data->cycles[motion_key(sword, ready)] = motion(1);
    data->modifiers[motion_key(non_combat, turn)] = motion(0, std::nullopt, turn_omega);
    data->modifiers[motion_key(non_combat, turn_left)] = motion(0, std::nullopt, turn_left_omega);
    data->modifiers[style_less_key(step_right)] = motion(0, step_velocity);
    data->modifiers[style_less_key(step_left)] = motion(0, step_left_velocity);
    link(non_combat, ready, walk, 2);
    link(non_combat, ready, run, 2);
    link(non_combat, ready, wave, 1);
    link(non_combat, ready, sword, 1);
    link(non_combat, walk, run, 2);
    link(non_combat, walk, ready, 1);
    link(non_combat, run, walk, 2);
    link(non_combat, run, ready, 1);
    link(non_combat, turn, ready, 1);
    link(non_combat, ready, turn, 1);
  }

  std::size_t size(std::uint32_t style, std::uint32_t from, std::uint32_t to) const {
    return data->links.at(motion_key(style, from)).at(to).anims.size();
  }
  DataId first_anim(std::uint32_t style, std::uint32_t from, std::uint32_t to) const {
    return data->links.at(motion_key(style, from)).at(to).anims.front().anim_id;
  }
  DataId cycle_anim(std::uint32_t style, std::uint32_t substate) const {
    return data->cycles.at(motion_key(style, substate)).anims.front().anim_id;
  }

  MotionTableManager manager(Sequence& seq) {
    MotionTableManager m;
    m.table.emplace(data);
    m.initialize_state(seq, assets);
    return m;
  }
};

std::uint32_t count(const PendingAnimation& p) {
  return *p.count;
}

std::vector<DataId> ids(const Sequence& seq) {
  std::vector<DataId> out;
  for (const auto& n : seq.animations) {
    out.push_back(n.anim_id);
  }
  return out;
}

MotionRequest request(std::uint32_t motion, float speed = 1.0F,
                      std::uint8_t kind = MotionRequest::kDoMotion) {
  return MotionRequest{motion, speed, kind};
}

TEST(MotionTable, KeysKeepTheStyleIndexAboveTheCommand) {
  EXPECT_EQ(motion_key(0x8000003D, 0x41000003), 0x003D0003U);
  EXPECT_EQ(motion_key(0x8000003D, 0), 0x003D0000U);
  EXPECT_EQ(style_less_key(0x6500000F), 0x0000000FU);
}

TEST(MotionTable, InitialiseWalkAndStop) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  EXPECT_EQ(m.state.style, c.non_combat);
  EXPECT_EQ(m.state.substate, c.ready);
  EXPECT_EQ(m.state.substate_speed, 1.0F);
  ASSERT_EQ(m.pending.size(), 1U);
  EXPECT_EQ(count(m.pending[0]), 0U);
  EXPECT_EQ(m.pending[0].motion, kReady);
  EXPECT_EQ(ids(seq), (std::vector<DataId>{c.cycle_anim(c.non_combat, c.ready)}));

  ASSERT_TRUE(m.perform_movement(request(c.walk), seq, c.assets).has_value());
  const std::size_t link = c.size(c.non_combat, c.ready, c.walk);
  EXPECT_EQ(count(m.pending.back()), link + 1 - 1);
  EXPECT_EQ(m.pending.back().motion, c.walk);
  EXPECT_EQ(seq.animations.size(), link + 1);
  EXPECT_EQ(seq.animations.back().anim_id, c.cycle_anim(c.non_combat, c.walk));
  EXPECT_EQ(seq.velocity, c.walk_velocity);
  EXPECT_EQ(m.state.substate, c.walk);

  // Stopping the walk returns to Ready through the walk's link out.
  ASSERT_TRUE(m.perform_movement(request(c.walk, 1.0F, MotionRequest::kStopMotion), seq, c.assets));
  EXPECT_EQ(m.state.substate, c.ready);
  EXPECT_EQ(m.pending.back().motion, kReady);
  EXPECT_EQ(count(m.pending.back()), c.size(c.non_combat, c.walk, c.ready) + 1 - 1);
  EXPECT_EQ(seq.velocity, Vec3{});
}

TEST(MotionTable, RequestsForTheCurrentStyleChangeNothing) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  const auto before = ids(seq);
  ASSERT_TRUE(m.perform_movement(request(c.non_combat), seq, c.assets));
  EXPECT_EQ(count(m.pending.back()), 0U);
  EXPECT_EQ(ids(seq), before);
}

TEST(MotionTable, AStyleChangeLinksIntoTheNewStyle) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  ASSERT_TRUE(m.perform_movement(request(c.sword), seq, c.assets));
  EXPECT_EQ(m.state.style, c.sword);
  EXPECT_EQ(m.state.substate, c.ready);
  const std::size_t n = c.size(c.non_combat, c.ready, c.sword) + 1;
  EXPECT_EQ(count(m.pending.back()), n - 1);
  EXPECT_EQ(seq.animations.back().anim_id, c.cycle_anim(c.sword, c.ready));
}

TEST(MotionTable, TheSameSubstateAtTheSameSignOnlyRescales) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  ASSERT_TRUE(m.perform_movement(request(c.walk), seq, c.assets));
  const auto before = ids(seq);
  const float cycle_rate = seq.animations.back().framerate;
  const float link_rate = seq.animations.front().framerate;
  ASSERT_TRUE(m.perform_movement(request(c.walk, 1.5F), seq, c.assets));
  EXPECT_EQ(ids(seq), before);
  EXPECT_EQ(count(m.pending.back()), 0U);
  EXPECT_EQ(seq.animations.back().framerate, cycle_rate * (1.5F / 1.0F));
  EXPECT_EQ(seq.animations.front().framerate, link_rate);
  EXPECT_EQ(seq.velocity, (c.walk_velocity - c.walk_velocity * 1.0F) + c.walk_velocity * 1.5F);
  EXPECT_EQ(m.state.substate_speed, 1.5F);

  // From speed 0 to speed 0 the framerates become 0.
  m.state.substate_speed = 0.0F;
  ASSERT_TRUE(m.perform_movement(request(c.walk, 0.0F), seq, c.assets));
  EXPECT_EQ(seq.animations.back().framerate, 0.0F);
}

TEST(MotionTable, OppositeSignsRebuildThroughTheDefault) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  ASSERT_TRUE(m.perform_movement(request(c.walk), seq, c.assets));
  const std::size_t before = seq.animations.size();
  const MotionTable& t = *m.table;
  const auto n = t.get_object_sequence(c.walk, m.state, seq, false, c.assets, -1.0F);
  ASSERT_TRUE(n.has_value());
  // Out to Ready at the old speed, then the backwards link found the other way round
  // (walk to Ready played backwards), then the cycle at -1.
  const std::size_t out = c.size(c.non_combat, c.walk, c.ready);
  const std::size_t back_in = c.size(c.non_combat, c.walk, c.ready);
  EXPECT_EQ(*n, out + back_in + 1 - 1);
  ASSERT_EQ(seq.animations.size(), before - 1 + out + back_in + 1);
  const DataId walk_to_ready = c.first_anim(c.non_combat, c.walk, c.ready);
  EXPECT_EQ(seq.animations[before - 1].anim_id, walk_to_ready);
  EXPECT_EQ(seq.animations[before - 1].framerate, 30.0F);
  EXPECT_EQ(seq.animations[before].anim_id, walk_to_ready);
  EXPECT_EQ(seq.animations[before].framerate, -30.0F);
  EXPECT_EQ(seq.animations.back().framerate, -30.0F);
  EXPECT_EQ(seq.velocity, c.walk_velocity * -1.0F);
  EXPECT_EQ(m.state.substate_speed, -1.0F);

  // Through the manager the newer walk makes the links of the older one redundant.
  MotionTableManager again = c.manager(seq);
  ASSERT_TRUE(again.perform_movement(request(c.walk), seq, c.assets));
  ASSERT_TRUE(again.perform_movement(request(c.walk, -1.0F), seq, c.assets));
  EXPECT_EQ(count(again.pending.back()), 0U);
  EXPECT_EQ(seq.animations.size(), before);
}

TEST(MotionTable, LinkLookupRules) {
  Creature c;
  c.data->links[c.non_combat << 16][c.sword] = c.motion(3);
  const MotionTable t(c.data);
  // Forwards: the direct link, else the style's bare key.
  EXPECT_EQ(t.get_link(c.non_combat, c.ready, c.walk, 1.0F, 1.0F),
            &c.data->links.at(motion_key(c.non_combat, c.ready)).at(c.walk));
  EXPECT_EQ(t.get_link(c.non_combat, c.turn_left, c.sword, 1.0F, 1.0F),
            &c.data->links.at(c.non_combat << 16).at(c.sword));
  EXPECT_EQ(t.get_link(c.non_combat, c.turn_left, c.walk, 1.0F, 1.0F), nullptr);
  // Backwards: the link the other way round, else from `from` to the default.
  EXPECT_EQ(t.get_link(c.non_combat, c.ready, c.walk, 1.0F, -1.0F),
            &c.data->links.at(motion_key(c.non_combat, c.walk)).at(c.ready));
  EXPECT_EQ(t.get_link(c.non_combat, c.run, c.turn, -1.0F, 1.0F),
            &c.data->links.at(motion_key(c.non_combat, c.run)).at(c.ready));
  EXPECT_EQ(t.get_link(c.sword, c.run, c.turn, -1.0F, 1.0F), nullptr);
}

TEST(MotionTable, AnActionPlaysItsLinkAndResumesTheCycle) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  ASSERT_TRUE(m.perform_movement(request(c.wave), seq, c.assets));
  EXPECT_EQ(count(m.pending.back()), c.size(c.non_combat, c.ready, c.wave));
  ASSERT_EQ(m.state.actions.size(), 1U);
  EXPECT_EQ(m.state.actions.front(), (MotionEntry{c.wave, 1.0F}));
  EXPECT_EQ(ids(seq), (std::vector<DataId>{c.first_anim(c.non_combat, c.ready, c.wave),
                                           c.cycle_anim(c.non_combat, c.ready)}));

  // While running there is no direct link: out to Ready, the action, and back to the run.
  ASSERT_TRUE(m.perform_movement(request(c.run), seq, c.assets));
  ASSERT_TRUE(m.perform_movement(request(c.wave), seq, c.assets));
  const std::size_t expected = c.size(c.non_combat, c.run, c.ready) +
                               c.size(c.non_combat, c.ready, c.wave) +
                               c.size(c.non_combat, c.ready, c.run);
  EXPECT_EQ(count(m.pending.back()), expected);
  EXPECT_EQ(seq.animations.back().anim_id, c.cycle_anim(c.non_combat, c.run));
  EXPECT_EQ(seq.velocity, c.run_velocity);
  EXPECT_EQ(m.state.actions.size(), 2U);
}

TEST(MotionTable, AModifierRequestedTwiceIsStoppedAndAppliedAgain) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  ASSERT_TRUE(m.perform_movement(request(c.walk), seq, c.assets));
  const std::size_t anims = seq.animations.size();
  ASSERT_TRUE(m.perform_movement(request(c.step_right, 1.0F), seq, c.assets));
  EXPECT_EQ(seq.velocity, c.walk_velocity + c.step_velocity * 1.0F);
  ASSERT_TRUE(m.perform_movement(request(c.step_right, 2.0F), seq, c.assets));
  EXPECT_EQ(seq.velocity, (c.walk_velocity + c.step_velocity * 1.0F - c.step_velocity * 1.0F) +
                              c.step_velocity * 2.0F);
  ASSERT_EQ(m.state.modifiers.size(), 1U);
  EXPECT_EQ(m.state.modifiers[0], (MotionEntry{c.step_right, 2.0F}));
  EXPECT_EQ(seq.animations.size(), anims);  // a modifier appends nothing
  EXPECT_EQ(count(m.pending.back()), 0U);
}

TEST(MotionTable, ModifiersAreRefusedByANoModifierCycleOrWithoutAnEntry) {
  Creature c;
  c.data->cycles[motion_key(c.non_combat, c.run)].bitfield = kMotionNoModifiers;
  Sequence seq;
  auto m = c.manager(seq);
  // A modifier-class command with no cycle and no modifier entry in any style.
  const std::uint32_t unlisted = cmd("SideStepLeft") ^ 0x1;
  c.data->modifiers.erase(style_less_key(unlisted));
  ASSERT_EQ(c.data->modifiers.count(motion_key(c.non_combat, unlisted)), 0U);
  const auto refused = m.perform_movement(request(unlisted), seq, c.assets);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), MovementStatus::NoMtableData);

  ASSERT_TRUE(m.perform_movement(request(c.run), seq, c.assets));
  const Vec3 before = seq.velocity;
  const auto r = m.perform_movement(request(c.step_right), seq, c.assets);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), MovementStatus::NoMtableData);
  EXPECT_EQ(seq.velocity, before);
  EXPECT_TRUE(m.state.modifiers.empty());
}

TEST(MotionTable, ATurnSubstateGoesOnAsAModifier) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  ASSERT_TRUE(m.perform_movement(request(c.turn), seq, c.assets));
  EXPECT_EQ(m.state.substate, c.turn);
  EXPECT_EQ(seq.omega, c.turn_omega);
  ASSERT_TRUE(m.perform_movement(request(c.walk), seq, c.assets));
  EXPECT_EQ(m.state.substate, c.walk);
  ASSERT_EQ(m.state.modifiers.size(), 1U);
  EXPECT_EQ(m.state.modifiers[0].motion, c.turn);
  EXPECT_EQ(seq.velocity, c.walk_velocity);
  EXPECT_EQ(seq.omega, Vec3{} + c.turn_omega * 1.0F);
}

TEST(MotionTable, ACycleChangeReappliesEveryModifierOnce) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  ASSERT_TRUE(m.perform_movement(request(c.walk), seq, c.assets));
  ASSERT_TRUE(m.perform_movement(request(c.step_right, 1.0F), seq, c.assets));
  ASSERT_TRUE(m.perform_movement(request(c.turn_left, 0.5F), seq, c.assets));
  const auto listed = m.state.modifiers;
  ASSERT_EQ(listed.size(), 2U);
  ASSERT_TRUE(m.perform_movement(request(c.run), seq, c.assets));
  EXPECT_EQ(m.state.modifiers, listed);
  EXPECT_EQ(seq.velocity, c.run_velocity + c.step_velocity * 1.0F);
  EXPECT_EQ(seq.omega, Vec3{} + c.turn_left_omega * 0.5F);
}

TEST(MotionTable, StoppingTheSubstateAnswersTrueEvenWhenTheDefaultIsUnreachable) {
  Creature c;
  c.data->cycles.erase(motion_key(c.non_combat, c.ready));
  const MotionTable t(c.data);
  MotionState state;
  state.style = c.non_combat;
  state.substate = c.walk;
  Sequence seq;
  std::uint32_t n = 99;
  EXPECT_TRUE(t.stop_sequence_motion(c.walk, state, seq, n, c.assets));
  EXPECT_EQ(n, 0U);
  EXPECT_EQ(state.substate, c.walk);
  EXPECT_FALSE(t.stop_sequence_motion(c.run, state, seq, n, c.assets));
}

TEST(MotionTable, StopCompletelyStopsEveryModifierAndReturnsToTheDefault) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  ASSERT_TRUE(m.perform_movement(request(c.walk), seq, c.assets));
  ASSERT_TRUE(m.perform_movement(request(c.step_right), seq, c.assets));
  ASSERT_TRUE(m.perform_movement(request(c.step_left, 0.5F), seq, c.assets));
  ASSERT_TRUE(m.perform_movement(request(c.turn_left), seq, c.assets));
  ASSERT_EQ(m.state.modifiers.size(), 3U);
  // Stopping one modifier takes its velocity away.
  ASSERT_TRUE(
      m.perform_movement(request(c.step_left, 1.0F, MotionRequest::kStopMotion), seq, c.assets));
  EXPECT_EQ(seq.velocity,
            ((c.walk_velocity + c.step_velocity * 1.0F) + c.step_left_velocity * 0.5F) -
                c.step_left_velocity * 0.5F);
  ASSERT_TRUE(m.perform_movement(request(c.step_left, 0.5F), seq, c.assets));
  const std::size_t pending = m.pending.size();
  ASSERT_TRUE(m.perform_movement(request(0, 1.0F, MotionRequest::kStopCompletely), seq, c.assets));
  EXPECT_TRUE(m.state.modifiers.empty());
  EXPECT_EQ(m.state.substate, c.ready);
  EXPECT_EQ(seq.velocity, Vec3{});
  EXPECT_EQ(seq.omega, Vec3{});
  ASSERT_EQ(m.pending.size(), pending + 1);
  EXPECT_EQ(count(m.pending.back()), c.size(c.non_combat, c.walk, c.ready) + 1 - 1);
}

TEST(MotionTable, WalkRunWalkDropsTheLinksInBetween) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  ASSERT_TRUE(m.perform_movement(request(c.walk), seq, c.assets));
  const auto after_first_walk = ids(seq);
  ASSERT_TRUE(m.perform_movement(request(c.run), seq, c.assets));
  ASSERT_TRUE(m.perform_movement(request(c.walk), seq, c.assets));
  ASSERT_EQ(m.pending.size(), 4U);
  const std::uint32_t first = count(m.pending[1]);
  EXPECT_EQ(first, c.size(c.non_combat, c.ready, c.walk));
  EXPECT_EQ(count(m.pending[2]), 0U);
  EXPECT_EQ(count(m.pending[3]), 0U);
  // The run's and the second walk's links are gone; the first walk's stay.
  EXPECT_EQ(ids(seq), after_first_walk);
  EXPECT_EQ(seq.animations.size(), c.size(c.non_combat, c.ready, c.walk) + 1);
}

TEST(MotionTable, AnActionBetweenTheWalksKeepsTheLinks) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  ASSERT_TRUE(m.perform_movement(request(c.walk), seq, c.assets));
  ASSERT_TRUE(m.perform_movement(request(c.run), seq, c.assets));
  ASSERT_TRUE(m.perform_movement(request(c.wave), seq, c.assets));
  const std::size_t before = seq.animations.size();
  ASSERT_TRUE(m.perform_movement(request(c.walk), seq, c.assets));
  for (std::size_t i = 1; i < m.pending.size(); ++i) {
    EXPECT_NE(count(m.pending[i]), 0U) << i;
  }
  EXPECT_EQ(seq.animations.size(), before - 1 + c.size(c.non_combat, c.run, c.walk) + 1);
}

TEST(MotionTable, RefusedKindsAndMissingTables) {
  Creature c;
  Sequence seq;
  auto m = c.manager(seq);
  for (const std::uint8_t kind : {std::uint8_t{1}, std::uint8_t{3}, std::uint8_t{0}}) {
    const auto r = m.perform_movement(request(c.walk, 1.0F, kind), seq, c.assets);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), MovementStatus::GeneralMovementFailure);
    EXPECT_EQ(m.pending.size(), 1U);
  }
  MotionTableManager bare;
  const auto r = bare.perform_movement(request(c.walk), seq, c.assets);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), MovementStatus::NoAnimationTable);
  EXPECT_FALSE(describe(r.error()).empty());
  // Before initialisation every request fails.
  bare.table.emplace(c.data);
  EXPECT_FALSE(bare.perform_movement(request(c.walk), seq, c.assets).has_value());
  EXPECT_TRUE(bare.pending.empty());
}

}  // namespace
}  // namespace ostrel::animation
