#pragma once

// What a motion driver's hooks and motions tell the runtime (sounds, attacks, emitters,
// finished motions), and the timed value ramps that hooks start.

#include <ostrel/animation/hook.hpp>
#include <ostrel/primitives/time.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace ostrel::animation {

namespace event {
struct Sound {
  DataId sound_id;
  float volume = 0.0F;
  float priority = 0.0F;
  float probability = 0.0F;
  friend constexpr bool operator==(const Sound&, const Sound&) = default;
};
struct SoundTable {
  std::uint32_t sound_type = 0;
  friend constexpr bool operator==(const SoundTable&, const SoundTable&) = default;
};
struct Attack {
  AttackCone cone;
  friend constexpr bool operator==(const Attack&, const Attack&) = default;
};
struct Ethereal {
  bool on = false;
  friend constexpr bool operator==(const Ethereal&, const Ethereal&) = default;
};
struct NoDraw {
  bool on = false;
  friend constexpr bool operator==(const NoDraw&, const NoDraw&) = default;
};
struct SetLight {
  bool on = false;
  friend constexpr bool operator==(const SetLight&, const SetLight&) = default;
};
struct SetOmega {
  Vec3 omega;
  friend constexpr bool operator==(const SetOmega&, const SetOmega&) = default;
};
struct Scale {
  float scale = 0.0F;
  friend constexpr bool operator==(const Scale&, const Scale&) = default;
};
struct CreateParticle {
  bool blocking = false;
  DataId emitter_info_id;
  std::uint32_t part_index = 0;
  Frame offset;
  std::uint32_t emitter_id = 0;
  friend constexpr bool operator==(const CreateParticle&, const CreateParticle&) = default;
};
struct DestroyParticle {
  std::uint32_t emitter_id = 0;
  friend constexpr bool operator==(const DestroyParticle&, const DestroyParticle&) = default;
};
struct StopParticle {
  std::uint32_t emitter_id = 0;
  friend constexpr bool operator==(const StopParticle&, const StopParticle&) = default;
};
struct TextureVelocity {
  float u_speed = 0.0F;
  float v_speed = 0.0F;
  std::optional<std::uint32_t> part_index;
  friend constexpr bool operator==(const TextureVelocity&, const TextureVelocity&) = default;
};
struct DefaultScript {
  std::optional<std::uint32_t> part_index;
  friend constexpr bool operator==(const DefaultScript&, const DefaultScript&) = default;
};
struct CallPes {
  DataId pes;
  float delay = 0.0F;
  friend constexpr bool operator==(const CallPes&, const CallPes&) = default;
};
struct MotionDone {
  bool success = false;
  std::uint32_t motion = 0;
  friend constexpr bool operator==(const MotionDone&, const MotionDone&) = default;
};
struct ReplaceObject {
  std::uint32_t part_index = 0;
  DataId part_id;
  friend constexpr bool operator==(const ReplaceObject&, const ReplaceObject&) = default;
};
}  // namespace event

// The kinds in their numbering: the variant index is the kind.
using AnimEvent =
    std::variant<event::Sound, event::SoundTable, event::Attack, event::Ethereal, event::NoDraw,
                 event::SetLight, event::SetOmega, event::Scale, event::CreateParticle,
                 event::DestroyParticle, event::StopParticle, event::TextureVelocity,
                 event::DefaultScript, event::CallPes, event::MotionDone, event::ReplaceObject>;

void write_form(std::string& out, const AnimEvent& event);

// What a ramp changes.
namespace ramp_kind {
inline constexpr std::uint8_t kScale = 0;
inline constexpr std::uint8_t kTranslucency = 1;
inline constexpr std::uint8_t kPartTranslucency = 2;
inline constexpr std::uint8_t kLuminosity = 3;
inline constexpr std::uint8_t kPartLuminosity = 4;
inline constexpr std::uint8_t kDiffuse = 5;
inline constexpr std::uint8_t kPartDiffuse = 6;
inline constexpr std::uint8_t kDelayedScript = 7;
}  // namespace ramp_kind

// A value ramped over time; for a delayed script call `part` is the script id.
struct FpHook {
  primitives::LocalTime start;
  double duration = 0.0;
  std::uint32_t part = 0;
  float from = 0.0F;
  float to = 0.0F;
  std::uint8_t kind = ramp_kind::kScale;
  friend constexpr bool operator==(const FpHook&, const FpHook&) = default;
};

}  // namespace ostrel::animation
