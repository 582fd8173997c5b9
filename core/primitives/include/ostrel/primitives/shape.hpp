#pragma once

// The simple shapes of the game's collision data, in single precision.

#include <ostrel/primitives/space.hpp>

#include <string>

namespace ostrel::primitives {

struct Sphere {
  Vec3 center;
  float radius = 0.0F;

  friend constexpr bool operator==(const Sphere&, const Sphere&) = default;
};

// An upright cylinder standing on `low_pt`.
struct CylSphere {
  Vec3 low_pt;
  float radius = 0.0F;
  float height = 0.0F;

  friend constexpr bool operator==(const CylSphere&, const CylSphere&) = default;
};

// The points p with normal . p + d = 0.
struct Plane {
  Vec3 normal;
  float d = 0.0F;

  friend constexpr bool operator==(const Plane&, const Plane&) = default;
};

// An axis-aligned box.
struct BBox {
  Vec3 min;
  Vec3 max;

  friend constexpr bool operator==(const BBox&, const BBox&) = default;
};

void write_form(std::string& out, const Sphere& sphere);
void write_form(std::string& out, const CylSphere& cylinder);
void write_form(std::string& out, const Plane& plane);
void write_form(std::string& out, const BBox& box);

}  // namespace ostrel::primitives
