#include "driver_fixture.hpp"

#include <ostrel/animation/motion_driver.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::animation {
namespace {

using testing::Body;
using testing::count_of;
using testing::Creature;

TEST(MotionDriver, ANewDriverStartsFromTheSameRandomState) {
  Creature c;
  MotionDriver a(c.assets);
  MotionDriver b(c.assets);
  primitives::Ran2 seeded = primitives::Ran2::from_seed(1);
  for (int i = 0; i < 5; ++i) {
    const double want = primitives::draw(seeded);
    EXPECT_EQ(primitives::draw(a.rng), want);
    EXPECT_EQ(primitives::draw(b.rng), want);
  }
  EXPECT_EQ(a.env.radius, 0.5F);
  EXPECT_EQ(a.env.height, 1.0F);
  EXPECT_TRUE(a.env.on_walkable && a.env.has_position && a.env.animated);
  EXPECT_FALSE(a.has_collision_geometry());
}

TEST(MotionDriver, TheSetupBringsItsTableScriptTableAndDefaultAnimation) {
  Creature c;
  const DataId idle = c.animation(4);
  c.setup->default_anim_id = idle;
  c.setup->default_mtable_id.reset();
  MotionDriver d(c.assets);
  ASSERT_TRUE(d.set_setup(c.setup));
  EXPECT_EQ(d.parts.parts.size(), 2U);
  ASSERT_EQ(d.sequence.animations.size(), 1U);
  EXPECT_EQ(d.sequence.animations[0].anim_id, idle);
  EXPECT_EQ(d.sequence.animations[0].framerate, 30.0F);
  EXPECT_EQ(d.physics_script_table, DataId{testing::kScriptTableId});
  EXPECT_TRUE(d.has_collision_geometry());
  // A setup whose mesh is missing changes nothing.
  auto broken = std::make_shared<SetupData>(*c.setup);
  broken->parts = {DataId{0x0100FFFF}};
  EXPECT_FALSE(d.set_setup(broken));
  EXPECT_EQ(d.parts.parts.size(), 2U);
}

TEST(MotionDriver, AnUnknownMotionTableKeepsTheOldStateAndTable) {
  Creature c;
  auto d = c.driver();
  ASSERT_TRUE(d->table.table.has_value());
  const MotionTableData* before = &d->table.table->data();
  {
    TargetedEffects sink(d->target, d->effects);
    MotionContext ctx{d->table, d->sequence, *d->assets, d->env, sink, d->events};
    ASSERT_EQ(d->movement.do_motion(command::kWalkForward, {}, ctx), 0U);
  }
  const auto state = d->movement.interp.interpreted_state;
  EXPECT_FALSE(d->set_motion_table(DataId{0x0900FFFF}));
  EXPECT_EQ(&d->table.table->data(), before);
  EXPECT_EQ(d->table.state.substate, command::kWalkForward);
  EXPECT_EQ(d->movement.interp.interpreted_state, state);
}

TEST(MotionDriver, HooksAreQueuedByTheStepAndRunByHookProcessing) {
  Creature c;
  auto d = c.driver();
  d->apply_movement_style(c.non_combat);  // already the style: nothing happens
  {
    TargetedEffects sink(d->target, d->effects);
    MotionContext ctx{d->table, d->sequence, *d->assets, d->env, sink, d->events};
    ASSERT_EQ(d->movement.do_motion(command::kWalkForward, {}, ctx), 0U);
  }
  d->events.clear();
  // Frame 3 of the walk cycle carries the footstep; the link before it is ten frames.
  const double dt = 1.0 / 30.0;
  int sound_at = -1;
  for (int i = 0; i < 40 && sound_at < 0; ++i) {
    const Frame moved = d->advance(dt);
    static_cast<void>(moved);
    const std::size_t before = count_of<event::Sound>(d->events);
    const bool queued = !d->queued_hooks.empty();
    d->process_hooks();
    if (count_of<event::Sound>(d->events) > before) {
      EXPECT_TRUE(queued);
      sound_at = i;
    }
  }
  ASSERT_GE(sound_at, 0);
  // A frame's hooks fire as the step plays through it: the link's ten frames, then frames 0
  // to 3 of the cycle.
  EXPECT_EQ(sound_at, 10 + 3);
  EXPECT_TRUE(d->queued_hooks.empty());
}

TEST(MotionDriver, EnteringTheWorldClearsLinksAndFailsEachPendingAnimation) {
  Creature c;
  auto d = c.driver();
  {
    TargetedEffects sink(d->target, d->effects);
    MotionContext ctx{d->table, d->sequence, *d->assets, d->env, sink, d->events};
    ASSERT_EQ(d->movement.do_motion(command::kWalkForward, {}, ctx), 0U);
    ASSERT_EQ(d->movement.do_motion(c.wave, {}, ctx), 0U);
  }
  const std::size_t pending = d->table.pending.size();
  ASSERT_GE(pending, 2U);
  d->events.clear();
  d->enter_world();
  EXPECT_TRUE(d->table.pending.empty());
  EXPECT_EQ(count_of<event::MotionDone>(d->events), pending);
  for (const auto& e : d->events) {
    EXPECT_FALSE(std::get<event::MotionDone>(e).success);
  }
  // Only the looping cycle is left.
  ASSERT_TRUE(d->sequence.loop_start.has_value());
  EXPECT_EQ(*d->sequence.loop_start, 0U);
}

TEST(MotionDriver, TargetUpdatesGoAtMostEveryHalfSecondAndOnlyWhenTheTargetMoved) {
  Creature c;
  auto d = c.driver();
  const ObjectId other{0x50000002};
  TargetedEffects(d->target, d->effects).push(effect::SetTarget{other, 0.5F, 0.0F});
  ASSERT_TRUE(d->target.has_value());
  Position at{primitives::CellId{0xA9B40001}, Frame{}};
  at.frame.origin = Vec3{10.0F, 10.0F, 0.0F};
  d->target_source = TargetSource{other, at, Vec3{}, 1};
  std::vector<double> sent;
  std::uint32_t count = d->target_update_count;
  // The target creeps 0.15 units every tenth of a second.
  for (int i = 0; i <= 40; ++i) {
    const double now = i * 0.1;
    d->target_source->position.frame.origin.x = 10.0F + 1.5F * static_cast<float>(now);
    d->tick(LocalTime{now});
    if (d->target_update_count != count) {
      count = d->target_update_count;
      sent.push_back(now);
    }
  }
  ASSERT_GE(sent.size(), 3U);
  EXPECT_EQ(sent.front(), 0.0);
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_GE(sent[i] - sent[i - 1], 0.5 - 1e-9);
  }
  // A target standing still is sent at most once more, to catch up, and then not again.
  const std::uint32_t moving = d->target_update_count;
  for (int i = 41; i <= 50; ++i) {
    d->tick(LocalTime{i * 0.1});
  }
  const std::uint32_t settled = d->target_update_count;
  EXPECT_LE(settled, moving + 1);
  for (int i = 51; i <= 70; ++i) {
    d->tick(LocalTime{i * 0.1});
  }
  EXPECT_EQ(d->target_update_count, settled);
  // A source about another object, or with nothing known, is ignored.
  d->target_source->object_id = ObjectId{0x50000003};
  d->tick(LocalTime{7.0});
  d->target_source = TargetSource{other, at, Vec3{}, 2};
  d->tick(LocalTime{8.0});
  EXPECT_EQ(d->target_update_count, settled);
}

TEST(MotionDriver, AnUpdateWithoutATargetYieldsNothing) {
  Creature c;
  auto d = c.driver();
  EXPECT_TRUE(d->receive_target_update(Position{}, Position{}, 1, LocalTime{1.0}).empty());
  EXPECT_EQ(d->target_update_count, 0U);
  EXPECT_FALSE(d->deliver_first_target_update(LocalTime{1.0}).has_value());
}

TEST(MotionDriver, ScopedEffectsKeepWhatWasPending) {
  Creature c;
  auto d = c.driver();
  d->effects.clear();
  d->effects.push_back(effect::SetHeading{12.0F});
  const auto nothing = d->with_movement_scoped_effects(
      [](MovementManager& m, MotionContext& ctx) { m.drain_completed_motions(ctx); });
  EXPECT_TRUE(nothing.empty());
  ASSERT_EQ(d->effects.size(), 1U);
  // Jumping emits one effect; sticking and unsticking change the target in between.
  const auto jumped = d->with_movement_scoped_effects([](MovementManager& m, MotionContext& ctx) {
    static_cast<void>(m.jump(0.5F, ctx));
    m.stick_to_object(ObjectId{0x50000009}, 0.4F, 1.0F, ctx);
    m.drain_completed_motions(ctx);
  });
  ASSERT_EQ(jumped.size(), 1U);
  EXPECT_EQ(jumped[0], MotionEffect{effect::SetOnWalkable{false}});
  ASSERT_TRUE(d->target.has_value());
  EXPECT_EQ(d->target->id, ObjectId{0x50000009});
  EXPECT_EQ(d->target->quantum, 0.5F);
  EXPECT_EQ(d->effects, (std::vector<MotionEffect>{effect::SetHeading{12.0F}}));
  EXPECT_TRUE(d->is_sticky());
}

TEST(MotionDriver, AStickEndsOneSecondAfterItBegan) {
  Creature c;
  auto d = c.driver();
  d->tick(LocalTime{5.0});
  static_cast<void>(d->with_movement_scoped_effects([](MovementManager& m, MotionContext& ctx) {
    m.stick_to_object(ObjectId{0x50000009}, 0.4F, 1.0F, ctx);
  }));
  ASSERT_TRUE(d->is_sticky());
  d->tick(LocalTime{5.5});
  d->tick(LocalTime{6.0});
  EXPECT_TRUE(d->is_sticky());
  d->tick(LocalTime{6.01});
  EXPECT_FALSE(d->is_sticky());
  EXPECT_FALSE(d->target.has_value());
}

TEST(MotionDriver, TheMotionSourceReportsAndTakesTheBody) {
  Creature c;
  auto d = c.driver();
  Body body;
  body.position.frame.origin = Vec3{3.0F, 4.0F, 5.0F};
  body.standing = false;
  const auto snap = body.snapshot(Vec3{1.0F, 2.0F, 3.0F});
  d->sync_physics_state(snap);
  EXPECT_EQ(d->env.position, body.position);
  EXPECT_EQ(d->env.achieved_velocity, (Vec3{1.0F, 2.0F, 3.0F}));
  EXPECT_FALSE(d->env.on_walkable);
  EXPECT_FALSE(d->env.in_contact);
  EXPECT_EQ(d->env.height, 1.8F);
  EXPECT_EQ(d->form(),
            "MotionDriver { parts: 2, nodes: " + std::to_string(d->sequence.animations.size()) +
                ", pending_motions: " + std::to_string(d->table.pending.size()) +
                ", emitters: 0, queued_hooks: 0 }");
  d->env.run_rate = 1.5F;
  EXPECT_EQ(d->motion_max_speed(true), 4.0F * 1.5F);
  d->movement.interp.interpreted_state.forward_command = command::kRunForward;
  d->movement.interp.interpreted_state.forward_speed = 2.25F;
  EXPECT_EQ(d->motion_max_speed(true), 2.25F * 4.0F);
  EXPECT_EQ(d->motion_max_speed(false), 4.0F * 1.5F);
  EXPECT_FALSE(d->is_moving_to());
}

TEST(MotionDriver, ABodilessObjectStepsItsAnimationHooksAndScripts) {
  Creature c;
  auto d = c.driver();
  {
    TargetedEffects sink(d->target, d->effects);
    MotionContext ctx{d->table, d->sequence, *d->assets, d->env, sink, d->events};
    ASSERT_EQ(d->movement.do_motion(command::kWalkForward, {}, ctx), 0U);
  }
  d->events.clear();
  for (int i = 0; i < 30; ++i) {
    step_animation(*d, 0.1, LocalTime{i * 0.1});
  }
  EXPECT_EQ(d->tick_count, 30U);
  EXPECT_GE(count_of<event::Sound>(d->events), 2U);
  EXPECT_TRUE(d->queued_hooks.empty());
}

TEST(MotionDriver, TheSharedCellLendsTheDriverOnceAtATime) {
  Creature c;
  auto cell = SharedDriver::make(c.assets);
  {
    auto borrow = cell->borrow();
    EXPECT_TRUE(cell->borrowed());
    borrow->tick(LocalTime{1.0});
  }
  EXPECT_FALSE(cell->borrowed());
  EXPECT_EQ(cell->borrow()->tick_count, 1U);
  EXPECT_DEATH(
      {
        auto first = cell->borrow();
        auto second = cell->borrow();
      },
      "borrowed while already borrowed");
}

TEST(MotionDriver, EmittersFollowTheDrawnFrameAndTheDriversTime) {
  Creature c;
  auto d = c.driver();
  Frame drawn;
  drawn.origin = Vec3{4.0F, 5.0F, 6.0F};
  d->update_parts(drawn);
  ASSERT_EQ(d->drawn_frame, drawn);
  d->time = LocalTime{2.0};
  d->create_emitter(DataId{testing::kEmitterInfoId}, 0xFFFFFFFF, Frame{}, 3, false);
  ASSERT_EQ(d->emitters.emitters.size(), 1U);
  EXPECT_EQ(d->emitters.emitters.at(3).created_time, LocalTime{2.0});
  d->time = LocalTime{2.5};
  d->update_particles(true);
  ASSERT_EQ(d->emitters.emitters.size(), 1U);
  EXPECT_EQ(d->emitters.emitters.at(3).last_update_time, LocalTime{2.5});
  // An unknown emitter info still raises the event and makes nothing.
  d->events.clear();
  d->create_emitter(DataId{0x3200FFFF}, 0, Frame{}, 4, false);
  EXPECT_EQ(d->events.size(), 1U);
  EXPECT_EQ(d->emitters.emitters.size(), 1U);
}

TEST(MotionDriver, LeavingAndHittingTheGroundReplayTheMotion) {
  Creature c;
  auto d = c.driver();
  static_cast<void>(d->with_movement_scoped_effects([](MovementManager& m, MotionContext& ctx) {
    static_cast<void>(m.do_motion(command::kWalkForward, {}, ctx));
  }));
  d->effects.clear();
  d->env.on_walkable = false;
  d->leave_ground();
  ASSERT_EQ(d->effects.size(), 1U);
  const auto* v = std::get_if<effect::SetLocalVelocity>(&d->effects[0]);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->velocity, (Vec3{0.0F, 1.0F * 3.12F, 0.0F}));
  // In the air the walk gives way to falling; on landing the walk plays again.
  EXPECT_EQ(d->table.state.substate, command::kFalling);
  d->env.on_walkable = true;
  d->hit_ground();
  EXPECT_EQ(d->table.state.substate, command::kWalkForward);
  EXPECT_EQ(d->movement.interp.interpreted_state.forward_command, command::kWalkForward);
}

}  // namespace
}  // namespace ostrel::animation
