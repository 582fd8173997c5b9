#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/world_rules.hpp>

#include <algorithm>
#include <array>

namespace ostrel::primitives {

namespace {

struct KeyNames {
  std::string_view variant;
  std::string_view key_text;
};

constexpr std::array<KeyNames, TextKey::kCount> kKeys = {{
    {"AppraisalShieldUnknown", "appraisal.shield_unknown"},
    {"AppraisalBurdenUnknown", "appraisal.burden_unknown"},
    {"AppraisalNetherRending", "appraisal.nether_rending"},
    {"AppraisalMagicDefense", "appraisal.magic_defense"},
    {"AppraisalMissileDefense", "appraisal.missile_defense"},
    {"AppraisalMeleeDefense", "appraisal.melee_defense"},
    {"AppraisalPkLitePortal", "appraisal.pk_lite_portal"},
    {"AppraisalUnenchantableNote", "appraisal.unenchantable_note"},
    {"AppraisalPkLiteStatus", "appraisal.pk_lite_status"},
    {"SkillVoidMagic", "skill.void_magic"},
    {"SchoolVoidMagic", "school.void_magic"},
    {"ChargenFourthTown", "chargen.fourth_town"},
    {"HouseBuyConfirmation", "housing.buy_confirmation"},
    {"FailurePkLitePortal", "failure.pk_lite_portal"},
    {"FailurePkLiteCommand", "failure.pk_lite_command"},
}};

}  // namespace

void write_form(std::string& out, VitaeCurve curve) {
  if (const auto recovery = curve.fixed_recovery()) {
    write_wrapped(out, "Fixed", *recovery);
    return;
  }
  out += "Era";
}

std::string_view TextKey::key_text() const {
  return kKeys[value_].key_text;
}

std::optional<TextKey> TextKey::parse(std::string_view text) {
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i].key_text == text) {
      return TextKey(static_cast<Value>(i));
    }
  }
  return std::nullopt;
}

void write_form(std::string& out, TextKey key) {
  out += kKeys[key.value()].variant;
}

void WorldRules::set_text(TextKey key, std::string text) {
  for (auto& entry : texts) {
    if (entry.first == key) {
      entry.second = std::move(text);
      return;
    }
  }
  texts.emplace_back(key, std::move(text));
  std::stable_sort(texts.begin(), texts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::optional<std::string_view> WorldRules::text(TextKey key) const {
  for (const auto& entry : texts) {
    if (entry.first == key) {
      return std::string_view(entry.second);
    }
  }
  return std::nullopt;
}

std::string_view WorldRules::text_or(TextKey key, std::string_view built_in) const {
  return text(key).value_or(built_in);
}

void write_form(std::string& out, const WorldRules& rules) {
  RecordForm(out, "WorldRules")
      .field("profile", rules.profile)
      .field("burden_strength_bonus", rules.burden_strength_bonus)
      .field("run_scale", rules.run_scale)
      .field("jump_scale", rules.jump_scale)
      .field("vitae", rules.vitae)
      .field("recklessness_marker", rules.recklessness_marker)
      .field("appraisal_shield_shows_level", rules.appraisal_shield_shows_level)
      .field("appraisal_whole_damage", rules.appraisal_whole_damage)
      .field("random_original_heritages_only", rules.random_original_heritages_only)
      .field("weapons_block_shields", rules.weapons_block_shields)
      .field("trinket_replaces_worn", rules.trinket_replaces_worn)
      .field("enchantment_expiry_line", rules.enchantment_expiry_line)
      .field("selection_asks_any_mana", rules.selection_asks_any_mana)
      .field("apartment_buys_without_asking", rules.apartment_buys_without_asking)
      .field("texts", rules.texts)
      .end();
}

}  // namespace ostrel::primitives
