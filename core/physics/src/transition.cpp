#include <ostrel/physics/transition.hpp>

#include <algorithm>
#include <cmath>

namespace ostrel::physics {

namespace {

// Applies the rotation's inverse.
Vec3 unrotate(const Quat& q, const Vec3& v) {
  const auto m = primitives::l2g(q);
  return Vec3{(m[0] * v.x + m[1] * v.y) + m[2] * v.z, (m[3] * v.x + m[4] * v.y) + m[5] * v.z,
              (m[6] * v.x + m[7] * v.y) + m[8] * v.z};
}

// The point in the local space of `position`, shifted from `from_cell`'s landblock and
// divided by the scale.
Vec3 to_localspace(const Vec3& global, CellId from_cell, const Position& position, float scale) {
  const Vec3 c = global + landblock_offset(from_cell, position.cell);
  const Vec3 local = primitives::globaltolocal(position.frame, c);
  return Vec3{local.x / scale, local.y / scale, local.z / scale};
}

}  // namespace

void CollisionInfo::set_collision_normal(const Vec3& normal) {
  collision_normal_valid = true;
  const float length = primitives::length(normal);
  if (length < kEpsilon) {
    collision_normal = Vec3{};
    return;
  }
  collision_normal = Vec3{normal.x / length, normal.y / length, normal.z / length};
}

void CollisionInfo::set_contact_plane(const Plane& plane, std::uint32_t cell_id, bool is_water) {
  contact_plane = plane;
  contact_plane_valid = true;
  contact_plane_is_water = is_water;
  contact_plane_cell_id = cell_id;
}

void CollisionInfo::add_object(PhysHandle handle, TransitionState state) {
  const bool known = std::any_of(collide_objects.begin(), collide_objects.end(),
                                 [&](const auto& entry) { return entry.first == handle; });
  if (known) {
    return;
  }
  collide_objects.emplace_back(handle, state);
  if (state != TransitionState::Ok) {
    last_collided_object = handle;
  }
}

void SpherePath::init_sphere(std::span<const Sphere> spheres, float scale) {
  sphere_count = static_cast<std::uint32_t>(std::min<std::size_t>(spheres.size(), 2));
  for (std::uint32_t i = 0; i < sphere_count; ++i) {
    local_sphere[i] = Sphere{spheres[i].center * scale, spheres[i].radius * scale};
  }
  const Sphere& first = local_sphere[0];
  local_low_point = Vec3{first.center.x, first.center.y, first.center.z - first.radius};
}

void SpherePath::set_walkable(const Sphere& sphere, const Polygon& polygon, const Vec3& up,
                              const Position& position, float scale) {
  walkable_check_pos = sphere;
  walkable = polygon;
  walkable_up = up;
  walkable_pos = position;
  walkable_scale = scale;
}

void SpherePath::restore_check_pos() {
  check_pos = backup_check_pos;
  check_cell = backup_cell;
  cell_array_valid = false;
  cache_global_sphere(std::nullopt);
}

void SpherePath::add_offset_to_check_pos(const Vec3& offset) {
  cell_array_valid = false;
  check_pos.frame.origin = check_pos.frame.origin + offset;
  cache_global_sphere(offset);
}

void SpherePath::cache_global_sphere(const std::optional<Vec3>& offset) {
  if (offset) {
    for (std::uint32_t i = 0; i < sphere_count; ++i) {
      global_sphere[i].center = global_sphere[i].center + *offset;
    }
    global_low_point = global_low_point + *offset;
    return;
  }
  for (std::uint32_t i = 0; i < sphere_count; ++i) {
    global_sphere[i].center = primitives::localtoglobal(check_pos.frame, local_sphere[i].center);
    global_sphere[i].radius = local_sphere[i].radius;
  }
  global_low_point = primitives::localtoglobal(check_pos.frame, local_low_point);
}

void SpherePath::cache_global_curr_center() {
  for (std::uint32_t i = 0; i < sphere_count; ++i) {
    global_curr_center[i] = primitives::localtoglobal(curr_pos.frame, local_sphere[i].center);
  }
}

void SpherePath::cache_localspace_sphere(const Position& position, float scale) {
  localspace_pos = position;
  walkable_scale = scale;
  const CellId check{check_cell.value_or(check_pos.cell.value)};
  const CellId curr{curr_cell.value_or(curr_pos.cell.value)};
  for (std::uint32_t i = 0; i < sphere_count; ++i) {
    localspace_sphere[i].center = to_localspace(global_sphere[i].center, check, position, scale);
    localspace_sphere[i].radius = global_sphere[i].radius / scale;
    localspace_curr_center[i] = to_localspace(global_curr_center[i], curr, position, scale);
  }
  localspace_low_point = to_localspace(global_low_point, check, position, scale);
  localspace_z = unrotate(position.frame.rotation, Vec3{0.0F, 0.0F, 1.0F});
}

const PhysicsObj* TransitionCtx::get_object_a(std::uint32_t object_id) const {
  if (id_index == nullptr || objects == nullptr) {
    return nullptr;
  }
  const PhysHandle* handle = id_index->get(object_id);
  return handle == nullptr ? nullptr : objects->get(*handle);
}

std::pair<bool, std::uint32_t> TransitionCtx::restriction_obj(std::uint32_t cell_id) const {
  if (cells == nullptr) {
    return {false, 0};
  }
  const auto it = cells->find(cell_id);
  if (it == cells->end() || !it->second.restriction_object) {
    return {false, 0};
  }
  return {true, *it->second.restriction_object};
}

std::optional<std::size_t> TransitionPool::make() {
  if (in_use_ >= kMaxInUse) {
    return std::nullopt;
  }
  const std::size_t index = in_use_;
  if (transitions_.size() <= index) {
    transitions_.resize(index + 1);
  }
  transitions_[index].reset();
  ++in_use_;
  highest_ = std::max(highest_, in_use_);
  return index;
}

Transition TransitionPool::take(std::size_t index) {
  if (index >= transitions_.size()) {
    transitions_.resize(index + 1);
  }
  Transition out = std::move(transitions_[index]);
  transitions_[index].reset();
  return out;
}

void TransitionPool::put(std::size_t index, Transition transition) {
  if (index >= transitions_.size()) {
    transitions_.resize(index + 1);
  }
  transitions_[index] = std::move(transition);
}

void TransitionPool::release() {
  if (in_use_ > 0) {
    --in_use_;
  }
}

}  // namespace ostrel::physics
