#include <ostrel/rules/enchant.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::rules {
namespace {

using namespace enchant_kind;

Enchantment make(std::uint32_t id, std::uint16_t category, std::int32_t power, double start,
                 std::uint32_t kind, std::uint32_t key, float value, double duration = 60) {
  Enchantment e;
  e.id = id;
  e.spell_category = category;
  e.power_level = power;
  e.start_time = start;
  e.duration = duration;
  e.smod = StatMod{kind, key, value};
  return e;
}

Classification by_id(std::uint32_t id) {
  if (id % 3 == 0)
    return Classification::Harmful;
  if (id % 3 == 1)
    return Classification::Beneficial;
  return Classification::Neither;
}

TEST(EnchantmentRegistry, UpdateNeedsAnOddNumberOfListBits) {
  struct Case {
    std::uint32_t kind;
    bool taken;
    std::size_t mult, add, cooldown;
  };
  const Case cases[] = {
      {kMultiplicative, true, 1, 0, 0},
      {kAdditive, true, 0, 1, 0},
      {kCooldown, true, 0, 0, 1},
      {kMultiplicative | kAdditive, false, 0, 0, 0},
      {kMultiplicative | kAdditive | kCooldown, true, 0, 0, 1},
      {kAttribute, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EnchantmentRegistry r;
    EXPECT_EQ(r.update_enchantment(make(1, 1, 1, 0, c.kind | kAttribute, 1, 1)), c.taken) << c.kind;
    EXPECT_EQ(r.mult_list.size(), c.mult);
    EXPECT_EQ(r.add_list.size(), c.add);
    EXPECT_EQ(r.cooldown_list.size(), c.cooldown);
  }
}

TEST(EnchantmentRegistry, VitaeUpdateStillNeedsOneListBit) {
  EnchantmentRegistry r;
  EXPECT_FALSE(r.update_enchantment(make(666, 0, 0, 0, kVitae, 0, 0.9F)));
  EXPECT_FALSE(r.vitae.has_value());
  EXPECT_TRUE(r.update_enchantment(make(666, 0, 0, 0, kVitae | kMultiplicative, 0, 0.9F)));
  ASSERT_TRUE(r.vitae.has_value());
  EXPECT_FLOAT_EQ(r.vitae_value(), 0.9F);
  EXPECT_TRUE(r.mult_list.empty());
}

TEST(EnchantmentRegistry, SameIdOverwritesAndNewIdsGoToTheFront) {
  EnchantmentRegistry r;
  r.update_enchantment(make(0x10001, 1, 1, 0, kAdditive, 1, 5));
  r.update_enchantment(make(0x10002, 1, 1, 0, kAdditive, 1, 6));
  ASSERT_EQ(r.add_list.size(), 2U);
  EXPECT_EQ(r.add_list[0].id, 0x10002U);
  r.update_enchantment(make(0x10001, 1, 1, 5, kAdditive, 1, 7));
  ASSERT_EQ(r.add_list.size(), 2U);
  EXPECT_EQ(r.add_list[1].smod.value, 7.0F);
}

TEST(EnchantmentRegistry, PermanentUpdateReplacesTheTimedEntryOfTheSameSpell) {
  EnchantmentRegistry r;
  r.update_enchantment(make(0x20010, 1, 1, 0, kAdditive, 1, 5, 60));
  r.update_enchantment(make(0x30010, 1, 1, 0, kAdditive, 1, 8, -1));
  ASSERT_EQ(r.add_list.size(), 1U);
  EXPECT_EQ(r.add_list[0].id, 0x30010U);
  EXPECT_EQ(r.add_list[0].duration, -1);
  // A timed update of the same spell is a second entry.
  r.update_enchantment(make(0x40010, 1, 1, 0, kAdditive, 1, 8, 30));
  EXPECT_EQ(r.add_list.size(), 2U);
}

TEST(EnchantmentRegistry, CullKeepsTheStrongestOfEachCategory) {
  EnchantmentRegistry r;
  // Newest first: the later insert sits at the front of the list.
  r.add_list = {make(1, 7, 5, 10, kAttribute | kAdditive, 1, 10),
                make(2, 7, 6, 0, kAttribute | kAdditive, 1, 20),
                make(3, 8, 1, 0, kAttribute | kAdditive, 2, 30),
                make(4, 9, 1, 0, kAttribute | kAdditive | kMultipleStat, 99, 40)};
  const std::vector<Enchantment> culled = r.cull(kAttribute, 1);
  ASSERT_EQ(culled.size(), 2U);
  EXPECT_EQ(culled[0].id, 2U);
  EXPECT_EQ(culled[1].id, 4U);
}

TEST(EnchantmentRegistry, CullOnEqualPowerKeepsTheLaterStartAndOnTiesTheLaterMet) {
  EnchantmentRegistry r;
  r.mult_list = {make(1, 7, 5, 20, kSkill | kMultiplicative, 6, 1.1F),
                 make(2, 7, 5, 10, kSkill | kMultiplicative, 6, 1.2F)};
  r.add_list = {make(3, 9, 5, 10, kSkill | kAdditive, 6, 1),
                make(4, 9, 5, 10, kSkill | kAdditive, 6, 2)};
  const std::vector<Enchantment> culled = r.cull(kSkill, 6);
  ASSERT_EQ(culled.size(), 2U);
  EXPECT_EQ(culled[0].id, 1U);
  EXPECT_EQ(culled[1].id, 4U);
}

TEST(EnchantmentRegistry, CullReachesAttackAndDefenseSkillGroups) {
  EnchantmentRegistry r;
  r.add_list = {make(1, 1, 1, 0, kSkill | kAdditive | kAttackSkills, 0, 1),
                make(2, 2, 1, 0, kSkill | kAdditive | kDefenseSkills, 0, 1)};
  EXPECT_EQ(r.cull(kSkill, 34).size(), 1U);
  EXPECT_EQ(r.cull(kSkill, 48).size(), 1U);
  EXPECT_EQ(r.cull(kSkill, 15).size(), 1U);
  EXPECT_EQ(r.cull(kSkill, 24).size(), 0U);
  EXPECT_EQ(r.cull(kAttribute, 34).size(), 0U);
}

TEST(EnchantmentRegistry, AttributesAndVitalsHaveAFloor) {
  EnchantmentRegistry r;
  r.add_list = {make(1, 1, 1, 0, kAttribute | kAttribute2nd | kAdditive | kMultipleStat, 0, -1000)};
  EXPECT_EQ(r.enchant_attribute(1, 8), 1);
  EXPECT_EQ(r.enchant_attribute(1, 50), 10);
  EXPECT_EQ(r.enchant_attribute_2nd(2, 3), 1);
  EXPECT_EQ(r.enchant_attribute_2nd(2, 40), 5);
  EnchantmentRegistry none;
  EXPECT_EQ(none.enchant_attribute(1, 8), 8);
  EXPECT_EQ(none.enchant_attribute(1, 100), 100);
}

TEST(EnchantmentRegistry, AttributeRoundsAndOverflowsToTheMinimum) {
  EnchantmentRegistry r;
  r.mult_list = {make(1, 1, 1, 0, kAttribute | kMultiplicative, 1, 1.25F)};
  EXPECT_EQ(r.enchant_attribute(1, 50), 63);  // 62.5 + 0.5
  r.mult_list = {make(1, 1, 1, 0, kAttribute | kMultiplicative, 1, 1e10F)};
  EXPECT_EQ(r.enchant_attribute(1, 100), std::numeric_limits<std::int32_t>::min());
}

TEST(EnchantmentRegistry, SkillUnderVitae) {
  EnchantmentRegistry r;
  r.update_enchantment(make(666, 0, 0, 0, kVitae | kMultiplicative, 0, 0.9F));
  EXPECT_EQ(r.enchant_skill(24, 100), 90);
  r.add_list = {make(2, 1, 1, 0, kSkill | kAdditive, 24, -95)};
  EXPECT_EQ(r.enchant_skill(24, 100), 0);  // -5 is at most 0.5
}

TEST(EnchantmentRegistry, EnchantIntTruncatesOrRounds) {
  EnchantmentRegistry r;
  r.add_list = {make(1, 1, 1, 0, kInt | kAdditive, 19, 2.6F)};
  EXPECT_EQ(r.enchant_int(19, 10, true, true), 12);
  EXPECT_EQ(r.enchant_int(19, 10, false, true), 13);
  EXPECT_EQ(r.enchant_int(19, -10, false, true), 0);
  EXPECT_EQ(r.enchant_int(19, -10, true, true), -7);
  EXPECT_EQ(r.enchant_int(19, -10, true, false), -10);
  EXPECT_EQ(r.enchant_int(20, 10, false, true), 10);
}

TEST(EnchantmentRegistry, CountsFollowTheClassifier) {
  EnchantmentRegistry r;
  EXPECT_TRUE(r.update_enchantment_counted(make(1, 1, 1, 0, kAdditive, 1, 1), by_id));
  EXPECT_TRUE(r.update_enchantment_counted(make(3, 2, 1, 0, kAdditive, 1, 1), by_id));
  EXPECT_TRUE(r.update_enchantment_counted(make(2, 3, 1, 0, kAdditive, 1, 1), by_id));
  // An overwrite does not grow the lists and counts nothing.
  EXPECT_TRUE(r.update_enchantment_counted(make(1, 1, 1, 5, kAdditive, 1, 1), by_id));
  // Cooldown ids are never counted.
  EXPECT_TRUE(r.update_enchantment_counted(make(0x8001, 4, 1, 0, kAdditive, 1, 1), by_id));
  EXPECT_EQ(r.helpful_count, 1U);
  EXPECT_EQ(r.harmful_count, 1U);

  EXPECT_TRUE(r.remove_enchantment_counted(3, by_id));
  EXPECT_EQ(r.harmful_count, 0U);
  EXPECT_TRUE(r.remove_enchantment_counted(0x8001, by_id));
  EXPECT_FALSE(r.remove_enchantment_counted(77, by_id));
  EXPECT_EQ(r.helpful_count, 1U);

  r.helpful_count = 0;
  r.count_spells_in_lists(by_id);
  EXPECT_EQ(r.helpful_count, 1U);
}

TEST(EnchantmentRegistry, RemovingCooldownOrVitaeLeavesCounts) {
  EnchantmentRegistry r;
  r.update_enchantment(make(1, 0, 0, 0, kVitae | kMultiplicative, 0, 0.9F));
  r.update_enchantment(make(0x8004, 0, 0, 0, kCooldown, 0, 0));
  r.helpful_count = 5;
  EXPECT_TRUE(r.remove_enchantment_counted(1, by_id));
  EXPECT_FALSE(r.vitae.has_value());
  EXPECT_EQ(r.helpful_count, 5U);
  EXPECT_TRUE(r.remove_enchantment_counted(0x8004, by_id));
  EXPECT_TRUE(r.cooldown_list.empty());
  EXPECT_EQ(r.helpful_count, 5U);
}

TEST(EnchantmentRegistry, PurgeKeepsPermanentAndPurgeBadKeepsBeneficial) {
  EnchantmentRegistry r;
  r.add_list = {make(1, 1, 1, 0, kAdditive, 1, 1, -1),
                make(2, 2, 1, 0, kAdditive | kBeneficial, 1, 1), make(3, 3, 1, 0, kAdditive, 1, 1)};
  EnchantmentRegistry bad = r;
  EXPECT_TRUE(bad.purge_bad_enchantments(by_id));
  ASSERT_EQ(bad.add_list.size(), 2U);
  EXPECT_EQ(bad.add_list[1].id, 2U);
  EXPECT_TRUE(r.purge_enchantments(by_id));
  ASSERT_EQ(r.add_list.size(), 1U);
  EXPECT_EQ(r.add_list[0].id, 1U);
  EXPECT_FALSE(r.purge_enchantments(by_id));
}

TEST(EnchantmentRegistry, CooldownQueries) {
  EnchantmentRegistry r;
  r.cooldown_list = {make(0x18005, 0, 0, 100, kCooldown, 0, 0, 30)};
  EXPECT_EQ(r.cooldown_held(0x8005, ServerTime{110}), 20.0);
  EXPECT_TRUE(r.cooldown_remaining(0x8005, ServerTime{110}));
  EXPECT_EQ(r.cooldown_held(0x8005, ServerTime{140}), -10.0);
  EXPECT_FALSE(r.cooldown_remaining(0x8005, ServerTime{140}));
  EXPECT_EQ(r.cooldown_held(0x8006, ServerTime{110}), std::nullopt);
}

TEST(EnchantmentRegistry, FromWireMakesTimesAbsolute) {
  protocol::EnchantmentRegistry wire;
  protocol::Enchantment e;
  e.id = 5;
  e.category_word = 0x20007;
  e.spell_set_id = 9;
  e.start_time = -10;
  e.last_time_degraded = -4;
  wire.additive = std::vector{e};
  wire.vitae = e;
  const EnchantmentRegistry r = EnchantmentRegistry::from_wire(wire, ServerTime{1000});
  ASSERT_EQ(r.add_list.size(), 1U);
  EXPECT_EQ(r.add_list[0].spell_category, 7);
  EXPECT_EQ(r.add_list[0].start_time, 990);
  EXPECT_EQ(r.add_list[0].last_time_degraded, 996);
  EXPECT_EQ(r.add_list[0].spell_set_id, 9U);
  EXPECT_TRUE(r.mult_list.empty());
  ASSERT_TRUE(r.vitae.has_value());
  EXPECT_EQ(r.vitae->start_time, 990);
}

TEST(Enchantment, BeatsOn) {
  const Enchantment strong = make(100, 1, 6, 0, kAdditive, 1, 1);
  const Enchantment weak = make(101, 1, 5, 50, kAdditive, 1, 1);
  EXPECT_TRUE(strong.beats_on(weak, std::nullopt));
  EXPECT_FALSE(weak.beats_on(strong, std::nullopt));

  const Enchantment a = make(100, 1, 5, 10, kAdditive, 1, 1);
  const Enchantment b = make(200, 1, 5, 10, kAdditive, 1, 1);
  EXPECT_FALSE(a.beats_on(b, std::nullopt));
  EXPECT_FALSE(b.beats_on(a, std::nullopt));

  const Enchantment aura = make(4395, 1, 5, 0, kAdditive, 1, 1);
  const Enchantment later = make(300, 1, 5, 99, kAdditive, 1, 1);
  const std::set<std::uint32_t> empty;
  EXPECT_TRUE(aura.beats_on(later, empty));
  EXPECT_FALSE(later.beats_on(aura, empty));
  EXPECT_TRUE(later.beats_on(a, empty));

  const std::set<std::uint32_t> sets{4800, 4900};
  const Enchantment in_low = make(4800, 1, 5, 50, kAdditive, 1, 1);
  const Enchantment in_high = make(4900, 1, 5, 10, kAdditive, 1, 1);
  EXPECT_TRUE(in_low.beats_on(later, sets));
  EXPECT_FALSE(later.beats_on(in_low, sets));
  EXPECT_TRUE(in_high.beats_on(in_low, sets));
  EXPECT_TRUE(later.beats_on(a, sets));
  const Enchantment in_low_later = make(0x10000 | 4800, 1, 5, 60, kAdditive, 1, 1);
  EXPECT_TRUE(in_low_later.beats_on(in_low, sets));
}

TEST(KceSetSpells, GathersTierSpellsFrom4730) {
  assets::SpellTable table;
  assets::SpellSet set;
  set.tiers[1] = {4729, 4730, 5000};
  set.tiers[2] = {5000, 6000};
  table.spellsets[3] = set;
  EXPECT_EQ(kce_set_spells(table), (std::set<std::uint32_t>{4730, 5000, 6000}));
}

}  // namespace
}  // namespace ostrel::rules
