#include <ostrel/chargen/creation_rules.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::chargen {
namespace {

assets::SkillBase skill_with(std::int32_t trained, std::int32_t specialized,
                             std::uint32_t min_level = 1) {
  assets::SkillBase base;
  base.trained_cost = trained;
  base.specialized_cost = specialized;
  base.min_level = min_level;
  // (Coordination + Focus) / 3: attributes 2 and 6.
  base.formula = {.w = 0, .x = 1, .y = 1, .z = 3, .attr1 = 2, .attr2 = 6};
  return base;
}

struct Fixture {
  assets::SkillTable skills;
  assets::CharGen tables;
  Fixture() {
    skills.skills[6] = skill_with(6, 4);
    skills.skills[14] = skill_with(4, 4, 2);
    skills.skills[20] = skill_with(2, 2);
    skills.skills[60] = skill_with(2, 2);
    assets::HeritageGroup aluvian;
    aluvian.skills = {{.skill = 20, .first = 0, .second = 0},
                      {.skill = 6, .first = 0, .second = 8},
                      {.skill = 30, .first = 3, .second = 3}};
    tables.heritage_groups[1] = aluvian;
  }
};

TEST(CreationRules, SkillCostsTakeTheHeritageListOverTheSkillTable) {
  Fixture f;
  EXPECT_EQ(skill_costs(&f.tables, &f.skills, 1, 6), (SkillCosts{0, 8}));
  EXPECT_EQ(skill_costs(&f.tables, &f.skills, 2, 6), (SkillCosts{6, 4}));
  EXPECT_EQ(skill_costs(&f.tables, &f.skills, 1, 99), (SkillCosts{-1, -1}));
  EXPECT_EQ(skill_costs(nullptr, &f.skills, 1, 6), (SkillCosts{6, 4}));
  EXPECT_EQ(skill_costs(&f.tables, nullptr, 1, 30), (SkillCosts{3, 3}));
}

TEST(CreationRules, DefaultClassTable) {
  Fixture f;
  EXPECT_EQ(default_skill_class(&f.tables, &f.skills, 1, 20), kSpecialized);  // free at (0, 0)
  EXPECT_EQ(default_skill_class(&f.tables, &f.skills, 1, 6), kTrained);       // free to train
  EXPECT_EQ(default_skill_class(&f.tables, &f.skills, 2, 6), kUntrained);
  EXPECT_EQ(default_skill_class(&f.tables, &f.skills, 1, 30), kUnusable);  // not in skill table
  EXPECT_EQ(default_skill_class(&f.tables, nullptr, 1, 20), kUnusable);
}

TEST(CreationRules, CreditsCountTrainingOrSpecialisingOnceAndStopAt54) {
  Fixture f;
  std::vector<std::uint32_t> classes(61, kUntrained);
  classes[6] = kSpecialized;   // heritage: 8 to specialise, training not added
  classes[14] = kTrained;      // 4
  classes[60] = kSpecialized;  // above 54: never counts
  EXPECT_EQ(skill_credits_used(&f.tables, &f.skills, 1, classes), 12U);
  // A trained skill neither table knows costs -1, so the unsigned sum wraps down by one.
  classes[40] = kTrained;
  EXPECT_EQ(skill_credits_used(&f.tables, &f.skills, 1, classes), 11U);
  const std::vector<std::uint32_t> short_list{0, 0, 0};
  EXPECT_EQ(skill_credits_used(&f.tables, &f.skills, 1, short_list), 0U);
}

TEST(CreationRules, SkillScoreTable) {
  Fixture f;
  const std::array<std::int32_t, 6> attributes{10, 100, 10, 10, 10, 50};
  // (100 + 50) / 3 = 50.
  EXPECT_EQ(skill_score(&f.skills, 6, kUntrained, attributes), 50);
  EXPECT_EQ(skill_score(&f.skills, 6, kTrained, attributes), 55);
  EXPECT_EQ(skill_score(&f.skills, 6, kSpecialized, attributes), 60);
  EXPECT_EQ(skill_score(&f.skills, 14, kUntrained, attributes), 0);  // below min_level 2
  EXPECT_EQ(skill_score(&f.skills, 14, kTrained, attributes), 55);
  EXPECT_EQ(skill_score(&f.skills, 99, kTrained, attributes), 0);
  const std::array<std::int32_t, 6> negative{0, -30, 0, 0, 0, 30};
  EXPECT_EQ(skill_score(&f.skills, 6, kUntrained, negative), 10);  // -30 counts as 0
  assets::SkillTable odd;
  odd.skills[1] = skill_with(1, 1);
  odd.skills[1].formula.z = 0;
  EXPECT_EQ(skill_score(&odd, 1, kTrained, attributes), 0);
  odd.skills[1].formula = {.w = 0x80000000U, .x = 0, .y = 0, .z = 1, .attr1 = 9, .attr2 = 0};
  EXPECT_EQ(skill_score(&odd, 1, kTrained, attributes), INT32_MIN + 5);
}

}  // namespace
}  // namespace ostrel::chargen
