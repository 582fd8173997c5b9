#pragma once

// The served game's character-creation arithmetic: what a skill costs a heritage in skill
// credits, the class a skill starts in, the credits a choice of classes uses, the skill value
// shown while creating, and the allowed length of a name. Either table may be absent (not
// loaded, passed as null); the functions then use what is there.

#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/skill_table.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace ostrel::chargen {

// Advancement classes.
inline constexpr std::uint32_t kUnusable = 0;
inline constexpr std::uint32_t kUntrained = 1;
inline constexpr std::uint32_t kTrained = 2;
inline constexpr std::uint32_t kSpecialized = 3;

// A cost of -1 stands for a skill that neither table knows.
struct SkillCosts {
  std::int32_t training = -1;
  std::int32_t specializing = -1;
  friend bool operator==(const SkillCosts&, const SkillCosts&) = default;
};

// The skill table's costs, replaced by the heritage's own where its skill list holds the skill.
SkillCosts skill_costs(const assets::CharGen* tables, const assets::SkillTable* skills,
                       std::uint32_t heritage, std::uint32_t skill);

// Unusable when the skill table lacks the skill or a cost is negative; untrained when training
// costs something; otherwise specialised when specialising is free, else trained.
std::uint32_t default_skill_class(const assets::CharGen* tables, const assets::SkillTable* skills,
                                  std::uint32_t heritage, std::uint32_t skill);

// The credits the classes use, for skill ids 1 to 54; `classes` is indexed by skill id and ids
// past its end count as unusable. The sum wraps as the game's unsigned one does, so a trained
// skill that neither table knows takes one away.
std::uint32_t skill_credits_used(const assets::CharGen* tables, const assets::SkillTable* skills,
                                 std::uint32_t heritage, std::span<const std::uint32_t> classes);

// The value shown for a skill while creating: the formula over the attributes (indexed by
// attribute id 1 to 6 at positions 0 to 5) plus 5 trained or 10 specialised; 0 for an unknown
// skill, a class below the skill's minimum, or a formula divisor of 0.
std::int32_t skill_score(const assets::SkillTable* skills, std::uint32_t skill,
                         std::uint32_t skill_class, const std::array<std::int32_t, 6>& attributes);

// A character name is not empty and holds at most 32 characters, counted as Unicode scalar
// values rather than bytes (a name of 32 two-byte characters fits).
bool name_length_ok(std::string_view name);

}  // namespace ostrel::chargen
