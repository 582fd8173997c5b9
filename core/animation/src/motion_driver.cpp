#include <ostrel/animation/motion_driver.hpp>

#include <fmt/format.h>

namespace ostrel::animation {

MotionDriver::MotionDriver(std::shared_ptr<const AnimAssets> source) : assets(std::move(source)) {
  if (!assets) {
    primitives::thread::invariant_failed("a motion driver needs an asset source");
  }
}

MotionContext MotionDriver::context(MotionEffects& sink) {
  env.target_quantum = target ? target->quantum : 0.0F;
  return MotionContext{table, sequence, *assets, env, sink, events};
}

bool MotionDriver::set_setup(Shared<SetupData> setup) {
  auto built = PartArray::create_setup(setup, true, sequence, *assets);
  if (!built) {
    return false;
  }
  parts = std::move(*built);
  if (setup->default_anim_id) {
    sequence.clear_animations();
    sequence.append_animation(AnimData{*setup->default_anim_id, 0, -1, 30.0F}, *assets);
  }
  if (setup->default_mtable_id) {
    static_cast<void>(set_motion_table(*setup->default_mtable_id));
  }
  physics_script_table = setup->default_phstable_id;
  if (setup->default_script_id) {
    static_cast<void>(scripts.add_script(*setup->default_script_id, *assets, time));
  }
  return true;
}

bool MotionDriver::set_motion_table(DataId id) {
  auto data = assets->motion_table(id);
  if (!data) {
    return false;
  }
  table.table.emplace(std::move(data));
  movement.interp = MotionInterp{};
  movement.moveto = MoveToManager{};
  movement.sticky = StickyManager{};
  TargetedEffects sink(target, effects);
  MotionContext ctx = context(sink);
  movement.owner(ctx).enter_default_state();
  return true;
}

void MotionDriver::do_obj_desc_changes_from_default(const ObjDesc& description) {
  for (PhysicsPart& part : parts.parts) {
    if (part.overrides) {
      part.overrides->has_palette = false;
      part.overrides->palette_id = 0;
      part.overrides->palette_ranges.clear();
      if (part.overrides->texture_changes.empty()) {
        part.overrides.reset();
      }
    }
  }
  static_cast<void>(parts.do_obj_desc_changes_with(description, *assets));
}

void MotionDriver::update_parts(const Frame& frame) {
  drawn_frame = frame;
  parts.update_parts(frame, sequence);
}

void MotionDriver::update_parts_between(const Frame& frame, double age) {
  drawn_frame = frame;
  parts.update_parts_between(frame, sequence, age);
}

void MotionDriver::apply_movement_style(std::uint32_t style) {
  if (movement.interp.interpreted_state.current_style == style) {
    return;
  }
  TargetedEffects sink(target, effects);
  MotionContext ctx = context(sink);
  static_cast<void>(movement.owner(ctx).do_motion(style, MovementParameters{}));
}

void MotionDriver::move_to_interpreted_state(const InterpretedMotionState& state,
                                             bool skip_autonomous) {
  TargetedEffects sink(target, effects);
  MotionContext ctx = context(sink);
  movement.owner(ctx).move_to_interpreted_state(state, skip_autonomous);
}

void MotionDriver::enter_world() {
  while (sequence.remove_one_link_animation()) {
  }
  TargetedEffects sink(target, effects);
  MotionContext ctx = context(sink);
  MotionOwner owner = movement.owner(ctx);
  while (!table.pending.empty()) {
    owner.drain_animation_done(false);
  }
}

void MotionDriver::remove_link_animations() {
  enter_world();
}

std::vector<MotionEffect> MotionDriver::receive_target_update(const Position& target_position,
                                                              const Position& interpolated_position,
                                                              std::uint32_t status, LocalTime now) {
  if (!target) {
    return {};
  }
  const std::size_t mark = effects.size();
  const ObjectId id = target->id;
  target->last_update = now;
  last_target_info = TargetInfo{id, target_position, interpolated_position, status};
  ++target_update_count;
  {
    TargetedEffects sink(target, effects);
    MotionContext ctx = context(sink);
    MotionOwner owner = movement.owner(ctx);
    owner.moveto_handle_update_target(last_target_info);
    StickyManager& sticky = movement.sticky;
    if (sticky.target_id == id) {
      if (status == 1) {
        sticky.target_position = target_position;
        sticky.initialized = true;
      } else if (status == 0 && id.value != 0) {
        sticky.target_id = ObjectId{};
        sticky.initialized = false;
        sink.push(effect::ClearTarget{});
        owner.moveto_cancel_move_to(status::kActionCancelled);
      }
    }
    owner.drain_completed_motions();
  }
  std::vector<MotionEffect> out(
      std::make_move_iterator(effects.begin() + static_cast<std::ptrdiff_t>(mark)),
      std::make_move_iterator(effects.end()));
  effects.resize(mark);
  return out;
}

std::optional<std::vector<MotionEffect>> MotionDriver::deliver_first_target_update(LocalTime now) {
  if (!target || target->last_sent || !target_source || target_source->object_id != target->id ||
      target_source->status != 1) {
    return std::nullopt;
  }
  const Position source = target_source->position;
  target->last_sent = source;
  target->tick_time = now;
  return receive_target_update(source, source, 1, now);
}

void MotionDriver::tick(LocalTime now) {
  env.time = now;
  ++tick_count;
  if (target && target_source && target_source->object_id == target->id &&
      target_source->status != 2) {
    const TargetSource source = *target_source;
    std::vector<MotionEffect> produced;
    if ((source.status & 1) != 0) {
      if (!target->last_sent) {
        target->last_sent = source.position;
        target->tick_time = now;
        produced = receive_target_update(source.position, source.position, 1, now);
      } else if (now.value - target->tick_time.value >= 0.5) {
        target->tick_time = now;
        Position predicted = source.position;
        predicted.frame.origin = predicted.frame.origin + source.velocity * target->quantum;
        if (primitives::distance(predicted, *target->last_sent) > target->radius) {
          target->last_sent = predicted;
          produced = receive_target_update(source.position, predicted, 1, now);
        }
      }
    } else {
      produced = receive_target_update(source.position, source.position, 0, now);
    }
    for (MotionEffect& e : produced) {
      effects.push_back(std::move(e));
    }
  }
  TargetedEffects sink(target, effects);
  MotionContext ctx = context(sink);
  MotionOwner owner = movement.owner(ctx);
  owner.moveto_use_time();
  owner.drain_completed_motions();
  StickyManager& sticky = movement.sticky;
  if (sticky.target_id.value != 0 && sticky.timeout < env.time) {
    sticky.target_id = ObjectId{};
    sticky.initialized = false;
    sink.push(effect::ClearTarget{});
    owner.moveto_cancel_move_to(status::kActionCancelled);
  }
}

void MotionDriver::run_queued_hooks() {
  hook_scratch_.swap(queued_hooks);
  for (const AnimHook& hook : hook_scratch_) {
    execute_hook(hook);
  }
  hook_scratch_.clear();
  if (queued_hooks.empty()) {
    // Nothing fired meanwhile: keep the buffer with its capacity.
    hook_scratch_.swap(queued_hooks);
  }
}

void step_animation(MotionDriver& driver, double elapsed, LocalTime now) {
  std::vector<AnimHook>& hooks = driver.queued_hooks;
  Frame discarded;
  driver.sequence.update(elapsed, &discarded, hooks);
  driver.tick(now);
  driver.run_queued_hooks();
  driver.update_scripts();
}

// ---- The motion source.

std::string MotionDriver::form() const {
  return fmt::format(
      "MotionDriver {{ parts: {}, nodes: {}, pending_motions: {}, emitters: {}, queued_hooks: {} "
      "}}",
      parts.parts.size(), sequence.animations.size(), table.pending.size(),
      emitters.emitters.size(), queued_hooks.size());
}

void MotionDriver::sync_physics_state(const physics::PhysicsSnapshot& state) {
  env.position = state.position;
  env.object_id = ObjectId{state.object_id};
  env.velocity = state.velocity;
  env.achieved_velocity = state.cached_velocity;
  env.radius = state.radius;
  env.height = state.height;
  env.has_position = state.in_cell;
  env.in_contact = state.contact;
  env.on_walkable = state.standing;
  env.gravity = state.gravity;
}

Frame MotionDriver::adjust_position_offset(Frame& offset, double seconds) {
  env.target_quantum = target ? target->quantum : 0.0F;
  movement.sticky.adjust_offset(offset, env.position, movement.interp, env,
                                static_cast<float>(seconds), env.radius);
  return offset;
}

Frame MotionDriver::advance(double seconds) {
  Frame moved;
  sequence.update(seconds, &moved, queued_hooks);
  return moved;
}

void MotionDriver::tick_movement(double seconds) {
  tick(LocalTime{seconds});
}

void MotionDriver::hit_ground() {
  TargetedEffects sink(target, effects);
  MotionContext ctx = context(sink);
  movement.hit_ground(ctx);
}

void MotionDriver::leave_ground() {
  TargetedEffects sink(target, effects);
  MotionContext ctx = context(sink);
  movement.owner(ctx).leave_ground();
}

void MotionDriver::process_hooks() {
  run_queued_hooks();
}

bool MotionDriver::has_collision_geometry() const {
  return parts.setup && !parts.setup->spheres.empty();
}

std::optional<float> MotionDriver::motion_max_speed(bool adjusted) const {
  const InterpretedMotionState& s = movement.interp.interpreted_state;
  if (adjusted && s.forward_command == command::kRunForward) {
    return s.forward_speed * 4.0F;
  }
  return 4.0F * movement.interp.run_rate(env);
}

bool MotionDriver::is_moving_to() const {
  return movement.moveto.active();
}

bool MotionDriver::is_sticky() const {
  return movement.sticky.target_id.value != 0;
}

}  // namespace ostrel::animation
