#include <ostrel/protocol/movement_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;
namespace pb = position_bits;

namespace {

constexpr std::uint8_t kContact = 0x1;
constexpr std::uint8_t kLongjumpMode = 0x2;

Result<void> read_component(Reader& reader, std::uint32_t flags, std::uint32_t absent_bit,
                            float& component) {
  if ((flags & absent_bit) != 0) {
    return {};
  }
  return fields::get(reader, component);
}

Bytes copy_rest(Reader& reader) {
  const ByteView rest = reader.rest();
  return Bytes(rest.begin(), rest.end());
}

}  // namespace

Result<PositionPack> PositionPack::read(Reader& reader) {
  PositionPack pack;
  OSTREL_TRY_VOID(fields::get_all(reader, pack.flags, pack.origin));
  // Components left off the wire keep the identity rotation's values.
  pack.orientation = Quat{};
  OSTREL_TRY_VOID(read_component(reader, pack.flags, pb::kOrientationHasNoW, pack.orientation.w));
  OSTREL_TRY_VOID(read_component(reader, pack.flags, pb::kOrientationHasNoX, pack.orientation.x));
  OSTREL_TRY_VOID(read_component(reader, pack.flags, pb::kOrientationHasNoY, pack.orientation.y));
  OSTREL_TRY_VOID(read_component(reader, pack.flags, pb::kOrientationHasNoZ, pack.orientation.z));
  if ((pack.flags & pb::kHasVelocity) != 0) {
    pack.velocity.emplace();
    OSTREL_TRY_VOID(fields::get(reader, *pack.velocity));
  }
  if ((pack.flags & pb::kHasPlacementId) != 0) {
    pack.placement_id.emplace();
    OSTREL_TRY_VOID(fields::get(reader, *pack.placement_id));
  }
  OSTREL_TRY_VOID(fields::get_all(reader, pack.instance_timestamp, pack.position_timestamp,
                                  pack.teleport_timestamp, pack.force_position_timestamp));
  return pack;
}

Result<void> PositionPack::write(Writer& writer) const {
  if (velocity.has_value() != ((flags & pb::kHasVelocity) != 0)) {
    return std::unexpected(
        MessageError::unencodable("position velocity", "presence must match flag 0x01"));
  }
  if (placement_id.has_value() != ((flags & pb::kHasPlacementId) != 0)) {
    return std::unexpected(
        MessageError::unencodable("position placement id", "presence must match flag 0x02"));
  }
  writer.u32(flags);
  origin.write(writer);
  const std::pair<std::uint32_t, float> components[] = {{pb::kOrientationHasNoW, orientation.w},
                                                        {pb::kOrientationHasNoX, orientation.x},
                                                        {pb::kOrientationHasNoY, orientation.y},
                                                        {pb::kOrientationHasNoZ, orientation.z}};
  for (const auto& [absent_bit, value] : components) {
    if ((flags & absent_bit) == 0) {
      writer.f32(value);
    }
  }
  if (velocity) {
    velocity->write(writer);
  }
  if (placement_id) {
    writer.u32(*placement_id);
  }
  return fields::put_all(writer, instance_timestamp, position_timestamp, teleport_timestamp,
                         force_position_timestamp);
}

Result<JumpPack> JumpPack::read(Reader& reader) {
  JumpPack pack;
  OSTREL_TRY_VOID(
      fields::get_all(reader, pack.extent, pack.velocity, pack.position, pack.timestamps));
  OSTREL_TRY_VOID(reader.align4());
  return pack;
}
Result<void> JumpPack::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, extent, velocity, position, timestamps));
  writer.align4();
  return {};
}

Result<MoveToStatePack> MoveToStatePack::read(Reader& reader) {
  MoveToStatePack pack;
  std::uint8_t contact_byte = 0;
  OSTREL_TRY_VOID(
      fields::get_all(reader, pack.raw_motion_state, pack.position, pack.timestamps, contact_byte));
  pack.contact = (contact_byte & kContact) != 0;
  pack.longjump_mode = (contact_byte & kLongjumpMode) != 0;
  OSTREL_TRY_VOID(reader.align4());
  return pack;
}
Result<void> MoveToStatePack::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, raw_motion_state, position, timestamps));
  writer.u8(
      static_cast<std::uint8_t>((contact ? kContact : 0) | (longjump_mode ? kLongjumpMode : 0)));
  writer.align4();
  return {};
}

Result<AutonomousPosition> AutonomousPosition::read(Reader& reader) {
  AutonomousPosition pack;
  OSTREL_TRY_VOID(fields::get_all(reader, pack.position, pack.timestamps, pack.contact));
  OSTREL_TRY_VOID(reader.align4());
  return pack;
}
Result<void> AutonomousPosition::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, position, timestamps, contact));
  writer.align4();
  return {};
}

Result<TurnToEventPack> TurnToEventPack::read(Reader& reader) {
  return fields::read_as<TurnToEventPack>(
      reader, [](TurnToEventPack& m) { return std::tie(m.absolute_degrees, m.run); });
}
Result<void> TurnToEventPack::write(Writer& writer) const {
  return fields::put_all(writer, absolute_degrees, run);
}

Result<MovementPositionEvent> MovementPositionEvent::read(Reader& reader) {
  return fields::read_as<MovementPositionEvent>(
      reader, [](MovementPositionEvent& m) { return std::tie(m.id, m.position); });
}
Result<void> MovementPositionEvent::write(Writer& writer) const {
  return fields::put_all(writer, id, position);
}

Result<MovementVectorUpdate> MovementVectorUpdate::read(Reader& reader) {
  return fields::read_as<MovementVectorUpdate>(reader, [](MovementVectorUpdate& m) {
    return std::tie(m.id, m.velocity, m.omega, m.timestamps);
  });
}
Result<void> MovementVectorUpdate::write(Writer& writer) const {
  return fields::put_all(writer, id, velocity, omega, timestamps);
}

Result<MovementDoMovementCommand> MovementDoMovementCommand::read(Reader& reader) {
  return fields::read_as<MovementDoMovementCommand>(
      reader, [](MovementDoMovementCommand& m) { return std::tie(m.motion, m.speed, m.hold_key); });
}
Result<void> MovementDoMovementCommand::write(Writer& writer) const {
  return fields::put_all(writer, motion, speed, hold_key);
}

Result<MovementStopMovementCommand> MovementStopMovementCommand::read(Reader& reader) {
  return fields::read_as<MovementStopMovementCommand>(
      reader, [](MovementStopMovementCommand& m) { return std::tie(m.motion, m.hold_key); });
}
Result<void> MovementStopMovementCommand::write(Writer& writer) const {
  return fields::put_all(writer, motion, hold_key);
}

void write_form(std::string& out, const TurnToEventPack& v) {
  RecordForm(out, "TurnToEventPack")
      .field("absolute_degrees", v.absolute_degrees)
      .field("run", v.run)
      .end();
}

void write_form(std::string& out, const MovementPositionEvent& v) {
  RecordForm(out, "MovementPositionEvent").field("id", v.id).field("position", v.position).end();
}

void write_form(std::string& out, const MovementVectorUpdate& v) {
  RecordForm(out, "MovementVectorUpdate")
      .field("id", v.id)
      .field("velocity", v.velocity)
      .field("omega", v.omega)
      .field("timestamps", v.timestamps)
      .end();
}

void write_form(std::string& out, const MovementDoMovementCommand& v) {
  RecordForm(out, "MovementDoMovementCommand")
      .field("motion", v.motion)
      .field("speed", v.speed)
      .field("hold_key", v.hold_key)
      .end();
}

void write_form(std::string& out, const MovementStopMovementCommand& v) {
  RecordForm(out, "MovementStopMovementCommand")
      .field("motion", v.motion)
      .field("hold_key", v.hold_key)
      .end();
}
Result<MovementPositionAndMovementEvent> MovementPositionAndMovementEvent::read(Reader& reader) {
  MovementPositionAndMovementEvent message;
  OSTREL_TRY_VOID(fields::get_all(reader, message.id, message.position));
  message.movement = copy_rest(reader);
  return message;
}
Result<void> MovementPositionAndMovementEvent::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, id, position));
  writer.bytes(movement);
  return {};
}

Result<MovementBuffer> MovementSetObjectMovement::decoded_movement() const {
  Reader reader(movement, kMovementOffset);
  auto buffer = MovementBuffer::read(reader);
  OSTREL_TRY_VOID(buffer);
  if (!reader.at_end()) {
    return std::unexpected(MessageError::trailing_bytes(reader.remaining()));
  }
  return buffer;
}
Result<MovementSetObjectMovement> MovementSetObjectMovement::read(Reader& reader) {
  MovementSetObjectMovement message;
  OSTREL_TRY_VOID(fields::get_all(reader, message.id, message.instance_sequence));
  message.movement = copy_rest(reader);
  return message;
}
Result<void> MovementSetObjectMovement::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, id, instance_sequence));
  writer.bytes(movement);
  return {};
}

Result<MovementJump> MovementJump::read(Reader& reader) {
  return fields::read_as<MovementJump>(reader, [](MovementJump& m) { return std::tie(m.pack); });
}
Result<void> MovementJump::write(Writer& writer) const {
  return pack.write(writer);
}

Result<MovementJumpNonAutonomous> MovementJumpNonAutonomous::read(Reader& reader) {
  MovementJumpNonAutonomous message;
  OSTREL_TRY_VOID(fields::get(reader, message.extent));
  OSTREL_TRY_VOID(reader.align4());
  return message;
}
Result<void> MovementJumpNonAutonomous::write(Writer& writer) const {
  writer.f32(extent);
  writer.align4();
  return {};
}

Result<MovementMoveToState> MovementMoveToState::read(Reader& reader) {
  return fields::read_as<MovementMoveToState>(
      reader, [](MovementMoveToState& m) { return std::tie(m.pack); });
}
Result<void> MovementMoveToState::write(Writer& writer) const {
  return pack.write(writer);
}

Result<MovementTurnToEvent> MovementTurnToEvent::read(Reader& reader) {
  return fields::read_as<MovementTurnToEvent>(
      reader, [](MovementTurnToEvent& m) { return std::tie(m.pack); });
}
Result<void> MovementTurnToEvent::write(Writer& writer) const {
  return pack.write(writer);
}

Result<MovementAutonomyLevel> MovementAutonomyLevel::read(Reader& reader) {
  MovementAutonomyLevel message;
  OSTREL_TRY_VOID(fields::get(reader, message.level));
  OSTREL_TRY_VOID(reader.align4());
  return message;
}
Result<void> MovementAutonomyLevel::write(Writer& writer) const {
  writer.u32(level);
  writer.align4();
  return {};
}

Result<MovementAutonomousPosition> MovementAutonomousPosition::read(Reader& reader) {
  return fields::read_as<MovementAutonomousPosition>(
      reader, [](MovementAutonomousPosition& m) { return std::tie(m.pack); });
}
Result<void> MovementAutonomousPosition::write(Writer& writer) const {
  return pack.write(writer);
}

void write_form(std::string& out, const PositionPack& v) {
  RecordForm(out, "PositionPack")
      .field("flags", v.flags)
      .field("origin", v.origin)
      .field("orientation", v.orientation)
      .field("velocity", v.velocity)
      .field("placement_id", v.placement_id)
      .field("instance_timestamp", v.instance_timestamp)
      .field("position_timestamp", v.position_timestamp)
      .field("teleport_timestamp", v.teleport_timestamp)
      .field("force_position_timestamp", v.force_position_timestamp)
      .end();
}

void write_form(std::string& out, const JumpPack& v) {
  RecordForm(out, "JumpPack")
      .field("extent", v.extent)
      .field("velocity", v.velocity)
      .field("position", v.position)
      .field("timestamps", v.timestamps)
      .end();
}

void write_form(std::string& out, const MoveToStatePack& v) {
  RecordForm(out, "MoveToStatePack")
      .field("raw_motion_state", v.raw_motion_state)
      .field("position", v.position)
      .field("timestamps", v.timestamps)
      .field("contact", v.contact)
      .field("longjump_mode", v.longjump_mode)
      .end();
}

void write_form(std::string& out, const AutonomousPosition& v) {
  RecordForm(out, "AutonomousPosition")
      .field("position", v.position)
      .field("timestamps", v.timestamps)
      .field("contact", v.contact)
      .end();
}

void write_form(std::string& out, const MovementPositionAndMovementEvent& v) {
  RecordForm(out, "MovementPositionAndMovementEvent")
      .field("id", v.id)
      .field("position", v.position)
      .field("movement", v.movement)
      .end();
}

void write_form(std::string& out, const MovementSetObjectMovement& v) {
  RecordForm(out, "MovementSetObjectMovement")
      .field("id", v.id)
      .field("instance_sequence", v.instance_sequence)
      .field("movement", v.movement)
      .end();
}

void write_form(std::string& out, const MovementJump& v) {
  primitives::write_wrapped(out, "MovementJump", v.pack);
}

void write_form(std::string& out, const MovementJumpNonAutonomous& v) {
  RecordForm(out, "MovementJumpNonAutonomous").field("extent", v.extent).end();
}

void write_form(std::string& out, const MovementMoveToState& v) {
  primitives::write_wrapped(out, "MovementMoveToState", v.pack);
}

void write_form(std::string& out, const MovementTurnToEvent& v) {
  primitives::write_wrapped(out, "MovementTurnToEvent", v.pack);
}

void write_form(std::string& out, const MovementAutonomyLevel& v) {
  RecordForm(out, "MovementAutonomyLevel").field("level", v.level).end();
}

void write_form(std::string& out, const MovementAutonomousPosition& v) {
  primitives::write_wrapped(out, "MovementAutonomousPosition", v.pack);
}

}  // namespace ostrel::protocol
