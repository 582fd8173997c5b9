// Walking: stepping up and down, the walkable probe, the edge, cliff and precipice slides, and
// the tests against other objects' upright cylinders.

#include "collide_internal.hpp"

#include <ostrel/physics/collision.hpp>

#include <cmath>

namespace ostrel::physics {

using namespace detail;

namespace {

void restore_backup(SpherePath& path) {
  path.check_pos = path.backup_check_pos;
  path.check_cell = path.backup_cell;
  path.cache_global_sphere(std::nullopt);
}

void lower_check_pos(SpherePath& path, float by) {
  path.add_offset_to_check_pos(Vec3{0.0F, 0.0F, -by});
}

// The first global sphere's offset from the current centre, in the current cell's landblock.
Vec3 step_offset(const Transition& t) {
  const SpherePath& path = t.sphere_path;
  return (path.global_sphere[0].center + block_offset(check_id(t), curr_id(t))) -
         path.global_curr_center[0];
}

}  // namespace

bool step_up(const TransitionCtx& ctx, Transition& t, const Vec3& normal) {
  SpherePath& path = t.sphere_path;
  clear_contact_plane(t);
  path.step_up = true;
  path.step_up_normal = normal;
  float height = kDefaultStepHeight;
  float walkable_z = kLandingZ;
  if (t.object_info.has(ON_WALKABLE_OI)) {
    height = t.object_info.step_up_height;
    walkable_z = kWalkableFloorZ;
  }
  path.walkable_min_z = walkable_z;
  path.backup_cell = path.check_cell;
  path.backup_check_pos = path.check_pos;
  const bool ok = step_down(ctx, t, height, walkable_z);
  path.step_up = false;
  path.walkable.reset();
  if (ok) {
    return true;
  }
  path.check_pos = path.backup_check_pos;
  path.check_cell = path.backup_cell;
  path.cell_array_valid = false;
  path.cache_global_sphere(std::nullopt);
  return false;
}

bool step_down(const TransitionCtx& ctx, Transition& t, float height, float walkable_z) {
  SpherePath& path = t.sphere_path;
  path.deferred_hit = false;
  path.step_down = true;
  path.step_down_amount = height;
  path.walk_fraction = 1.0F;
  if (!path.step_up) {
    lower_check_pos(path, height);
  }
  const TransitionState s = transitional_insert(ctx, t, 5);
  path.step_down = false;
  const CollisionInfo& info = t.collision_info;
  if (s != TransitionState::Ok || !info.contact_plane_valid ||
      info.contact_plane.normal.z < walkable_z) {
    return false;
  }
  if (t.object_info.has(EDGE_SLIDE_OI) && !path.step_up && !check_walkable(ctx, t, walkable_z)) {
    return false;
  }
  const InsertMode mode = path.insert_mode;
  path.insert_mode = InsertMode::Placement;
  const TransitionState placed = transitional_insert(ctx, t, 1);
  path.insert_mode = mode;
  return placed == TransitionState::Ok;
}

bool check_walkable(const TransitionCtx& ctx, Transition& t, float walkable_z) {
  SpherePath& path = t.sphere_path;
  if (!t.object_info.has(ON_WALKABLE_OI) || !path.walkable) {
    return true;
  }
  // The halved radius stays in the stored sphere until the next walkable is stored.
  path.walkable_check_pos.radius = path.walkable_check_pos.radius * 0.5F;
  if (check_walkable_inner(*path.walkable, path.walkable_check_pos, path.walkable_up, false)) {
    return true;
  }
  const Position saved_pos = path.check_pos;
  const std::optional<std::uint32_t> saved_cell = path.check_cell;
  path.walkable_min_z = walkable_z;
  path.check_walkable = true;
  float d = t.object_info.step_down_height;
  const float diameter = path.global_sphere[0].radius * 2.0F;
  if (diameter < d && path.sphere_count == 1) {
    d = path.global_sphere[0].radius * 0.5F;
  }
  if (diameter < d) {
    d = d * 0.5F;
  }
  lower_check_pos(path, d);
  const TransitionState s = transitional_insert(ctx, t, 1);
  path.check_walkable = false;
  path.check_pos = saved_pos;
  path.check_cell = saved_cell;
  path.cell_array_valid = false;
  path.cache_global_sphere(std::nullopt);
  return s != TransitionState::Ok;
}

bool edge_slide(const TransitionCtx& ctx, Transition& t, TransitionState& state, float height,
                float walkable_z) {
  SpherePath& path = t.sphere_path;
  CollisionInfo& info = t.collision_info;
  if (!t.object_info.has(ON_WALKABLE_OI) || !t.object_info.has(EDGE_SLIDE_OI)) {
    path.walkable.reset();
    restore_backup(path);
    clear_contact_plane(t);
    path.cell_array_valid = true;
    state = TransitionState::Ok;
    return true;
  }
  if (info.contact_plane_valid && info.contact_plane.normal.z < walkable_z) {
    const Vec3 normal = info.contact_plane.normal;
    path.walkable.reset();
    restore_backup(path);
    state = cliff_slide(t, normal);
    clear_contact_plane(t);
    return false;
  }
  if (path.walkable) {
    restore_backup(path);
    clear_contact_plane(t);
    state = precipice_slide(t);
    return state == TransitionState::Collided;
  }
  if (info.contact_plane_valid) {
    restore_backup(path);
    path.cell_array_valid = true;
    clear_contact_plane(t);
    state = TransitionState::Ok;
    return true;
  }
  path.add_offset_to_check_pos(step_offset(t) * -1.0F);
  step_down(ctx, t, height, walkable_z);
  clear_contact_plane(t);
  restore_backup(path);
  if (!path.walkable) {
    state = TransitionState::Collided;
    path.cell_array_valid = true;
    return true;
  }
  clear_contact_plane(t);
  path.cache_localspace_sphere(path.walkable_pos, path.walkable_scale);
  path.walkable_check_pos = path.localspace_sphere[0];
  state = precipice_slide(t);
  return state == TransitionState::Collided;
}

TransitionState cliff_slide(Transition& t, const Vec3& contact_normal) {
  const Vec3& last = t.collision_info.last_known_contact_plane.normal;
  const Vec3 full = cross(contact_normal, last);
  const Vec3 c{full.x, full.y, 0.0F};
  const float length = primitives::length(c);
  if (length < kEpsilon) {
    return TransitionState::Ok;
  }
  const Vec3 p{-c.y / length, c.x / length, 0.0F};
  const float a = dot(p, step_offset(t));
  t.sphere_path.add_offset_to_check_pos(p * -std::fabs(a));
  t.collision_info.set_collision_normal(a > 0.0F ? p * -1.0F : p);
  return TransitionState::Adjusted;
}

TransitionState precipice_slide(Transition& t) {
  SpherePath& path = t.sphere_path;
  if (!path.walkable) {
    return TransitionState::Collided;
  }
  const auto edge = find_crossed_edge(*path.walkable, path.walkable_check_pos, path.walkable_up);
  path.walkable.reset();
  if (!edge) {
    return TransitionState::Collided;
  }
  path.step_up = false;
  Vec3 n = primitives::localtoglobal(Frame{Vec3{}, path.walkable_pos.frame.rotation}, *edge);
  if (dot(n, step_offset(t)) > 0.0F) {
    n = n * -1.0F;
  }
  return slide_sphere(t, path.global_sphere[0], n, path.global_curr_center[0]);
}

namespace {

struct CylOverlap {
  Vec3 disp;
  bool overlaps = false;
};

CylOverlap cyl_overlap(const CylSphere& c, const Sphere& x, float radius_sum) {
  CylOverlap out;
  out.disp = x.center - c.low_pt;
  const float half = c.height * 0.5F;
  const bool beside = out.disp.x * out.disp.x + out.disp.y * out.disp.y > radius_sum * radius_sum;
  const bool vertical = std::fabs(half - out.disp.z) <= (x.radius - kEpsilon) + half;
  out.overlaps = !beside && vertical;
  return out;
}

// The current centre of sphere i in the check cell's landblock.
Vec3 curr_in_check(const Transition& t, std::uint32_t index) {
  return t.sphere_path.global_curr_center[index] + block_offset(curr_id(t), check_id(t));
}

// The normal of a contact with the cylinder, normalised; none when too short.
std::optional<Vec3> cyl_normal(const Transition& t, const CylSphere& c, const Sphere& x,
                               std::uint32_t index, float radius_sum) {
  const auto [side, n] = cyl_sphere::normal_of_collision_full(
      c, curr_in_check(t, index), x.center.z - c.low_pt.z, x.radius, radius_sum);
  (void)side;
  return unit(n);
}

}  // namespace

TransitionState cyl_intersects_sphere_scaled(const TransitionCtx& ctx, Transition& t,
                                             const CylSphere& cylinder, const Position& owner,
                                             float scale) {
  t.sphere_path.cache_localspace_sphere(owner, 1.0F);
  CylSphere global;
  global.low_pt = primitives::localtoglobal(owner.frame, cylinder.low_pt * scale) +
                  block_offset(owner.cell.value, check_id(t));
  global.radius = cylinder.radius * scale;
  global.height = cylinder.height * scale;
  return cyl_intersects_sphere(ctx, t, global);
}

TransitionState cyl_intersects_sphere(const TransitionCtx& ctx, Transition& t, const CylSphere& c) {
  SpherePath& path = t.sphere_path;
  const Sphere& s = path.global_sphere[0];
  const float radius_sum = (c.radius - kEpsilon) + s.radius;
  const CylOverlap first = cyl_overlap(c, s, radius_sum);
  CylOverlap second;
  const bool two = path.sphere_count > 1;
  if (two) {
    second = cyl_overlap(c, path.global_sphere[1], radius_sum);
  }
  const bool o0 = first.overlaps;
  const bool o1 = two && second.overlaps;
  if (path.insert_mode == InsertMode::Placement || path.ethereal_obstruction ||
      path.check_walkable) {
    return o0 || o1 ? TransitionState::Collided : TransitionState::Ok;
  }
  if (path.step_down) {
    return step_cyl_sphere_down(t, c, s, first.disp, radius_sum);
  }
  if (path.collide) {
    if (!o0 && !o1) {
      return TransitionState::Ok;
    }
    const Vec3 curr = curr_in_check(t, 0);
    const float dz = curr.z - s.center.z;
    if (std::fabs(dz) < kEpsilon) {
      return TransitionState::Collided;
    }
    const Vec3& disp = first.disp;
    const float tt = ((s.radius + c.height) - disp.z) / dz;
    const Vec3 v{(curr.x - s.center.x) * tt, (curr.y - s.center.y) * tt, 0.0F};
    const float ax = disp.x + v.x;
    const float ay = disp.y + v.y;
    if (ax * ax + ay * ay > radius_sum * radius_sum) {
      return TransitionState::Ok;
    }
    const float w = path.walk_fraction * (1.0F - tt);
    if (refused_fraction(w, path.walk_fraction)) {
      return TransitionState::Collided;
    }
    const float height = (s.center.z + dz * tt) - s.radius;
    t.collision_info.set_contact_plane(Plane{Vec3{0.0F, 0.0F, 1.0F}, -height}, check_id(t), true);
    path.walk_fraction = w;
    path.add_offset_to_check_pos(Vec3{v.x, v.y, dz * tt});
    return TransitionState::Adjusted;
  }
  if (in_contact(t)) {
    if (o0) {
      return step_cyl_sphere_up(ctx, t, c, s, first.disp, radius_sum);
    }
    if (o1) {
      return slide_cyl_sphere(t, c, path.global_sphere[1], second.disp, 1, radius_sum);
    }
    return TransitionState::Ok;
  }
  if (t.object_info.has(PATH_CLIPPED_OI)) {
    if (o0) {
      return cyl_collide_with_point(t, c, s, first.disp, 0, radius_sum);
    }
    return TransitionState::Ok;
  }
  if (o0) {
    return land_on_cylinder(t, c, first.disp, radius_sum);
  }
  if (o1) {
    return cyl_collide_with_point(t, c, path.global_sphere[1], second.disp, 1, radius_sum);
  }
  return TransitionState::Ok;
}

TransitionState land_on_cylinder(Transition& t, const CylSphere& cylinder, const Vec3& /*disp*/,
                                 float radius_sum) {
  SpherePath& path = t.sphere_path;
  const auto n = cyl_normal(t, cylinder, path.global_sphere[0], 0, radius_sum);
  if (!n) {
    return TransitionState::Collided;
  }
  path.backup_check_pos = path.check_pos;
  path.backup_cell = path.check_cell;
  path.collide = true;
  path.walk_fraction = 1.0F;
  path.step_up_normal = *n;
  path.walkable_min_z = kLandingZ;
  return TransitionState::Adjusted;
}

TransitionState slide_cyl_sphere(Transition& t, const CylSphere& cylinder, const Sphere& sphere,
                                 const Vec3& /*disp*/, std::uint32_t index, float radius_sum) {
  const auto n = cyl_normal(t, cylinder, sphere, index, radius_sum);
  if (!n) {
    return TransitionState::Collided;
  }
  Vec3 normal = *n;
  return slide_sphere(t, sphere, normal, t.sphere_path.global_curr_center[index]);
}

TransitionState step_cyl_sphere_up(const TransitionCtx& ctx, Transition& t,
                                   const CylSphere& cylinder, const Sphere& sphere,
                                   const Vec3& disp, float radius_sum) {
  SpherePath& path = t.sphere_path;
  const auto n = cyl_normal(t, cylinder, sphere, 0, radius_sum);
  if (!n) {
    return TransitionState::Collided;
  }
  Vec3 normal = *n;
  if (t.object_info.step_up_height < (sphere.radius + cylinder.height) - disp.z) {
    return slide_sphere(t, sphere, normal, path.global_curr_center[0]);
  }
  // The normal is handed over in global axes.
  if (step_up(ctx, t, normal)) {
    return TransitionState::Ok;
  }
  path.step_up = false;
  clear_contact_plane(t);
  Vec3 back = path.step_up_normal;
  const TransitionState s =
      slide_sphere(t, path.global_sphere[0], back, path.global_curr_center[0]);
  path.step_up_normal = back;
  return s;
}

TransitionState step_cyl_sphere_down(Transition& t, const CylSphere& cylinder, const Sphere& sphere,
                                     const Vec3& disp, float radius_sum) {
  SpherePath& path = t.sphere_path;
  const bool o0 = cyl_overlap(cylinder, path.global_sphere[0], radius_sum).overlaps;
  const bool o1 =
      path.sphere_count > 1 && cyl_overlap(cylinder, path.global_sphere[1], radius_sum).overlaps;
  if (!o0 && !o1) {
    return TransitionState::Ok;
  }
  const float a = path.step_down_amount * path.walk_fraction;
  if (std::fabs(a) < kEpsilon) {
    return TransitionState::Collided;
  }
  const float rise = (cylinder.height + sphere.radius) - disp.z;
  const float w = path.walk_fraction * (1.0F - rise / a);
  if (refused_fraction(w, path.walk_fraction)) {
    return TransitionState::Collided;
  }
  const float height = (sphere.center.z + rise) - sphere.radius;
  t.collision_info.set_contact_plane(Plane{Vec3{0.0F, 0.0F, 1.0F}, -height}, check_id(t), true);
  path.walk_fraction = w;
  path.add_offset_to_check_pos(Vec3{0.0F, 0.0F, rise});
  return TransitionState::Adjusted;
}

TransitionState cyl_collide_with_point(Transition& t, const CylSphere& c, const Sphere& x,
                                       const Vec3& disp, std::uint32_t index, float radius_sum) {
  SpherePath& path = t.sphere_path;
  const Vec3 g0 = curr_in_check(t, index);
  const Vec3 g = g0 - c.low_pt;
  const float half = c.height * 0.5F;
  enum class Hit { CapBeside, CapDisc, Side };
  Hit kind = Hit::Side;
  Vec3 n;
  if (g.x * g.x + g.y * g.y > radius_sum * radius_sum) {
    n = Vec3{g.x, g.y, 0.0F};
    const bool vertical = !((x.radius - kEpsilon) + half < std::fabs(half - g.z));
    const bool changed = std::fabs(g.z - disp.z) > kEpsilon;
    kind = (!vertical && changed) ? Hit::CapBeside : Hit::Side;
  } else {
    n = disp.z <= g.z ? Vec3{0.0F, 0.0F, 1.0F} : Vec3{0.0F, 0.0F, -1.0F};
    kind = Hit::CapDisc;
  }
  const auto nn = unit(n);
  if (!nn) {
    return TransitionState::Collided;
  }
  n = *nn;
  if (!t.object_info.has(PERFECT_CLIP_OI)) {
    t.collision_info.set_collision_normal(n);
    return TransitionState::Collided;
  }
  const Vec3 u = x.center - g0;
  const float rr = radius_sum + kEpsilon;
  const float dz = u.z;
  const float uxy = u.x * u.x + u.y * u.y;
  float tt = 0.0F;
  auto side_time = [&]() -> bool {
    if (uxy < kEpsilon) {
      return false;
    }
    const float k = g.x * u.x + g.y * u.y;
    const float disc = k * k - ((g.x * g.x + g.y * g.y) - rr * rr) * uxy;
    if (disc < 0.0F) {
      return false;
    }
    const float root = std::sqrt(disc);
    tt = (-k - root) / uxy;
    if (tt < 0.0F) {
      tt = (root - k) / uxy;
    }
    n = Vec3{(g.x + tt * u.x) / rr, (g.y + tt * u.y) / rr, 0.0F};
    return true;
  };
  auto cap_time = [&]() {
    if (dz > 0.0F) {
      tt = ((c.low_pt.z - g0.z) - x.radius) / dz;
      n = Vec3{0.0F, 0.0F, -1.0F};
    } else {
      tt = (((c.low_pt.z + c.height) + x.radius) - g0.z) / dz;
      n = Vec3{0.0F, 0.0F, 1.0F};
    }
  };
  switch (kind) {
    case Hit::CapBeside: {
      if (std::fabs(dz) < kEpsilon) {
        return TransitionState::Collided;
      }
      cap_time();
      const float ax = g.x + u.x * tt;
      const float ay = g.y + u.y * tt;
      if (ax * ax + ay * ay > rr * rr && !side_time()) {
        return TransitionState::Collided;
      }
      break;
    }
    case Hit::CapDisc:
      if (std::fabs(dz) < kEpsilon) {
        return TransitionState::Collided;
      }
      cap_time();
      break;
    case Hit::Side:
      if (!side_time()) {
        return TransitionState::Collided;
      }
      break;
  }
  if (!(tt >= 0.0F && tt <= 1.0F)) {
    return TransitionState::Collided;
  }
  t.collision_info.set_collision_normal(n);
  path.add_offset_to_check_pos((g0 + u * tt) - x.center);
  return TransitionState::Adjusted;
}

}  // namespace ostrel::physics
