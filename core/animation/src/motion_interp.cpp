#include <ostrel/animation/movement.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/rules/advancement.hpp>

#include <cmath>
#include <cstdlib>

namespace ostrel::animation {

namespace {

constexpr float kEpsilon = 0.0002F;

bool is_turn(std::uint32_t m) {
  return m == command::kTurnRight || m == command::kTurnLeft;
}
bool is_sidestep(std::uint32_t m) {
  return m == command::kSideStepRight || m == command::kSideStepLeft;
}
bool is_style(std::uint32_t m) {
  return (m & MotionCommand::kStyle) != 0;
}
bool is_substate(std::uint32_t m) {
  return (m & MotionCommand::kSubState) != 0;
}

// The rotation alone, for turning vectors.
Frame rotation_of(const Frame& f) {
  return Frame{Vec3{}, f.rotation};
}

}  // namespace

bool command::is_no_jump(std::uint32_t c) {
  return c == kFallen || (c >= 0x41000012 && c <= 0x41000014) ||
         (c >= 0x40000016 && c <= 0x40000018) || (c >= 0x4000001E && c <= 0x40000039) ||
         c == 0x10000057 || (c >= 0x1000006F && c <= 0x10000078) ||
         (c >= 0x1000012B && c <= 0x10000134) || c == 0x1000019B;
}

bool action_stamp_is_newer(std::uint32_t stamp, std::uint32_t last) {
  const std::uint32_t a = stamp & 0x7FFF;
  const std::uint32_t b = last & 0x7FFF;
  return (a > b && a - b < 0x4000) || (a < b && b - a > 0x3FFF);
}

void RawMotionState::apply_motion(std::uint32_t motion, const MovementParameters& params) {
  const std::uint8_t key =
      params.has(move_flag::kSetHoldKey) ? hold_key::kInvalid : params.hold_key;
  if (is_turn(motion)) {
    turn_command = motion;
    turn_speed = params.speed;
    turn_holdkey = key;
  } else if (is_sidestep(motion)) {
    sidestep_command = motion;
    sidestep_speed = params.speed;
    sidestep_holdkey = key;
  } else if (is_substate(motion)) {
    if (motion != command::kRunForward) {
      forward_command = motion;
      forward_speed = params.speed;
      forward_holdkey = key;
    }
  } else if (is_style(motion)) {
    if (motion != current_style) {
      current_style = motion;
      forward_command = command::kReady;
    }
  } else if (command::is_action(motion)) {
    actions.push_back(
        ActionNode{motion, params.speed, params.action_stamp, params.has(move_flag::kAutonomous)});
  }
}

void RawMotionState::remove_motion(std::uint32_t motion) {
  if (is_turn(motion)) {
    turn_command = 0;
  } else if (is_sidestep(motion)) {
    sidestep_command = 0;
  } else if (motion == forward_command) {
    forward_command = command::kReady;
    forward_speed = 1.0F;
  } else if (motion == current_style) {
    current_style = command::kNonCombat;
  }
}

void InterpretedMotionState::apply_motion(std::uint32_t motion, const MovementParameters& params) {
  if (motion == command::kTurnRight) {
    turn_command = motion;
    turn_speed = params.speed;
  } else if (motion == command::kSideStepRight) {
    sidestep_command = motion;
    sidestep_speed = params.speed;
  } else if (is_substate(motion)) {
    forward_command = motion;
    forward_speed = params.speed;
  } else if (is_style(motion)) {
    if (motion != current_style) {
      current_style = motion;
      forward_command = command::kReady;
    }
  } else if (command::is_action(motion)) {
    actions.push_back(
        ActionNode{motion, params.speed, params.action_stamp, params.has(move_flag::kAutonomous)});
  }
}

void InterpretedMotionState::remove_motion(std::uint32_t motion) {
  if (is_turn(motion)) {
    turn_command = 0;
  } else if (is_sidestep(motion)) {
    sidestep_command = 0;
  } else if (motion == forward_command) {
    forward_command = command::kReady;
    forward_speed = 1.0F;
  } else if (motion == current_style) {
    current_style = command::kNonCombat;
  }
}

AdjustedMotion MotionInterp::adjust_motion(std::uint32_t motion, float speed, std::uint8_t hold,
                                           const ObjectEnv& env) const {
  if (!env.animated) {
    return AdjustedMotion{motion, speed};
  }
  if (motion != command::kRunForward) {
    switch (motion) {
      case command::kWalkBackwards:
        motion = command::kWalkForward;
        speed = speed * -0.65F;
        break;
      case command::kTurnLeft:
        motion = command::kTurnRight;
        speed = -speed;
        break;
      case command::kSideStepRight:
        speed = speed * 1.248F;
        break;
      case command::kSideStepLeft:
        motion = command::kSideStepRight;
        speed = speed * -1.248F;
        break;
      default:
        break;
    }
  }
  const std::uint8_t key = hold == hold_key::kInvalid ? raw_state.current_holdkey : hold;
  if (key == hold_key::kRun) {
    const float rate = run_rate(env);
    if (motion == command::kWalkForward) {
      if (speed > 0.0F) {
        motion = command::kRunForward;
      }
      speed = speed * rate;
    } else if (motion == command::kTurnRight) {
      speed = speed * 1.5F;
    } else if (motion == command::kSideStepRight) {
      speed = speed * rate;
      if (std::fabs(speed) > 3.0F) {
        speed = speed > 0.0F ? 3.0F : -3.0F;
      }
    }
  }
  return AdjustedMotion{motion, speed};
}

std::uint32_t MotionInterp::jump_is_allowed(const ObjectEnv& env) const {
  if (env.airborne()) {
    return status::kYouCantJumpWhileInTheAir;
  }
  if (!pending_motions.empty() && pending_motions.front().jump_error_code != 0) {
    return pending_motions.front().jump_error_code;
  }
  if (env.can_jump_by_load ? !*env.can_jump_by_load : env.load >= 2.0F) {
    return status::kCantJumpLoadedDown;
  }
  if (command::is_no_jump(interpreted_state.forward_command)) {
    return status::kYouCantJumpFromThisPosition;
  }
  return status::kOk;
}

Vec3 MotionInterp::get_leave_ground_velocity(const ObjectEnv& env) const {
  const InterpretedMotionState& s = interpreted_state;
  float x = s.sidestep_command == command::kSideStepRight ? s.sidestep_speed * 1.25F : 0.0F;
  float y = 0.0F;
  if (s.forward_command == command::kRunForward) {
    y = s.forward_speed * 4.0F;
  } else if (s.forward_command == command::kWalkForward) {
    y = s.forward_speed * 3.12F;
  }
  const float max = 4.0F * run_rate(env);
  const float sq = x * x + y * y;
  if (sq > 0.0F) {
    const float root = std::sqrt(sq);
    if (root > max) {
      const float k = max / root;
      x = x * k;
      y = y * k;
    }
  }
  float z = 0.0F;
  if (jump_extent >= kEpsilon && env.has_jump_skill) {
    const float extent = std::fmin(jump_extent, 1.0F);
    z = rules::jump_velocity(static_cast<std::int32_t>(env.jump_skill), env.load, extent,
                             env.jump_scale);
  }
  if (std::fabs(x) < kEpsilon && std::fabs(y) < kEpsilon && std::fabs(z) < kEpsilon) {
    return primitives::globaltolocal(rotation_of(env.position.frame), env.velocity);
  }
  return Vec3{x, y, z};
}

// ---- The owner: the interpreter's operations.

void MotionOwner::clear_links_and_drain() {
  while (ctx_.sequence.remove_one_link_animation()) {
  }
  while (!ctx_.table.pending.empty()) {
    drain_animation_done(false);
  }
}

std::uint32_t MotionOwner::do_interpreted_motion(std::uint32_t motion,
                                                 const MovementParameters& params) {
  const ObjectEnv& env = ctx_.env;
  std::uint32_t result = status::kOk;
  bool play = true;
  if (motion == command::kDead) {
    clear_links_and_drain();
  }
  const bool straight = is_turn(motion) || motion == command::kFalling || motion == command::kDead;
  if (!straight) {
    if (env.airborne()) {
      play = false;
      if (command::is_action(motion)) {
        result = status::kYouCantJumpWhileInTheAir;
      } else if (params.has(move_flag::kModifyInterpretedState)) {
        interp_.interpreted_state.apply_motion(motion, params);
      }
    } else if (interp_.standing_long_jump &&
               (motion == command::kRunForward || motion == command::kWalkForward ||
                motion == command::kSideStepRight)) {
      play = false;
      if (params.has(move_flag::kModifyInterpretedState)) {
        interp_.interpreted_state.apply_motion(motion, params);
      }
    }
  }
  if (play) {
    const auto done = ctx_.table.perform_movement(
        MotionRequest{motion, params.speed, MotionRequest::kDoMotion}, ctx_.sequence, ctx_.assets);
    if (!done) {
      result = static_cast<std::uint32_t>(done.error());
    } else {
      const bool no_jump = params.has(move_flag::kDisableJumpDuringLink) ||
                           command::is_no_jump(motion) ||
                           (!command::is_action(motion) &&
                            command::is_no_jump(interp_.interpreted_state.forward_command));
      interp_.pending_motions.push_back(MotionNode{
          params.context_id, motion, no_jump ? status::kYouCantJumpFromThisPosition : 0});
      if (params.has(move_flag::kModifyInterpretedState)) {
        interp_.interpreted_state.apply_motion(motion, params);
      }
    }
  }
  if (!env.has_position) {
    clear_links_and_drain();
  }
  return result;
}

std::uint32_t MotionOwner::stop_interpreted_motion(std::uint32_t motion,
                                                   const MovementParameters& params) {
  std::uint32_t result = status::kOk;
  const bool straight = motion == command::kDead || motion == command::kFalling || is_turn(motion);
  bool record_only = !straight && ctx_.env.airborne();
  if (!record_only && interp_.standing_long_jump &&
      (motion == command::kRunForward || motion == command::kWalkForward ||
       motion == command::kSideStepRight)) {
    record_only = true;
  }
  bool record = true;
  if (!record_only) {
    const auto done =
        ctx_.table.perform_movement(MotionRequest{motion, params.speed, MotionRequest::kStopMotion},
                                    ctx_.sequence, ctx_.assets);
    if (!done) {
      result = static_cast<std::uint32_t>(done.error());
      record = false;
    } else {
      interp_.pending_motions.push_back(MotionNode{params.context_id, command::kReady, 0});
    }
  }
  if (record && params.has(move_flag::kModifyInterpretedState)) {
    interp_.interpreted_state.remove_motion(motion);
  }
  if (!ctx_.env.has_position) {
    clear_links_and_drain();
  }
  return result;
}

std::uint32_t MotionOwner::do_motion(std::uint32_t motion, const MovementParameters& params) {
  if (params.has(move_flag::kCancelMoveTo)) {
    cancel_move_to(status::kActionCancelled);
  }
  if (params.has(move_flag::kSetHoldKey) && params.hold_key != hold_key::kInvalid) {
    interp_.raw_state.current_holdkey = params.hold_key;
  }
  const AdjustedMotion adjusted =
      interp_.adjust_motion(motion, params.speed, params.hold_key, ctx_.env);
  if (interp_.interpreted_state.current_style != command::kNonCombat) {
    if (adjusted.motion >= command::kCrouch && adjusted.motion <= command::kSleeping) {
      return adjusted.motion - 0x40FFFFD3;
    }
    if ((adjusted.motion & MotionCommand::kChatEmote) != 0) {
      return status::kCantChatEmoteInCombat;
    }
  }
  if (command::is_action(adjusted.motion) && interp_.interpreted_state.actions.size() > 5) {
    return status::kTooManyActions;
  }
  MovementParameters converted = params;
  converted.speed = adjusted.speed;
  const std::uint32_t result = do_interpreted_motion(adjusted.motion, converted);
  if (result == status::kOk && params.has(move_flag::kModifyRawState)) {
    interp_.raw_state.apply_motion(motion, params);
  }
  return result;
}

std::uint32_t MotionOwner::stop_motion(std::uint32_t motion, const MovementParameters& params) {
  if (params.has(move_flag::kCancelMoveTo)) {
    cancel_move_to(status::kActionCancelled);
  }
  const AdjustedMotion adjusted =
      interp_.adjust_motion(motion, params.speed, params.hold_key, ctx_.env);
  MovementParameters converted = params;
  converted.speed = adjusted.speed;
  const std::uint32_t result = stop_interpreted_motion(adjusted.motion, converted);
  if (result == status::kOk && params.has(move_flag::kModifyRawState)) {
    interp_.raw_state.remove_motion(motion);
  }
  return result;
}

void MotionOwner::apply_raw_movement(bool cancel, bool disable_jump) {
  const RawMotionState& raw = interp_.raw_state;
  InterpretedMotionState& out = interp_.interpreted_state;
  out.current_style = raw.current_style;
  const AdjustedMotion forward =
      interp_.adjust_motion(raw.forward_command, raw.forward_speed, raw.forward_holdkey, ctx_.env);
  out.forward_command = forward.motion;
  out.forward_speed = forward.speed;
  if (raw.sidestep_command != 0) {
    const AdjustedMotion side = interp_.adjust_motion(raw.sidestep_command, raw.sidestep_speed,
                                                      raw.sidestep_holdkey, ctx_.env);
    out.sidestep_command = side.motion;
    out.sidestep_speed = side.speed;
  } else {
    out.sidestep_command = 0;
  }
  if (raw.turn_command != 0) {
    const AdjustedMotion turn =
        interp_.adjust_motion(raw.turn_command, raw.turn_speed, raw.turn_holdkey, ctx_.env);
    out.turn_command = turn.motion;
    out.turn_speed = turn.speed;
  } else {
    out.turn_command = 0;
  }
  apply_interpreted_movement(cancel, disable_jump);
}

void MotionOwner::apply_interpreted_movement(bool cancel, bool disable_jump) {
  MovementParameters params;
  params.flags = move_flag::kReplay | (cancel ? move_flag::kCancelMoveTo : 0U) |
                 (disable_jump ? move_flag::kDisableJumpDuringLink : 0U);
  // Copies: the replayed motions may change the state they come from.
  const InterpretedMotionState s = interp_.interpreted_state;
  if (s.forward_command == command::kRunForward) {
    interp_.own_run_rate = s.forward_speed;
  }
  auto with_speed = [&params](float speed) {
    MovementParameters p = params;
    p.speed = speed;
    return p;
  };
  static_cast<void>(do_interpreted_motion(s.current_style, with_speed(1.0F)));
  const std::uint32_t f = s.forward_command;
  if (!is_turn(f) && f != command::kDead && f != command::kFalling && ctx_.env.airborne()) {
    static_cast<void>(do_interpreted_motion(command::kFalling, with_speed(1.0F)));
  } else if (interp_.standing_long_jump) {
    static_cast<void>(do_interpreted_motion(command::kReady, with_speed(1.0F)));
    static_cast<void>(stop_interpreted_motion(command::kSideStepRight, with_speed(1.0F)));
  } else {
    static_cast<void>(do_interpreted_motion(f, with_speed(s.forward_speed)));
    if (s.sidestep_command != 0) {
      static_cast<void>(do_interpreted_motion(s.sidestep_command, with_speed(s.sidestep_speed)));
    } else {
      static_cast<void>(stop_interpreted_motion(command::kSideStepRight, with_speed(1.0F)));
    }
  }
  if (s.turn_command != 0) {
    static_cast<void>(do_interpreted_motion(s.turn_command, with_speed(s.turn_speed)));
  } else {
    static_cast<void>(stop_interpreted_motion(command::kTurnRight, with_speed(1.0F)));
  }
  if (!ctx_.env.has_position) {
    clear_links_and_drain();
  }
}

void MotionOwner::move_to_interpreted_state(const InterpretedMotionState& state,
                                            bool skip_autonomous) {
  interp_.raw_state.current_style = state.current_style;
  cancel_move_to(status::kActionCancelled);
  InterpretedMotionState& s = interp_.interpreted_state;
  const bool was_no_jump = command::is_no_jump(s.forward_command);
  s.current_style = state.current_style;
  s.forward_command = state.forward_command;
  s.forward_speed = state.forward_speed;
  s.sidestep_command = state.sidestep_command;
  s.sidestep_speed = state.sidestep_speed;
  s.turn_command = state.turn_command;
  s.turn_speed = state.turn_speed;
  if (interp_.ready) {
    apply_interpreted_movement(true, was_no_jump);
  }
  for (const ActionNode& action : state.actions) {
    if (!action_stamp_is_newer(action.action_stamp, interp_.last_action_stamp)) {
      continue;
    }
    if (skip_autonomous && action.autonomous) {
      continue;
    }
    interp_.last_action_stamp = action.action_stamp;
    MovementParameters params;
    params.flags = (move_flag::kDefault & ~move_flag::kAutonomous) |
                   (action.autonomous ? move_flag::kAutonomous : 0U);
    params.speed = action.speed;
    params.action_stamp = action.action_stamp;
    static_cast<void>(do_interpreted_motion(action.motion, params));
  }
}

void MotionOwner::enter_default_state() {
  interp_.raw_state = RawMotionState{};
  interp_.interpreted_state = InterpretedMotionState{};
  ctx_.table.initialize_state(ctx_.sequence, ctx_.assets);
  interp_.pending_motions.push_back(MotionNode{0, command::kReady, 0});
  interp_.ready = true;
  leave_ground();
}

void MotionOwner::leave_ground() {
  if (!ctx_.env.animated || !ctx_.env.gravity) {
    return;
  }
  ctx_.effects.push(effect::SetLocalVelocity{interp_.get_leave_ground_velocity(ctx_.env)});
  interp_.standing_long_jump = false;
  interp_.jump_extent = 0.0F;
  clear_links_and_drain();
  if (interp_.ready) {
    apply_interpreted_movement(false, false);
  }
}

void MotionOwner::hit_ground() {
  if (ctx_.env.animated && ctx_.env.gravity) {
    clear_links_and_drain();
    if (interp_.ready) {
      apply_interpreted_movement(false, false);
    }
  }
  if (moveto_.active()) {
    moveto_begin_next_node();
  }
}

std::uint32_t MotionOwner::jump(float extent) {
  cancel_move_to(status::kActionCancelled);
  const std::uint32_t result = interp_.jump_is_allowed(ctx_.env);
  if (result == status::kOk) {
    interp_.jump_extent = extent;
    ctx_.effects.push(effect::SetOnWalkable{false});
  } else {
    interp_.standing_long_jump = false;
  }
  return result;
}

void MotionOwner::stop_completely_after_cancel() {
  const bool was_no_jump = command::is_no_jump(interp_.interpreted_state.forward_command);
  RawMotionState& raw = interp_.raw_state;
  InterpretedMotionState& s = interp_.interpreted_state;
  raw.forward_command = command::kReady;
  raw.forward_speed = 1.0F;
  s.forward_command = command::kReady;
  s.forward_speed = 1.0F;
  raw.sidestep_command = 0;
  raw.turn_command = 0;
  s.sidestep_command = 0;
  s.turn_command = 0;
  // A table that cannot stop still leaves the pending node behind.
  const auto stopped = ctx_.table.perform_movement(
      MotionRequest{0, 1.0F, MotionRequest::kStopCompletely}, ctx_.sequence, ctx_.assets);
  static_cast<void>(stopped);
  interp_.pending_motions.push_back(
      MotionNode{0, command::kReady, was_no_jump ? status::kYouCantJumpFromThisPosition : 0});
  if (!ctx_.env.has_position) {
    clear_links_and_drain();
  }
}

void MotionOwner::cancel_move_to(std::uint32_t code) {
  if (!owns_moveto_) {
    ctx_.effects.push(effect::CancelMoveTo{});
    return;
  }
  moveto_cancel_move_to(code);
}

void MotionOwner::drain_animation_done(bool success) {
  MotionTableManager& table = ctx_.table;
  if (table.pending.empty()) {
    return;
  }
  ++table.animations_done;
  while (!table.pending.empty()) {
    const PendingAnimation front = table.pending.front();
    const std::uint32_t count = front.count ? *front.count : 0;
    if (table.animations_done < count) {
      return;
    }
    ctx_.events.emplace_back(event::MotionDone{success, front.motion});
    if (command::is_action(front.motion) && !table.state.actions.empty()) {
      table.state.actions.pop_front();
    }
    motion_done();
    table.animations_done -= count;
    if (!table.pending.empty()) {
      table.pending.pop_front();
    }
  }
  table.animations_done = 0;
}

void MotionOwner::drain_completed_motions() {
  MotionTableManager& table = ctx_.table;
  while (!table.pending.empty()) {
    const PendingAnimation front = table.pending.front();
    if (front.count && *front.count != 0) {
      return;
    }
    if (command::is_action(front.motion) && !table.state.actions.empty()) {
      table.state.actions.pop_front();
    }
    ctx_.events.emplace_back(event::MotionDone{true, front.motion});
    motion_done();
    table.pending.pop_front();
  }
}

void MotionOwner::motion_done() {
  if (!interp_.pending_motions.empty() &&
      command::is_action(interp_.pending_motions.front().motion)) {
    if (owns_sticky_) {
      if (sticky_.target_id.value != 0) {
        sticky_.target_id = ObjectId{};
        sticky_.initialized = false;
        ctx_.effects.push(effect::ClearTarget{});
        cancel_move_to(status::kActionCancelled);
      }
    } else {
      ctx_.effects.push(effect::UnstickFromObject{});
    }
    if (!interp_.interpreted_state.actions.empty()) {
      interp_.interpreted_state.actions.pop_front();
    }
    if (!interp_.raw_state.actions.empty()) {
      interp_.raw_state.actions.pop_front();
    }
  }
  if (!interp_.pending_motions.empty()) {
    interp_.pending_motions.pop_front();
  }
}

// ---- The movement manager: each operation through the owner with both flags.

std::uint32_t MovementManager::do_motion(std::uint32_t motion, const MovementParameters& params,
                                         MotionContext& context) {
  return owner(context).do_motion(motion, params);
}
std::uint32_t MovementManager::stop_motion(std::uint32_t motion, const MovementParameters& params,
                                           MotionContext& context) {
  return owner(context).stop_motion(motion, params);
}
void MovementManager::apply_raw_movement(bool cancel, bool disable_jump, MotionContext& context) {
  owner(context).apply_raw_movement(cancel, disable_jump);
}
void MovementManager::stop_completely(MotionContext& context) {
  MotionOwner o = owner(context);
  o.cancel_move_to(status::kActionCancelled);
  o.stop_completely_after_cancel();
}
void MovementManager::drain_completed_motions(MotionContext& context) {
  owner(context).drain_completed_motions();
}
void MovementManager::cancel_move_to(std::uint32_t code, MotionContext& context) {
  owner(context).cancel_move_to(code);
}
void MovementManager::perform_movement(const MovementRequest& request,
                                       const MovementParameters& params, MotionContext& context) {
  owner(context).moveto_perform_movement(request, params);
}
void MovementManager::hit_ground(MotionContext& context) {
  owner(context).hit_ground();
}
std::uint32_t MovementManager::jump(float extent, MotionContext& context) {
  return owner(context).jump(extent);
}
void MovementManager::stick_to_object(ObjectId id, float radius, float height,
                                      MotionContext& context) {
  owner(context).stick_to_object(id, radius, height);
}
void MovementManager::unstick_from_object(MotionContext& context) {
  owner(context).unstick_from_object();
}
void MovementManager::prepare_received_movement(MotionContext& context) {
  owner(context).prepare_received_movement();
}

}  // namespace ostrel::animation
