#pragma once

// Animation hooks: events tied to an animation frame, a setup placement or a moment of a
// physics script. The motion driver runs them (sounds, attacks, part swaps, ramps,
// particles, scripts, lights).

#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/space.hpp>

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace ostrel::animation {

using primitives::DataId;
using primitives::Frame;
using primitives::Vec3;

// The served game's hook types.
namespace hook_kind {
inline constexpr std::uint32_t kNoOp = 0;
inline constexpr std::uint32_t kSound = 1;
inline constexpr std::uint32_t kSoundTable = 2;
inline constexpr std::uint32_t kAttack = 3;
inline constexpr std::uint32_t kAnimationDone = 4;
inline constexpr std::uint32_t kReplaceObject = 5;
inline constexpr std::uint32_t kEthereal = 6;
inline constexpr std::uint32_t kTransparentPart = 7;
inline constexpr std::uint32_t kLuminous = 8;
inline constexpr std::uint32_t kLuminousPart = 9;
inline constexpr std::uint32_t kDiffuse = 10;
inline constexpr std::uint32_t kDiffusePart = 11;
inline constexpr std::uint32_t kScale = 12;
inline constexpr std::uint32_t kCreateParticle = 13;
inline constexpr std::uint32_t kDestroyParticle = 14;
inline constexpr std::uint32_t kStopParticle = 15;
inline constexpr std::uint32_t kNoDraw = 16;
inline constexpr std::uint32_t kDefaultScript = 17;
inline constexpr std::uint32_t kDefaultScriptPart = 18;
inline constexpr std::uint32_t kCallPes = 19;
inline constexpr std::uint32_t kTransparent = 20;
inline constexpr std::uint32_t kSoundTweaked = 21;
inline constexpr std::uint32_t kSetOmega = 22;
inline constexpr std::uint32_t kTextureVelocity = 23;
inline constexpr std::uint32_t kTextureVelocityPart = 24;
inline constexpr std::uint32_t kSetLight = 25;
inline constexpr std::uint32_t kCreateBlockingParticle = 26;
inline constexpr std::uint32_t kLast = 26;
}  // namespace hook_kind

// Payloads, by the hook kinds that carry them.
struct HookNone {
  friend constexpr bool operator==(const HookNone&, const HookNone&) = default;
};
// One word: a sound id (1), a sound type (2), the ethereal (6), no-draw (16) or light (25)
// switch, an emitter id (14, 15) or a part index (18).
struct HookValue {
  std::uint32_t value = 0;
  friend constexpr bool operator==(const HookValue&, const HookValue&) = default;
};
struct AttackCone {  // 3
  std::uint32_t part_index = 0;
  std::array<float, 2> left{};
  std::array<float, 2> right{};
  float radius = 0.0F;
  float height = 0.0F;
  friend constexpr bool operator==(const AttackCone&, const AttackCone&) = default;
};
struct HookReplaceObject {  // 5
  std::uint32_t part_index = 0;
  DataId part_id;
  friend constexpr bool operator==(const HookReplaceObject&, const HookReplaceObject&) = default;
};
struct HookPartRamp {  // 7, 9, 11
  std::uint32_t part = 0;
  float start = 0.0F;
  float end = 0.0F;
  float time = 0.0F;
  friend constexpr bool operator==(const HookPartRamp&, const HookPartRamp&) = default;
};
struct HookRamp {  // 8, 10, 20
  float start = 0.0F;
  float end = 0.0F;
  float time = 0.0F;
  friend constexpr bool operator==(const HookRamp&, const HookRamp&) = default;
};
struct HookScale {  // 12
  float end = 0.0F;
  float time = 0.0F;
  friend constexpr bool operator==(const HookScale&, const HookScale&) = default;
};
struct HookCreateParticle {  // 13, 26
  DataId emitter_info_id;
  std::uint32_t part_index = 0;
  Frame offset;
  std::uint32_t emitter_id = 0;
  friend constexpr bool operator==(const HookCreateParticle&, const HookCreateParticle&) = default;
};
struct HookCallPes {  // 19
  DataId pes;
  float pause = 0.0F;
  friend constexpr bool operator==(const HookCallPes&, const HookCallPes&) = default;
};
struct HookSoundTweaked {  // 21
  DataId sound_id;
  float probability = 0.0F;
  float priority = 0.0F;
  float volume = 0.0F;
  friend constexpr bool operator==(const HookSoundTweaked&, const HookSoundTweaked&) = default;
};
struct HookSetOmega {  // 22
  Vec3 axis;
  friend constexpr bool operator==(const HookSetOmega&, const HookSetOmega&) = default;
};
struct HookTextureVelocity {  // 23
  float u_speed = 0.0F;
  float v_speed = 0.0F;
  friend constexpr bool operator==(const HookTextureVelocity&,
                                   const HookTextureVelocity&) = default;
};
struct HookTextureVelocityPart {  // 24
  std::uint32_t part_index = 0;
  float u_speed = 0.0F;
  float v_speed = 0.0F;
  friend constexpr bool operator==(const HookTextureVelocityPart&,
                                   const HookTextureVelocityPart&) = default;
};

using HookPayload =
    std::variant<HookNone, HookValue, AttackCone, HookReplaceObject, HookPartRamp, HookRamp,
                 HookScale, HookCreateParticle, HookCallPes, HookSoundTweaked, HookSetOmega,
                 HookTextureVelocity, HookTextureVelocityPart>;

// A fixed-size record: the kind first, the direction last (-1 fires only when the frame is
// passed backwards, 0 both ways, 1 only forwards). The payload is the one the kind carries.
struct AnimHook {
  std::uint32_t kind = hook_kind::kNoOp;
  HookPayload payload;
  std::int32_t direction = 0;

  // The hook a sequence adds at the end of an animation: kind 4, nothing else set.
  static AnimHook animation_done() { return AnimHook{hook_kind::kAnimationDone, HookNone{}, 0}; }

  friend bool operator==(const AnimHook&, const AnimHook&) = default;
};

namespace hooks {
// Appends a copy of the hook at the end of the list.
void add_to_list(std::vector<AnimHook>& list, const AnimHook& hook);
}  // namespace hooks

}  // namespace ostrel::animation
