#include <ostrel/chargen/presets.hpp>
#include <ostrel/chargen/state.hpp>

#include "creation_fixture.hpp"

#include <gtest/gtest.h>

namespace ostrel::chargen {
namespace {

using primitives::EraFeatures;
using primitives::EraId;
using test::fixture_tables;

const Preset& preset_named(EraId era, std::string_view key) {
  for (const Preset& preset : presets_for(era)) {
    if (preset.key == key) {
      return preset;
    }
  }
  ADD_FAILURE() << "no preset " << key;
  return presets_for(era).front();
}

EraFeatures carry_over(bool on) {
  EraFeatures features;
  features.creation_credit_carry_over = on;
  return features;
}

CharGenState chosen(const CreationTables& tables, std::uint32_t heritage, std::uint32_t gender) {
  CharGenState state = CharGenState::with_policy(false);
  state.reset(tables);
  state.choose_heritage(tables, heritage);
  if (gender != 0) {
    state.choose_gender(tables, gender);
  }
  return state;
}

TEST(ChargenPresets, ListsPerEraInOrder) {
  std::vector<std::string_view> launch;
  for (const Preset& preset : presets_for(EraId::Launch)) {
    launch.push_back(preset.key);
  }
  EXPECT_EQ(launch, (std::vector<std::string_view>{"four", "fourmana", "veyl", "battle", "archer",
                                                   "fighter", "sword"}));
  EXPECT_EQ(presets_for(EraId::Infiltration).size(), 7U);
  EXPECT_EQ(presets_for(EraId::Eor).size(), 12U);
  EXPECT_EQ(presets_for(EraId::Eor).back().key, "sarch");
  for (EraId era : {EraId::Launch, EraId::Infiltration, EraId::Eor}) {
    for (const Preset& preset : presets_for(era)) {
      EXPECT_FALSE(preset.title.empty());
      EXPECT_FALSE(preset.source.empty());
      ASSERT_FALSE(preset.variants.empty());
      for (const Variant& v : preset.variants) {
        std::int32_t sum = 0;
        for (std::int32_t a : v.attributes) {
          sum += a;
        }
        EXPECT_EQ(sum, 330) << preset.key;
      }
    }
  }
  const Preset& four = preset_named(EraId::Launch, "four");
  EXPECT_EQ(four.summary, "Every school of magic and Mana Conversion, all trained.");
  EXPECT_EQ(four.heritage_note,
            "Gharu\u2019ndim bring a staff, Aluvians a dagger and Sho their fists as backup "
            "weapons.");
}

TEST(ChargenPresets, AttributesMustAddUpToTheHeritageCredits) {
  const CreationTables tables = fixture_tables();
  Variant v;
  v.attributes = {100, 10, 100, 100, 10, 10};
  v.specialized = {11, 6};
  v.trained = {21, 32};
  EXPECT_EQ(fit(v, tables.chargen, tables.skills, 1, carry_over(false)), (Fit{Fits{24, 0}}));
  v.attributes[5] = 9;  // below 10, and 329 in all
  EXPECT_EQ(fit(v, tables.chargen, tables.skills, 1, carry_over(false)), (Fit{Unavailable{}}));
  v.attributes = {100, 10, 100, 100, 10, 11};  // 331
  EXPECT_EQ(fit(v, tables.chargen, tables.skills, 1, carry_over(false)), (Fit{Unavailable{}}));
  v.attributes = {100, 10, 100, 100, 10, 10};
  v.trained.push_back(22);  // 4 more than the 24 credits
  EXPECT_EQ(fit(v, tables.chargen, tables.skills, 1, carry_over(true)), (Fit{Unavailable{}}));
  EXPECT_EQ(fit(v, tables.chargen, tables.skills, 9, carry_over(true)), (Fit{Unavailable{}}));
}

TEST(ChargenPresets, UnspentCreditsNeedCarryOver) {
  const CreationTables tables = fixture_tables();
  const Preset& four = preset_named(EraId::Launch, "four");  // five trained schools: 20
  EXPECT_EQ(fit(four, tables, 1, carry_over(false)), (Fit{Unavailable{}}));
  EXPECT_EQ(fit(four, tables, 1, carry_over(true)), (Fit{Fits{20, 4}}));
  // Applying always allows it.
  CharGenState state = chosen(tables, 1, 1);
  EXPECT_TRUE(state.apply_preset(tables, four));
  EXPECT_EQ(state.skill_credits_left, 4);
}

TEST(ChargenPresets, OtherHeritagesWhenNoVariantServesTheChosenOne) {
  CreationTables tables = fixture_tables();
  const Preset& mana = preset_named(EraId::Launch, "fourmana");
  EXPECT_EQ(heritages(mana), (std::vector<std::uint32_t>{2, 3}));
  // Heritage 3 is not in the tables, so only 2 fits.
  EXPECT_EQ(fit(mana, tables, 1, carry_over(false)), (Fit{OtherHeritages{{2}}}));
  tables.chargen.heritage_groups[3] = tables.chargen.heritage_groups.at(2);
  EXPECT_EQ(fit(mana, tables, 1, carry_over(false)), (Fit{OtherHeritages{{2, 3}}}));
  EXPECT_EQ(fit(mana, tables, 2, carry_over(false)), (Fit{Fits{24, 0}}));
  tables.chargen.heritage_groups[2].skill_credits = 10;
  tables.chargen.heritage_groups[3].skill_credits = 10;
  EXPECT_EQ(fit(mana, tables, 1, carry_over(false)), (Fit{Unavailable{}}));
}

TEST(ChargenPresets, VariantIsTheFirstForTheHeritage) {
  const Preset& fighter = preset_named(EraId::Launch, "fighter");
  ASSERT_EQ(fighter.variants.size(), 3U);
  const Variant* aluvian = variant(fighter, 1);
  ASSERT_EQ(aluvian, &fighter.variants[2]);
  EXPECT_EQ(aluvian->specialized, std::vector<std::uint32_t>{4});
  EXPECT_EQ(aluvian->attributes, (std::array<std::int32_t, 6>{60, 20, 100, 90, 30, 30}));
  EXPECT_EQ(variant(fighter, 4), nullptr);
  EXPECT_EQ(variant(preset_named(EraId::Launch, "sword"), 77),
            &preset_named(EraId::Launch, "sword").variants[0]);
}

TEST(ChargenPresets, CreditsUsedPricesEachSkillOnce) {
  CreationTables tables = fixture_tables();
  const std::vector<std::uint32_t> specialized{6};
  const std::vector<std::uint32_t> trained{6, 21};
  EXPECT_EQ(credits_used(tables.chargen, tables.skills, 1, specialized, trained),
            (std::pair<bool, std::uint32_t>{true, 12}));
  // The heritage's own price: the dagger is free to train and costs 4 to specialise.
  EXPECT_EQ(credits_used(tables.chargen, tables.skills, 1, std::vector<std::uint32_t>{4}, {}),
            (std::pair<bool, std::uint32_t>{true, 4}));
  // A skill the table lacks stops the sum where it stands.
  EXPECT_EQ(credits_used(tables.chargen, tables.skills, 1, specialized,
                         std::vector<std::uint32_t>{21, 60, 22}),
            (std::pair<bool, std::uint32_t>{false, 12}));
  tables.skills.skills[22].trained_cost = 999;
  EXPECT_EQ(credits_used(tables.chargen, tables.skills, 1, {}, std::vector<std::uint32_t>{21, 22}),
            (std::pair<bool, std::uint32_t>{false, 4}));
}

TEST(ChargenPresets, ApplyPresetSetsTheBuildExactly) {
  const CreationTables tables = fixture_tables();
  const Preset& sword = preset_named(EraId::Launch, "sword");
  CharGenState state = chosen(tables, 1, 1);
  state.rng = CharGenRng::seeded(2024, 7);
  state.begin_creation(tables, true, false);
  state.choose_heritage(tables, 1);
  state.choose_gender(tables, 1);
  state.attribute_locks[2] = true;
  ASSERT_TRUE(state.apply_preset(tables, sword));
  EXPECT_EQ(state.template_, -1);
  EXPECT_EQ(state.attribute_locks, (std::array<bool, 6>{}));
  // Wire order 100, 10, 100, 100, 10, 10.
  EXPECT_EQ(state.attributes, (std::array<std::int32_t, 6>{100, 10, 100, 100, 10, 10}));
  for (std::uint32_t skill = 1; skill <= 54; ++skill) {
    std::uint8_t expected = kUntrained;
    if (skill == 11 || skill == 6) {
      expected = kSpecialized;
    } else if (skill == 21 || skill == 32 || skill == 4) {
      expected = kTrained;  // the dagger comes trained with the heritage
    } else if (skill == 19) {
      expected = kSpecialized;  // free for the heritage
    }
    EXPECT_EQ(state.skill_levels[skill], expected) << "skill " << skill;
  }
  EXPECT_EQ(state.skill_credits_left, 0);
  ASSERT_TRUE(state.preset_snapshot);
  EXPECT_EQ(state.preset_snapshot->attributes,
            (std::array<std::int32_t, 6>{100, 10, 100, 100, 10, 10}));
  EXPECT_EQ(state.result_for_server(tables).template_num, 0);
}

TEST(ChargenPresets, ApplyPresetRefusesWithoutGenderOrFit) {
  const CreationTables tables = fixture_tables();
  const Preset& sword = preset_named(EraId::Launch, "sword");
  CharGenState state = chosen(tables, 1, 0);
  state.gender = 0;
  const CharGenState before = state;
  EXPECT_FALSE(state.apply_preset(tables, sword));
  EXPECT_EQ(state.get_char_gen_result(), before.get_char_gen_result());
  EXPECT_EQ(state.preset, nullptr);
  // No variant for the heritage.
  CharGenState aluvian = chosen(tables, 1, 1);
  EXPECT_FALSE(aluvian.apply_preset(tables, preset_named(EraId::Launch, "fourmana")));
  // A heritage change that makes the preset inapplicable detaches it.
  CreationTables poorer = tables;
  poorer.chargen.heritage_groups[2].skill_credits = 2;
  CharGenState moving = chosen(poorer, 1, 1);
  ASSERT_TRUE(moving.apply_preset(poorer, sword));
  ASSERT_TRUE(moving.choose_heritage(poorer, 2));
  EXPECT_EQ(moving.preset, nullptr);
  EXPECT_FALSE(moving.preset_snapshot);
}

TEST(ChargenPresets, StartValueReadsTheAttributesInWireOrder) {
  const CreationTables tables = fixture_tables();
  // The fixture's skills use (Coordination + Focus) / 3; Coordination is third in wire order.
  const std::array<std::int32_t, 6> attributes{10, 10, 100, 70, 50, 90};
  EXPECT_EQ(start_value(tables.skills, 6, kUntrained, attributes), 50);
  EXPECT_EQ(start_value(tables.skills, 6, kTrained, attributes), 55);
  EXPECT_EQ(start_value(tables.skills, 6, kSpecialized, attributes), 60);
  const std::array<std::int32_t, 6> negative{10, 10, -30, 70, 30, 90};
  EXPECT_EQ(start_value(tables.skills, 6, kUntrained, negative), 10);
}

}  // namespace
}  // namespace ostrel::chargen

namespace ostrel::chargen {
namespace {

TEST(ChargenPresets, EraChangeAppliesTheAttachedPresetAgain) {
  const CreationTables tables = fixture_tables();
  const Preset& sword = preset_named(EraId::Launch, "sword");
  CharGenState state = chosen(tables, 1, 1);
  ASSERT_TRUE(state.apply_preset(tables, sword));
  std::vector<std::uint32_t> era;
  for (std::uint32_t skill = 1; skill <= 54; ++skill) {
    if (skill != 11) {
      era.push_back(skill);
    }
  }
  state.set_era_skills(tables, era);
  EXPECT_EQ(state.preset, &sword);
  EXPECT_EQ(state.skill_levels[11], kUnusable);  // no longer in the world's era
  EXPECT_EQ(state.skill_levels[6], kSpecialized);
  EXPECT_EQ(state.skill_credits_left, 8);
  // Without a preset a chosen template is applied again.
  state.choose_template(tables, 2);
  state.set_era_skills(tables, std::nullopt);
  EXPECT_EQ(state.skill_levels[11], kSpecialized);
}

}  // namespace
}  // namespace ostrel::chargen
