#include <ostrel/protocol/motion.hpp>

#include <ostrel/primitives/try.hpp>

#include <array>

namespace ostrel::protocol {

using primitives::RecordForm;

namespace {

constexpr std::size_t kMaxActions = 31;

template <class T>
Result<void> read_if(Reader& reader, std::uint32_t flags, std::uint32_t bit,
                     std::optional<T>& target) {
  if ((flags & bit) == 0) {
    return {};
  }
  if constexpr (std::same_as<T, std::uint32_t>) {
    target = OSTREL_TRY(reader.u32());
  } else if constexpr (std::same_as<T, std::uint16_t>) {
    target = OSTREL_TRY(reader.u16());
  } else {
    target = OSTREL_TRY(reader.f32());
  }
  return {};
}

template <class T>
void write_if(Writer& writer, const std::optional<T>& value) {
  if (!value) {
    return;
  }
  if constexpr (std::same_as<T, std::uint32_t>) {
    writer.u32(*value);
  } else if constexpr (std::same_as<T, std::uint16_t>) {
    writer.u16(*value);
  } else {
    writer.f32(*value);
  }
}

Result<std::vector<MotionAction>> read_actions(Reader& reader, std::uint32_t count) {
  // At most 31 by the five bits of the count, so the room taken is small whatever comes.
  std::vector<MotionAction> actions;
  actions.reserve(reader.reservation<MotionAction>(count, 8));
  for (std::uint32_t i = 0; i < count; ++i) {
    MotionAction action;
    action = OSTREL_TRY(MotionAction::read(reader));
    actions.push_back(action);
  }
  return actions;
}

}  // namespace

Result<MotionAction> MotionAction::read(Reader& reader) {
  MotionAction action;
  action.command_index = OSTREL_TRY(reader.u16());
  action.stamp_and_autonomy = OSTREL_TRY(reader.u16());
  action.speed = OSTREL_TRY(reader.f32());
  return action;
}

void MotionAction::write(Writer& writer) const {
  writer.u16(command_index);
  writer.u16(stamp_and_autonomy);
  writer.f32(speed);
}

Result<RawMotionState> RawMotionState::read(Reader& reader) {
  RawMotionState s;
  std::uint32_t flags = 0;
  flags = OSTREL_TRY(reader.u32());
  OSTREL_TRY_VOID(read_if(reader, flags, 0x001, s.current_holdkey));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x002, s.current_style));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x004, s.forward_command));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x008, s.forward_holdkey));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x010, s.forward_speed));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x020, s.sidestep_command));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x040, s.sidestep_holdkey));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x080, s.sidestep_speed));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x100, s.turn_command));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x200, s.turn_holdkey));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x400, s.turn_speed));
  s.actions = OSTREL_TRY(read_actions(reader, (flags >> 11) & 0x1F));
  return s;
}

Result<void> RawMotionState::write(Writer& writer) const {
  if (actions.size() > kMaxActions) {
    return std::unexpected(MessageError::unencodable(
        "raw motion actions", "the count is five bits, so at most 31 actions"));
  }
  const std::array<bool, 11> present = {
      current_holdkey.has_value(),  current_style.has_value(),  forward_command.has_value(),
      forward_holdkey.has_value(),  forward_speed.has_value(),  sidestep_command.has_value(),
      sidestep_holdkey.has_value(), sidestep_speed.has_value(), turn_command.has_value(),
      turn_holdkey.has_value(),     turn_speed.has_value(),
  };
  std::uint32_t flags = static_cast<std::uint32_t>(actions.size()) << 11;
  for (std::size_t bit = 0; bit < present.size(); ++bit) {
    if (present[bit]) {
      flags |= 1u << bit;
    }
  }
  writer.u32(flags);
  write_if(writer, current_holdkey);
  write_if(writer, current_style);
  write_if(writer, forward_command);
  write_if(writer, forward_holdkey);
  write_if(writer, forward_speed);
  write_if(writer, sidestep_command);
  write_if(writer, sidestep_holdkey);
  write_if(writer, sidestep_speed);
  write_if(writer, turn_command);
  write_if(writer, turn_holdkey);
  write_if(writer, turn_speed);
  for (const MotionAction& action : actions) {
    action.write(writer);
  }
  return {};
}

Result<InterpretedMotionState> InterpretedMotionState::read(Reader& reader) {
  InterpretedMotionState s;
  std::uint32_t flags = 0;
  flags = OSTREL_TRY(reader.u32());
  // The 16-bit commands first, then the speeds: not the order of the bits.
  OSTREL_TRY_VOID(read_if(reader, flags, 0x01, s.current_style));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x02, s.forward_command));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x08, s.sidestep_command));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x20, s.turn_command));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x04, s.forward_speed));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x10, s.sidestep_speed));
  OSTREL_TRY_VOID(read_if(reader, flags, 0x40, s.turn_speed));
  s.actions = OSTREL_TRY(read_actions(reader, (flags >> 7) & 0x1F));
  OSTREL_TRY_VOID(reader.align4());
  return s;
}

Result<void> InterpretedMotionState::write(Writer& writer) const {
  if (actions.size() > kMaxActions) {
    return std::unexpected(MessageError::unencodable(
        "interpreted motion actions", "the count is five bits, so at most 31 actions"));
  }
  std::uint32_t flags = static_cast<std::uint32_t>(actions.size()) << 7;
  flags |= current_style ? 0x01u : 0u;
  flags |= forward_command ? 0x02u : 0u;
  flags |= forward_speed ? 0x04u : 0u;
  flags |= sidestep_command ? 0x08u : 0u;
  flags |= sidestep_speed ? 0x10u : 0u;
  flags |= turn_command ? 0x20u : 0u;
  flags |= turn_speed ? 0x40u : 0u;
  writer.u32(flags);
  write_if(writer, current_style);
  write_if(writer, forward_command);
  write_if(writer, sidestep_command);
  write_if(writer, turn_command);
  write_if(writer, forward_speed);
  write_if(writer, sidestep_speed);
  write_if(writer, turn_speed);
  for (const MotionAction& action : actions) {
    action.write(writer);
  }
  writer.align4();
  return {};
}

Result<MoveTimestamps> MoveTimestamps::read(Reader& reader) {
  MoveTimestamps t;
  t.instance = OSTREL_TRY(reader.u16());
  t.server_control = OSTREL_TRY(reader.u16());
  t.teleport = OSTREL_TRY(reader.u16());
  t.force_position = OSTREL_TRY(reader.u16());
  return t;
}

void MoveTimestamps::write(Writer& writer) const {
  writer.u16(instance);
  writer.u16(server_control);
  writer.u16(teleport);
  writer.u16(force_position);
}

Result<MovementParameters> MovementParameters::unpack_net(Reader& reader, std::size_t wire_size) {
  MovementParameters p;
  if (wire_size == kTurnWireSize) {
    p.form = Form::Turn;
    p.bitfield = OSTREL_TRY(reader.u32());
    p.speed = OSTREL_TRY(reader.f32());
    p.desired_heading = OSTREL_TRY(reader.f32());
    return p;
  }
  if (wire_size != kFullWireSize) {
    return std::unexpected(MessageError::invalid_value("movement-parameter wire size", wire_size));
  }
  p.form = Form::Full;
  p.bitfield = OSTREL_TRY(reader.u32());
  p.distance_to_object = OSTREL_TRY(reader.f32());
  p.min_distance = OSTREL_TRY(reader.f32());
  p.fail_distance = OSTREL_TRY(reader.f32());
  p.speed = OSTREL_TRY(reader.f32());
  p.walk_run_threshold = OSTREL_TRY(reader.f32());
  p.desired_heading = OSTREL_TRY(reader.f32());
  return p;
}

void MovementParameters::write(Writer& writer) const {
  writer.u32(bitfield);
  if (form == Form::Turn) {
    writer.f32(speed);
    writer.f32(desired_heading);
    return;
  }
  writer.f32(distance_to_object);
  writer.f32(min_distance);
  writer.f32(fail_distance);
  writer.f32(speed);
  writer.f32(walk_run_threshold);
  writer.f32(desired_heading);
}

Result<MovementBody> MovementBody::read(Reader& reader) {
  MovementBody body;
  body.movement_type = OSTREL_TRY(reader.u8());
  body.option_flags = OSTREL_TRY(reader.u8());
  body.style = OSTREL_TRY(reader.u16());
  if (body.movement_type == kMovementTypeInterpreted) {
    body.interpreted = OSTREL_TRY(InterpretedMotionState::read(reader));
    if ((body.option_flags & kStickToObject) != 0) {
      std::uint32_t sticky = 0;
      sticky = OSTREL_TRY(reader.u32());
      body.sticky_object = ObjectId{sticky};
    }
    return body;
  }
  // Kept whole and undecoded: the type is examined only when a receiver asks.
  const ByteView rest = reader.rest();
  body.move_to_bytes.assign(rest.begin(), rest.end());
  return body;
}

Result<MovementBody> MovementBody::read_detached(ByteView bytes) {
  Reader reader(bytes, 0);
  Result<MovementBody> body = read(reader);
  if (body && !reader.at_end()) {
    return std::unexpected(MessageError::trailing_bytes(reader.remaining()));
  }
  return body;
}

Result<void> MovementBody::write(Writer& writer) const {
  writer.u8(movement_type);
  writer.u8(option_flags);
  writer.u16(style);
  if (interpreted) {
    OSTREL_TRY_VOID(interpreted->write(writer));
  }
  if (sticky_object) {
    writer.u32(sticky_object->value);
  }
  writer.bytes(move_to_bytes);
  return {};
}

namespace {

Result<MoveTo> read_move_to(Reader& reader, std::uint8_t type) {
  switch (type) {
    case kMovementTypeMoveToObject: {
      MoveToObject m;
      m.object.value = OSTREL_TRY(reader.u32());
      m.target = OSTREL_TRY(Origin::read(reader));
      m.params =
          OSTREL_TRY(MovementParameters::unpack_net(reader, MovementParameters::kFullWireSize));
      m.run_rate = OSTREL_TRY(reader.f32());
      return m;
    }
    case kMovementTypeMoveToPosition: {
      MoveToPosition m;
      m.target = OSTREL_TRY(Origin::read(reader));
      m.params =
          OSTREL_TRY(MovementParameters::unpack_net(reader, MovementParameters::kFullWireSize));
      m.run_rate = OSTREL_TRY(reader.f32());
      return m;
    }
    case kMovementTypeTurnToObject: {
      TurnToObject m;
      m.object.value = OSTREL_TRY(reader.u32());
      m.heading = OSTREL_TRY(reader.f32());
      m.params =
          OSTREL_TRY(MovementParameters::unpack_net(reader, MovementParameters::kTurnWireSize));
      return m;
    }
    case kMovementTypeTurnToPosition: {
      TurnToPosition m;
      m.params.form = MovementParameters::Form::Turn;
      m.params.bitfield = OSTREL_TRY(reader.u32());
      m.params.speed = OSTREL_TRY(reader.f32());
      m.params.desired_heading = OSTREL_TRY(reader.f32());
      return m;
    }
    default:
      return std::unexpected(MessageError::invalid_value("MovementBody::movement_type", type));
  }
}

}  // namespace

Result<std::optional<MoveTo>> MovementBody::decode_move_to() const {
  if (movement_type == kMovementTypeInterpreted) {
    return std::optional<MoveTo>{};
  }
  Reader reader(move_to_bytes, 0);
  auto move_to = OSTREL_TRY(read_move_to(reader, movement_type));
  if (!reader.at_end()) {
    return std::unexpected(MessageError::trailing_bytes(reader.remaining()));
  }
  return std::optional<MoveTo>(std::move(move_to));
}

Result<MovementBuffer> MovementBuffer::read(Reader& reader) {
  MovementBuffer buffer;
  buffer.movement_timestamp = OSTREL_TRY(reader.u16());
  buffer.server_control_timestamp = OSTREL_TRY(reader.u16());
  std::uint8_t autonomous = 0;
  autonomous = OSTREL_TRY(reader.u8());
  buffer.autonomous = autonomous != 0;
  OSTREL_TRY_VOID(reader.align4());
  buffer.body = OSTREL_TRY(MovementBody::read(reader));
  return buffer;
}

Result<void> MovementBuffer::write(Writer& writer) const {
  writer.u16(movement_timestamp);
  writer.u16(server_control_timestamp);
  writer.u8(autonomous ? 1 : 0);
  writer.align4();
  return body.write(writer);
}

void write_form(std::string& out, const MotionAction& value) {
  RecordForm(out, "MotionAction")
      .field("command_index", value.command_index)
      .field("stamp_and_autonomy", value.stamp_and_autonomy)
      .field("speed", value.speed)
      .end();
}

void write_form(std::string& out, const RawMotionState& s) {
  RecordForm(out, "RawMotionState")
      .field("current_holdkey", s.current_holdkey)
      .field("current_style", s.current_style)
      .field("forward_command", s.forward_command)
      .field("forward_holdkey", s.forward_holdkey)
      .field("forward_speed", s.forward_speed)
      .field("sidestep_command", s.sidestep_command)
      .field("sidestep_holdkey", s.sidestep_holdkey)
      .field("sidestep_speed", s.sidestep_speed)
      .field("turn_command", s.turn_command)
      .field("turn_holdkey", s.turn_holdkey)
      .field("turn_speed", s.turn_speed)
      .field("actions", s.actions)
      .end();
}

void write_form(std::string& out, const InterpretedMotionState& s) {
  RecordForm(out, "InterpretedMotionState")
      .field("current_style", s.current_style)
      .field("forward_command", s.forward_command)
      .field("forward_speed", s.forward_speed)
      .field("sidestep_command", s.sidestep_command)
      .field("sidestep_speed", s.sidestep_speed)
      .field("turn_command", s.turn_command)
      .field("turn_speed", s.turn_speed)
      .field("actions", s.actions)
      .end();
}

void write_form(std::string& out, const MoveTimestamps& t) {
  RecordForm(out, "MoveTimestamps")
      .field("instance", t.instance)
      .field("server_control", t.server_control)
      .field("teleport", t.teleport)
      .field("force_position", t.force_position)
      .end();
}

void write_form(std::string& out, MovementParameters::Form value) {
  out += value == MovementParameters::Form::Full ? "Full" : "Turn";
}

void write_form(std::string& out, const MovementParameters& p) {
  RecordForm(out, "MovementParameters")
      .field("form", p.form)
      .field("bitfield", p.bitfield)
      .field("distance_to_object", p.distance_to_object)
      .field("min_distance", p.min_distance)
      .field("fail_distance", p.fail_distance)
      .field("speed", p.speed)
      .field("walk_run_threshold", p.walk_run_threshold)
      .field("desired_heading", p.desired_heading)
      .end();
}

void write_form(std::string& out, const MoveToObject& m) {
  RecordForm(out, "MoveToObject")
      .field("object", m.object)
      .field("target", m.target)
      .field("params", m.params)
      .field("run_rate", m.run_rate)
      .end();
}

void write_form(std::string& out, const MoveToPosition& m) {
  RecordForm(out, "MoveToPosition")
      .field("target", m.target)
      .field("params", m.params)
      .field("run_rate", m.run_rate)
      .end();
}

void write_form(std::string& out, const TurnToObject& m) {
  RecordForm(out, "TurnToObject")
      .field("object", m.object)
      .field("heading", m.heading)
      .field("params", m.params)
      .end();
}

void write_form(std::string& out, const TurnToPosition& m) {
  RecordForm(out, "TurnToPosition").field("params", m.params).end();
}

void write_form(std::string& out, const MoveTo& value) {
  std::visit([&out](const auto& alternative) { write_form(out, alternative); }, value);
}

void write_form(std::string& out, const MovementBody& b) {
  RecordForm(out, "MovementBody")
      .field("movement_type", b.movement_type)
      .field("option_flags", b.option_flags)
      .field("style", b.style)
      .field("interpreted", b.interpreted)
      .field("sticky_object", b.sticky_object)
      .field("move_to_bytes", b.move_to_bytes)
      .end();
}

void write_form(std::string& out, const MovementBuffer& b) {
  RecordForm(out, "MovementBuffer")
      .field("movement_timestamp", b.movement_timestamp)
      .field("server_control_timestamp", b.server_control_timestamp)
      .field("autonomous", b.autonomous)
      .field("body", b.body)
      .end();
}

}  // namespace ostrel::protocol
