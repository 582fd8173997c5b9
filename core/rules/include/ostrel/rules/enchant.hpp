#pragma once

// A character's enchantments as the server's registry keeps them, and the stacking rule that
// decides which of them act on a quality: of each spell category only the strongest acts.

#include <ostrel/assets/spell_table.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/protocol/enchantments.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ostrel::rules {

using primitives::ObjectId;
using primitives::ServerTime;
using protocol::StatMod;

// The served game's enchantment type flags, as found in `StatMod::kind`.
namespace enchant_kind {
inline constexpr std::uint32_t kAttribute = 0x1;
inline constexpr std::uint32_t kAttribute2nd = 0x2;
inline constexpr std::uint32_t kInt = 0x4;
inline constexpr std::uint32_t kFloat = 0x8;
inline constexpr std::uint32_t kSkill = 0x10;
inline constexpr std::uint32_t kBodyDamageValue = 0x20;
inline constexpr std::uint32_t kBodyDamageVariance = 0x40;
inline constexpr std::uint32_t kBodyArmorValue = 0x80;
inline constexpr std::uint32_t kSingleStat = 0x1000;
inline constexpr std::uint32_t kMultipleStat = 0x2000;
inline constexpr std::uint32_t kMultiplicative = 0x4000;
inline constexpr std::uint32_t kAdditive = 0x8000;
inline constexpr std::uint32_t kAttackSkills = 0x10000;
inline constexpr std::uint32_t kDefenseSkills = 0x20000;
inline constexpr std::uint32_t kMultiplicativeDegrade = 0x100000;
inline constexpr std::uint32_t kAdditiveDegrade = 0x200000;
inline constexpr std::uint32_t kVitae = 0x800000;
inline constexpr std::uint32_t kCooldown = 0x1000000;
inline constexpr std::uint32_t kBeneficial = 0x2000000;
}  // namespace enchant_kind

struct Enchantment {
  // The low 16 bits are the spell id.
  std::uint32_t id = 0;
  std::uint16_t spell_category = 0;
  std::int32_t power_level = 0;
  double start_time = 0;
  // -1 marks a permanent enchantment; 0 or less one without a running timer.
  double duration = 0;
  ObjectId caster;
  float degrade_modifier = 0;
  float degrade_limit = 0;
  double last_time_degraded = 0;
  StatMod smod;
  std::optional<std::uint32_t> spell_set_id;

  std::uint16_t spell_id() const { return static_cast<std::uint16_t>(id & 0xFFFF); }

  // Whether this enchantment is shown ahead of `other`. `set_spells` is given for worlds
  // whose equipment-set spells outrank other spells of equal power.
  bool beats_on(const Enchantment& other,
                const std::optional<std::set<std::uint32_t>>& set_spells) const;

  // A wire enchantment, its relative times made absolute with `now`.
  static Enchantment from_wire(const protocol::Enchantment& wire, ServerTime now);

  friend bool operator==(const Enchantment&, const Enchantment&) = default;
};

// What a spell does to its target, as the caller's spell table says.
enum class Classification : std::uint8_t { Beneficial, Harmful, Neither };

using Classifier = std::function<Classification(std::uint32_t enchantment_id)>;

struct EnchantmentRegistry {
  // Newest first.
  std::vector<Enchantment> mult_list;
  // Newest first.
  std::vector<Enchantment> add_list;
  // A cooldown's spell id is 0x8000 plus the shared cooldown number.
  std::vector<Enchantment> cooldown_list;
  // Its `smod.value` is the multiplier.
  std::optional<Enchantment> vitae;
  std::uint32_t helpful_count = 0;
  std::uint32_t harmful_count = 0;

  static EnchantmentRegistry from_wire(const protocol::EnchantmentRegistry& wire, ServerTime now);

  // False (and nothing changes) unless an odd number of Multiplicative, Additive and
  // Cooldown is set in the kind.
  bool update_enchantment(const Enchantment& e);
  bool update_enchantment_counted(const Enchantment& e, const Classifier& classifier);
  bool remove_enchantment_counted(std::uint32_t id, const Classifier& classifier);
  // Removes every timed entry (anything not permanent).
  bool purge_enchantments(const Classifier& classifier);
  // As `purge_enchantments`, keeping beneficial entries too.
  bool purge_bad_enchantments(const Classifier& classifier);
  void count_spells_in_lists(const Classifier& classifier);

  // `mult_list` then `add_list`; never cooldowns or vitae.
  std::vector<Enchantment> enchantments_in_effect() const;
  // The enchantments of the type mask that act on the key, one per spell category.
  std::vector<Enchantment> cull(std::uint32_t type_mask, std::uint32_t key) const;

  std::int32_t enchant_attribute(std::uint32_t attribute, std::int32_t value) const;
  std::int32_t enchant_attribute_2nd(std::uint32_t vital, std::int32_t value) const;
  std::int32_t enchant_skill(std::uint32_t skill, std::int32_t value) const;
  std::int32_t enchant_int(std::uint32_t property, std::int32_t value, bool truncate,
                           bool enabled) const;

  // 1.0 without vitae.
  float vitae_value() const;

  // Seconds until the cooldown ends (negative once over); none without that cooldown.
  std::optional<double> cooldown_held(std::uint32_t cooldown_spell_id, ServerTime now) const;
  // Whether that cooldown still runs.
  bool cooldown_remaining(std::uint32_t cooldown_spell_id, ServerTime now) const;

  friend bool operator==(const EnchantmentRegistry&, const EnchantmentRegistry&) = default;
};

// The spell ids of every equipment set's tiers, from 4730 up.
std::set<std::uint32_t> kce_set_spells(const assets::SpellTable& spells);

void write_form(std::string& out, const Enchantment& value);
void write_form(std::string& out, const EnchantmentRegistry& value);

}  // namespace ostrel::rules
