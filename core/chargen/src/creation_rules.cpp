#include <ostrel/chargen/creation_rules.hpp>
#include <ostrel/rules/inquiries.hpp>

#include <climits>
#include <cstddef>

namespace ostrel::chargen {

namespace {

constexpr std::uint32_t kLastCreationSkill = 54;

const assets::SkillBase* find_skill(const assets::SkillTable* skills, std::uint32_t skill) {
  if (skills == nullptr) {
    return nullptr;
  }
  const auto found = skills->skills.find(skill);
  return found == skills->skills.end() ? nullptr : &found->second;
}

std::uint32_t attribute_value(const std::array<std::int32_t, 6>& attributes, std::uint32_t id) {
  if (id < 1 || id > 6) {
    return 0;
  }
  const std::int32_t value = attributes[id - 1];
  return value < 0 ? 0U : static_cast<std::uint32_t>(value);
}

}  // namespace

SkillCosts skill_costs(const assets::CharGen* tables, const assets::SkillTable* skills,
                       std::uint32_t heritage, std::uint32_t skill) {
  SkillCosts costs;
  if (const assets::SkillBase* base = find_skill(skills, skill)) {
    costs = {base->trained_cost, base->specialized_cost};
  }
  if (tables != nullptr) {
    const auto group = tables->heritage_groups.find(heritage);
    if (group != tables->heritage_groups.end()) {
      for (const assets::HeritageSkill& entry : group->second.skills) {
        if (entry.skill == skill) {
          costs = {entry.first, entry.second};
          break;
        }
      }
    }
  }
  return costs;
}

std::uint32_t default_skill_class(const assets::CharGen* tables, const assets::SkillTable* skills,
                                  std::uint32_t heritage, std::uint32_t skill) {
  if (find_skill(skills, skill) == nullptr) {
    return kUnusable;
  }
  const SkillCosts costs = skill_costs(tables, skills, heritage, skill);
  if (costs.training < 0 || costs.specializing < 0) {
    return kUnusable;
  }
  if (costs.training != 0) {
    return kUntrained;
  }
  return costs.specializing == 0 ? kSpecialized : kTrained;
}

std::uint32_t skill_credits_used(const assets::CharGen* tables, const assets::SkillTable* skills,
                                 std::uint32_t heritage, std::span<const std::uint32_t> classes) {
  std::uint32_t used = 0;
  for (std::uint32_t skill = 1; skill <= kLastCreationSkill; ++skill) {
    const std::uint32_t skill_class = skill < classes.size() ? classes[skill] : kUnusable;
    if (skill_class != kTrained && skill_class != kSpecialized) {
      continue;
    }
    const SkillCosts costs = skill_costs(tables, skills, heritage, skill);
    used +=
        static_cast<std::uint32_t>(skill_class == kTrained ? costs.training : costs.specializing);
  }
  return used;
}

std::int32_t skill_score(const assets::SkillTable* skills, std::uint32_t skill,
                         std::uint32_t skill_class, const std::array<std::int32_t, 6>& attributes) {
  const assets::SkillBase* base = find_skill(skills, skill);
  if (base == nullptr || skill_class < base->min_level) {
    return 0;
  }
  const auto value =
      rules::formula_value(base->formula, attribute_value(attributes, base->formula.attr1),
                           attribute_value(attributes, base->formula.attr2));
  if (!value) {
    return 0;
  }
  const std::int32_t bonus = skill_class == kTrained ? 5 : skill_class == kSpecialized ? 10 : 0;
  // A value that does not fit in 31 bits reads as the most negative score, as the game's
  // signed conversion does.
  const std::int32_t derived =
      *value >= 0x80000000U ? INT32_MIN : static_cast<std::int32_t>(*value);
  return derived + bonus;
}

bool name_length_ok(std::string_view name) {
  if (name.empty()) {
    return false;
  }
  // Count the bytes that start a UTF-8 sequence; continuation bytes (10xxxxxx) belong to the
  // character before them.
  std::size_t characters = 0;
  for (unsigned char byte : name) {
    if ((byte & 0xC0) != 0x80) {
      ++characters;
    }
  }
  return characters <= 32;
}

}  // namespace ostrel::chargen
