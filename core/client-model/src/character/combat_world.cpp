#include <ostrel/client-model/character/combat_state.hpp>

#include <cmath>

#include <fmt/format.h>

#include <ostrel/client-model/objects/names.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::uint32_t kCreatureType = 0x10;
constexpr std::uint32_t kPlayerBit = 0x8;
constexpr std::uint32_t kAttackableBit = 0x10;
constexpr std::uint32_t kPlayerKillerBit = 0x20;
constexpr std::uint32_t kFreePkBit = 0x200000;
constexpr std::uint32_t kPkLiteBit = 0x2000000;
constexpr std::uint32_t kCasterType = 0x8000;
constexpr std::uint32_t kMeleeWeaponLoc = 0x100000;
constexpr std::uint32_t kMissileWeaponLoc = 0x400000;
constexpr std::uint32_t kWandLoc = 0x1000000;
constexpr std::uint32_t kTwoHandedLoc = 0x2000000;
constexpr std::uint32_t kAnyWeaponLoc = 0x2500000;
constexpr std::uint32_t kRecklessnessSkill = 50;
constexpr std::uint32_t kCombatTableDid = 4;

}  // namespace

void World::cancel_repeat_attack(RequestSink& requests) {
  requests.send(protocol::CombatCancelAttack{});
  combat.repeat_attacking = false;
  if (combat.power_bar_mode == PowerBarMode::Combat) {
    combat.hide_power_bar();
  }
}

std::uint32_t World::recklessness_class() const {
  const Qualities* qualities = player_qualities();
  if (qualities == nullptr) {
    return 0;
  }
  const auto skill = qualities->skill(kRecklessnessSkill);
  if (!skill) {
    return 1;
  }
  return skill->sac >= 1 && skill->sac <= 3 ? skill->sac : 0;
}

bool World::valid_attack_target() const {
  if (!selected || objects.weenie(*selected) == nullptr || objects.is_owned_by_player(*selected)) {
    return false;
  }
  return object_is_attackable(*selected);
}

bool World::object_is_attackable(ObjectId id) const {
  if (id.value == 0 || (objects.player && id == *objects.player)) {
    return true;
  }
  const Weenie* target = objects.weenie(id);
  if (target == nullptr || (target->pwd.obj_type & kCreatureType) == 0) {
    return false;
  }
  const std::uint32_t bits = target->pwd.bitfield;
  if ((bits & kFreePkBit) != 0) {
    return true;
  }
  const Weenie* me = objects.player ? objects.weenie(*objects.player) : nullptr;
  if (me == nullptr) {
    return false;
  }
  const std::uint32_t mine = me->pwd.bitfield;
  if ((mine & kFreePkBit) != 0) {
    return true;
  }
  if ((bits & kPlayerBit) != 0) {
    if ((bits & kPlayerKillerBit) != 0 && (mine & kPlayerKillerBit) != 0) {
      return true;
    }
    return (bits & kPkLiteBit) != 0 && (mine & kPkLiteBit) != 0;
  }
  if (target->pwd.pet_owner && target->pwd.pet_owner->value != 0) {
    return false;
  }
  return (bits & kAttackableBit) != 0;
}

std::optional<ObjectId> World::get_attack_target() const {
  if (selected && objects.weenie(*selected) != nullptr && !objects.is_owned_by_player(*selected)) {
    return selected;
  }
  return std::nullopt;
}

void World::query_health(RequestSink& requests, ObjectId target) {
  requests.send(protocol::CombatQueryHealth{target});
}

void World::abort_automatic_attack(RequestSink& requests) {
  const CombatState& c = combat;
  if (c.attack_server_response_pending || c.attack_request_in_progress || c.attack_in_progress ||
      c.repeat_attacking) {
    cancel_repeat_attack(requests);
  }
}

void World::stop_attack(RequestSink& requests) {
  abort_automatic_attack(requests);
  if (combat.build_in_progress && (combat.power_bar_mode == PowerBarMode::Combat ||
                                   combat.power_bar_mode == PowerBarMode::AdvancedCombat)) {
    combat.hide_power_bar();
  }
  combat.attack_when_response_received = false;
}

std::optional<std::string> World::set_requested_attack_height(AttackHeight height, bool ready,
                                                              primitives::ServerTime now) {
  const bool same = combat.requested_attack_height == height;
  combat.requested_attack_height = height;
  if (same && combat.attack_request_in_progress) {
    return std::nullopt;
  }
  return start_attack_request(ready, now);
}

std::optional<std::string> World::start_attack_request(bool ready, primitives::ServerTime now) {
  if (!combat.advanced_combat_mode && !valid_attack_target()) {
    return std::string(kAttackTargetError);
  }
  combat.attack_request_in_progress = true;
  combat.requested_attack_power = 1.0F;
  combat.current_build_is_automatic = false;
  if (ready && !combat.build_in_progress) {
    combat.start_combat_bar(recklessness_class(), now);
  }
  return std::nullopt;
}

void World::release_attack(RequestSink& requests, AttackHeight height, bool use_given_power,
                           bool ready, float given_power, primitives::ServerTime now,
                           bool may_park) {
  combat.attack_request_in_progress = false;
  const float level = combat.build_in_progress ? combat.bar_level(now) : 0.0F;
  float power = 0.0F;
  if (use_given_power) {
    power = given_power;
  } else if (combat.advanced_combat_mode) {
    power = level;
  } else {
    power = std::max(level, combat.ui_requested_power);
  }
  // The attack goes out once, at the player's power: a bar held past the interface's power
  // setting does not make a second, lower request.
  if (!combat.advanced_combat_mode && power > combat.ui_requested_power) {
    power = combat.ui_requested_power;
  }
  combat.requested_attack_power = power;
  if (may_park && combat.attack_server_response_pending) {
    combat.attack_when_response_received = true;
    combat.attack_when_response_received_power = power;
    return;
  }
  if (combat.advanced_combat_mode || level >= combat.ui_requested_power ||
      combat.repeat_attacking) {
    execute_attack(requests, height, true, ready);
  }
}

void World::end_attack_request(RequestSink& requests, AttackHeight height, bool use_given_power,
                               bool ready, float given_power, primitives::ServerTime now) {
  if (!combat.attack_request_in_progress) {
    return;
  }
  release_attack(requests, height, use_given_power, ready, given_power, now, true);
}

std::optional<std::string> World::execute_attack(RequestSink& requests, AttackHeight height,
                                                 bool keep_pending, bool send) {
  combat.build_in_progress = false;
  combat.build_start_time = 0.0;
  std::optional<std::string> result;
  if (!valid_attack_target()) {
    result = std::string(kAttackTargetError);
  } else if (send) {
    const auto h = static_cast<std::uint32_t>(height);
    if (combat.combat_mode == CombatMode::Missile) {
      requests.send(
          protocol::CombatTargetedMissileAttack{*selected, h, combat.requested_attack_power});
    } else if (combat.combat_mode == CombatMode::Melee) {
      requests.send(
          protocol::CombatTargetedMeleeAttack{*selected, h, combat.requested_attack_power});
    } else {
      result = std::string(kAttackTargetError);
    }
    if (!result) {
      combat.attack_refused = false;
      if (combat.repeating_allowed(combat_options())) {
        combat.repeat_attacking = true;
      }
      combat.attack_server_response_pending = true;
    }
  }
  if (!combat.attack_server_response_pending) {
    combat.hide_power_bar();
  }
  if (!keep_pending) {
    combat.attack_server_response_pending = false;
  }
  return result;
}

std::optional<std::string> World::combat_power_bar_use_time(RequestSink& requests, bool ready,
                                                            primitives::ServerTime now) {
  std::optional<std::string> result;
  CombatState& c = combat;
  if (c.build_in_progress) {
    const float level = c.bar_level(now);
    switch (c.power_bar_mode) {
      case PowerBarMode::Jump:
        c.set_power_bar_level(level);
        break;
      case PowerBarMode::Undef:
      case PowerBarMode::Ddd:
        break;
      case PowerBarMode::Combat:
      case PowerBarMode::AdvancedCombat:
        if (!ready) {
          if (c.repeating_allowed(combat_options())) {
            requests.send(protocol::CombatCancelAttack{});
            c.repeat_attacking = false;
          }
          c.build_in_progress = false;
          c.build_start_time = 0.0;
          if (c.attack_request_in_progress) {
            c.power_bar_notices.emplace_back(power_bar::SetLevel{c.power_bar_mode, 0.0F});
            c.latest_power_bar_level = 0.0F;
          } else {
            c.hide_power_bar();
          }
        } else if (c.attack_request_in_progress || c.advanced_combat_mode ||
                   level < c.requested_attack_power) {
          c.set_power_bar_level(level);
        } else {
          c.set_power_bar_level(std::min(level, c.requested_attack_power));
          if (c.current_build_is_automatic) {
            c.build_in_progress = false;
            c.build_start_time = 0.0;
          } else {
            result = execute_attack(requests, c.requested_attack_height, true, true);
          }
        }
        break;
    }
  }
  if (c.attack_request_in_progress && !c.build_in_progress && !c.attack_server_response_pending &&
      ready) {
    c.start_combat_bar(recklessness_class(), now);
  }
  return result;
}

void World::handle_commence_attack() {
  const bool was_in_progress = combat.attack_in_progress;
  combat.attack_in_progress = true;
  combat.attack_server_response_pending = true;
  if (!combat.attack_request_in_progress) {
    if (combat.power_bar_mode == PowerBarMode::Undef) {
      combat.open_combat_bar(recklessness_class());
    }
    combat.set_power_bar_level(combat.requested_attack_power);
    combat.build_in_progress = false;
    combat.build_start_time = 0.0;
  }
  attack_in_progress = true;
  if (!was_in_progress) {
    ++magic.busy_count;
  }
}

void World::handle_attack_done(RequestSink& requests, std::uint32_t result_code, bool ready,
                               primitives::ServerTime now) {
  CombatState& c = combat;
  if (c.attack_in_progress) {
    magic.release_busy();
  }
  c.attack_in_progress = false;
  c.attack_server_response_pending = false;
  attack_in_progress = false;

  const bool option_repeat = (combat_options() & kOptionAutoRepeatAttack) != 0;
  bool cancel = false;
  if (c.always_repeat && !option_repeat) {
    cancel = (result_code == 0 || result_code == 0x36) ? c.attack_refused : true;
  } else {
    cancel = result_code != 0;
  }
  c.attack_refused = false;
  if (cancel && c.repeat_attacking) {
    cancel_repeat_attack(requests);
  }

  if (!c.attack_request_in_progress && option_repeat && !c.advanced_combat_mode &&
      c.repeat_attacking &&
      std::fabs(c.requested_attack_power - c.ui_requested_power) > kRepeatPowerChange) {
    // The player moved the power while the server repeats: send the new power.
    c.requested_attack_power = c.ui_requested_power;
    execute_attack(requests, c.requested_attack_height, false, ready);
  }

  if (c.repeating_allowed(combat_options()) && c.repeat_attacking) {
    if (!c.attack_request_in_progress) {
      c.start_power_bar_build(now);
      c.current_build_is_automatic = true;
      if (c.always_repeat && !option_repeat) {
        c.current_build_is_automatic = false;
        c.requested_attack_power = c.ui_requested_power;
      }
    }
  } else {
    c.repeat_attacking = false;
    if (c.power_bar_mode != PowerBarMode::Jump) {
      c.hide_power_bar();
    }
  }

  if (c.attack_request_in_progress && !c.build_in_progress && !c.attack_server_response_pending &&
      ready) {
    c.start_combat_bar(recklessness_class(), now);
  }

  if (c.attack_when_response_received) {
    const float power = c.attack_when_response_received_power;
    const AttackHeight height = c.requested_attack_height;
    start_attack_request(ready, now);
    if (c.attack_request_in_progress) {
      release_attack(requests, height, true, ready, power, now, false);
    }
    c.attack_when_response_received = false;
    c.attack_when_response_received_power = 0.0F;
  }
}

void World::drop_selection(ObjectId old, NoticeSink& notices) {
  if (Weenie* w = objects.weenie_mut(old)) {
    w->selected = false;
  }
  selected.reset();
  split_selection.reset();
  selected_meters = SelectedMeters{};
  prev_selected = old;
  prev_selected_valid = old;
  notices.emit(notice::SelectionChanged{old, std::nullopt});
  selection_broadcast_pending = true;
}

std::optional<std::string> World::set_combat_mode(RequestSink& requests, NoticeSink& notices,
                                                  CombatMode mode, bool check, bool apply,
                                                  bool in_portal_space) {
  if (mode == combat.combat_mode) {
    return std::nullopt;
  }
  if (check) {
    const auto value = static_cast<std::uint32_t>(mode);
    if (mode == CombatMode::Missile && (inventory_mask & kMissileWeaponLoc) == 0) {
      return std::string("You can't enter missile mode");
    }
    if (value > 4 && (inventory_mask & kWandLoc) == 0) {
      return std::string("You can't enter magic mode");
    }
    if (mode == CombatMode::Melee && (inventory_mask & (kTwoHandedLoc | kMeleeWeaponLoc)) == 0 &&
        (inventory_mask & (kWandLoc | kMissileWeaponLoc)) != 0) {
      return std::string("You can't enter melee mode");
    }
    if (in_portal_space) {
      return std::string("You can't enter combat mode while in portal space");
    }
    if (!apply) {
      combat.pending_combat_mode = mode;
      return std::nullopt;
    }
  }
  combat.combat_mode = mode;
  if (combat.always_repeat && (combat_options() & kOptionAutoRepeatAttack) == 0 &&
      combat.repeat_attacking) {
    cancel_repeat_attack(requests);
  }
  if (check) {
    requests.send(protocol::CombatChangeCombatMode{static_cast<std::uint32_t>(mode)});
  }
  combat.advanced_combat_mode =
      (combat_options() & kOptionAdvancedCombatUi) != 0 && !combat.advanced_combat_refused;
  if ((mode == CombatMode::Melee || mode == CombatMode::Missile) && selected &&
      !(objects.player && *selected == *objects.player)) {
    const ObjectId old = *selected;
    if (objects.weenie(old) == nullptr || objects.is_owned_by_player(old) ||
        !object_is_attackable(old)) {
      drop_selection(old, notices);
    }
  }
  return std::nullopt;
}

std::pair<CombatMode, std::optional<std::string>> World::get_default_combat_mode(bool quiet) const {
  if (!objects.player) {
    return {CombatMode::NonCombat, std::nullopt};
  }
  const ObjectInventory* inv = objects.inventory(*objects.player);
  if (inv == nullptr || inv->placements.empty()) {
    return {CombatMode::Melee, std::nullopt};
  }
  for (const InventoryPlacement& p : inv->placements) {
    if ((p.loc & kAnyWeaponLoc) != 0 && p.priority == 0) {
      const Weenie* w = objects.weenie(p.iid);
      if (w == nullptr) {
        return {CombatMode::NonCombat, std::nullopt};
      }
      return {
          w->pwd.combat_use && *w->pwd.combat_use == 2 ? CombatMode::Missile : CombatMode::Melee,
          std::nullopt};
    }
  }
  for (const InventoryPlacement& p : inv->placements) {
    if ((p.loc & kWandLoc) != 0 && p.priority == 0) {
      const Weenie* w = objects.weenie(p.iid);
      if (w == nullptr) {
        return {CombatMode::NonCombat, std::nullopt};
      }
      if ((w->pwd.obj_type & kCasterType) != 0) {
        return {CombatMode::Magic, std::nullopt};
      }
      if (quiet) {
        return {CombatMode::NonCombat, std::nullopt};
      }
      return {CombatMode::NonCombat,
              fmt::format("You can't enter combat mode while wielding the {}",
                          object_name(*w, NameForm::ByStackSize))};
    }
  }
  return {CombatMode::Melee, std::nullopt};
}

std::pair<CombatMode, std::optional<std::string>> World::toggle_combat_mode_target(
    bool quiet) const {
  if (combat.combat_mode == CombatMode::NonCombat) {
    return get_default_combat_mode(quiet);
  }
  return {CombatMode::NonCombat, std::nullopt};
}

bool World::player_in_ready_position(bool accept, std::optional<bool> state) const {
  if (!state) {
    return false;
  }
  return ready_position_mode_arm(accept, *state);
}

bool World::ready_position_mode_arm(bool accept, bool state) const {
  switch (combat.combat_mode) {
    case CombatMode::Undef:
      return false;
    case CombatMode::Melee:
      return combat_table_did().has_value() && (accept || !state);
    case CombatMode::Missile:
      return is_missile_style(combat.current_style) && combat.forward_command == kForwardReady &&
             (accept || !state);
    default:
      return !state;
  }
}

std::optional<primitives::DataId> World::combat_table_did() const {
  const Qualities* qualities = player_qualities();
  if (qualities == nullptr || !qualities->dids) {
    return std::nullopt;
  }
  const auto it = qualities->dids->find(kCombatTableDid);
  if (it == qualities->dids->end() || it->second.value == 0) {
    return std::nullopt;
  }
  return it->second;
}

}  // namespace ostrel::client_model
