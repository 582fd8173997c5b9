#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/rules/world.hpp>

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace ostrel::rules {

namespace {

using primitives::TextKey;
using primitives::VitaeCurve;
using primitives::VitaeRecovery;
using primitives::WorldRules;

enum class RuleKind : std::uint8_t { Bool, Int, Float, Choice, Text };

struct SchemaEntry {
  std::string_view key;
  RuleKind kind;
  double low = 0;
  double high = 0;
};

constexpr std::size_t kMaxTextCharacters = 200;
constexpr std::array<std::string_view, 3> kVitaeChoices{"era", "end_of_retail", "before_corvessa"};

constexpr std::array<SchemaEntry, 28> kSchema{{
    {"burden.strength_bonus", RuleKind::Int, -100, 1000},
    {"movement.run_scale", RuleKind::Float, 0.25, 4.0},
    {"movement.jump_scale", RuleKind::Float, 0.25, 4.0},
    {"vitae.curve", RuleKind::Choice},
    {"combat.recklessness_marker", RuleKind::Bool},
    {"appraisal.shield_shows_level", RuleKind::Bool},
    {"appraisal.whole_damage", RuleKind::Bool},
    {"chargen.random_original_heritages_only", RuleKind::Bool},
    {"equip.weapons_block_shields", RuleKind::Bool},
    {"equip.trinket_replaces_worn", RuleKind::Bool},
    {"chat.enchantment_expiry_line", RuleKind::Bool},
    {"selection.asks_any_mana", RuleKind::Bool},
    {"housing.apartment_buys_without_asking", RuleKind::Bool},
    {"text.appraisal.shield_unknown", RuleKind::Text},
    {"text.appraisal.burden_unknown", RuleKind::Text},
    {"text.appraisal.nether_rending", RuleKind::Text},
    {"text.appraisal.magic_defense", RuleKind::Text},
    {"text.appraisal.missile_defense", RuleKind::Text},
    {"text.appraisal.melee_defense", RuleKind::Text},
    {"text.appraisal.pk_lite_portal", RuleKind::Text},
    {"text.appraisal.unenchantable_note", RuleKind::Text},
    {"text.appraisal.pk_lite_status", RuleKind::Text},
    {"text.skill.void_magic", RuleKind::Text},
    {"text.school.void_magic", RuleKind::Text},
    {"text.chargen.fourth_town", RuleKind::Text},
    {"text.housing.buy_confirmation", RuleKind::Text},
    {"text.failure.pk_lite_portal", RuleKind::Text},
    {"text.failure.pk_lite_command", RuleKind::Text},
}};

RuleKind kind_of(const RuleValue& value) {
  return static_cast<RuleKind>(value.index());
}

RuleError error(RuleError::Kind kind, std::string_view name) {
  return RuleError{kind, std::string(name)};
}

// Characters (code points) of UTF-8 text, and whether any is a control character; malformed
// text counts as holding one.
bool text_within_bounds(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    std::size_t length = b < 0x80           ? 1
                         : (b >> 5) == 0x6  ? 2
                         : (b >> 4) == 0xE  ? 3
                         : (b >> 3) == 0x1E ? 4
                                            : 0;
    if (length == 0 || i + length > text.size()) {
      return false;
    }
    char32_t cp = length == 1 ? b : b & (0x7F >> length);
    for (std::size_t j = 1; j < length; ++j) {
      const auto c = static_cast<std::uint8_t>(text[i + j]);
      if ((c & 0xC0) != 0x80) {
        return false;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      return false;
    }
    i += length;
    if (++characters > kMaxTextCharacters) {
      return false;
    }
  }
  return true;
}

bool& bool_field(WorldRules& rules, std::string_view key) {
  if (key == "combat.recklessness_marker")
    return rules.recklessness_marker;
  if (key == "appraisal.shield_shows_level")
    return rules.appraisal_shield_shows_level;
  if (key == "appraisal.whole_damage")
    return rules.appraisal_whole_damage;
  if (key == "chargen.random_original_heritages_only")
    return rules.random_original_heritages_only;
  if (key == "equip.weapons_block_shields")
    return rules.weapons_block_shields;
  if (key == "equip.trinket_replaces_worn")
    return rules.trinket_replaces_worn;
  if (key == "chat.enchantment_expiry_line")
    return rules.enchantment_expiry_line;
  if (key == "selection.asks_any_mana")
    return rules.selection_asks_any_mana;
  return rules.apartment_buys_without_asking;
}

WorldRule text_rule(std::string_view key, std::string_view text) {
  return {std::string(key), std::string(text)};
}

std::vector<WorldRule> customgh_rules(std::string_view fourth_town) {
  return {
      {"vitae.curve", RuleChoice{"before_corvessa"}},
      {"combat.recklessness_marker", false},
      {"appraisal.shield_shows_level", true},
      text_rule("text.appraisal.shield_unknown", "Covers Front"),
      {"chargen.random_original_heritages_only", true},
      text_rule("text.chargen.fourth_town", fourth_town),
      {"burden.strength_bonus", std::int32_t{40}},
      {"movement.run_scale", 1.5F},
      {"movement.jump_scale", 1.5F},
      {"equip.weapons_block_shields", false},
      {"equip.trinket_replaces_worn", true},
      {"chat.enchantment_expiry_line", false},
      {"selection.asks_any_mana", true},
      {"housing.apartment_buys_without_asking", false},
      text_rule("text.housing.buy_confirmation", "Are you sure you want to buy this house?"),
      {"appraisal.whole_damage", true},
      text_rule("text.appraisal.nether_rending", "Elem. Rending"),
      text_rule("text.appraisal.magic_defense", "+3 Magic Defense"),
      text_rule("text.appraisal.missile_defense", "+3 Missile Defense"),
      text_rule("text.appraisal.melee_defense", "+3 Melee Defense"),
      text_rule("text.appraisal.burden_unknown", "Burden: ???"),
      text_rule("text.appraisal.pk_lite_portal", "Hardcore Killers may not use this portal."),
      text_rule("text.appraisal.unenchantable_note", ""),
      text_rule("text.appraisal.pk_lite_status", "Player Killer"),
      text_rule("text.skill.void_magic", "Any"),
      text_rule("text.school.void_magic", "Any"),
      text_rule("text.failure.pk_lite_portal",
                "Hardcore Killers may not interact with that portal!"),
      text_rule("text.failure.pk_lite_command",
                "Only Hardcore Killer characters may use this command!"),
  };
}

std::string quoted(std::string_view text) {
  std::string out;
  primitives::write_form(out, text);
  return out;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string RuleError::message() const {
  switch (kind) {
    case Kind::NoSuchProfile: {
      std::string known;
      for (const WorldProfile& p : world_profiles()) {
        if (!known.empty()) {
          known += ", ";
        }
        known += p.name;
      }
      return fmt::format("no world profile is named {} (known: {})", quoted(name), known);
    }
    case Kind::NoSuchRule:
      return fmt::format("no world rule is named {}", quoted(name));
    case Kind::WrongKind:
      return fmt::format("the world rule {} takes another kind of value", quoted(name));
    case Kind::OutOfBounds:
      return fmt::format("the world rule {} is out of bounds", quoted(name));
    case Kind::SetTwice:
      return fmt::format("the world rule {} is set twice", quoted(name));
  }
  return {};
}

void write_form(std::string& out, const RuleError& error) {
  static constexpr std::array<std::string_view, 5> kNames{"NoSuchProfile", "NoSuchRule",
                                                          "WrongKind", "OutOfBounds", "SetTwice"};
  primitives::write_wrapped(out, kNames[static_cast<std::size_t>(error.kind)], error.name);
}

const std::vector<WorldProfile>& world_profiles() {
  static const std::vector<WorldProfile> profiles = [] {
    std::vector<WorldRule> all = customgh_rules("Other");
    std::vector<WorldRule> infiltration = customgh_rules("Random");
    infiltration.resize(6);
    return std::vector<WorldProfile>{
        {"classickce-infiltration", "ClassicKCE worlds on the Infiltration ruleset",
         std::move(infiltration)},
        {"classickce-customgh", "ClassicKCE worlds on the CustomGH ruleset", std::move(all)},
        {"zivivovidivur", "ZivivovIdivur worlds", {}},
    };
  }();
  return profiles;
}

std::optional<WorldProfile> profile(std::string_view name) {
  while (!name.empty() && is_blank(name.front())) {
    name.remove_prefix(1);
  }
  while (!name.empty() && is_blank(name.back())) {
    name.remove_suffix(1);
  }
  for (const WorldProfile& p : world_profiles()) {
    if (equal_ignoring_ascii_case(p.name, name)) {
      return p;
    }
  }
  return std::nullopt;
}

std::expected<void, RuleError> apply(WorldRules& rules, std::string_view key,
                                     const RuleValue& value) {
  const SchemaEntry* entry = nullptr;
  for (const SchemaEntry& e : kSchema) {
    if (e.key == key) {
      entry = &e;
      break;
    }
  }
  if (entry == nullptr) {
    return std::unexpected(error(RuleError::Kind::NoSuchRule, key));
  }
  if (kind_of(value) != entry->kind) {
    return std::unexpected(error(RuleError::Kind::WrongKind, key));
  }
  const RuleError out_of_bounds = error(RuleError::Kind::OutOfBounds, key);
  switch (entry->kind) {
    case RuleKind::Bool:
      bool_field(rules, key) = std::get<bool>(value);
      return {};
    case RuleKind::Int: {
      const std::int32_t v = std::get<std::int32_t>(value);
      if (v < entry->low || v > entry->high) {
        return std::unexpected(out_of_bounds);
      }
      rules.burden_strength_bonus = v;
      return {};
    }
    case RuleKind::Float: {
      const float v = std::get<float>(value);
      if (!std::isfinite(v) || v < entry->low || v > entry->high) {
        return std::unexpected(out_of_bounds);
      }
      (key == "movement.run_scale" ? rules.run_scale : rules.jump_scale) = v;
      return {};
    }
    case RuleKind::Choice: {
      const std::string& text = std::get<RuleChoice>(value).text;
      if (text == kVitaeChoices[0]) {
        rules.vitae = VitaeCurve::era();
      } else if (text == kVitaeChoices[1]) {
        rules.vitae = VitaeCurve::fixed(VitaeRecovery::EndOfRetail);
      } else if (text == kVitaeChoices[2]) {
        rules.vitae = VitaeCurve::fixed(VitaeRecovery::BeforeCorvessa);
      } else {
        return std::unexpected(out_of_bounds);
      }
      return {};
    }
    case RuleKind::Text: {
      const std::string& text = std::get<std::string>(value);
      if (!text_within_bounds(text)) {
        return std::unexpected(out_of_bounds);
      }
      const std::optional<TextKey> text_key = TextKey::parse(key.substr(5));
      if (!text_key.has_value()) {
        return std::unexpected(error(RuleError::Kind::NoSuchRule, key));
      }
      rules.set_text(*text_key, text);
      return {};
    }
  }
  return {};
}

std::expected<WorldRules, RuleError> rules_of(std::span<const WorldRule> list) {
  WorldRules rules;
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (list[j].key == list[i].key) {
        return std::unexpected(error(RuleError::Kind::SetTwice, list[i].key));
      }
    }
    OSTREL_TRY_VOID(apply(rules, list[i].key, list[i].value));
  }
  return rules;
}

std::expected<WorldRules, RuleError> profile_rules(std::string_view name) {
  const std::optional<WorldProfile> found = profile(name);
  if (!found.has_value()) {
    return std::unexpected(error(RuleError::Kind::NoSuchProfile, name));
  }
  std::expected<WorldRules, RuleError> rules = rules_of(found->rules);
  if (rules) {
    rules->profile = std::string(found->name);
  }
  return rules;
}

}  // namespace ostrel::rules
