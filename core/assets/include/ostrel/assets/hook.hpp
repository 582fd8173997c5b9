#pragma once

// Animation hooks: events tied to an animation frame, a setup placement or a moment of a
// physics script (sounds, attack cones, part swaps, ramps, particles, scripts, lights).

#include <ostrel/assets/error.hpp>
#include <ostrel/assets/records.hpp>
#include <ostrel/dat/cursor.hpp>
#include <ostrel/primitives/space.hpp>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace ostrel::assets {

// The payloads that are a single value; the others are the shared records::hook types.
namespace hook_data {
struct None {
  friend bool operator==(const None&, const None&) = default;
};
struct Sound {
  DataId sound_id;
  friend bool operator==(const Sound&, const Sound&) = default;
};
struct SoundTable {
  std::uint32_t sound_type = 0;
  friend bool operator==(const SoundTable&, const SoundTable&) = default;
};
struct ReplaceObject {
  std::uint8_t part_index = 0;
  DataId part_id;
  friend bool operator==(const ReplaceObject&, const ReplaceObject&) = default;
};
struct Ethereal {
  std::int32_t ethereal = 0;
  friend bool operator==(const Ethereal&, const Ethereal&) = default;
};
struct Particle {
  std::uint32_t emitter_id = 0;
  friend bool operator==(const Particle&, const Particle&) = default;
};
struct NoDraw {
  std::uint32_t nodraw = 0;
  friend bool operator==(const NoDraw&, const NoDraw&) = default;
};
struct DefaultScriptPart {
  std::uint32_t part_index = 0;
  friend bool operator==(const DefaultScriptPart&, const DefaultScriptPart&) = default;
};
struct SetOmega {
  primitives::Vec3 axis;
  friend bool operator==(const SetOmega&, const SetOmega&) = default;
};
struct SetLight {
  std::int32_t lights_on = 0;
  friend bool operator==(const SetLight&, const SetLight&) = default;
};
}  // namespace hook_data

// One case per payload shape; the alternative's index is the case number: 0 None, 1 Sound,
// 2 SoundTable, 3 Attack, 4 ReplaceObject, 5 Ethereal, 6 PartRamp, 7 Ramp, 8 Scale,
// 9 CreateParticle, 10 Particle, 11 NoDraw, 12 DefaultScriptPart, 13 CallPes,
// 14 SoundTweaked, 15 SetOmega, 16 TextureVelocity, 17 TextureVelocityPart, 18 SetLight.
using HookData =
    std::variant<hook_data::None, hook_data::Sound, hook_data::SoundTable,
                 records::hook::AttackCone, hook_data::ReplaceObject, hook_data::Ethereal,
                 records::hook::HookPartRamp, records::hook::HookRamp, records::hook::HookScale,
                 records::hook::HookCreateParticle, hook_data::Particle, hook_data::NoDraw,
                 hook_data::DefaultScriptPart, records::hook::HookCallPes,
                 records::hook::HookSoundTweaked, hook_data::SetOmega,
                 records::hook::HookTextureVelocity, records::hook::HookTextureVelocityPart,
                 hook_data::SetLight>;

// The highest hook type the game defines.
inline constexpr std::uint32_t kMaxHookType = 26;

struct AnimHook {
  // As stored; several types share one payload case and this keeps which one it was.
  std::uint32_t hook_type = 0;
  std::int32_t direction = 0;
  HookData data;

  // The 8-byte head, the payload of the type, then alignment to 4.
  static AssetResult<AnimHook> decode(dat::Cursor& cursor);
  friend bool operator==(const AnimHook&, const AnimHook&) = default;
};

// A u32 count, then that many hooks; the first failing hook fails the whole list.
AssetResult<std::vector<AnimHook>> read_hooks(dat::Cursor& cursor);

// The case name of a payload: "None", "Sound", ... "SetLight".
std::string_view hook_case_name(const HookData& data);

void write_form(std::string& out, const HookData& value);
void write_form(std::string& out, const AnimHook& value);

}  // namespace ostrel::assets
