#include <ostrel/primitives/record_form.hpp>
#include <ostrel/rules/world.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::rules {
namespace {

using primitives::TextKey;
using primitives::VitaeCurve;
using primitives::VitaeRecovery;
using primitives::WorldRules;

TEST(WorldProfile, NameIsTrimmedAndCaseFoldedAndComesBackCanonical) {
  const auto rules = profile_rules("  CLASSICKCE-INFILTRATION\t");
  ASSERT_TRUE(rules.has_value());
  EXPECT_EQ(rules->profile, "classickce-infiltration");
  EXPECT_EQ(rules->vitae, VitaeCurve::fixed(VitaeRecovery::BeforeCorvessa));
  EXPECT_FALSE(rules->recklessness_marker);
  EXPECT_TRUE(rules->appraisal_shield_shows_level);
  EXPECT_TRUE(rules->random_original_heritages_only);
  EXPECT_EQ(rules->text(TextKey::AppraisalShieldUnknown), "Covers Front");
  EXPECT_EQ(rules->text(TextKey::ChargenFourthTown), "Random");
  EXPECT_EQ(rules->burden_strength_bonus, 0);
  EXPECT_EQ(rules->texts.size(), 2U);
}

TEST(WorldProfile, UnknownNameListsTheKnownOnes) {
  const auto rules = profile_rules(" Nowhere ");
  ASSERT_FALSE(rules.has_value());
  EXPECT_EQ(rules.error(), (RuleError{RuleError::Kind::NoSuchProfile, " Nowhere "}));
  EXPECT_EQ(rules.error().message(),
            "no world profile is named \" Nowhere \" (known: classickce-infiltration, "
            "classickce-customgh, zivivovidivur)");
  EXPECT_EQ(primitives::to_form(rules.error()), "NoSuchProfile(\" Nowhere \")");
}

TEST(WorldProfile, ZivivovidivurIsTheStartingValues) {
  const auto rules = profile_rules("zivivovidivur");
  ASSERT_TRUE(rules.has_value());
  WorldRules expected;
  expected.profile = "zivivovidivur";
  EXPECT_EQ(*rules, expected);
}

TEST(WorldProfile, CustomGhSetsAllTwentyEightRules) {
  const auto rules = profile_rules("classickce-customgh");
  ASSERT_TRUE(rules.has_value());
  EXPECT_EQ(rules->burden_strength_bonus, 40);
  EXPECT_EQ(rules->run_scale, 1.5F);
  EXPECT_EQ(rules->jump_scale, 1.5F);
  EXPECT_FALSE(rules->weapons_block_shields);
  EXPECT_TRUE(rules->trinket_replaces_worn);
  EXPECT_FALSE(rules->enchantment_expiry_line);
  EXPECT_TRUE(rules->selection_asks_any_mana);
  EXPECT_FALSE(rules->apartment_buys_without_asking);
  EXPECT_TRUE(rules->appraisal_whole_damage);
  EXPECT_EQ(rules->texts.size(), TextKey::kCount);
  EXPECT_EQ(rules->text(TextKey::ChargenFourthTown), "Other");
  EXPECT_EQ(rules->text(TextKey::AppraisalUnenchantableNote), "");
  EXPECT_EQ(rules->text(TextKey::FailurePkLiteCommand),
            "Only Hardcore Killer characters may use this command!");
  EXPECT_EQ(rules->text(TextKey::HouseBuyConfirmation), "Are you sure you want to buy this house?");
  EXPECT_EQ(world_profiles()[1].rules.size(), 28U);
  EXPECT_EQ(world_profiles()[0].rules.size(), 6U);
}

TEST(WorldRule, BoundsAndKinds) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string key;
    RuleValue value;
    std::optional<RuleError::Kind> error;
  };
  const std::vector<Case> cases = {
      {"movement.run_scale", 4.0F, std::nullopt},
      {"movement.run_scale", 0.25F, std::nullopt},
      {"movement.run_scale", 4.01F, RuleError::Kind::OutOfBounds},
      {"movement.run_scale", 0.2F, RuleError::Kind::OutOfBounds},
      {"movement.run_scale", inf, RuleError::Kind::OutOfBounds},
      {"movement.run_scale", nan, RuleError::Kind::OutOfBounds},
      {"movement.run_scale", std::int32_t{2}, RuleError::Kind::WrongKind},
      {"burden.strength_bonus", std::int32_t{-100}, std::nullopt},
      {"burden.strength_bonus", std::int32_t{1001}, RuleError::Kind::OutOfBounds},
      {"vitae.curve", RuleChoice{"era"}, std::nullopt},
      {"vitae.curve", RuleChoice{"Era"}, RuleError::Kind::OutOfBounds},
      {"vitae.curve", std::string("era"), RuleError::Kind::WrongKind},
      {"Movement.run_scale", 1.0F, RuleError::Kind::NoSuchRule},
      {"text.appraisal.shield_unknown", std::string(200, 'x'), std::nullopt},
      {"text.appraisal.shield_unknown", std::string(201, 'x'), RuleError::Kind::OutOfBounds},
      // 200 characters of two bytes each are still 200 characters.
      {"text.appraisal.shield_unknown",
       [] {
         std::string s;
         for (int i = 0; i < 200; ++i)
           s += "\xC3\xA9";
         return s;
       }(),
       std::nullopt},
      {"text.appraisal.shield_unknown", std::string("a\tb"), RuleError::Kind::OutOfBounds},
      {"text.appraisal.shield_unknown",
       std::string("a\xC2\x85"
                   "b"),
       RuleError::Kind::OutOfBounds},
      {"text.appraisal.shield_unknown", std::string(""), std::nullopt},
      {"combat.recklessness_marker", true, std::nullopt},
      {"combat.recklessness_marker", std::string("true"), RuleError::Kind::WrongKind},
  };
  for (const Case& c : cases) {
    WorldRules rules;
    const auto applied = apply(rules, c.key, c.value);
    if (c.error.has_value()) {
      ASSERT_FALSE(applied.has_value()) << c.key;
      EXPECT_EQ(applied.error().kind, *c.error) << c.key;
      EXPECT_EQ(applied.error().name, c.key);
    } else {
      EXPECT_TRUE(applied.has_value()) << c.key;
    }
  }
}

TEST(WorldRule, AppliedValuesLand) {
  WorldRules rules;
  ASSERT_TRUE(apply(rules, "vitae.curve", RuleChoice{"end_of_retail"}));
  EXPECT_EQ(rules.vitae, VitaeCurve::fixed(VitaeRecovery::EndOfRetail));
  ASSERT_TRUE(apply(rules, "vitae.curve", RuleChoice{"era"}));
  EXPECT_EQ(rules.vitae, VitaeCurve::era());
  ASSERT_TRUE(apply(rules, "movement.jump_scale", 2.0F));
  EXPECT_EQ(rules.jump_scale, 2.0F);
  EXPECT_EQ(rules.run_scale, 1.0F);
  ASSERT_TRUE(apply(rules, "text.appraisal.unenchantable_note", std::string()));
  EXPECT_EQ(rules.text(TextKey::AppraisalUnenchantableNote), "");
}

TEST(WorldRule, RulesOfRefusesASecondSettingBeforeApplyingIt) {
  const std::vector<WorldRule> list = {{"movement.run_scale", 1.5F}, {"movement.run_scale", 99.0F}};
  const auto rules = rules_of(list);
  ASSERT_FALSE(rules.has_value());
  EXPECT_EQ(rules.error(), (RuleError{RuleError::Kind::SetTwice, "movement.run_scale"}));
  EXPECT_EQ(rules.error().message(), "the world rule \"movement.run_scale\" is set twice");
}

TEST(RuleError, Messages) {
  EXPECT_EQ((RuleError{RuleError::Kind::NoSuchRule, "a\"b"}).message(),
            "no world rule is named \"a\\\"b\"");
  EXPECT_EQ((RuleError{RuleError::Kind::WrongKind, "k"}).message(),
            "the world rule \"k\" takes another kind of value");
  EXPECT_EQ((RuleError{RuleError::Kind::OutOfBounds, "k"}).message(),
            "the world rule \"k\" is out of bounds");
}

}  // namespace
}  // namespace ostrel::rules
