#include "driver_fixture.hpp"

#include <ostrel/animation/motion_driver.hpp>
#include <ostrel/primitives/frame.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ostrel::animation {
namespace {

using testing::Body;
using testing::count_of;
using testing::Creature;

constexpr double kQuantum = 1.0 / 30.0;
const ObjectId kOther{0x50000002};

Position at(float x, float y) {
  Position p{primitives::CellId{0xA9B40001}, Frame{}};
  p.frame.origin = Vec3{x, y, 0.0F};
  return p;
}

// A driver on a body, stepped by the harness; the effects it leaves are collected.
struct Walker {
  Creature creature;
  std::unique_ptr<MotionDriver> driver = creature.driver();
  Body body;
  double now = 0.0;
  std::vector<MotionEffect> effects;

  Walker() { driver->sync_physics_state(body.snapshot(Vec3{})); }

  void perform(const MovementRequest& request, const MovementParameters& params) {
    for (auto& e :
         driver->with_movement_scoped_effects([&](MovementManager& m, MotionContext& ctx) {
           m.perform_movement(request, params, ctx);
           m.drain_completed_motions(ctx);
         })) {
      effects.push_back(e);
    }
  }
  void run(double seconds) {
    const int steps = static_cast<int>(std::lround(seconds / kQuantum));
    for (int i = 0; i < steps; ++i) {
      now += kQuantum;
      testing::step(*driver, body, kQuantum, LocalTime{now});
      for (auto& e : driver->effects) {
        effects.push_back(e);
      }
      driver->effects.clear();
    }
  }
  // Steps until the move-to plays its move command; false when it never does.
  bool run_until_moving(double limit) {
    for (double t = 0.0; t < limit; t += kQuantum) {
      if (driver->movement.moveto.current_command != 0 &&
          (driver->movement.moveto.current_command == command::kWalkForward ||
           driver->movement.moveto.current_command == command::kWalkBackwards)) {
        return true;
      }
      run(kQuantum);
    }
    return false;
  }
  const MoveToManager& moveto() const { return driver->movement.moveto; }
  const InterpretedMotionState& state() const { return driver->movement.interp.interpreted_state; }
  std::vector<std::uint32_t> failures() const {
    std::vector<std::uint32_t> out;
    for (const auto& e : effects) {
      if (const auto* f = std::get_if<effect::MoveToFailed>(&e)) {
        out.push_back(f->status);
      }
    }
    return out;
  }
};

MovementParameters params(std::uint32_t flags) {
  MovementParameters p;
  p.flags = flags;
  return p;
}

TEST(MoveTo, HeadingsAreCompassDegreesAcrossBlocks) {
  const Position origin = at(10.0F, 10.0F);
  EXPECT_EQ(heading_to(origin, at(10.0F, 20.0F)), 0.0F);
  EXPECT_EQ(heading_to(origin, at(20.0F, 10.0F)), 90.0F);
  EXPECT_EQ(heading_to(origin, at(10.0F, 0.0F)), 180.0F);
  EXPECT_EQ(heading_to(origin, at(0.0F, 10.0F)), 270.0F);
  EXPECT_EQ(heading_to(origin, origin), 0.0F);
  // The next block east lies 192 units on.
  Position east = at(10.0F, 10.0F);
  east.cell = primitives::CellId{0xAAB40001};
  EXPECT_EQ(heading_to(origin, east), 90.0F);
}

TEST(MoveTo, APositionWithinReachMakesNoNodes) {
  Walker w;
  w.perform(request::MoveToPosition{at(0.0F, 0.5F)}, params(0x3));
  EXPECT_FALSE(w.driver->is_moving_to());
  EXPECT_TRUE(w.moveto().nodes.empty());
  // A final heading still turns.
  Walker turning;
  MovementParameters p = params(0x3 | move_flag::kUseFinalHeading);
  p.desired_heading = 90.0F;
  turning.perform(request::MoveToPosition{at(0.0F, 0.5F)}, p);
  EXPECT_TRUE(turning.driver->is_moving_to());
  ASSERT_EQ(turning.moveto().nodes.size(), 1U);
  EXPECT_EQ(turning.moveto().nodes.front(), (MovementNode{90.0F, 9}));
}

TEST(MoveTo, WalkOrRunByTheThreshold) {
  struct Case {
    float distance;
    std::uint32_t flags;
    std::uint32_t want;
  };
  const Case cases[] = {
      {30.0F, 0x3, command::kRunForward},  {10.0F, 0x3, command::kWalkForward},
      {10.0F, 0x2, command::kRunForward},  {10.0F, 0x1 | 0x10, command::kRunForward},
      {15.5F, 0x3, command::kWalkForward},  // 15.5 - 0.6 is below 15
  };
  for (const Case& c : cases) {
    Walker w;
    w.perform(request::MoveToPosition{at(0.0F, c.distance)}, params(c.flags));
    ASSERT_TRUE(w.driver->is_moving_to()) << c.distance;
    w.run(0.5);
    EXPECT_EQ(w.moveto().current_command, command::kWalkForward) << c.distance;
    EXPECT_EQ(w.state().forward_command, c.want) << c.distance << " " << c.flags;
    EXPECT_EQ(w.moveto().params.hold_key,
              c.want == command::kRunForward ? hold_key::kRun : hold_key::kNone);
  }
}

TEST(MoveTo, KeepingWithinABand) {
  struct Case {
    float distance;
    bool moving;
    bool away;
  };
  for (const Case c : {Case{8.0F, true, false}, Case{3.0F, false, false}, Case{1.9F, true, true}}) {
    Walker w;
    MovementParameters p = params(0x1 | move_flag::kMoveAway | move_flag::kMoveTowards);
    p.min_distance = 2.0F;
    p.distance_to_object = 5.0F;
    w.perform(request::MoveToPosition{at(0.0F, c.distance)}, p);
    EXPECT_EQ(w.driver->is_moving_to(), c.moving) << c.distance;
    if (!c.moving) {
      continue;
    }
    ASSERT_TRUE(w.run_until_moving(1.0)) << c.distance;
    EXPECT_EQ(w.moveto().moving_away, c.away);
    EXPECT_EQ(w.moveto().current_command, c.away ? command::kWalkBackwards : command::kWalkForward);
    EXPECT_EQ(w.state().forward_command, command::kWalkForward);
    EXPECT_EQ(w.state().forward_speed, c.away ? -0.65F : 1.0F);
    // Facing the position either way.
    EXPECT_NEAR(primitives::get_heading(w.body.position.frame), 0.0F, 1e-3F);
  }
}

TEST(MoveTo, AWalkArrivesAndEnds) {
  Walker w;
  w.perform(request::MoveToPosition{at(0.0F, 6.0F)}, params(0x1));
  w.run(4.0);
  EXPECT_FALSE(w.driver->is_moving_to());
  EXPECT_TRUE(w.failures().empty());
  const float d = primitives::distance(w.body.position, at(0.0F, 6.0F));
  EXPECT_LE(d, 0.6F);
  EXPECT_EQ(w.state().forward_command, command::kReady);
}

TEST(MoveTo, SteeringTurnsOnlyBeyondTwentyDegrees) {
  Walker w;
  w.perform(request::MoveToPosition{at(0.0F, 30.0F)}, params(0x1));
  w.run(0.5);
  ASSERT_EQ(w.moveto().current_command, command::kWalkForward);
  EXPECT_EQ(w.moveto().aux_command, 0U);
  struct Case {
    float heading;
    std::uint32_t want;
  };
  for (const Case c : {Case{15.0F, 0}, Case{30.0F, command::kTurnLeft},
                       Case{330.0F, command::kTurnRight}, Case{345.0F, 0}}) {
    primitives::set_heading(w.body.position.frame, c.heading);
    w.driver->sync_physics_state(w.body.snapshot(Vec3{}));
    w.driver->tick(LocalTime{w.now});
    EXPECT_EQ(w.moveto().aux_command, c.want) << c.heading;
  }
}

TEST(MoveTo, NoProgressMeansNoArrival) {
  Walker w;
  w.perform(request::MoveToPosition{at(0.0F, 10.0F)}, params(0x1));
  w.run(0.5);
  ASSERT_TRUE(w.driver->is_moving_to());
  // Put the body beside the position, but with the last measure nearer still and over a
  // second old: the rate is negative.
  w.body.position = at(0.0F, 9.8F);
  w.driver->sync_physics_state(w.body.snapshot(Vec3{}));
  auto& m = w.driver->movement.moveto;
  m.last_distance = 0.1F;
  m.last_progress_time = LocalTime{w.now - 1.5};
  w.driver->tick(LocalTime{w.now});
  EXPECT_TRUE(w.driver->is_moving_to());
  // Within the next second progress counts as made, and it arrives.
  m.last_progress_time = LocalTime{w.now};
  w.driver->tick(LocalTime{w.now + 0.5});
  EXPECT_FALSE(w.driver->is_moving_to());
}

TEST(MoveTo, RunningPastTheFailDistanceFails) {
  Walker w;
  MovementParameters p = params(0x3);
  p.fail_distance = 3.0F;
  w.perform(request::MoveToPosition{at(0.0F, 30.0F)}, p);
  w.run(3.0);
  EXPECT_FALSE(w.driver->is_moving_to());
  EXPECT_EQ(w.failures(), (std::vector<std::uint32_t>{status::kYouChargedTooFar}));
  EXPECT_GT(primitives::distance(w.body.position, at(0.0F, 0.0F)), 3.0F);
}

TEST(MoveTo, MovingToItselfEndsAtOnceWithoutTracking) {
  Walker w;
  w.perform(request::MoveToObject{w.driver->env.object_id, w.driver->env.object_id, 0.5F, 1.0F},
            params(0x3));
  EXPECT_FALSE(w.driver->is_moving_to());
  EXPECT_FALSE(w.driver->target.has_value());
}

TEST(MoveTo, MovingToAnObjectWaitsForItsPositionThenWalks) {
  Walker w;
  w.perform(request::MoveToObject{kOther, kOther, 0.5F, 1.0F}, params(0x1));
  ASSERT_TRUE(w.driver->target.has_value());
  EXPECT_EQ(w.driver->target->id, kOther);
  EXPECT_TRUE(w.moveto().nodes.empty());
  w.run(0.2);
  EXPECT_TRUE(w.moveto().nodes.empty());
  w.driver->target_source = TargetSource{kOther, at(8.0F, 0.0F), Vec3{}, 1};
  w.run(3.0);
  EXPECT_TRUE(w.moveto().target_known);
  EXPECT_NEAR(primitives::get_heading(w.body.position.frame), 90.0F, 0.5F);
  w.run(4.0);
  EXPECT_FALSE(w.driver->is_moving_to());
  EXPECT_FALSE(w.driver->target.has_value());
  EXPECT_LE(primitives::distance(w.body.position, at(8.0F, 0.0F)), 0.6F);
  EXPECT_TRUE(w.failures().empty());
}

TEST(MoveTo, AnObjectThatNeverAppearsOrIsLostCancels) {
  struct Case {
    bool known_first;
    std::uint32_t want;
  };
  for (const Case c : {Case{false, status::kNoObject}, Case{true, status::kObjectGone}}) {
    Walker w;
    w.perform(request::MoveToObject{kOther, kOther, 0.5F, 1.0F}, params(0x1));
    if (c.known_first) {
      w.driver->target_source = TargetSource{kOther, at(8.0F, 0.0F), Vec3{}, 1};
      w.run(0.1);
      ASSERT_TRUE(w.moveto().target_known);
    }
    w.driver->target_source = TargetSource{kOther, w.body.position, Vec3{}, 0};
    w.run(0.1);
    EXPECT_FALSE(w.driver->is_moving_to());
    ASSERT_FALSE(w.failures().empty());
    EXPECT_EQ(w.failures().front(), c.want);
  }
}

TEST(MoveTo, ATurnToAHeadingStopsOnIt) {
  Walker w;
  MovementParameters p = params(0x1);
  p.desired_heading = 90.0F;
  w.perform(request::TurnToHeading{}, p);
  w.run(0.1);
  EXPECT_EQ(w.moveto().current_command, command::kTurnRight);
  EXPECT_EQ(w.state().turn_command, command::kTurnRight);
  w.run(2.0);
  EXPECT_FALSE(w.driver->is_moving_to());
  EXPECT_EQ(count_of<effect::SetHeading>(w.effects), 1U);
  EXPECT_NEAR(primitives::get_heading(w.body.position.frame), 90.0F, 1e-3F);
  EXPECT_EQ(w.effects.end() != std::find(w.effects.begin(), w.effects.end(),
                                         MotionEffect{effect::SetHeading{90.0F}}),
            true);
  EXPECT_EQ(w.state().turn_command, 0U);
}

TEST(MoveTo, ATurnToAnObjectAddsTheDesiredHeading) {
  Walker w;
  MovementParameters p = params(0x1);
  p.desired_heading = 30.0F;
  w.perform(request::TurnToObject{kOther, kOther}, p);
  ASSERT_TRUE(w.driver->target.has_value());
  w.driver->target_source = TargetSource{kOther, at(8.0F, 0.0F), Vec3{}, 1};
  w.run(0.1);
  ASSERT_TRUE(w.moveto().target_known);
  const float want = heading_to(w.body.position, at(8.0F, 0.0F)) + 30.0F;
  w.run(3.0);
  EXPECT_FALSE(w.driver->is_moving_to());
  EXPECT_NEAR(primitives::get_heading(w.body.position.frame), want, 1e-3F);
  EXPECT_EQ(w.moveto().nodes.size(), 0U);
}

TEST(MoveTo, AMoveAwayEndsAfterATargetUpdateOnceTheTargetStandsStill) {
  Walker w;
  MovementParameters p = params(0x1 | move_flag::kMoveAway);
  p.min_distance = 12.0F;
  w.perform(request::MoveToObject{kOther, kOther, 0.5F, 1.0F}, p);
  w.driver->target_source = TargetSource{kOther, at(0.0F, 1.0F), Vec3{}, 1};
  w.run(0.5);
  ASSERT_TRUE(w.moveto().target_known);
  // The target shifts once, far enough to be sent again, then stands.
  w.driver->target_source->position = at(0.0F, 0.0F);
  w.run(12.0);
  EXPECT_GE(w.driver->target_update_count, 2U);
  EXPECT_FALSE(w.driver->is_moving_to());
  EXPECT_TRUE(w.failures().empty());
  EXPECT_GE(primitives::distance(w.body.position, at(0.0F, 0.0F)), 12.0F);
}

TEST(MoveTo, AMoveTowardsMeasuresFromTheResetAsBefore) {
  Walker w;
  w.perform(request::MoveToObject{kOther, kOther, 0.5F, 1.0F}, params(0x1));
  w.driver->target_source = TargetSource{kOther, at(0.0F, 20.0F), Vec3{}, 1};
  w.run(1.0);
  ASSERT_TRUE(w.moveto().target_known);
  static_cast<void>(
      w.driver->receive_target_update(at(0.0F, 20.0F), at(0.0F, 20.0F), 1, LocalTime{w.now}));
  EXPECT_EQ(w.moveto().last_distance, kF32Max);
  // The first measurement more than a second on counts the huge fall as progress.
  w.run(1.1);
  const float d = primitives::distance(w.body.position, at(0.0F, 20.0F));
  EXPECT_NEAR(w.moveto().last_distance, d, 0.5F);
  EXPECT_EQ(w.moveto().start_distance, kF32Max);
  EXPECT_TRUE(w.driver->is_moving_to());
}

TEST(Sticky, PullsOnlyOnceInitialisedAndNeverBeyondTheLimit) {
  Walker w;
  w.driver->env.run_rate = 1.0F;
  static_cast<void>(w.driver->with_movement_scoped_effects(
      [](MovementManager& m, MotionContext& ctx) { m.stick_to_object(kOther, 0.5F, 1.0F, ctx); }));
  Frame offset;
  w.driver->adjust_position_offset(offset, kQuantum);
  EXPECT_EQ(offset, Frame{});
  const float limit = static_cast<float>(kQuantum) * 20.0F * 1.0F;
  struct Case {
    Position target;
  };
  // Far to the east, and overlapping to the north: both move by the full limit towards it.
  for (const Position& target : {at(10.0F, 0.0F), at(0.0F, 0.2F)}) {
    static_cast<void>(w.driver->receive_target_update(target, target, 1, LocalTime{w.now}));
    ASSERT_TRUE(w.driver->movement.sticky.initialized);
    Frame pull;
    w.driver->adjust_position_offset(pull, kQuantum);
    const Vec3 dir = target.frame.origin * (1.0F / primitives::length(target.frame.origin));
    EXPECT_NEAR(pull.origin.x, dir.x * limit, 1e-6F);
    EXPECT_NEAR(pull.origin.y, dir.y * limit, 1e-6F);
    EXPECT_EQ(pull.origin.z, 0.0F);
    EXPECT_NEAR(primitives::get_heading(pull), heading_to(w.body.position, target), 1e-3F);
  }
  // Within the limit the pull stops 0.3 beyond touching.
  const Position near = at(1.5F, 0.0F);
  static_cast<void>(w.driver->receive_target_update(near, near, 1, LocalTime{w.now}));
  Frame pull;
  w.driver->adjust_position_offset(pull, kQuantum);
  EXPECT_NEAR(pull.origin.x, 1.5F - (0.5F + 0.5F) - 0.3F, 1e-6F);
  // A lost target ends the stick.
  static_cast<void>(w.driver->receive_target_update(near, near, 0, LocalTime{w.now}));
  EXPECT_FALSE(w.driver->is_sticky());
}

TEST(Sticky, TargetEffectsWithoutATargetAreHarmless) {
  std::optional<MotionTarget> target;
  std::vector<MotionEffect> pending;
  TargetedEffects sink(target, pending);
  sink.push(effect::SetTargetQuantum{2.0F});
  sink.push(effect::ClearTarget{});
  EXPECT_FALSE(target.has_value());
  EXPECT_TRUE(pending.empty());
  sink.push(effect::SetTarget{kOther, 0.5F, 0.25F});
  sink.push(effect::SetTargetQuantum{2.0F});
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->quantum, 2.0F);
  EXPECT_FALSE(target->last_sent.has_value());
  EXPECT_TRUE(std::isinf(target->tick_time.value));
  sink.push(effect::MoveToFailed{61});
  EXPECT_EQ(pending, (std::vector<MotionEffect>{effect::MoveToFailed{61}}));
  EXPECT_EQ(sink.form().rfind("TargetedEffects { target: MotionTarget {", 0), 0U);
}

TEST(MoveTo, MoveAndStickToAnObject) {
  Walker w;
  w.perform(request::MoveToObject{kOther, kOther, 0.5F, 1.0F},
            params(0x1 | move_flag::kStickToObject));
  w.driver->target_source = TargetSource{kOther, at(0.0F, 5.0F), Vec3{}, 1};
  double arrived = -1.0;
  for (int i = 0; i < 150 && arrived < 0.0; ++i) {
    w.run(kQuantum);
    if (!w.driver->is_moving_to()) {
      arrived = w.now;
    }
  }
  ASSERT_GE(arrived, 0.0);
  EXPECT_TRUE(w.failures().empty());
  ASSERT_TRUE(w.driver->is_sticky());
  EXPECT_EQ(w.driver->movement.sticky.target_id, kOther);
  EXPECT_EQ(w.driver->movement.sticky.target_radius, 0.5F);
  ASSERT_TRUE(w.driver->target.has_value());
  EXPECT_EQ(w.driver->target->quantum, 0.5F);
  // The stick lasts one second.
  w.run(0.9);
  EXPECT_TRUE(w.driver->is_sticky());
  w.run(0.2);
  EXPECT_FALSE(w.driver->is_sticky());
}

}  // namespace
}  // namespace ostrel::animation
