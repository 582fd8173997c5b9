#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/world_rules.hpp>

#include <gtest/gtest.h>

namespace ostrel::primitives {
namespace {

TEST(TextKey, ParseIsExact) {
  EXPECT_EQ(TextKey::parse("housing.buy_confirmation"), TextKey(TextKey::HouseBuyConfirmation));
  EXPECT_EQ(TextKey::parse("Housing.buy_confirmation"), std::nullopt);
  EXPECT_EQ(TextKey::parse("housing.buy_confirmation "), std::nullopt);
  EXPECT_EQ(TextKey::parse("text.housing.buy_confirmation"), std::nullopt);
  EXPECT_EQ(TextKey::parse(""), std::nullopt);
  EXPECT_EQ(TextKey::parse(std::string_view("skill.void_magic\0", 17)), std::nullopt);
}

TEST(TextKey, EveryKeyTextParsesBackToItsKey) {
  const std::pair<TextKey::Value, std::string_view> keys[] = {
      {TextKey::AppraisalShieldUnknown, "appraisal.shield_unknown"},
      {TextKey::AppraisalBurdenUnknown, "appraisal.burden_unknown"},
      {TextKey::AppraisalNetherRending, "appraisal.nether_rending"},
      {TextKey::AppraisalMagicDefense, "appraisal.magic_defense"},
      {TextKey::AppraisalMissileDefense, "appraisal.missile_defense"},
      {TextKey::AppraisalMeleeDefense, "appraisal.melee_defense"},
      {TextKey::AppraisalPkLitePortal, "appraisal.pk_lite_portal"},
      {TextKey::AppraisalUnenchantableNote, "appraisal.unenchantable_note"},
      {TextKey::AppraisalPkLiteStatus, "appraisal.pk_lite_status"},
      {TextKey::SkillVoidMagic, "skill.void_magic"},
      {TextKey::SchoolVoidMagic, "school.void_magic"},
      {TextKey::ChargenFourthTown, "chargen.fourth_town"},
      {TextKey::HouseBuyConfirmation, "housing.buy_confirmation"},
      {TextKey::FailurePkLitePortal, "failure.pk_lite_portal"},
      {TextKey::FailurePkLiteCommand, "failure.pk_lite_command"},
  };
  int value = 0;
  for (const auto& [key, text] : keys) {
    EXPECT_EQ(static_cast<int>(key), value++);
    EXPECT_EQ(TextKey(key).key_text(), text);
    EXPECT_EQ(TextKey::parse(text), TextKey(key));
  }
  EXPECT_EQ(to_form(TextKey(TextKey::AppraisalUnenchantableNote)), "AppraisalUnenchantableNote");
  EXPECT_EQ(TextKey::from_value(12), TextKey(TextKey::HouseBuyConfirmation));
  EXPECT_EQ(TextKey::from_value(14), TextKey(TextKey::FailurePkLiteCommand));
  EXPECT_EQ(TextKey::from_value(15), std::nullopt);
  EXPECT_EQ(to_form(TextKey(TextKey::FailurePkLiteCommand)), "FailurePkLiteCommand");
}

TEST(WorldRules, Defaults) {
  const WorldRules rules;
  EXPECT_EQ(rules.profile, std::nullopt);
  EXPECT_EQ(rules.burden_strength_bonus, 0);
  EXPECT_EQ(rules.run_scale, 1.0F);
  EXPECT_EQ(rules.jump_scale, 1.0F);
  EXPECT_EQ(rules.vitae, VitaeCurve::era());
  EXPECT_TRUE(rules.texts.empty());
  EXPECT_EQ(to_form(rules),
            "WorldRules { profile: None, burden_strength_bonus: 0, run_scale: 1.0, jump_scale: "
            "1.0, vitae: Era, recklessness_marker: true, appraisal_shield_shows_level: false, "
            "appraisal_whole_damage: false, random_original_heritages_only: false, "
            "weapons_block_shields: true, trinket_replaces_worn: false, "
            "enchantment_expiry_line: true, selection_asks_any_mana: false, "
            "apartment_buys_without_asking: true, texts: [] }");
}

TEST(WorldRules, TextsStayOnePerKeyInKeyOrder) {
  WorldRules rules;
  rules.set_text(TextKey::HouseBuyConfirmation, "Buy it?");
  rules.set_text(TextKey::AppraisalMagicDefense, "Magic Defense");
  rules.set_text(TextKey::HouseBuyConfirmation, "Really buy it?");
  ASSERT_EQ(rules.texts.size(), 2U);
  EXPECT_EQ(rules.texts[0].first, TextKey(TextKey::AppraisalMagicDefense));
  EXPECT_EQ(rules.texts[1].first, TextKey(TextKey::HouseBuyConfirmation));
  EXPECT_EQ(rules.text(TextKey::HouseBuyConfirmation), "Really buy it?");
  EXPECT_EQ(rules.text_or(TextKey::AppraisalMagicDefense, "built in"), "Magic Defense");
  EXPECT_EQ(rules.text(TextKey::SkillVoidMagic), std::nullopt);
  rules.set_text(TextKey::AppraisalShieldUnknown, "");
  rules.set_text(TextKey::FailurePkLiteCommand, "No.");
  EXPECT_EQ(rules.texts.front().first, TextKey(TextKey::AppraisalShieldUnknown));
  EXPECT_EQ(rules.texts.back().first, TextKey(TextKey::FailurePkLiteCommand));
  // An empty rewording is still a rewording.
  EXPECT_EQ(rules.text_or(TextKey::AppraisalShieldUnknown, "built in"), "");
  WorldRules one;
  one.set_text(TextKey::SkillVoidMagic, "Void");
  one.profile = "classic";
  const std::string form = to_form(one);
  EXPECT_TRUE(form.starts_with("WorldRules { profile: Some(\"classic\"), ")) << form;
  EXPECT_TRUE(form.ends_with(", texts: [(SkillVoidMagic, \"Void\")] }")) << form;
}

TEST(WorldRules, DefaultsHaveNoTexts) {
  const WorldRules rules;
  for (std::uint8_t i = 0; i < TextKey::kCount; ++i) {
    const TextKey key(static_cast<TextKey::Value>(i));
    EXPECT_EQ(rules.text(key), std::nullopt);
    EXPECT_EQ(rules.text_or(key, "the built-in wording"), "the built-in wording");
  }
}

TEST(VitaeCurve, FormsAndRecoveryPerEra) {
  EXPECT_EQ(to_form(VitaeCurve::era()), "Era");
  EXPECT_EQ(to_form(VitaeCurve::fixed(VitaeRecovery::EndOfRetail)), "Fixed(EndOfRetail)");
  EXPECT_EQ(to_form(VitaeCurve::fixed(VitaeRecovery::BeforeCorvessa)), "Fixed(BeforeCorvessa)");
  EXPECT_EQ(VitaeCurve::era().recovery(EraId::Eor), VitaeRecovery::EndOfRetail);
  EXPECT_EQ(VitaeCurve::era().recovery(EraId::Launch), VitaeRecovery::BeforeCorvessa);
  EXPECT_EQ(VitaeCurve::era().recovery(EraId::Infiltration), VitaeRecovery::BeforeCorvessa);
  EXPECT_EQ(VitaeCurve::fixed(VitaeRecovery::BeforeCorvessa).recovery(EraId::Eor),
            VitaeRecovery::BeforeCorvessa);
  EXPECT_EQ(VitaeCurve::fixed(VitaeRecovery::EndOfRetail).recovery(EraId::Launch),
            VitaeRecovery::EndOfRetail);
  EXPECT_EQ(VitaeCurve::era().fixed_recovery(), std::nullopt);
  EXPECT_NE(VitaeCurve::era(), VitaeCurve::fixed(VitaeRecovery::EndOfRetail));
  EXPECT_EQ(VitaeCurve::fixed(VitaeRecovery::EndOfRetail).byte(), 0);
  EXPECT_EQ(VitaeCurve::fixed(VitaeRecovery::BeforeCorvessa).byte(), 1);
  EXPECT_EQ(VitaeCurve::era().byte(), 2);
  EXPECT_EQ(VitaeCurve::from_byte(1), VitaeCurve::fixed(VitaeRecovery::BeforeCorvessa));
  EXPECT_EQ(VitaeCurve::from_byte(2), VitaeCurve::era());
  EXPECT_EQ(VitaeCurve::from_byte(3), std::nullopt);
}

}  // namespace
}  // namespace ostrel::primitives
