#include <ostrel/client-model/character/combat_state.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

// Automatic targeting works only in a fighting mode and with the AutoTarget option on.
bool auto_targeting(const World& world) {
  const CombatMode mode = world.combat.combat_mode;
  return (mode == CombatMode::Melee || mode == CombatMode::Missile) &&
         (world.combat_options() & kOptionAutoTarget) != 0;
}

// Takes the last attacker while the attack is fresh, else the nearest attackable creature.
// Either way a choice was made, even when nothing near qualified.
bool choose_target(World& world, AutoTargetContext& context, NoticeSink& notices) {
  const ObjectId attacker = world.last_attacker();
  const Weenie* w = attacker.value != 0 ? world.objects.weenie(attacker) : nullptr;
  if (w != nullptr && !w->being_removed &&
      context.now.value - world.combat.last_attacked_time < kAutoTargetAttackerSeconds) {
    world.set_selected_object(attacker, SelectionForce::Unforced, notices);
  } else {
    world.select_next(true, true, 2, false, context.physics, notices, context.maximum_distance);
  }
  return true;
}

}  // namespace

bool World::combat_mode_auto_target(AutoTargetContext& context, RequestSink& /*requests*/,
                                    NoticeSink& notices) {
  if (!auto_targeting(*this) || valid_attack_target()) {
    return false;
  }
  return choose_target(*this, context, notices);
}

bool World::defender_notification_auto_target(AutoTargetContext& context, RequestSink& /*requests*/,
                                              NoticeSink& notices) {
  combat.last_attacked_time = context.now.value;
  if (!auto_targeting(*this) || (selected && selected->value != 0)) {
    return false;
  }
  return choose_target(*this, context, notices);
}

bool World::on_selection_changed(AutoTargetContext& context, RequestSink& requests,
                                 NoticeSink& notices) {
  CombatState& c = combat;
  // A repeating attack is aimed at the old target: changing targets ends it.
  if (c.repeating_allowed(combat_options()) &&
      (c.attack_in_progress || c.power_bar_mode == PowerBarMode::Combat) &&
      (c.attack_server_response_pending || c.attack_in_progress || c.attack_request_in_progress ||
       c.repeat_attacking)) {
    cancel_repeat_attack(requests);
  }
  if (selected && selected->value != 0) {
    return false;
  }
  if (c.target_willingly_lost) {
    c.target_willingly_lost = false;
    return false;
  }
  return auto_targeting(*this) && choose_target(*this, context, notices);
}

std::optional<std::string> World::combat_use_time_with_mode_change(RequestSink& requests,
                                                                   NoticeSink& notices, bool run,
                                                                   AutoTargetContext& context) {
  if (!run || combat.pending_combat_mode == CombatMode::Undef) {
    return std::nullopt;
  }
  const CombatMode before = combat.combat_mode;
  auto result = set_combat_mode(requests, notices, combat.pending_combat_mode, true, true, false);
  if (combat.combat_mode != before && combat_mode_auto_target(context, requests, notices)) {
    ++context.targets_chosen;
  }
  combat.pending_combat_mode = CombatMode::Undef;
  return result;
}

}  // namespace ostrel::client_model
