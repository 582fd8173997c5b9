#include <ostrel/animation/command.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ostrel::animation {
namespace {

// The class byte of every index, transcribed from the game's command list by ranges.
struct ClassRows {
  std::uint8_t class_byte;
  std::vector<std::pair<int, int>> ranges;
};

const std::vector<ClassRows>& class_rows() {
  static const std::vector<ClassRows> rows{
      {0x08, {{162, 162}, {169, 169}, {181, 183}}},
      {0x09,
       {{163, 168},
        {170, 177},
        {184, 185},
        {192, 192},
        {194, 196},
        {198, 201},
        {213, 222},
        {231, 231},
        {254, 269},
        {274, 279},
        {285, 285},
        {340, 356},
        {360, 368}}},
      {0x0C, {{193, 193}}},
      {0x0D, {{178, 180}, {186, 191}, {197, 197}}},
      {0x10,
       {{74, 75},
        {77, 120},
        {156, 161},
        {205, 210},
        {226, 227},
        {270, 273},
        {286, 308},
        {314, 314},
        {339, 339},
        {357, 359},
        {369, 411}}},
      {0x12, {{155, 155}, {212, 212}, {223, 223}}},
      {0x13, {{76, 76}, {121, 154}, {202, 204}, {281, 281}, {309, 309}, {330, 338}}},
      {0x20, {{58, 58}}},
      {0x25, {{59, 59}}},
      {0x40, {{4, 4}, {8, 12}, {17, 17}, {21, 57}, {211, 211}, {224, 225}, {228, 230}, {310, 313}}},
      {0x41, {{3, 3}, {18, 20}}},
      {0x42, {{249, 249}}},
      {0x43, {{234, 248}, {250, 253}, {280, 280}, {282, 284}, {317, 329}}},
      {0x44, {{7, 7}}},
      {0x45, {{5, 6}}},
      {0x65, {{13, 16}}},
      {0x80, {{0, 0}, {60, 73}, {232, 233}, {315, 316}}},
      {0x85, {{1, 2}}},
  };
  return rows;
}

TEST(MotionCommandTable, EveryIndexHasExactlyOneClassAndItsCommandIsClassAndIndex) {
  std::map<int, std::uint8_t> class_of;
  for (const auto& row : class_rows()) {
    for (const auto& [first, last] : row.ranges) {
      for (int i = first; i <= last; ++i) {
        EXPECT_TRUE(class_of.emplace(i, row.class_byte).second) << "index " << i << " twice";
      }
    }
  }
  ASSERT_EQ(class_of.size(), kFinalCommandCount);
  EXPECT_EQ(class_of.begin()->first, 0);
  EXPECT_EQ(class_of.rbegin()->first, 411);

  const auto table = final_commands();
  ASSERT_EQ(table.size(), kFinalCommandCount);
  std::set<std::string> names;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::uint32_t expected =
        (static_cast<std::uint32_t>(class_of[static_cast<int>(i)]) << 24) |
        static_cast<std::uint32_t>(i);
    EXPECT_EQ(table[i].command, expected) << "index " << i;
    EXPECT_FALSE(table[i].name.empty());
    EXPECT_TRUE(names.insert(std::string(table[i].name)).second) << table[i].name;
    // Every final command is held by the final numbering and converts to itself.
    EXPECT_TRUE(CommandNumbering(CommandNumbering::Final).holds(expected));
    EXPECT_EQ(CommandNumbering(CommandNumbering::Final).to_final(expected), expected);
  }
}

TEST(MotionCommandTable, NamesKeepTheGameSpelling) {
  EXPECT_EQ(command_name(3), "Ready");
  EXPECT_EQ(command_name(13), "TurnRight");
  EXPECT_EQ(command_name(109), "BreatheFlame_");
  EXPECT_EQ(command_name(336), "ScanDizozoz");
  EXPECT_EQ(command_name(411), "AI_TelegraphCast");
  EXPECT_EQ(command_name(412), "");
}

using U32 = std::optional<std::uint32_t>;
using U16 = std::optional<std::uint16_t>;
constexpr auto kFinal = CommandNumbering::Final;
constexpr auto kEarly = CommandNumbering::Early;

TEST(CommandNumbering, WorkedConversions) {
  struct Case {
    const char* what;
    CommandNumbering numbering;
    std::uint32_t input;
    enum Op { Holds, ToFinal, ToFinalIndex, FromWire, ToWire, FromFinal } op;
    std::optional<std::uint32_t> expected;  // for Holds: 1 or 0
  };
  const std::vector<Case> cases{
      {"final to wire of Ready", kFinal, 0x41000003, Case::ToWire, 3},
      {"final from wire of 3", kFinal, 3, Case::FromWire, 0x41000003},
      {"final to_final of HighAttack", kFinal, 0x0D0000B2, Case::ToFinal, 0x0D0000B2},
      {"final from wire past the table", kFinal, 412, Case::FromWire, std::nullopt},
      {"final holds TurnRight", kFinal, 0x6500000D, Case::Holds, 1},
      {"early from wire of 271 is NextMonster", kEarly, 271, Case::FromWire, 0x09000112},
      {"early to wire of CombatEat", kEarly, 0x10000110, Case::ToWire, std::nullopt},
      {"early to wire of IgnoreTradeRequests", kEarly, 0x0900015E, Case::ToWire, 347},
      {"early from wire of 350", kEarly, 350, Case::FromWire, std::nullopt},
      {"early holds the exception", kEarly, 0x0900015E, Case::Holds, 1},
      {"early to_final of the exception", kEarly, 0x0900015E, Case::ToFinal, std::nullopt},
      {"final holds IgnoreTradeRequests", kFinal, 0x0900015E, Case::Holds, 1},
      {"early from_final of NextMonster", kEarly, 0x09000112, Case::FromFinal, 0x0900010F},
      {"early to_final of own NextMonster", kEarly, 0x0900010F, Case::ToFinal, 0x09000112},
      {"early to_final_index 271", kEarly, 271, Case::ToFinalIndex, 274},
      {"early to_final_index 350", kEarly, 350, Case::ToFinalIndex, std::nullopt},
      {"early to_final_index 408", kEarly, 408, Case::ToFinalIndex, std::nullopt},
      {"early to_final_index 270", kEarly, 270, Case::ToFinalIndex, 270},
      {"final to_final_index 412", kFinal, 412, Case::ToFinalIndex, std::nullopt},
      {"wrong class is not held", kFinal, 0x40000003, Case::Holds, 0},
      {"wrong class is not held early", kEarly, 0x40000003, Case::Holds, 0},
      {"reserved bits final", kFinal, 0x41010003, Case::Holds, 0},
      {"reserved bits early", kEarly, 0x41800003, Case::Holds, 0},
      {"final from_final is identity", kFinal, 0x09000112, Case::FromFinal, 0x09000112},
      {"to wire of a command not in the table", kFinal, 0x41000004, Case::ToWire, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<std::uint32_t> got;
    switch (c.op) {
      case Case::Holds:
        got = c.numbering.holds(c.input) ? 1U : 0U;
        break;
      case Case::ToFinal:
        got = c.numbering.to_final(c.input);
        break;
      case Case::ToFinalIndex:
        if (auto index = c.numbering.to_final_index(static_cast<std::uint16_t>(c.input))) {
          got = *index;
        }
        break;
      case Case::FromWire:
        got = c.numbering.command_from_wire(static_cast<std::uint16_t>(c.input));
        break;
      case Case::ToWire:
        if (auto own = c.numbering.command_to_wire(c.input)) {
          got = *own;
        }
        break;
      case Case::FromFinal:
        got = c.numbering.from_final(c.input);
        break;
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(CommandNumbering, FinalIndexesWithoutAnEarlyOwnIndexAreExactlyTheFiveGaps) {
  std::vector<std::uint16_t> missing;
  const auto table = final_commands();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!CommandNumbering(kEarly).command_to_wire(table[i].command)) {
      missing.push_back(static_cast<std::uint16_t>(i));
    }
  }
  EXPECT_EQ(missing, (std::vector<std::uint16_t>{271, 272, 273, 353, 411}));
}

TEST(CommandNumbering, WireRoundTripUnderBothNumberings) {
  for (const CommandNumbering numbering : {CommandNumbering(kFinal), CommandNumbering(kEarly)}) {
    for (const auto& entry : final_commands()) {
      const auto own = numbering.command_to_wire(entry.command);
      if (!own) {
        continue;
      }
      EXPECT_EQ(numbering.command_from_wire(*own), entry.command) << entry.name;
      const auto full = numbering.from_final(entry.command);
      ASSERT_TRUE(full.has_value());
      EXPECT_EQ(*full & 0xFFFF, *own);
      EXPECT_EQ(*full & 0xFF000000, entry.command & 0xFF000000);
      EXPECT_TRUE(numbering.holds(*full)) << entry.name;
      EXPECT_EQ(numbering.to_final(*full), entry.command) << entry.name;
    }
  }
}

TEST(MotionCommand, FromNameIgnoresAsciiCaseOnly) {
  struct Case {
    std::string name;
    U32 expected;
  };
  const std::vector<Case> cases{
      {"ready", 0x41000003},
      {"READY", 0x41000003},
      {"Ready", 0x41000003},
      {"Read", std::nullopt},
      {"Readyy", std::nullopt},
      {"turnright", 0x6500000D},
      {"2handedswordcombat", 0x80000044},
      {"ai_telegraphcast", 0x1000019B},
      {"ai-telegraphcast", std::nullopt},
      {"breatheflame_", 0x1000006D},
      {"breatheflame", std::nullopt},
      {"", std::nullopt},
      // A byte outside A-Z and a-z only matches itself: no folding of other letters.
      {"Re\xC1"
       "dy",
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MotionCommand::from_name(c.name), c.expected) << c.name;
  }
}

TEST(CommandNumbering, InferTakesTheFirstNumberingThatHoldsEverything) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> commands;
    CommandNumbering expected;
  };
  const std::vector<Case> cases{
      {"nothing", {}, kFinal},
      {"zeros only", {0, 0}, kFinal},
      {"held by both", {0, 0x41000003, 0x6500000D, 0x8000003D}, kFinal},
      // 0x10000110 carries CombatEat's class at own index 272, which the earlier numbering
      // reads as final 275 (ClosestMonster, class 0x09): only the final numbering holds it.
      {"one only final", {0x41000003, 0x10000110}, kFinal},
      // 0x0900010F is NextMonster in the earlier numbering (final 274); the final table has
      // SkillHealOther (class 0x10) at 271.
      {"one only early", {0x41000003, 0x0900010F, 0x8000003D}, kEarly},
      {"the early exception", {0x0900015E, 0x0900010F}, kEarly},
      {"held by neither", {0x41000003, 0x40000003}, kFinal},
      {"early and a command neither holds", {0x0900010F, 0x40000003}, kFinal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandNumbering::infer(c.commands), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace ostrel::animation
