#pragma once

// The rules in which servers of the game differ and that the client must follow to show
// the same numbers and offer the same choices as its server, and the texts a world may
// reword.

#include <ostrel/primitives/era.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::primitives {

// Which vitae (death penalty) recovery applies: the one that goes with the world's era, or
// a fixed one whatever the era.
class VitaeCurve {
 public:
  static constexpr VitaeCurve era() { return VitaeCurve(kEra); }
  static constexpr VitaeCurve fixed(VitaeRecovery recovery) {
    return VitaeCurve(static_cast<std::uint8_t>(recovery));
  }

  // The one-byte form: 0 Fixed(EndOfRetail), 1 Fixed(BeforeCorvessa), 2 Era; none above.
  static constexpr std::optional<VitaeCurve> from_byte(std::uint8_t code) {
    if (code > kEra) {
      return std::nullopt;
    }
    return VitaeCurve(code);
  }
  constexpr std::uint8_t byte() const { return code_; }

  constexpr bool is_era() const { return code_ == kEra; }
  // The fixed recovery; none for `Era`.
  constexpr std::optional<VitaeRecovery> fixed_recovery() const {
    if (is_era()) {
      return std::nullopt;
    }
    return static_cast<VitaeRecovery>(code_);
  }
  // The recovery in force in a world of that era: `Era` means EndOfRetail for Eor and
  // BeforeCorvessa for Launch and Infiltration.
  constexpr VitaeRecovery recovery(EraId world_era) const {
    if (!is_era()) {
      return static_cast<VitaeRecovery>(code_);
    }
    return world_era == EraId::Eor ? VitaeRecovery::EndOfRetail : VitaeRecovery::BeforeCorvessa;
  }

  friend constexpr bool operator==(VitaeCurve, VitaeCurve) = default;

 private:
  // 0 Fixed(EndOfRetail), 1 Fixed(BeforeCorvessa), 2 Era.
  static constexpr std::uint8_t kEra = 2;
  constexpr explicit VitaeCurve(std::uint8_t code) : code_(code) {}

  std::uint8_t code_;
};

// "Era" or "Fixed(EndOfRetail)".
void write_form(std::string& out, VitaeCurve curve);

// A text a world may reword. Use it like an enumeration: TextKey::HouseBuyConfirmation.
class TextKey {
 public:
  enum Value : std::uint8_t {
    AppraisalShieldUnknown = 0,
    AppraisalBurdenUnknown = 1,
    AppraisalNetherRending = 2,
    AppraisalMagicDefense = 3,
    AppraisalMissileDefense = 4,
    AppraisalMeleeDefense = 5,
    AppraisalPkLitePortal = 6,
    AppraisalUnenchantableNote = 7,
    AppraisalPkLiteStatus = 8,
    SkillVoidMagic = 9,
    SchoolVoidMagic = 10,
    ChargenFourthTown = 11,
    HouseBuyConfirmation = 12,
    FailurePkLitePortal = 13,
    FailurePkLiteCommand = 14,
  };
  static constexpr std::size_t kCount = 15;

  // The zero value, as for an enumeration: AppraisalShieldUnknown.
  constexpr TextKey() = default;
  constexpr TextKey(Value value) : value_(value) {}  // NOLINT: converts like an enumerator

  constexpr Value value() const { return value_; }

  // The key of that number; none from 15 up.
  static constexpr std::optional<TextKey> from_value(std::uint8_t value) {
    if (value >= kCount) {
      return std::nullopt;
    }
    return TextKey(static_cast<Value>(value));
  }

  // The key text that names it in profiles (after "text."): "housing.buy_confirmation".
  std::string_view key_text() const;

  // The exact key text, byte for byte; any other text (other case, blanks, a "text."
  // prefix) gives no key.
  static std::optional<TextKey> parse(std::string_view text);

  friend constexpr auto operator<=>(TextKey, TextKey) = default;

 private:
  Value value_ = AppraisalShieldUnknown;
};

// The variant name: "HouseBuyConfirmation".
void write_form(std::string& out, TextKey key);

// The rules of the connected world. A default-constructed value is the rules of a world
// without a profile.
struct WorldRules {
  std::optional<std::string> profile;
  std::int32_t burden_strength_bonus = 0;
  float run_scale = 1.0F;
  float jump_scale = 1.0F;
  VitaeCurve vitae = VitaeCurve::era();
  bool recklessness_marker = true;
  bool appraisal_shield_shows_level = false;
  bool appraisal_whole_damage = false;
  bool random_original_heritages_only = false;
  bool weapons_block_shields = true;
  bool trinket_replaces_worn = false;
  bool enchantment_expiry_line = true;
  bool selection_asks_any_mana = false;
  bool apartment_buys_without_asking = true;
  // The world's rewordings: at most one per key, in ascending key order.
  std::vector<std::pair<TextKey, std::string>> texts;

  // Sets or replaces the world's text for the key.
  void set_text(TextKey key, std::string text);

  // The world's text for the key; borrows from these rules.
  std::optional<std::string_view> text(TextKey key) const;

  // The world's text for the key, else the built-in wording passed in.
  std::string_view text_or(TextKey key, std::string_view built_in) const;

  friend bool operator==(const WorldRules&, const WorldRules&) = default;
};

void write_form(std::string& out, const WorldRules& rules);

}  // namespace ostrel::primitives
