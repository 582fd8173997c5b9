#pragma once

// Three-component vectors and rotation quaternions in single precision, as the game's
// frame maths uses them. +x is east, +y is north, +z is up.

#include <string>

namespace ostrel::primitives {

struct Vec3 {
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;

  friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

// A rotation, stored and written scalar first.
struct Quat {
  float w = 1.0F;
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;

  friend constexpr bool operator==(const Quat&, const Quat&) = default;
};

// Component by component, one rounding each.
constexpr Vec3 operator+(Vec3 a, Vec3 b) {
  return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vec3 operator-(Vec3 a, Vec3 b) {
  return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vec3 operator*(Vec3 v, float k) {
  return Vec3{v.x * k, v.y * k, v.z * k};
}

// Summed left to right: (a.x*b.x + a.y*b.y) + a.z*b.z.
constexpr float dot(Vec3 a, Vec3 b) {
  return (a.x * b.x + a.y * b.y) + a.z * b.z;
}
// The square root of dot(v, v).
float length(Vec3 v);

// Vec3 { x: 1.0, y: 2.0, z: 3.0 }; Quat { w: 1.0, x: 0.0, y: 0.0, z: 0.0 }.
void write_form(std::string& out, const Vec3& v);
void write_form(std::string& out, const Quat& q);

}  // namespace ostrel::primitives
