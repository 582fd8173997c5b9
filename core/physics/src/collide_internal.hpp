#pragma once

// Small helpers the collision tests, the walking rules and the search share.

#include <ostrel/physics/collision.hpp>

#include <cmath>

namespace ostrel::physics::detail {

using primitives::dot;

inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float length_squared(const Vec3& v) {
  return dot(v, v);
}

// The offset that brings a point of cell `from`'s landblock into cell `to`'s.
inline Vec3 block_offset(std::uint32_t from, std::uint32_t to) {
  return landblock_offset(CellId{from}, CellId{to});
}

inline std::uint32_t check_id(const Transition& t) {
  return t.sphere_path.check_cell.value_or(t.sphere_path.check_pos.cell.value);
}

inline std::uint32_t curr_id(const Transition& t) {
  return t.sphere_path.curr_cell.value_or(t.sphere_path.curr_pos.cell.value);
}

// From the axes of the local space last cached to global axes.
inline Vec3 to_global_axes(const Transition& t, const Vec3& v) {
  return primitives::localtoglobal(Frame{Vec3{}, t.sphere_path.localspace_pos.frame.rotation}, v);
}

inline bool in_contact(const Transition& t) {
  return t.object_info.has(CONTACT_OI) || t.object_info.has(ON_WALKABLE_OI);
}

inline bool contact_flag(const Transition& t) {
  return t.object_info.has(CONTACT_OI);
}

inline void clear_contact_plane(Transition& t) {
  t.collision_info.contact_plane_valid = false;
  t.collision_info.contact_plane_is_water = false;
}

// The unit vector, or none when shorter than eps.
inline std::optional<Vec3> unit(const Vec3& v) {
  const float length = primitives::length(v);
  if (length < kEpsilon) {
    return std::nullopt;
  }
  return Vec3{v.x / length, v.y / length, v.z / length};
}

// The normal of the contact plane when valid, else of the last known one.
inline Vec3 contact_normal(const Transition& t) {
  return t.collision_info.contact_plane_valid ? t.collision_info.contact_plane.normal
                                              : t.collision_info.last_known_contact_plane.normal;
}

// A refused walk fraction: not lowered, or below the least allowed.
inline bool refused_fraction(float w, float walk_fraction) {
  return w >= walk_fraction || w < kLeastWalkFraction;
}

}  // namespace ostrel::physics::detail
