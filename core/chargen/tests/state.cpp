#include <ostrel/chargen/state.hpp>

#include "creation_fixture.hpp"

#include <gtest/gtest.h>

namespace ostrel::chargen {
namespace {

using test::fixture_tables;
using test::Lcg;

// A state with a chosen Aluvian male, built through the modern choose operations.
CharGenState aluvian_male(const CreationTables& tables) {
  CharGenState state = CharGenState::with_policy(false);
  state.reset(tables);
  EXPECT_TRUE(state.choose_heritage(tables, 1));
  EXPECT_TRUE(state.choose_gender(tables, 1));
  return state;
}

TEST(ChargenState, FreshDefaultStateResult) {
  const CharGenState state;
  const client_contract::CharGenResultData result = state.get_char_gen_result();
  EXPECT_EQ(result.heritage_group, 0U);
  EXPECT_EQ(result.gender, 0U);
  EXPECT_EQ(result.eyes_strip, 0);
  EXPECT_EQ(result.hair_style, 0);
  EXPECT_EQ(result.shirt_color, 0U);
  EXPECT_EQ(result.skin_shade, 0.0);
  EXPECT_EQ(result.template_num, -1);
  EXPECT_EQ(result.strength, 10);
  EXPECT_EQ(result.self_, 10);
  EXPECT_EQ(result.skill_advancement_classes, std::vector<std::int32_t>(55, 0));
  EXPECT_EQ(result.slot, 0);
  EXPECT_EQ(result.start_area, 0U);
  EXPECT_EQ(result.class_id, 0U);
  // Without a heritage nothing is fitted, so the server is sent "custom".
  EXPECT_EQ(state.result_for_server(fixture_tables()).template_num, -1);
}

TEST(ChargenState, SeededGeneratorsStartAsRan2AndTheClassicState) {
  CharGenRng rng = CharGenRng::seeded(0x12345678, 99);
  primitives::Ran2 reference = primitives::Ran2::from_seed(0x12345678);
  EXPECT_EQ(rng.ran2, reference);
  EXPECT_EQ(rng.roll(1, 4), primitives::roll_i32(reference, 1, 4));
  Lcg lcg{99};
  EXPECT_EQ(rng.classic_draw(), lcg.next());
  EXPECT_EQ(rng.shade(), lcg.next() / 32767.0);
  // The default state's generators are those of seed 1.
  EXPECT_EQ(CharGenState{}.rng, CharGenRng::seeded(1, 1));
}

TEST(ChargenState, PickDrawsAgainWhileItRepeatsTheCurrentChoice) {
  CharGenRng rng = CharGenRng::seeded(1, 5);
  Lcg lcg{5};
  // n of 0 keeps, n of 1 gives 0, neither draws.
  EXPECT_EQ(rng.pick(0, 7), 7);
  EXPECT_EQ(rng.pick(1, 7), 0);
  EXPECT_EQ(rng.classic, 5U);
  for (int round = 0; round < 50; ++round) {
    const std::int32_t cur = round % 3;
    std::int32_t expected = 0;
    do {
      expected = (3 * lcg.next()) / 32768;
    } while (expected == cur);
    EXPECT_EQ(rng.pick(3, cur), expected);
  }
  EXPECT_EQ(rng.classic, lcg.state);
}

TEST(ChargenState, BalancingLowersTheOthersRoundByRound) {
  CharGenState state;
  state.attribute_credits = 330;
  state.attributes = {100, 100, 10, 100, 10, 10};
  state.balance_next = 1;
  EXPECT_EQ(state.set_attribute_balanced(3, 100, true), 100);
  EXPECT_EQ(state.attributes, (std::array<std::int32_t, 6>{70, 70, 100, 70, 10, 10}));
  EXPECT_EQ(state.balance_next, 3U);
  EXPECT_EQ(state.attribute_credits_left, 0);
}

TEST(ChargenState, RaiseRefusedWhenTheOthersHoldNothingMore) {
  CharGenState state;
  state.attribute_credits = 60;  // six attributes at 10
  EXPECT_EQ(state.set_attribute_balanced(1, 50, true), 10);
  EXPECT_EQ(state.attributes[0], 10);
  // A locked attribute counts at its value: with Self locked at 20, 70 credits are spent.
  state.attribute_credits = 70;
  state.attributes[5] = 20;
  state.attribute_locks[5] = true;
  EXPECT_EQ(state.set_attribute_balanced(1, 50, true), 10);
  // Lowering is never refused.
  EXPECT_EQ(state.set_attribute_balanced(6, 10, false), 10);
  EXPECT_EQ(state.attribute_credits_left, 10);
  // Values are clamped to the bounds.
  state.attribute_credits = 1000;
  EXPECT_EQ(state.set_attribute_balanced(2, 500, false), 100);
  EXPECT_EQ(state.set_attribute_balanced(2, -5, false), 10);
}

TEST(ChargenState, BalancingThatFindsTooLittleLeavesCreditsNegative) {
  CharGenState state;
  state.attribute_credits = 100;
  state.attributes = {10, 10, 10, 10, 10, 10};
  state.attribute_locks[1] = true;
  state.attributes[1] = 60;
  EXPECT_EQ(state.set_attribute_balanced(1, 100, true), 100);
  EXPECT_EQ(state.attribute_credits_left, 100 - (100 + 60 + 40));
}

TEST(ChargenState, SkillClassesSpendAndRefundCredits) {
  const CreationTables tables = fixture_tables();
  CharGenState state = aluvian_male(tables);
  state.choose_template(tables, -1);
  state.reset_skill_levels(tables);
  EXPECT_EQ(state.skill_levels[4], kTrained);  // the heritage's free dagger
  EXPECT_EQ(state.skill_levels[19], kSpecialized);
  EXPECT_EQ(state.skill_levels[6], kUntrained);
  EXPECT_EQ(state.skill_levels[0], kUnusable);
  EXPECT_EQ(state.skill_credits_left, 24);

  state.set_skill_level(tables, 6, kTrained);
  EXPECT_EQ(state.skill_credits_left, 20);
  state.set_skill_level(tables, 6, kSpecialized);
  EXPECT_EQ(state.skill_credits_left, 16);
  state.set_skill_level(tables, 6, kUntrained);
  EXPECT_EQ(state.skill_credits_left, 24);

  state.skill_credits_left = 7;
  state.set_skill_level(tables, 11, kSpecialized);
  EXPECT_EQ(state.skill_levels[11], kUntrained);
  EXPECT_EQ(state.skill_credits_left, 7);
  // Past the last skill, class 0 and classes that do not exist are ignored.
  state.set_skill_level(tables, 55, kTrained);
  state.set_skill_level(tables, 11, kUnusable);
  state.set_skill_level(tables, 11, 4);
  EXPECT_EQ(state.skill_levels[11], kUntrained);
  EXPECT_EQ(state.skill_credits_left, 7);
}

TEST(ChargenState, EraSkillsHideSkillsOutsideTheEra) {
  const CreationTables tables = fixture_tables();
  CharGenState state = aluvian_male(tables);
  state.choose_template(tables, -1);
  state.set_era_skills(tables, std::vector<std::uint32_t>{4, 6, 21});
  EXPECT_EQ(state.skill_levels[6], kUntrained);
  EXPECT_EQ(state.skill_levels[11], kUnusable);
  state.set_skill_level(tables, 11, kTrained);
  EXPECT_EQ(state.skill_levels[11], kUnusable);
}

TEST(ChargenState, TemplateSetsAttributesAndSkills) {
  const CreationTables tables = fixture_tables();
  CharGenState state = aluvian_male(tables);
  ASSERT_TRUE(state.choose_template(tables, 1));
  // Wire order 30, 40, 100, 70, 30, 60: Coordination 100 and Quickness 70.
  EXPECT_EQ(state.attributes, (std::array<std::int32_t, 6>{30, 40, 70, 100, 30, 60}));
  EXPECT_EQ(state.attribute_credits_left, 0);
  EXPECT_EQ(state.skill_levels[3], kTrained);
  EXPECT_EQ(state.skill_levels[6], kTrained);
  EXPECT_EQ(state.skill_levels[21], kTrained);
  EXPECT_EQ(state.skill_levels[2], kSpecialized);
  EXPECT_EQ(state.skill_credits_left, 24 - 12 - 8);
}

TEST(ChargenState, GearColoursAreDealtIntoBuckets) {
  const CreationTables tables = fixture_tables();
  CharGenState state = aluvian_male(tables);
  state.clothing = tables.clothing;
  const GearColors colors = state.gear_colors(tables, GearKind::Shirt, 0);
  EXPECT_EQ(colors.colors, (std::vector<std::uint32_t>{3, 6, 1, 4, 2, 5}));
  EXPECT_EQ(colors.count, 6);
  EXPECT_EQ(colors.swatches, (std::vector<std::uint32_t>{0x0F000103, 0x0F000106, 0x0F000101,
                                                         0x0F000104, 0x0F000102, 0x0F000105}));
  // Only allowed colours are offered; a template without effects has swatch 0.
  const GearColors hat = state.gear_colors(tables, GearKind::Headgear, 1);
  EXPECT_EQ(hat.colors, std::vector<std::uint32_t>{2});
  EXPECT_EQ(hat.swatches, std::vector<std::uint32_t>{0});
  // A style past the list, none, or a missing table gives nothing.
  EXPECT_EQ(state.gear_colors(tables, GearKind::Shirt, 2), GearColors{});
  EXPECT_EQ(state.gear_colors(tables, GearKind::Shirt, -1), GearColors{});
  EXPECT_EQ(state.gear_colors(tables, GearKind::Footwear, 0), GearColors{});
}

TEST(ChargenState, ShirtColourIndexIsClampedToTheColoursOffered) {
  CreationTables tables = fixture_tables();
  // The second shirt is cut from the hat table, which offers a single colour.
  tables.chargen.heritage_groups[1].sexes[1].shirts[1] = test::gear(test::kHatTable);
  CharGenState state = aluvian_male(tables);
  state.clothing = tables.clothing;
  state.set_shirt_style(tables, 0);
  state.shirt_color = 5;
  state.set_shirt_style(tables, 0);
  EXPECT_EQ(state.shirt_color, 5);
  state.set_shirt_style(tables, 1);
  EXPECT_EQ(state.shirt_color, 0);
  EXPECT_EQ(state.shirt_color_count, 1);
  state.shirt_color = -1;
  state.set_shirt_style(tables, 0);
  EXPECT_EQ(state.shirt_color, 0);  // the modern policy clamps into range

  CharGenState classic = CharGenState::with_policy(true);
  classic.heritage = 1;
  classic.gender = 1;
  classic.clothing = tables.clothing;
  classic.shirt_color = -1;
  classic.set_shirt_style(tables, 0);
  EXPECT_EQ(classic.shirt_color, -1);
  classic.shirt_color = 4;
  classic.set_shirt_style(tables, 1);
  EXPECT_EQ(classic.shirt_color, 0);
  // Headgear is clamped into range whatever the policy.
  classic.headgear_color = -1;
  classic.set_headgear_style(tables, 1);
  EXPECT_EQ(classic.headgear_color, 0);
}

TEST(ChargenState, SetNameFormatsAndRefusesWhatCannotBeSent) {
  CharGenState state;
  EXPECT_TRUE(state.set_name("aldgar"));
  EXPECT_EQ(state.name, "Aldgar");
  EXPECT_FALSE(state.set_name(""));
  EXPECT_FALSE(state.set_name(std::string(33, 'a')));
  EXPECT_FALSE(state.set_name("Ald\xE2\x98\x83gar"));  // a snowman has no 8-bit form
  EXPECT_FALSE(state.set_name("Ald\xFFgar"));          // not UTF-8
  EXPECT_EQ(state.name, "Aldgar");
}

TEST(ChargenState, RandomTemplateNeverDrawsTheCustomEntry) {
  CreationTables tables = fixture_tables();
  CharGenState state = aluvian_male(tables);
  for (int i = 0; i < 40; ++i) {
    state.randomize_template(tables);
    EXPECT_GE(state.template_, 1);
    EXPECT_LE(state.template_, 2);
  }
  tables.chargen.heritage_groups[1].templates.resize(2);
  for (int i = 0; i < 5; ++i) {
    const std::uint32_t before = state.rng.classic;
    state.randomize_template(tables);
    EXPECT_EQ(state.template_, 1);
    EXPECT_EQ(state.rng.classic, before);  // no draw with exactly two
  }
}

TEST(ChargenState, HeadgearCanComeOutBareButShirtsCannot) {
  const CreationTables tables = fixture_tables();
  CharGenState state = aluvian_male(tables);
  state.clothing = tables.clothing;
  bool bare = false;
  for (int i = 0; i < 200; ++i) {
    state.randomize_headgear(tables, false);
    state.randomize_shirt(tables);
    EXPECT_GE(state.headgear_style, -1);
    EXPECT_LE(state.headgear_style, 1);
    EXPECT_GE(state.shirt_style, 0);
    bare = bare || state.headgear_style == -1;
  }
  EXPECT_TRUE(bare);
}

TEST(ChargenState, FitSendsTemplateZeroWhenNothingScoresEnough) {
  CreationTables tables = fixture_tables();
  auto& templates = tables.chargen.heritage_groups[1].templates;
  templates = {test::fixture_template({100, 100, 100, 10, 10, 10}, {6, 11}, {21}),
               test::fixture_template({10, 10, 10, 100, 100, 100}, {31, 32}, {33})};
  CharGenState state = aluvian_male(tables);
  state.choose_template(tables, -1);
  for (std::uint32_t id : kWireOrder) {
    state.set_attribute_balanced(id, 10, false);
  }
  EXPECT_EQ(state.result_for_server(tables).template_num, 0);
  EXPECT_EQ(state.template_, -1);  // the state itself stays custom

  // Matching the second template's attributes and skills picks it.
  for (std::uint32_t id : {3U, 5U, 6U}) {
    state.set_attribute_balanced(id, 100, false);
  }
  state.set_skill_level(tables, 31, kTrained);
  state.set_skill_level(tables, 32, kTrained);
  state.set_skill_level(tables, 33, kSpecialized);
  EXPECT_EQ(state.result_for_server(tables).template_num, 1);
}

TEST(ChargenState, LowerHeritageCreditsResetTheAttributes) {
  CreationTables tables = fixture_tables();
  tables.chargen.heritage_groups[2].attribute_credits = 120;
  CharGenState state = aluvian_male(tables);
  ASSERT_EQ(state.attribute_credits, 330);
  state.heritage = 2;
  state.constrain_all_by_heritage(tables);
  EXPECT_EQ(state.attribute_credits, 120);
  EXPECT_EQ(state.attributes, (std::array<std::int32_t, 6>{20, 20, 20, 20, 20, 20}));
}

TEST(ChargenState, ResetLeavesFiftiesAndNoCredits) {
  const CreationTables tables = fixture_tables();
  CharGenState state = aluvian_male(tables);
  state.reset(tables);
  EXPECT_EQ(state.attributes, (std::array<std::int32_t, 6>{50, 50, 50, 50, 50, 50}));
  EXPECT_EQ(state.attribute_credits_left, -300);
  EXPECT_EQ(state.heritage, 0U);
  EXPECT_EQ(state.shirt_style, -1);
  EXPECT_EQ(state.eyes_strip, -1);
  EXPECT_EQ(state.skin_shade, -1.0);
  EXPECT_EQ(state.start_area, -1);
  EXPECT_EQ(state.setup, kDefaultSetup);
}

TEST(ChargenState, SetupFollowsHeritageAndBaldHair) {
  const CreationTables tables = fixture_tables();
  CharGenState state = aluvian_male(tables);
  EXPECT_EQ(state.setup, (primitives::DataId{0x02000100}));
  EXPECT_TRUE(state.setup_changed);
  state.hair_style = 0;
  EXPECT_EQ(state.get_setup_id(tables), test::kMaleSetup);
  state.hair_style = 1;
  EXPECT_EQ(state.get_setup_id(tables), test::kBaldSetup);
  state.gender = 0;
  EXPECT_EQ(state.get_setup_id(tables), state.setup);
}

}  // namespace
}  // namespace ostrel::chargen

namespace ostrel::chargen {
namespace {

TEST(ChargenState, SkillSweepSpendsOnTheLowestIdsFirst) {
  const CreationTables tables = test::fixture_tables();
  CharGenState state = aluvian_male(tables);
  state.choose_template(tables, -1);
  // A range of 0 draws skill 0 every time, which cannot change, so only the sweep spends.
  state.randomize_skills_in_range(tables, 0);
  for (std::uint32_t skill = 1; skill <= 54; ++skill) {
    std::uint8_t expected = kUntrained;
    if (skill == 1 || skill == 2 || skill == 3 || skill == 5 || skill == 6) {
      expected = kTrained;
    } else if (skill == 4 || skill == 19) {
      expected = kSpecialized;  // the free dagger specialised for 4; Assess Person free
    }
    EXPECT_EQ(state.skill_levels[skill], expected) << "skill " << skill;
  }
  EXPECT_EQ(state.skill_credits_left, 0);
}

TEST(ChargenState, RandomSkillsNeverOverspend) {
  const CreationTables tables = test::fixture_tables();
  CharGenState state = aluvian_male(tables);
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    state.rng.classic = seed * 7919;
    state.randomize_skills_in_range(tables, 10);
    EXPECT_GE(state.skill_credits_left, 0);
    const std::vector<std::uint32_t> classes(state.skill_levels.begin(), state.skill_levels.end());
    EXPECT_EQ(state.skill_credits_left, 24 - static_cast<std::int32_t>(skill_credits_used(
                                                 &tables.chargen, &tables.skills, 1, classes)));
  }
  // Without a sex record nothing is drawn.
  CharGenState none;
  const std::uint32_t before = none.rng.classic;
  none.randomize_skills_in_range(tables, 55);
  EXPECT_EQ(none.rng.classic, before);
}

TEST(ChargenState, SixtyFourBitSeedSplitsIntoTheTwoGenerators) {
  EXPECT_EQ(CharGenRng::from_seed64(0x0000002A00000007ULL), CharGenRng::seeded(7, 42));
}

}  // namespace
}  // namespace ostrel::chargen
