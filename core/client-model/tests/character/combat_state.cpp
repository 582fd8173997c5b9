#include <ostrel/client-model/character/combat_state.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

using power_bar::Begin;
using power_bar::Finish;
using power_bar::SetLevel;

TEST(CombatStateBar, FillsInOneSecondOrPointEightDualWielding) {
  CombatState state;
  state.build_start_time = 10.0;
  EXPECT_FLOAT_EQ(state.bar_level(ServerTime{10.5}), 0.5F);
  EXPECT_FLOAT_EQ(state.bar_level(ServerTime{9.0}), 0.0F);
  EXPECT_FLOAT_EQ(state.bar_level(ServerTime{12.0}), 1.0F);
  state.current_style = kStyleDualWieldCombat;
  EXPECT_FLOAT_EQ(state.bar_level(ServerTime{10.4}), 0.5F);
  EXPECT_FLOAT_EQ(state.bar_level(ServerTime{10.8}), 1.0F);
}

TEST(CombatStateBar, HideSendsLevelZeroForCombatAndFinishOtherwise) {
  CombatState state;
  state.power_bar_mode = PowerBarMode::Combat;
  state.build_in_progress = true;
  state.build_start_time = 3.0;
  state.hide_power_bar();
  state.power_bar_mode = PowerBarMode::Jump;
  state.hide_power_bar();
  EXPECT_EQ(state.take_power_bar_notices(),
            (std::vector<PowerBarNotice>{SetLevel{PowerBarMode::Combat, 0.0F},
                                         Finish{PowerBarMode::Jump}}));
  EXPECT_EQ(state.power_bar_mode, PowerBarMode::Undef);
  EXPECT_FALSE(state.build_in_progress);
  EXPECT_EQ(state.build_start_time, 0.0);
  EXPECT_TRUE(state.power_bar_notices.empty());
}

TEST(CombatStateBar, StartingAdvancedAndPlainBars) {
  CombatState state;
  state.advanced_combat_mode = true;
  state.combat_mode = CombatMode::Melee;
  state.start_combat_bar(2, ServerTime{7.0});
  EXPECT_EQ(state.take_power_bar_notices(),
            (std::vector<PowerBarNotice>{Begin{PowerBarMode::AdvancedCombat, true, 2},
                                         SetLevel{PowerBarMode::AdvancedCombat, 0.0F}}));
  EXPECT_TRUE(state.build_in_progress);
  EXPECT_EQ(state.build_start_time, 7.0);
  state.advanced_combat_mode = false;
  state.start_combat_bar(2, ServerTime{8.0});
  EXPECT_EQ(state.take_power_bar_notices(),
            (std::vector<PowerBarNotice>{SetLevel{PowerBarMode::Combat, 0.0F},
                                         SetLevel{PowerBarMode::Combat, 0.0F}}));
}

TEST(CombatStateJump, PowerLevelFloor) {
  CombatState state;
  EXPECT_EQ(state.jump_power_level(ServerTime{5.0}), 0.0F);
  state.jump_pending = true;
  EXPECT_EQ(state.jump_power_level(ServerTime{5.0}), 0.001F);
  state.begin_power_bar(PowerBarMode::Jump, false, 0);
  state.start_power_bar_build(ServerTime{5.0});
  EXPECT_EQ(state.jump_power_level(ServerTime{5.0}), 0.001F);
  EXPECT_FLOAT_EQ(state.jump_power_level(ServerTime{5.25}), 0.25F);
  state.set_power_bar_level(0.25F);
  EXPECT_EQ(state.latest_power_bar_level, 0.25F);
  EXPECT_EQ(state.take_power_bar_notices(),
            (std::vector<PowerBarNotice>{Begin{PowerBarMode::Jump, false, 0},
                                         SetLevel{PowerBarMode::Jump, 0.0F},
                                         SetLevel{PowerBarMode::Jump, 0.25F}}));
}

TEST(CombatStatePower, InterfaceStepsOfOneSixth) {
  CombatState state;
  state.ui_requested_power = 0.0F;
  state.adjust_ui_requested_power(true);
  EXPECT_EQ(state.ui_requested_power, 0.16666667F);
  state.adjust_ui_requested_power(false);
  EXPECT_EQ(state.ui_requested_power, 0.0F);
  state.adjust_ui_requested_power(false);
  EXPECT_EQ(state.ui_requested_power, 0.0F);
  state.ui_requested_power = 1.0F;
  state.adjust_ui_requested_power(true);
  EXPECT_EQ(state.ui_requested_power, 1.0F);
  state.ui_requested_power = 0.5F;
  state.adjust_ui_requested_power(true);
  EXPECT_FLOAT_EQ(state.ui_requested_power, 4 * 0.16666667F);
  state.set_ui_requested_power_from_scrollbar(250);
  EXPECT_FLOAT_EQ(state.ui_requested_power, 0.25F);
  state.set_ui_requested_power_from_scrollbar(5000);
  EXPECT_EQ(state.ui_requested_power, 1.0F);
}

TEST(CombatStateStyles, MissileStyles) {
  EXPECT_TRUE(is_missile_style(0x8000003F));
  EXPECT_TRUE(is_missile_style(0x8000013C));
  EXPECT_FALSE(is_missile_style(kStyleNonCombat));
  EXPECT_FALSE(is_missile_style(kStyleDualWieldCombat));
}

}  // namespace
}  // namespace ostrel::client_model
