#pragma once

// Movement and position messages: where objects are and how they move (position events,
// movement events, vector updates), and the player's own reports (jump, move-to-state,
// autonomous position) with the packs they carry. Server messages travel bare on the
// world-objects queue; client messages go out as game actions.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/motion.hpp>
#include <ostrel/protocol/physics_description.hpp>
#include <ostrel/protocol/wire_position.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::protocol {

using primitives::ObjectId;

// The bits of PositionPack::flags.
namespace position_bits {
inline constexpr std::uint32_t kHasVelocity = 0x1;
inline constexpr std::uint32_t kHasPlacementId = 0x2;
inline constexpr std::uint32_t kIsGrounded = 0x4;
inline constexpr std::uint32_t kOrientationHasNoW = 0x8;
inline constexpr std::uint32_t kOrientationHasNoX = 0x10;
inline constexpr std::uint32_t kOrientationHasNoY = 0x20;
inline constexpr std::uint32_t kOrientationHasNoZ = 0x40;
}  // namespace position_bits

// A server position report. The flags word is kept whole; a rotation component whose
// "no" bit is set is not on the wire and reads as the identity's (w 1, x y z 0). The
// pack's size is always a multiple of 4.
struct PositionPack {
  std::uint32_t flags = 0;
  Origin origin;
  Quat orientation;
  std::optional<Vec3> velocity;
  std::optional<std::uint32_t> placement_id;
  std::uint16_t instance_timestamp = 0;
  std::uint16_t position_timestamp = 0;
  std::uint16_t teleport_timestamp = 0;
  std::uint16_t force_position_timestamp = 0;

  static Result<PositionPack> read(Reader& reader);
  // Velocity and placement id must be present exactly when their bits are set.
  Result<void> write(Writer& writer) const;

  bool operator==(const PositionPack&) const = default;
};

// The player's jump, then padding to 4 from the message start.
struct JumpPack {
  float extent = 0;
  Vec3 velocity;
  PositionWire position;
  MoveTimestamps timestamps;

  static Result<JumpPack> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const JumpPack&) const = default;
};

// The player's raw motion and position. The contact byte: bit 0x1 contact, bit 0x2
// longjump_mode; other bits are ignored on reading and written as 0.
struct MoveToStatePack {
  RawMotionState raw_motion_state;
  PositionWire position;
  MoveTimestamps timestamps;
  bool contact = false;
  bool longjump_mode = false;

  static Result<MoveToStatePack> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MoveToStatePack&) const = default;
};

// A position report of the player's own; the contact byte is kept as it is.
struct AutonomousPosition {
  PositionWire position;
  MoveTimestamps timestamps;
  std::uint8_t contact = 0;

  static Result<AutonomousPosition> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AutonomousPosition&) const = default;
};

struct TurnToEventPack {
  float absolute_degrees = 0;
  std::int32_t run = 0;

  static Result<TurnToEventPack> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TurnToEventPack&) const = default;
};

struct MovementPositionEvent {
  static constexpr std::uint32_t OPCODE = 0xF748;
  ObjectId id;
  PositionPack position;

  static Result<MovementPositionEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementPositionEvent&) const = default;
};

// `omega` is the angular velocity.
struct MovementVectorUpdate {
  static constexpr std::uint32_t OPCODE = 0xF74E;
  ObjectId id;
  Vec3 velocity;
  Vec3 omega;
  PhysicsEventStamp timestamps;

  static Result<MovementVectorUpdate> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementVectorUpdate&) const = default;
};

// Decoded for the message log; this client never sends it.
struct MovementDoMovementCommand {
  static constexpr std::uint32_t OPCODE = 0xF61E;
  std::uint32_t motion = 0;
  float speed = 0;
  std::uint32_t hold_key = 0;

  static Result<MovementDoMovementCommand> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementDoMovementCommand&) const = default;
};

// Decoded for the message log; this client never sends it.
struct MovementStopMovementCommand {
  static constexpr std::uint32_t OPCODE = 0xF661;
  std::uint32_t motion = 0;
  std::uint32_t hold_key = 0;

  static Result<MovementStopMovementCommand> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementStopMovementCommand&) const = default;
};

// The movement bytes stay undecoded here; their receiver reads them as a MovementBuffer
// with offsets from 0 (the position pack keeps them 4-aligned) and demands every byte used.
struct MovementPositionAndMovementEvent {
  static constexpr std::uint32_t OPCODE = 0xF619;
  ObjectId id;
  PositionPack position;
  Bytes movement;

  static Result<MovementPositionAndMovementEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementPositionAndMovementEvent&) const = default;
};

struct MovementSetObjectMovement {
  static constexpr std::uint32_t OPCODE = 0xF74C;
  // Where the movement bytes start within the message: opcode, id, instance_sequence.
  static constexpr std::size_t kMovementOffset = 10;
  ObjectId id;
  std::uint16_t instance_sequence = 0;
  Bytes movement;

  // The movement bytes as a MovementBuffer, its padding counted from the message start;
  // a byte left over is TrailingBytes.
  Result<MovementBuffer> decoded_movement() const;

  static Result<MovementSetObjectMovement> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementSetObjectMovement&) const = default;
};

struct MovementJump {
  static constexpr std::uint32_t OPCODE = 0xF61B;
  JumpPack pack;

  static Result<MovementJump> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementJump&) const = default;
};

// Decoded for the message log; this client never sends it.
struct MovementJumpNonAutonomous {
  static constexpr std::uint32_t OPCODE = 0xF7C9;
  float extent = 0;

  static Result<MovementJumpNonAutonomous> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementJumpNonAutonomous&) const = default;
};

struct MovementMoveToState {
  static constexpr std::uint32_t OPCODE = 0xF61C;
  MoveToStatePack pack;

  static Result<MovementMoveToState> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementMoveToState&) const = default;
};

// Decoded for the message log; this client never sends it.
struct MovementTurnToEvent {
  static constexpr std::uint32_t OPCODE = 0xF649;
  TurnToEventPack pack;

  static Result<MovementTurnToEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementTurnToEvent&) const = default;
};

// Decoded for the message log; this client never sends it.
struct MovementAutonomyLevel {
  static constexpr std::uint32_t OPCODE = 0xF752;
  std::uint32_t level = 0;

  static Result<MovementAutonomyLevel> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementAutonomyLevel&) const = default;
};

struct MovementAutonomousPosition {
  static constexpr std::uint32_t OPCODE = 0xF753;
  AutonomousPosition pack;

  static Result<MovementAutonomousPosition> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementAutonomousPosition&) const = default;
};

void write_form(std::string& out, const PositionPack& value);
void write_form(std::string& out, const JumpPack& value);
void write_form(std::string& out, const MoveToStatePack& value);
void write_form(std::string& out, const AutonomousPosition& value);
void write_form(std::string& out, const TurnToEventPack& value);
void write_form(std::string& out, const MovementPositionEvent& value);
void write_form(std::string& out, const MovementVectorUpdate& value);
void write_form(std::string& out, const MovementDoMovementCommand& value);
void write_form(std::string& out, const MovementStopMovementCommand& value);
void write_form(std::string& out, const MovementPositionAndMovementEvent& value);
void write_form(std::string& out, const MovementSetObjectMovement& value);
void write_form(std::string& out, const MovementJump& value);
void write_form(std::string& out, const MovementJumpNonAutonomous& value);
void write_form(std::string& out, const MovementMoveToState& value);
void write_form(std::string& out, const MovementTurnToEvent& value);
void write_form(std::string& out, const MovementAutonomyLevel& value);
void write_form(std::string& out, const MovementAutonomousPosition& value);

}  // namespace ostrel::protocol
