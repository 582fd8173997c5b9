#include <ostrel/rules/magic.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::rules {
namespace {

TEST(SpellFormula, CountsAndStrongest) {
  EXPECT_EQ(num_spell_components(SpellFormula{1, 3, 190, 50, 63, 0, 0, 0}), 5U);
  EXPECT_EQ(num_spell_components(SpellFormula{0, 3, 0, 50, 0, 0, 0, 9}), 3U);
  EXPECT_EQ(find_most_powerful_power_component(SpellFormula{1, 3, 190, 50, 63}),
            (PowerComponent{3, 3}));
  EXPECT_EQ(find_most_powerful_power_component(SpellFormula{112, 110, 193, 192}),
            (PowerComponent{193, 10}));
  EXPECT_EQ(find_most_powerful_power_component(SpellFormula{5, 0, 5}), (PowerComponent{5, 5}));
  EXPECT_EQ(find_most_powerful_power_component(SpellFormula{111, 188}), (PowerComponent{}));
}

TEST(SpellFormula, ScarabOnly) {
  EXPECT_EQ(scarab_only_formula(SpellFormula{1, 3, 190, 50, 63}),
            (SpellFormula{1, 3, 188, 188, 188, 0, 0, 0}));
  EXPECT_EQ(scarab_only_formula(SpellFormula{193, 1, 2, 3, 4, 5, 6, 50}),
            (SpellFormula{193, 1, 2, 3, 4, 5, 6, 188}));
  EXPECT_EQ(scarab_only_formula(SpellFormula{111, 50, 63}), (SpellFormula{111}));
  EXPECT_EQ(scarab_only_formula(SpellFormula{0, 1, 2}), SpellFormula{});
  // Walking stops at the first empty place.
  EXPECT_EQ(scarab_only_formula(SpellFormula{50, 1, 0, 6}), (SpellFormula{1, 188}));
  EXPECT_EQ(scarab_only_formula(SpellFormula{110}), (SpellFormula{110, 188, 188, 188}));
}

TEST(SpellFormula, TargetType) {
  EXPECT_EQ(formula_target_type(std::vector<std::uint32_t>{1, 2, 3, 4, 57}), 0x88B8FU);
  EXPECT_EQ(formula_target_type(std::vector<std::uint32_t>{1, 2, 0, 4, 57}), 0U);
  EXPECT_EQ(formula_target_type(std::vector<std::uint32_t>{1, 2, 3, 4, 57, 50}), 0x10U);
  EXPECT_EQ(formula_target_type(std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 59, 57}),
            0x10010000U);
  EXPECT_EQ(formula_target_type(std::vector<std::uint32_t>{1, 2, 3, 4, 190}), 0x10U);
  EXPECT_EQ(formula_target_type(std::vector<std::uint32_t>{1, 2, 3, 4, 58}), 0U);
  EXPECT_EQ(formula_target_type(std::vector<std::uint32_t>{1, 2, 3, 4}), 0U);
  EXPECT_EQ(formula_target_type(std::vector<std::uint32_t>{}), 0U);
}

}  // namespace
}  // namespace ostrel::rules
