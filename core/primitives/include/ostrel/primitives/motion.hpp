#pragma once

// The interface through which the collision physics drives an object's motion. The
// animation driver and the runtime's shared player motion implement it; the physics calls
// it in a fixed order each step (kMotionStepOrder), which implementations may rely on.
//
// The physics state record and the position-offset type belong to the collision physics,
// so the interface is a template over them: the physics instantiates MotionSource with its
// own types and the motions derive from that instantiation.

#include <ostrel/primitives/frame.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::primitives {

template <class PhysicsState, class Offset>
class MotionSource {
 public:
  virtual ~MotionSource() = default;

  // The diagnostic form of the motion.
  virtual std::string form() const = 0;
  // The state the physics step starts from (and, after the move, the state it ended in).
  virtual void sync_physics_state(const PhysicsState& state) = 0;
  // Lets a motion that sticks to another object bend the step's movement toward it; the
  // offset may be changed in place and the adjusted offset is returned.
  virtual Offset adjust_position_offset(Offset& offset, double seconds) = 0;
  // The frame change the animation contributes for this step, from the identity frame.
  virtual Frame advance(double seconds) = 0;
  // Advances interpreted commands and move-to targets.
  virtual void tick_movement(double seconds) = 0;
  virtual void hit_ground() = 0;
  virtual void leave_ground() = 0;
  // Runs the hooks gathered during `advance` (sounds, particles, scripts) in that order.
  virtual void process_hooks() = 0;
  // Whether the object's current setup has collision shapes.
  virtual bool has_collision_geometry() const = 0;
  // The top speed of the current motion; none when it has no such speed.
  virtual std::optional<float> motion_max_speed(bool flag) const = 0;
  virtual bool is_moving_to() const = 0;
  virtual bool is_sticky() const = 0;
};

// The operations, in slot order.
enum class MotionCall : std::uint8_t {
  Form,
  SyncPhysicsState,
  AdjustPositionOffset,
  Advance,
  TickMovement,
  HitGround,
  LeaveGround,
  ProcessHooks,
  HasCollisionGeometry,
  MotionMaxSpeed,
  IsMovingTo,
  IsSticky,
};

// One physics step of an object with a motion calls these in this order (a step may skip
// some); hit_ground and leave_ground come when contact with walkable ground begins or ends,
// is_moving_to when the physics moves or teleports the object.
inline constexpr std::array<MotionCall, 9> kMotionStepOrder = {
    MotionCall::SyncPhysicsState,     MotionCall::Advance,
    MotionCall::MotionMaxSpeed,       MotionCall::IsSticky,
    MotionCall::AdjustPositionOffset, MotionCall::ProcessHooks,
    MotionCall::HasCollisionGeometry, MotionCall::SyncPhysicsState,
    MotionCall::TickMovement,
};

// Diagnostic form: the operation's name ("sync_physics_state").
void write_form(std::string& out, MotionCall call);

}  // namespace ostrel::primitives
