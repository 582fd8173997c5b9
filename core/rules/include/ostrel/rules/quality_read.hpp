#pragma once

// The read-only view of one character's qualities through which every character formula
// works. The world model's qualities implement it; the formulas are templates over it, so a
// read costs no indirect call.

#include <ostrel/protocol/attributes.hpp>
#include <ostrel/rules/enchant.hpp>

#include <concepts>
#include <cstdint>
#include <optional>

namespace ostrel::rules {

// The three vital pools, each holding a maximum and a current value.
enum class VitalPool : std::uint8_t { Health, Stamina, Mana };

// What a character implementation offers:
//   int_property(id)  the int property, or none
//   inq_int(id)       the int property, 0 when absent
//   skill(id)         the skill record, or none
//   attribute(id)     the attribute record; none for an id outside 1 to 6, or without an
//                     attribute block
//   attribute_2nd(p)  the record of one vital pool, or none
//   enchantments()    the character's enchantment registry
template <class Q>
concept QualityRead = requires(const Q& q, std::uint32_t id, VitalPool pool) {
  { q.int_property(id) } -> std::convertible_to<std::optional<std::int32_t>>;
  { q.inq_int(id) } -> std::convertible_to<std::int32_t>;
  { q.skill(id) } -> std::convertible_to<std::optional<protocol::Skill>>;
  { q.attribute(id) } -> std::convertible_to<std::optional<protocol::Attribute>>;
  { q.attribute_2nd(pool) } -> std::convertible_to<std::optional<protocol::SecondaryAttribute>>;
  { q.enchantments() } -> std::convertible_to<const EnchantmentRegistry&>;
};

// The served game's ids that the formulas read.
namespace attribute_id {
inline constexpr std::uint32_t kStrength = 1;
inline constexpr std::uint32_t kEndurance = 2;
inline constexpr std::uint32_t kQuickness = 3;
inline constexpr std::uint32_t kCoordination = 4;
inline constexpr std::uint32_t kFocus = 5;
inline constexpr std::uint32_t kSelf = 6;
}  // namespace attribute_id

namespace vital_id {
inline constexpr std::uint32_t kMaxHealth = 1;
inline constexpr std::uint32_t kHealth = 2;
inline constexpr std::uint32_t kMaxStamina = 3;
inline constexpr std::uint32_t kStamina = 4;
inline constexpr std::uint32_t kMaxMana = 5;
inline constexpr std::uint32_t kMana = 6;
}  // namespace vital_id

namespace skill_id {
inline constexpr std::uint32_t kRun = 24;
}  // namespace skill_id

namespace int_property {
inline constexpr std::uint32_t kEncumbranceVal = 5;
inline constexpr std::uint32_t kAugmentationIncreasedCarryingCapacity = 230;
inline constexpr std::uint32_t kAugmentationSkilledMelee = 300;
inline constexpr std::uint32_t kAugmentationSkilledMissile = 301;
inline constexpr std::uint32_t kAugmentationSkilledMagic = 302;
inline constexpr std::uint32_t kAugmentationJackOfAllTrades = 326;
inline constexpr std::uint32_t kLumAugSkilledSpec = 344;
inline constexpr std::uint32_t kLumAugAllSkills = 365;
inline constexpr std::uint32_t kGearMaxHealth = 379;
inline constexpr std::uint32_t kEnlightenment = 390;
}  // namespace int_property

// Skill advancement classes.
namespace sac {
inline constexpr std::uint32_t kUnusable = 0;
inline constexpr std::uint32_t kUntrained = 1;
inline constexpr std::uint32_t kTrained = 2;
inline constexpr std::uint32_t kSpecialized = 3;
}  // namespace sac

}  // namespace ostrel::rules
