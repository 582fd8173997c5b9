#pragma once

// The served game's character formulas: attributes, vitals and skills with their
// enchantments, the run rate, the burden load, the carrying capacity and the experience a
// raise costs. Every formula reads the character through `QualityRead`.

#include <ostrel/assets/experience_table.hpp>
#include <ostrel/assets/mappings.hpp>
#include <ostrel/assets/skill_table.hpp>
#include <ostrel/primitives/world_rules.hpp>
#include <ostrel/rules/quality_read.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace ostrel::rules {

// Whether a formula takes the character's enchantments and enchanted bonuses.
enum class Reading : std::uint8_t { Enchanted, Raw };

// Which experience list an attribute raise reads.
enum class RaiseList : std::uint8_t { Attribute, Vital };

// w + x·a1 + y·a2 (wrapping), divided by z in single precision and rounded; 2^31 where the
// result does not fit; none when z is 0.
std::optional<std::uint32_t> formula_value(const assets::SkillFormula& formula, std::uint32_t a1,
                                           std::uint32_t a2);

// The burden a character of this strength carries at full speed (signed, saturating).
std::int32_t encumbrance_capacity_in(std::int32_t strength, std::int32_t augmentations,
                                     const primitives::WorldRules& rules);

// burden / capacity, or 3.0 without capacity and 0.0 for a negative burden.
float load_from(std::int32_t burden, std::int32_t capacity);

// The run rate of an enchanted run skill at a stamina, a load and a world's run scale.
float run_rate_from(std::uint32_t run, std::uint32_t stamina, float load, float run_scale);

std::uint32_t attribute_raise_10_count(const assets::XpTable& table, std::uint32_t ranks,
                                       RaiseList list);
std::uint32_t attribute_cost_to_raise_10(const assets::XpTable& table, std::uint32_t ranks,
                                         std::uint32_t spent, RaiseList list);

namespace detail {

inline constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

inline std::int32_t to_enchant_input(std::int64_t value) {
  return static_cast<std::int32_t>(std::min(value, kI32Max));
}

inline std::int32_t non_negative(std::int32_t value) {
  return std::max(value, 0);
}

inline std::uint32_t clamp_u32(std::int64_t value) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, kU32Max));
}

inline std::optional<VitalPool> pool_of(std::uint32_t vital) {
  switch (vital) {
    case 1:
    case 2:
      return VitalPool::Health;
    case 3:
    case 4:
      return VitalPool::Stamina;
    case 5:
    case 6:
      return VitalPool::Mana;
    default:
      return std::nullopt;
  }
}

// An attribute as a formula reads it: 0 for no attribute.
template <QualityRead Q>
std::uint32_t formula_attribute(const Q& q, std::uint32_t id, Reading reading) {
  if (id == 0 || id > 6) {
    return 0;
  }
  const std::optional<protocol::Attribute> a = q.attribute(id);
  if (!a.has_value()) {
    return 0;
  }
  const std::uint32_t base = a->level_from_cp + a->init_level;
  if (reading == Reading::Raw) {
    return base;
  }
  const std::int32_t enchanted =
      q.enchantments().enchant_attribute(id, to_enchant_input(static_cast<std::int64_t>(base)));
  return static_cast<std::uint32_t>(non_negative(enchanted));
}

template <QualityRead Q>
std::optional<std::uint32_t> formula_of(const Q& q, const assets::SkillFormula& formula,
                                        Reading reading) {
  return formula_value(formula, formula_attribute(q, formula.attr1, reading),
                       formula_attribute(q, formula.attr2, reading));
}

inline bool is_magic_skill(std::uint32_t skill) {
  return skill == 31 || skill == 32 || skill == 33 || skill == 34 || skill == 43;
}

inline bool is_melee_skill(std::uint32_t skill) {
  return skill == 41 || skill == 44 || skill == 45 || skill == 46 || skill == 49;
}

}  // namespace detail

template <QualityRead Q>
std::optional<std::uint32_t> inq_attribute(const Q& q, std::uint32_t attribute, Reading reading) {
  if (attribute < 1 || attribute > 6) {
    return std::nullopt;
  }
  const std::optional<protocol::Attribute> a = q.attribute(attribute);
  if (!a.has_value()) {
    return std::nullopt;
  }
  const std::uint32_t base = a->level_from_cp + a->init_level;
  if (reading == Reading::Raw) {
    return base;
  }
  const std::int32_t enchanted = q.enchantments().enchant_attribute(
      attribute, detail::to_enchant_input(static_cast<std::int64_t>(base)));
  return static_cast<std::uint32_t>(detail::non_negative(enchanted));
}

// Vitae and the vital's enchantments apply only through a filter that lists the vital.
template <QualityRead Q>
std::optional<std::uint32_t> inq_attribute_2nd(const Q& q,
                                               const assets::Attribute2ndTable& formulas,
                                               std::uint32_t vital, Reading reading,
                                               const assets::QualityFilter* filter) {
  const std::optional<VitalPool> pool = detail::pool_of(vital);
  if (!pool.has_value()) {
    return std::nullopt;
  }
  const bool maximum = vital % 2 == 1;
  std::int64_t derived = 0;
  if (maximum) {
    const assets::SkillFormula& formula = *pool == VitalPool::Health    ? formulas.health
                                          : *pool == VitalPool::Stamina ? formulas.stamina
                                                                        : formulas.mana;
    const std::optional<std::uint32_t> value = detail::formula_of(q, formula, reading);
    if (!value.has_value()) {
      return std::nullopt;
    }
    derived = *value;
    if (vital == vital_id::kMaxHealth) {
      derived += q.inq_int(int_property::kGearMaxHealth);
      const std::int32_t enlightenment = q.inq_int(int_property::kEnlightenment);
      if (enlightenment >= 1) {
        derived += 2 * static_cast<std::int64_t>(enlightenment);
      }
    }
  }
  std::int64_t value = derived;
  const std::optional<protocol::SecondaryAttribute> record = q.attribute_2nd(*pool);
  if (record.has_value()) {
    value += maximum ? static_cast<std::int64_t>(static_cast<std::uint32_t>(
                           record->attribute.level_from_cp + record->attribute.init_level))
                     : static_cast<std::int64_t>(record->current_level);
  } else if (derived == 0) {
    return std::nullopt;
  }
  if (reading == Reading::Raw || filter == nullptr || !filter->allows_attribute_2nd(vital)) {
    return detail::clamp_u32(value);
  }
  const std::int32_t enchanted =
      q.enchantments().enchant_attribute_2nd(vital, detail::to_enchant_input(value));
  return static_cast<std::uint32_t>(detail::non_negative(enchanted));
}

template <QualityRead Q>
std::optional<std::uint32_t> inq_skill(const Q& q, const assets::SkillTable& table,
                                       std::uint32_t skill, Reading reading) {
  const auto base = table.skills.find(skill);
  if (base == table.skills.end()) {
    return std::nullopt;
  }
  const std::optional<protocol::Skill> record = q.skill(skill);
  std::uint32_t gate = sac::kUntrained;
  if (record.has_value()) {
    gate = record->sac >= 1 && record->sac <= 3 ? record->sac : sac::kUnusable;
  }
  std::int64_t total = 0;
  if (gate >= base->second.min_level) {
    const std::optional<std::uint32_t> derived =
        detail::formula_of(q, base->second.formula, reading);
    if (!derived.has_value()) {
      return std::nullopt;
    }
    total = *derived;
  }
  if (record.has_value()) {
    total += static_cast<std::int64_t>(record->init_level) + record->level_from_pp;
  }
  total += std::max(q.inq_int(int_property::kLumAugAllSkills), 0);
  const std::int32_t enlightenment = q.inq_int(int_property::kEnlightenment);
  if (enlightenment >= 1 && record.has_value() &&
      (record->sac == sac::kTrained || record->sac == sac::kSpecialized)) {
    total += enlightenment;
  }
  if ((detail::is_magic_skill(skill) && q.inq_int(int_property::kAugmentationSkilledMagic) > 0) ||
      (detail::is_melee_skill(skill) && q.inq_int(int_property::kAugmentationSkilledMelee) > 0) ||
      (skill == 47 && q.inq_int(int_property::kAugmentationSkilledMissile) > 0)) {
    total += 10;
  }
  if (reading == Reading::Enchanted) {
    total = q.enchantments().enchant_skill(skill, detail::to_enchant_input(total));
    if (q.inq_int(int_property::kAugmentationJackOfAllTrades) > 0) {
      total += 5;
    }
    const std::int32_t skilled_spec = q.inq_int(int_property::kLumAugSkilledSpec);
    if (skilled_spec >= 1 && record.has_value() && record->sac == sac::kSpecialized) {
      total += 2 * static_cast<std::int64_t>(skilled_spec);
    }
  }
  return detail::clamp_u32(total);
}

template <QualityRead Q>
float inq_load_in(const Q& q, const primitives::WorldRules& rules) {
  std::int32_t strength = 10;
  if (const std::optional<protocol::Attribute> a = q.attribute(attribute_id::kStrength)) {
    const std::uint32_t base = a->level_from_cp + a->init_level;
    strength = detail::non_negative(q.enchantments().enchant_attribute(
        attribute_id::kStrength, detail::to_enchant_input(static_cast<std::int64_t>(base))));
  }
  const std::int32_t capacity = encumbrance_capacity_in(
      strength, q.inq_int(int_property::kAugmentationIncreasedCarryingCapacity), rules);
  return load_from(q.inq_int(int_property::kEncumbranceVal), capacity);
}

template <QualityRead Q>
std::optional<float> inq_run_rate_in(const Q& q, const assets::SkillTable& table,
                                     const assets::QualityFilter* filter,
                                     const primitives::WorldRules& rules) {
  const std::optional<protocol::SecondaryAttribute> pool = q.attribute_2nd(VitalPool::Stamina);
  if (!pool.has_value()) {
    return std::nullopt;
  }
  std::uint32_t stamina = pool->current_level;
  if (filter != nullptr && filter->allows_attribute_2nd(vital_id::kStamina)) {
    stamina =
        static_cast<std::uint32_t>(detail::non_negative(q.enchantments().enchant_attribute_2nd(
            vital_id::kStamina, detail::to_enchant_input(static_cast<std::int64_t>(stamina)))));
  }
  const float load = inq_load_in(q, rules);
  const std::optional<std::uint32_t> run = inq_skill(q, table, skill_id::kRun, Reading::Enchanted);
  if (!run.has_value()) {
    return std::nullopt;
  }
  return run_rate_from(*run, stamina, load, rules.run_scale);
}

// Experience (for a trained or specialised skill) or skill credits (to train it).
template <QualityRead Q>
std::uint32_t skill_cost_to_raise(const Q& q, const assets::SkillTable& table,
                                  const assets::XpTable& xp, std::uint32_t skill) {
  const std::optional<protocol::Skill> record = q.skill(skill);
  if (record.has_value() && (record->sac == sac::kTrained || record->sac == sac::kSpecialized)) {
    const std::vector<std::uint32_t>& list =
        record->sac == sac::kTrained ? xp.trained_xp : xp.specialized_xp;
    const std::size_t last = list.empty() ? 0 : list.size() - 1;
    if (record->level_from_pp >= last) {
      return 0;
    }
    const std::uint32_t target = list[record->level_from_pp + 1U];
    return target > record->pp ? target - record->pp : 0;
  }
  const auto base = table.skills.find(skill);
  if (base == table.skills.end()) {
    return 0;
  }
  return static_cast<std::uint32_t>(std::max(base->second.trained_cost, 0));
}

}  // namespace ostrel::rules
