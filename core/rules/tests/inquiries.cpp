#include <ostrel/rules/inquiries.hpp>

#include <gtest/gtest.h>

#include <map>

namespace ostrel::rules {
namespace {

using namespace enchant_kind;

// A character held in plain maps, the way a test wants to build one.
struct TestQualities {
  std::map<std::uint32_t, std::int32_t> ints;
  std::map<std::uint32_t, protocol::Skill> skills;
  std::map<std::uint32_t, protocol::Attribute> attributes;
  std::map<VitalPool, protocol::SecondaryAttribute> vitals;
  EnchantmentRegistry registry;

  std::optional<std::int32_t> int_property(std::uint32_t id) const {
    auto it = ints.find(id);
    return it == ints.end() ? std::nullopt : std::optional(it->second);
  }
  std::int32_t inq_int(std::uint32_t id) const { return int_property(id).value_or(0); }
  std::optional<protocol::Skill> skill(std::uint32_t id) const {
    auto it = skills.find(id);
    return it == skills.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<protocol::Attribute> attribute(std::uint32_t id) const {
    auto it = attributes.find(id);
    return it == attributes.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<protocol::SecondaryAttribute> attribute_2nd(VitalPool pool) const {
    auto it = vitals.find(pool);
    return it == vitals.end() ? std::nullopt : std::optional(it->second);
  }
  const EnchantmentRegistry& enchantments() const { return registry; }
};

static_assert(QualityRead<TestQualities>);

protocol::Attribute attr(std::uint32_t from_cp, std::uint32_t init) {
  return protocol::Attribute{from_cp, init, 0};
}

protocol::Skill skill_record(std::uint32_t sac, std::uint32_t init, std::uint16_t from_pp,
                             std::uint32_t pp = 0) {
  protocol::Skill s;
  s.sac = sac;
  s.init_level = init;
  s.level_from_pp = from_pp;
  s.pp = pp;
  return s;
}

Enchantment additive(std::uint32_t kind, std::uint32_t key, float value) {
  Enchantment e;
  e.id = 1;
  e.spell_category = 1;
  e.smod = StatMod{kind | kAdditive, key, value};
  return e;
}

assets::SkillFormula formula(std::uint32_t w, std::uint32_t x, std::uint32_t y, std::uint32_t z,
                             std::uint32_t a1, std::uint32_t a2) {
  return assets::SkillFormula{w, x, y, z, a1, a2};
}

TEST(FormulaValue, DividesInSinglePrecisionAndRounds) {
  EXPECT_EQ(formula_value(formula(0, 1, 1, 3, 4, 5), 100, 50), 50U);
  EXPECT_EQ(formula_value(formula(0, 1, 0, 2, 2, 0), 45, 0), 23U);  // 22.5 rounds up
  EXPECT_EQ(formula_value(formula(0, 1, 0, 2, 2, 0), 44, 0), 22U);
  EXPECT_EQ(formula_value(formula(0xFFFFFFFF, 0, 0, 1, 0, 0), 0, 0), 0x80000000U);
  // Wrapping numerator: 0xFFFFFFFF + 2 is 1.
  EXPECT_EQ(formula_value(formula(0xFFFFFFFF, 1, 0, 1, 1, 0), 2, 0), 1U);
  EXPECT_EQ(formula_value(formula(10, 1, 1, 0, 1, 2), 5, 5), std::nullopt);
}

TEST(InqAttribute, BaseRawAndEnchanted) {
  TestQualities q;
  q.attributes[1] = attr(10, 90);
  q.registry.add_list = {additive(kAttribute, 1, 10)};
  EXPECT_EQ(inq_attribute(q, 1, Reading::Raw), 100U);
  EXPECT_EQ(inq_attribute(q, 1, Reading::Enchanted), 110U);
  EXPECT_EQ(inq_attribute(q, 2, Reading::Enchanted), std::nullopt);
  EXPECT_EQ(inq_attribute(q, 0, Reading::Raw), std::nullopt);
  EXPECT_EQ(inq_attribute(q, 7, Reading::Raw), std::nullopt);
}

TEST(InqAttribute2nd, MaximumHealthAddsGearAndEnlightenment) {
  TestQualities q;
  q.attributes[2] = attr(100, 0);
  q.vitals[VitalPool::Health] = protocol::SecondaryAttribute{attr(5, 0), 40};
  assets::Attribute2ndTable table;
  table.health = formula(0, 1, 0, 2, 2, 0);
  EXPECT_EQ(inq_attribute_2nd(q, table, 1, Reading::Raw, nullptr), 55U);
  q.ints[int_property::kGearMaxHealth] = 10;
  q.ints[int_property::kEnlightenment] = 3;
  EXPECT_EQ(inq_attribute_2nd(q, table, 1, Reading::Raw, nullptr), 71U);
  q.ints[int_property::kEnlightenment] = 0;
  EXPECT_EQ(inq_attribute_2nd(q, table, 1, Reading::Raw, nullptr), 65U);
  q.ints[int_property::kEnlightenment] = -2;
  EXPECT_EQ(inq_attribute_2nd(q, table, 1, Reading::Raw, nullptr), 65U);
  EXPECT_EQ(inq_attribute_2nd(q, table, 2, Reading::Raw, nullptr), 40U);
  EXPECT_EQ(inq_attribute_2nd(q, table, 0, Reading::Raw, nullptr), std::nullopt);
  EXPECT_EQ(inq_attribute_2nd(q, table, 7, Reading::Raw, nullptr), std::nullopt);
}

TEST(InqAttribute2nd, CurrentWithoutPoolAndZeroDivisor) {
  TestQualities q;
  assets::Attribute2ndTable table;
  table.stamina = formula(0, 1, 0, 1, 2, 0);
  table.mana = formula(0, 1, 0, 0, 2, 0);
  EXPECT_EQ(inq_attribute_2nd(q, table, 4, Reading::Raw, nullptr), std::nullopt);
  q.vitals[VitalPool::Stamina] = protocol::SecondaryAttribute{attr(0, 0), 0};
  EXPECT_EQ(inq_attribute_2nd(q, table, 4, Reading::Raw, nullptr), 0U);
  q.vitals[VitalPool::Mana] = protocol::SecondaryAttribute{attr(5, 5), 7};
  EXPECT_EQ(inq_attribute_2nd(q, table, 5, Reading::Raw, nullptr), std::nullopt);
  // No endurance and no record: derived 0 and nothing to add.
  EXPECT_EQ(inq_attribute_2nd(TestQualities{}, table, 3, Reading::Raw, nullptr), std::nullopt);
}

TEST(InqAttribute2nd, VitaeOnlyThroughAFilterListingTheVital) {
  TestQualities q;
  q.attributes[2] = attr(100, 0);
  q.vitals[VitalPool::Health] = protocol::SecondaryAttribute{attr(5, 0), 40};
  q.ints[int_property::kGearMaxHealth] = 10;
  q.ints[int_property::kEnlightenment] = 3;
  Enchantment vitae = additive(kVitae, 0, 0.9F);
  vitae.smod.kind = kVitae | kMultiplicative;
  q.registry.update_enchantment(vitae);
  assets::Attribute2ndTable table;
  table.health = formula(0, 1, 0, 2, 2, 0);
  assets::QualityFilter filter;
  EXPECT_EQ(inq_attribute_2nd(q, table, 1, Reading::Enchanted, &filter), 71U);
  filter.attribute_lists[1] = {1};
  ASSERT_TRUE(filter.allows_attribute_2nd(1));
  EXPECT_EQ(inq_attribute_2nd(q, table, 1, Reading::Enchanted, &filter), 64U);  // 63.9
  EXPECT_EQ(inq_attribute_2nd(q, table, 1, Reading::Raw, &filter), 71U);
  EXPECT_EQ(inq_attribute_2nd(q, table, 1, Reading::Enchanted, nullptr), 71U);
}

class InqSkillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assets::SkillBase magic;
    magic.min_level = 1;
    magic.formula = formula(0, 1, 1, 3, 4, 5);
    magic.trained_cost = 6;
    table.skills[34] = magic;
    assets::SkillBase special = magic;
    special.min_level = 2;
    special.trained_cost = -4;
    table.skills[42] = special;
    q.attributes[4] = attr(100, 0);
    q.attributes[5] = attr(50, 0);
  }
  assets::SkillTable table;
  TestQualities q;
};

TEST_F(InqSkillTest, DerivedPlusRecordPlusBonuses) {
  q.skills[34] = skill_record(sac::kTrained, 5, 10);
  EXPECT_EQ(inq_skill(q, table, 34, Reading::Enchanted), 65U);
  q.ints[int_property::kEnlightenment] = 2;
  q.ints[int_property::kLumAugAllSkills] = 3;
  q.ints[int_property::kAugmentationSkilledMagic] = 1;
  q.ints[int_property::kAugmentationSkilledMelee] = 1;
  EXPECT_EQ(inq_skill(q, table, 34, Reading::Raw), 80U);
  q.ints[int_property::kAugmentationJackOfAllTrades] = 1;
  q.ints[int_property::kLumAugSkilledSpec] = 2;
  EXPECT_EQ(inq_skill(q, table, 34, Reading::Raw), 80U);
  EXPECT_EQ(inq_skill(q, table, 34, Reading::Enchanted), 85U);
  q.skills[34].sac = sac::kSpecialized;
  EXPECT_EQ(inq_skill(q, table, 34, Reading::Enchanted), 89U);
  q.registry.add_list = {additive(kSkill, 34, 7)};
  EXPECT_EQ(inq_skill(q, table, 34, Reading::Enchanted), 96U);
}

TEST_F(InqSkillTest, AbsentSkillCountsAsUntrained) {
  q.ints[int_property::kLumAugAllSkills] = 3;
  // min_level 1: untrained passes and takes the attribute part.
  EXPECT_EQ(inq_skill(q, table, 34, Reading::Enchanted), 53U);
  // min_level 2: no attribute part.
  EXPECT_EQ(inq_skill(q, table, 42, Reading::Enchanted), 3U);
  q.ints[int_property::kLumAugAllSkills] = -3;
  EXPECT_EQ(inq_skill(q, table, 42, Reading::Enchanted), 0U);
  EXPECT_EQ(inq_skill(q, table, 99, Reading::Enchanted), std::nullopt);
}

TEST_F(InqSkillTest, UnusableClassNeverPassesTheGate) {
  q.skills[34] = skill_record(sac::kUnusable, 5, 10);
  EXPECT_EQ(inq_skill(q, table, 34, Reading::Raw), 15U);
  q.skills[34].sac = 9;
  EXPECT_EQ(inq_skill(q, table, 34, Reading::Raw), 15U);
}

TEST_F(InqSkillTest, SkillCostToRaise) {
  assets::XpTable xp;
  xp.trained_xp = {0, 10, 30, 60};
  xp.specialized_xp = {0, 20};
  q.skills[34] = skill_record(sac::kTrained, 0, 1, 15);
  EXPECT_EQ(skill_cost_to_raise(q, table, xp, 34), 15U);
  q.skills[34].pp = 40;
  EXPECT_EQ(skill_cost_to_raise(q, table, xp, 34), 0U);
  q.skills[34].level_from_pp = 3;
  EXPECT_EQ(skill_cost_to_raise(q, table, xp, 34), 0U);
  q.skills[34] = skill_record(sac::kSpecialized, 0, 0, 5);
  EXPECT_EQ(skill_cost_to_raise(q, table, xp, 34), 15U);
  q.skills[34].sac = sac::kUntrained;
  EXPECT_EQ(skill_cost_to_raise(q, table, xp, 34), 6U);  // credits
  EXPECT_EQ(skill_cost_to_raise(q, table, xp, 42), 0U);
  EXPECT_EQ(skill_cost_to_raise(q, table, xp, 99), 0U);
  xp.trained_xp.clear();
  q.skills[34] = skill_record(sac::kTrained, 0, 0, 0);
  EXPECT_EQ(skill_cost_to_raise(q, table, xp, 34), 0U);
}

TEST(EncumbranceCapacity, AugmentationsAndBounds) {
  primitives::WorldRules rules;
  struct Case {
    std::int32_t strength, augmentations, bonus, capacity;
  };
  const Case cases[] = {
      {10, 0, 0, 1500},
      {10, 1, 0, 1800},
      {10, 5, 0, 3000},
      {10, 7, 0, 3000},
      {10, -1, 0, 1500},
      {100, 0, 40, 21000},
      {-50, 0, 0, 0},
      {10, 0, -10, 0},
      {std::numeric_limits<std::int32_t>::max(), 0, 40, std::numeric_limits<std::int32_t>::max()},
  };
  for (const Case& c : cases) {
    rules.burden_strength_bonus = c.bonus;
    EXPECT_EQ(encumbrance_capacity_in(c.strength, c.augmentations, rules), c.capacity)
        << c.strength << " " << c.augmentations;
  }
}

TEST(InqLoad, StrengthTenWithoutRecordAndNoCapacity) {
  primitives::WorldRules rules;
  TestQualities q;
  q.ints[int_property::kEncumbranceVal] = 750;
  EXPECT_EQ(inq_load_in(q, rules), 0.5F);
  q.ints[int_property::kEncumbranceVal] = -1;
  EXPECT_EQ(inq_load_in(q, rules), 0.0F);
  rules.burden_strength_bonus = -100;
  q.attributes[1] = attr(50, 0);
  EXPECT_EQ(inq_load_in(q, rules), 3.0F);
  q.registry.add_list = {additive(kAttribute, 1, 100)};
  q.ints[int_property::kEncumbranceVal] = 750;
  // Strength 150 with the bonus is 50: capacity 7500.
  EXPECT_EQ(inq_load_in(q, rules), 0.1F);
}

TEST(InqRunRate, CapFromEightHundredAndStaminaZero) {
  assets::SkillTable table;
  assets::SkillBase run;
  run.formula = formula(0, 0, 0, 1, 0, 0);
  table.skills[24] = run;
  primitives::WorldRules rules;
  TestQualities q;
  EXPECT_EQ(inq_run_rate_in(q, table, nullptr, rules), std::nullopt);
  q.vitals[VitalPool::Stamina] = protocol::SecondaryAttribute{attr(0, 0), 100};
  q.skills[24] = skill_record(sac::kTrained, 800, 0);
  EXPECT_EQ(inq_run_rate_in(q, table, nullptr, rules), 4.5F);
  q.skills[24].init_level = 801;
  EXPECT_EQ(inq_run_rate_in(q, table, nullptr, rules), 4.5F);
  q.skills[24].init_level = 5000;
  EXPECT_EQ(inq_run_rate_in(q, table, nullptr, rules), 4.5F);
  q.skills[24].init_level = 799;
  EXPECT_NEAR(*inq_run_rate_in(q, table, nullptr, rules), 3.2F, 0.001F);
  q.skills[24].init_level = 200;
  EXPECT_EQ(inq_run_rate_in(q, table, nullptr, rules), 2.375F);  // (5.5 + 4) / 4
  rules.run_scale = 1.5F;
  q.vitals[VitalPool::Stamina].current_level = 0;
  EXPECT_EQ(inq_run_rate_in(q, table, nullptr, rules), 4.0F / 1.5F * 0.25F);
  rules.run_scale = 1.0F;
  q.vitals[VitalPool::Stamina].current_level = 100;
  q.ints[int_property::kEncumbranceVal] = 3000;  // load 2 stops running
  EXPECT_EQ(inq_run_rate_in(q, table, nullptr, rules), 1.0F);
  q.ints[int_property::kEncumbranceVal] = 2250;  // load 1.5 halves the skill part
  EXPECT_EQ(inq_run_rate_in(q, table, nullptr, rules), 1.6875F);
  table.skills.clear();
  EXPECT_EQ(inq_run_rate_in(q, table, nullptr, rules), std::nullopt);
}

TEST(AttributeRaise, TenRanksStopAtTheLastRank) {
  assets::XpTable xp;
  for (std::uint32_t i = 0; i < 20; ++i) {
    xp.attribute_xp.push_back(i * 100);
    xp.vital_xp.push_back(i * 7);
  }
  EXPECT_EQ(attribute_raise_10_count(xp, 5, RaiseList::Attribute), 10U);
  EXPECT_EQ(attribute_raise_10_count(xp, 16, RaiseList::Attribute), 3U);
  EXPECT_EQ(attribute_raise_10_count(xp, 19, RaiseList::Attribute), 0U);
  EXPECT_EQ(attribute_cost_to_raise_10(xp, 5, 450, RaiseList::Attribute), 1050U);
  EXPECT_EQ(attribute_cost_to_raise_10(xp, 16, 1600, RaiseList::Attribute), 300U);
  EXPECT_EQ(attribute_cost_to_raise_10(xp, 16, 5000, RaiseList::Attribute), 0U);
  EXPECT_EQ(attribute_cost_to_raise_10(xp, 19, 0, RaiseList::Attribute), 0U);
  EXPECT_EQ(attribute_cost_to_raise_10(xp, 0, 0, RaiseList::Vital), 70U);
  EXPECT_EQ(attribute_raise_10_count(assets::XpTable{}, 0, RaiseList::Vital), 0U);
}

}  // namespace
}  // namespace ostrel::rules
