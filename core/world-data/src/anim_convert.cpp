#include <ostrel/world-data/anim_convert.hpp>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace ostrel::world_data::anim_convert {

namespace {

namespace an = animation;
namespace hd = assets::hook_data;
namespace hr = assets::records::hook;

std::optional<DataId> present(DataId id) {
  if (id.value == 0) {
    return std::nullopt;
  }
  return id;
}

an::AnimFrame anim_frame(const std::vector<primitives::Frame>& frames,
                         const std::vector<assets::AnimHook>& hooks) {
  return an::AnimFrame{frames, hooks_from_decoded(hooks)};
}

an::MotionData motion_data(const assets::MotionData& data) {
  an::MotionData out;
  out.anims.reserve(data.anims.size());
  for (const auto& anim : data.anims) {
    out.anims.push_back(
        an::AnimData{anim.anim_id, anim.low_frame, anim.high_frame, anim.framerate});
  }
  out.velocity = data.velocity;
  out.omega = data.omega;
  out.bitfield = data.bitfield;
  return out;
}

// In list order, so that the last entry of a key wins.
std::map<std::uint32_t, an::MotionData> keyed(const std::vector<assets::MotionData>& list) {
  std::map<std::uint32_t, an::MotionData> out;
  for (const auto& data : list) {
    out.insert_or_assign(data.key, motion_data(data));
  }
  return out;
}

an::LocationEntry location(const assets::records::LocationEntry& entry) {
  return an::LocationEntry{entry.part_id, entry.frame};
}

// The payload kind a hook type must carry; none for type 4 and unknown types.
template <class Data>
bool carries(std::uint32_t type) {
  switch (type) {
    case 0:
    case 17:
      return std::is_same_v<Data, hd::None>;
    case 1:
      return std::is_same_v<Data, hd::Sound>;
    case 2:
      return std::is_same_v<Data, hd::SoundTable>;
    case 3:
      return std::is_same_v<Data, hr::AttackCone>;
    case 5:
      return std::is_same_v<Data, hd::ReplaceObject>;
    case 6:
      return std::is_same_v<Data, hd::Ethereal>;
    case 7:
    case 9:
    case 11:
      return std::is_same_v<Data, hr::HookPartRamp>;
    case 8:
    case 10:
    case 20:
      return std::is_same_v<Data, hr::HookRamp>;
    case 12:
      return std::is_same_v<Data, hr::HookScale>;
    case 13:
    case 26:
      return std::is_same_v<Data, hr::HookCreateParticle>;
    case 14:
    case 15:
      return std::is_same_v<Data, hd::Particle>;
    case 16:
      return std::is_same_v<Data, hd::NoDraw>;
    case 18:
      return std::is_same_v<Data, hd::DefaultScriptPart>;
    case 19:
      return std::is_same_v<Data, hr::HookCallPes>;
    case 21:
      return std::is_same_v<Data, hr::HookSoundTweaked>;
    case 22:
      return std::is_same_v<Data, hd::SetOmega>;
    case 23:
      return std::is_same_v<Data, hr::HookTextureVelocity>;
    case 24:
      return std::is_same_v<Data, hr::HookTextureVelocityPart>;
    case 25:
      return std::is_same_v<Data, hd::SetLight>;
    default:
      return false;
  }
}

an::HookPayload payload_of(const hd::None&) {
  return an::HookNone{};
}
an::HookPayload payload_of(const hd::Sound& data) {
  return an::HookValue{data.sound_id.value};
}
an::HookPayload payload_of(const hd::SoundTable& data) {
  return an::HookValue{data.sound_type};
}
an::HookPayload payload_of(const hr::AttackCone& data) {
  return an::AttackCone{data.part_index, data.left, data.right, data.radius, data.height};
}
an::HookPayload payload_of(const hd::ReplaceObject& data) {
  return an::HookReplaceObject{data.part_index, data.part_id};
}
an::HookPayload payload_of(const hd::Ethereal& data) {
  return an::HookValue{static_cast<std::uint32_t>(data.ethereal)};
}
an::HookPayload payload_of(const hr::HookPartRamp& data) {
  return an::HookPartRamp{data.part, data.start, data.end, data.time};
}
an::HookPayload payload_of(const hr::HookRamp& data) {
  return an::HookRamp{data.start, data.end, data.time};
}
an::HookPayload payload_of(const hr::HookScale& data) {
  return an::HookScale{data.end, data.time};
}
an::HookPayload payload_of(const hr::HookCreateParticle& data) {
  return an::HookCreateParticle{data.emitter_info_id, data.part_index, data.offset,
                                data.emitter_id};
}
an::HookPayload payload_of(const hd::Particle& data) {
  return an::HookValue{data.emitter_id};
}
an::HookPayload payload_of(const hd::NoDraw& data) {
  // A negative switch counts as on.
  return an::HookValue{static_cast<std::int32_t>(data.nodraw) < 0 ? 1U : data.nodraw};
}
an::HookPayload payload_of(const hd::DefaultScriptPart& data) {
  return an::HookValue{data.part_index};
}
an::HookPayload payload_of(const hr::HookCallPes& data) {
  return an::HookCallPes{data.pes, data.pause};
}
an::HookPayload payload_of(const hr::HookSoundTweaked& data) {
  return an::HookSoundTweaked{data.sound_id, data.probability, data.priority, data.volume};
}
an::HookPayload payload_of(const hd::SetOmega& data) {
  return an::HookSetOmega{data.axis};
}
an::HookPayload payload_of(const hr::HookTextureVelocity& data) {
  return an::HookTextureVelocity{data.u_speed, data.v_speed};
}
an::HookPayload payload_of(const hr::HookTextureVelocityPart& data) {
  return an::HookTextureVelocityPart{data.part_index, data.u_speed, data.v_speed};
}
an::HookPayload payload_of(const hd::SetLight& data) {
  return an::HookValue{static_cast<std::uint32_t>(data.lights_on)};
}

}  // namespace

an::SetupData setup(const assets::Setup& setup) {
  an::SetupData out;
  out.parts = setup.parts;
  out.spheres = setup.spheres;
  out.cylspheres = setup.cylspheres;
  out.parent_index = setup.parent_index;
  out.default_scale = setup.default_scale;
  for (const auto& [key, placement] : setup.placement_frames) {
    out.placement_frames.emplace(key, anim_frame(placement.frames, placement.hooks));
  }
  out.sorting_sphere = setup.sorting_sphere;
  out.selection_sphere = setup.selection_sphere;
  for (const auto& [key, light] : setup.lights) {
    out.lights.emplace(key, an::LightInfo{light.frame, light.color_argb, light.intensity,
                                          light.falloff, light.cone_angle});
  }
  for (const auto& [key, entry] : setup.holding_locations) {
    out.holding_locations.emplace(key, location(entry));
  }
  for (const auto& [key, entry] : setup.connection_points) {
    out.connection_points.emplace(key, location(entry));
  }
  out.height = setup.height;
  out.radius = setup.radius;
  out.step_up_height = setup.step_up_height;
  out.step_down_height = setup.step_down_height;
  out.allow_free_heading = setup.allow_free_heading;
  out.has_physics_bsp = setup.has_physics_bsp;
  out.default_anim_id = present(setup.default_anim_id);
  out.default_script_id = present(setup.default_script_id);
  out.default_mtable_id = present(setup.default_mtable_id);
  out.default_stable_id = present(setup.default_stable_id);
  out.default_phstable_id = present(setup.default_phstable_id);
  return out;
}

an::MotionTableData motion_table(const assets::MotionTable& table) {
  an::MotionTableData out;
  for (const auto& [style, motion] : table.style_defaults) {
    out.style_defaults.emplace(style, an::MotionCommand{motion});
  }
  out.cycles = keyed(table.cycles);
  out.modifiers = keyed(table.modifiers);
  for (const auto& [key, list] : table.links) {
    out.links.insert_or_assign(key, keyed(list));
  }
  out.default_style = an::MotionCommand{table.default_style};
  return out;
}

an::AnimationData animation(const assets::Animation& animation) {
  an::AnimationData out;
  out.part_frames.reserve(animation.part_frames.size());
  for (const auto& frame : animation.part_frames) {
    out.part_frames.push_back(anim_frame(frame.frames, frame.hooks));
  }
  out.pos_frames = animation.pos_frames;
  out.num_frames = animation.num_frames;
  out.num_parts = animation.num_parts;
  out.has_hooks = animation.has_hooks;
  return out;
}

std::optional<an::AnimHook> hook_from_decoded(const assets::AnimHook& hook) {
  if (hook.hook_type == an::hook_kind::kAnimationDone || hook.hook_type > an::hook_kind::kLast) {
    return std::nullopt;
  }
  return std::visit(
      [&](const auto& data) -> std::optional<an::AnimHook> {
        using Data = std::decay_t<decltype(data)>;
        if (!carries<Data>(hook.hook_type)) {
          return std::nullopt;
        }
        return an::AnimHook{hook.hook_type, payload_of(data), hook.direction};
      },
      hook.data);
}

std::vector<an::AnimHook> hooks_from_decoded(const std::vector<assets::AnimHook>& hooks) {
  std::vector<an::AnimHook> out;
  for (const auto& hook : hooks) {
    if (auto converted = hook_from_decoded(hook)) {
      an::hooks::add_to_list(out, *converted);
    }
  }
  return out;
}

std::vector<an::ScriptStep> script_steps(const std::vector<assets::ScriptStep>& steps) {
  std::vector<an::ScriptStep> out;
  for (const auto& step : steps) {
    if (auto hook = hook_from_decoded(step.hook)) {
      out.push_back(an::ScriptStep{step.start_time, std::move(*hook)});
    }
  }
  return out;
}

an::PhysicsScriptData physics_script(const assets::PhysicsScript& script) {
  return an::PhysicsScriptData::from_steps(script_steps(script.script_data));
}

an::PhysicsScriptTableData script_table(const assets::PhysicsScriptTable& table) {
  an::PhysicsScriptTableData out;
  for (const auto& [type, list] : table.script_table) {
    auto& entries = out.script_table[type];
    for (const auto& entry : list) {
      entries.push_back(an::ScriptAndMod{entry.modifier, entry.script_id});
    }
  }
  return out;
}

an::DegradeInfo degrade_info(const assets::GfxObjDegradeInfo& info) {
  an::DegradeInfo out;
  for (const auto& level : info.degrades) {
    out.degrades.push_back(an::GfxObjInfo{level.gfxobj_id, level.degrade_mode, level.min_dist,
                                          level.ideal_dist, level.max_dist});
  }
  return out;
}

an::ParticleEmitterInfo emitter_info(const assets::ParticleEmitterInfo& info) {
  an::ParticleEmitterInfo out;
  out.emitter_type = info.emitter_type;
  out.particle_type =
      info.particle_type >= an::kFirstParticleType && info.particle_type <= an::kLastParticleType
          ? info.particle_type
          : 0;
  out.gfxobj_id = info.gfxobj_id;
  out.hw_gfxobj_id = info.hw_gfxobj_id;
  out.birthrate = info.birthrate;
  out.max_particles = std::min(info.max_particles, kMaxParticles);
  out.initial_particles = std::min(info.initial_particles, out.max_particles);
  out.total_particles = info.total_particles;
  out.total_seconds = info.total_seconds;
  out.lifespan = info.lifespan;
  out.lifespan_rand = info.lifespan_rand;
  out.offset_dir = info.offset_dir;
  out.min_offset = info.min_offset;
  out.max_offset = info.max_offset;
  out.a = info.a;
  out.min_a = info.min_a;
  out.max_a = info.max_a;
  out.b = info.b;
  out.min_b = info.min_b;
  out.max_b = info.max_b;
  out.c = info.c;
  out.min_c = info.min_c;
  out.max_c = info.max_c;
  out.start_scale = info.start_scale;
  out.final_scale = info.final_scale;
  out.scale_rand = info.scale_rand;
  out.start_trans = info.start_trans;
  out.final_trans = info.final_trans;
  out.trans_rand = info.trans_rand;
  out.is_parent_local = info.is_parent_local;
  // fmax is IEEE maxNum: a NaN on one side gives the other.
  out.reach = std::fmax(info.max_offset,
                        static_cast<float>(static_cast<double>(info.max_a) * info.lifespan));
  return out;
}

}  // namespace ostrel::world_data::anim_convert
