#include <ostrel/primitives/motion.hpp>

namespace ostrel::primitives {

void write_form(std::string& out, MotionCall call) {
  switch (call) {
    case MotionCall::Form:
      out += "form";
      return;
    case MotionCall::SyncPhysicsState:
      out += "sync_physics_state";
      return;
    case MotionCall::AdjustPositionOffset:
      out += "adjust_position_offset";
      return;
    case MotionCall::Advance:
      out += "advance";
      return;
    case MotionCall::TickMovement:
      out += "tick_movement";
      return;
    case MotionCall::HitGround:
      out += "hit_ground";
      return;
    case MotionCall::LeaveGround:
      out += "leave_ground";
      return;
    case MotionCall::ProcessHooks:
      out += "process_hooks";
      return;
    case MotionCall::HasCollisionGeometry:
      out += "has_collision_geometry";
      return;
    case MotionCall::MotionMaxSpeed:
      out += "motion_max_speed";
      return;
    case MotionCall::IsMovingTo:
      out += "is_moving_to";
      return;
    case MotionCall::IsSticky:
      out += "is_sticky";
      return;
  }
}

}  // namespace ostrel::primitives
