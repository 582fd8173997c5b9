#pragma once

// A synthetic creature for the motion driver's tests and benchmark: a two-part setup with a
// collision sphere, a motion table with walk, run, turn, side-step, crouch and action cycles and
// links, animations with hooks at known frames, scripts, a script table and an emitter info; and a
// harness that steps a driver through the motion-source calls in their fixed order.

#include "memory_assets.hpp"

#include <ostrel/animation/motion_driver.hpp>
#include <ostrel/primitives/frame.hpp>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ostrel::animation::testing {

inline std::uint32_t cmd(std::string_view name) {
  return MotionCommand::from_name(name).value_or(0);
}

inline constexpr std::uint32_t kSetupId = 0x02000001;
inline constexpr std::uint32_t kTableId = 0x09000001;
inline constexpr std::uint32_t kScriptTableId = 0x34000001;
inline constexpr std::uint32_t kEmitterInfoId = 0x32000001;
inline constexpr std::uint32_t kScriptId = 0x33000001;
inline constexpr std::uint32_t kPartMesh0 = 0x01000001;
inline constexpr std::uint32_t kPartMesh1 = 0x01000002;

struct Creature {
  std::shared_ptr<MemoryAssets> assets = std::make_shared<MemoryAssets>();
  std::shared_ptr<MotionTableData> table = std::make_shared<MotionTableData>();
  std::shared_ptr<SetupData> setup = std::make_shared<SetupData>();
  std::uint32_t next_anim = 0x03000001;
  Vec3 walk_velocity{0.0F, 3.12F, 0.0F};
  Vec3 run_velocity{0.0F, 4.0F, 0.0F};
  float turn_rate = 1.5F;  // radians a second
  std::uint32_t non_combat = cmd("NonCombat");
  std::uint32_t sword = cmd("SwordCombat");
  std::uint32_t wave = cmd("Wave");

  // An animation of `frames` frames, each frame's hooks given by the callback.
  DataId animation(std::uint32_t frames,
                   const std::vector<std::pair<std::uint32_t, AnimHook>>& hooks = {}) {
    auto anim = std::make_shared<AnimationData>();
    anim->num_frames = frames;
    anim->num_parts = 2;
    anim->part_frames.resize(frames);
    for (auto& f : anim->part_frames) {
      f.frames.assign(2, Frame{});
    }
    for (const auto& [frame, hook] : hooks) {
      anim->part_frames.at(frame).hooks.push_back(hook);
      anim->has_hooks = true;
    }
    const DataId id{next_anim++};
    assets->animations[id.value] = anim;
    return id;
  }

  MotionData motion(std::size_t n, std::optional<Vec3> velocity = std::nullopt,
                    std::optional<Vec3> omega = std::nullopt, std::uint8_t bits = 0,
                    const std::vector<std::pair<std::uint32_t, AnimHook>>& hooks = {}) {
    MotionData m;
    for (std::size_t i = 0; i < n; ++i) {
      m.anims.push_back(AnimData{animation(10, hooks), 0, -1, 30.0F});
    }
    m.velocity = velocity;
    m.omega = omega;
    m.bitfield = bits;
    return m;
  }

  void link(std::uint32_t style, std::uint32_t from, std::uint32_t to, std::size_t n) {
    table->links[motion_key(style, from)][to] = motion(n);
  }

  Creature() {
    const std::uint32_t ready = command::kReady;
    const std::uint32_t walk = command::kWalkForward;
    const std::uint32_t run = command::kRunForward;
    const std::uint32_t turn = command::kTurnRight;
    table->default_style = MotionCommand{non_combat};
    table->style_defaults[non_combat] = MotionCommand{ready};
    table->style_defaults[sword] = MotionCommand{ready};
    table->cycles[motion_key(non_combat, ready)] = motion(1);
    // The walk carries a footstep sound at frame 3.
    table->cycles[motion_key(non_combat, walk)] =
        motion(1, walk_velocity, std::nullopt, 0,
               {{3, AnimHook{hook_kind::kSound, HookValue{0x0A000001}, 0}}});
    table->cycles[motion_key(non_combat, run)] =
        motion(1, run_velocity, std::nullopt, 0,
               {{5, AnimHook{hook_kind::kSound, HookValue{0x0A000002}, 0}}});
    table->cycles[motion_key(non_combat, turn)] =
        motion(1, std::nullopt, Vec3{0.0F, 0.0F, -turn_rate}, kMotionFromDefaultOnly);
    table->cycles[motion_key(non_combat, command::kCrouch)] = motion(1);
    table->cycles[motion_key(non_combat, command::kFalling)] = motion(1);
    table->cycles[motion_key(sword, ready)] = motion(1);
    table->cycles[motion_key(sword, command::kCrouch)] = motion(1);
    table->modifiers[motion_key(non_combat, turn)] =
        motion(0, std::nullopt, Vec3{0.0F, 0.0F, -turn_rate});
    table->modifiers[style_less_key(command::kSideStepRight)] = motion(0, Vec3{1.25F, 0.0F, 0.0F});
    // Actions: a wave of one animation.
    table->links[motion_key(non_combat, ready)][wave] = motion(1);
    table->links[motion_key(non_combat, walk)][wave] = motion(1);
    link(non_combat, ready, walk, 1);
    link(non_combat, ready, run, 1);
    link(non_combat, walk, run, 1);
    link(non_combat, walk, ready, 1);
    link(non_combat, run, walk, 1);
    link(non_combat, run, ready, 1);
    link(non_combat, ready, sword, 1);
    link(non_combat, ready, command::kCrouch, 1);
    assets->motion_tables[kTableId] = table;

    setup->parts = {DataId{kPartMesh0}, DataId{kPartMesh1}};
    AnimFrame placement;
    placement.frames.assign(2, Frame{});
    setup->placement_frames[PartArray::kCreationPlacement] = placement;
    setup->spheres.push_back(primitives::Sphere{Vec3{0.0F, 0.0F, 0.5F}, 0.5F});
    setup->radius = 0.5F;
    setup->height = 1.8F;
    setup->default_mtable_id = DataId{kTableId};
    setup->default_phstable_id = DataId{kScriptTableId};
    assets->gfxobjs[kPartMesh0] = GfxObjLookup::found(std::nullopt, std::nullopt);
    assets->gfxobjs[kPartMesh1] = GfxObjLookup::found(std::nullopt, std::nullopt);
    assets->gfxobjs[0x01000010] = GfxObjLookup::found(std::nullopt, std::nullopt);
    assets->setups[kSetupId] = setup;

    // One script: a sound at 0 s.
    assets->scripts[kScriptId] = std::make_shared<PhysicsScriptData>(PhysicsScriptData::from_steps(
        {ScriptStep{0.0, AnimHook{hook_kind::kSound, HookValue{0x0A000077}, 0}}}));
    auto scripts = std::make_shared<PhysicsScriptTableData>();
    scripts->script_table[5] = {ScriptAndMod{0.3F, DataId{0}},
                                ScriptAndMod{0.6F, DataId{kScriptId}}};
    assets->script_tables[kScriptTableId] = scripts;

    auto info = std::make_shared<ParticleEmitterInfo>();
    info->emitter_type = 1;
    info->particle_type = 1;
    info->hw_gfxobj_id = DataId{0x01000099};
    info->gfxobj_id = DataId{0x01000099};
    info->birthrate = 0.1;
    info->max_particles = 2;
    info->lifespan = 1.0;
    assets->emitter_infos[kEmitterInfoId] = info;
  }

  // A driver with the setup, its motion table and a body standing on the ground.
  std::unique_ptr<MotionDriver> driver() const {
    auto d = std::make_unique<MotionDriver>(assets);
    if (!d->set_setup(setup)) {
      return nullptr;
    }
    d->env.position.cell = primitives::CellId{0xA9B40001};
    d->env.object_id = ObjectId{0x50000001};
    return d;
  }
};

// A body for the harness: where it is and how it touches the ground.
struct Body {
  Position position{primitives::CellId{0xA9B40001}, Frame{}};
  Vec3 velocity;
  bool standing = true;
  bool in_cell = true;
  std::uint32_t id = 0x50000001;

  physics::PhysicsSnapshot snapshot(const Vec3& achieved) const {
    physics::PhysicsSnapshot s;
    s.position = position;
    s.object_id = id;
    s.velocity = velocity;
    s.cached_velocity = achieved;
    s.radius = 0.5F;
    s.height = 1.8F;
    s.in_cell = in_cell;
    s.contact = standing;
    s.standing = standing;
    s.gravity = true;
    return s;
  }
};

// One quantum of a body with the driver as its motion source, in the fixed call order; the
// body takes the animation's motion and the sticky offset, and its heading effects.
inline void step(MotionDriver& driver, Body& body, double dt, LocalTime now) {
  Frame moved;
  Vec3 achieved;
  bool sticky = false;
  for (const primitives::MotionCall call : primitives::kMotionStepOrder) {
    switch (call) {
      case primitives::MotionCall::SyncPhysicsState:
        driver.sync_physics_state(body.snapshot(achieved));
        break;
      case primitives::MotionCall::Advance:
        moved = driver.advance(dt);
        break;
      case primitives::MotionCall::MotionMaxSpeed:
        static_cast<void>(driver.motion_max_speed(true));
        break;
      case primitives::MotionCall::IsSticky:
        sticky = driver.is_sticky();
        break;
      case primitives::MotionCall::AdjustPositionOffset:
        if (sticky) {
          Frame pull;
          driver.adjust_position_offset(pull, dt);
          moved = primitives::combine(moved, pull);
        }
        break;
      case primitives::MotionCall::ProcessHooks:
        driver.process_hooks();
        break;
      case primitives::MotionCall::HasCollisionGeometry: {
        const Vec3 before = body.position.frame.origin;
        body.position.frame = primitives::combine(body.position.frame, moved);
        achieved = (body.position.frame.origin - before) * static_cast<float>(1.0 / dt);
        break;
      }
      case primitives::MotionCall::TickMovement:
        driver.tick_movement(now.value);
        break;
      default:
        break;
    }
  }
  for (const MotionEffect& e : driver.effects) {
    if (const auto* h = std::get_if<effect::SetHeading>(&e)) {
      primitives::set_heading(body.position.frame, h->heading);
    }
  }
}

}  // namespace ostrel::animation::testing
