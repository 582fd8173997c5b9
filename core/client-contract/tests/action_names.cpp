#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostrel/client-contract/action_names.hpp>
#include <set>
#include <string>
#include <string_view>

namespace ostrel::client_contract {
namespace {

TEST(ActionNames, TablesHoldTheirCountsAndIdRanges) {
  const auto game = game_actions();
  const auto client = client_actions();
  ASSERT_EQ(game.size(), kGameActionCount);
  ASSERT_EQ(client.size(), kClientActionCount);
  EXPECT_EQ(game.size(), 422u);
  EXPECT_EQ(client.size(), 107u);
  EXPECT_EQ(game.front().id, 0x0u);
  EXPECT_EQ(game.back().id, 0x1000013Fu);
  EXPECT_EQ(client.front().id, 0x20000001u);
  EXPECT_EQ(client.back().id, 0x2000006Fu);
  EXPECT_TRUE(std::ranges::is_sorted(game, {}, &ActionName::id));
  EXPECT_TRUE(std::ranges::is_sorted(client, {}, &ActionName::id));
}

TEST(ActionNames, NoIdOrNameIsRepeatedAcrossBothTables) {
  std::set<ActionId> ids;
  std::set<std::string_view> names;
  for (const auto table : {game_actions(), client_actions()}) {
    for (const auto& row : table) {
      EXPECT_TRUE(ids.insert(row.id).second) << row.id;
      EXPECT_TRUE(names.insert(row.name).second) << row.name;
    }
  }
  EXPECT_EQ(ids.size(), 529u);
}

TEST(ActionNames, EveryRowRoundTripsThroughBothLookups) {
  for (const auto table : {game_actions(), client_actions()}) {
    for (const auto& row : table) {
      EXPECT_EQ(action_for_enum_name(row.name), row.id) << row.name;
      EXPECT_EQ(enum_name_for_action(row.id), row.name) << row.id;
    }
  }
}

TEST(ActionNames, KnownRowsAndRunsSitOnTheirIds) {
  const struct {
    std::string_view name;
    ActionId id;
  } cases[] = {
      {"Invalid", 0x0},
      {"MovementJump", 0x31},
      {"CtrlShiftEsc", 0x7F},
      {"ToggleCasPanel", 0x10000001},
      {"UseQuickSlot_1", 0x10000042},
      {"UseQuickSlot_12", 0x1000004D},
      {"SelectQuickSlot_1", 0x1000004E},
      {"UseSpellSlot_12", 0x10000070},
      {"PlayerOption_CoordinatesOnRadar", 0x10000085},
      {"UseQuickSlot_13", 0x10000132},
      {"SelectQuickSlot_18", 0x1000013D},
      {"PlayerOption_HearPKDeaths", 0x1000013F},
      {"TogglePerformancePanel", 0x20000001},
      {"UseHotbarSlot_13", 0x20000010},
      {"UseHotbarSlot_48", 0x20000033},
      {"ToggleSense", 0x2000003C},
      {"UseSpellSlot_13", 0x20000040},
      {"UseSpellSlot_60", 0x2000006F},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(action_for_enum_name(c.name), c.id) << c.name;
    EXPECT_EQ(enum_name_for_action(c.id), c.name) << c.name;
  }
}

TEST(ActionNames, NameLookupIsExactThenFallsBackToDecimal) {
  const struct {
    std::string_view text;
    std::optional<ActionId> id;
  } cases[] = {
      {"MovementJump", 0x31},
      {"movementjump", std::nullopt},
      {"MOVEMENTJUMP", std::nullopt},
      {" MovementJump", std::nullopt},
      {"MovementJump ", std::nullopt},
      {"268435457", 0x10000001},
      {"+42", 42},
      {"0", 0},
      {"007", 7},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {"1 ", std::nullopt},
      {" 1", std::nullopt},
      {"0x31", std::nullopt},
      {"12a", std::nullopt},
      {std::string_view("1\0", 2), std::nullopt},
      {"UseQuickSlot_0", std::nullopt},
      {"UseQuickSlot_19", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(action_for_enum_name(c.text), c.id) << "\"" << c.text << "\"";
  }
}

TEST(ActionNames, AnIdWithoutARowIsWrittenAsDecimalAndReadsBack) {
  for (const ActionId id :
       {0x10000084u, 0x80u, 0x10000000u, 0x2000003Bu, 0x20000070u, 0xFFFFFFFFu}) {
    const std::string name = enum_name_for_action(id);
    EXPECT_EQ(name, std::to_string(id));
    EXPECT_EQ(action_for_enum_name(name), id);
  }
  EXPECT_EQ(enum_name_for_action(0x10000084), "268435588");
}

}  // namespace
}  // namespace ostrel::client_contract
