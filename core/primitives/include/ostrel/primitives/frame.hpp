#pragma once

// Frames and the frame maths of the game's 1999 client. The physics, animation, movement,
// camera and scene code must reproduce the server's and the original client's numbers to
// the bit, so every operation here is written in single precision with its sums bracketed
// exactly as the original evaluates them (the brackets differ between operations on
// purpose), the angle conversions in double precision, and the elementary functions taken
// from the deterministic maths facade. Build with -ffp-contract=off; never replace these
// with a general vector library.

#include <ostrel/primitives/space.hpp>

#include <array>
#include <string>

namespace ostrel::primitives {

// A local coordinate system: its origin in the parent's coordinates and the rotation from
// local to parent axes. The default is the identity frame.
struct Frame {
  Vec3 origin;
  Quat rotation;

  static constexpr Frame identity() { return Frame{}; }

  friend constexpr bool operator==(const Frame&, const Frame&) = default;
};

// Frame { origin: Vec3 { ... }, rotation: Quat { ... } }.
void write_form(std::string& out, const Frame& frame);

// How far the rotation's squared length may stray from 1: the single just below 0.001
// (bits 0x3A83126E).
inline constexpr float kRotationTolerance = 0.00099999993F;

// No NaN among the seven numbers and |((w.w + x.x) + y.y) + z.z - 1| within the tolerance.
bool is_valid(const Frame& frame);

// The rotation matrix m0 to m8: (m0, m1, m2) is the image of the local x axis, (m3, m4, m5)
// of the local y axis (the forward direction), (m6, m7, m8) of the local z axis.
std::array<float, 9> l2g(const Quat& q);

// Replaces the rotation with q normalised; keeps the old rotation when the result would be
// invalid (a zero or NaN quaternion, or a NaN in the origin).
void set_rotate(Frame& frame, const Quat& q);

// Sets the rotation from Euler angles in radians: about z by c, after y by b, after x by a.
void euler_set_rotate(Frame& frame, float a, float b, float c);

// Compass headings in degrees, [0, 360): 0 is north (+y), 90 east (+x), clockwise from above.
float get_heading(const Frame& frame);
// Turns the frame to heading h keeping the forward direction's vertical part, without roll.
void set_heading(Frame& frame, float heading);
// The forward direction (m3, m4, m5).
Vec3 get_vector_heading(const Frame& frame);
// Turns the frame to look along v, without roll; a v shorter than 0.0002 changes nothing.
void set_vector_heading(Frame& frame, const Vec3& direction);
// The heading of v's horizontal part.
float vector_get_heading(const Vec3& direction);

Vec3 localtoglobal(const Frame& frame, const Vec3& point);
Vec3 globaltolocal(const Frame& frame, const Vec3& point);

// Rotation by a rotation vector (axis times angle in radians), in the frame's own axes or
// in the parent's; a vector shorter than 0.0002 changes nothing.
void rotate(Frame& frame, const Vec3& rotation);
void grotate(Frame& frame, const Vec3& rotation);

// b placed inside a: b's frame as seen from a's parent. A result whose rotation is invalid
// gets the identity rotation.
Frame combine(const Frame& a, const Frame& b);

}  // namespace ostrel::primitives
