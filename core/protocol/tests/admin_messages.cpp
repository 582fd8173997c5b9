#include <ostrel/protocol/actions.hpp>
#include <ostrel/protocol/admin_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

TEST(AdminMessages, OpcodesAreTheirTableRows) {
  const std::pair<std::uint32_t, std::string_view> rows[] = {
      {TrainAttribute2nd::OPCODE, "Train_TrainAttribute2nd"},
      {TrainAttribute::OPCODE, "Train_TrainAttribute"},
      {TrainSkill::OPCODE, "Train_TrainSkill"},
      {TrainSkillAdvancementClass::OPCODE, "Train_TrainSkillAdvancementClass"},
      {CharacterAbuseLogRequest::OPCODE, "Character_AbuseLogRequest"},
      {CharacterQueryAge::OPCODE, "Character_QueryAge"},
      {CharacterQueryBirth::OPCODE, "Character_QueryBirth"},
      {CharacterRequestPing::OPCODE, "Character_RequestPing"},
      {CharacterClearPlayerConsentList::OPCODE, "Character_ClearPlayerConsentList"},
      {CharacterDisplayPlayerConsentList::OPCODE, "Character_DisplayPlayerConsentList"},
      {CharacterRemoveFromPlayerConsentList::OPCODE, "Character_RemoveFromPlayerConsentList"},
      {CharacterAddPlayerPermission::OPCODE, "Character_AddPlayerPermission"},
      {CharacterRemovePlayerPermission::OPCODE, "Character_RemovePlayerPermission"},
      {AdminQueryPluginListResponse::OPCODE, "Admin_QueryPluginListResponse"},
      {AdminQueryPluginResponseSend::OPCODE, "Admin_QueryPluginResponse"},
      {AdminSendAdminGetServerVersion::OPCODE, "Admin_SendAdminGetServerVersion"},
      {AdminSendAdminRestoreCharacter::OPCODE, "Admin_SendAdminRestoreCharacter"},
      {CharacterQueryAgeResponse::OPCODE, "Character_QueryAgeResponse"},
      {CharacterReturnPing::OPCODE, "Character_ReturnPing"},
      {AdminQueryPluginList::OPCODE, "Admin_QueryPluginList"},
      {AdminQueryPlugin::OPCODE, "Admin_QueryPlugin"},
      {AdminQueryPluginResponseRecv::OPCODE, "Admin_QueryPluginResponse_Recv"},
      {AdminEnvirons::OPCODE, "Admin_Environs"},
      {AdminReceiveAccountData::OPCODE, "Admin_ReceiveAccountData"},
      {AdminReceivePlayerData::OPCODE, "Admin_ReceivePlayerData"},
  };
  for (const auto& [code, name] : rows) {
    EXPECT_EQ(checks::table_name(code), name) << std::hex << code;
  }
}

TEST(AdminMessages, BodiesHaveTheirExactBytes) {
  checks::expect_body(TrainSkill{0x10, 0x1234}, hex("10 00 00 00 34 12 00 00"));
  checks::expect_body(TrainAttribute2nd{2, 500}, hex("02 00 00 00 F4 01 00 00"));
  // Texts pad to 4 counted from the opcode: "ab" ends aligned, "c" needs one byte.
  checks::expect_body(CharacterAbuseLogRequest{"ab", 1, "c"},
                      hex("02 00 61 62 01 00 00 00 01 00 63 00"));
  checks::expect_body(AdminQueryPluginResponseSend{7, -1, "n", "a", "", "w"},
                      hex("07 00 00 00 FF FF FF FF 01 00 6E 00 01 00 61 00 00 00 00 00"
                          "01 00 77 00"));
  checks::expect_body(AdminSendAdminRestoreCharacter{0x50000001, "Bo", "acct"},
                      hex("01 00 00 50 02 00 42 6F 04 00 61 63 63 74 00 00"));
  checks::expect_body(AdminReceiveAccountData{3, {{"x", 9}}},
                      hex("03 00 00 00 01 00 00 00 01 00 78 00 09 00 00 00"));
  checks::expect_body(AdminEnvirons{-2}, hex("FE FF FF FF"));
  checks::expect_body(CharacterRequestPing{}, Bytes{});
}

TEST(AdminMessages, FieldlessRequestsAreTheirHeadersAlone) {
  auto action = pack_action(9, CharacterRequestPing{});
  ASSERT_TRUE(action.has_value());
  EXPECT_EQ(*action, hex("B1 F7 00 00 09 00 00 00 E9 01 00 00"));
  auto bare = write_blob(AdminSendAdminGetServerVersion{});
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(*bare, hex("CC F7 00 00"));
}

TEST(AdminMessages, AdministratorListsReadEmptyAndRefuseOverlongCounts) {
  auto empty = read_body<AdminReceivePlayerData>(ByteView(hex("05 00 00 00 00 00 00 00")));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->rows.empty());

  auto overlong = read_body<AdminReceivePlayerData>(ByteView(hex("05 00 00 00 09 00 00 00 00")));
  ASSERT_FALSE(overlong.has_value());
  EXPECT_EQ(overlong.error(), MessageError::length_overrun("list count", 9, 1));
}

TEST(AdminMessages, CutBodiesFailAtTheFieldCut) {
  checks::expect_cut_everywhere<AdminSendAdminRestoreCharacter>(
      hex("01 00 00 50 02 00 42 6F 04 00 61 63 63 74 00 00"));
  checks::expect_cut_everywhere<AdminReceiveAccountData>(
      hex("03 00 00 00 01 00 00 00 01 00 78 00 09 00 00 00"));
  checks::expect_cut_everywhere<AdminQueryPluginResponseRecv>(
      hex("01 00 61 00 01 00 62 00 00 00 00 00 01 00 64 00 01 00 65 00"));
}

TEST(AdminMessages, SoundCuesAreOneHundredAndOneToOneHundredAndTwentyFour) {
  const std::pair<std::int32_t, bool> cases[] = {{100, false}, {101, true}, {115, true},
                                                 {116, true},  {124, true}, {125, false},
                                                 {0, false},   {6, false},  {-101, false}};
  for (const auto& [option, cue] : cases) {
    EXPECT_EQ(AdminEnvirons{option}.is_sound_cue(), cue) << option;
  }
  EXPECT_EQ(static_cast<std::int32_t>(EnvironChangeType::Thunder6Sound), 123);
}

TEST(AdminMessages, TextFormsNameEveryField) {
  EXPECT_EQ(to_form(TrainSkill{16, 4660}), "TrainSkill { skill_id: 16, xp_spent: 4660 }");
  EXPECT_EQ(to_form(CharacterReturnPing{}), "CharacterReturnPing");
  EXPECT_EQ(
      to_form(AdminReceiveAccountData{3, {{"x", 9}}}),
      "AdminReceiveAccountData { context: 3, rows: [AdminRow { name: \"x\", bookie_id: 9 }] }");
  EXPECT_EQ(to_form(AdminQueryPluginResponseRecv{"a", "b", "c", "d", "e"}),
            "AdminQueryPluginResponseRecv { name: \"a\", author: \"b\", email: \"c\", webpage: "
            "\"d\", unknown5: \"e\" }");
}

}  // namespace
}  // namespace ostrel::protocol
