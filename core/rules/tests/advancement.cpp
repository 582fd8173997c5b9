#include <ostrel/rules/advancement.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::rules {
namespace {

assets::XpTable levels(std::size_t count) {
  assets::XpTable table;
  for (std::uint64_t i = 0; i < count; ++i) {
    table.level_xp.push_back(i * i * 1000);
  }
  return table;
}

TEST(ExperienceHeader, IntoAndToNext) {
  const assets::XpTable table = levels(130);
  EXPECT_EQ(experience_header(table, 5000, 2, XpCap::Capped),
            (ExperienceHeader{5000, 1000, 4000, false}));
  // Level 126 shows nothing to the next level unless uncapped.
  EXPECT_EQ(experience_header(table, 126ULL * 126 * 1000, 126, XpCap::Capped),
            (ExperienceHeader{15876000, 0, 0, true}));
  EXPECT_EQ(experience_header(table, 126ULL * 126 * 1000, 126, XpCap::Uncapped),
            (ExperienceHeader{15876000, 0, 253000, false}));
  EXPECT_EQ(experience_header(table, 5'000'000'000ULL, 129, XpCap::Capped).total_shown,
            4294967295ULL);
  EXPECT_EQ(experience_header(table, 5'000'000'000ULL, 129, XpCap::Uncapped).total_shown,
            5'000'000'000ULL);
  // Past the table: all of it is into the level, nothing to the next.
  EXPECT_EQ(experience_header(levels(3), 9000, 5, XpCap::Capped),
            (ExperienceHeader{9000, 9000, 0, false}));
  EXPECT_EQ(experience_header(table, 500, -4, XpCap::Capped),
            (ExperienceHeader{500, 500, 500, false}));
}

TEST(ItemLevels, StylesBothWays) {
  EXPECT_EQ(item_level_to_total_xp(3, 1000, 10, 2), 7000U);
  EXPECT_EQ(item_total_xp_to_level(7000, 1000, 10, 2), 3);
  EXPECT_EQ(item_total_xp_to_level(6999, 1000, 10, 2), 2);
  EXPECT_EQ(item_level_to_total_xp(4, 1000, 10, 3), 10000U);
  EXPECT_EQ(item_total_xp_to_level(10000, 1000, 10, 3), 4);
  EXPECT_EQ(item_total_xp_to_level(9999, 1000, 10, 3), 3);
  EXPECT_EQ(item_level_to_total_xp(4, 1000, 10, 1), 4000U);
  EXPECT_EQ(item_total_xp_to_level(4999, 1000, 10, 1), 4);
  EXPECT_EQ(item_level_to_total_xp(1, 1000, 10, 2), 1000U);
  EXPECT_EQ(item_level_to_total_xp(0, 1000, 10, 1), 0U);
  EXPECT_EQ(item_level_to_total_xp(8, 1000, 5, 1), 5000U);
  EXPECT_EQ(item_level_to_total_xp(3, 1000, 10, 9), 0U);
  EXPECT_EQ(item_total_xp_to_level(999, 1000, 10, 2), 0);
  EXPECT_EQ(item_total_xp_to_level(1'000'000, 1000, 5, 2), 5);
  EXPECT_EQ(item_total_xp_to_level(1'000'000, 0, 5, 3), 0);
  EXPECT_EQ(item_total_xp_to_level(1'000'000, 0, 5, 1), 0);
  EXPECT_EQ(item_total_xp_to_level(1'000'000, 1000, 5, 7), 0);
}

TEST(ItemLevels, HugeTotalsEndQuickly) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Doubling from 1 covers 64 levels of a 64-bit total.
  EXPECT_EQ(item_total_xp_to_level(max, 1, std::numeric_limits<std::int32_t>::max(), 2), 64);
  // Costs 1, 2, 3, ...: n(n+1)/2 <= 2^64 - 1 gives n = 6074000999.
  EXPECT_EQ(item_total_xp_to_level(max, 1, std::numeric_limits<std::int32_t>::max(), 3),
            std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(item_total_xp_to_level(max, 1, 1000, 3), 1000);
  EXPECT_EQ(item_level_to_total_xp(70, 1, 100, 2), max);  // 2^70 wraps to 0, minus 1
}

TEST(Vitae, PoolThreshold) {
  EXPECT_EQ(vitae_cp_pool_threshold_in(VitaeCurveShape::Classic, 1.0, 10.0), 520);
  EXPECT_EQ(vitae_cp_pool_threshold_in(VitaeCurveShape::Classic, 1.0, 100.0), 12500);
  // (2.5 * 100 + 20) * 1 + 0.5 at level 10: 10^2.5 = 316.23 gives 810.57.
  EXPECT_EQ(vitae_cp_pool_threshold_in(VitaeCurveShape::Current, 1.0, 10.0), 811);
  EXPECT_EQ(vitae_cp_pool_threshold_in(VitaeCurveShape::Current, 0.5, 10.0), 25);
  EXPECT_EQ(vitae_cp_pool_threshold_in(VitaeCurveShape::Current, 1.0, 1e6),
            std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(vitae_cp_pool_threshold_in(VitaeCurveShape::Current,
                                       std::numeric_limits<double>::quiet_NaN(), 10.0),
            std::numeric_limits<std::int32_t>::min());
}

TEST(Oath, SwearCostAfterBreaks) {
  EXPECT_EQ(swear_xp_cost_after_breaks(10000, 2), 750U);
  EXPECT_EQ(swear_xp_cost_after_breaks(1000, 2), 150U);
  EXPECT_EQ(swear_xp_cost_after_breaks(1'000'000, 2), 7500U);
  EXPECT_EQ(swear_xp_cost_after_breaks(10000, 0), 0U);
  EXPECT_EQ(swear_xp_cost_after_breaks(10000, 1), 625U);
  EXPECT_EQ(swear_xp_cost_after_breaks(10000, 4'000'000'000U), 4294967295U);
}

TEST(Titles, ByHeritageRankAndSex) {
  EXPECT_EQ(get_title(1, 6, 2), "Tribunus");
  EXPECT_EQ(get_title(3, 1, 1), "Baron");
  EXPECT_EQ(get_title(3, 1, 2), "Baroness");
  EXPECT_EQ(get_title(1, 4, 2), "Dame");
  EXPECT_EQ(get_title(9, 3, 2), "Jo-ou");
  EXPECT_EQ(get_title(6, 10, 2), "Void Lady");
  EXPECT_EQ(get_title(10, 11, 1), "Annointed");
  EXPECT_EQ(get_title(5, 6, 1), "Principes");
  EXPECT_EQ(get_title(10, 9, 2), "Aulia");
  EXPECT_EQ(get_title(1, 12, 1), std::nullopt);
  EXPECT_EQ(get_title(0, 1, 1), std::nullopt);
  EXPECT_EQ(get_title(11, 1, 1), std::nullopt);
  EXPECT_EQ(get_title(1, 1, 0), std::nullopt);
  EXPECT_EQ(get_title(1, 0, 1), std::nullopt);
}

Fellow fellow(std::uint32_t level) {
  Fellow f;
  f.level = level;
  return f;
}

TEST(Fellowship, EvenSplit) {
  Fellowship f;
  f.share_xp = true;
  f.leader = ObjectId{1};
  f.members = {{ObjectId{1}, fellow(60)}, {ObjectId{2}, fellow(50)}, {ObjectId{3}, fellow(120)}};
  f.recalculate_even_xp_splitting();
  EXPECT_TRUE(f.even_xp_split);
  f.members[ObjectId{2}] = fellow(49);
  f.recalculate_even_xp_splitting();
  EXPECT_FALSE(f.even_xp_split);
  f.members = {{ObjectId{1}, fellow(30)}, {ObjectId{2}, fellow(33)}};
  f.recalculate_even_xp_splitting();
  EXPECT_TRUE(f.even_xp_split);
  f.members[ObjectId{2}] = fellow(36);
  f.recalculate_even_xp_splitting();
  EXPECT_FALSE(f.even_xp_split);
  // A leader who left the fellowship counts as the highest level.
  f.members = {{ObjectId{2}, fellow(30)}, {ObjectId{3}, fellow(30)}};
  f.recalculate_even_xp_splitting();
  EXPECT_FALSE(f.even_xp_split);
  f.members.clear();
  f.recalculate_even_xp_splitting();
  EXPECT_TRUE(f.even_xp_split);
  f.share_xp = false;
  f.even_xp_split = false;
  f.recalculate_even_xp_splitting();
  EXPECT_FALSE(f.even_xp_split);
}

TEST(Fellowship, ProportionsAndRemoval) {
  const assets::XpTable table = levels(10);
  EXPECT_EQ(get_experience_proportion(table, 2), 5000U);
  EXPECT_EQ(get_experience_proportion(table, 9), 0U);
  Fellowship f;
  f.members = {{ObjectId{1}, fellow(2)}, {ObjectId{2}, fellow(3)}, {ObjectId{3}, fellow(40)}};
  EXPECT_EQ(f.experience_proportion_sum(table), 0U);
  f.share_xp = true;
  EXPECT_EQ(f.experience_proportion_sum(table), 12000U);

  EXPECT_EQ(f.remove_fellow(ObjectId{2}, 77), fellow(3));
  EXPECT_TRUE(f.fellows_departed.empty());
  EXPECT_FALSE(f.is_fellow(ObjectId{2}));
  f.locked = true;
  EXPECT_EQ(f.remove_fellow(ObjectId{1}, 80), fellow(2));
  EXPECT_EQ(f.fellows_departed.at(ObjectId{1}), 80);
  EXPECT_EQ(f.remove_fellow(ObjectId{9}, 81), std::nullopt);
  EXPECT_FALSE(f.fellows_departed.contains(ObjectId{9}));
  EXPECT_TRUE(f.is_fellow(ObjectId{3}));
}

TEST(SpellCharge, RegenerateAndDecay) {
  EXPECT_NEAR(spell_charge::regenerated(0.5F, 60), 0.99998F, 1e-6F);
  EXPECT_LT(spell_charge::regenerated(0.5F, 60), 1.0F);
  EXPECT_EQ(spell_charge::regenerated(0.5F, 61), 1.0F);
  EXPECT_EQ(spell_charge::regenerated(0.7F, -5), 0.7F);
  EXPECT_EQ(spell_charge::regenerated(0.7F, std::numeric_limits<double>::quiet_NaN()), 0.7F);
  EXPECT_EQ(spell_charge::decayed(0.5F), 0.5F);
  EXPECT_EQ(spell_charge::decayed(1.0F), 0.92F);
}

TEST(Jump, Velocity) {
  EXPECT_NEAR(jump_velocity(300, 0, 0, 1), 2.619F, 0.0005F);
  EXPECT_EQ(jump_velocity(300, 0, 0, 1), jump_velocity(300, 2.5F, 1, 1));
  // Skill 1300: h = 11.1 + 0.05; full extent, no load.
  EXPECT_NEAR(jump_velocity(1300, 0, 1, 1), 14.783F, 0.001F);
  EXPECT_NEAR(jump_velocity(1300, 1.5F, 1, 1), 10.453F, 0.001F);
  EXPECT_EQ(jump_velocity(1300, 0, 5, 1), jump_velocity(1300, 0, 1, 1));
}

}  // namespace
}  // namespace ostrel::rules
