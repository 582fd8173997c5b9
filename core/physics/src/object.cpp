#include <ostrel/physics/object.hpp>
#include <ostrel/physics/store.hpp>
#include <ostrel/primitives/math.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <cmath>

namespace ostrel::physics {

namespace {

using primitives::dot;

bool has_nan(const Vec3& v) {
  return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

bool has_nan(const Quat& q) {
  return std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z);
}

// v held to length 50 when its square exceeds 2500.
Vec3 capped(const Vec3& v) {
  if (dot(v, v) > kMaxVelocitySquared) {
    const float k = kMaxVelocity / primitives::length(v);
    return v * k;
  }
  return v;
}

}  // namespace

void write_form(std::string& out, const PhysHandle& handle) {
  primitives::RecordForm(out, "PhysHandle")
      .field("index", handle.index)
      .field("generation", handle.generation)
      .end();
}

void write_form(std::string& out, const PhysicsState& state) {
  out += "PhysicsState(";
  primitives::write_unsigned(out, state.bits);
  out += ')';
}

Frame fixed_frame(const Frame& frame) {
  if (primitives::is_valid(frame)) {
    return frame;
  }
  Frame out = frame;
  if (!has_nan(frame.origin) && has_nan(frame.rotation)) {
    out.rotation = Quat{0.0F, 0.0F, 0.0F, 0.0F};
  }
  return out;
}

bool WeenieRestrictions::can_move_into(std::uint32_t mover_id,
                                       const WeenieRestrictions* mover) const {
  if (mode != 1 || owner == 0 || mover_id == owner) {
    return true;
  }
  if (access == 2 || open) {
    return true;
  }
  if (mover != nullptr && (mover->member_flags & access) != 0 && access_id != 0 &&
      access_id == mover->member_id) {
    return true;
  }
  return mover_id != 0 && guests.contains(mover_id);
}

PhysicsObj PhysicsObj::make(std::uint32_t id, SharedSetupGeometry setup, bool movable,
                            LocalTime update_time) {
  PhysicsObj obj;
  obj.id = id;
  std::uint32_t state = kNewObjectState;
  if (setup && setup->caches_physics_bsp()) {
    state |= HAS_PHYSICS_BSP_PS;
  }
  if (!movable) {
    state |= STATIC_PS;
  }
  obj.state = PhysicsState{state};
  obj.setup = std::move(setup);
  obj.update_time = update_time;
  return obj;
}

void PhysicsObj::set_motion(std::unique_ptr<MotionSource> source) {
  motion = std::move(source);
}

void PhysicsObj::set_frame(const Frame& frame) {
  position.frame = fixed_frame(frame);
}

void PhysicsObj::store_position(const Position& p) {
  CellId cell = p.cell;
  Frame frame = p.frame;
  if ((cell.value & 0xFFFF) < 0x100) {
    landdefs::adjust_to_outside(cell, frame.origin.x, frame.origin.y);
  }
  position.cell = cell;
  position.frame = fixed_frame(frame);
}

void PhysicsObj::set_heading(float degrees) {
  Frame frame = position.frame;
  primitives::set_heading(frame, degrees);
  position.frame = fixed_frame(frame);
}

StateChanges PhysicsObj::set_state(PhysicsState new_state) {
  const PhysicsState old = state;
  state = new_state;
  auto change = [&](std::uint32_t flag) -> std::optional<bool> {
    if (old.has(flag) == new_state.has(flag)) {
      return std::nullopt;
    }
    return new_state.has(flag);
  };
  return StateChanges{change(LIGHTING_ON_PS), change(NODRAW_PS), change(HIDDEN_PS)};
}

void PhysicsObj::store_velocity(const Vec3& v) {
  const Vec3 held = capped(v);
  if (std::fabs(v.x - velocity.x) >= kEpsilon || std::fabs(v.y - velocity.y) >= kEpsilon ||
      std::fabs(v.z - velocity.z) >= kEpsilon) {
    velocity = held;
    velocity_changed = true;
  }
}

void PhysicsObj::set_local_velocity(const Vec3& local, LocalTime now) {
  const auto m = primitives::l2g(position.frame.rotation);
  store_velocity(Vec3{
      (m[0] * local.x + m[3] * local.y) + m[6] * local.z,
      (m[1] * local.x + m[4] * local.y) + m[7] * local.z,
      (m[2] * local.x + m[5] * local.y) + m[8] * local.z,
  });
  if (!state.has(STATIC_PS)) {
    if (!has_transient(ACTIVE_TS)) {
      update_time = now;
    }
    set_transient(ACTIVE_TS, true);
  }
}

PhysicsSnapshot PhysicsObj::snapshot() const {
  PhysicsSnapshot s;
  s.position = position;
  s.object_id = id;
  s.velocity = velocity;
  s.cached_velocity = cached_velocity;
  s.radius = setup ? setup->radius * scale : 0.0F;
  s.height = setup ? setup->height * scale : 0.0F;
  s.in_cell = cell.has_value();
  s.contact = has_transient(CONTACT_TS);
  s.standing = has_transient(CONTACT_TS) && has_transient(ON_WALKABLE_TS);
  s.gravity = state.has(GRAVITY_PS);
  return s;
}

void PhysicsObj::sync_motion_physics_state() {
  if (motion) {
    motion->sync_physics_state(snapshot());
  }
}

void PhysicsObj::recompute_acceleration() {
  if (has_transient(CONTACT_TS) && has_transient(ON_WALKABLE_TS) && !state.has(SLEDDING_PS)) {
    acceleration = Vec3{};
    omega = Vec3{};
  } else if (state.has(GRAVITY_PS)) {
    acceleration = Vec3{0.0F, 0.0F, kGravity};
  } else {
    acceleration = Vec3{};
  }
}

void PhysicsObj::set_on_walkable(bool on) {
  const bool was = has_transient(ON_WALKABLE_TS);
  set_transient(ON_WALKABLE_TS, on);
  if (motion) {
    motion->sync_physics_state(snapshot());
    if (on && !was) {
      motion->hit_ground();
    } else if (!on && was) {
      motion->leave_ground();
    }
  }
  recompute_acceleration();
}

void PhysicsObj::calc_friction(double quantum, float speed_squared) {
  if (!has_transient(ON_WALKABLE_TS)) {
    return;
  }
  const Vec3& n = contact_plane.normal;
  const double d = (static_cast<double>(n.x) * velocity.x + static_cast<double>(n.y) * velocity.y) +
                   static_cast<double>(n.z) * velocity.z;
  if (d >= 0.25) {
    return;
  }
  velocity =
      Vec3{static_cast<float>(velocity.x - d * n.x), static_cast<float>(velocity.y - d * n.y),
           static_cast<float>(velocity.z - d * n.z)};
  float f = friction;
  if (state.has(SLEDDING_PS)) {
    if (speed_squared < 1.5625F) {
      f = 1.0F;
    } else if (speed_squared >= 6.25F && n.z < 0.9848077F) {
      f = 0.2F;
    }
  }
  const double k = primitives::math::pow(static_cast<double>(1.0F - f), quantum);
  velocity = Vec3{static_cast<float>(velocity.x * k), static_cast<float>(velocity.y * k),
                  static_cast<float>(velocity.z * k)};
}

void PhysicsObj::update_physics_internal(Frame& frame, double quantum) {
  const auto q = static_cast<float>(quantum);
  double v2 = (static_cast<double>(velocity.x) * velocity.x +
               static_cast<double>(velocity.y) * velocity.y) +
              static_cast<double>(velocity.z) * velocity.z;
  if (v2 > 0.0) {
    if (v2 > static_cast<double>(kMaxVelocitySquared)) {
      const float length = primitives::length(velocity);
      if (length >= kEpsilon) {
        velocity = velocity * (kMaxVelocity / length);
      }
      v2 = kMaxVelocitySquared;
    }
    calc_friction(quantum, static_cast<float>(v2));
    if (v2 - 0.0625 < static_cast<double>(kEpsilon)) {
      velocity = Vec3{};
    }
    const auto q2 = static_cast<float>(quantum * quantum);
    frame.origin = frame.origin + (velocity * q + (acceleration * 0.5F) * q2);
  } else if (!motion && has_transient(ON_WALKABLE_TS)) {
    set_transient(ACTIVE_TS, false);
  }
  velocity = velocity + acceleration * q;
  primitives::grotate(frame, omega * q);
}

}  // namespace ostrel::physics
