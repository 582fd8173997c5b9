#pragma once

// The player's side of melee and missile combat: the combat mode and the mode asked for, the
// attack height, the power bar (how long an attack key has been held, or how far a jump has
// been charged), the life of one attack from key press to the server's attack-done event,
// and automatic repeats. The power bar's changes are queued as PowerBarNotices for the
// interface to take.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <ostrel/primitives/time.hpp>

namespace ostrel::client_model {

enum class CombatMode : std::uint32_t {
  Undef = 0,
  NonCombat = 1,
  Melee = 2,
  Missile = 4,
  Magic = 8,
};

enum class AttackHeight : std::uint32_t { Undef = 0, High = 1, Medium = 2, Low = 3 };

enum class PowerBarMode : std::uint32_t {
  Undef = 0,
  Combat = 1,
  AdvancedCombat = 2,
  Jump = 3,
  Ddd = 4,
};

namespace power_bar {
struct Begin {
  PowerBarMode mode = PowerBarMode::Undef;
  bool melee = false;
  std::uint32_t recklessness_sac = 0;
  bool operator==(const Begin&) const = default;
};
struct SetLevel {
  PowerBarMode mode = PowerBarMode::Undef;
  float level = 0.0F;
  bool operator==(const SetLevel&) const = default;
};
struct Finish {
  PowerBarMode mode = PowerBarMode::Undef;
  bool operator==(const Finish&) const = default;
};
}  // namespace power_bar

using PowerBarNotice = std::variant<power_bar::Begin, power_bar::SetLevel, power_bar::Finish>;

inline constexpr std::uint32_t kStyleNonCombat = 0x8000003D;
inline constexpr std::uint32_t kStyleDualWieldCombat = 0x80000046;
inline constexpr std::uint32_t kForwardReady = 0x41000003;
inline constexpr double kPowerBarFillSeconds = 1.0;
inline constexpr double kDualWieldFillSeconds = 0.8;
inline constexpr float kJumpPowerFloor = 0.001F;
inline constexpr double kAutoTargetAttackerSeconds = 15.0;
inline constexpr float kRepeatPowerChange = 0.01F;

// The first player option word's combat bits.
inline constexpr std::uint32_t kOptionAutoRepeatAttack = 0x2;
inline constexpr std::uint32_t kOptionAdvancedCombatUi = 0x1000;
inline constexpr std::uint32_t kOptionAutoTarget = 0x2000;

inline constexpr const char* kAttackTargetError =
    "You must select a valid combat target before attacking";

// Whether the style is one in which a missile user counts as ready.
bool is_missile_style(std::uint32_t style);

struct CombatState {
  bool jump_pending = false;
  bool tracking_target = false;
  CombatMode combat_mode = CombatMode::NonCombat;
  CombatMode pending_combat_mode = CombatMode::Undef;
  AttackHeight requested_attack_height = AttackHeight::Medium;
  double build_start_time = 0.0;
  bool build_in_progress = false;
  PowerBarMode power_bar_mode = PowerBarMode::Undef;
  float latest_power_bar_level = 0.0F;
  bool attack_in_progress = false;
  bool attack_server_response_pending = false;
  bool attack_request_in_progress = false;
  float requested_attack_power = 0.0F;
  bool repeat_attacking = false;
  bool current_build_is_automatic = false;
  bool target_willingly_lost = false;
  bool attack_when_response_received = false;
  float attack_when_response_received_power = 0.0F;
  float ui_requested_power = 0.5F;
  bool advanced_combat_mode = false;
  bool advanced_combat_refused = false;
  bool always_repeat = false;
  bool attack_refused = false;
  double last_attacked_time = 0.0;
  std::uint32_t current_style = kStyleNonCombat;
  std::uint32_t forward_command = kForwardReady;
  std::vector<PowerBarNotice> power_bar_notices;

  // AutoRepeatAttack is set in the player's first option word, or always_repeat.
  bool repeating_allowed(std::uint32_t options) const {
    return (options & kOptionAutoRepeatAttack) != 0 || always_repeat;
  }

  // The bar's level at now, 0.0 to 1.0.
  float bar_level(primitives::ServerTime now) const;

  void hide_power_bar();
  // A combat bar starting to fill (advanced or plain by advanced_combat_mode).
  void start_combat_bar(std::uint32_t recklessness_class, primitives::ServerTime now);
  // Only the first two steps of starting a bar: its mode and its opening notice.
  void open_combat_bar(std::uint32_t recklessness_class);
  void begin_power_bar(PowerBarMode mode, bool melee, std::uint32_t recklessness_class);
  void start_power_bar_build(primitives::ServerTime now);
  void set_power_bar_level(float level);
  float jump_power_level(primitives::ServerTime now) const;
  void adjust_ui_requested_power(bool up);
  void set_ui_requested_power_from_scrollbar(std::uint32_t value);

  std::vector<PowerBarNotice> take_power_bar_notices();
};

void write_form(std::string& out, CombatMode mode);
void write_form(std::string& out, AttackHeight height);
void write_form(std::string& out, PowerBarMode mode);
void write_form(std::string& out, const PowerBarNotice& notice);

}  // namespace ostrel::client_model
