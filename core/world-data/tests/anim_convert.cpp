#include <ostrel/world-data/anim_convert.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::world_data {
namespace {

namespace an = animation;
namespace hd = assets::hook_data;
namespace hr = assets::records::hook;
using primitives::DataId;
using primitives::Frame;
using primitives::Vec3;

assets::AnimHook decoded_hook(std::uint32_t type, assets::HookData data,
                              std::int32_t direction = 0) {
  assets::AnimHook hook;
  hook.hook_type = type;
  hook.direction = direction;
  hook.data = std::move(data);
  return hook;
}

TEST(AnimConvert, SetupZeroDefaultIdsBecomeAbsent) {
  assets::Setup setup;
  setup.parts = {DataId{0x01000001}, DataId{0x01000002}};
  setup.spheres = {{{0, 0, 1}, 0.5F}};
  setup.cylspheres = {{{0, 0, 0}, 0.25F, 2.0F}};
  setup.height = 1.75F;
  setup.radius = 0.4F;
  setup.step_up_height = 0.5F;
  setup.step_down_height = 0.75F;
  setup.allow_free_heading = true;
  setup.default_scale = std::vector<Vec3>{{1, 1, 1}, {2, 2, 2}};
  setup.holding_locations[3] = {7, Frame{{1, 2, 3}, {}}};
  setup.placement_frames[0x65].frames = {Frame{}, Frame{{0, 0, 1}, {}}};
  setup.placement_frames[0x65].hooks = {decoded_hook(4, hd::None{}),
                                        decoded_hook(1, hd::Sound{DataId{0x0A000002}}, 1)};
  auto all_zero = anim_convert::setup(setup);
  EXPECT_FALSE(all_zero.default_anim_id.has_value());
  EXPECT_FALSE(all_zero.default_script_id.has_value());
  EXPECT_FALSE(all_zero.default_mtable_id.has_value());
  EXPECT_FALSE(all_zero.default_stable_id.has_value());
  EXPECT_FALSE(all_zero.default_phstable_id.has_value());
  EXPECT_EQ(all_zero.parts, setup.parts);
  EXPECT_EQ(all_zero.spheres, setup.spheres);
  EXPECT_EQ(all_zero.cylspheres, setup.cylspheres);
  EXPECT_EQ(all_zero.height, setup.height);
  EXPECT_EQ(all_zero.step_down_height, setup.step_down_height);
  EXPECT_TRUE(all_zero.allow_free_heading);
  EXPECT_EQ(all_zero.default_scale, setup.default_scale);
  EXPECT_EQ(all_zero.holding_locations.at(3).part_id, 7U);
  EXPECT_EQ(all_zero.holding_locations.at(3).frame, setup.holding_locations[3].frame);
  const auto& placement = all_zero.placement_frames.at(0x65);
  EXPECT_EQ(placement.frames, setup.placement_frames[0x65].frames);
  // The animation-done hook is the sequence's own; the sound stays.
  ASSERT_EQ(placement.hooks.size(), 1U);
  EXPECT_EQ(placement.hooks[0], (an::AnimHook{1, an::HookValue{0x0A000002}, 1}));

  setup.default_anim_id = DataId{0x03000010};
  setup.default_phstable_id = DataId{0x34000002};
  auto some = anim_convert::setup(setup);
  EXPECT_EQ(some.default_anim_id, DataId{0x03000010});
  EXPECT_EQ(some.default_phstable_id, DataId{0x34000002});
  EXPECT_FALSE(some.default_mtable_id.has_value());
}

assets::MotionData decoded_motion(std::uint32_t key, std::uint32_t anim,
                                  std::uint8_t bitfield = 0) {
  assets::MotionData data;
  data.key = key;
  data.bitfield = bitfield;
  data.anims.push_back({DataId{anim}, 1, -1, 30.0F});
  return data;
}

TEST(AnimConvert, MotionTableKeysTheListsAndTheLastEntryOfAKeyWins) {
  assets::MotionTable table;
  table.default_style = 0x8000003D;
  table.style_defaults = {{0x8000003D, 0x41000003}, {0x8000003C, 0x41000003}};
  table.cycles = {decoded_motion(0x003D0003, 0x03000001), decoded_motion(0x003D0005, 0x03000002),
                  decoded_motion(0x003D0003, 0x03000003, 4)};
  table.cycles[1].velocity = Vec3{0, 3, 0};
  table.modifiers = {decoded_motion(0x0000000D, 0x03000004)};
  table.modifiers[0].omega = Vec3{0, 0, 1.5F};
  table.links[0x003D0003] = {decoded_motion(0x45000005, 0x03000005),
                             decoded_motion(0x45000005, 0x03000006), decoded_motion(0, 0x03000007)};
  table.links[0x003C0003] = {};

  const auto data = anim_convert::motion_table(table);
  EXPECT_EQ(data.default_style, an::MotionCommand{0x8000003D});
  EXPECT_EQ(data.style_defaults.at(0x8000003C), an::MotionCommand{0x41000003});
  ASSERT_EQ(data.cycles.size(), 2U);
  EXPECT_EQ(data.cycles.at(0x003D0003).anims.at(0).anim_id, DataId{0x03000003});
  EXPECT_EQ(data.cycles.at(0x003D0003).bitfield, 4);
  EXPECT_EQ(data.cycles.at(0x003D0005).velocity, (Vec3{0, 3, 0}));
  EXPECT_FALSE(data.cycles.at(0x003D0005).omega.has_value());
  EXPECT_EQ(data.modifiers.at(0x0000000D).omega, (Vec3{0, 0, 1.5F}));
  const auto& link = data.links.at(0x003D0003);
  ASSERT_EQ(link.size(), 2U);
  EXPECT_EQ(link.at(0x45000005).anims.at(0).anim_id, DataId{0x03000006});
  EXPECT_EQ(link.at(0).anims.at(0).anim_id, DataId{0x03000007});
  EXPECT_EQ(link.at(0).anims.at(0).low_frame, 1);
  EXPECT_EQ(link.at(0).anims.at(0).high_frame, -1);
  EXPECT_EQ(link.at(0).anims.at(0).framerate, 30.0F);
  EXPECT_TRUE(data.links.at(0x003C0003).empty());
}

TEST(AnimConvert, AnimationKeepsItsFramesAndConvertsTheirHooks) {
  assets::Animation animation;
  animation.id = DataId{0x03000001};
  animation.num_parts = 1;
  animation.num_frames = 2;
  animation.has_hooks = true;
  animation.pos_frames = std::vector<Frame>{Frame{{0, 1, 0}, {}}, Frame{{0, 2, 0}, {}}};
  animation.part_frames.resize(2);
  animation.part_frames[0].frames = {Frame{{1, 0, 0}, {}}};
  animation.part_frames[1].frames = {Frame{{2, 0, 0}, {}}};
  animation.part_frames[1].hooks = {decoded_hook(2, hd::SoundTable{0x10}, -1),
                                    decoded_hook(4, hd::None{})};
  const auto data = anim_convert::animation(animation);
  EXPECT_EQ(data.num_frames, 2U);
  EXPECT_EQ(data.num_parts, 1U);
  EXPECT_TRUE(data.has_hooks);
  EXPECT_EQ(data.pos_frames, animation.pos_frames);
  ASSERT_EQ(data.part_frames.size(), 2U);
  EXPECT_EQ(data.part_frames[1].frames, animation.part_frames[1].frames);
  EXPECT_EQ(data.part_frames[1].hooks, (std::vector<an::AnimHook>{{2, an::HookValue{0x10}, -1}}));
}

TEST(AnimConvert, EveryHookTypeConvertsOnlyWithItsOwnKindOfData) {
  const Frame offset{{1, 2, 3}, {1, 0, 0, 0}};
  // One decoded payload of every kind, with what it converts to.
  struct Kind {
    assets::HookData data;
    an::HookPayload payload;
  };
  const std::vector<Kind> kinds{
      {hd::None{}, an::HookNone{}},
      {hd::Sound{DataId{0x0A000001}}, an::HookValue{0x0A000001}},
      {hd::SoundTable{17}, an::HookValue{17}},
      {hr::AttackCone{2, {1, 2}, {3, 4}, 5, 6}, an::AttackCone{2, {1, 2}, {3, 4}, 5, 6}},
      {hd::ReplaceObject{3, DataId{0x01000009}}, an::HookReplaceObject{3, DataId{0x01000009}}},
      {hd::Ethereal{1}, an::HookValue{1}},
      {hr::HookPartRamp{4, 0.25F, 0.75F, 2}, an::HookPartRamp{4, 0.25F, 0.75F, 2}},
      {hr::HookRamp{0.5F, 1, 3}, an::HookRamp{0.5F, 1, 3}},
      {hr::HookScale{2, 0.5F}, an::HookScale{2, 0.5F}},
      {hr::HookCreateParticle{DataId{0x32000001}, 5, offset, 9},
       an::HookCreateParticle{DataId{0x32000001}, 5, offset, 9}},
      {hd::Particle{9}, an::HookValue{9}},
      {hd::NoDraw{1}, an::HookValue{1}},
      {hd::DefaultScriptPart{6}, an::HookValue{6}},
      {hr::HookCallPes{DataId{0x33000001}, 1.5F}, an::HookCallPes{DataId{0x33000001}, 1.5F}},
      {hr::HookSoundTweaked{DataId{0x0A000003}, 0.5F, 0.25F, 0.75F},
       an::HookSoundTweaked{DataId{0x0A000003}, 0.5F, 0.25F, 0.75F}},
      {hd::SetOmega{{0, 0, 2}}, an::HookSetOmega{{0, 0, 2}}},
      {hr::HookTextureVelocity{0.1F, 0.2F}, an::HookTextureVelocity{0.1F, 0.2F}},
      {hr::HookTextureVelocityPart{2, 0.1F, 0.2F}, an::HookTextureVelocityPart{2, 0.1F, 0.2F}},
      {hd::SetLight{1}, an::HookValue{1}},
  };
  // The kind each type carries, by the index of `kinds`; -1: never converted.
  const std::vector<int> kind_of_type{0,  1,  2,  3, -1, 4,  5, 6,  7,  6,  7,  6,  8, 9,
                                      10, 10, 11, 0, 12, 13, 7, 14, 15, 16, 17, 18, 9};
  ASSERT_EQ(kind_of_type.size(), 27U);
  for (std::uint32_t type = 0; type <= 28; ++type) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const auto converted = anim_convert::hook_from_decoded(decoded_hook(type, kinds[k].data, -1));
      const bool fits = type < kind_of_type.size() && kind_of_type[type] == static_cast<int>(k);
      ASSERT_EQ(converted.has_value(), fits) << "type " << type << " kind " << k;
      if (fits) {
        EXPECT_EQ(*converted, (an::AnimHook{type, kinds[k].payload, -1})) << "type " << type;
      }
    }
  }
}

TEST(AnimConvert, NoDrawWithANegativeValueIsOn) {
  const auto hook =
      anim_convert::hook_from_decoded(decoded_hook(16, hd::NoDraw{static_cast<std::uint32_t>(-5)}));
  ASSERT_TRUE(hook.has_value());
  EXPECT_EQ(hook->payload, an::HookPayload{an::HookValue{1}});
  const auto zero = anim_convert::hook_from_decoded(decoded_hook(16, hd::NoDraw{0}));
  EXPECT_EQ(zero->payload, an::HookPayload{an::HookValue{0}});
}

TEST(AnimConvert, HookListsKeepWhatConvertsInOrder) {
  const std::vector<assets::AnimHook> hooks{
      decoded_hook(4, hd::None{}), decoded_hook(1, hd::SoundTable{3}),
      decoded_hook(0, hd::None{}, 1), decoded_hook(14, hd::Particle{5}),
      decoded_hook(27, hd::None{})};
  const auto converted = anim_convert::hooks_from_decoded(hooks);
  EXPECT_EQ(converted,
            (std::vector<an::AnimHook>{{0, an::HookNone{}, 1}, {14, an::HookValue{5}, 0}}));
}

TEST(AnimConvert, ScriptStepsDropUnconvertibleHooksAndSort) {
  assets::PhysicsScript only_bad;
  only_bad.script_data = {{0.5, decoded_hook(4, hd::None{})}};
  const auto empty = anim_convert::physics_script(only_bad);
  EXPECT_TRUE(empty.steps.empty());
  EXPECT_EQ(empty.length, 0.0);

  assets::PhysicsScript script;
  script.script_data = {{1.5, decoded_hook(1, hd::Sound{DataId{0x0A000001}})},
                        {0.25, decoded_hook(1, hd::SoundTable{2})},
                        {0.5, decoded_hook(2, hd::SoundTable{2})}};
  const auto steps = anim_convert::script_steps(script.script_data);
  ASSERT_EQ(steps.size(), 2U);
  EXPECT_EQ(steps[0].start_time, 1.5);
  EXPECT_EQ(steps[1].start_time, 0.5);
  const auto data = anim_convert::physics_script(script);
  ASSERT_EQ(data.steps.size(), 2U);
  EXPECT_EQ(data.steps[0].start_time, 0.5);
  EXPECT_EQ(data.steps[0].hook.kind, 2U);
  EXPECT_EQ(data.length, 1.5);
}

assets::ParticleEmitterInfo emitter(std::int32_t particle_type, float max_offset, float max_a,
                                    double lifespan) {
  assets::ParticleEmitterInfo info;
  info.id = DataId{0x32000001};
  info.emitter_type = 1;
  info.particle_type = particle_type;
  info.gfxobj_id = DataId{0x01000020};
  info.birthrate = 0.1;
  info.max_particles = 40;
  info.initial_particles = 10;
  info.total_particles = 100;
  info.lifespan = lifespan;
  info.max_offset = max_offset;
  info.max_a = max_a;
  info.a = {0, 0, 1};
  info.final_scale = 2;
  info.is_parent_local = 1;
  return info;
}

TEST(AnimConvert, EmitterInfoChecksTheParticleTypeAndAddsTheReach) {
  struct Case {
    std::int32_t particle_type;
    float max_offset;
    float max_a;
    double lifespan;
    std::int32_t expected_type;
  };
  const std::vector<Case> cases{
      {13, 2, 3, 0.5, 0},  {0, 2, 3, 1.0, 0},  {1, 2, 3, 0.5, 1},
      {12, 0, 3, 0.1, 12}, {-1, 5, 0, 3.0, 0}, {7, 2, 3, 1.0 / 3.0, 7},
  };
  for (const auto& c : cases) {
    const auto info =
        anim_convert::emitter_info(emitter(c.particle_type, c.max_offset, c.max_a, c.lifespan));
    EXPECT_EQ(info.particle_type, c.expected_type);
    const float travelled = static_cast<float>(static_cast<double>(c.max_a) * c.lifespan);
    EXPECT_EQ(info.reach, travelled > c.max_offset ? travelled : c.max_offset);
    EXPECT_EQ(info.max_particles, 40);
    EXPECT_EQ(info.initial_particles, 10);
    EXPECT_EQ(info.gfxobj_id, DataId{0x01000020});
    EXPECT_EQ(info.a, (Vec3{0, 0, 1}));
    EXPECT_EQ(info.final_scale, 2.0F);
    EXPECT_EQ(info.is_parent_local, 1);
  }
  EXPECT_EQ(anim_convert::emitter_info(emitter(1, 2, 3, 0.5)).reach, 2.0F);
  EXPECT_EQ(anim_convert::emitter_info(emitter(1, 2, 3, 1.0)).reach, 3.0F);
  // A NaN on one side gives the other.
  EXPECT_EQ(
      anim_convert::emitter_info(emitter(1, std::numeric_limits<float>::quiet_NaN(), 3, 1.0)).reach,
      3.0F);
}

TEST(AnimConvert, EmitterParticleCountsAreBounded) {
  struct Case {
    std::int32_t max_particles;
    std::int32_t initial_particles;
  };
  const std::int32_t huge = std::numeric_limits<std::int32_t>::max();
  const std::vector<Case> cases{
      {huge, huge}, {huge, 5}, {10'000, 10'000}, {10'001, 3}, {200, 500}, {200, 50}, {0, 0},
  };
  for (const auto& c : cases) {
    auto record = emitter(1, 1, 1, 1);
    record.max_particles = c.max_particles;
    record.initial_particles = c.initial_particles;
    const auto info = anim_convert::emitter_info(record);
    const std::int32_t expected_max = std::min(c.max_particles, anim_convert::kMaxParticles);
    EXPECT_EQ(info.max_particles, expected_max);
    EXPECT_EQ(info.initial_particles, std::min(c.initial_particles, expected_max));
  }
  EXPECT_EQ(anim_convert::kMaxParticles, 10'000);
}

TEST(AnimConvert, ScriptTablesAndDegradesAreCopied) {
  assets::PhysicsScriptTable table;
  table.script_table[0x75] = {{0.5F, DataId{0x33000001}}, {1.0F, DataId{0x33000002}}};
  const auto scripts = anim_convert::script_table(table);
  ASSERT_EQ(scripts.script_table.at(0x75).size(), 2U);
  EXPECT_EQ(scripts.script_table.at(0x75)[1], (an::ScriptAndMod{1.0F, DataId{0x33000002}}));

  assets::GfxObjDegradeInfo info;
  info.degrades = {{DataId{0x01000001}, 1, 0, 10, 20}, {DataId{0x01000002}, -1, 20, 30, 40}};
  const auto degrades = anim_convert::degrade_info(info);
  ASSERT_EQ(degrades.degrades.size(), 2U);
  EXPECT_EQ(degrades.degrades[1], (an::GfxObjInfo{DataId{0x01000002}, -1, 20, 30, 40}));
}

}  // namespace
}  // namespace ostrel::world_data
