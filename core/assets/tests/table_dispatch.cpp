#include <ostrel/assets/dispatch.hpp>

#include "table_bytes.hpp"

#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using dat::DbType;
using test::Bytes;

struct Case {
  DbType kind;
  std::uint32_t id;
  Bytes payload;
  std::size_t index;
  std::string_view name;
};

// The smallest well-formed payload of each table kind, the same in both eras.
std::vector<Case> table_cases() {
  std::vector<Case> cases;
  auto add = [&](DbType kind, std::uint32_t id, Bytes payload, std::size_t index,
                 std::string_view name) {
    cases.push_back(Case{kind, id, std::move(payload), index, name});
  };
  Bytes spells;
  spells.u32(0x0E00000E).u16(0).u16(0);
  Bytes modern_spells = spells;
  modern_spells.u32(0);
  add(DbType::SpellTable, 0x0E00000E, modern_spells, 23, "SpellTable");
  Bytes components;
  components.u32(0x0E00000F).u16(0).u16(4);
  add(DbType::SpellComponentTable, 0x0E00000F, components, 24, "SpellComponentTable");
  Bytes skills;
  skills.u32(0x0E000004).u16(0).u16(4);
  add(DbType::SkillTable, 0x0E000004, skills, 25, "SkillTable");
  Bytes xp;
  xp.u32(0x0E000018).zeros(20).zeros(16).u64(0).u32(0);
  add(DbType::XpTable, 0x0E000018, xp, 26, "XpTable");
  Bytes vitals;
  vitals.u32(0x0E000003).zeros(72);
  add(DbType::Attribute2ndTable, 0x0E000003, vitals, 27, "Attribute2ndTable");
  Bytes chargen;
  chargen.u32(0x0E000002).u32(0).compressed(0).u8(0).compressed(0);
  add(DbType::CharGen, 0x0E000002, chargen, 28, "CharGen");
  Bytes poses;
  poses.u32(0x0E000007).u16(0).u16(0).u16(0).u16(0);
  add(DbType::ChatPoseTable, 0x0E000007, poses, 29, "ChatPoseTable");
  Bytes combat;
  combat.u32(0x30000000).u32(0);
  add(DbType::CombatTable, 0x30000000, combat, 30, "CombatManeuverTable");
  Bytes contracts;
  contracts.u32(0x0E00001D).u16(0).u16(0);
  add(DbType::ContractTable, 0x0E00001D, contracts, 31, "ContractTable");
  Bytes hierarchy;
  hierarchy.u32(0x0E00000D).scrambled("Root").u32(1).u32(0);
  add(DbType::ObjectHierarchy, 0x0E00000D, hierarchy, 32, "ObjectHierarchy");
  Bytes taboo;
  taboo.u32(0x0E00001E).u8(0).compressed(0);
  add(DbType::TabooTable, 0x0E00001E, taboo, 33, "TabooTable");
  Bytes names;
  names.u32(0x0E000020).u8(0).compressed(0);
  add(DbType::NameFilterTable, 0x0E000020, names, 34, "NameFilterTable");
  Bytes bad;
  bad.u32(0x0E00001A).u16(0).u16(0);
  add(DbType::BadData, 0x0E00001A, bad, 35, "BadData");
  Bytes quests;
  quests.u32(0x0E00001F).u16(0).u16(0);
  add(DbType::QuestDefDb, 0x0E00001F, quests, 37, "QuestTable");
  Bytes enums;
  enums.u32(0x22000001).u32(0).u8(0).compressed(0);
  add(DbType::EnumMapper, 0x22000001, enums, 38, "EnumMapper");
  Bytes dids;
  dids.u32(0x25000000);
  for (int i = 0; i < 4; ++i) {
    dids.u8(0).compressed(0);
  }
  add(DbType::DidMapper, 0x25000000, dids, 39, "DidMapper");
  Bytes dual = dids;
  dual.data[3] = 0x27;
  add(DbType::DualDidMapper, 0x27000000, dual, 40, "DualDidMapper");
  Bytes strings;
  strings.u32(0x23000001).u32(1).u8(0).compressed(0);
  add(DbType::StringTable, 0x23000001, strings, 41, "StringTable");
  Bytes font;
  font.u32(0x40000000).zeros(32);
  add(DbType::Font, 0x40000000, font, 44, "Font");
  Bytes actions;
  actions.u32(0x26000000).compressed(0).compressed(0).u32(0).u8(0).compressed(0);
  add(DbType::ActionMap, 0x26000000, actions, 45, "ActionMap");
  Bytes keymap;
  keymap.u32(0x14000000).archive_string("").zeros(16).u32(0).u32(0).u32(0);
  add(DbType::Keymap, 0x14000000, keymap, 46, "MasterInputMap");
  Bytes property;
  property.u32(0x39000000).u32(0).u32(0).u8(0).compressed(0).u8(0).compressed(0);
  add(DbType::MasterProperty, 0x39000000, property, 47, "MasterProperty");
  return cases;
}

TEST(TableDispatch, EveryTableKindReachesItsVariant) {
  for (const Case& c : table_cases()) {
    auto decoded = decode_any_in(ContainerEra::Modern, c.kind, DataId{c.id}, c.payload.span());
    ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().message();
    EXPECT_EQ(decoded->value.index(), c.index) << c.name;
    EXPECT_EQ(decoded->variant_name(), c.name);
    // The diagnostic form starts with the variant's name.
    EXPECT_EQ(primitives::to_form(*decoded).rfind(std::string(c.name) + "(", 0), 0U) << c.name;
    // A copy is an equal, independent value (the boxed tables included).
    const DecodedAsset copy = *decoded;
    EXPECT_EQ(copy, *decoded) << c.name;
  }
}

TEST(TableDispatch, EveryTableKindRefusesAnEmptyPayloadAndAWrongId) {
  for (const Case& c : table_cases()) {
    for (ContainerEra era : {ContainerEra::Classic, ContainerEra::Modern}) {
      auto empty = decode_any_in(era, c.kind, DataId{c.id}, {});
      ASSERT_FALSE(empty) << c.name;
      EXPECT_EQ(empty.error().message(), "decoder read 4 bytes past the end of the payload")
          << c.name;
    }
    auto wrong = decode_any_in(ContainerEra::Modern, c.kind, DataId{c.id + 1}, c.payload.span());
    ASSERT_FALSE(wrong) << c.name;
    EXPECT_EQ(wrong.error().kind, AssetError::Kind::IdMismatch) << c.name;
    Bytes longer = c.payload;
    longer.u8(0xAB);
    auto spare = decode_any_in(ContainerEra::Modern, c.kind, DataId{c.id}, longer.span());
    ASSERT_FALSE(spare) << c.name;
  }
}

TEST(TableDispatch, LanguageRecordsWithoutAndWithIds) {
  Bytes info;
  info.zeros(11).u8(0).u8(0).u8(0).u8(0).zeros(5).align4().zeros(5).zeros(68).u32(0).u8(0).u32(0);
  auto decoded =
      decode_any_in(ContainerEra::Modern, DbType::StringState, DataId{0x41000001}, info.span());
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(decoded->value.index(), 43U);
  EXPECT_EQ(decoded->variant_name(), "LanguageInfo");

  Bytes modern;
  modern.u32(0x31000001).archive_string("Hi");
  Bytes classic;
  classic.u32(0x31000001).packobj_string("Hi");
  auto m =
      decode_any_in(ContainerEra::Modern, DbType::StringType, DataId{0x31000001}, modern.span());
  auto c =
      decode_any_in(ContainerEra::Classic, DbType::StringType, DataId{0x31000001}, classic.span());
  ASSERT_TRUE(m && c);
  EXPECT_EQ(m->value.index(), 42U);
  EXPECT_EQ(*m, *c);
}

TEST(TableDispatch, EraPicksTheReadingOfTheTablesThatHaveTwo) {
  // A quality filter's classic form has one list count fewer.
  Bytes modern_filter;
  modern_filter.u32(0x0E010000).zeros(32).zeros(12);
  Bytes classic_filter;
  classic_filter.u32(0x0E010000).zeros(28).zeros(12);
  EXPECT_TRUE(decode_any_in(ContainerEra::Modern, DbType::QualityFilter, DataId{0x0E010000},
                            modern_filter.span()));
  EXPECT_FALSE(decode_any_in(ContainerEra::Modern, DbType::QualityFilter, DataId{0x0E010000},
                             classic_filter.span()));
  auto classic = decode_any_in(ContainerEra::Classic, DbType::QualityFilter, DataId{0x0E010000},
                               classic_filter.span());
  ASSERT_TRUE(classic);
  EXPECT_EQ(classic->value.index(), 36U);

  // A classic spell table has no spell-set header.
  Bytes spells;
  spells.u32(0x0E00000E).u16(0).u16(0);
  EXPECT_TRUE(
      decode_any_in(ContainerEra::Classic, DbType::SpellTable, DataId{0x0E00000E}, spells.span()));
  EXPECT_FALSE(
      decode_any_in(ContainerEra::Modern, DbType::SpellTable, DataId{0x0E00000E}, spells.span()));
}

TEST(TableDispatch, KindsWithoutADecoderNameTheKind) {
  for (DbType kind :
       {DbType::Lbo, DbType::Instantiation, DbType::AnimationHook, DbType::File2IdTable,
        DbType::MonitoredProperties, DbType::RenderMaterial, DbType::MaterialModifier,
        DbType::MaterialInstance, DbType::UiLayout, DbType::FontLocal, DbType::DbProperties,
        DbType::RenderMesh, DbType::WeenieDef, DbType::WTreasureSystem, DbType::WCraftTable,
        DbType::GameEventDb, DbType::MutateFilter}) {
    Bytes anything;
    anything.u32(1).u32(2);
    auto refused = decode_any_in(ContainerEra::Modern, kind, DataId{1}, anything.span());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, AssetError::Kind::NoDecoder);
  }
  auto lbo = decode_any_in(ContainerEra::Modern, DbType::Lbo, DataId{1}, {});
  ASSERT_FALSE(lbo);
  EXPECT_EQ(lbo.error().message(), "no decoder for Lbo");
}

}  // namespace
}  // namespace ostrel::assets
