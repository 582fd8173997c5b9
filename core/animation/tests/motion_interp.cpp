#include "driver_fixture.hpp"

#include <ostrel/animation/movement.hpp>
#include <ostrel/rules/advancement.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::animation {
namespace {

using testing::count_of;
using testing::Creature;

TEST(MotionInterp, RawCommandsBecomeInterpretedOnes) {
  struct Case {
    std::uint32_t motion;
    float speed;
    std::uint8_t hold;
    std::optional<float> run_rate;
    std::uint32_t want_motion;
    float want_speed;
  };
  const float walk_back_run = -0.65F * 2.0F;
  const float side_left_run = -1.248F * 3.0F * 1.5F;  // beyond 3.0 in magnitude
  const Case cases[] = {
      {command::kWalkBackwards, 1.0F, hold_key::kRun, 2.0F, command::kWalkForward, walk_back_run},
      {command::kSideStepLeft, 3.0F, hold_key::kRun, 1.5F, command::kSideStepRight,
       side_left_run < -3.0F ? -3.0F : side_left_run},
      {command::kTurnLeft, 1.0F, hold_key::kRun, std::nullopt, command::kTurnRight, -1.0F * 1.5F},
      {command::kTurnLeft, 2.0F, hold_key::kNone, std::nullopt, command::kTurnRight, -2.0F},
      {command::kWalkForward, 1.0F, hold_key::kRun, 2.5F, command::kRunForward, 2.5F},
      {command::kWalkBackwards, 1.0F, hold_key::kNone, 2.5F, command::kWalkForward, -0.65F},
      {command::kSideStepRight, 1.0F, hold_key::kNone, 2.5F, command::kSideStepRight, 1.248F},
      {command::kRunForward, 1.7F, hold_key::kRun, 2.5F, command::kRunForward, 1.7F},
  };
  for (const Case& c : cases) {
    MotionInterp interp;
    ObjectEnv env;
    env.run_rate = c.run_rate;
    const AdjustedMotion got = interp.adjust_motion(c.motion, c.speed, c.hold, env);
    EXPECT_EQ(got.motion, c.want_motion) << std::hex << c.motion;
    EXPECT_EQ(got.speed, c.want_speed) << std::hex << c.motion;
  }
  EXPECT_EQ(side_left_run < -3.0F, true);
  // An object that plays nothing of its own keeps the raw command.
  MotionInterp interp;
  ObjectEnv still;
  still.animated = false;
  EXPECT_EQ(interp.adjust_motion(command::kWalkBackwards, 1.0F, hold_key::kRun, still),
            (AdjustedMotion{command::kWalkBackwards, 1.0F}));
  // Without a run rate of its own the object runs at the interpreter's remembered one, and
  // a hold key of 0 takes the current one.
  interp.own_run_rate = 1.75F;
  interp.raw_state.current_holdkey = hold_key::kRun;
  EXPECT_EQ(interp.adjust_motion(command::kWalkForward, 1.0F, hold_key::kInvalid, ObjectEnv{}),
            (AdjustedMotion{command::kRunForward, 1.75F}));
}

struct Driven {
  Creature creature;
  std::unique_ptr<MotionDriver> driver = creature.driver();

  template <class F>
  auto with(F&& f) {
    TargetedEffects sink(driver->target, driver->effects);
    MotionContext ctx{driver->table, driver->sequence, *driver->assets, driver->env,
                      sink,          driver->events};
    MotionOwner owner = driver->movement.owner(ctx);
    return f(owner);
  }
  std::uint32_t do_motion(std::uint32_t m, MovementParameters p = {}) {
    return with([&](MotionOwner& o) { return o.do_motion(m, p); });
  }
};

TEST(MotionInterp, WalkingPlaysTheInterpretedCommandAndRecordsBothStates) {
  Driven d;
  ASSERT_TRUE(d.driver->movement.interp.ready);
  MovementParameters p;
  p.hold_key = hold_key::kRun;
  p.flags |= move_flag::kSetHoldKey;
  d.driver->env.run_rate = 2.0F;
  EXPECT_EQ(d.do_motion(command::kWalkForward, p), status::kOk);
  const auto& interp = d.driver->movement.interp;
  EXPECT_EQ(interp.interpreted_state.forward_command, command::kRunForward);
  EXPECT_EQ(interp.interpreted_state.forward_speed, 2.0F);
  EXPECT_EQ(interp.raw_state.forward_command, command::kWalkForward);
  EXPECT_EQ(interp.raw_state.current_holdkey, hold_key::kRun);
  EXPECT_EQ(interp.raw_state.forward_holdkey, hold_key::kInvalid);
  EXPECT_EQ(d.driver->table.state.substate, command::kRunForward);
  EXPECT_EQ(d.driver->sequence.velocity.y, d.creature.run_velocity.y * 2.0F);
}

TEST(MotionInterp, PosturesAndEmotesAreRefusedInACombatStyle) {
  const std::uint32_t emote = 0x13000080 | MotionCommand::kChatEmote;
  struct Case {
    std::uint32_t motion;
    std::uint32_t want;
  };
  const Case cases[] = {
      {command::kCrouch, 63}, {command::kSitting, 64}, {command::kSleeping, 65}, {emote, 66}};
  for (const Case& c : cases) {
    Driven d;
    ASSERT_EQ(d.do_motion(d.creature.sword), status::kOk);
    ASSERT_EQ(d.driver->movement.interp.interpreted_state.current_style, d.creature.sword);
    const auto before = d.driver->movement.interp.interpreted_state;
    const auto pending = d.driver->movement.interp.pending_motions.size();
    EXPECT_EQ(d.do_motion(c.motion), c.want);
    EXPECT_EQ(d.driver->movement.interp.interpreted_state, before);
    EXPECT_EQ(d.driver->movement.interp.pending_motions.size(), pending);
  }
  // Out of combat the same crouch plays.
  Driven calm;
  EXPECT_EQ(calm.do_motion(command::kCrouch), status::kOk);
  EXPECT_EQ(calm.driver->movement.interp.interpreted_state.forward_command, command::kCrouch);
}

TEST(MotionInterp, TheSeventhQueuedActionIsRefused) {
  Driven d;
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(d.do_motion(d.creature.wave), status::kOk) << i;
  }
  EXPECT_EQ(d.driver->movement.interp.interpreted_state.actions.size(), 6U);
  const auto pending = d.driver->movement.interp.pending_motions.size();
  EXPECT_EQ(d.do_motion(d.creature.wave), status::kTooManyActions);
  EXPECT_EQ(d.driver->movement.interp.pending_motions.size(), pending);
}

TEST(MotionInterp, AirborneActionsFailAndOtherMotionsAreOnlyRecorded) {
  Driven d;
  d.driver->env.on_walkable = false;
  const auto substate = d.driver->table.state.substate;
  EXPECT_EQ(d.do_motion(d.creature.wave), status::kYouCantJumpWhileInTheAir);
  EXPECT_EQ(d.do_motion(command::kWalkForward), status::kOk);
  EXPECT_EQ(d.driver->movement.interp.interpreted_state.forward_command, command::kWalkForward);
  EXPECT_EQ(d.driver->table.state.substate, substate);
}

TEST(MotionInterp, JumpsFollowTheLoadLimit) {
  struct Case {
    float load;
    std::optional<bool> by_load;
    std::uint32_t want;
  };
  const Case cases[] = {
      {2.0F, std::nullopt, 73}, {1.99F, std::nullopt, 0}, {0.0F, false, 73}, {3.0F, true, 0}};
  for (const Case& c : cases) {
    Driven d;
    d.driver->env.load = c.load;
    d.driver->env.can_jump_by_load = c.by_load;
    d.driver->movement.interp.pending_motions.clear();
    const std::size_t before = d.driver->effects.size();
    EXPECT_EQ(d.with([](MotionOwner& o) { return o.jump(0.5F); }), c.want) << c.load;
    const bool pushed = d.driver->effects.size() == before + 1 &&
                        d.driver->effects.back() == MotionEffect{effect::SetOnWalkable{false}};
    EXPECT_EQ(pushed, c.want == 0);
    EXPECT_EQ(d.driver->movement.interp.jump_extent, c.want == 0 ? 0.5F : 0.0F);
  }
  Driven air;
  air.driver->env.on_walkable = false;
  EXPECT_EQ(air.with([](MotionOwner& o) { return o.jump(0.5F); }), 36U);
}

TEST(MotionInterp, ACrouchForbidsJumpingUntilItsNodeCompletes) {
  Driven d;
  d.driver->movement.interp.pending_motions.clear();
  ASSERT_EQ(d.do_motion(command::kCrouch), status::kOk);
  EXPECT_EQ(d.driver->movement.interp.pending_motions.back().jump_error_code, 72U);
  d.driver->movement.interp.pending_motions.clear();
  EXPECT_EQ(d.with([](MotionOwner& o) { return o.jump(1.0F); }), 72U);
  // Standing again leaves the no-jump set.
  ASSERT_EQ(d.do_motion(command::kReady), status::kOk);
  d.driver->movement.interp.pending_motions.clear();
  EXPECT_EQ(d.with([](MotionOwner& o) { return o.jump(1.0F); }), 0U);
}

TEST(MotionInterp, LeavingTheGroundWithAJumpChargeUsesTheRulesVelocity) {
  Driven d;
  d.driver->env.jump_skill = 200;
  d.driver->env.load = 0.5F;
  d.driver->env.jump_scale = 1.0F;
  d.driver->env.run_rate = 2.0F;
  ASSERT_EQ(d.do_motion(command::kWalkForward), status::kOk);
  d.driver->movement.interp.jump_extent = 0.8F;
  const Vec3 v = d.driver->movement.interp.get_leave_ground_velocity(d.driver->env);
  EXPECT_EQ(v.x, 0.0F);
  EXPECT_EQ(v.y, 1.0F * 3.12F);
  EXPECT_EQ(v.z, rules::jump_velocity(200, 0.5F, 0.8F, 1.0F));
  // The forward speed is held to 4 times the run rate.
  d.driver->movement.interp.interpreted_state.forward_command = command::kRunForward;
  d.driver->movement.interp.interpreted_state.forward_speed = 3.0F;
  const Vec3 fast = d.driver->movement.interp.get_leave_ground_velocity(d.driver->env);
  EXPECT_FLOAT_EQ(fast.y, 8.0F);
}

TEST(MotionInterp, LeavingTheGroundStandingStillKeepsTheBodysVelocity) {
  Driven d;
  primitives::set_heading(d.driver->env.position.frame, 90.0F);
  d.driver->env.velocity = Vec3{2.0F, 0.0F, -1.0F};
  const Vec3 want = primitives::globaltolocal(Frame{Vec3{}, d.driver->env.position.frame.rotation},
                                              d.driver->env.velocity);
  const Vec3 got = d.driver->movement.interp.get_leave_ground_velocity(d.driver->env);
  EXPECT_EQ(got, want);
  EXPECT_NEAR(got.y, 2.0F, 1e-5F);  // facing +x, the body's x speed is straight ahead
}

TEST(MotionInterp, ServerActionsAreTakenByTheFifteenBitStamp) {
  EXPECT_TRUE(action_stamp_is_newer(0x7FFE, 0x7FF0));
  EXPECT_TRUE(action_stamp_is_newer(0x0001, 0x7FFE));
  EXPECT_FALSE(action_stamp_is_newer(0x0001, 0x0001));
  EXPECT_FALSE(action_stamp_is_newer(0x7FF0, 0x0001));
  Driven d;
  d.driver->movement.interp.last_action_stamp = 0x7FF0;
  auto state_with = [&](std::uint32_t stamp) {
    InterpretedMotionState s;
    s.actions.push_back(ActionNode{d.creature.wave, 1.0F, stamp, false});
    return s;
  };
  const auto waves = [&] { return d.driver->table.state.actions.size(); };
  d.driver->move_to_interpreted_state(state_with(0x7FFE), false);
  EXPECT_EQ(d.driver->movement.interp.last_action_stamp, 0x7FFEU);
  const auto after_first = waves();
  EXPECT_GE(after_first, 1U);
  d.driver->move_to_interpreted_state(state_with(0x0001), false);
  EXPECT_EQ(d.driver->movement.interp.last_action_stamp, 0x0001U);
  EXPECT_EQ(waves(), after_first + 1);
  d.driver->move_to_interpreted_state(state_with(0x0001), false);
  EXPECT_EQ(waves(), after_first + 1);
  // Autonomous actions are skipped when asked.
  InterpretedMotionState own = state_with(0x0002);
  own.actions.front().autonomous = true;
  d.driver->move_to_interpreted_state(own, true);
  EXPECT_EQ(d.driver->movement.interp.last_action_stamp, 0x0001U);
}

TEST(MotionInterp, AMotionOfAnUnplacedObjectCompletesAtOnceAsFailed) {
  Driven d;
  d.driver->env.has_position = false;
  d.driver->events.clear();
  EXPECT_EQ(d.do_motion(command::kWalkForward), status::kOk);
  EXPECT_TRUE(d.driver->table.pending.empty());
  ASSERT_GE(count_of<event::MotionDone>(d.driver->events), 1U);
  for (const auto& e : d.driver->events) {
    if (const auto* done = std::get_if<event::MotionDone>(&e)) {
      EXPECT_FALSE(done->success);
    }
  }
}

TEST(MotionInterp, StoppingAForwardMotionReturnsToReady) {
  Driven d;
  ASSERT_EQ(d.do_motion(command::kWalkForward), status::kOk);
  EXPECT_EQ(d.with([](MotionOwner& o) { return o.stop_motion(command::kWalkForward, {}); }), 0U);
  EXPECT_EQ(d.driver->movement.interp.interpreted_state.forward_command, command::kReady);
  EXPECT_EQ(d.driver->movement.interp.raw_state.forward_command, command::kReady);
  EXPECT_EQ(d.driver->table.state.substate, command::kReady);
}

TEST(MotionInterp, RawMovementReplaysTheConvertedState) {
  Driven d;
  auto& raw = d.driver->movement.interp.raw_state;
  raw.forward_command = command::kWalkBackwards;
  raw.turn_command = command::kTurnLeft;
  raw.turn_speed = 1.0F;
  d.with([](MotionOwner& o) {
    o.apply_raw_movement(false, false);
    return 0;
  });
  const auto& s = d.driver->movement.interp.interpreted_state;
  EXPECT_EQ(s.forward_command, command::kWalkForward);
  EXPECT_EQ(s.forward_speed, -0.65F);
  EXPECT_EQ(s.turn_command, command::kTurnRight);
  EXPECT_EQ(s.turn_speed, -1.0F);
  EXPECT_EQ(d.driver->table.state.substate, command::kWalkForward);
}

}  // namespace
}  // namespace ostrel::animation
