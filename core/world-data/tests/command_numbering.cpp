#include <ostrel/world-data/command_numbering.hpp>

#include "store_files.hpp"

#include <gtest/gtest.h>

// The tables are written as aggregates that leave out the lists they do not need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ostrel::world_data {
namespace {

using test::motion;
using test::MotionTableRows;
using test::StoreFiles;

constexpr CommandNumbering kFinal = CommandNumbering::Final;
constexpr CommandNumbering kEarly = CommandNumbering::Early;

// The earlier numbering read by hand: own indexes 271 to 349 and 351 to 407 stand 3 higher.
std::optional<std::uint16_t> early_index(std::uint16_t own) {
  if (own <= 270) {
    return own;
  }
  if ((own >= 271 && own <= 349) || (own >= 351 && own <= 407)) {
    return static_cast<std::uint16_t>(own + 3);
  }
  return std::nullopt;
}

std::uint32_t key(std::uint16_t high, std::uint16_t low) {
  return (static_cast<std::uint32_t>(high) << 16) | low;
}

// Commands that both numberings hold: Ready, NonCombat, WalkForward, TurnRight.
constexpr std::uint32_t kReady = 0x41000003;
constexpr std::uint32_t kNonCombat = 0x8000003D;
constexpr std::uint32_t kWalkForward = 0x45000005;
constexpr std::uint32_t kTurnRight = 0x6500000D;
// NextMonster as the earlier numbering writes it (own 271); the final table has
// SkillHealOther, of another class, at 271.
constexpr std::uint32_t kEarlyNextMonster = 0x0900010F;
// Held by neither: Ready's index with SubState's class alone.
constexpr std::uint32_t kNeither = 0x40000003;

TEST(StoreNumbering, InferredFromTheHumanMotionTable) {
  struct Case {
    const char* what;
    MotionTableRows rows;
    CommandNumbering expected;
  };
  std::vector<Case> cases{
      {"all in both",
       {0x09000001,
        kNonCombat,
        {{kNonCombat, kReady}},
        {},
        {},
        {{key(61, 3), {motion(kWalkForward)}}}},
       kFinal},
      {"one only in the earlier",
       {0x09000001,
        kNonCombat,
        {{kNonCombat, kReady}},
        {},
        {},
        {{key(61, 3), {motion(kWalkForward), motion(kEarlyNextMonster)}}}},
       kEarly},
      {"the earlier one as a style default",
       {0x09000001, 0, {{kNonCombat, kEarlyNextMonster}}, {}, {}, {}},
       kEarly},
      {"one in neither",
       {0x09000001,
        kNonCombat,
        {{kNonCombat, kReady}},
        {},
        {},
        {{key(61, 3), {motion(kEarlyNextMonster), motion(kNeither)}}}},
       kFinal},
      // Cycles and modifiers are keyed by index halves, which are not commands.
      {"cycle keys are not asked",
       {0x09000001, kNonCombat, {{kNonCombat, kEarlyNextMonster}}, {motion(kNeither)}, {}, {}},
       kEarly},
  };
  StoreFiles files;
  for (const auto& c : cases) {
    auto store = files.modern({{0x09000001, test::motion_table_bytes(c.rows)}});
    EXPECT_EQ(command_numbering::of_store(*store), c.expected) << c.what;
    EXPECT_EQ(StoreNumbering::of(*store), (StoreNumbering{c.expected, std::nullopt})) << c.what;
  }
}

TEST(StoreNumbering, MissingOrUndecodableTableIsFinal) {
  StoreFiles files;
  auto without =
      files.modern({{0x09000002, test::motion_table_bytes({0x09000002, kEarlyNextMonster})}});
  EXPECT_EQ(command_numbering::of_store(*without), kFinal);
  auto bytes =
      test::motion_table_bytes({0x09000001, kEarlyNextMonster, {{kNonCombat, kEarlyNextMonster}}});
  bytes.pop_back();
  auto broken = files.modern({{0x09000001, bytes}});
  EXPECT_EQ(command_numbering::of_store(*broken), kFinal);
}

TEST(StoreNumbering, TheModernCompanionHasItsOwn) {
  StoreFiles files;
  auto store = files.classic_with_modern(
      {{0x09000001, test::motion_table_bytes({0x09000001, 0, {{kNonCombat, kEarlyNextMonster}}})}},
      {{0x09000001, test::motion_table_bytes({0x09000001, 0, {{kNonCombat, kReady}}})}});
  EXPECT_EQ(StoreNumbering::of(*store), (StoreNumbering{kEarly, kFinal}));
}

assets::MotionTable decoded(const MotionTableRows& rows) {
  auto table = assets::MotionTable::decode_payload(DataId{rows.id}, test::motion_table_bytes(rows));
  EXPECT_TRUE(table.has_value()) << table.error().message();
  return std::move(table).value();
}

TEST(RenumberMotionTable, FinalLeavesTheTableUntouched) {
  const auto table = decoded({0x09000005,
                              kNeither,
                              {{kNeither, kReady}},
                              {motion(key(400, 409))},
                              {motion(key(0, 350))},
                              {{key(350, 408), {motion(kNeither)}}}});
  auto copy = table;
  command_numbering::motion_table(copy, kFinal);
  EXPECT_EQ(copy, table);
}

TEST(RenumberMotionTable, CyclesAndModifiersConvertByHalvesAndDropWhatHasNoFinalIndex) {
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> halves{
      {61, 3},    // both below the shift: unchanged
      {61, 300},  // low half shifted
      {300, 5},   // high half shifted
      {0, 280},   // zero high half stays zero
      {61, 0},    // zero low half stays zero
      {0, 0},     // both zero
      {61, 350},  // low half with no final index: removed
      {408, 3},   // high half with no final index: removed
      {62, 407},  // the last own index
  };
  MotionTableRows rows{0x09000005};
  for (const auto& [high, low] : halves) {
    rows.cycles.push_back(motion(key(high, low), 0x03000000U + high));
    rows.modifiers.push_back(motion(key(low, high), 0x03000000U + low));
  }
  auto table = decoded(rows);
  command_numbering::motion_table(table, kEarly);

  auto expected_list = [&](bool swapped) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> list;  // key, anim id
    for (auto [high, low] : halves) {
      if (swapped) {
        std::swap(high, low);
      }
      const auto h = high == 0 ? std::optional<std::uint16_t>(0) : early_index(high);
      const auto l = low == 0 ? std::optional<std::uint16_t>(0) : early_index(low);
      if (h && l) {
        list.emplace_back(key(*h, *l), 0x03000000U + high);
      }
    }
    return list;
  };
  auto got = [](const std::vector<assets::MotionData>& list) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const auto& data : list) {
      out.emplace_back(data.key, data.anims.at(0).anim_id.value);
    }
    return out;
  };
  EXPECT_EQ(got(table.cycles), expected_list(false));
  EXPECT_EQ(got(table.modifiers), expected_list(true));
  EXPECT_EQ(table.cycles.size(), halves.size() - 2);
}

TEST(RenumberMotionTable, StyleDefaultsAndDefaultStyleGoThroughFullCommands) {
  // NextMonster's own command in the earlier numbering, and CombatEat's final command,
  // which the earlier numbering cannot hold.
  constexpr std::uint32_t kCombatEat = 0x10000110;
  const auto table_of = [&](std::uint32_t default_style) {
    return decoded({0x09000005,
                    default_style,
                    {{kNonCombat, kEarlyNextMonster},
                     {kCombatEat, kReady},
                     {kTurnRight, kCombatEat},
                     {0x80000000, 0}}});
  };
  auto table = table_of(kEarlyNextMonster);
  command_numbering::motion_table(table, kEarly);
  EXPECT_EQ(table.default_style, 0x09000112U);  // final NextMonster
  EXPECT_EQ(table.style_defaults,
            (std::map<std::uint32_t, std::uint32_t>{{kNonCombat, 0x09000112}, {0x80000000, 0}}));

  auto unheld = table_of(kCombatEat);
  command_numbering::motion_table(unheld, kEarly);
  EXPECT_EQ(unheld.default_style, 0U);
}

TEST(RenumberMotionTable, LinksConvertTheirKeyByHalvesAndTheirMotionsAsCommands) {
  auto table = decoded({0x09000005,
                        0,
                        {},
                        {},
                        {},
                        {
                            {key(61, 300), {motion(kReady), motion(kEarlyNextMonster), motion(0)}},
                            {key(61, 350), {motion(kReady)}},  // key has no final index
                            {key(62, 5), {motion(kNeither), motion(0x10000110)}},  // all fail
                            {key(0, 0), {}},
                        }});
  command_numbering::motion_table(table, kEarly);
  ASSERT_EQ(table.links.size(), 3U);
  ASSERT_TRUE(table.links.contains(key(61, 303)));
  const auto& first = table.links.at(key(61, 303));
  ASSERT_EQ(first.size(), 3U);
  EXPECT_EQ(first[0].key, kReady);
  EXPECT_EQ(first[1].key, 0x09000112U);
  EXPECT_EQ(first[2].key, 0U);
  ASSERT_TRUE(table.links.contains(key(62, 5)));
  EXPECT_TRUE(table.links.at(key(62, 5)).empty());
  EXPECT_TRUE(table.links.contains(key(0, 0)));
  EXPECT_FALSE(table.links.contains(key(61, 350)));
}

}  // namespace
}  // namespace ostrel::world_data
