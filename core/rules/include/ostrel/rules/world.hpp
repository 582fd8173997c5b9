#pragma once

// Named sets of world rules for server worlds whose rules differ from the default, chosen
// with --world-profile. One rule vocabulary validates every rule, so a profile cannot set a
// value outside its bounds.

#include <ostrel/primitives/world_rules.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::rules {

// A choice among the fixed texts of its rule.
struct RuleChoice {
  std::string text;
  friend bool operator==(const RuleChoice&, const RuleChoice&) = default;
};

// Bool, Int, Float, Choice, Text.
using RuleValue = std::variant<bool, std::int32_t, float, RuleChoice, std::string>;

struct WorldRule {
  std::string key;
  RuleValue value;
  friend bool operator==(const WorldRule&, const WorldRule&) = default;
};

struct WorldProfile {
  std::string_view name;
  std::string_view description;
  std::vector<WorldRule> rules;
};

struct RuleError {
  enum class Kind : std::uint8_t { NoSuchProfile, NoSuchRule, WrongKind, OutOfBounds, SetTwice };
  Kind kind = Kind::NoSuchRule;
  // The profile name or the rule key.
  std::string name;

  // "no world rule is named \"x\"" and the like; the caller puts "bad --world-profile: "
  // before it.
  std::string message() const;
  friend bool operator==(const RuleError&, const RuleError&) = default;
};

void write_form(std::string& out, const RuleError& error);

// The known profiles, in their fixed order.
const std::vector<WorldProfile>& world_profiles();

// The profile of that name, trimmed of white space and compared without regard to ASCII case.
std::optional<WorldProfile> profile(std::string_view name);

std::expected<void, RuleError> apply(primitives::WorldRules& rules, std::string_view key,
                                     const RuleValue& value);

std::expected<primitives::WorldRules, RuleError> rules_of(std::span<const WorldRule> rules);

std::expected<primitives::WorldRules, RuleError> profile_rules(std::string_view name);

}  // namespace ostrel::rules
