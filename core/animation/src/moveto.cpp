#include <ostrel/animation/movement.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/math.hpp>

#include <cmath>

namespace ostrel::animation {

namespace {

constexpr float kEpsilon = 0.0002F;

// The offset between two origins, across landblocks.
Vec3 block_delta(const Position& from, const Position& to) {
  const auto bx = [](std::uint32_t cell) { return static_cast<std::int32_t>(cell >> 24); };
  const auto by = [](std::uint32_t cell) { return static_cast<std::int32_t>((cell >> 16) & 0xFF); };
  const float dx = static_cast<float>(bx(to.cell.value) - bx(from.cell.value)) * 192.0F;
  const float dy = static_cast<float>(by(to.cell.value) - by(from.cell.value)) * 192.0F;
  Vec3 d = to.frame.origin - from.frame.origin;
  d.x = d.x + dx;
  d.y = d.y + dy;
  return d;
}

// A heading difference as a turn to the right in [0, 360), tiny differences counting as none.
float normalised(float x) {
  if (std::fabs(x) < kEpsilon) {
    return 0.0F;
  }
  x = std::fmod(x, 360.0F);
  if (x < -kEpsilon) {
    x = x + 360.0F;
  }
  return x;
}

bool is_turn(std::uint32_t m) {
  return m == command::kTurnRight || m == command::kTurnLeft;
}

MovementParameters moveto_params(const MovementParameters& stored, float speed, std::uint8_t hold) {
  MovementParameters p;
  p.flags = move_flag::kMoveTo;
  p.speed = speed;
  p.hold_key = hold;
  p.context_id = stored.context_id;
  return p;
}

}  // namespace

float heading_to(const Position& from, const Position& to) {
  const Vec3 d = block_delta(from, to);
  const double dx = d.x;
  const double dy = d.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len < static_cast<double>(kEpsilon)) {
    return 0.0F;
  }
  const double h =
      std::fmod(primitives::math::atan2(dy / len, dx / len) * -57.29577951308232 + 450.0, 360.0);
  return static_cast<float>(h);
}

void MoveToManager::initialize_local_variables(LocalTime now) {
  *this = MoveToManager{};
  last_progress_time = now;
  start_time = now;
}

void StickyManager::adjust_offset(Frame& offset, const Position& own, const MotionInterp& interp,
                                  const ObjectEnv& env, float quantum, float own_radius) const {
  if (target_id.value == 0 || !initialized || !target_position) {
    return;
  }
  const Vec3 world = block_delta(own, *target_position);
  Vec3 local = primitives::globaltolocal(Frame{Vec3{}, own.frame.rotation}, world);
  local.z = 0.0F;
  const float len = std::sqrt(local.x * local.x + local.y * local.y);
  Vec3 direction;
  if (len >= kEpsilon) {
    direction = Vec3{local.x / len, local.y / len, 0.0F};
  }
  float gap = primitives::distance(own, *target_position) - (own_radius + target_radius) - 0.3F;
  float speed = 20.0F * interp.run_rate(env);
  if (speed < kEpsilon) {
    speed = 15.0F;
  }
  const float limit = quantum * speed;
  // Both ways the pull is the full limit towards the target, as the served game does.
  if (std::fabs(gap) > limit) {
    gap = limit;
  }
  offset.origin = Vec3{direction.x * gap, direction.y * gap, 0.0F};
  const Vec3 flat{world.x, world.y, 0.0F};
  float heading = 0.0F;
  if (std::sqrt(flat.x * flat.x + flat.y * flat.y) >= kEpsilon) {
    heading = primitives::vector_get_heading(flat);
  }
  heading = heading - primitives::get_heading(own.frame);
  if (heading < 0.0F) {
    heading = heading + 360.0F;
  }
  primitives::set_heading(offset, heading);
}

// ---- Move-to.

float MotionOwner::sought_distance() const {
  const ObjectEnv& env = ctx_.env;
  if (moveto_.params.has(move_flag::kUseSpheres)) {
    return primitives::cylinder_distance(env.position, env.radius, env.height,
                                         moveto_.sought_position, moveto_.sought_radius,
                                         moveto_.sought_height);
  }
  return primitives::distance(env.position, moveto_.sought_position);
}

bool MotionOwner::move_needed(float d) const {
  const MovementParameters& p = moveto_.params;
  if (p.has(move_flag::kMoveAway) && p.has(move_flag::kMoveTowards)) {
    return d > p.distance_to_object || d - p.min_distance < kEpsilon;
  }
  if (p.has(move_flag::kMoveAway)) {
    return d < p.min_distance;
  }
  return d > p.distance_to_object;
}

void MotionOwner::make_position_nodes(float d, float heading) {
  if (move_needed(d)) {
    moveto_.nodes.push_back(MovementNode{heading, movement_type::kTurnToHeading});
    moveto_.nodes.push_back(MovementNode{0.0F, movement_type::kMoveToPosition});
  }
}

void MotionOwner::drop_sticky_target() {
  sticky_.target_id = ObjectId{};
  sticky_.initialized = false;
  ctx_.effects.push(effect::ClearTarget{});
}

void MotionOwner::unstick_before_move() {
  if (!owns_sticky_) {
    ctx_.effects.push(effect::UnstickFromObject{});
    return;
  }
  if (sticky_.target_id.value != 0) {
    drop_sticky_target();
    cancel_move_to(status::kActionCancelled);
  }
}

void MotionOwner::end_move_to() {
  moveto_clean_up();
  moveto_cancel_move_to(status::kActionCancelled);
  stop_completely_after_cancel();
  drain_completed_motions();
}

void MotionOwner::stop_converted(std::uint32_t cmd) {
  const AdjustedMotion a =
      interp_.adjust_motion(cmd, moveto_.params.speed, moveto_.params.hold_key, ctx_.env);
  static_cast<void>(stop_interpreted_motion(
      a.motion, moveto_params(moveto_.params, a.speed, moveto_.params.hold_key)));
}

void MotionOwner::moveto_perform_movement(const MovementRequest& request,
                                          const MovementParameters& params) {
  moveto_cancel_move_to(status::kActionCancelled);
  unstick_before_move();
  const ObjectEnv& env = ctx_.env;
  if (const auto* to_position = std::get_if<request::MoveToPosition>(&request)) {
    moveto_cancel_move_to(status::kActionCancelled);
    stop_completely_after_cancel();
    drain_completed_motions();
    moveto_.params = params;
    moveto_.params.flags &= ~move_flag::kStickToObject;
    moveto_.sought_position = to_position->position;
    moveto_.sought_radius = 0.0F;
    moveto_.sought_height = 0.0F;
    const float d = sought_distance();
    make_position_nodes(d, heading_to(env.position, to_position->position));
    if (params.has(move_flag::kUseFinalHeading)) {
      moveto_.nodes.push_back(MovementNode{params.desired_heading, movement_type::kTurnToHeading});
    }
    moveto_.target_position = to_position->position;
    moveto_.start_position = env.position;
    moveto_.movement_type = movement_type::kMoveToPosition;
    moveto_begin_next_node();
  } else if (const auto* to_object = std::get_if<request::MoveToObject>(&request)) {
    moveto_cancel_move_to(status::kActionCancelled);
    stop_completely_after_cancel();
    drain_completed_motions();
    moveto_.start_position = env.position;
    moveto_.movement_type = movement_type::kMoveToObject;
    moveto_.sought_id = to_object->object_id;
    moveto_.top_level_id = to_object->top_level_id;
    moveto_.sought_radius = to_object->radius;
    moveto_.sought_height = to_object->height;
    moveto_.params = params;
    moveto_.target_known = false;
    if (moveto_.top_level_id != env.object_id) {
      ctx_.effects.push(effect::SetTarget{moveto_.top_level_id, 0.5F, 0.0F});
    } else {
      end_move_to();
    }
  } else if (const auto* face = std::get_if<request::TurnToObject>(&request)) {
    if (params.has(move_flag::kStopCompletely)) {
      moveto_cancel_move_to(status::kActionCancelled);
      stop_completely_after_cancel();
      drain_completed_motions();
    }
    moveto_.movement_type = movement_type::kTurnToObject;
    moveto_.sought_id = face->object_id;
    moveto_.top_level_id = face->top_level_id;
    primitives::set_heading(moveto_.sought_position.frame, params.desired_heading);
    moveto_.params = params;
    if (moveto_.top_level_id != env.object_id) {
      moveto_.target_known = false;
      ctx_.effects.push(effect::SetTarget{moveto_.top_level_id, 0.5F, 0.0F});
    } else {
      end_move_to();
    }
  } else {
    moveto_.params = params;
    moveto_.params.flags &= ~move_flag::kStickToObject;
    moveto_.target_position = env.position;
    moveto_.movement_type = movement_type::kTurnToHeading;
    moveto_.nodes.push_back(MovementNode{params.desired_heading, movement_type::kTurnToHeading});
    moveto_begin_next_node();
  }
}

void MotionOwner::moveto_begin_next_node() {
  const MovementParameters& p = moveto_.params;
  while (!moveto_.nodes.empty()) {
    const MovementNode node = moveto_.nodes.front();
    if (node.kind == movement_type::kTurnToHeading) {
      moveto_begin_turn_to_heading();
      return;
    }
    if (node.kind != movement_type::kMoveToPosition) {
      return;
    }
    const float d = sought_distance();
    std::uint32_t cmd = 0;
    bool away = false;
    if (!p.has(move_flag::kMoveAway)) {
      if (d > p.distance_to_object) {
        cmd = command::kWalkForward;
      }
    } else if (!p.has(move_flag::kMoveTowards)) {
      if (d < p.min_distance) {
        away = true;
        cmd = command::kWalkForward;
      }
    } else if (d > p.distance_to_object) {
      cmd = command::kWalkForward;
    } else if (d - p.min_distance < kEpsilon) {
      away = true;
      cmd = command::kWalkBackwards;
    }
    if (cmd != 0) {
      const bool run =
          p.has(move_flag::kCanCharge) ||
          (p.has(move_flag::kCanRun) &&
           (!p.has(move_flag::kCanWalk) || d - p.distance_to_object > p.walk_run_threshold));
      const std::uint8_t hold = run ? hold_key::kRun : hold_key::kNone;
      const AdjustedMotion a = interp_.adjust_motion(cmd, p.speed, hold, ctx_.env);
      const std::uint32_t result = do_interpreted_motion(a.motion, moveto_params(p, a.speed, hold));
      if (result != status::kOk) {
        moveto_cancel_move_to(result);
        return;
      }
      moveto_.current_command = cmd;
      moveto_.moving_away = away;
      moveto_.params.hold_key = hold;
      moveto_.last_distance = d;
      moveto_.start_distance = d;
      moveto_.last_progress_time = now();
      moveto_.start_time = now();
      return;
    }
    moveto_.nodes.pop_front();
  }
  const bool stick = p.has(move_flag::kStickToObject);
  const ObjectId top = moveto_.top_level_id;
  const float radius = moveto_.sought_radius;
  const float height = moveto_.sought_height;
  end_move_to();
  if (stick) {
    stick_to_object(top, radius, height);
  }
}

void MotionOwner::moveto_begin_turn_to_heading() {
  if (moveto_.nodes.empty()) {
    moveto_cancel_move_to(status::kNoPhysicsObject);
    return;
  }
  if (!interp_.pending_motions.empty()) {
    return;
  }
  const float own = primitives::get_heading(ctx_.env.position.frame);
  float x = moveto_.nodes.front().heading - own;
  if (std::fabs(x) < kEpsilon) {
    x = 0.0F;
  } else if (x < -kEpsilon) {
    x = x + 360.0F;
  }
  std::uint32_t turn = 0;
  if (x > 180.0F) {
    if (x + kEpsilon < 360.0F) {
      turn = command::kTurnLeft;
    }
  } else if (x > kEpsilon) {
    turn = command::kTurnRight;
  }
  if (turn == 0) {
    moveto_.nodes.pop_front();
    moveto_begin_next_node();
    return;
  }
  const MovementParameters& p = moveto_.params;
  float speed = turn == command::kTurnLeft ? -p.speed : p.speed;
  if (p.hold_key == hold_key::kRun) {
    speed = speed * 1.5F;
  }
  const std::uint32_t result =
      do_interpreted_motion(command::kTurnRight, moveto_params(p, speed, p.hold_key));
  if (result != status::kOk) {
    moveto_cancel_move_to(result);
    return;
  }
  moveto_.current_command = turn;
  moveto_.last_heading = x;
}

void MotionOwner::moveto_use_time() {
  const ObjectEnv& env = ctx_.env;
  if (!env.in_contact || moveto_.nodes.empty()) {
    return;
  }
  const std::uint8_t type = moveto_.movement_type;
  if ((type == movement_type::kMoveToObject || type == movement_type::kTurnToObject) &&
      !moveto_.target_known) {
    return;
  }
  const MovementNode node = moveto_.nodes.front();
  if (node.kind == movement_type::kTurnToHeading) {
    if (!is_turn(moveto_.current_command)) {
      moveto_begin_turn_to_heading();
      return;
    }
    const float h = node.heading;
    const float f = primitives::get_heading(env.position.frame);
    const bool ahead = std::fabs(f - h) > 180.0F ? h <= f : f <= h;
    const bool turning_right = moveto_.current_command == command::kTurnRight;
    if (ahead != turning_right) {
      ctx_.effects.push(effect::SetHeading{h});
      moveto_.nodes.pop_front();
      const std::uint32_t cmd = moveto_.current_command;
      moveto_.current_command = 0;
      stop_converted(cmd);
      moveto_begin_next_node();
    }
    return;
  }
  if (node.kind != movement_type::kMoveToPosition) {
    return;
  }
  // Steering.
  if (!interp_.pending_motions.empty()) {
    if (moveto_.aux_command != 0) {
      const std::uint32_t aux = moveto_.aux_command;
      moveto_.aux_command = 0;
      stop_converted(aux);
    }
  } else {
    float wanted = heading_to(env.position, moveto_.sought_position);
    const std::uint32_t cc = moveto_.current_command;
    if (cc == command::kRunForward || cc == command::kWalkForward) {
      if (moveto_.moving_away) {
        wanted = wanted + 180.0F;
      }
    } else if (cc == command::kWalkBackwards) {
      if (!moveto_.moving_away) {
        wanted = wanted + 180.0F;
      }
    } else {
      wanted = wanted + 180.0F;
    }
    const float w = normalised(wanted - primitives::get_heading(env.position.frame));
    if (w <= 20.0F || w >= 340.0F) {
      if (moveto_.aux_command != 0) {
        const std::uint32_t aux = moveto_.aux_command;
        moveto_.aux_command = 0;
        stop_converted(aux);
      }
    } else {
      const std::uint32_t turn = w < 180.0F ? command::kTurnRight : command::kTurnLeft;
      if (turn != moveto_.aux_command) {
        const AdjustedMotion a =
            interp_.adjust_motion(turn, moveto_.params.speed, moveto_.params.hold_key, env);
        static_cast<void>(do_interpreted_motion(
            a.motion, moveto_params(moveto_.params, a.speed, moveto_.params.hold_key)));
        moveto_.aux_command = turn;
      }
    }
  }
  // Progress.
  const float d = sought_distance();
  const LocalTime t = now();
  bool progress = true;
  const double since = t.value - moveto_.last_progress_time.value;
  if (since > 1.0) {
    if (moveto_.moving_away && moveto_.last_distance == kF32Max) {
      // A target update reset the measure: this distance is the new base.
      moveto_.last_distance = d;
      moveto_.last_progress_time = t;
      if (moveto_.start_distance == kF32Max) {
        moveto_.start_distance = d;
        moveto_.start_time = t;
      }
    } else {
      const auto rate = [&](float base, double elapsed) {
        const float change = moveto_.moving_away ? d - base : base - d;
        return static_cast<double>(change) / elapsed;
      };
      progress = rate(moveto_.last_distance, since) >= 0.25;
      if (progress) {
        moveto_.last_distance = d;
        moveto_.last_progress_time = t;
        const double total = t.value - moveto_.start_time.value;
        progress = total > 0.0 && rate(moveto_.start_distance, total) >= 0.25;
      }
    }
  }
  if (progress) {
    const MovementParameters& p = moveto_.params;
    const bool arrived = moveto_.moving_away ? d >= p.min_distance : d <= p.distance_to_object;
    if (arrived) {
      moveto_.nodes.pop_front();
      const std::uint32_t cmd = moveto_.current_command;
      const std::uint32_t aux = moveto_.aux_command;
      moveto_.current_command = 0;
      moveto_.aux_command = 0;
      if (cmd != 0) {
        stop_converted(cmd);
      }
      if (aux != 0) {
        stop_converted(aux);
      }
      moveto_begin_next_node();
    } else if (primitives::distance(moveto_.start_position, env.position) > p.fail_distance) {
      moveto_cancel_move_to(status::kYouChargedTooFar);
    }
  }
  // Tracking rate.
  if (moveto_.top_level_id.value != 0 && moveto_.active()) {
    const float speed = primitives::length(env.achieved_velocity);
    if (speed > 0.1F) {
      const float q = d / speed;
      if (std::fabs(q - env.target_quantum) > 1.0F) {
        ctx_.effects.push(effect::SetTargetQuantum{q});
      }
    }
  }
}

void MotionOwner::moveto_handle_update_target(const TargetInfo& info) {
  if (info.object_id != moveto_.top_level_id) {
    return;
  }
  const ObjectEnv& env = ctx_.env;
  const std::uint8_t type = moveto_.movement_type;
  const auto take_positions = [&] {
    moveto_.target_position = info.interpolated_position;
    moveto_.sought_position = info.target_position;
    moveto_.last_distance = kF32Max;
    moveto_.start_distance = kF32Max;
    moveto_.last_progress_time = now();
    moveto_.start_time = now();
  };
  if (moveto_.target_known) {
    if (info.status == 0) {
      moveto_cancel_move_to(status::kObjectGone);
    } else if (type == movement_type::kMoveToObject) {
      take_positions();
    }
    return;
  }
  if (info.object_id == env.object_id) {
    moveto_.target_position = env.position;
    moveto_.sought_position = env.position;
    end_move_to();
    return;
  }
  if (info.status == 0) {
    moveto_cancel_move_to(status::kNoObject);
    return;
  }
  if (type == movement_type::kMoveToObject) {
    take_positions();
    const float d = sought_distance();
    const float h = heading_to(env.position, moveto_.sought_position);
    make_position_nodes(d, h);
    if (moveto_.params.has(move_flag::kUseFinalHeading)) {
      float final = h + moveto_.params.desired_heading;
      if (final >= 360.0F) {
        final = final - 360.0F;
      }
      moveto_.nodes.push_back(MovementNode{final, movement_type::kTurnToHeading});
    }
  } else if (type == movement_type::kTurnToObject) {
    moveto_.sought_position = info.target_position;
    // The request's desired heading is the turn's offset from facing the target.
    const float h = std::fmod(
        heading_to(env.position, info.target_position) + moveto_.params.desired_heading, 360.0F);
    primitives::set_heading(moveto_.target_position.frame, h);
    moveto_.nodes.push_back(MovementNode{h, movement_type::kTurnToHeading});
  } else {
    return;
  }
  moveto_.target_known = true;
  moveto_begin_next_node();
}

void MotionOwner::moveto_cancel_move_to(std::uint32_t code) {
  if (!moveto_.active()) {
    return;
  }
  ctx_.effects.push(effect::MoveToFailed{code});
  moveto_.nodes.clear();
  moveto_clean_up();
  moveto_cancel_move_to(status::kActionCancelled);
  stop_completely_after_cancel();
  drain_completed_motions();
}

void MotionOwner::moveto_clean_up() {
  // Taken out first: the stops below may come back here through a finished action.
  const std::uint32_t cmd = moveto_.current_command;
  const std::uint32_t aux = moveto_.aux_command;
  const bool tracking =
      moveto_.top_level_id.value != 0 && moveto_.movement_type != movement_type::kInvalid;
  const MovementParameters params = moveto_.params;
  moveto_.current_command = 0;
  moveto_.aux_command = 0;
  moveto_.movement_type = movement_type::kInvalid;
  const auto stop = [&](std::uint32_t c) {
    const AdjustedMotion a = interp_.adjust_motion(c, params.speed, params.hold_key, ctx_.env);
    static_cast<void>(
        stop_interpreted_motion(a.motion, moveto_params(params, a.speed, params.hold_key)));
  };
  if (cmd != 0) {
    stop(cmd);
  }
  if (aux != 0) {
    stop(aux);
  }
  if (tracking) {
    ctx_.effects.push(effect::ClearTarget{});
  }
  moveto_.initialize_local_variables(now());
}

void MotionOwner::stick_to_object(ObjectId id, float radius, float height) {
  if (!owns_sticky_) {
    ctx_.effects.push(effect::StickTo{id, radius, height});
    return;
  }
  if (sticky_.target_id.value != 0) {
    drop_sticky_target();
    cancel_move_to(status::kActionCancelled);
  }
  sticky_.target_radius = radius;
  sticky_.target_id = id;
  sticky_.initialized = false;
  sticky_.timeout = LocalTime{now().value + 1.0};
  ctx_.effects.push(effect::SetTarget{id, 0.5F, 0.5F});
}

void MotionOwner::unstick_from_object() {
  if (sticky_.target_id.value == 0) {
    return;
  }
  drop_sticky_target();
  moveto_cancel_move_to(status::kActionCancelled);
}

void MotionOwner::prepare_received_movement() {
  cancel_move_to(status::kActionCancelled);
  unstick_from_object();
}

}  // namespace ostrel::animation
