#include <ostrel/primitives/record_form.hpp>
#include <ostrel/rules/enchant.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ostrel::rules {

namespace {

using namespace enchant_kind;

constexpr std::uint32_t kCooldownIdBit = 0x8000;
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr double kTwo31 = 2147483648.0;

bool is_attack_skill(std::uint32_t skill) {
  constexpr std::array<std::uint32_t, 9> kAttack{33, 34, 41, 43, 44, 45, 46, 47, 49};
  return std::find(kAttack.begin(), kAttack.end(), skill) != kAttack.end();
}

bool is_defense_skill(std::uint32_t skill) {
  return skill == 6 || skill == 7 || skill == 15 || skill == 48;
}

float apply_culled(const std::vector<Enchantment>& culled, float value) {
  for (const Enchantment& e : culled) {
    if ((e.smod.kind & kAdditive) != 0) {
      value += e.smod.value;
    } else if ((e.smod.kind & kMultiplicative) != 0) {
      value *= e.smod.value;
    }
  }
  return value;
}

// The served game's conversion of a rounded double: what does not fit becomes 0x80000000.
std::int32_t truncate_or_min(double value) {
  if (std::isnan(value) || value >= kTwo31 || value < -kTwo31) {
    return kIntMin;
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t floor_and_round(float result, std::int32_t incoming, std::int32_t floor) {
  const float lowest = incoming < floor ? 1.0F : static_cast<float>(floor);
  if (result < lowest) {
    result = lowest;
  }
  return truncate_or_min(static_cast<double>(result) + 0.5);
}

void count(std::uint32_t& counter, Classification c, Classification want) {
  if (c == want && counter != std::numeric_limits<std::uint32_t>::max()) {
    ++counter;
  }
}

void uncount(std::uint32_t& counter) {
  if (counter > 0) {
    --counter;
  }
}

bool remove_first(std::vector<Enchantment>& list, std::uint32_t id) {
  auto it =
      std::find_if(list.begin(), list.end(), [id](const Enchantment& e) { return e.id == id; });
  if (it == list.end()) {
    return false;
  }
  list.erase(it);
  return true;
}

bool is_aura(std::uint16_t spell) {
  return spell == 4395 || spell == 4400 || spell == 4405 || spell == 4417 || spell == 4418;
}

}  // namespace

Enchantment Enchantment::from_wire(const protocol::Enchantment& wire, ServerTime now) {
  Enchantment e;
  e.id = wire.id;
  e.spell_category = static_cast<std::uint16_t>(wire.category_word & 0xFFFF);
  e.power_level = wire.power_level;
  e.start_time = now.value + wire.start_time;
  e.duration = wire.duration;
  e.caster = wire.caster;
  e.degrade_modifier = wire.degrade_modifier;
  e.degrade_limit = wire.degrade_limit;
  e.last_time_degraded = now.value + wire.last_time_degraded;
  e.smod = wire.smod;
  e.spell_set_id = wire.spell_set_id;
  return e;
}

bool Enchantment::beats_on(const Enchantment& other,
                           const std::optional<std::set<std::uint32_t>>& set_spells) const {
  if (power_level != other.power_level) {
    return power_level > other.power_level;
  }
  if (!set_spells.has_value()) {
    return start_time > other.start_time;
  }
  const bool aura = is_aura(spell_id());
  const bool other_aura = is_aura(other.spell_id());
  if (aura != other_aura) {
    return aura;
  }
  if (set_spells->empty()) {
    return start_time > other.start_time;
  }
  const bool in = set_spells->contains(spell_id());
  const bool other_in = set_spells->contains(other.spell_id());
  if (in != other_in) {
    return in;
  }
  if (!in || spell_id() == other.spell_id()) {
    return start_time > other.start_time;
  }
  return spell_id() > other.spell_id();
}

EnchantmentRegistry EnchantmentRegistry::from_wire(const protocol::EnchantmentRegistry& wire,
                                                   ServerTime now) {
  EnchantmentRegistry registry;
  auto copy = [now](const std::optional<std::vector<protocol::Enchantment>>& from,
                    std::vector<Enchantment>& to) {
    if (!from.has_value()) {
      return;
    }
    to.reserve(from->size());
    for (const protocol::Enchantment& e : *from) {
      to.push_back(Enchantment::from_wire(e, now));
    }
  };
  copy(wire.multiplicative, registry.mult_list);
  copy(wire.additive, registry.add_list);
  copy(wire.cooldowns, registry.cooldown_list);
  if (wire.vitae.has_value()) {
    registry.vitae = Enchantment::from_wire(*wire.vitae, now);
  }
  return registry;
}

bool EnchantmentRegistry::update_enchantment(const Enchantment& e) {
  const std::uint32_t kind = e.smod.kind;
  const int set =
      ((kind & kMultiplicative) != 0) + ((kind & kAdditive) != 0) + ((kind & kCooldown) != 0);
  if (set % 2 == 0) {
    return false;
  }
  if ((kind & kVitae) != 0) {
    vitae = e;
    return true;
  }
  std::vector<Enchantment>& list = (kind & kCooldown) != 0         ? cooldown_list
                                   : (kind & kMultiplicative) != 0 ? mult_list
                                                                   : add_list;
  for (Enchantment& held : list) {
    if (held.id == e.id) {
      held = e;
      return true;
    }
  }
  // A permanent or untimed version of a running spell takes the timed one's place.
  if (e.duration <= 0) {
    for (Enchantment& held : list) {
      if (held.spell_id() == e.spell_id() && held.duration > 0) {
        held = e;
        return true;
      }
    }
  }
  list.insert(list.begin(), e);
  return true;
}

bool EnchantmentRegistry::update_enchantment_counted(const Enchantment& e,
                                                     const Classifier& classifier) {
  const std::size_t before = mult_list.size() + add_list.size();
  if (!update_enchantment(e)) {
    return false;
  }
  if (mult_list.size() + add_list.size() > before && (e.id & kCooldownIdBit) == 0) {
    const Classification c = classifier(e.id);
    count(helpful_count, c, Classification::Beneficial);
    count(harmful_count, c, Classification::Harmful);
  }
  return true;
}

bool EnchantmentRegistry::remove_enchantment_counted(std::uint32_t id,
                                                     const Classifier& classifier) {
  if (vitae.has_value() && vitae->id == id) {
    vitae.reset();
    return true;
  }
  if (!remove_first(cooldown_list, id) && !remove_first(mult_list, id) &&
      !remove_first(add_list, id)) {
    return false;
  }
  if ((id & kCooldownIdBit) == 0) {
    switch (classifier(id)) {
      case Classification::Beneficial:
        uncount(helpful_count);
        break;
      case Classification::Harmful:
        uncount(harmful_count);
        break;
      case Classification::Neither:
        break;
    }
  }
  return true;
}

namespace {

bool purge(EnchantmentRegistry& registry, const Classifier& classifier, bool keep_beneficial) {
  std::vector<std::uint32_t> ids;
  for (const auto* list : {&registry.mult_list, &registry.add_list}) {
    for (const Enchantment& e : *list) {
      if (e.duration == -1.0) {
        continue;
      }
      if (keep_beneficial && (e.smod.kind & kBeneficial) != 0) {
        continue;
      }
      ids.push_back(e.id);
    }
  }
  bool removed = false;
  for (std::uint32_t id : ids) {
    removed = registry.remove_enchantment_counted(id, classifier) || removed;
  }
  return removed;
}

}  // namespace

bool EnchantmentRegistry::purge_enchantments(const Classifier& classifier) {
  return purge(*this, classifier, false);
}

bool EnchantmentRegistry::purge_bad_enchantments(const Classifier& classifier) {
  return purge(*this, classifier, true);
}

void EnchantmentRegistry::count_spells_in_lists(const Classifier& classifier) {
  helpful_count = 0;
  harmful_count = 0;
  for (const auto* list : {&mult_list, &add_list}) {
    for (const Enchantment& e : *list) {
      if ((e.id & kCooldownIdBit) != 0) {
        continue;
      }
      const Classification c = classifier(e.id);
      count(helpful_count, c, Classification::Beneficial);
      count(harmful_count, c, Classification::Harmful);
    }
  }
}

std::vector<Enchantment> EnchantmentRegistry::enchantments_in_effect() const {
  std::vector<Enchantment> all = mult_list;
  all.insert(all.end(), add_list.begin(), add_list.end());
  return all;
}

std::vector<Enchantment> EnchantmentRegistry::cull(std::uint32_t type_mask,
                                                   std::uint32_t key) const {
  std::vector<Enchantment> result;
  for (const auto* list : {&mult_list, &add_list}) {
    for (const Enchantment& e : *list) {
      const std::uint32_t kind = e.smod.kind;
      if ((kind & type_mask) == 0) {
        continue;
      }
      const bool acts = (kind & kMultipleStat) != 0 || e.smod.key == key ||
                        ((kind & kAttackSkills) != 0 && key < 50 && is_attack_skill(key)) ||
                        ((kind & kDefenseSkills) != 0 && key <= 48 && is_defense_skill(key));
      if (!acts) {
        continue;
      }
      auto held = std::find_if(result.begin(), result.end(), [&e](const Enchantment& r) {
        return r.spell_category == e.spell_category;
      });
      if (held == result.end()) {
        result.push_back(e);
        continue;
      }
      if (e.power_level < held->power_level ||
          (e.power_level == held->power_level && e.start_time < held->start_time)) {
        continue;
      }
      result.erase(held);
      result.push_back(e);
    }
  }
  return result;
}

float EnchantmentRegistry::vitae_value() const {
  return vitae.has_value() ? vitae->smod.value : 1.0F;
}

std::int32_t EnchantmentRegistry::enchant_attribute(std::uint32_t attribute,
                                                    std::int32_t value) const {
  const float result = apply_culled(cull(kAttribute, attribute), static_cast<float>(value));
  return floor_and_round(result, value, 10);
}

std::int32_t EnchantmentRegistry::enchant_attribute_2nd(std::uint32_t vital,
                                                        std::int32_t value) const {
  const float start = static_cast<float>(value) * vitae_value();
  const float result = apply_culled(cull(kAttribute2nd, vital), start);
  return floor_and_round(result, value, 5);
}

std::int32_t EnchantmentRegistry::enchant_skill(std::uint32_t skill, std::int32_t value) const {
  const float start = static_cast<float>(value) * vitae_value();
  const float result = apply_culled(cull(kSkill, skill), start);
  if (result <= 0.5F) {
    return 0;
  }
  // The skill rounds in single precision, unlike the attributes.
  return truncate_or_min(static_cast<double>(result + 0.5F));
}

std::int32_t EnchantmentRegistry::enchant_int(std::uint32_t property, std::int32_t value,
                                              bool truncate, bool enabled) const {
  if (!enabled) {
    return value;
  }
  const float result = apply_culled(cull(kInt, property), static_cast<float>(value));
  if (truncate) {
    return truncate_or_min(static_cast<double>(result));
  }
  if (result <= 0.5F) {
    return 0;
  }
  return truncate_or_min(static_cast<double>(result) + 0.5);
}

std::optional<double> EnchantmentRegistry::cooldown_held(std::uint32_t cooldown_spell_id,
                                                         ServerTime now) const {
  for (const Enchantment& e : cooldown_list) {
    if (e.spell_id() == (cooldown_spell_id & 0xFFFF)) {
      return e.start_time + e.duration - now.value;
    }
  }
  return std::nullopt;
}

bool EnchantmentRegistry::cooldown_remaining(std::uint32_t cooldown_spell_id,
                                             ServerTime now) const {
  const std::optional<double> held = cooldown_held(cooldown_spell_id, now);
  return held.has_value() && *held > 0;
}

std::set<std::uint32_t> kce_set_spells(const assets::SpellTable& spells) {
  std::set<std::uint32_t> result;
  for (const auto& [set_id, set] : spells.spellsets) {
    for (const auto& [tier, ids] : set.tiers) {
      for (std::uint32_t id : ids) {
        if (id >= 4730) {
          result.insert(id);
        }
      }
    }
  }
  return result;
}

void write_form(std::string& out, const Enchantment& value) {
  primitives::RecordForm(out, "Enchantment")
      .field("id", value.id)
      .field("spell_category", value.spell_category)
      .field("power_level", value.power_level)
      .field("start_time", value.start_time)
      .field("duration", value.duration)
      .field("caster", value.caster.value)
      .field("degrade_modifier", value.degrade_modifier)
      .field("degrade_limit", value.degrade_limit)
      .field("last_time_degraded", value.last_time_degraded)
      .field("smod", value.smod)
      .field("spell_set_id", value.spell_set_id)
      .end();
}

void write_form(std::string& out, const EnchantmentRegistry& value) {
  primitives::RecordForm(out, "EnchantmentRegistry")
      .field("mult_list", value.mult_list)
      .field("add_list", value.add_list)
      .field("cooldown_list", value.cooldown_list)
      .field("vitae", value.vitae)
      .field("helpful_count", value.helpful_count)
      .field("harmful_count", value.harmful_count)
      .end();
}

}  // namespace ostrel::rules
