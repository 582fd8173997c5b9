// The collision world: bodies, their cells and shadows, the frame step, server moves,
// placement, sweeps, attacks and removal.

#include "collide_internal.hpp"

#include <ostrel/physics/cell_resolver.hpp>
#include <ostrel/physics/world.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace ostrel::physics {

using namespace detail;

namespace {

constexpr Sphere kDefaultSphere{Vec3{0.0F, 0.0F, 0.1F}, 0.1F};

void add_unique(std::vector<PhysHandle>& list, PhysHandle handle) {
  if (std::find(list.begin(), list.end(), handle) == list.end()) {
    list.push_back(handle);
  }
}

void remove_from(std::vector<PhysHandle>& list, PhysHandle handle) {
  list.erase(std::remove(list.begin(), list.end(), handle), list.end());
}

bool near(float a, float b) {
  return std::fabs(a - b) <= kEpsilon;
}

// The centre of the setup's first sphere, or the default sphere's.
Vec3 first_sphere_center(const PhysicsObj& o) {
  if (o.setup && !o.setup->spheres.empty()) {
    return o.setup->spheres.front().center;
  }
  return kDefaultSphere.center;
}

bool is_outdoor(std::uint32_t cell) {
  return (cell & 0xFFFF) < 0x100;
}

// The kind flags a mover with restrictions carries into a transition.
std::uint32_t kind_flags(const PhysicsObj& o) {
  if (!o.weenie_restrictions) {
    return 0;
  }
  const WeenieRestrictions& r = *o.weenie_restrictions;
  std::uint32_t flags = 0;
  if (r.impenetrable) {
    flags |= IMPENETRABLE_OI;
  }
  if (r.player) {
    flags |= PLAYER_OI;
  }
  if (r.player_killer) {
    flags |= PK_OI;
  }
  if (r.player_killer_lite) {
    flags |= PK_LITE_OI;
  }
  return flags;
}

void fill_object_info(ObjectInfo& oi, PhysHandle handle, const PhysicsObj& o) {
  oi.object = handle;
  oi.state |= kind_flags(o);
  oi.scale = o.scale;
  const float up = o.setup ? o.setup->step_up_height : 0.0F;
  const float down = o.setup ? o.setup->step_down_height : 0.0F;
  oi.step_up_height = up * o.scale;
  oi.step_down_height = down * o.scale;
  oi.ethereal = o.state.has(ETHEREAL_PS);
  oi.may_step_down = !o.state.has(MISSILE_PS);
}

std::uint32_t stationary_count(const PhysicsObj& o) {
  if (o.has_transient(STATIONARY_STUCK_TS)) {
    return 3;
  }
  if (o.has_transient(STATIONARY_STOP_TS)) {
    return 2;
  }
  if (o.has_transient(STATIONARY_FALL_TS)) {
    return 1;
  }
  return 0;
}

}  // namespace

Vec3 achieved_velocity(const Position& from, const Position& to, double quantum) {
  const auto bx = [](std::uint32_t cell) { return static_cast<float>(cell >> 24); };
  const auto by = [](std::uint32_t cell) { return static_cast<float>((cell >> 16) & 0xFF); };
  const Vec3 blocks{(bx(to.cell.value) - bx(from.cell.value)) * 192.0F,
                    (by(to.cell.value) - by(from.cell.value)) * 192.0F, 0.0F};
  const auto k = static_cast<float>(1.0 / quantum);
  return ((to.frame.origin + blocks) - from.frame.origin) * k;
}

PhysicsWorld::PhysicsWorld(std::shared_ptr<const LandSource> land) : land_(std::move(land)) {}

TransitionCtx PhysicsWorld::context(std::optional<PhysHandle> mover) const {
  TransitionCtx ctx;
  ctx.land = land_.get();
  ctx.objects = &objects_;
  ctx.id_index = &by_id_;
  ctx.cells = &cells_;
  ctx.mover = mover;
  ctx.restriction_host = restriction_host_.get();
  ctx.nesting = &nesting_;
  return ctx;
}

PhysHandle PhysicsWorld::create(std::uint32_t object_id, SharedSetupGeometry setup, bool movable) {
  const PhysHandle handle =
      objects_.insert(PhysicsObj::make(object_id, std::move(setup), movable, last_step_time_));
  by_id_.insert(object_id, handle);
  return handle;
}

std::optional<PhysHandle> PhysicsWorld::by_object_id(std::uint32_t id) const {
  const PhysHandle* handle = by_id_.get(id);
  if (handle == nullptr) {
    return std::nullopt;
  }
  return *handle;
}

bool PhysicsWorld::set_object_id(PhysHandle handle, std::uint32_t new_id) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return false;
  }
  if (o->id == new_id) {
    return true;
  }
  if (const PhysHandle* owner = by_id_.get(new_id); owner != nullptr && objects_.is_live(*owner)) {
    return false;
  }
  if (const PhysHandle* old = by_id_.get(o->id); old != nullptr && *old == handle) {
    by_id_.remove(o->id);
  }
  by_id_.insert(new_id, handle);
  o->id = new_id;
  return true;
}

InterpolationManager* PhysicsWorld::interpolation(PhysHandle handle) {
  const auto it = interpolation_.find(handle);
  return it == interpolation_.end() ? nullptr : &it->second;
}

void PhysicsWorld::reset_interpolation(PhysHandle handle) {
  if (InterpolationManager* m = interpolation(handle)) {
    m->nodes.clear();
    m->frame_counter = 0;
    m->progress_time = 0.0;
    m->start_distance = InterpolationManager::kNoDistance;
    m->fail_counter = 0;
  }
}

bool PhysicsWorld::enter_world(PhysHandle handle, const Position& position) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return false;
  }
  reset_interpolation(handle);
  o->store_position(position);
  const Position stored = o->position;
  if (resolve_cell_and_place(handle, stored) != kPlaced) {
    return false;
  }
  o = objects_.get(handle);
  if (!o->state.has(STATIC_PS)) {
    o->set_transient(ACTIVE_TS, true);
  }
  return true;
}

bool PhysicsWorld::set_position(PhysHandle handle, const Position& position) {
  if (!objects_.is_live(handle)) {
    return false;
  }
  return resolve_cell_and_place(handle, position) == kPlaced;
}

MoveOutcome PhysicsWorld::move_or_teleport(PhysHandle handle, const Position& position, bool forced,
                                           bool interpolate) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return MoveOutcome{0, false};
  }
  if (!forced && o->cell) {
    if (!interpolate) {
      return MoveOutcome{1, true};
    }
    if (o->player_distance < kActivationDistance) {
      const auto adjusted = adjust_position(position, first_sphere_center(*o));
      if (!adjusted || !adjusted->found) {
        reset_interpolation(handle);
        goto_lost_cell(handle, adjusted ? adjusted->position : position);
        return MoveOutcome{2, false};
      }
      const bool keep_heading = o->motion && o->motion->is_moving_to();
      float blip = 20.0F;
      if (is_outdoor(*o->cell)) {
        blip = 100.0F;
      } else if (player && *player == handle) {
        blip = 25.0F;
      }
      InterpolationManager& m = interpolation_[handle];
      const std::uint32_t r = m.interpolate_to(o->position, position, keep_heading, blip);
      if (r == InterpolationManager::kBlipNow) {
        position_use_time(handle);
      } else if (r == InterpolationManager::kAlreadyThere && !keep_heading) {
        o->set_heading(primitives::get_heading(position.frame));
      }
      o = objects_.get(handle);
      return MoveOutcome{2, o != nullptr && o->cell.has_value()};
    }
    reset_interpolation(handle);
    resolve_cell_and_place(handle, position);
    o = objects_.get(handle);
    return MoveOutcome{3, o != nullptr && o->cell.has_value()};
  }
  reset_interpolation(handle);
  resolve_cell_and_place(handle, position);
  o = objects_.get(handle);
  return MoveOutcome{0, o != nullptr && o->cell.has_value()};
}

void PhysicsWorld::enter_cell(PhysHandle handle, std::uint32_t cell_id) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return;
  }
  add_unique(cells_[cell_id].objects, handle);
  o->cell = cell_id;
  o->position.cell = CellId{cell_id};
}

void PhysicsWorld::leave_cell(PhysHandle handle) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr || !o->cell) {
    return;
  }
  if (const auto it = cells_.find(*o->cell); it != cells_.end()) {
    remove_from(it->second.objects, handle);
  }
  o->cell.reset();
}

void PhysicsWorld::goto_lost_cell(PhysHandle handle, const Position& position) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return;
  }
  leave_cell(handle);
  o->store_position(position);
  o->set_transient(ACTIVE_TS, false);
}

void PhysicsWorld::remove_shadows_from_cells(PhysHandle handle) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return;
  }
  for (const ShadowCell& s : o->shadow_cells) {
    if (const auto it = cells_.find(s.cell_id); it != cells_.end()) {
      remove_from(it->second.shadows, handle);
    }
  }
  o->shadow_cells.clear();
}

void PhysicsWorld::store_shadow_set(PhysHandle handle, const CellArray& cells) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return;
  }
  o->shadow_cells.clear();
  for (const CellInfo& info : cells.cells) {
    o->shadow_cells.push_back(ShadowCell{info.id.value, info.cell.has_value()});
    if (info.cell) {
      add_unique(cells_[info.id.value].shadows, handle);
    }
  }
}

bool PhysicsWorld::add_particle_shadow(PhysHandle handle) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr || !o->state.has(PARTICLE_EMITTER_PS)) {
    return false;
  }
  if (!o->cell) {
    return true;
  }
  o->shadow_cells.push_back(ShadowCell{*o->cell, true});
  add_unique(cells_[*o->cell].shadows, handle);
  return true;
}

void PhysicsWorld::calc_cross_cells(PhysHandle handle) {
  remove_shadows_from_cells(handle);
  if (add_particle_shadow(handle)) {
    return;
  }
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr || !o->setup || !land_) {
    return;
  }
  const CellResolver resolver(*land_);
  CellArray cells;
  const SetupGeometry& setup = *o->setup;
  if (o->state.has(HAS_PHYSICS_BSP_PS)) {
    std::optional<std::span<const Frame>> frames;
    if (o->part_frames) {
      frames = std::span<const Frame>(*o->part_frames);
    }
    std::vector<PhysicsPart> parts;
    for (std::size_t i = 0; i < setup.parts.size(); ++i) {
      if (auto part = setup.placed_part_posed(i, o->position, frames, o->scale)) {
        parts.push_back(std::move(*part));
      }
    }
    resolver.find_bbox_cell_list(o->position, parts, cells);
  } else {
    const std::vector<Sphere> spheres =
        cylinder_spheres(setup.cyl_spheres, setup.sorting_sphere, o->position.frame, o->scale);
    bool interior_seen = false;
    resolver.find_cell_list(o->position, spheres, cells, false, interior_seen);
  }
  store_shadow_set(handle, cells);
}

void PhysicsWorld::calc_cross_cells_static(PhysHandle handle) {
  remove_shadows_from_cells(handle);
  if (add_particle_shadow(handle)) {
    return;
  }
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr || !o->setup || !land_) {
    return;
  }
  const CellResolver resolver(*land_);
  CellArray cells;
  std::optional<std::span<const Frame>> frames;
  if (o->part_frames) {
    frames = std::span<const Frame>(*o->part_frames);
  }
  resolver.find_static_cell_list(o->position, *o->setup, o->scale, o->state.has(HAS_PHYSICS_BSP_PS),
                                 frames, cells);
  store_shadow_set(handle, cells);
}

void PhysicsWorld::set_cell_restriction(std::uint32_t cell_id, std::uint32_t restricting_object) {
  cells_[cell_id].restriction_object = restricting_object;
}

void PhysicsWorld::set_weenie_restrictions(PhysHandle handle,
                                           std::optional<WeenieRestrictions> restrictions) {
  if (PhysicsObj* o = objects_.get(handle)) {
    o->weenie_restrictions = std::move(restrictions);
  }
}

std::uint32_t PhysicsWorld::set_ethereal(PhysHandle handle, bool on) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return 2;
  }
  if (on) {
    o->state.bits |= ETHEREAL_PS;
    o->set_transient(CHECK_ETHEREAL_TS, false);
    return 0;
  }
  o->state.bits &= ~ETHEREAL_PS;
  if (o->cell && ethereal_check_for_collisions(handle)) {
    o = objects_.get(handle);
    o->state.bits |= ETHEREAL_PS;
    o->set_transient(CHECK_ETHEREAL_TS, true);
    ++ethereal_refusals_;
    return 1;
  }
  o->set_transient(CHECK_ETHEREAL_TS, false);
  return 0;
}

bool PhysicsWorld::ethereal_check_for_collisions(PhysHandle handle) {
  const PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return false;
  }
  const std::vector<ShadowCell> shadow_cells = o->shadow_cells;
  for (const ShadowCell& s : shadow_cells) {
    const auto it = cells_.find(s.cell_id);
    if (it == cells_.end()) {
      continue;
    }
    const std::vector<PhysHandle> shadows = it->second.shadows;
    for (const PhysHandle other : shadows) {
      if (other == handle || !objects_.is_live(other)) {
        continue;
      }
      if (check_collision(other, handle)) {
        return true;
      }
    }
  }
  return false;
}

bool PhysicsWorld::check_collision(PhysHandle other, PhysHandle self) {
  const PhysicsObj* o = objects_.get(other);
  const PhysicsObj* s = objects_.get(self);
  if (o == nullptr || s == nullptr || o->state.has(STATIC_PS)) {
    return false;
  }
  const std::optional<std::size_t> index = pool_.make();
  if (!index) {
    // Without a transition the overlap cannot be ruled out: the object stays ethereal and
    // is tried again next quantum.
    return true;
  }
  Transition t = pool_.take(*index);
  prepare(t, other, *o, true);
  SpherePath& path = t.sphere_path;
  path.begin_pos = o->position;
  path.begin_cell = o->cell;
  path.curr_pos = o->position;
  path.curr_cell = o->cell.value_or(o->position.cell.value);
  path.end_pos = o->position;
  path.check_pos = o->position;
  path.check_cell = path.curr_cell;
  path.cache_global_curr_center();
  path.cache_global_sphere(std::nullopt);
  bool overlap = false;
  if (s->setup) {
    const TransitionCtx ctx = context(other);
    const WeenieRestrictions* r = s->weenie_restrictions ? &*s->weenie_restrictions : nullptr;
    const bool is_creature = s->state.has(MISSILE_PS) || (r != nullptr && r->creature);
    overlap = object_geometry(ctx, t, s->state, *s->setup, s->part_frames.get(), s->position,
                              is_creature, s->scale) != TransitionState::Ok;
  }
  pool_.put(*index, Transition{});
  pool_.release();
  return overlap;
}

void PhysicsWorld::prepare(Transition& t, PhysHandle handle, const PhysicsObj& o, bool move) const {
  std::uint32_t flags = 0;
  CollisionInfo& info = t.collision_info;
  if (move) {
    if (o.state.has(EDGE_SLIDE_PS)) {
      flags |= EDGE_SLIDE_OI;
    }
    if (o.state.has(MISSILE_PS)) {
      flags |= PATH_CLIPPED_OI;
    }
    if (o.setup && o.setup->allow_free_heading) {
      flags |= FREE_ROTATE_OI;
    }
    if (o.has_transient(CONTACT_TS)) {
      const bool water = o.has_transient(WATER_CONTACT_TS);
      info.last_known_contact_plane = o.contact_plane;
      info.last_known_contact_plane_cell_id = o.contact_plane_cell_id;
      info.last_known_contact_plane_is_water = water;
      info.last_known_contact_plane_valid = true;
      if (dot(o.contact_plane.normal, o.velocity) <= kEpsilon) {
        info.set_contact_plane(o.contact_plane, o.contact_plane_cell_id, water);
        flags |= CONTACT_OI;
        if (o.has_transient(ON_WALKABLE_TS)) {
          flags |= ON_WALKABLE_OI;
        }
      }
    }
    if (o.has_transient(SLIDING_TS)) {
      info.sliding_normal = unit(o.sliding_normal).value_or(Vec3{});
      info.sliding_normal_valid = true;
    }
  }
  t.object_info.state = flags;
  if (o.setup && !o.setup->spheres.empty()) {
    t.sphere_path.init_sphere(o.setup->path_spheres(), o.scale);
  } else {
    t.sphere_path.init_sphere(std::span<const Sphere>(&kDefaultSphere, 1), o.scale);
  }
  info.frames_stationary_fall = stationary_count(o);
  fill_object_info(t.object_info, handle, o);
}

std::optional<Transition> PhysicsWorld::run_transition(PhysHandle handle, Request request,
                                                       const Position& start, std::uint32_t cell,
                                                       const Position& end) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return std::nullopt;
  }
  const std::optional<std::size_t> index = pool_.make();
  if (!index) {
    return std::nullopt;
  }
  Transition t = pool_.take(*index);
  const bool move = request == Request::Move;
  prepare(t, handle, *o, move);
  SpherePath& path = t.sphere_path;
  if (move) {
    path.begin_pos = start;
    path.begin_cell = o->cell;
    path.curr_pos = start;
    path.curr_cell = o->cell;
  } else {
    path.begin_pos = end;
    path.begin_cell = cell;
    path.curr_pos = end;
    path.curr_cell = cell;
  }
  path.end_pos = end;
  path.cache_global_curr_center();
  const TransitionCtx ctx = context(handle);
  const bool found =
      move ? find_transitional_position(ctx, t, o->state) : find_placement_position(ctx, t);
  pool_.put(*index, Transition{});
  pool_.release();
  o = objects_.get(handle);
  if (t.object_info.stop_velocity) {
    o->velocity = Vec3{};
  }
  if (t.collision_info.restriction_object) {
    PhysicsNotice n;
    n.kind = PhysicsNotice::Kind::EntryRefused;
    n.mover_id = o->id;
    n.other_id = *t.collision_info.restriction_object;
    n.strength = std::min(0.1F * primitives::length(o->cached_velocity), 1.0F);
    notices_.push_back(n);
  }
  if (!found) {
    return std::nullopt;
  }
  return t;
}

void PhysicsWorld::push_missile_clear(PhysicsObj& o) {
  o.state.bits &= ~(MISSILE_PS | ALIGN_PATH_PS | PATH_CLIPPED_PS);
}

void PhysicsWorld::set_position_internal(PhysHandle handle, const Transition& t) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return;
  }
  const SpherePath& path = t.sphere_path;
  const CollisionInfo& info = t.collision_info;
  if (!path.curr_cell) {
    o->store_position(path.curr_pos);
    o->set_transient(ACTIVE_TS, false);
    return;
  }
  // Cell change.
  if (o->cell != path.curr_cell) {
    leave_cell(handle);
    enter_cell(handle, *path.curr_cell);
  } else {
    o->position.cell = CellId{*path.curr_cell};
  }
  o->set_frame(path.curr_pos.frame);
  // Contact.
  const bool had_contact = o->has_transient(CONTACT_TS);
  const bool was_walkable = o->has_transient(ON_WALKABLE_TS);
  const bool was_standing = had_contact && was_walkable;
  o->contact_plane = info.contact_plane;
  o->contact_plane_cell_id = info.contact_plane_cell_id;
  o->set_transient(CONTACT_TS, info.contact_plane_valid);
  o->set_transient(WATER_CONTACT_TS, info.contact_plane_is_water);
  o->recompute_acceleration();
  if (info.contact_plane_valid) {
    o->set_on_walkable(info.contact_plane.normal.z >= kWalkableFloorZ);
  } else {
    o->set_on_walkable(false);
    o->recompute_acceleration();
  }
  o->sliding_normal = info.sliding_normal;
  o->set_transient(SLIDING_TS, info.sliding_normal_valid);
  // Object collisions.
  const bool was_missile = o->state.has(MISSILE_PS);
  bool first_hit = true;
  for (const auto& [other_handle, state] : info.collide_objects) {
    (void)state;
    const PhysicsObj* other = objects_.get(other_handle);
    if (other == nullptr) {
      continue;
    }
    if (other->state.has(STATIC_PS) || other->state.has(REPORT_COLLISIONS_AS_ENVIRONMENT_PS)) {
      PhysicsNotice n;
      n.kind = PhysicsNotice::Kind::EnvironmentCollision;
      n.had_contact = had_contact;
      n.mover_id = o->id;
      n.velocity = o->velocity;
      notices_.push_back(n);
    } else if (!other->state.has(IGNORE_COLLISIONS_PS)) {
      if (o->state.has(REPORT_COLLISIONS_PS)) {
        PhysicsNotice n;
        n.kind = (first_hit && was_missile) ? PhysicsNotice::Kind::MissileCollision
                                            : PhysicsNotice::Kind::ObjectCollision;
        n.had_contact = had_contact;
        n.mover_id = o->id;
        n.other_id = other->id;
        n.velocity = o->velocity - other->cached_velocity;
        notices_.push_back(n);
      }
      if (first_hit && was_missile) {
        push_missile_clear(*o);
      }
      first_hit = false;
    }
  }
  // Environment.
  const bool now_walkable = o->has_transient(ON_WALKABLE_TS);
  if (o->colliding_with_environment) {
    o->colliding_with_environment = info.collided_with_environment;
  } else if (info.collided_with_environment || (!was_walkable && now_walkable)) {
    if (o->state.has(REPORT_COLLISIONS_PS)) {
      PhysicsNotice n;
      n.kind = PhysicsNotice::Kind::EnvironmentCollision;
      n.had_contact = had_contact;
      n.mover_id = o->id;
      n.velocity = o->velocity;
      notices_.push_back(n);
    }
    o->colliding_with_environment = true;
    push_missile_clear(*o);
  }
  // Bounce.
  const bool is_standing = o->has_transient(CONTACT_TS) && o->has_transient(ON_WALKABLE_TS);
  if (info.frames_stationary_fall >= 2) {
    o->velocity = Vec3{};
  } else if (info.collision_normal_valid &&
             (!(was_standing && is_standing) || o->state.has(SLEDDING_PS))) {
    if (o->state.has(INELASTIC_PS)) {
      o->velocity = Vec3{};
    } else {
      const Vec3& n = info.collision_normal;
      const float d = dot(n, o->velocity);
      if (d < 0.0F) {
        o->velocity = o->velocity + n * (-(o->elasticity + 1.0F) * d);
      }
    }
  }
  // Stationary states.
  o->set_transient(STATIONARY_FALL_TS, info.frames_stationary_fall == 1);
  o->set_transient(STATIONARY_STOP_TS, info.frames_stationary_fall == 2);
  o->set_transient(STATIONARY_STUCK_TS, info.frames_stationary_fall == 3);
  // Shadows.
  if (o->state.has(HAS_PHYSICS_BSP_PS)) {
    calc_cross_cells(handle);
  } else if (!t.cell_array.cells.empty()) {
    remove_shadows_from_cells(handle);
    if (!add_particle_shadow(handle)) {
      store_shadow_set(handle, t.cell_array);
    }
  }
}

std::optional<AdjustedPosition> PhysicsWorld::adjust_position(const Position& position,
                                                              const Vec3& local_point) const {
  const std::uint32_t low = position.cell.value & 0xFFFF;
  const bool outdoor = landdefs::is_landcell_index(low) || low == 0xFFFF;
  const bool interior = low >= 0x100 && low <= 0xFFFD;
  if ((!outdoor && !interior) || !land_) {
    return std::nullopt;
  }
  const CellResolver resolver(*land_);
  auto outside = [&](bool need_visible) -> std::optional<AdjustedPosition> {
    CellId cell = position.cell;
    Frame frame = position.frame;
    if (!land_->adjust_to_outside(cell, frame.origin.x, frame.origin.y)) {
      return std::nullopt;
    }
    AdjustedPosition out{Position{cell, frame}, false, cell.value};
    if (need_visible) {
      out.found = resolver.get_visible(cell).has_value();
    } else if (land_->host_cell(cell)) {
      out.found = true;
    } else {
      const LandblockId block{static_cast<std::uint16_t>(cell.value >> 16)};
      out.found = land_->landblock_resident(block) && land_->landblock(block) != nullptr;
    }
    return out;
  };
  if (outdoor) {
    return outside(false);
  }
  std::optional<Cell> cell;
  if (auto hosted = land_->host_cell(position.cell)) {
    cell = Cell::hosted_cell(position.cell, std::move(hosted));
  } else if (auto env = land_->env_cell(position.cell)) {
    cell = Cell::interior(position.cell, std::move(env));
  }
  if (!cell) {
    return std::nullopt;
  }
  const Vec3 point = primitives::localtoglobal(position.frame, local_point);
  if (const auto child = resolver.find_visible_child_cell(*cell, point)) {
    return AdjustedPosition{Position{child->id, position.frame}, true, child->id.value};
  }
  if (cell->env && cell->env->seen_outside) {
    return outside(true);
  }
  return std::nullopt;
}

std::uint32_t PhysicsWorld::resolve_cell_and_place(PhysHandle handle, const Position& position) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return kPlacementFailed;
  }
  ++o->placement_count;
  const auto adjusted = adjust_position(position, first_sphere_center(*o));
  if (!adjusted || !adjusted->found) {
    goto_lost_cell(handle, adjusted ? adjusted->position : position);
    return kPlaced;
  }
  if (o->weenie_restrictions) {
    const WeenieRestrictions& r = *o->weenie_restrictions;
    if (r.hook_item || r.class_item || r.corpse) {
      o->set_frame(adjusted->position.frame);
      if (o->cell == adjusted->cell_id) {
        return kPlaced;
      }
      leave_cell(handle);
      enter_cell(handle, adjusted->cell_id);
      calc_cross_cells(handle);
      return kPlaced;
    }
  }
  const auto t = run_transition(handle, Request::Placement, adjusted->position, adjusted->cell_id,
                                adjusted->position);
  if (!t) {
    return kPlacementFailed;
  }
  if (t->sphere_path.curr_cell) {
    set_position_internal(handle, *t);
    return kPlaced;
  }
  return kNoCell;
}

void PhysicsWorld::position_use_time(PhysHandle handle) {
  PhysicsObj* o = objects_.get(handle);
  InterpolationManager* m = interpolation(handle);
  if (o == nullptr || m == nullptr) {
    return;
  }
  const std::optional<Position> blip = m->use_time(o->position);
  if (!blip) {
    return;
  }
  if (resolve_cell_and_place(handle, *blip) != kPlaced) {
    return;
  }
  reset_interpolation(handle);
}

bool PhysicsWorld::use_time(LocalTime now) {
  const double d = now.value - last_step_time_.value;
  if (d < 0.0) {
    last_step_time_ = now;
    return false;
  }
  if (d < kMinFrameTime) {
    return false;
  }
  for (const std::uint32_t id : by_id_.keys_in_order()) {
    const PhysHandle* handle = by_id_.get(id);
    if (handle == nullptr || !objects_.is_live(*handle)) {
      continue;
    }
    const PhysHandle h = *handle;
    update_object(h, now);
    if (player && *player == h) {
      notices_.push_back(PhysicsNotice{});
    }
  }
  last_step_time_ = now;
  return true;
}

void PhysicsWorld::update_object(PhysHandle handle, LocalTime now) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return;
  }
  if (!o->cell || o->state.has(FROZEN_PS)) {
    o->set_transient(ACTIVE_TS, false);
    return;
  }
  auto activate = [&] {
    if (o->state.has(STATIC_PS)) {
      return;
    }
    if (!o->has_transient(ACTIVE_TS)) {
      o->update_time = now;
    }
    o->set_transient(ACTIVE_TS, true);
  };
  if (player) {
    if (const PhysicsObj* p = objects_.get(*player)) {
      o->player_vector = math::get_offset(p->position, o->position);
      o->player_distance = primitives::length(o->player_vector);
      if (o->player_distance <= kActivationDistance || !deactivate_far_objects) {
        activate();
      } else {
        o->set_transient(ACTIVE_TS, false);
      }
    }
  }
  physics_time_ = o->update_time.value;
  double dt = now.value - physics_time_;
  if (dt <= kLeastElapsed || dt > kMaxCatchUp) {
    o->update_time = now;
    return;
  }
  if (dt > kMaxQuantum) {
    while (dt > kMaxQuantum) {
      physics_time_ += kMaxQuantum;
      update_object_internal(handle, kMaxQuantum, now);
      dt -= kMaxQuantum;
    }
    if (dt > kMinQuantum) {
      physics_time_ += dt;
      update_object_internal(handle, dt, now);
    }
  } else {
    physics_time_ += dt;
    update_object_internal(handle, dt, now);
  }
  if (PhysicsObj* after = objects_.get(handle)) {
    after->update_time = LocalTime{physics_time_};
  }
}

void PhysicsWorld::update_object_internal(PhysHandle handle, double quantum, LocalTime now) {
  PhysicsObj* o = objects_.get(handle);
  if (o == nullptr || !o->has_transient(ACTIVE_TS) || !o->cell) {
    return;
  }
  // 1. A body waiting to become solid tries again.
  if (o->has_transient(CHECK_ETHEREAL_TS)) {
    set_ethereal(handle, false);
    o = objects_.get(handle);
  }
  // 2.
  o->velocity_changed = false;
  o->sync_motion_physics_state();
  // 3. The motion's offset.
  Frame offset;
  const bool hidden = o->state.has(HIDDEN_PS);
  if (!hidden && o->motion) {
    offset = o->motion->advance(quantum);
    const float k = o->has_transient(ON_WALKABLE_TS) ? o->scale : 0.0F;
    offset.origin = offset.origin * k;
  }
  // 4. Interpolation towards the server's positions.
  if (InterpolationManager* m = interpolation(handle)) {
    m->max_speed = o->motion ? o->motion->motion_max_speed(false) : std::nullopt;
    const bool sticky = o->motion && o->motion->is_sticky();
    m->adjust_offset(o->position, o->has_transient(CONTACT_TS), offset, sticky, quantum);
  }
  // 5.
  if (o->motion) {
    offset = o->motion->adjust_position_offset(offset, quantum);
  }
  // 6.
  const Position old = o->position;
  Frame frame = math::combine_wide(o->position.frame, offset);
  if (!hidden) {
    o->update_physics_internal(frame, quantum);
  }
  // 7.
  if (o->motion) {
    o->motion->process_hooks();
  }
  // 8.
  bool sweep = false;
  if (o->setup && !o->setup->spheres.empty()) {
    sweep = !o->motion || o->motion->has_collision_geometry();
  }
  // 9.
  const Vec3& from = old.frame.origin;
  const bool flat_still = near(frame.origin.x, from.x) && near(frame.origin.y, from.y);
  bool run = false;
  if (flat_still && sweep && near(frame.origin.z, from.z)) {
    o->set_frame(frame);
    o->cached_velocity = Vec3{};
  } else if (sweep) {
    run = true;
  } else {
    if (!o->motion && o->has_transient(ON_WALKABLE_TS)) {
      o->set_transient(ACTIVE_TS, false);
    }
    o->set_frame(Frame{from, frame.rotation});
    o->cached_velocity = Vec3{};
  }
  if (run) {
    // 10. Heading.
    const Vec3 displacement = frame.origin - from;
    if (o->state.has(ALIGN_PATH_PS) && primitives::length(displacement) >= kEpsilon) {
      primitives::set_vector_heading(frame, displacement);
    } else if (o->state.has(SLEDDING_PS) &&
               (std::fabs(o->velocity.x) >= kEpsilon || std::fabs(o->velocity.y) >= kEpsilon ||
                std::fabs(o->velocity.z) >= kEpsilon)) {
      primitives::set_heading(frame, math::flat_heading(o->velocity));
    }
    // 11. The swept move.
    const auto t =
        run_transition(handle, Request::Move, old, old.cell.value, Position{old.cell, frame});
    o = objects_.get(handle);
    if (t) {
      o->cached_velocity = achieved_velocity(old, t->sphere_path.curr_pos, quantum);
      set_position_internal(handle, *t);
    } else {
      o->set_frame(Frame{from, frame.rotation});
      o->cached_velocity = Vec3{};
    }
    o = objects_.get(handle);
  }
  // 12.
  o->sync_motion_physics_state();
  if (o->motion) {
    o->motion->tick_movement(now.value);
  }
  // 13.
  position_use_time(handle);
}

std::vector<PhysicsNotice> PhysicsWorld::drain_notices() {
  std::vector<PhysicsNotice> out;
  out.swap(notices_);
  return out;
}

std::optional<Transition> PhysicsWorld::sweep_sphere(PhysHandle mover, std::uint32_t object_flags,
                                                     const Sphere& sphere, std::uint32_t start_cell,
                                                     const Frame& start_frame,
                                                     const Position& end) {
  const PhysicsObj* o = objects_.get(mover);
  if (o == nullptr) {
    return std::nullopt;
  }
  const std::optional<std::size_t> index = pool_.make();
  if (!index) {
    return std::nullopt;
  }
  Transition t = pool_.take(*index);
  t.object_info.state = object_flags;
  fill_object_info(t.object_info, mover, *o);
  SpherePath& path = t.sphere_path;
  path.init_sphere(std::span<const Sphere>(&sphere, 1), 1.0F);
  const Position start{CellId{start_cell}, start_frame};
  path.begin_pos = start;
  path.begin_cell = start_cell;
  path.curr_pos = start;
  path.curr_cell = start_cell;
  path.end_pos = end;
  path.cache_global_curr_center();
  const bool found = find_transitional_position(context(mover), t, o->state);
  pool_.put(*index, Transition{});
  pool_.release();
  if (!found) {
    return std::nullopt;
  }
  return t;
}

std::vector<AttackHit> PhysicsWorld::attack(PhysHandle attacker,
                                            const detect::AttackCone& cone) const {
  std::vector<AttackHit> hits;
  const PhysicsObj* a = objects_.get(attacker);
  if (a == nullptr || !a->cell || !land_) {
    return hits;
  }
  const float h = a->scale * cone.height;
  const float reach = a->scale * cone.radius;
  const Vec3 centre =
      a->position.frame.origin +
      primitives::localtoglobal(Frame{Vec3{}, a->position.frame.rotation}, Vec3{0.0F, 0.0F, h});
  const CellResolver resolver(*land_);
  CellArray cells;
  const Sphere sphere{centre, reach};
  bool interior_seen = false;
  resolver.find_cell_list(a->position, std::span<const Sphere>(&sphere, 1), cells, false,
                          interior_seen);
  for (const CellInfo& info : cells.cells) {
    const auto it = cells_.find(info.id.value);
    if (it == cells_.end()) {
      continue;
    }
    for (const PhysHandle target : it->second.shadows) {
      const PhysicsObj* o = objects_.get(target);
      if (o == nullptr || o->id == a->id ||
          o->state.has(STATIC_PS | IGNORE_COLLISIONS_PS | REPORT_COLLISIONS_AS_ENVIRONMENT_PS)) {
        continue;
      }
      const float radius = o->setup ? o->setup->radius : 0.0F;
      const float height = o->setup ? o->setup->height : 0.0F;
      const auto [hit, location] = detect::attack(o->position, a->position, cone, radius * o->scale,
                                                  height * o->scale, reach, h);
      if (!hit) {
        continue;
      }
      const bool listed = std::any_of(hits.begin(), hits.end(),
                                      [&](const AttackHit& x) { return x.target_id == o->id; });
      if (!listed) {
        hits.push_back(AttackHit{cone.part_index, o->id, location});
      }
    }
  }
  return hits;
}

std::uint32_t PhysicsWorld::report_attacks(PhysHandle attacker, std::optional<PhysHandle> player,
                                           std::span<const AttackHit> hits,
                                           std::vector<AttackReport>& out) const {
  const PhysicsObj* a = objects_.get(attacker);
  if (a == nullptr) {
    return 0;
  }
  const bool is_player = player && *player == attacker;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    out.push_back(AttackReport{a->id, is_player, a->state.has(0x8000)});
  }
  return static_cast<std::uint32_t>(hits.size());
}

void PhysicsWorld::destroy(PhysHandle handle) {
  const PhysicsObj* o = objects_.get(handle);
  if (o == nullptr) {
    return;
  }
  if (const PhysHandle* entry = by_id_.get(o->id); entry != nullptr && *entry == handle) {
    by_id_.remove(o->id);
  }
  remove_shadows_from_cells(handle);
  for (auto& [id, cell] : cells_) {
    (void)id;
    remove_from(cell.objects, handle);
  }
  interpolation_.erase(handle);
  if (player && *player == handle) {
    player.reset();
  }
  objects_.remove(handle);
}

void PhysicsWorld::destroy_all(std::span<const PhysHandle> handles) {
  std::vector<PhysHandle> live;
  std::set<std::uint32_t> shadow_union;
  for (const PhysHandle handle : handles) {
    const PhysicsObj* o = objects_.get(handle);
    if (o == nullptr || std::find(live.begin(), live.end(), handle) != live.end()) {
      continue;
    }
    live.push_back(handle);
    if (const PhysHandle* entry = by_id_.get(o->id); entry != nullptr && *entry == handle) {
      by_id_.remove(o->id);
    }
    interpolation_.erase(handle);
    if (player && *player == handle) {
      player.reset();
    }
    for (const ShadowCell& s : o->shadow_cells) {
      shadow_union.insert(s.cell_id);
    }
  }
  auto doomed = [&](PhysHandle h) { return std::find(live.begin(), live.end(), h) != live.end(); };
  for (const std::uint32_t id : shadow_union) {
    if (const auto it = cells_.find(id); it != cells_.end()) {
      std::erase_if(it->second.shadows, doomed);
    }
  }
  for (auto& [id, cell] : cells_) {
    (void)id;
    std::erase_if(cell.objects, doomed);
  }
  for (const PhysHandle handle : live) {
    objects_.remove(handle);
  }
}

}  // namespace ostrel::physics
