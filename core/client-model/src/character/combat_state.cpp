#include <ostrel/client-model/character/combat_state.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

using primitives::RecordForm;

namespace {

constexpr std::array<std::uint32_t, 6> kMissileStyles{0x8000003F, 0x80000041, 0x80000043,
                                                      0x80000047, 0x8000013B, 0x8000013C};

// Float to i32 as the served game converts: out of range or not a number saturates.
std::int32_t saturating_i32(float value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= 2147483647.0F) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= -2147483648.0F) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

bool is_missile_style(std::uint32_t style) {
  return std::find(kMissileStyles.begin(), kMissileStyles.end(), style) != kMissileStyles.end();
}

float CombatState::bar_level(primitives::ServerTime now) const {
  const double fill =
      current_style == kStyleDualWieldCombat ? kDualWieldFillSeconds : kPowerBarFillSeconds;
  const auto level = static_cast<float>((now.value - build_start_time) / fill);
  return std::clamp(level, 0.0F, 1.0F);
}

void CombatState::hide_power_bar() {
  build_in_progress = false;
  build_start_time = 0.0;
  if (power_bar_mode == PowerBarMode::Combat) {
    power_bar_notices.emplace_back(power_bar::SetLevel{PowerBarMode::Combat, 0.0F});
  } else {
    power_bar_notices.emplace_back(power_bar::Finish{power_bar_mode});
  }
  power_bar_mode = PowerBarMode::Undef;
}

void CombatState::open_combat_bar(std::uint32_t recklessness_class) {
  if (advanced_combat_mode) {
    power_bar_mode = PowerBarMode::AdvancedCombat;
    power_bar_notices.emplace_back(power_bar::Begin{
        PowerBarMode::AdvancedCombat, combat_mode == CombatMode::Melee, recklessness_class});
  } else {
    power_bar_mode = PowerBarMode::Combat;
    power_bar_notices.emplace_back(power_bar::SetLevel{PowerBarMode::Combat, 0.0F});
  }
}

void CombatState::start_combat_bar(std::uint32_t recklessness_class, primitives::ServerTime now) {
  open_combat_bar(recklessness_class);
  start_power_bar_build(now);
}

void CombatState::begin_power_bar(PowerBarMode mode, bool melee, std::uint32_t recklessness_class) {
  power_bar_mode = mode;
  if (mode == PowerBarMode::Combat) {
    power_bar_notices.emplace_back(power_bar::SetLevel{PowerBarMode::Combat, 0.0F});
  } else {
    power_bar_notices.emplace_back(power_bar::Begin{mode, melee, recklessness_class});
  }
}

void CombatState::start_power_bar_build(primitives::ServerTime now) {
  build_in_progress = true;
  build_start_time = now.value;
  power_bar_notices.emplace_back(power_bar::SetLevel{power_bar_mode, 0.0F});
  latest_power_bar_level = 0.0F;
}

void CombatState::set_power_bar_level(float level) {
  power_bar_notices.emplace_back(power_bar::SetLevel{power_bar_mode, level});
  latest_power_bar_level = level;
}

float CombatState::jump_power_level(primitives::ServerTime now) const {
  if (!jump_pending) {
    return 0.0F;
  }
  if (!build_in_progress) {
    return kJumpPowerFloor;
  }
  return std::max(bar_level(now), kJumpPowerFloor);
}

void CombatState::adjust_ui_requested_power(bool up) {
  std::int32_t steps = saturating_i32((ui_requested_power + 0.083333336F) * 6.0F);
  steps = up ? (steps == std::numeric_limits<std::int32_t>::max() ? steps : steps + 1)
             : (steps == std::numeric_limits<std::int32_t>::min() ? steps : steps - 1);
  ui_requested_power = std::clamp(static_cast<float>(steps) * 0.16666667F, 0.0F, 1.0F);
}

void CombatState::set_ui_requested_power_from_scrollbar(std::uint32_t value) {
  ui_requested_power = std::min(static_cast<float>(value) * 0.001F, 1.0F);
}

std::vector<PowerBarNotice> CombatState::take_power_bar_notices() {
  return std::exchange(power_bar_notices, {});
}

namespace {
const char* combat_mode_name(CombatMode mode) {
  switch (mode) {
    case CombatMode::Undef:
      return "Undef";
    case CombatMode::NonCombat:
      return "NonCombat";
    case CombatMode::Melee:
      return "Melee";
    case CombatMode::Missile:
      return "Missile";
    case CombatMode::Magic:
      return "Magic";
  }
  return "Unknown";
}
const char* power_bar_mode_name(PowerBarMode mode) {
  switch (mode) {
    case PowerBarMode::Undef:
      return "Undef";
    case PowerBarMode::Combat:
      return "Combat";
    case PowerBarMode::AdvancedCombat:
      return "AdvancedCombat";
    case PowerBarMode::Jump:
      return "Jump";
    case PowerBarMode::Ddd:
      return "Ddd";
  }
  return "Unknown";
}
}  // namespace

void write_form(std::string& out, CombatMode mode) {
  const char* name = combat_mode_name(mode);
  if (std::string_view(name) == "Unknown") {
    primitives::write_wrapped(out, "CombatMode", static_cast<std::uint32_t>(mode));
  } else {
    out += name;
  }
}

void write_form(std::string& out, AttackHeight height) {
  switch (height) {
    case AttackHeight::Undef:
      out += "Undef";
      return;
    case AttackHeight::High:
      out += "High";
      return;
    case AttackHeight::Medium:
      out += "Medium";
      return;
    case AttackHeight::Low:
      out += "Low";
      return;
  }
  primitives::write_wrapped(out, "AttackHeight", static_cast<std::uint32_t>(height));
}

void write_form(std::string& out, PowerBarMode mode) {
  const char* name = power_bar_mode_name(mode);
  if (std::string_view(name) == "Unknown") {
    primitives::write_wrapped(out, "PowerBarMode", static_cast<std::uint32_t>(mode));
  } else {
    out += name;
  }
}

void write_form(std::string& out, const PowerBarNotice& notice) {
  if (const auto* begin = std::get_if<power_bar::Begin>(&notice)) {
    RecordForm(out, "Begin")
        .field("mode", begin->mode)
        .field("melee", begin->melee)
        .field("recklessness_sac", begin->recklessness_sac)
        .end();
  } else if (const auto* set = std::get_if<power_bar::SetLevel>(&notice)) {
    RecordForm(out, "SetLevel").field("mode", set->mode).field("level", set->level).end();
  } else {
    RecordForm(out, "Finish").field("mode", std::get<power_bar::Finish>(notice).mode).end();
  }
}

}  // namespace ostrel::client_model
