#include <ostrel/protocol/wire_position.hpp>

#include <ostrel/primitives/try.hpp>

namespace ostrel::protocol {

using primitives::RecordForm;

Result<Vec3> Vec3::read(Reader& reader) {
  Vec3 value;
  value.x = OSTREL_TRY(reader.f32());
  value.y = OSTREL_TRY(reader.f32());
  value.z = OSTREL_TRY(reader.f32());
  return value;
}

void Vec3::write(Writer& writer) const {
  writer.f32(x);
  writer.f32(y);
  writer.f32(z);
}

Result<Quat> Quat::read(Reader& reader) {
  Quat value;
  value.w = OSTREL_TRY(reader.f32());
  value.x = OSTREL_TRY(reader.f32());
  value.y = OSTREL_TRY(reader.f32());
  value.z = OSTREL_TRY(reader.f32());
  return value;
}

void Quat::write(Writer& writer) const {
  writer.f32(w);
  writer.f32(x);
  writer.f32(y);
  writer.f32(z);
}

Result<Frame> Frame::read(Reader& reader) {
  Frame value;
  value.origin = OSTREL_TRY(Vec3::read(reader));
  value.orientation = OSTREL_TRY(Quat::read(reader));
  return value;
}

void Frame::write(Writer& writer) const {
  origin.write(writer);
  orientation.write(writer);
}

Result<PositionWire> PositionWire::read(Reader& reader) {
  PositionWire value;
  value.objcell_id = OSTREL_TRY(reader.u32());
  value.frame = OSTREL_TRY(Frame::read(reader));
  return value;
}

void PositionWire::write(Writer& writer) const {
  writer.u32(objcell_id);
  frame.write(writer);
}

Result<Origin> Origin::read(Reader& reader) {
  Origin value;
  value.objcell_id = OSTREL_TRY(reader.u32());
  value.origin = OSTREL_TRY(Vec3::read(reader));
  return value;
}

void Origin::write(Writer& writer) const {
  writer.u32(objcell_id);
  origin.write(writer);
}

primitives::Vec3 to_vec3(const Vec3& value) {
  return primitives::Vec3{value.x, value.y, value.z};
}

Vec3 to_wire(const primitives::Vec3& value) {
  return Vec3{value.x, value.y, value.z};
}

primitives::Position to_position(const PositionWire& value) {
  const Quat& q = value.frame.orientation;
  primitives::Position position;
  position.cell = primitives::CellId{value.objcell_id};
  position.frame.origin = to_vec3(value.frame.origin);
  position.frame.rotation = primitives::Quat{q.w, q.x, q.y, q.z};
  return position;
}

PositionWire to_wire(const primitives::Position& value) {
  const primitives::Quat& q = value.frame.rotation;
  return PositionWire{value.cell.value,
                      Frame{to_wire(value.frame.origin), Quat{q.w, q.x, q.y, q.z}}};
}

void write_form(std::string& out, const Vec3& value) {
  RecordForm(out, "Vec3").field("x", value.x).field("y", value.y).field("z", value.z).end();
}

void write_form(std::string& out, const Quat& value) {
  RecordForm(out, "Quat")
      .field("w", value.w)
      .field("x", value.x)
      .field("y", value.y)
      .field("z", value.z)
      .end();
}

void write_form(std::string& out, const Frame& value) {
  RecordForm(out, "Frame")
      .field("origin", value.origin)
      .field("orientation", value.orientation)
      .end();
}

void write_form(std::string& out, const PositionWire& value) {
  RecordForm(out, "PositionWire")
      .field("objcell_id", value.objcell_id)
      .field("frame", value.frame)
      .end();
}

void write_form(std::string& out, const Origin& value) {
  RecordForm(out, "Origin")
      .field("objcell_id", value.objcell_id)
      .field("origin", value.origin)
      .end();
}

}  // namespace ostrel::protocol
