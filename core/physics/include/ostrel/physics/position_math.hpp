#pragma once

// Position operations across landblocks, frame blends in the game's double- and
// single-precision steps, and the melee attack cone test.

#include <ostrel/physics/geometry.hpp>

#include <cstdint>
#include <utility>

namespace ostrel::physics {

namespace math {

// to.origin plus the landblock offset of `to` relative to `from`, less from.origin.
Vec3 get_offset(const Position& from, const Position& to);
float xy_distance(const Position& a, const Position& b);
float distance(const Position& a, const Position& b);
float cylinder_distance(const Position& a, float radius_a, float height_a, const Position& b,
                        float radius_b, float height_b);
// The offset frame placed inside `frame`, in double precision; an invalid rotation becomes the
// identity.
Frame combine_wide(const Frame& frame, const Frame& offset);
// The heading of v's horizontal part; 0 when it is shorter than 0.0002.
float flat_heading(const Vec3& v);
// A point of `from`'s frame in `to`'s frame.
Vec3 localtolocal(const Position& to, const Position& from, const Vec3& point);
// A point of `position`'s frame in the landblock coordinates of `reference`.
Vec3 pos_localtoglobal(const Position& reference, const Position& position, const Vec3& point);
bool position_is_valid(const Position& position);
// Blends the rotation from a to b by t in double precision, stored only when valid.
void interpolate_rotation(Frame& frame, const Quat& a, const Quat& b, float t);
Quat slerp_rotation_plain(const Quat& a, const Quat& b, float t);

}  // namespace math

namespace detect {

// A melee attack's cone: its left and right edge directions in the attacker's frame.
struct AttackCone {
  std::uint32_t part_index = 0;
  float left_x = 0.0F;
  float left_y = 0.0F;
  float right_x = 0.0F;
  float right_y = 0.0F;
  float radius = 0.0F;
  float height = 0.0F;
};

// Location bits: 1 high, 2 middle, 4 low; 8 or 16 the side, 32 or 64 front or back.
inline constexpr std::uint32_t kHigh = 1;
inline constexpr std::uint32_t kMiddle = 2;
inline constexpr std::uint32_t kLow = 4;

// Whether the cone reaches the target, and where the target is struck.
std::pair<bool, std::uint32_t> attack(const Position& target, const Position& attacker,
                                      const AttackCone& cone, float target_radius,
                                      float target_height, float reach, float attack_height);

}  // namespace detect

}  // namespace ostrel::physics
