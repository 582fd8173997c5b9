#include <ostrel/assets/hook.hpp>

#include "read.hpp"

#include <ostrel/primitives/record_form.hpp>

#include <array>

namespace ostrel::assets {

namespace {

// The GfxObj range: a replaced part is stored as an offset from it.
constexpr DataId kGfxObjBase{0x01000000};

AssetResult<HookData> read_payload(dat::Cursor& cursor, std::uint32_t type) {
  using namespace records::hook;
  switch (type) {
    case 0:
    case 4:
    case 17:
      return hook_data::None{};
    case 1: {
      auto id = OSTREL_TRY(cursor.data_id());
      return hook_data::Sound{id};
    }
    case 2: {
      auto sound_type = OSTREL_TRY(cursor.u32());
      return hook_data::SoundTable{sound_type};
    }
    case 3: {
      AttackCone cone;
      cone.part_index = OSTREL_TRY(cursor.u32());
      cone.left[0] = OSTREL_TRY(cursor.f32());
      cone.left[1] = OSTREL_TRY(cursor.f32());
      cone.right[0] = OSTREL_TRY(cursor.f32());
      cone.right[1] = OSTREL_TRY(cursor.f32());
      cone.radius = OSTREL_TRY(cursor.f32());
      cone.height = OSTREL_TRY(cursor.f32());
      return cone;
    }
    case 5: {
      hook_data::ReplaceObject replace;
      replace.part_index = OSTREL_TRY(cursor.u8());
      replace.part_id = OSTREL_TRY(cursor.data_id_of_known_type(kGfxObjBase));
      return replace;
    }
    case 6: {
      auto ethereal = OSTREL_TRY(cursor.i32());
      return hook_data::Ethereal{ethereal};
    }
    case 7:
    case 9:
    case 11: {
      HookPartRamp ramp;
      ramp.part = OSTREL_TRY(cursor.u32());
      ramp.start = OSTREL_TRY(cursor.f32());
      ramp.end = OSTREL_TRY(cursor.f32());
      ramp.time = OSTREL_TRY(cursor.f32());
      return ramp;
    }
    case 8:
    case 10:
    case 20: {
      HookRamp ramp;
      ramp.start = OSTREL_TRY(cursor.f32());
      ramp.end = OSTREL_TRY(cursor.f32());
      ramp.time = OSTREL_TRY(cursor.f32());
      return ramp;
    }
    case 12: {
      HookScale scale;
      scale.end = OSTREL_TRY(cursor.f32());
      scale.time = OSTREL_TRY(cursor.f32());
      return scale;
    }
    case 13:
    case 26: {
      HookCreateParticle particle;
      particle.emitter_info_id = OSTREL_TRY(cursor.data_id());
      particle.part_index = OSTREL_TRY(cursor.u32());
      particle.offset = OSTREL_TRY(cursor.placed_frame());
      particle.emitter_id = OSTREL_TRY(cursor.u32());
      return particle;
    }
    case 14:
    case 15: {
      auto emitter = OSTREL_TRY(cursor.u32());
      return hook_data::Particle{emitter};
    }
    case 16: {
      auto nodraw = OSTREL_TRY(cursor.u32());
      return hook_data::NoDraw{nodraw};
    }
    case 18: {
      auto part = OSTREL_TRY(cursor.u32());
      return hook_data::DefaultScriptPart{part};
    }
    case 19: {
      HookCallPes call;
      call.pes = OSTREL_TRY(cursor.data_id());
      call.pause = OSTREL_TRY(cursor.f32());
      return call;
    }
    case 21: {
      HookSoundTweaked sound;
      sound.sound_id = OSTREL_TRY(cursor.data_id());
      sound.probability = OSTREL_TRY(cursor.f32());
      sound.priority = OSTREL_TRY(cursor.f32());
      sound.volume = OSTREL_TRY(cursor.f32());
      return sound;
    }
    case 22: {
      auto axis = OSTREL_TRY(cursor.vec3());
      return hook_data::SetOmega{axis};
    }
    case 23: {
      HookTextureVelocity velocity;
      velocity.u_speed = OSTREL_TRY(cursor.f32());
      velocity.v_speed = OSTREL_TRY(cursor.f32());
      return velocity;
    }
    case 24: {
      HookTextureVelocityPart velocity;
      velocity.part_index = OSTREL_TRY(cursor.u32());
      velocity.u_speed = OSTREL_TRY(cursor.f32());
      velocity.v_speed = OSTREL_TRY(cursor.f32());
      return velocity;
    }
    case 25: {
      auto on = OSTREL_TRY(cursor.i32());
      return hook_data::SetLight{on};
    }
    default:
      return std::unexpected(AssetError::unknown_tag("animation hook", type));
  }
}

}  // namespace

AssetResult<AnimHook> AnimHook::decode(dat::Cursor& cursor) {
  AnimHook hook;
  hook.hook_type = OSTREL_TRY(cursor.u32());
  hook.direction = OSTREL_TRY(cursor.i32());
  if (hook.hook_type > kMaxHookType) {
    return std::unexpected(AssetError::unknown_tag("animation hook", hook.hook_type));
  }
  hook.data = OSTREL_TRY(read_payload(cursor, hook.hook_type));
  cursor.align4();
  return hook;
}

AssetResult<std::vector<AnimHook>> read_hooks(dat::Cursor& cursor) {
  auto count = OSTREL_TRY(cursor.u32());
  return detail::read_list(cursor, count, AnimHook::decode);
}

std::string_view hook_case_name(const HookData& data) {
  static constexpr std::array<std::string_view, 19> kNames = {"None",
                                                              "Sound",
                                                              "SoundTable",
                                                              "Attack",
                                                              "ReplaceObject",
                                                              "Ethereal",
                                                              "PartRamp",
                                                              "Ramp",
                                                              "Scale",
                                                              "CreateParticle",
                                                              "Particle",
                                                              "NoDraw",
                                                              "DefaultScriptPart",
                                                              "CallPes",
                                                              "SoundTweaked",
                                                              "SetOmega",
                                                              "TextureVelocity",
                                                              "TextureVelocityPart",
                                                              "SetLight"};
  return kNames[data.index()];
}

void write_form(std::string& out, const HookData& value) {
  const std::string_view name = hook_case_name(value);
  std::visit(
      [&](const auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, hook_data::None>) {
          out += name;
        } else if constexpr (std::is_same_v<T, hook_data::Sound>) {
          primitives::write_wrapped(out, name, payload.sound_id);
        } else if constexpr (std::is_same_v<T, hook_data::SoundTable>) {
          primitives::write_wrapped(out, name, payload.sound_type);
        } else if constexpr (std::is_same_v<T, hook_data::ReplaceObject>) {
          primitives::RecordForm(out, name)
              .field("part_index", payload.part_index)
              .field("part_id", payload.part_id)
              .end();
        } else if constexpr (std::is_same_v<T, hook_data::Ethereal>) {
          primitives::write_wrapped(out, name, payload.ethereal);
        } else if constexpr (std::is_same_v<T, hook_data::Particle>) {
          primitives::write_wrapped(out, name, payload.emitter_id);
        } else if constexpr (std::is_same_v<T, hook_data::NoDraw>) {
          primitives::write_wrapped(out, name, payload.nodraw);
        } else if constexpr (std::is_same_v<T, hook_data::DefaultScriptPart>) {
          primitives::write_wrapped(out, name, payload.part_index);
        } else if constexpr (std::is_same_v<T, hook_data::SetOmega>) {
          primitives::write_wrapped(out, name, payload.axis);
        } else if constexpr (std::is_same_v<T, hook_data::SetLight>) {
          primitives::write_wrapped(out, name, payload.lights_on);
        } else {
          primitives::write_wrapped(out, name, payload);
        }
      },
      value);
}

void write_form(std::string& out, const AnimHook& value) {
  // The payload variant is found by no argument-dependent lookup, so it is written here.
  std::string data;
  write_form(data, value.data);
  primitives::RecordForm(out, "AnimHook")
      .field("hook_type", value.hook_type)
      .field("direction", value.direction)
      .raw_field("data", data)
      .end();
}

}  // namespace ostrel::assets
