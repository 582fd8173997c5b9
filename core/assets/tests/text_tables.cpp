#include <ostrel/assets/text_tables.hpp>

#include "table_bytes.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::Bytes;

TEST(ChatPoseTable, EmptyTableIsTwelveBytes) {
  Bytes b;
  b.u32(0x0E000007).u16(0).u16(8).u16(0).u16(16);
  auto table =
      ChatPoseTable::decode_payload_in(ContainerEra::Classic, DataId{0x0E000007}, b.span());
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->pose_buckets, 8U);
  EXPECT_EQ(table->emote_buckets, 16U);
  EXPECT_TRUE(table->poses.empty() && table->emotes.empty());
}

TEST(ChatPoseTable, PosesAndEmotes) {
  Bytes b;
  b.u32(0x0E000007).u16(1).u16(1).packobj_string("wave").packobj_string("Wave");
  b.u16(1).u16(1).packobj_string("bow").packobj_string("You bow.").packobj_string("%s bows.");
  auto table = ChatPoseTable::decode_payload(DataId{0x0E000007}, b.span());
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->poses.at(0), std::pair(std::string("wave"), std::string("Wave")));
  EXPECT_EQ(table->emotes.at(0).second.second, "%s bows.");
}

void position(Bytes& b, std::uint32_t cell) {
  b.u32(cell).f32(1).f32(2).f32(3).f32(0).f32(0).f32(0).f32(0);
}

void contract(Bytes& b, std::uint32_t key, std::string_view first) {
  b.u32(key).u32(1).u32(key + 100);
  b.packobj_string(first);
  for (int i = 1; i < 11; ++i) {
    b.packobj_string("s");
  }
  position(b, 0x01010001);
  position(b, 0x01010002);
  position(b, 0x01010003);
}

TEST(ContractTable, LaterContractOfAKeyWins) {
  Bytes b;
  b.u32(0x0E00001D).u16(2).u16(4);
  contract(b, 9, "Old");
  contract(b, 9, "New");
  auto table = ContractTable::decode_payload(DataId{0x0E00001D}, b.span());
  ASSERT_TRUE(table) << table.error().message();
  ASSERT_EQ(table->contracts.size(), 1U);
  const auto& c = table->contracts.at(9);
  EXPECT_EQ(c.strings[0], "New");
  EXPECT_EQ(c.contract_id, 109U);
  EXPECT_EQ(c.location_quest_area.cell.value, 0x01010003U);
  // Rotations are kept as stored, even a zero one.
  EXPECT_EQ(c.location_npc_end.frame.rotation.w, 0.0F);
}

TEST(QuestTable, FullNameUnscrambledKeyAsStored) {
  Bytes b;
  b.u32(0x0E000020).u16(1).u16(2);
  b.packobj_string("killrats").i32(-3).i32(5).scrambled("Kill the Rats");
  auto table = QuestTable::decode_payload(DataId{0x0E000020}, b.span());
  ASSERT_TRUE(table) << table.error().message();
  ASSERT_EQ(table->quests.size(), 1U);
  EXPECT_EQ(table->quests[0], (QuestDef{"killrats", -3, 5, "Kill the Rats"}));
}

TEST(NameFilterTable, LanguagesWithWideStrings) {
  Bytes b;
  b.u32(0x0E000021).u8(0).compressed(2);
  b.u32(1).u32(2).u32(3).u32(4).u32(5).archive_wstring(u"'-").u32(2);
  b.archive_wstring(u"th").archive_wstring(u"sh");
  b.u32(2).u32(0).u32(0).u32(0).u32(0).archive_wstring(u"").u32(0);
  auto table = NameFilterTable::decode_payload(DataId{0x0E000021}, b.span());
  ASSERT_TRUE(table) << table.error().message();
  ASSERT_EQ(table->languages.size(), 2U);
  const auto& english = table->languages[0].second;
  EXPECT_EQ(english.max_same_chars_in_a_row, 2U);
  EXPECT_EQ(english.vowel_containing_substring_length, 5U);
  EXPECT_EQ(english.extra_allowed_characters, "'-");
  EXPECT_EQ(english.compound_letter_groups, (std::vector<std::string>{"th", "sh"}));
  EXPECT_TRUE(table->languages[1].second.compound_letter_groups.empty());
}

TEST(TabooTable, AudiencesGroupsAndWords) {
  Bytes b;
  b.u32(0x0E00001E).u8(0).compressed(2);
  b.u32(1).u8(0).compressed(1).u32(10).u32(2).archive_string("darn").archive_string("heck");
  b.u32(2).u8(1).compressed(0);
  auto table = TabooTable::decode_payload(DataId{0x0E00001E}, b.span());
  ASSERT_TRUE(table) << table.error().message();
  ASSERT_EQ(table->audiences.size(), 2U);
  EXPECT_EQ(table->audiences[0].second.at(0).second, (std::vector<std::string>{"darn", "heck"}));
  EXPECT_TRUE(table->audiences[1].second.empty());
}

TEST(TabooTable, DamagedPayloads) {
  Bytes bad_index;
  bad_index.u32(0x0E00001E).u8(0).compressed(1).u32(1).u8(40).compressed(0);
  auto a = TabooTable::decode_payload(DataId{0x0E00001E}, bad_index.span());
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().message(), "hash-table bucket-size index 40 is 23 or more");

  Bytes huge;
  huge.u32(0x0E00001E).u8(0).compressed(1).u32(1).u8(0).compressed(1).u32(10).u32(0xFFFFFFFF);
  auto b = TabooTable::decode_payload(DataId{0x0E00001E}, huge.span());
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().dat.kind, dat::DatError::Kind::Overrun);
}

TEST(BadData, PairsAndShortHead) {
  Bytes b;
  b.u32(0x0E00001A).u16(2).u16(3).u32(1).u32(2).u32(3).u32(4);
  auto table = BadData::decode_payload(DataId{0x0E00001A}, b.span());
  ASSERT_TRUE(table);
  EXPECT_EQ(table->buckets, 3U);
  EXPECT_EQ(table->bad, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}, {3, 4}}));
  auto short_head = BadData::decode_payload(DataId{0x0E00001A}, b.span().first(5));
  ASSERT_FALSE(short_head);
  EXPECT_EQ(short_head.error().message(), "decoder read 1 bytes past the end of the payload");
}

}  // namespace
}  // namespace ostrel::assets
