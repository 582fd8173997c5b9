// The search of a move: the step plan, the offset correction, inserting the spheres at each
// step, accepting or refusing a step, and the placement search with its rings of samples.

#include "collide_internal.hpp"

#include <ostrel/physics/cell_resolver.hpp>
#include <ostrel/physics/collision.hpp>
#include <ostrel/physics/position_math.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::physics {

using namespace detail;

namespace {

constexpr float kPi = 3.1415927F;

std::span<const Sphere> global_spheres(const SpherePath& path) {
  return std::span<const Sphere>(path.global_sphere.data(), path.sphere_count);
}

void reset_check_to_curr(SpherePath& path) {
  path.check_pos = path.curr_pos;
  path.check_cell = path.curr_cell;
  path.cache_global_sphere(std::nullopt);
}

void accept_check(SpherePath& path) {
  path.curr_pos = path.check_pos;
  path.curr_cell = path.check_cell;
  path.cache_global_curr_center();
}

float first_radius(const SpherePath& path) {
  return path.sphere_count > 0 ? path.local_sphere[0].radius : 0.0F;
}

// The step-down height of a grounded step: a single small sphere uses half its radius.
float ground_step_height(const Transition& t, float height) {
  const SpherePath& path = t.sphere_path;
  const float radius = path.global_sphere[0].radius;
  if (path.sphere_count == 1 && radius * 2.0F < height) {
    return radius * 0.5F;
  }
  return height;
}

// One step down of h, or two of h/2 when the sphere is smaller than h.
bool ground_step_down(const TransitionCtx& ctx, Transition& t, float h, float walkable_z) {
  const float diameter = t.sphere_path.global_sphere[0].radius * 2.0F;
  if (diameter >= h) {
    return step_down(ctx, t, h, walkable_z);
  }
  return step_down(ctx, t, h * 0.5F, walkable_z) || step_down(ctx, t, h * 0.5F, walkable_z);
}

float narrow(double v) {
  return static_cast<float>(v);
}

double wide_dot(const Vec3& a, const Vec3& b) {
  return (static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y) +
         static_cast<double>(a.z) * b.z;
}

}  // namespace

StepPlan calc_num_steps(const Transition& t) {
  const SpherePath& path = t.sphere_path;
  StepPlan plan;
  if (!path.begin_pos) {
    plan.steps = 1;
    return plan;
  }
  const Position& begin = *path.begin_pos;
  plan.offset = (path.end_pos.frame.origin + landblock_offset(path.end_pos.cell, begin.cell)) -
                begin.frame.origin;
  const float length = primitives::length(plan.offset);
  const float radius = first_radius(path);
  double count = 0.0;
  if (t.object_info.has(IS_VIEWER_OI)) {
    if (length <= kEpsilon) {
      plan.steps = 0;
      return plan;
    }
    const float q = length / radius;
    plan.per_step = Vec3{plan.offset.x / q, plan.offset.y / q, plan.offset.z / q};
    count = std::floor(static_cast<double>(q)) + 1.0;
  } else {
    const float q = length / (radius * kStepLengthFactor);
    if (q < 1.0F) {
      plan.steps = plan.offset == Vec3{} ? 0 : 1;
      plan.per_step = plan.steps == 0 ? Vec3{} : plan.offset;
      return plan;
    }
    const float whole = std::ceil(q);
    plan.per_step = Vec3{plan.offset.x / whole, plan.offset.y / whole, plan.offset.z / whole};
    count = static_cast<double>(whole);
  }
  // Counts that are not numbers, do not fit, or would take too long give no steps.
  if (!(count >= 0.0) || count > static_cast<double>(kMaxSteps)) {
    plan.steps = 0;
    plan.per_step = Vec3{};
    return plan;
  }
  plan.steps = static_cast<std::uint32_t>(count);
  return plan;
}

Vec3 adjust_offset(Transition& t, const Vec3& offset) {
  CollisionInfo& info = t.collision_info;
  SpherePath& path = t.sphere_path;
  Vec3 o = offset;
  bool skip_contact = false;
  if (info.sliding_normal_valid) {
    const Vec3& s = info.sliding_normal;
    const double a = wide_dot(o, s);
    if (a < 0.0) {
      if (!info.contact_plane_valid) {
        return Vec3{narrow(o.x - s.x * a), narrow(o.y - s.y * a), narrow(o.z - s.z * a)};
      }
      const Vec3 crease = cross(info.contact_plane.normal, s);
      const Vec3 c = unit(crease).value_or(Vec3{});
      const double along = wide_dot(c, o);
      o = Vec3{narrow(c.x * along), narrow(c.y * along), narrow(c.z * along)};
      skip_contact = true;
    } else {
      info.sliding_normal_valid = false;
    }
  }
  if (!info.contact_plane_valid) {
    return o;
  }
  const Vec3& n = info.contact_plane.normal;
  if (!skip_contact) {
    const double b = wide_dot(o, n);
    if (b <= 0.0) {
      o = Vec3{narrow(o.x - n.x * b), narrow(o.y - n.y * b), narrow(o.z - n.z * b)};
    } else if (!(std::fabs(n.z) <= kEpsilon)) {
      o.z = narrow(-(static_cast<double>(n.x) * o.x + static_cast<double>(n.y) * o.y) / n.z);
    }
  }
  if (!info.contact_plane_is_water && info.contact_plane_cell_id != 0) {
    const Vec3 c =
        path.global_sphere[0].center + block_offset(check_id(t), info.contact_plane_cell_id);
    const float dist = narrow(wide_dot(n, c) + info.contact_plane.d);
    const float r = path.global_sphere[0].radius;
    if (dist < r - kEpsilon) {
      const float z = narrow((static_cast<double>(r) - dist) / n.z);
      if (r > std::fabs(z)) {
        path.add_offset_to_check_pos(Vec3{0.0F, 0.0F, z});
      }
    }
  }
  return o;
}

bool find_transitional_position(const TransitionCtx& ctx, Transition& t, PhysicsState state) {
  SpherePath& path = t.sphere_path;
  CollisionInfo& info = t.collision_info;
  if (!path.begin_cell) {
    return false;
  }
  const StepPlan plan = calc_num_steps(t);
  const bool viewer = t.object_info.has(IS_VIEWER_OI);
  const bool free_rotate = t.object_info.has(FREE_ROTATE_OI);
  if (free_rotate) {
    primitives::set_rotate(path.curr_pos.frame, path.end_pos.frame.rotation);
  }
  path.check_pos = path.curr_pos;
  path.check_cell = path.curr_cell;
  path.cell_array_valid = false;
  path.cache_global_sphere(std::nullopt);
  if (plan.steps == 0) {
    if (!free_rotate) {
      primitives::set_rotate(path.curr_pos.frame, path.end_pos.frame.rotation);
    }
    build_cell_array(ctx, t);
    return true;
  }
  const float length = primitives::length(plan.offset);
  const float radius = first_radius(path);
  TransitionState result = TransitionState::Ok;
  for (std::uint32_t i = 1; i <= plan.steps; ++i) {
    Vec3 step = plan.per_step;
    if (viewer && i == plan.steps && length > kEpsilon) {
      step = plan.offset * ((length - radius * static_cast<float>(plan.steps - 1)) / length);
    }
    path.global_offset = adjust_offset(t, step);
    if (!viewer && dot(path.global_offset, path.global_offset) < kEpsilonSquared) {
      return i != 1 && result == TransitionState::Ok;
    }
    if (!free_rotate && path.begin_pos) {
      math::interpolate_rotation(path.check_pos.frame, path.begin_pos->frame.rotation,
                                 path.end_pos.frame.rotation,
                                 static_cast<float>(i) / static_cast<float>(plan.steps));
    }
    clear_contact_plane(t);
    info.sliding_normal_valid = false;
    if (path.insert_mode == InsertMode::Move) {
      path.add_offset_to_check_pos(path.global_offset);
      result = validate_transition(ctx, t, transitional_insert(ctx, t, 3), state.has(GRAVITY_PS));
      if (info.frames_stationary_fall != 0) {
        break;
      }
    } else {
      result = transitional_insert(ctx, t, 3);
      if (result == TransitionState::Ok) {
        accept_check(path);
        return true;
      }
      if (!path.placement_may_slide) {
        return false;
      }
      info = CollisionInfo{};
      path.add_offset_to_check_pos(path.global_offset);
    }
    if (info.collision_normal_valid && t.object_info.has(PATH_CLIPPED_OI)) {
      break;
    }
  }
  return result == TransitionState::Ok;
}

namespace {

class NestingGuard {
 public:
  explicit NestingGuard(InsertNesting* nesting) : nesting_(nesting) {
    if (nesting_ == nullptr) {
      return;
    }
    ++nesting_->depth;
    nesting_->deepest = std::max(nesting_->deepest, nesting_->depth);
#ifndef NDEBUG
    if (nesting_->depth > TransitionPool::kMaxInUse) {
      invariant_failed("inserts nest no deeper than the pool's transitions");
    }
#endif
  }
  ~NestingGuard() {
    if (nesting_ != nullptr) {
      --nesting_->depth;
    }
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  InsertNesting* nesting_;
};

}  // namespace

TransitionState transitional_insert(const TransitionCtx& ctx, Transition& t,
                                    std::uint32_t attempts) {
  const NestingGuard guard(ctx.nesting);
  SpherePath& path = t.sphere_path;
  CollisionInfo& info = t.collision_info;
  ObjectInfo& oi = t.object_info;
  if (!path.check_cell) {
    return TransitionState::Ok;
  }
  if (attempts == 0) {
    return TransitionState::Invalid;
  }
  if (ctx.land == nullptr) {
    return TransitionState::Ok;
  }
  TransitionState state = TransitionState::Invalid;
  for (std::uint32_t attempt = 0; attempt < attempts; ++attempt) {
    if (!path.check_cell) {
      path.deferred_hit = false;
      return TransitionState::Collided;
    }
    const std::uint32_t id = *path.check_cell;
    if (id == 0) {
      return TransitionState::Ok;
    }
    const std::optional<Cell> cell = resolve_cell(*ctx.land, id);
    if (!cell) {
      return TransitionState::Ok;
    }
    const CellInfo here{cell, CellId{id}};
    TransitionState f = cell_find_collisions(ctx, t, here);
    for (std::uint32_t calls = 1;
         (f == TransitionState::Adjusted || f == TransitionState::Slid) && calls < attempts;
         ++calls) {
      if (f == TransitionState::Slid) {
        clear_contact_plane(t);
      }
      f = cell_find_collisions(ctx, t, here);
    }
    if (f == TransitionState::Collided) {
      path.deferred_hit = false;
      return TransitionState::Collided;
    }
    if (f == TransitionState::Adjusted || f == TransitionState::Slid) {
      path.deferred_hit = false;
      if (f == TransitionState::Slid) {
        clear_contact_plane(t);
      }
      state = f;
      continue;
    }
    if (f == TransitionState::Invalid) {
      state = TransitionState::Invalid;
      continue;
    }
    const TransitionState g = check_other_cells(ctx, t, cell);
    if (g == TransitionState::Collided) {
      path.deferred_hit = false;
      return TransitionState::Collided;
    }
    if (g != TransitionState::Ok) {
      path.deferred_hit = false;
      state = g;
      continue;
    }
    state = TransitionState::Ok;
    if (path.collide) {
      path.collide = false;
      if (info.contact_plane_valid && check_walkable(ctx, t, kLandingZ)) {
        const InsertMode mode = path.insert_mode;
        path.insert_mode = InsertMode::Placement;
        const TransitionState placed = transitional_insert(ctx, t, attempts);
        path.insert_mode = mode;
        if (placed == TransitionState::Ok) {
          path.walkable.reset();
          return TransitionState::Ok;
        }
      }
      path.walkable.reset();
      path.restore_check_pos();
      clear_contact_plane(t);
      if (info.last_known_contact_plane_valid) {
        oi.stop_velocity = true;
        info.last_known_contact_plane_valid = false;
      } else {
        info.set_collision_normal(path.step_up_normal);
      }
      return TransitionState::Collided;
    }
    if (path.deferred_hit && !path.step_down && !path.step_up) {
      path.deferred_hit = false;
      if (path.deferred_step_up) {
        if (!step_up(ctx, t, path.deferred_normal)) {
          path.check_pos = path.backup_check_pos;
          path.check_cell = path.backup_cell;
          path.cache_global_sphere(std::nullopt);
          clear_contact_plane(t);
          Vec3 n = path.step_up_normal;
          state = slide_sphere(t, path.global_sphere[0], n, path.global_curr_center[0]);
          path.step_up_normal = n;
        }
      } else {
        Vec3 n = path.deferred_normal;
        state = slide_sphere(t, path.global_sphere[0], n, path.global_curr_center[0]);
        path.deferred_normal = n;
      }
      continue;
    }
    if (info.contact_plane_valid) {
      return TransitionState::Ok;
    }
    if (!oi.has(CONTACT_OI) || path.step_down || !path.check_cell || !oi.may_step_down) {
      return TransitionState::Ok;
    }
    const bool walkable_ground = oi.has(ON_WALKABLE_OI);
    const float z = walkable_ground ? kWalkableFloorZ : kLandingZ;
    path.walkable_min_z = z;
    path.backup_check_pos = path.check_pos;
    path.backup_cell = path.check_cell;
    const float h =
        ground_step_height(t, walkable_ground ? oi.step_down_height : kDefaultStepHeight);
    if (ground_step_down(ctx, t, h, z)) {
      path.walkable.reset();
      return TransitionState::Ok;
    }
    if (edge_slide(ctx, t, state, h, z)) {
      return state;
    }
  }
  return state;
}

TransitionState check_other_cells(const TransitionCtx& ctx, Transition& t,
                                  const std::optional<Cell>& check_cell) {
  SpherePath& path = t.sphere_path;
  path.cell_array_valid = true;
  path.touches_interior_cell = false;
  bool interior_seen = false;
  const CellResolver resolver(*ctx.land);
  const std::optional<Cell> found = resolver.find_cell_list(path.check_pos, global_spheres(path),
                                                            t.cell_array, true, interior_seen);
  path.touches_interior_cell = interior_seen;
  // A copy: the tests may rebuild the array while stepping.
  const std::vector<CellInfo> cells = t.cell_array.cells;
  for (const CellInfo& info : cells) {
    if (!info.cell || (check_cell && info.id == check_cell->id)) {
      continue;
    }
    const TransitionState s = cell_find_collisions(ctx, t, info);
    if (s == TransitionState::Collided || s == TransitionState::Adjusted) {
      return s;
    }
    if (s == TransitionState::Slid) {
      clear_contact_plane(t);
      return TransitionState::Slid;
    }
  }
  if (found) {
    const std::uint32_t old = path.check_pos.cell.value;
    path.check_cell = found->id.value;
    if (!found->is_interior()) {
      const Vec3 shift = block_offset(old, found->id.value);
      path.check_pos.frame.origin = path.check_pos.frame.origin + shift;
      path.cache_global_sphere(shift);
    }
    path.check_pos.cell = found->id;
    return TransitionState::Ok;
  }
  path.check_cell.reset();
  if (path.step_down) {
    return TransitionState::Collided;
  }
  CellId id = path.check_pos.cell;
  Vec3 origin = path.check_pos.frame.origin;
  if ((id.value & 0xFF00) == 0) {
    // The source moves the point into the new landcell's landblock itself.
    if (!ctx.land->adjust_to_outside(id, origin.x, origin.y) || id.value == 0) {
      return TransitionState::Collided;
    }
  }
  path.check_pos.cell = id;
  path.check_pos.frame.origin = origin;
  path.cell_array_valid = false;
  path.cache_global_sphere(std::nullopt);
  path.cell_array_valid = true;
  return TransitionState::Ok;
}

TransitionState placement_insert(const TransitionCtx& ctx, Transition& t) {
  SpherePath& path = t.sphere_path;
  if (!path.check_cell || *path.check_cell == 0 || ctx.land == nullptr) {
    return TransitionState::Collided;
  }
  const std::optional<Cell> cell = resolve_cell(*ctx.land, *path.check_cell);
  if (!cell) {
    return TransitionState::Collided;
  }
  const CellInfo here{cell, cell->id};
  TransitionState f = TransitionState::Collided;
  for (int i = 0; i < 3; ++i) {
    f = cell_find_collisions(ctx, t, here);
    if (f == TransitionState::Ok) {
      return check_other_cells(ctx, t, cell);
    }
    if (f == TransitionState::Collided) {
      return TransitionState::Collided;
    }
    if (f == TransitionState::Slid) {
      clear_contact_plane(t);
    }
  }
  return f;
}

TransitionState validate_transition(const TransitionCtx& ctx, Transition& t, TransitionState s,
                                    bool gravity) {
  SpherePath& path = t.sphere_path;
  CollisionInfo& info = t.collision_info;
  ObjectInfo& oi = t.object_info;
  bool moved = !(path.check_cell == path.curr_cell && path.check_pos.frame == path.curr_pos.frame &&
                 s == TransitionState::Ok);
  TransitionState result = TransitionState::Ok;
  if (s == TransitionState::Ok) {
    accept_check(path);
    reset_check_to_curr(path);
    path.cell_array_valid = false;
  } else if (s == TransitionState::Invalid) {
    result = TransitionState::Invalid;
    moved = false;
  } else {
    moved = false;
    if (info.last_known_contact_plane_valid) {
      oi.stop_velocity = true;
      const Plane& last = info.last_known_contact_plane;
      const Vec3 c = path.global_curr_center[0] +
                     block_offset(curr_id(t), info.last_known_contact_plane_cell_id);
      if (std::fabs(dot(last.normal, c) + last.d) < path.global_sphere[0].radius + kEpsilon) {
        info.set_contact_plane(last, info.last_known_contact_plane_cell_id,
                               info.last_known_contact_plane_is_water);
        moved = oi.has(ON_WALKABLE_OI);
      }
    }
    if (!info.collision_normal_valid) {
      info.set_collision_normal(Vec3{0.0F, 0.0F, 1.0F});
    }
    reset_check_to_curr(path);
    path.cell_array_valid = false;
    build_cell_array(ctx, t);
  }
  if (info.collision_normal_valid) {
    info.sliding_normal_valid = true;
    const Vec3 flat{info.collision_normal.x, info.collision_normal.y, 0.0F};
    info.sliding_normal = unit(flat).value_or(Vec3{});
  }
  if (gravity && !oi.has(IS_VIEWER_OI)) {
    if (moved) {
      info.frames_stationary_fall = 0;
    } else {
      const std::uint32_t before = info.frames_stationary_fall;
      info.frames_stationary_fall = std::min<std::uint32_t>(before + 1, 3);
      if (before >= 2) {
        const Sphere& s0 = path.global_sphere[0];
        info.set_contact_plane(Plane{Vec3{0.0F, 0.0F, 1.0F}, s0.radius - s0.center.z},
                               path.check_pos.cell.value, false);
        if (!oi.has(CONTACT_OI)) {
          info.set_collision_normal(Vec3{0.0F, 0.0F, 1.0F});
          info.collided_with_environment = true;
        }
      }
    }
  }
  info.last_known_contact_plane_valid = info.contact_plane_valid;
  if (info.contact_plane_valid) {
    info.last_known_contact_plane = info.contact_plane;
    info.last_known_contact_plane_cell_id = info.contact_plane_cell_id;
    info.last_known_contact_plane_is_water = info.contact_plane_is_water;
  }
  oi.state &= ~(CONTACT_OI | ON_WALKABLE_OI);
  if (info.contact_plane_valid) {
    oi.state |= CONTACT_OI;
    if (info.contact_plane.normal.z >= kWalkableFloorZ) {
      oi.state |= ON_WALKABLE_OI;
    }
  }
  return result;
}

void build_cell_array(const TransitionCtx& ctx, Transition& t) {
  SpherePath& path = t.sphere_path;
  bool interior_seen = false;
  if (ctx.land != nullptr) {
    const CellResolver resolver(*ctx.land);
    resolver.find_cell_list(path.check_pos, global_spheres(path), t.cell_array, false,
                            interior_seen);
  }
  path.touches_interior_cell = interior_seen;
  path.cell_array_valid = true;
}

bool find_placement_position(const TransitionCtx& ctx, Transition& t) {
  SpherePath& path = t.sphere_path;
  reset_check_to_curr(path);
  path.insert_mode = InsertMode::InitialPlacement;
  TransitionState s = placement_insert(ctx, t);
  if (s == TransitionState::Adjusted || s == TransitionState::Slid) {
    s = placement_insert(ctx, t);
  }
  if (s != TransitionState::Ok) {
    return false;
  }
  accept_check(path);
  path.insert_mode = InsertMode::Placement;
  if (!find_placement_pos(ctx, t)) {
    return false;
  }
  if (t.object_info.may_step_down) {
    path.walkable_min_z = kLandingZ;
    path.backup_check_pos = path.check_pos;
    path.backup_cell = path.check_cell;
    const InsertMode mode = path.insert_mode;
    path.insert_mode = InsertMode::Move;
    const float h = ground_step_height(t, t.object_info.step_down_height);
    if (!ground_step_down(ctx, t, h, kLandingZ)) {
      path.check_pos = path.backup_check_pos;
      path.check_cell = path.backup_cell;
      path.cache_global_sphere(std::nullopt);
      clear_contact_plane(t);
    }
    path.insert_mode = mode;
    path.walkable.reset();
  }
  accept_check(path);
  return true;
}

bool find_placement_pos(const TransitionCtx& ctx, Transition& t) {
  SpherePath& path = t.sphere_path;
  CollisionInfo& info = t.collision_info;
  reset_check_to_curr(path);
  clear_contact_plane(t);
  info.sliding_normal_valid = false;
  if (transitional_insert(ctx, t, 3) == TransitionState::Ok) {
    accept_check(path);
    return true;
  }
  if (!path.placement_may_slide) {
    return false;
  }
  info = CollisionInfo{};
  ScatterSequence samples(first_radius(path), kPlacementScatterNear, kPlacementScatterFar);
  while (const auto sample = samples.next()) {
    reset_check_to_curr(path);
    Frame heading;
    primitives::set_heading(heading, sample->heading);
    const Vec3 direction = primitives::get_vector_heading(heading);
    const Vec3 offset = adjust_offset(t, direction * sample->distance);
    if (dot(offset, offset) > kEpsilonSquared) {
      path.add_offset_to_check_pos(offset);
      info.sliding_normal_valid = false;
      clear_contact_plane(t);
      if (transitional_insert(ctx, t, 3) == TransitionState::Ok) {
        accept_check(path);
        return true;
      }
      if (path.placement_may_slide) {
        info = CollisionInfo{};
      }
    }
  }
  return false;
}

ScatterSequence::ScatterSequence(float radius, float spacing, float scale) {
  const bool small = radius < 0.125F;
  const float e = std::max(radius, spacing);
  const float rings = small ? (4.0F / (radius * scale)) * 0.5F : 4.0F / (scale * e);
  if (!(rings >= 1.0F) || !std::isfinite(rings)) {
    return;
  }
  const double whole = std::ceil(static_cast<double>(rings));
  rings_ = whole > 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(whole);
  g_ = (small ? 2.0F : 4.0F) / static_cast<float>(rings_);
  per_ring_ = small ? radius : e;
  start_ring();
}

void ScatterSequence::start_ring() {
  while (ring_ < rings_) {
    running_ = running_ + (g_ / per_ring_) * kPi;
    const float whole = std::ceil(running_);
    if (whole >= 1.0F && std::isfinite(whole)) {
      in_ring_ = static_cast<std::uint32_t>(std::min(2.0F * whole, 4294967040.0F));
      index_ = 0;
      return;
    }
    ++ring_;
  }
  in_ring_ = 0;
}

std::optional<ScatterSample> ScatterSequence::next() {
  if (yielded_ >= kMaxScatterSamples || ring_ >= rings_ || in_ring_ == 0) {
    return std::nullopt;
  }
  ScatterSample sample;
  sample.ring = ring_;
  sample.index = index_;
  sample.distance = static_cast<float>(ring_ + 1) * g_;
  sample.heading = (static_cast<float>(index_) * 360.0F) / static_cast<float>(in_ring_);
  ++yielded_;
  ++index_;
  if (index_ >= in_ring_) {
    ++ring_;
    start_ring();
  }
  return sample;
}

std::vector<ScatterSample> scatter_sequence_by(float radius, float spacing, float scale) {
  std::vector<ScatterSample> out;
  ScatterSequence sequence(radius, spacing, scale);
  while (const auto sample = sequence.next()) {
    out.push_back(*sample);
  }
  return out;
}

}  // namespace ostrel::physics
