#pragma once

// Small records shared by several decoders: a setup's holding locations and lights, a
// motion's animation ranges, a degrade level, a script choice, and the payloads of the
// animation hooks. Each is stored in the payload in the order of its fields.

#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/ids.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace ostrel::assets::records {

using primitives::DataId;
using primitives::Frame;

struct LocationEntry {
  std::uint32_t part_id = 0;
  Frame frame;
  friend bool operator==(const LocationEntry&, const LocationEntry&) = default;
};

struct LightInfo {
  Frame frame;
  std::uint32_t color_argb = 0;
  float intensity = 0.0F;
  float falloff = 0.0F;
  float cone_angle = 0.0F;
  friend bool operator==(const LightInfo&, const LightInfo&) = default;
};

// 16 bytes stored.
struct AnimData {
  DataId anim_id;
  std::int32_t low_frame = 0;
  std::int32_t high_frame = 0;
  float framerate = 0.0F;
  friend bool operator==(const AnimData&, const AnimData&) = default;
};

// 20 bytes stored.
struct GfxObjInfo {
  DataId gfxobj_id;
  std::int32_t degrade_mode = 0;
  float min_dist = 0.0F;
  float ideal_dist = 0.0F;
  float max_dist = 0.0F;
  friend bool operator==(const GfxObjInfo&, const GfxObjInfo&) = default;
};

// 8 bytes stored.
struct ScriptAndMod {
  float modifier = 0.0F;
  DataId script_id;
  friend bool operator==(const ScriptAndMod&, const ScriptAndMod&) = default;
};

void write_form(std::string& out, const LocationEntry& value);
void write_form(std::string& out, const LightInfo& value);
void write_form(std::string& out, const AnimData& value);
void write_form(std::string& out, const GfxObjInfo& value);
void write_form(std::string& out, const ScriptAndMod& value);

namespace hook {

struct AttackCone {
  std::uint32_t part_index = 0;
  std::array<float, 2> left{};
  std::array<float, 2> right{};
  float radius = 0.0F;
  float height = 0.0F;
  friend bool operator==(const AttackCone&, const AttackCone&) = default;
};

struct HookPartRamp {
  std::uint32_t part = 0;
  float start = 0.0F;
  float end = 0.0F;
  float time = 0.0F;
  friend bool operator==(const HookPartRamp&, const HookPartRamp&) = default;
};

struct HookRamp {
  float start = 0.0F;
  float end = 0.0F;
  float time = 0.0F;
  friend bool operator==(const HookRamp&, const HookRamp&) = default;
};

struct HookScale {
  float end = 0.0F;
  float time = 0.0F;
  friend bool operator==(const HookScale&, const HookScale&) = default;
};

struct HookCreateParticle {
  DataId emitter_info_id;
  std::uint32_t part_index = 0;
  Frame offset;
  std::uint32_t emitter_id = 0;
  friend bool operator==(const HookCreateParticle&, const HookCreateParticle&) = default;
};

struct HookCallPes {
  DataId pes;
  float pause = 0.0F;
  friend bool operator==(const HookCallPes&, const HookCallPes&) = default;
};

struct HookSoundTweaked {
  DataId sound_id;
  float probability = 0.0F;
  float priority = 0.0F;
  float volume = 0.0F;
  friend bool operator==(const HookSoundTweaked&, const HookSoundTweaked&) = default;
};

struct HookTextureVelocity {
  float u_speed = 0.0F;
  float v_speed = 0.0F;
  friend bool operator==(const HookTextureVelocity&, const HookTextureVelocity&) = default;
};

struct HookTextureVelocityPart {
  std::uint32_t part_index = 0;
  float u_speed = 0.0F;
  float v_speed = 0.0F;
  friend bool operator==(const HookTextureVelocityPart&, const HookTextureVelocityPart&) = default;
};

void write_form(std::string& out, const AttackCone& value);
void write_form(std::string& out, const HookPartRamp& value);
void write_form(std::string& out, const HookRamp& value);
void write_form(std::string& out, const HookScale& value);
void write_form(std::string& out, const HookCreateParticle& value);
void write_form(std::string& out, const HookCallPes& value);
void write_form(std::string& out, const HookSoundTweaked& value);
void write_form(std::string& out, const HookTextureVelocity& value);
void write_form(std::string& out, const HookTextureVelocityPart& value);

}  // namespace hook

}  // namespace ostrel::assets::records
