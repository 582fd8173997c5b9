#pragma once

// PhysicsDesc: an object as the physics and animation layers see it. A flags word selects
// the optional fields, which travel in a fixed order that is not the order of the bits. The
// flags word is kept as received and written back as held, never recomputed.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/wire_position.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

// The bits of PhysicsDesc::bitfield that announce a field. 0x400 and every bit from
// 0x80000 up carry none: they stay in the word and nothing is read for them.
namespace physics_bits {
inline constexpr std::uint32_t kSetup = 0x00000001;
inline constexpr std::uint32_t kMtable = 0x00000002;
inline constexpr std::uint32_t kVelocity = 0x00000004;
inline constexpr std::uint32_t kAcceleration = 0x00000008;
inline constexpr std::uint32_t kOmega = 0x00000010;
inline constexpr std::uint32_t kParent = 0x00000020;
inline constexpr std::uint32_t kChildren = 0x00000040;
inline constexpr std::uint32_t kObjectScale = 0x00000080;
inline constexpr std::uint32_t kFriction = 0x00000100;
inline constexpr std::uint32_t kElasticity = 0x00000200;
inline constexpr std::uint32_t kStable = 0x00000800;
inline constexpr std::uint32_t kPhstable = 0x00001000;
inline constexpr std::uint32_t kDefaultScript = 0x00002000;
inline constexpr std::uint32_t kDefaultScriptIntensity = 0x00004000;
inline constexpr std::uint32_t kPosition = 0x00008000;
inline constexpr std::uint32_t kMovement = 0x00010000;
inline constexpr std::uint32_t kAnimationFrame = 0x00020000;
inline constexpr std::uint32_t kTranslucency = 0x00040000;
}  // namespace physics_bits

struct ChildLink {
  ObjectId child_id;
  std::uint32_t location_id = 0;

  bool operator==(const ChildLink&) const = default;
};

// The nine sequence stamps of an object's updates, 18 bytes, no alignment of their own.
struct PhysicsTimestamps {
  std::uint16_t position = 0;
  std::uint16_t movement = 0;
  std::uint16_t state = 0;
  std::uint16_t vector = 0;
  std::uint16_t teleport = 0;
  std::uint16_t server_controlled_move = 0;
  std::uint16_t force_position = 0;
  std::uint16_t objdesc = 0;
  std::uint16_t instance = 0;

  static Result<PhysicsTimestamps> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const PhysicsTimestamps&) const = default;
};

// The stamp pair of the single-purpose object events: instance, event, then align4.
struct PhysicsEventStamp {
  std::uint16_t instance = 0;
  std::uint16_t event = 0;

  static Result<PhysicsEventStamp> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const PhysicsEventStamp&) const = default;
};

struct PhysicsDesc {
  std::uint32_t bitfield = 0;
  std::uint32_t state = 0;
  // The embedded movement state's bytes (a movement body, decoded by the consumer) and the
  // word that follows them; a length of 0 carries no bytes and no word.
  std::optional<std::pair<Bytes, std::uint32_t>> movement;
  std::optional<std::uint32_t> animframe_id;
  std::optional<PositionWire> position;
  std::optional<std::uint32_t> mtable_id;
  std::optional<std::uint32_t> stable_id;
  std::optional<std::uint32_t> phstable_id;
  std::optional<std::uint32_t> setup_id;
  // The holder and the location id on it.
  std::optional<std::pair<ObjectId, std::uint32_t>> parent;
  std::optional<std::vector<ChildLink>> children;
  std::optional<float> object_scale;
  std::optional<float> friction;
  std::optional<float> elasticity;
  std::optional<float> translucency;
  std::optional<Vec3> velocity;
  std::optional<Vec3> acceleration;
  std::optional<Vec3> omega;
  std::optional<std::uint32_t> default_script;
  std::optional<float> default_script_intensity;
  PhysicsTimestamps timestamps;

  static Result<PhysicsDesc> read(Reader& reader);
  // Emits each present field in wire order whatever the bits say, so a record built in
  // code must set its bits to match. A present movement state wins over animframe_id: the
  // wire never carries both.
  Result<void> write(Writer& writer) const;

  bool operator==(const PhysicsDesc&) const = default;
};

void write_form(std::string& out, const ChildLink& value);
void write_form(std::string& out, const PhysicsTimestamps& value);
void write_form(std::string& out, const PhysicsEventStamp& value);
void write_form(std::string& out, const PhysicsDesc& value);

}  // namespace ostrel::protocol
