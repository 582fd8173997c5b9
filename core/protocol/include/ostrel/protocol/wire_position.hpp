#pragma once

// Places and orientations as the protocol carries them: a vector, a rotation (w first), a
// frame, a position (cell then frame, 32 bytes) and an origin (cell then vector, 16 bytes).
// These are wire forms only: values pass bit for bit, a quaternion is never normalised and
// a cell id is any 32-bit number. The in-memory Position and Frame with their maths live in
// ostrel::primitives; whoever consumes a message converts between the two.

#include <ostrel/primitives/position.hpp>
#include <ostrel/protocol/archive.hpp>

#include <cstdint>
#include <string>

namespace ostrel::protocol {

// 12 bytes: x, y, z.
struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;

  static Result<Vec3> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const Vec3&) const = default;
};

// 16 bytes, stored w first.
struct Quat {
  float w = 1;
  float x = 0;
  float y = 0;
  float z = 0;

  static Result<Quat> read(Reader& reader);
  // The protocol writes a rotation only inside a frame, in the same order as it reads it.
  void write(Writer& writer) const;

  bool operator==(const Quat&) const = default;
};

// 28 bytes: the origin, then the rotation.
struct Frame {
  Vec3 origin;
  Quat orientation;

  static Result<Frame> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const Frame&) const = default;
};

// 32 bytes: the cell, the origin x, y, z, then the rotation w, x, y, z.
struct PositionWire {
  std::uint32_t objcell_id = 0;
  Frame frame;

  static Result<PositionWire> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const PositionWire&) const = default;
};

// 16 bytes: a position without rotation.
struct Origin {
  std::uint32_t objcell_id = 0;
  Vec3 origin;

  static Result<Origin> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const Origin&) const = default;
};

inline constexpr std::size_t kVec3WireSize = 12;
inline constexpr std::size_t kPositionWireSize = 32;
inline constexpr std::size_t kOriginWireSize = 16;

// Conversions to and from the in-memory forms; every value is carried bit for bit.
primitives::Vec3 to_vec3(const Vec3& value);
Vec3 to_wire(const primitives::Vec3& value);
primitives::Position to_position(const PositionWire& value);
PositionWire to_wire(const primitives::Position& value);

void write_form(std::string& out, const Vec3& value);
void write_form(std::string& out, const Quat& value);
void write_form(std::string& out, const Frame& value);
void write_form(std::string& out, const PositionWire& value);
void write_form(std::string& out, const Origin& value);

}  // namespace ostrel::protocol
