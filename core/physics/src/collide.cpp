// The tests one step of a move makes of one cell: its entry restrictions, its ground or tree,
// the building standing on it and the objects standing in it.

#include "collide_internal.hpp"

#include <ostrel/physics/collision.hpp>

#include <algorithm>
#include <cmath>

namespace ostrel::physics {

using namespace detail;

std::optional<Cell> resolve_cell(const LandSource& land, std::uint32_t id) {
  const CellId cell{id};
  if (auto hosted = land.host_cell(cell)) {
    return Cell::hosted_cell(cell, std::move(hosted));
  }
  if ((id & 0xFF00) != 0) {
    if (auto env = land.env_cell(cell)) {
      return Cell::interior(cell, std::move(env));
    }
    return std::nullopt;
  }
  if (landdefs::is_landcell_index(id & 0xFFFF) && land.landblock_resident(cell.landblock())) {
    if (auto block = land.landblock(cell.landblock())) {
      return Cell::landcell(cell, std::move(block));
    }
  }
  return std::nullopt;
}

TransitionState cell_find_collisions(const TransitionCtx& ctx, Transition& t,
                                     const CellInfo& info) {
  if (check_entry_restrictions(ctx, t, info) != TransitionState::Ok) {
    return TransitionState::Collided;
  }
  if (!info.cell) {
    return TransitionState::Ok;
  }
  const Cell& cell = *info.cell;
  switch (cell.kind) {
    case Cell::Kind::Interior:
    case Cell::Kind::Hosted: {
      TransitionState s = TransitionState::Ok;
      if (cell.kind == Cell::Kind::Interior) {
        s = env_find_env_collisions(ctx, t, cell);
      } else if (cell.hosted) {
        s = cell.hosted->find_env_collisions(t);
      }
      if (s != TransitionState::Ok) {
        return s;
      }
      return cell_find_obj_collisions(ctx, t, cell.id);
    }
    case Cell::Kind::Land: {
      TransitionState s = land_find_env_collisions(ctx, t, cell);
      if (s != TransitionState::Ok) {
        return s;
      }
      s = sort_cell_find_collisions(ctx, t, cell.id);
      if (s != TransitionState::Ok) {
        return s;
      }
      return cell_find_obj_collisions(ctx, t, cell.id);
    }
  }
  return TransitionState::Ok;
}

TransitionState check_entry_restrictions(const TransitionCtx& ctx, Transition& t,
                                         const CellInfo& info) {
  if (!t.object_info.object) {
    return TransitionState::Collided;
  }
  const PhysicsObj* mover = ctx.objects ? ctx.objects->get(*t.object_info.object) : nullptr;
  if (mover == nullptr || !mover->weenie_restrictions || !contact_flag(t)) {
    return TransitionState::Ok;
  }
  const auto [has_entry, restriction_id] = ctx.restriction_obj(info.id.value);
  if (!has_entry || restriction_id == 0 ||
      mover->weenie_restrictions->exempt_from_cell_restrictions || ctx.id_index == nullptr) {
    return TransitionState::Ok;
  }
  bool allowed = false;
  if (ctx.restriction_host != nullptr) {
    allowed = ctx.restriction_host->may_enter(restriction_id, mover->id);
  }
  if (!allowed) {
    const PhysicsObj* guard = ctx.get_object_a(restriction_id);
    if (guard != nullptr && guard->weenie_restrictions &&
        guard->weenie_restrictions->can_move_into(mover->id, &*mover->weenie_restrictions)) {
      allowed = true;
    }
  }
  if (allowed) {
    return TransitionState::Ok;
  }
  if (info.cell) {
    if (const auto normal = info.cell->handle_move_restriction(t.sphere_path.curr_pos)) {
      t.collision_info.set_collision_normal(*normal);
    }
  }
  t.collision_info.restriction_object = restriction_id;
  return TransitionState::Collided;
}

TransitionState land_find_env_collisions(const TransitionCtx& /*ctx*/, Transition& t,
                                         const Cell& cell) {
  if (!cell.land) {
    return TransitionState::Ok;
  }
  const SpherePath& path = t.sphere_path;
  const Vec3 shift = block_offset(check_id(t), cell.id.value);
  const Vec3 p = path.global_low_point + shift;
  const Polygon* poly = cell.land->find_terrain_poly(cell.id, p);
  if (poly == nullptr) {
    return TransitionState::Ok;
  }
  if (cell.land->block_water == 2 && !t.object_info.has(IS_VIEWER_OI) &&
      !t.object_info.has(PATH_CLIPPED_OI)) {
    return TransitionState::Collided;
  }
  const float depth = cell.land->get_water_depth(cell.id, p);
  const std::uint32_t index = (cell.id.value & 0xFFFF) - 1;
  const bool is_water = cell.land->water[index] != 0;
  Sphere sphere = path.global_sphere[0];
  sphere.center = sphere.center + shift;
  return validate_walkable(t, sphere, poly->plane, is_water, cell.id.value, depth);
}

TransitionState validate_walkable(Transition& t, const Sphere& sphere, const Plane& plane,
                                  bool is_water, std::uint32_t cell_id, float water_depth) {
  SpherePath& path = t.sphere_path;
  CollisionInfo& info = t.collision_info;
  const Vec3& n = plane.normal;
  if (t.object_info.has(IS_VIEWER_OI)) {
    const float dist = dot(n, sphere.center) + plane.d - sphere.radius;
    if (dist > -kEpsilon) {
      return TransitionState::Ok;
    }
    const Vec3 move = sphere.center - path.global_curr_center[0];
    const float denominator = dot(n, move);
    // A step parallel to the plane gives no crossing time.
    if (std::fabs(denominator) < kEpsilon) {
      return TransitionState::Collided;
    }
    const float tt = dist / denominator;
    if (path.begin_pos && (path.begin_pos->cell.value & 0xFF00) != 0 && (tt < 0.0F || tt > 1.0F)) {
      return TransitionState::Ok;
    }
    path.add_offset_to_check_pos(move * -tt);
    info.set_collision_normal(n);
    info.collided_with_environment = true;
    return TransitionState::Adjusted;
  }
  const Vec3 bottom{sphere.center.x, sphere.center.y, sphere.center.z - sphere.radius};
  const float dist = (dot(n, bottom) + plane.d) + water_depth;
  const bool take = path.step_down || !t.object_info.has(ON_WALKABLE_OI) || n.z >= kWalkableFloorZ;
  auto normal_rule = [&]() {
    if (!contact_flag(t) && !path.step_down) {
      info.set_collision_normal(n);
      info.collided_with_environment = true;
    }
  };
  if (dist < -kEpsilon) {
    if (path.check_walkable) {
      return TransitionState::Collided;
    }
    if (take) {
      const float rise = -dist / n.z;
      if (path.step_down) {
        const float amount = path.step_down_amount * path.walk_fraction;
        // No fraction of a zero step-down can be formed.
        if (amount == 0.0F) {
          return TransitionState::Collided;
        }
        const float w = path.walk_fraction * (1.0F + (dist / n.z) / amount);
        if (refused_fraction(w, path.walk_fraction)) {
          return TransitionState::Collided;
        }
        path.walk_fraction = w;
      }
      info.set_contact_plane(plane, cell_id, is_water);
      path.add_offset_to_check_pos(Vec3{0.0F, 0.0F, rise});
    }
    normal_rule();
    return TransitionState::Adjusted;
  }
  if (dist > kEpsilon) {
    return TransitionState::Ok;
  }
  if (take) {
    info.set_contact_plane(plane, cell_id, is_water);
  }
  normal_rule();
  return TransitionState::Ok;
}

TransitionState env_find_env_collisions(const TransitionCtx& ctx, Transition& t, const Cell& cell) {
  SpherePath& path = t.sphere_path;
  path.ethereal_obstruction = false;
  if (!cell.env || !cell.env->physics_bsp) {
    return TransitionState::Ok;
  }
  path.cache_localspace_sphere(Position{cell.id, cell.env->frame}, 1.0F);
  const TransitionState s = path.insert_mode == InsertMode::InitialPlacement
                                ? bsp_placement_insert(t, *cell.env->physics_bsp)
                                : bsp_find_collisions_on(ctx, t, *cell.env->physics_bsp, 1.0F);
  if (s != TransitionState::Ok && !contact_flag(t)) {
    t.collision_info.collided_with_environment = true;
  }
  return s;
}

TransitionState sort_cell_find_collisions(const TransitionCtx& ctx, Transition& t, CellId cell) {
  if (ctx.land == nullptr) {
    return TransitionState::Ok;
  }
  const auto building = ctx.land->building(cell);
  if (!building || building->parts.empty()) {
    return TransitionState::Ok;
  }
  t.sphere_path.building_check = true;
  const PhysicsPart& part = building->parts.front();
  const TransitionState s = part_find_obj_collisions_counted(ctx, t, part, part.scale);
  t.sphere_path.building_check = false;
  if (s != TransitionState::Ok && !contact_flag(t)) {
    t.collision_info.collided_with_environment = true;
  }
  return s;
}

TransitionState cell_find_obj_collisions(const TransitionCtx& ctx, Transition& t, CellId cell) {
  if (t.sphere_path.insert_mode == InsertMode::InitialPlacement || ctx.cells == nullptr ||
      ctx.objects == nullptr) {
    return TransitionState::Ok;
  }
  const auto it = ctx.cells->find(cell.value);
  if (it == ctx.cells->end()) {
    return TransitionState::Ok;
  }
  for (const PhysHandle handle : it->second.objects) {
    if ((ctx.mover && *ctx.mover == handle) ||
        (t.object_info.object && *t.object_info.object == handle)) {
      continue;
    }
    const PhysicsObj* object = ctx.objects->get(handle);
    if (object == nullptr) {
      continue;
    }
    TransitionState s = TransitionState::Ok;
    if (ctx.land != nullptr) {
      if (const auto answer = ctx.land->object_collisions(t)) {
        s = *answer;
      } else {
        s = find_obj_collisions_geom(ctx, t, handle, *object);
      }
    }
    if (s != TransitionState::Ok) {
      return s;
    }
  }
  return TransitionState::Ok;
}

TransitionState find_obj_collisions_geom(const TransitionCtx& ctx, Transition& t, PhysHandle other,
                                         const PhysicsObj& o) {
  SpherePath& path = t.sphere_path;
  const ObjectInfo& oi = t.object_info;
  const WeenieRestrictions* r = o.weenie_restrictions ? &*o.weenie_restrictions : nullptr;
  if (oi.has(IS_VIEWER_OI) && r != nullptr && r->creature) {
    return TransitionState::Ok;
  }
  bool obstruction = false;
  if (o.state.has(ETHEREAL_PS)) {
    if (o.state.has(IGNORE_COLLISIONS_PS) || path.step_down) {
      return TransitionState::Ok;
    }
    obstruction = true;
  } else if (!o.state.has(STATIC_PS) && oi.ethereal) {
    if (path.step_down) {
      return TransitionState::Ok;
    }
    obstruction = true;
  }
  const bool is_creature = o.state.has(MISSILE_PS) || (r != nullptr && r->creature);
  if (r != nullptr && r->player && oi.has(PLAYER_OI) && !oi.has(IMPENETRABLE_OI) &&
      !r->impenetrable && !(oi.has(PK_OI) && r->player_killer) &&
      !(oi.has(PK_LITE_OI) && r->player_killer_lite)) {
    return TransitionState::Ok;
  }
  const bool ignorable = o.id != oi.target_id && r != nullptr &&
                         (o.state.has(ETHEREAL_PS) || (oi.target_id != 0 && r->creature));
  const PhysicsObj* mover =
      ctx.objects != nullptr && oi.object ? ctx.objects->get(*oi.object) : nullptr;
  const bool mover_missile = mover != nullptr && mover->state.has(MISSILE_PS);
  if (o.state.has(MISSILE_PS) || (mover_missile && ignorable)) {
    return TransitionState::Ok;
  }
  if (!o.setup) {
    return TransitionState::Ok;
  }
  path.ethereal_obstruction = obstruction;
  TransitionState s = object_geometry(ctx, t, o.state, *o.setup, o.part_frames.get(), o.position,
                                      is_creature, o.scale);
  path.ethereal_obstruction = false;
  if (s == TransitionState::Ok || path.step_down) {
    return s;
  }
  CollisionInfo& info = t.collision_info;
  if (o.state.has(STATIC_PS)) {
    if (!contact_flag(t)) {
      info.collided_with_environment = true;
    }
    return s;
  }
  if (obstruction || (is_creature && oi.has(IS_VIEWER_OI))) {
    info.collision_normal_valid = false;
    info.add_object(other, TransitionState::Ok);
    return TransitionState::Ok;
  }
  info.add_object(other, s);
  info.last_collided_object = other;
  return s;
}

TransitionState object_geometry(const TransitionCtx& ctx, Transition& t, PhysicsState state,
                                const SetupGeometry& setup, const std::vector<Frame>* part_frames,
                                const Position& position, bool is_creature, float scale) {
  if (state.has(HAS_PHYSICS_BSP_PS)) {
    std::optional<std::span<const Frame>> frames;
    if (part_frames != nullptr) {
      frames = std::span<const Frame>(*part_frames);
    }
    for (std::size_t i = 0; i < setup.parts.size(); ++i) {
      const auto part = setup.placed_part_posed(i, position, frames, scale);
      if (!part) {
        continue;
      }
      const float part_scale = setup.parts[i].default_scale.z * scale;
      const TransitionState s = part_find_obj_collisions_counted(ctx, t, *part, part_scale);
      if (s != TransitionState::Ok) {
        return s;
      }
    }
  } else if (!setup.cyl_spheres.empty()) {
    for (const CylSphere& c : setup.cyl_spheres) {
      const TransitionState s = cyl_intersects_sphere_scaled(ctx, t, c, position, scale);
      if (s != TransitionState::Ok) {
        return s;
      }
    }
  } else {
    const Vec3 shift = block_offset(position.cell.value, check_id(t));
    const std::size_t count = std::min<std::size_t>(setup.spheres.size(), 2);
    for (std::size_t i = 0; i < count; ++i) {
      const Sphere& local = setup.spheres[i];
      const Sphere global{primitives::localtoglobal(position.frame, local.center * scale) + shift,
                          local.radius * scale};
      const TransitionState s = sphere_intersects_sphere(ctx, t, global, is_creature);
      if (s != TransitionState::Ok) {
        return s;
      }
    }
  }
  for (const CylSphere& c : setup.added_cyl_spheres) {
    const TransitionState s = cyl_intersects_sphere_scaled(ctx, t, c, position, scale);
    if (s != TransitionState::Ok) {
      return s;
    }
  }
  return TransitionState::Ok;
}

TransitionState part_find_obj_collisions_counted(const TransitionCtx& ctx, Transition& t,
                                                 const PhysicsPart& part, float scale) {
  if (!part.physics_bsp || part.physics_bsp->nodes.empty()) {
    return TransitionState::Ok;
  }
  SpherePath& path = t.sphere_path;
  path.cache_localspace_sphere(Position{part.cell, part.frame}, scale);
  const Sphere& root = part.physics_bsp->nodes.front().sphere;
  bool near = false;
  for (std::uint32_t i = 0; i < path.sphere_count; ++i) {
    const Vec3 d = path.localspace_sphere[i].center - root.center;
    const float reach = path.localspace_sphere[i].radius + root.radius;
    near = near || dot(d, d) - reach * reach < kEpsilon;
  }
  if (!near) {
    return TransitionState::Ok;
  }
  if (path.insert_mode == InsertMode::InitialPlacement) {
    return bsp_placement_insert(t, *part.physics_bsp);
  }
  return bsp_find_collisions_on(ctx, t, *part.physics_bsp, scale);
}

namespace {

// Takes the walkable polygon the moved sphere found: the check position follows it and the
// polygon becomes the contact plane.
TransitionState take_walkable(Transition& t, const BspTree& tree, const Vec3& movement,
                              float scale) {
  SpherePath& path = t.sphere_path;
  Sphere moved = path.localspace_sphere[0];
  const Polygon* hit = nullptr;
  float walk = path.walk_fraction;
  bool changed = false;
  find_walkable(tree, moved, hit, movement, path.localspace_z, walk, changed, path.walkable_min_z);
  if (!changed || hit == nullptr) {
    return TransitionState::Ok;
  }
  path.walk_fraction = walk;
  const Vec3 local_move = moved.center - path.localspace_sphere[0].center;
  path.add_offset_to_check_pos(to_global_axes(t, local_move) * scale);
  Plane plane = plane::localtoglobal_in(hit->plane, CellId{check_id(t)}, path.localspace_pos);
  plane.d = plane.d * scale;
  t.collision_info.set_contact_plane(plane, check_id(t), false);
  path.set_walkable(moved, *hit, path.localspace_z, path.localspace_pos, scale);
  return TransitionState::Adjusted;
}

// The landing set-up: the move is retried as a landing with the full walk fraction.
TransitionState landing(Transition& t, const Vec3& normal) {
  SpherePath& path = t.sphere_path;
  path.backup_check_pos = path.check_pos;
  path.backup_cell = path.check_cell;
  path.collide = true;
  path.walk_fraction = 1.0F;
  path.step_up_normal = normal;
  path.walkable_min_z = kLandingZ;
  return TransitionState::Adjusted;
}

}  // namespace

TransitionState bsp_find_collisions_on(const TransitionCtx& ctx, Transition& t, const BspTree& tree,
                                       float scale) {
  SpherePath& path = t.sphere_path;
  const Sphere& s0 = path.localspace_sphere[0];
  const Sphere& s1 = path.localspace_sphere[1];
  const bool two = path.sphere_count > 1;
  const Vec3 m = s0.center - path.localspace_curr_center[0];
  if (path.insert_mode == InsertMode::Placement || path.ethereal_obstruction) {
    const bool check_center = !(path.building_check && path.touches_interior_cell);
    if (sphere_intersects_solid(tree, s0, check_center) ||
        (two && sphere_intersects_solid(tree, s1, check_center))) {
      return TransitionState::Collided;
    }
    return TransitionState::Ok;
  }
  if (path.check_walkable) {
    return hits_walkable_within(tree, s0, path.localspace_z, path.walkable_min_z)
               ? TransitionState::Collided
               : TransitionState::Ok;
  }
  if (path.step_down) {
    const float amount = path.step_down_amount * path.walk_fraction;
    const Vec3 down = path.localspace_z * -amount;
    const Vec3 movement{down.x / scale, down.y / scale, down.z / scale};
    return take_walkable(t, tree, movement, scale);
  }
  if (path.collide) {
    return take_walkable(t, tree, m, scale);
  }
  if (contact_flag(t)) {
    const Polygon* hit0 = nullptr;
    Vec3 contact;
    if (sphere_intersects_poly(tree, s0, m, hit0, contact)) {
      return step_sphere_up_from_normal(ctx, t, to_global_axes(t, hit0->plane.normal));
    }
    if (two) {
      const Polygon* hit1 = nullptr;
      if (sphere_intersects_poly(tree, s1, m, hit1, contact)) {
        Vec3 n = to_global_axes(t, hit1->plane.normal);
        return slide_sphere(t, path.global_sphere[0], n, path.global_curr_center[0]);
      }
      if (hit1 != nullptr) {
        path.deferred_hit = true;
        path.deferred_step_up = false;
        path.deferred_normal = to_global_axes(t, hit1->plane.normal) * -1.0F;
        return TransitionState::Ok;
      }
    }
    if (hit0 != nullptr) {
      path.deferred_hit = true;
      path.deferred_step_up = true;
      path.deferred_normal = to_global_axes(t, hit0->plane.normal) * -1.0F;
    }
    return TransitionState::Ok;
  }
  const Polygon* hit0 = nullptr;
  Vec3 contact;
  const bool into0 = sphere_intersects_poly(tree, s0, m, hit0, contact);
  if (t.object_info.has(PATH_CLIPPED_OI)) {
    if (hit0 != nullptr) {
      return bsp_collide_with_pt(t, tree, hit0, scale);
    }
    return TransitionState::Ok;
  }
  if (into0 || hit0 != nullptr) {
    return landing(
        t, hit0 != nullptr ? to_global_axes(t, hit0->plane.normal) : Vec3{0.0F, 0.0F, 1.0F});
  }
  if (two) {
    const Polygon* hit1 = nullptr;
    const bool into1 = sphere_intersects_poly(tree, s1, m, hit1, contact);
    if (into1 || hit1 != nullptr) {
      t.collision_info.set_collision_normal(hit1 != nullptr ? to_global_axes(t, hit1->plane.normal)
                                                            : Vec3{0.0F, 0.0F, 1.0F});
      return TransitionState::Collided;
    }
  }
  return TransitionState::Ok;
}

TransitionState bsp_collide_with_pt(Transition& t, const BspTree& tree, const Polygon* hit,
                                    float scale) {
  SpherePath& path = t.sphere_path;
  if (hit != nullptr) {
    t.collision_info.set_collision_normal(to_global_axes(t, hit->plane.normal));
  }
  if (!t.object_info.has(PERFECT_CLIP_OI)) {
    return TransitionState::Collided;
  }
  Sphere moved = path.localspace_sphere[0];
  const Polygon* polygon = hit;
  Vec3 contact;
  if (!adjust_to_plane(tree, moved, path.localspace_curr_center[0], polygon, contact)) {
    return TransitionState::Collided;
  }
  const Vec3 local_move = moved.center - path.localspace_sphere[0].center;
  path.add_offset_to_check_pos(to_global_axes(t, local_move) * scale);
  return TransitionState::Adjusted;
}

TransitionState bsp_placement_insert(Transition& t, const BspTree& tree) {
  SpherePath& path = t.sphere_path;
  const bool check_center = !(path.building_check && path.touches_interior_cell);
  const bool two = path.sphere_count > 1;
  Sphere s0 = path.localspace_sphere[0];
  Sphere s1 = path.localspace_sphere[1];
  const Vec3 start = s0.center;
  float q = s0.radius;
  for (int pass = 0; pass < 20; ++pass) {
    bool solid = false;
    const Polygon* hit = nullptr;
    Sphere probe0{s0.center, q};
    bool found = solid_poly_walk(tree, 0, probe0, solid, hit, check_center, q - kEpsilon);
    if (!found && hit == nullptr && !solid && two) {
      Sphere probe1{s1.center, q};
      found = solid_poly_walk(tree, 0, probe1, solid, hit, check_center, q - kEpsilon);
    }
    if (!found && hit == nullptr && !solid) {
      if (pass == 0) {
        return TransitionState::Ok;
      }
      const Vec3 local_move = s0.center - start;
      path.add_offset_to_check_pos(to_global_axes(t, local_move));
      return TransitionState::Adjusted;
    }
    if (hit != nullptr) {
      const Plane& p = hit->plane;
      const float dist = dot(p.normal, s0.center) + p.d;
      float target = q;
      if (check_center) {
        const bool positive = dist >= 0.0F;
        target = (positive != solid) ? q : -q;
      }
      const Vec3 move = p.normal * (target - dist);
      s0.center = s0.center + move;
      s1.center = s1.center + move;
      q = s0.radius;
    } else {
      q = q * 2.0F;
    }
  }
  return TransitionState::Collided;
}

TransitionState sphere_intersects_sphere(const TransitionCtx& ctx, Transition& t,
                                         const Sphere& other, bool is_creature) {
  SpherePath& path = t.sphere_path;
  const Sphere& s = path.global_sphere[0];
  const bool two = path.sphere_count > 1;
  const float radius_sum = (other.radius + s.radius) - kEpsilon;
  const Vec3 disp = s.center - other.center;
  const float r2 = radius_sum * radius_sum;
  const bool hit0 = dot(disp, disp) <= r2;
  bool hit1 = false;
  if (two) {
    const Vec3 d1 = path.global_sphere[1].center - other.center;
    hit1 = dot(d1, d1) <= r2;
  }
  if (path.ethereal_obstruction || path.insert_mode == InsertMode::Placement ||
      path.check_walkable) {
    return hit0 || hit1 ? TransitionState::Collided : TransitionState::Ok;
  }
  if (path.step_down) {
    if (is_creature) {
      return TransitionState::Ok;
    }
    return step_sphere_down(t, other, disp, radius_sum);
  }
  if (path.collide) {
    if (is_creature || (!hit0 && !hit1)) {
      return TransitionState::Ok;
    }
    const Vec3 u = (path.global_curr_center[0] + block_offset(curr_id(t), check_id(t))) - s.center;
    const float b = dot(disp, u);
    const float v = radius_sum + kEpsilon;
    const float uu = dot(u, u);
    if (uu < kEpsilon) {
      return TransitionState::Collided;
    }
    const float disc = b * b - (dot(disp, disp) - v * v) * uu;
    if (disc < 0.0F) {
      return TransitionState::Ok;
    }
    const float root = std::sqrt(disc);
    float tt = (root - b) / uu;
    if (root - b > 1.0F) {
      tt = (-b - root) / uu;
    }
    const float w = path.walk_fraction * (1.0F - tt);
    if (refused_fraction(w, path.walk_fraction)) {
      return TransitionState::Collided;
    }
    const Vec3 nn = disp + u * tt;
    const Vec3 n{nn.x / v, nn.y / v, nn.z / v};
    if (n.z <= path.walkable_min_z) {
      return TransitionState::Ok;
    }
    const Vec3 point = s.center - n * s.radius;
    t.collision_info.set_contact_plane(Plane{n, -dot(n, point)}, check_id(t), true);
    path.walk_fraction = w;
    path.add_offset_to_check_pos(u * tt);
    return TransitionState::Adjusted;
  }
  if (in_contact(t)) {
    if (hit0) {
      const float v = radius_sum + kEpsilon;
      if (t.object_info.step_up_height < v - disp.z) {
        return slide_sphere_contact_plane(t, other, disp, 0);
      }
      if (step_up(ctx, t, path.global_curr_center[0] - other.center)) {
        return TransitionState::Ok;
      }
      path.step_up = false;
      clear_contact_plane(t);
      Vec3 n = path.step_up_normal;
      const TransitionState r =
          slide_sphere(t, path.global_sphere[0], n, path.global_curr_center[0]);
      path.step_up_normal = n;
      return r;
    }
    if (hit1) {
      const auto n = unit(path.global_curr_center[1] - other.center);
      if (!n) {
        return TransitionState::Collided;
      }
      Vec3 normal = *n;
      return slide_sphere(t, path.global_sphere[1], normal, path.global_curr_center[1]);
    }
    return TransitionState::Ok;
  }
  if (!t.object_info.has(PATH_CLIPPED_OI)) {
    if (hit0) {
      const auto n = unit(path.global_curr_center[0] - other.center);
      if (!n) {
        return TransitionState::Collided;
      }
      return landing(t, *n);
    }
    if (hit1) {
      return collide_with_point(t, other, 1, radius_sum);
    }
    return TransitionState::Ok;
  }
  if (hit0) {
    return collide_with_point(t, other, 0, radius_sum);
  }
  return TransitionState::Ok;
}

TransitionState collide_with_point(Transition& t, const Sphere& other, std::uint32_t index,
                                   float radius_sum) {
  SpherePath& path = t.sphere_path;
  const Vec3 c = path.global_curr_center[index];
  if (!t.object_info.has(PERFECT_CLIP_OI)) {
    const auto n = unit(c - other.center);
    if (!n) {
      return TransitionState::Collided;
    }
    t.collision_info.set_collision_normal(*n);
    return TransitionState::Collided;
  }
  const float v = radius_sum + kEpsilon;
  const Vec3 g = c - other.center;
  const float k = dot(g, g) - v * v;
  if (k < kEpsilon) {
    return TransitionState::Collided;
  }
  const Vec3 u = (path.global_sphere[index].center + block_offset(check_id(t), curr_id(t))) - c;
  const float uu = dot(u, u);
  if (uu < kEpsilon) {
    return TransitionState::Collided;
  }
  // |g + t u|^2 = v^2: uu t^2 + 2 (g.u) t + k = 0, the smaller root.
  const float b = dot(g, u);
  const float disc = b * b - uu * k;
  if (disc < 0.0F) {
    return TransitionState::Collided;
  }
  const float tt = (-b - std::sqrt(disc)) / uu;
  if (!(tt >= kEpsilon && tt <= 1.0F)) {
    return TransitionState::Collided;
  }
  const Vec3 at = g + u * tt;
  t.collision_info.set_collision_normal(at);
  path.add_offset_to_check_pos(u * (tt - 1.0F));
  return TransitionState::Adjusted;
}

TransitionState step_sphere_down(Transition& t, const Sphere& other, const Vec3& disp,
                                 float radius_sum) {
  SpherePath& path = t.sphere_path;
  const float r2 = radius_sum * radius_sum;
  const Vec3 d1 = path.global_sphere[1].center - other.center;
  if (!(dot(disp, disp) <= r2) && !(path.sphere_count > 1 && dot(d1, d1) <= r2)) {
    return TransitionState::Ok;
  }
  const float a = path.step_down_amount * path.walk_fraction;
  if (std::fabs(a) < kEpsilon) {
    return TransitionState::Collided;
  }
  const float rr = radius_sum + kEpsilon;
  const float across = rr * rr - (disp.x * disp.x + disp.y * disp.y);
  if (across < 0.0F) {
    return TransitionState::Collided;
  }
  const float tt = (std::sqrt(across) - disp.z) / a;
  const float w = path.walk_fraction * (1.0F - tt);
  if (refused_fraction(w, path.walk_fraction)) {
    return TransitionState::Collided;
  }
  const Vec3 n{disp.x / rr, disp.y / rr, (disp.z + a * tt) / rr};
  if (n.z <= path.walkable_min_z) {
    return TransitionState::Ok;
  }
  const Vec3 point = other.center + n * other.radius;
  t.collision_info.set_contact_plane(Plane{n, -dot(n, point)}, check_id(t), true);
  path.walk_fraction = w;
  path.add_offset_to_check_pos(Vec3{0.0F, 0.0F, a * tt});
  return TransitionState::Adjusted;
}

namespace {

// Moves the check position along the crease d; Collided when the move is too small.
TransitionState slide_along(Transition& t, const Vec3& d, const Vec3& offset) {
  const float dd = dot(d, d);
  const Vec3 along = d * (dot(d, offset) / dd);
  if (dot(along, along) < kEpsilon) {
    return TransitionState::Collided;
  }
  t.sphere_path.add_offset_to_check_pos(along - offset);
  return TransitionState::Slid;
}

}  // namespace

TransitionState slide_sphere(Transition& t, const Sphere& sphere, Vec3& normal,
                             const Vec3& curr_center) {
  SpherePath& path = t.sphere_path;
  if (normal == Vec3{}) {
    path.add_offset_to_check_pos((curr_center - sphere.center) * 0.5F);
    return TransitionState::Adjusted;
  }
  t.collision_info.set_collision_normal(normal);
  const Vec3 offset = (sphere.center + block_offset(check_id(t), curr_id(t))) - curr_center;
  const Vec3 m = contact_normal(t);
  const Vec3 d = cross(normal, m);
  if (dot(d, d) >= kEpsilon) {
    return slide_along(t, d, offset);
  }
  if (dot(normal, m) < 0.0F) {
    if (const auto back = unit(offset * -1.0F)) {
      normal = *back;
      t.collision_info.collision_normal = *back;
    }
    return TransitionState::Collided;
  }
  path.add_offset_to_check_pos(normal * -dot(normal, offset));
  return TransitionState::Slid;
}

TransitionState slide_sphere_contact_plane(Transition& t, const Sphere& other, const Vec3& disp,
                                           std::uint32_t index) {
  SpherePath& path = t.sphere_path;
  const auto n = unit(path.global_curr_center[index] - other.center);
  if (!n) {
    return TransitionState::Collided;
  }
  t.collision_info.set_collision_normal(*n);
  const Vec3 m = contact_normal(t);
  const Vec3 d = cross(*n, m);
  const Vec3 offset = (path.global_sphere[index].center + block_offset(check_id(t), curr_id(t))) -
                      path.global_curr_center[index];
  if (dot(d, d) >= kEpsilon) {
    return slide_along(t, d, offset);
  }
  if (dot(m, disp) < 0.0F) {
    return TransitionState::Collided;
  }
  path.add_offset_to_check_pos(*n * -dot(*n, offset));
  return TransitionState::Slid;
}

TransitionState step_sphere_up_from_normal(const TransitionCtx& ctx, Transition& t,
                                           const Vec3& normal) {
  SpherePath& path = t.sphere_path;
  if (step_up(ctx, t, normal)) {
    return TransitionState::Ok;
  }
  path.step_up_normal = normal;
  path.step_up = false;
  clear_contact_plane(t);
  Vec3 n = normal;
  const TransitionState s = slide_sphere(t, path.global_sphere[0], n, path.global_curr_center[0]);
  path.step_up_normal = n;
  return s;
}

}  // namespace ostrel::physics
