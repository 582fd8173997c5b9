#include <ostrel/chargen/presets.hpp>
#include <ostrel/chargen/state.hpp>

#include "creation_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace ostrel::chargen {
namespace {

using test::fixture_tables;
using test::Lcg;

std::int32_t attribute_sum(const CharGenState& state) {
  return std::accumulate(state.attributes.begin(), state.attributes.end(), 0);
}

CharGenState started(const CreationTables& tables, bool classic, std::uint64_t seed) {
  CharGenState state = CharGenState::with_policy(classic);
  state.rng =
      CharGenRng::seeded(static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32));
  state.begin_creation(tables, true, false);
  return state;
}

TEST(ChargenPolicy, ModernCreationRollsHeritageAndGenderFromRan2) {
  const CreationTables tables = fixture_tables();
  for (std::uint64_t seed : {0x0000000100000007ULL, 0x1234567890ABCDEFULL, 42ULL}) {
    const CharGenState state = started(tables, false, seed);
    // The same rolls made on an independent generator: the heritage among those the tables
    // hold of 1 to 3, then the gender.
    primitives::Ran2 reference = primitives::Ran2::from_seed(static_cast<std::uint32_t>(seed));
    const std::int32_t heritage = primitives::roll_i32(reference, 1, 2);
    const std::int32_t gender = primitives::roll_i32(reference, 1, 2);
    EXPECT_EQ(state.heritage, static_cast<std::uint32_t>(heritage));
    EXPECT_EQ(state.gender, static_cast<std::uint32_t>(gender));
    EXPECT_EQ(state.rng.ran2, reference);
    EXPECT_TRUE(state.heritage_chosen && state.gender_chosen && state.appearance_chosen);
    EXPECT_EQ(state.clothing, tables.clothing);
    // The same seed makes the same character.
    EXPECT_EQ(state.get_char_gen_result(), started(tables, false, seed).get_char_gen_result());
  }
}

// The whole creation as the screen drives it, ending in what the server is sent.
TEST(ChargenPolicy, WholeModernCreationToTheServerResult) {
  const CreationTables tables = fixture_tables();
  CharGenState state = started(tables, false, 0xDEADBEEF00C0FFEEULL);

  ASSERT_TRUE(state.choose_heritage(tables, 1));
  ASSERT_TRUE(state.choose_gender(tables, 1));
  EXPECT_FALSE(state.choose_gender(tables, 3));
  EXPECT_FALSE(state.choose_heritage(tables, 7));
  EXPECT_EQ(state.sex(tables), &tables.chargen.heritage_groups.at(1).sexes.at(1));

  state.randomize_page(tables, 3, false);  // appearance
  state.randomize_page(tables, 4, false);  // clothing
  ASSERT_TRUE(state.choose_template(tables, 2));
  state.randomize_page(tables, 5, false);  // attributes
  EXPECT_EQ(attribute_sum(state), 330);
  EXPECT_EQ(state.attribute_credits_left, 0);
  state.set_skill_level(tables, 31, kTrained);
  ASSERT_TRUE(state.set_name("aldgar"));
  state.slot = 2;

  const client_contract::CharGenResultData result = state.result_for_server(tables);
  EXPECT_EQ(result.heritage_group, 1U);
  EXPECT_EQ(result.gender, 1U);
  EXPECT_EQ(result.template_num, 2);
  EXPECT_EQ(result.name, "Aldgar");
  EXPECT_EQ(result.slot, 2);
  EXPECT_EQ(result.strength + result.endurance + result.coordination + result.quickness +
                result.focus + result.self_,
            330);
  EXPECT_EQ(result.strength, state.attribute(1));
  EXPECT_EQ(result.coordination, state.attribute(4));
  EXPECT_EQ(result.quickness, state.attribute(3));
  ASSERT_EQ(result.skill_advancement_classes.size(), 55U);
  EXPECT_EQ(result.skill_advancement_classes[11], static_cast<std::int32_t>(kSpecialized));
  EXPECT_EQ(result.skill_advancement_classes[31], static_cast<std::int32_t>(kTrained));
  EXPECT_TRUE(result.start_area == 0U || result.start_area == 1U);
  // Shirt and trousers come from a table of six colours: what is sent is the palette
  // template at the chosen index.
  ASSERT_GE(state.shirt_style, 0);
  EXPECT_EQ(result.shirt_color, state.shirt_colors.at(static_cast<std::size_t>(state.shirt_color)));
  EXPECT_EQ(result.trousers_color,
            state.trousers_colors.at(static_cast<std::size_t>(state.trousers_color)));
  // The footwear's table is missing: no colours, and 0 is sent.
  EXPECT_EQ(result.footwear_color, 0U);
  EXPECT_GE(result.skin_shade, 0.0);
  EXPECT_LE(result.skin_shade, 1.0);
  EXPECT_EQ(result.is_admin, 0);
}

TEST(ChargenPolicy, ClassicCreationFillsEveryPage) {
  const CreationTables tables = fixture_tables();
  const CharGenState state = started(tables, true, 77);
  EXPECT_TRUE(state.heritage == 1 || state.heritage == 2);
  EXPECT_NE(state.gender, 0U);
  EXPECT_NE(state.sex(tables), nullptr);
  EXPECT_GE(state.template_, 1);
  EXPECT_EQ(attribute_sum(state), 330);
  EXPECT_GE(state.shirt_style, 0);
  EXPECT_GE(state.eyes_strip, 0);
  EXPECT_NE(state.classic_draw, 7);
  EXPECT_TRUE(state.heritage_chosen && state.gender_chosen && state.appearance_chosen);
  // The classic pages draw only from the classic generator.
  EXPECT_EQ(state.rng.ran2, primitives::Ran2::from_seed(77));
  EXPECT_EQ(state.get_char_gen_result(), started(tables, true, 77).get_char_gen_result());

  // Without `full` the clothing stays none and the pages stay open until the summary.
  CharGenState partial = CharGenState::with_policy(true);
  partial.begin_creation(tables, false, false);
  EXPECT_EQ(partial.shirt_style, -1);
  EXPECT_FALSE(partial.heritage_chosen);
  partial.prepare_summary(tables);
  EXPECT_TRUE(partial.heritage_chosen && partial.gender_chosen && partial.appearance_chosen);
  EXPECT_GE(partial.shirt_style, 0);
}

TEST(ChargenPolicy, ChooseTemplateMinusOneByPolicy) {
  const CreationTables tables = fixture_tables();
  CharGenState modern = started(tables, false, 5);
  modern.choose_heritage(tables, 1);
  modern.choose_gender(tables, 1);
  modern.choose_template(tables, 2);
  const auto attributes = modern.attributes;
  const auto skills = modern.skill_levels;
  EXPECT_TRUE(modern.choose_template(tables, -1));
  EXPECT_EQ(modern.template_, -1);
  EXPECT_EQ(modern.attributes, attributes);
  EXPECT_EQ(modern.skill_levels, skills);

  CharGenState classic = started(tables, true, 5);
  classic.choose_heritage(tables, 1);
  classic.choose_gender(tables, 1);
  EXPECT_TRUE(classic.choose_template(tables, -1));
  EXPECT_EQ(classic.template_, 0);
  EXPECT_EQ(classic.attributes, (std::array<std::int32_t, 6>{10, 10, 10, 10, 10, 10}));

  EXPECT_FALSE(modern.choose_template(tables, 3));  // the number of templates
  EXPECT_FALSE(modern.choose_template(tables, -2));
  EXPECT_EQ(modern.template_, -1);
}

TEST(ChargenPolicy, ChoosingATemplateDropsThePreset) {
  const CreationTables tables = fixture_tables();
  CharGenState state = started(tables, false, 11);
  state.choose_heritage(tables, 1);
  state.choose_gender(tables, 1);
  const Preset& sword = presets_for(primitives::EraId::Launch)[6];
  ASSERT_TRUE(state.apply_preset(tables, sword));
  EXPECT_EQ(state.preset, &sword);
  EXPECT_FALSE(state.preset_changed());
  state.set_skill_level(tables, 31, kTrained);
  EXPECT_FALSE(state.preset_changed());  // no credits were left: nothing changed
  state.set_attribute_balanced(5, 20, false);
  EXPECT_TRUE(state.preset_changed());
  // A heritage change keeps the preset when it still applies there.
  ASSERT_TRUE(state.choose_heritage(tables, 2));
  EXPECT_EQ(state.preset, &sword);
  state.choose_template(tables, 1);
  EXPECT_EQ(state.preset, nullptr);
  EXPECT_FALSE(state.preset_snapshot);
}

// The draws of one pass of the attribute page, from an independent copy of the generator.
std::array<std::pair<std::uint32_t, std::int32_t>, 6> deal(std::uint32_t state) {
  Lcg lcg{state};
  std::vector<std::uint32_t> pool{1, 2, 4, 3, 5, 6};
  std::array<std::pair<std::uint32_t, std::int32_t>, 6> out{};
  std::size_t next = 0;
  for (std::int32_t base : {25, 55, 85}) {
    const std::int32_t d = (lcg.next() * 15) >> 15;
    for (std::int32_t sign : {1, -1}) {
      const std::size_t at =
          static_cast<std::size_t>((lcg.next() * static_cast<std::int32_t>(pool.size())) >> 15);
      out[next++] = {pool[at], base + sign * d};
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  return out;
}

TEST(ChargenPolicy, AttributePageDealsThreePairs) {
  const CreationTables tables = fixture_tables();
  for (std::uint32_t seed : {1U, 2U, 0xFFFFFFFFU, 123456U}) {
    CharGenState state = started(tables, false, 3);
    state.choose_heritage(tables, 1);
    state.choose_gender(tables, 1);
    state.rng.classic = seed;
    state.randomize_page(tables, 5, false);
    for (const auto& [id, value] : deal(seed)) {
      EXPECT_EQ(state.attribute(id), value) << "seed " << seed << " attribute " << id;
    }
    EXPECT_EQ(state.attribute_credits_left, 0);
  }
}

TEST(ChargenPolicy, AttributePageLeavesLockedAttributes) {
  const CreationTables tables = fixture_tables();
  CharGenState state = started(tables, false, 3);
  state.choose_heritage(tables, 1);
  state.choose_gender(tables, 1);
  state.choose_template(tables, -1);
  state.set_attribute_balanced(1, 90, true);
  state.attribute_locks[0] = true;
  state.attribute_locks[5] = true;
  const std::int32_t strength = state.attribute(1);
  const std::int32_t self = state.attribute(6);
  state.randomize_attributes();
  EXPECT_EQ(state.attribute(1), strength);
  EXPECT_EQ(state.attribute(6), self);
  EXPECT_LE(attribute_sum(state), 330);
  for (std::uint32_t id : {2U, 3U, 4U, 5U}) {
    EXPECT_GE(state.attribute(id), 10);
    EXPECT_LE(state.attribute(id), 100);
  }
}

TEST(ChargenPolicy, LastPagesRandomiseTheStartArea) {
  const CreationTables tables = fixture_tables();
  CharGenState state = started(tables, false, 9);
  state.choose_heritage(tables, 1);
  state.choose_gender(tables, 1);
  for (std::uint32_t seed : {1U, 99U, 40000U, 0x80000000U}) {
    state.rng.classic = seed;
    Lcg lcg{seed};
    const std::int32_t index = (2 * lcg.next()) / 32768;
    state.randomize_page(tables, 9, false);
    EXPECT_EQ(state.start_area, index);  // the primary areas are 0 and 1
    EXPECT_EQ(state.rng.classic, lcg.state);
  }
}

CreationTables five_heritages(std::vector<std::uint32_t> order) {
  CreationTables tables = fixture_tables();
  for (std::uint32_t h : {3U, 4U, 5U}) {
    tables.chargen.heritage_groups[h] = tables.chargen.heritage_groups.at(2);
  }
  tables.chargen.heritage_order = std::move(order);
  return tables;
}

TEST(ChargenPolicy, ClassicRandomHeritagePrefersTheFirstThree) {
  struct Case {
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> allowed;
  };
  const Case cases[] = {{{4, 5}, {4, 5}}, {{1, 2, 3, 4}, {1, 2, 3}}, {{5, 3}, {3}}};
  for (const Case& c : cases) {
    const CreationTables tables = five_heritages(c.order);
    CharGenState state = CharGenState::with_policy(true);
    state.reset(tables);
    std::vector<std::uint32_t> seen;
    for (int i = 0; i < 60; ++i) {
      state.classic_random_heritage(tables);
      EXPECT_TRUE(std::find(c.allowed.begin(), c.allowed.end(), state.heritage) != c.allowed.end())
          << state.heritage;
      if (std::find(seen.begin(), seen.end(), state.heritage) == seen.end()) {
        seen.push_back(state.heritage);
      }
    }
    EXPECT_EQ(seen.size(), c.allowed.size());
  }
}

TEST(ChargenPolicy, SingleSexIsSetWithoutADraw) {
  const CreationTables tables = fixture_tables();
  CharGenState state = CharGenState::with_policy(false);
  state.reset(tables);
  state.set_heritage_group(tables, 2);
  state.gender = 0;
  const std::uint32_t before = state.rng.classic;
  state.classic_random_gender(tables);
  EXPECT_EQ(state.gender, 1U);
  EXPECT_EQ(state.rng.classic, before);
}

TEST(ChargenPolicy, SexKeysInTableOrder) {
  const CreationTables tables = fixture_tables();
  EXPECT_EQ(tables.sex_keys(1), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(tables.sex_keys(9).empty());
}

TEST(ChargenPolicy, FourBitRerollAlwaysChangesTheValue) {
  const CreationTables tables = fixture_tables();
  CharGenState state = started(tables, true, 1);
  for (int i = 0; i < 30; ++i) {
    const std::uint8_t before = state.classic_draw;
    state.four_bit_reroll(tables);
    EXPECT_NE(state.classic_draw, before);
    EXPECT_EQ(state.classic_draw, (state.rng.classic >> 27) & 15U);
  }
}

}  // namespace
}  // namespace ostrel::chargen
