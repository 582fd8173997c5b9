#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/quality_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(QualityMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {QualitiesPrivateRemoveInt::OPCODE, "Qualities_PrivateRemoveIntEvent"},
      {QualitiesRemoveInt::OPCODE, "Qualities_RemoveIntEvent"},
      {QualitiesPrivateRemoveBool::OPCODE, "Qualities_PrivateRemoveBoolEvent"},
      {QualitiesRemoveBool::OPCODE, "Qualities_RemoveBoolEvent"},
      {QualitiesPrivateRemoveFloat::OPCODE, "Qualities_PrivateRemoveFloatEvent"},
      {QualitiesRemoveFloat::OPCODE, "Qualities_RemoveFloatEvent"},
      {QualitiesPrivateRemoveString::OPCODE, "Qualities_PrivateRemoveStringEvent"},
      {QualitiesRemoveString::OPCODE, "Qualities_RemoveStringEvent"},
      {QualitiesPrivateRemoveDataId::OPCODE, "Qualities_PrivateRemoveDataIDEvent"},
      {QualitiesRemoveDataId::OPCODE, "Qualities_RemoveDataIDEvent"},
      {QualitiesPrivateRemoveInstanceId::OPCODE, "Qualities_PrivateRemoveInstanceIDEvent"},
      {QualitiesRemoveInstanceId::OPCODE, "Qualities_RemoveInstanceIDEvent"},
      {QualitiesPrivateRemovePosition::OPCODE, "Qualities_PrivateRemovePositionEvent"},
      {QualitiesRemovePosition::OPCODE, "Qualities_RemovePositionEvent"},
      {QualitiesPrivateRemoveInt64::OPCODE, "Qualities_PrivateRemoveInt64Event"},
      {QualitiesRemoveInt64::OPCODE, "Qualities_RemoveInt64Event"},
      {QualitiesPrivateUpdateInt::OPCODE, "Qualities_PrivateUpdateInt"},
      {QualitiesUpdateInt::OPCODE, "Qualities_UpdateInt"},
      {QualitiesPrivateUpdateInt64::OPCODE, "Qualities_PrivateUpdateInt64"},
      {QualitiesUpdateInt64::OPCODE, "Qualities_UpdateInt64"},
      {QualitiesPrivateUpdateBool::OPCODE, "Qualities_PrivateUpdateBool"},
      {QualitiesUpdateBool::OPCODE, "Qualities_UpdateBool"},
      {QualitiesPrivateUpdateFloat::OPCODE, "Qualities_PrivateUpdateFloat"},
      {QualitiesUpdateFloat::OPCODE, "Qualities_UpdateFloat"},
      {QualitiesPrivateUpdateString::OPCODE, "Qualities_PrivateUpdateString"},
      {QualitiesUpdateString::OPCODE, "Qualities_UpdateString"},
      {QualitiesPrivateUpdateDataId::OPCODE, "Qualities_PrivateUpdateDataID"},
      {QualitiesUpdateDataId::OPCODE, "Qualities_UpdateDataID"},
      {QualitiesPrivateUpdateInstanceId::OPCODE, "Qualities_PrivateUpdateInstanceID"},
      {QualitiesUpdateInstanceId::OPCODE, "Qualities_UpdateInstanceID"},
      {QualitiesPrivateUpdatePosition::OPCODE, "Qualities_PrivateUpdatePosition"},
      {QualitiesUpdatePosition::OPCODE, "Qualities_UpdatePosition"},
      {QualitiesPrivateUpdateSkill::OPCODE, "Qualities_PrivateUpdateSkill"},
      {QualitiesUpdateSkill::OPCODE, "Qualities_UpdateSkill"},
      {QualitiesPrivateUpdateSkillLevel::OPCODE, "Qualities_PrivateUpdateSkillLevel"},
      {QualitiesUpdateSkillLevel::OPCODE, "Qualities_UpdateSkillLevel"},
      {QualitiesPrivateUpdateSkillAc::OPCODE, "Qualities_PrivateUpdateSkillAC"},
      {QualitiesUpdateSkillAc::OPCODE, "Qualities_UpdateSkillAC"},
      {QualitiesPrivateUpdateAttribute::OPCODE, "Qualities_PrivateUpdateAttribute"},
      {QualitiesUpdateAttribute::OPCODE, "Qualities_UpdateAttribute"},
      {QualitiesPrivateUpdateAttributeLevel::OPCODE, "Qualities_PrivateUpdateAttributeLevel"},
      {QualitiesUpdateAttributeLevel::OPCODE, "Qualities_UpdateAttributeLevel"},
      {QualitiesPrivateUpdateAttribute2nd::OPCODE, "Qualities_PrivateUpdateAttribute2nd"},
      {QualitiesUpdateAttribute2nd::OPCODE, "Qualities_UpdateAttribute2nd"},
      {QualitiesPrivateUpdateAttribute2ndLevel::OPCODE, "Qualities_PrivateUpdateAttribute2ndLevel"},
      {QualitiesUpdateAttribute2ndLevel::OPCODE, "Qualities_UpdateAttribute2ndLevel"},
  };
  EXPECT_EQ(std::size(rows), 46u);
  for (const Row& row : rows) {
    EXPECT_EQ(checks::table_name(row.code), row.table_name) << std::hex << row.code;
  }
}

template <class T>
void check_body(const T& record, const Bytes& body, std::size_t size) {
  EXPECT_EQ(body.size(), size) << to_form(record);
  checks::expect_body(record, body);
  checks::expect_cut_everywhere<T>(body);
}

TEST(QualityMessages, BodiesHaveTheirExactBytesAndFailAtEveryCut) {
  // The word after the sequence byte starts at body offset 1.
  check_body(QualitiesPrivateUpdateInt{{7, 0x19, -2}}, hex("07 19 00 00 00 FE FF FF FF"), 9);
  check_body(QualitiesUpdateInt64{{1, ObjectId{0x50000001}, 2, 0x0102030405060708}},
             hex("01 01 00 00 50 02 00 00 00 08 07 06 05 04 03 02 01"), 17);
  check_body(QualitiesPrivateUpdateFloat{{3, 4, 1.0}},
             hex("03 04 00 00 00 00 00 00 00 00 00 F0 3F"), 13);
  check_body(QualitiesUpdateBool{{1, ObjectId{2}, 3, 2}},
             hex("01 02 00 00 00 03 00 00 00 02 00 00 00"), 13);
  check_body(QualitiesRemoveInt{{9, ObjectId{0x80000001}, 5}}, hex("09 01 00 00 80 05 00 00 00"),
             9);
  check_body(QualitiesPrivateRemoveString{{9, 5}}, hex("09 05 00 00 00"), 5);
  check_body(QualitiesUpdateInstanceId{{1, ObjectId{2}, 3, ObjectId{0x50000009}}},
             hex("01 02 00 00 00 03 00 00 00 09 00 00 50"), 13);
  // The private text skips three bytes to body offset 8 (message offset 12).
  check_body(QualitiesPrivateUpdateString{{1, 2, {"ab"}}},
             hex("01 02 00 00 00 00 00 00 02 00 61 62"), 12);
  // The public text skips bytes 9 to 11 and starts at body offset 12.
  check_body(QualitiesUpdateString{{1, ObjectId{2}, 3, {"x"}}},
             hex("01 02 00 00 00 03 00 00 00 00 00 00 01 00 78 00"), 16);
}

TEST(QualityMessages, CompoundValuesHaveTheirSizes) {
  auto skill = write_body(QualitiesUpdateSkill{{1, ObjectId{2}, 3, Skill{}}});
  ASSERT_TRUE(skill.has_value());
  EXPECT_EQ(skill->size(), 37u);
  auto position = write_body(QualitiesUpdatePosition{{1, ObjectId{2}, 3, PositionWire{}}});
  ASSERT_TRUE(position.has_value());
  EXPECT_EQ(position->size(), 41u);
  Skill trained;
  trained.level_from_pp = 5;
  trained.sac = 3;
  trained.pp = 1000;
  trained.last_used_time = 2.5;
  checks::expect_round_trip(QualitiesPrivateUpdateSkill{{4, 6, trained}});
  checks::expect_round_trip(QualitiesUpdateAttribute{{4, ObjectId{1}, 6, Attribute{}}});
  checks::expect_round_trip(QualitiesPrivateUpdateAttribute2nd{{4, 6, SecondaryAttribute{}}});
  auto cut_skill = write_body(QualitiesPrivateUpdateSkill{{4, 6, trained}});
  ASSERT_TRUE(cut_skill.has_value());
  checks::expect_cut_everywhere<QualitiesPrivateUpdateSkill>(*cut_skill);
}

TEST(QualityMessages, SkippedAlignmentBytesAreNotCheckedAndWriteAsZeros) {
  const Bytes dirty = hex("01 02 00 00 00 03 00 00 00 AA BB CC 01 00 78 00");
  auto read = read_body<QualitiesUpdateString>(ByteView(dirty));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->body.value.text, "x");
  auto written = write_body(*read);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, hex("01 02 00 00 00 03 00 00 00 00 00 00 01 00 78 00"));
}

TEST(QualityMessages, ARemoveCutAfterItsSequenceNeedsFourBytesAtOffsetOne) {
  auto read = read_body<QualitiesPrivateRemoveInt>(ByteView(hex("07")));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, MessageError::Kind::UnexpectedEof);
  EXPECT_EQ(read.error().at, kBareHeaderLen + 1);
  EXPECT_EQ(read.error().needed, 4u);
}

TEST(QualityMessages, RegistryPaddingAcceptsOnlyZeros) {
  const Bytes zeros = hex("07 19 00 00 00 FE FF FF FF 00 00 00");
  EXPECT_TRUE(codecs::dec<QualitiesPrivateUpdateInt>(ByteView(zeros), kEventHeaderLen));
  const Bytes stray = hex("07 19 00 00 00 FE FF FF FF 00 00 01");
  auto refused = codecs::dec<QualitiesPrivateUpdateInt>(ByteView(stray), kEventHeaderLen);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), MessageError::trailing_bytes(3));
}

TEST(QualityMessages, TextFormsWrapTheShape) {
  EXPECT_EQ(to_form(QualitiesPrivateRemoveInt{{1, 2}}),
            "QualitiesPrivateRemoveInt(PrivateRemove { sequence: 1, property_id: 2 })");
  EXPECT_EQ(to_form(QualitiesPrivateUpdateString{{1, 2, {"hi"}}}),
            "QualitiesPrivateUpdateString(PrivateUpdate { sequence: 1, property_id: 2, value: "
            "AlignedString(\"hi\") })");
}

}  // namespace
}  // namespace ostrel::protocol
