#include "driver_fixture.hpp"

#include <ostrel/animation/motion_driver.hpp>

#include <gtest/gtest.h>

namespace ostrel::animation {
namespace {

using testing::count_of;
using testing::Creature;

AnimHook hook(std::uint32_t kind, HookPayload payload) {
  return AnimHook{kind, std::move(payload), 0};
}

TEST(DriverHooks, EveryKindRaisesItsEvent) {
  struct Case {
    AnimHook hook;
    std::optional<std::size_t> event;  // the event kind, none for no event
  };
  const HookCreateParticle particle{DataId{testing::kEmitterInfoId}, 0xFFFFFFFF, Frame{}, 7};
  const Case cases[] = {
      {hook(hook_kind::kNoOp, HookNone{}), std::nullopt},
      {hook(hook_kind::kSound, HookValue{0x0A000001}), 0},
      {hook(hook_kind::kSoundTable, HookValue{4}), 1},
      {hook(hook_kind::kAttack, AttackCone{1, {}, {}, 2.0F, 1.0F}), 2},
      {hook(hook_kind::kAnimationDone, HookNone{}), std::nullopt},
      {hook(hook_kind::kReplaceObject, HookReplaceObject{1, DataId{0x01000010}}), 15},
      {hook(hook_kind::kEthereal, HookValue{1}), 3},
      {hook(hook_kind::kTransparentPart, HookPartRamp{0, 0.0F, 0.5F, 0.0F}), std::nullopt},
      {hook(hook_kind::kLuminous, HookRamp{0.0F, 0.5F, 0.0F}), std::nullopt},
      {hook(hook_kind::kLuminousPart, HookPartRamp{1, 0.0F, 0.5F, 0.0F}), std::nullopt},
      {hook(hook_kind::kDiffuse, HookRamp{0.0F, 0.5F, 0.0F}), std::nullopt},
      {hook(hook_kind::kDiffusePart, HookPartRamp{1, 0.0F, 0.5F, 0.0F}), std::nullopt},
      {hook(hook_kind::kScale, HookScale{2.0F, 0.0F}), std::nullopt},
      {hook(hook_kind::kCreateParticle, particle), 8},
      {hook(hook_kind::kDestroyParticle, HookValue{7}), 9},
      {hook(hook_kind::kStopParticle, HookValue{7}), 10},
      {hook(hook_kind::kNoDraw, HookValue{1}), 4},
      {hook(hook_kind::kDefaultScript, HookNone{}), 12},
      {hook(hook_kind::kDefaultScriptPart, HookValue{1}), 12},
      {hook(hook_kind::kCallPes, HookCallPes{DataId{testing::kScriptId}, 0.0F}), 13},
      {hook(hook_kind::kTransparent, HookRamp{0.0F, 0.5F, 0.0F}), std::nullopt},
      {hook(hook_kind::kSoundTweaked, HookSoundTweaked{DataId{0x0A000003}, 0.5F, 0.25F, 0.75F}), 0},
      {hook(hook_kind::kSetOmega, HookSetOmega{Vec3{0.0F, 0.0F, 1.0F}}), 6},
      {hook(hook_kind::kTextureVelocity, HookTextureVelocity{0.5F, 0.25F}), 11},
      {hook(hook_kind::kTextureVelocityPart, HookTextureVelocityPart{1, 0.5F, 0.25F}), 11},
      {hook(hook_kind::kSetLight, HookValue{1}), 5},
      {hook(hook_kind::kCreateBlockingParticle, particle), 8},
  };
  static_assert(std::size(cases) == hook_kind::kLast + 1);
  for (const Case& c : cases) {
    auto d = Creature{}.driver();
    d->events.clear();
    d->table.pending.clear();  // nothing for an animation-done hook to finish
    d->execute_hook(c.hook);
    if (c.event) {
      ASSERT_EQ(d->events.size(), 1U) << c.hook.kind;
      EXPECT_EQ(d->events[0].index(), *c.event) << c.hook.kind;
    } else {
      EXPECT_TRUE(d->events.empty()) << c.hook.kind;
    }
  }
}

TEST(DriverHooks, SoundsCarryTheirLevels) {
  auto d = Creature{}.driver();
  d->events.clear();
  d->execute_hook(hook(hook_kind::kSound, HookValue{0x0A000001}));
  d->execute_hook(
      hook(hook_kind::kSoundTweaked, HookSoundTweaked{DataId{0x0A000003}, 0.5F, 0.25F, 0.75F}));
  ASSERT_EQ(d->events.size(), 2U);
  EXPECT_EQ(d->events[0], AnimEvent{(event::Sound{DataId{0x0A000001}, 1.0F, 0.9F, 1.0F})});
  EXPECT_EQ(d->events[1], AnimEvent{(event::Sound{DataId{0x0A000003}, 0.75F, 0.25F, 0.5F})});
}

TEST(DriverHooks, AnImmediateScaleSetsThePartsWithoutAnEvent) {
  auto d = Creature{}.driver();
  d->execute_hook(hook(hook_kind::kScale, HookScale{2.0F, 0.0001F}));
  EXPECT_EQ(d->scale, 2.0F);
  EXPECT_EQ(d->parts.parts[1].gfx_scale, (Vec3{2.0F, 2.0F, 2.0F}));
  EXPECT_TRUE(d->fp_hooks.empty());
  EXPECT_EQ(count_of<event::Scale>(d->events), 0U);
}

TEST(DriverHooks, AScaleRampRaisesAnEventEachStepAndEndsOnTheEndValue) {
  auto d = Creature{}.driver();
  d->time = LocalTime{10.0};
  d->execute_hook(hook(hook_kind::kScale, HookScale{3.0F, 0.5F}));
  ASSERT_EQ(d->fp_hooks.size(), 1U);
  std::vector<float> values;
  for (int i = 1; i <= 6; ++i) {
    d->time = LocalTime{10.0 + 0.1 * i};
    d->update_fp_hooks();
    for (const auto& e : d->events) {
      if (const auto* s = std::get_if<event::Scale>(&e)) {
        values.push_back(s->scale);
      }
    }
    d->events.clear();
    if (d->fp_hooks.empty()) {
      break;
    }
  }
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), 3.0F);
  EXPECT_TRUE(d->fp_hooks.empty());
  // Each step lies on the line from 1 to 3.
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    const double elapsed = 0.1 * static_cast<double>(i + 1);
    const float progress = static_cast<float>(((10.0 + elapsed) - 10.0) / 0.5);
    EXPECT_EQ(values[i], 1.0F + progress * (3.0F - 1.0F)) << i;
  }
  EXPECT_EQ(d->parts.parts[0].gfx_scale, (Vec3{3.0F, 3.0F, 3.0F}));
}

TEST(DriverHooks, ARampThatStartsLaterAppliesItsFirstValueAndStays) {
  auto d = Creature{}.driver();
  d->time = LocalTime{5.0};
  d->execute_hook(hook(hook_kind::kDiffuse, HookRamp{0.25F, 0.75F, 1.0F}));
  d->time = LocalTime{4.0};
  d->update_fp_hooks();
  ASSERT_EQ(d->fp_hooks.size(), 1U);
  ASSERT_TRUE(d->parts.parts[0].material.has_value());
  EXPECT_EQ(d->parts.parts[0].material->diffuse, 0.25F);
}

TEST(DriverHooks, CallPesNowOrAfterADrawnDelay) {
  {
    auto d = Creature{}.driver();
    d->env.has_position = false;
    d->execute_hook(hook(hook_kind::kCallPes, HookCallPes{DataId{testing::kScriptId}, 0.0F}));
    EXPECT_EQ(d->events.back(), AnimEvent{(event::CallPes{DataId{testing::kScriptId}, 0.0F})});
    EXPECT_TRUE(d->scripts.queue().empty());
  }
  auto d = Creature{}.driver();
  primitives::Ran2 same = d->rng;
  const float delay = static_cast<float>(primitives::draw(same) * 2.0F);
  d->time = LocalTime{1.0};
  d->execute_hook(hook(hook_kind::kCallPes, HookCallPes{DataId{testing::kScriptId}, 2.0F}));
  EXPECT_EQ(d->events.back(), AnimEvent{(event::CallPes{DataId{testing::kScriptId}, delay})});
  EXPECT_GE(delay, 0.0F);
  EXPECT_LT(delay, 2.0F);
  // Just before the delay nothing starts; at it the script does.
  d->time = LocalTime{1.0 + static_cast<double>(delay) * 0.5};
  d->update_fp_hooks();
  EXPECT_TRUE(d->scripts.queue().empty());
  d->time = LocalTime{1.0 + static_cast<double>(delay)};
  d->update_fp_hooks();
  EXPECT_EQ(d->scripts.queue().size(), 1U);
  EXPECT_TRUE(d->fp_hooks.empty());
  // The script's sound comes through the script update.
  d->events.clear();
  d->update_scripts();
  EXPECT_EQ(d->events,
            (std::vector<AnimEvent>{event::Sound{DataId{0x0A000077}, 1.0F, 0.9F, 1.0F}}));
}

TEST(DriverHooks, BlockingEmittersWithOneIdAreMadeOnce) {
  struct Case {
    std::uint32_t id;
    std::size_t emitters;
  };
  for (const Case c : {Case{5, 1}, Case{0, 2}}) {
    auto d = Creature{}.driver();
    const HookCreateParticle p{DataId{testing::kEmitterInfoId}, 1, Frame{}, c.id};
    d->execute_hook(hook(hook_kind::kCreateBlockingParticle, p));
    d->execute_hook(hook(hook_kind::kCreateBlockingParticle, p));
    EXPECT_EQ(d->emitters.emitters.size(), c.emitters) << c.id;
    EXPECT_EQ(count_of<event::CreateParticle>(d->events), 2U);
  }
  // A plain create replaces the emitter of that id.
  auto d = Creature{}.driver();
  const HookCreateParticle p{DataId{testing::kEmitterInfoId}, 1, Frame{}, 5};
  d->execute_hook(hook(hook_kind::kCreateParticle, p));
  d->execute_hook(hook(hook_kind::kStopParticle, HookValue{5}));
  EXPECT_TRUE(d->emitters.emitters.at(5).stopped);
  d->execute_hook(hook(hook_kind::kCreateParticle, p));
  EXPECT_FALSE(d->emitters.emitters.at(5).stopped);
  d->execute_hook(hook(hook_kind::kDestroyParticle, HookValue{5}));
  EXPECT_TRUE(d->emitters.emitters.empty());
}

TEST(DriverHooks, FullTranslucencyHidesAndNoneShowsAgain) {
  auto d = Creature{}.driver();
  d->set_translucency(1.0F);
  for (const auto& part : d->parts.parts) {
    EXPECT_NE(part.draw_flags & kPartNoDraw, 0U);
  }
  d->set_translucency(0.0F);
  for (const auto& part : d->parts.parts) {
    EXPECT_EQ(part.draw_flags & kPartNoDraw, 0U);
    EXPECT_FALSE(part.material.has_value());
  }
  // A luminous part keeps its override.
  d->execute_hook(hook(hook_kind::kLuminousPart, HookPartRamp{1, 0.0F, 0.5F, 0.0F}));
  d->set_translucency(0.3F);
  d->set_translucency(0.0F);
  EXPECT_FALSE(d->parts.parts[0].material.has_value());
  EXPECT_EQ(d->parts.parts[1].material, (Material{0.0F, 1.0F, 0.5F}));
}

TEST(DriverHooks, DescribedTranslucencyHoldsOnThePartsThatFadeAsDescribed) {
  Creature c;
  // Part 0 shows paletted pictures (it fades as described); part 1 true-colour ones.
  c.assets->surfaces[testing::kPartMesh0] = std::make_shared<std::vector<SurfaceFacts>>(
      std::vector<SurfaceFacts>{{DataId{0x05000001}, DataId{0x08000001}, 0x2},
                                {DataId{0x05000002}, DataId{0x08000002}, 0x2}});
  c.assets->surfaces[testing::kPartMesh1] = std::make_shared<std::vector<SurfaceFacts>>(
      std::vector<SurfaceFacts>{{DataId{0x05000003}, DataId{0x08000003}, 0x2},
                                {DataId{0x05000004}, DataId{0x08000004}, 0x10}});
  c.assets->indexed_pictures = {{0x05000001, true}, {0x05000002, true}, {0x05000003, false}};
  auto d = c.driver();
  EXPECT_TRUE(d->fades_as_described(0));
  EXPECT_FALSE(d->fades_as_described(1));
  EXPECT_FALSE(d->fades_as_described(9));
  d->set_described_translucency(0.5F);
  d->set_translucency(0.2F);
  EXPECT_EQ(d->parts.parts[0].material->translucency, 0.5F);
  EXPECT_EQ(d->parts.parts[1].material->translucency, 0.2F);
  d->set_translucency(0.6F);
  EXPECT_EQ(d->parts.parts[0].material->translucency, 0.6F);
  EXPECT_EQ(d->parts.parts[1].material->translucency, 0.6F);
}

TEST(DriverHooks, AReplacementMeshFadesOnlyWhenMostOfItsSurfacesAreTheDefaults) {
  Creature c;
  c.assets->surfaces[testing::kPartMesh0] = std::make_shared<std::vector<SurfaceFacts>>(
      std::vector<SurfaceFacts>{{DataId{0x05000001}, DataId{0x08000001}, 0x2}});
  c.assets->surfaces[0x01000010] = std::make_shared<std::vector<SurfaceFacts>>(
      std::vector<SurfaceFacts>{{DataId{0x05000001}, DataId{0x08000001}, 0x2},
                                {DataId{0x05000009}, DataId{0x08000009}, 0x2}});
  c.assets->indexed_pictures = {{0x05000001, true}, {0x05000009, true}};
  auto d = c.driver();
  d->parts.parts[0].gfxobj_id = DataId{0x01000010};
  // One of two surfaces matches: not more than half.
  EXPECT_FALSE(d->fades_as_described(0));
  c.assets->surfaces[0x01000010] = std::make_shared<std::vector<SurfaceFacts>>(
      std::vector<SurfaceFacts>{{DataId{0x05000001}, DataId{0x08000001}, 0x2}});
  EXPECT_TRUE(d->fades_as_described(0));
}

TEST(DriverHooks, ScriptsStartByIdAndByType) {
  auto d = Creature{}.driver();
  EXPECT_FALSE(d->play_script_id(DataId{0}));
  EXPECT_TRUE(d->play_script_id(DataId{testing::kScriptId}));
  EXPECT_EQ(d->scripts.queue().size(), 1U);
  // The first entry whose modifier reaches the intensity: 0.3 holds script 0.
  EXPECT_FALSE(d->play_script_type(5, 0.2F));
  EXPECT_TRUE(d->play_script_type(5, 0.5F));
  EXPECT_FALSE(d->play_script_type(5, 0.7F));
  EXPECT_FALSE(d->play_script_type(6, 0.1F));
  EXPECT_EQ(d->scripts.queue().size(), 2U);
  d->default_script = 5;
  d->default_script_intensity = 0.4F;
  EXPECT_TRUE(d->play_default_script(std::nullopt));
  EXPECT_EQ(d->scripts.queue().size(), 3U);
  EXPECT_TRUE(d->play_default_script(2U));
  EXPECT_EQ(d->scripts.queue().size(), 3U);
  EXPECT_EQ(d->events.back(), AnimEvent{event::DefaultScript{2U}});
  // Without a position nothing is started, and that counts as done.
  d->env.has_position = false;
  EXPECT_TRUE(d->play_script_id(DataId{testing::kScriptId}));
  EXPECT_TRUE(d->play_script_type(5, 0.5F));
  EXPECT_EQ(d->scripts.queue().size(), 3U);
}

TEST(DriverHooks, NoDrawHidesEveryPartAndAnAnimationDoneHookFinishesTheMotion) {
  auto d = Creature{}.driver();
  d->execute_hook(hook(hook_kind::kNoDraw, HookValue{1}));
  for (const auto& part : d->parts.parts) {
    EXPECT_NE(part.draw_flags & kPartNoDraw, 0U);
  }
  d->execute_hook(hook(hook_kind::kNoDraw, HookValue{0}));
  for (const auto& part : d->parts.parts) {
    EXPECT_EQ(part.draw_flags & kPartNoDraw, 0U);
  }
  static_cast<void>(d->with_movement_scoped_effects([](MovementManager& m, MotionContext& ctx) {
    static_cast<void>(m.do_motion(command::kWalkForward, {}, ctx));
    m.drain_completed_motions(ctx);
  }));
  ASSERT_FALSE(d->table.pending.empty());
  const std::uint32_t motion = d->table.pending.front().motion;
  const std::uint32_t needed = *d->table.pending.front().count;
  d->events.clear();
  for (std::uint32_t i = 0; i < needed; ++i) {
    d->execute_hook(AnimHook::animation_done());
  }
  ASSERT_FALSE(d->events.empty());
  EXPECT_EQ(d->events.front(), AnimEvent{(event::MotionDone{true, motion})});
}

}  // namespace
}  // namespace ostrel::animation
