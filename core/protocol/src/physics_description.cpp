#include <ostrel/protocol/physics_description.hpp>

#include <ostrel/primitives/try.hpp>

namespace ostrel::protocol {

using primitives::RecordForm;
namespace bits = physics_bits;

Result<PhysicsTimestamps> PhysicsTimestamps::read(Reader& reader) {
  PhysicsTimestamps value;
  value.position = OSTREL_TRY(reader.u16());
  value.movement = OSTREL_TRY(reader.u16());
  value.state = OSTREL_TRY(reader.u16());
  value.vector = OSTREL_TRY(reader.u16());
  value.teleport = OSTREL_TRY(reader.u16());
  value.server_controlled_move = OSTREL_TRY(reader.u16());
  value.force_position = OSTREL_TRY(reader.u16());
  value.objdesc = OSTREL_TRY(reader.u16());
  value.instance = OSTREL_TRY(reader.u16());
  return value;
}

void PhysicsTimestamps::write(Writer& writer) const {
  for (std::uint16_t stamp : {position, movement, state, vector, teleport, server_controlled_move,
                              force_position, objdesc, instance}) {
    writer.u16(stamp);
  }
}

Result<PhysicsEventStamp> PhysicsEventStamp::read(Reader& reader) {
  PhysicsEventStamp value;
  value.instance = OSTREL_TRY(reader.u16());
  value.event = OSTREL_TRY(reader.u16());
  OSTREL_TRY_VOID(reader.align4());
  return value;
}

void PhysicsEventStamp::write(Writer& writer) const {
  writer.u16(instance);
  writer.u16(event);
  writer.align4();
}

namespace {

template <class T>
Result<void> read_if(Reader& reader, std::uint32_t flags, std::uint32_t bit,
                     std::optional<T>& target) {
  if ((flags & bit) == 0) {
    return {};
  }
  Result<T> value = [&] {
    if constexpr (std::same_as<T, std::uint32_t>) {
      return reader.u32();
    } else if constexpr (std::same_as<T, float>) {
      return reader.f32();
    } else {
      return T::read(reader);
    }
  }();
  if (!value) {
    return std::unexpected(value.error());
  }
  target = std::move(*value);
  return {};
}

void write_u32(Writer& writer, const std::optional<std::uint32_t>& value) {
  if (value) {
    writer.u32(*value);
  }
}

void write_f32(Writer& writer, const std::optional<float>& value) {
  if (value) {
    writer.f32(*value);
  }
}

template <class T>
void write_present(Writer& writer, const std::optional<T>& value) {
  if (value) {
    value->write(writer);
  }
}

}  // namespace

Result<PhysicsDesc> PhysicsDesc::read(Reader& reader) {
  PhysicsDesc desc;
  desc.bitfield = OSTREL_TRY(reader.u32());
  desc.state = OSTREL_TRY(reader.u32());
  const std::uint32_t flags = desc.bitfield;

  if ((flags & bits::kMovement) != 0) {
    std::uint32_t length = 0;
    length = OSTREL_TRY(reader.u32());
    std::pair<Bytes, std::uint32_t> movement{Bytes{}, 0};
    if (length > 0) {
      ByteView bytes;
      bytes = OSTREL_TRY(reader.bytes(length));
      movement.first.assign(bytes.begin(), bytes.end());
      movement.second = OSTREL_TRY(reader.u32());
    }
    desc.movement = std::move(movement);
  } else {
    OSTREL_TRY_VOID(read_if(reader, flags, bits::kAnimationFrame, desc.animframe_id));
  }
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kPosition, desc.position));
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kMtable, desc.mtable_id));
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kStable, desc.stable_id));
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kPhstable, desc.phstable_id));
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kSetup, desc.setup_id));
  if ((flags & bits::kParent) != 0) {
    std::pair<ObjectId, std::uint32_t> parent;
    parent.first.value = OSTREL_TRY(reader.u32());
    parent.second = OSTREL_TRY(reader.u32());
    desc.parent = parent;
  }
  if ((flags & bits::kChildren) != 0) {
    std::uint32_t count = 0;
    count = OSTREL_TRY(reader.u32());
    // Checked before any room is taken, so a forged count costs nothing.
    if (std::uint64_t{count} * 8 > reader.remaining()) {
      return std::unexpected(MessageError::length_overrun("physics-description child count", count,
                                                          reader.remaining()));
    }
    std::vector<ChildLink> children;
    children.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      ChildLink link;
      link.child_id.value = OSTREL_TRY(reader.u32());
      link.location_id = OSTREL_TRY(reader.u32());
      children.push_back(link);
    }
    desc.children = std::move(children);
  }
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kObjectScale, desc.object_scale));
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kFriction, desc.friction));
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kElasticity, desc.elasticity));
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kTranslucency, desc.translucency));
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kVelocity, desc.velocity));
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kAcceleration, desc.acceleration));
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kOmega, desc.omega));
  OSTREL_TRY_VOID(read_if(reader, flags, bits::kDefaultScript, desc.default_script));
  OSTREL_TRY_VOID(
      read_if(reader, flags, bits::kDefaultScriptIntensity, desc.default_script_intensity));
  desc.timestamps = OSTREL_TRY(PhysicsTimestamps::read(reader));
  // No padding inside the description, even after a movement state of odd length; only
  // its end is put back on the 4-byte grid.
  OSTREL_TRY_VOID(reader.align4());
  return desc;
}

Result<void> PhysicsDesc::write(Writer& writer) const {
  if (movement && movement->first.size() > 0xFFFFFFFFu) {
    return std::unexpected(MessageError::unencodable("physics-description buffer length",
                                                     "movement buffer longer than 4 GiB"));
  }
  if (children && children->size() > 0xFFFFFFFFu) {
    return std::unexpected(
        MessageError::unencodable("physics-description child count", "more than 4 G children"));
  }
  writer.u32(bitfield);
  writer.u32(state);
  if (movement) {
    writer.u32(static_cast<std::uint32_t>(movement->first.size()));
    if (!movement->first.empty()) {
      writer.bytes(movement->first);
      writer.u32(movement->second);
    }
  } else {
    write_u32(writer, animframe_id);
  }
  write_present(writer, position);
  write_u32(writer, mtable_id);
  write_u32(writer, stable_id);
  write_u32(writer, phstable_id);
  write_u32(writer, setup_id);
  if (parent) {
    writer.u32(parent->first.value);
    writer.u32(parent->second);
  }
  if (children) {
    writer.u32(static_cast<std::uint32_t>(children->size()));
    for (const ChildLink& link : *children) {
      writer.u32(link.child_id.value);
      writer.u32(link.location_id);
    }
  }
  write_f32(writer, object_scale);
  write_f32(writer, friction);
  write_f32(writer, elasticity);
  write_f32(writer, translucency);
  write_present(writer, velocity);
  write_present(writer, acceleration);
  write_present(writer, omega);
  write_u32(writer, default_script);
  write_f32(writer, default_script_intensity);
  timestamps.write(writer);
  writer.align4();
  return {};
}

void write_form(std::string& out, const ChildLink& value) {
  RecordForm(out, "ChildLink")
      .field("child_id", value.child_id)
      .field("location_id", value.location_id)
      .end();
}

void write_form(std::string& out, const PhysicsTimestamps& value) {
  RecordForm(out, "PhysicsTimestamps")
      .field("position", value.position)
      .field("movement", value.movement)
      .field("state", value.state)
      .field("vector", value.vector)
      .field("teleport", value.teleport)
      .field("server_controlled_move", value.server_controlled_move)
      .field("force_position", value.force_position)
      .field("objdesc", value.objdesc)
      .field("instance", value.instance)
      .end();
}

void write_form(std::string& out, const PhysicsEventStamp& value) {
  RecordForm(out, "PhysicsEventStamp")
      .field("instance", value.instance)
      .field("event", value.event)
      .end();
}

void write_form(std::string& out, const PhysicsDesc& value) {
  RecordForm(out, "PhysicsDesc")
      .field("bitfield", value.bitfield)
      .field("state", value.state)
      .field("movement", value.movement)
      .field("animframe_id", value.animframe_id)
      .field("position", value.position)
      .field("mtable_id", value.mtable_id)
      .field("stable_id", value.stable_id)
      .field("phstable_id", value.phstable_id)
      .field("setup_id", value.setup_id)
      .field("parent", value.parent)
      .field("children", value.children)
      .field("object_scale", value.object_scale)
      .field("friction", value.friction)
      .field("elasticity", value.elasticity)
      .field("translucency", value.translucency)
      .field("velocity", value.velocity)
      .field("acceleration", value.acceleration)
      .field("omega", value.omega)
      .field("default_script", value.default_script)
      .field("default_script_intensity", value.default_script_intensity)
      .field("timestamps", value.timestamps)
      .end();
}

}  // namespace ostrel::protocol
