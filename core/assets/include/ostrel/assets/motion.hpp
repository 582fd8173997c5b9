#pragma once

// Motion tables (which animation plays for each style and motion, and how motions link),
// physics scripts (timed hook lists played as one effect) and the tables that pick a
// physics script by type and modifier.

#include <ostrel/assets/decode.hpp>
#include <ostrel/assets/hook.hpp>
#include <ostrel/assets/records.hpp>
#include <ostrel/primitives/space.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::assets {

inline constexpr std::uint8_t kMotionHasVelocity = 0x1;
inline constexpr std::uint8_t kMotionHasOmega = 0x2;

struct MotionData {
  std::uint32_t key = 0;
  std::uint8_t bitfield = 0;
  std::uint8_t flags = 0;
  std::vector<records::AnimData> anims;
  std::optional<primitives::Vec3> velocity;
  std::optional<primitives::Vec3> omega;

  // Key, animation count (one byte), bitfield, flags, alignment to 4, the animations, then
  // the vectors the flags announce.
  static AssetResult<MotionData> decode(dat::Cursor& cursor);
  friend bool operator==(const MotionData&, const MotionData&) = default;
};

struct MotionTable : Decode<MotionTable> {
  DataId id;
  std::uint32_t default_style = 0;
  std::map<std::uint32_t, std::uint32_t> style_defaults;
  std::vector<MotionData> cycles;
  std::vector<MotionData> modifiers;
  std::map<std::uint32_t, std::vector<MotionData>> links;

  static AssetResult<MotionTable> decode(dat::Cursor& cursor);
  friend bool operator==(const MotionTable&, const MotionTable&) = default;
};

struct ScriptStep {
  double start_time = 0.0;
  AnimHook hook;
  friend bool operator==(const ScriptStep&, const ScriptStep&) = default;
};

struct PhysicsScript : Decode<PhysicsScript> {
  DataId id;
  std::vector<ScriptStep> script_data;

  static AssetResult<PhysicsScript> decode(dat::Cursor& cursor);
  friend bool operator==(const PhysicsScript&, const PhysicsScript&) = default;
};

struct PhysicsScriptTable : Decode<PhysicsScriptTable> {
  DataId id;
  // A script type listed twice keeps its first list.
  std::map<std::uint32_t, std::vector<records::ScriptAndMod>> script_table;

  static AssetResult<PhysicsScriptTable> decode(dat::Cursor& cursor);
  friend bool operator==(const PhysicsScriptTable&, const PhysicsScriptTable&) = default;
};

void write_form(std::string& out, const MotionData& value);
void write_form(std::string& out, const MotionTable& value);
void write_form(std::string& out, const ScriptStep& value);
void write_form(std::string& out, const PhysicsScript& value);
void write_form(std::string& out, const PhysicsScriptTable& value);

}  // namespace ostrel::assets
