#include <ostrel/assets/experience_table.hpp>
#include <ostrel/assets/skill_table.hpp>

#include "table_bytes.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::Bytes;

constexpr DataId kSkills{0x0E000004};
constexpr DataId kXp{0x0E000018};
constexpr DataId kVitals{0x0E000003};
constexpr DataId kCombat{0x30000002};

void skill_entry(Bytes& b, std::uint32_t key, std::string_view name) {
  b.u32(key).packobj_string("Helps you.").packobj_string(name);
  b.u32(0x06000300).i32(4).i32(8).u32(2).i32(1).u32(0);
  b.u32(1).u32(2).u32(3).u32(4).u32(0x1).u32(0x5);
  b.f64(600.0).f64(-1.5).f64(0.25);
}

TEST(SkillTable, EntriesAndBucketCount) {
  Bytes b;
  b.u32(kSkills.value).u16(3).u16(32);
  skill_entry(b, 6, "Melee Defense");
  skill_entry(b, 2, "Axe");
  skill_entry(b, 6, "Melee Defence");
  auto table = SkillTable::decode_payload_in(ContainerEra::Classic, kSkills, b.span());
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->buckets, 32U);
  ASSERT_EQ(table->skills.size(), 2U);
  const auto& skill = table->skills.at(6);
  // The later entry of a repeated id wins.
  EXPECT_EQ(skill.name, "Melee Defence");
  EXPECT_EQ(skill.description, "Helps you.");
  EXPECT_EQ(skill.specialized_cost, 8);
  EXPECT_EQ(skill.formula, (SkillFormula{1, 2, 3, 4, 1, 5}));
  EXPECT_EQ(skill.lower_bound, -1.5);
  EXPECT_EQ(skill.learn_mod, 0.25);
  EXPECT_EQ(table->skills.at(2).name, "Axe");
}

TEST(SkillTable, ShortAndLongPayloadsAreRefused) {
  Bytes b;
  b.u32(kSkills.value).u16(1).u16(1);
  skill_entry(b, 6, "Axe");
  auto shortened = SkillTable::decode_payload(kSkills, b.span().first(b.size() - 3));
  ASSERT_FALSE(shortened);
  EXPECT_EQ(shortened.error().message(), "decoder read 3 bytes past the end of the payload");
  b.u8(0);
  auto longer = SkillTable::decode_payload(kSkills, b.span());
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.error().message(), "decoder stopped 1 bytes before the end of the payload");
}

Bytes xp_table(bool wide) {
  Bytes b;
  b.u32(kXp.value).u32(1).u32(0).u32(2).u32(0).u32(1);
  b.u32(0).u32(110);
  b.u32(0);
  b.u32(0).u32(10).u32(20);
  b.u32(0);
  if (wide) {
    b.u64(0).u64(0x100000000ULL);
  } else {
    b.u32(0).u32(1000);
  }
  b.u32(0).u32(1);
  return b;
}

TEST(XpTable, ModernLevelsAreEightBytesClassicFour) {
  auto modern = XpTable::decode_payload_in(ContainerEra::Modern, kXp, xp_table(true).span());
  ASSERT_TRUE(modern) << modern.error().message();
  EXPECT_EQ(modern->attribute_xp, (std::vector<std::uint32_t>{0, 110}));
  EXPECT_EQ(modern->vital_xp, std::vector<std::uint32_t>{0});
  EXPECT_EQ(modern->trained_xp, (std::vector<std::uint32_t>{0, 10, 20}));
  EXPECT_EQ(modern->level_xp, (std::vector<std::uint64_t>{0, 0x100000000ULL}));
  EXPECT_EQ(modern->level_credits, (std::vector<std::uint32_t>{0, 1}));

  auto classic = XpTable::decode_payload_in(ContainerEra::Classic, kXp, xp_table(false).span());
  ASSERT_TRUE(classic) << classic.error().message();
  EXPECT_EQ(classic->level_xp, (std::vector<std::uint64_t>{0, 1000}));
  EXPECT_EQ(classic->level_credits, (std::vector<std::uint32_t>{0, 1}));

  // Each era's payload misreads under the other.
  EXPECT_FALSE(XpTable::decode_payload_in(ContainerEra::Classic, kXp, xp_table(true).span()));
  EXPECT_FALSE(XpTable::decode_payload_in(ContainerEra::Modern, kXp, xp_table(false).span()));
}

TEST(XpTable, OneLevelEntryWhenTheHighestIndexIsZero) {
  Bytes b;
  b.u32(kXp.value).u32(0).u32(0).u32(0).u32(0).u32(0);
  b.u32(1).u32(2).u32(3).u32(4).u64(5).u32(6);
  auto table = XpTable::decode_payload(kXp, b.span());
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->level_xp, std::vector<std::uint64_t>{5});
  EXPECT_EQ(table->level_credits, std::vector<std::uint32_t>{6});
}

TEST(XpTable, HighestIndexOfAllOnesDoesNotWrapToNone) {
  Bytes b;
  b.u32(kXp.value).u32(0xFFFFFFFF).u32(0).u32(0).u32(0).u32(0).u32(7);
  auto table = XpTable::decode_payload(kXp, b.span());
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().dat.kind, dat::DatError::Kind::Overrun);
}

TEST(Attribute2ndTable, SeventySixBytesExactly) {
  Bytes b;
  b.u32(kVitals.value);
  for (std::uint32_t i = 0; i < 18; ++i) {
    b.u32(i + 1);
  }
  ASSERT_EQ(b.size(), 76U);
  auto table = Attribute2ndTable::decode_payload_in(ContainerEra::Classic, kVitals, b.span());
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->health, (SkillFormula{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(table->mana, (SkillFormula{13, 14, 15, 16, 17, 18}));

  auto short_table = Attribute2ndTable::decode_payload(kVitals, b.span().first(75));
  ASSERT_FALSE(short_table);
  EXPECT_EQ(short_table.error().message(), "decoder read 1 bytes past the end of the payload");
  b.u32(0);
  auto long_table = Attribute2ndTable::decode_payload(kVitals, b.span());
  ASSERT_FALSE(long_table);
  EXPECT_EQ(long_table.error().message(), "decoder stopped 4 bytes before the end of the payload");
}

TEST(CombatManeuverTable, ManeuversOfTwentyBytes) {
  Bytes b;
  b.u32(kCombat.value).u32(2);
  b.u32(0x8000003C).u32(1).u32(2).u32(0).u32(0x10000058);
  b.u32(0x8000003D).u32(3).u32(4).u32(50).u32(0x10000059);
  auto table = CombatManeuverTable::decode_payload(kCombat, b.span());
  ASSERT_TRUE(table) << table.error().message();
  ASSERT_EQ(table->maneuvers.size(), 2U);
  EXPECT_EQ(table->maneuvers[1], (CombatManeuver{0x8000003D, 3, 4, 50, 0x10000059}));
}

TEST(CombatManeuverTable, ShortHeadNamesTheMissingBytes) {
  Bytes b;
  b.u32(kCombat.value).u16(0);
  auto table = CombatManeuverTable::decode_payload(kCombat, b.span());
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().message(), "decoder read 2 bytes past the end of the payload");
}

}  // namespace
}  // namespace ostrel::assets
