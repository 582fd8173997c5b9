#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/social_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

// Sample records of every social_messages message, made by the family test.
FriendData sample_FriendData() {
  FriendData v;
  v.id = ObjectId{0x50000001};
  v.online = -3;
  v.appear_offline = -4;
  v.name = "t4";
  v.friends_list = {261, 262};
  v.friend_of_list = {262, 263};
  return v;
}

struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(SocialMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {SocialFriendsUpdate::OPCODE, "Social_FriendsUpdate"},
      {SocialSendFriendsCommand::OPCODE, "Social_SendFriendsCommand"},
      {SocialAddFriend::OPCODE, "Social_AddFriend"},
      {SocialRemoveFriend::OPCODE, "Social_RemoveFriend"},
      {SocialClearFriends::OPCODE, "Social_ClearFriends"},
      {CharacterTitlesMessage::OPCODE, "Social_CharacterTitleTable"},
      {SocialAddOrSetCharacterTitle::OPCODE, "Social_AddOrSetCharacterTitle"},
      {SocialSetDisplayCharacterTitle::OPCODE, "Social_SetDisplayCharacterTitle"},
      {AllegianceUpdateAborted::OPCODE, "Allegiance_AllegianceUpdateAborted"},
      {AllegianceUpdateDone::OPCODE, ""},
      {AllegianceLoginNotification::OPCODE, "Allegiance_AllegianceLoginNotificationEvent"},
      {AllegianceInfoRequest::OPCODE, "Allegiance_AllegianceInfoRequest"},
      {AllegianceSwearAllegiance::OPCODE, "Allegiance_SwearAllegiance"},
      {AllegianceBreakAllegiance::OPCODE, "Allegiance_BreakAllegiance"},
      {AllegianceUpdateRequest::OPCODE, "Allegiance_UpdateRequest"},
      {AllegianceQueryAllegianceName::OPCODE, "Allegiance_QueryAllegianceName"},
      {AllegianceClearAllegianceName::OPCODE, "Allegiance_ClearAllegianceName"},
      {AllegianceSetAllegianceName::OPCODE, "Allegiance_SetAllegianceName"},
      {AllegianceSetAllegianceOfficer::OPCODE, "Allegiance_SetAllegianceOfficer"},
      {AllegianceSetAllegianceOfficerTitle::OPCODE, "Allegiance_SetAllegianceOfficerTitle"},
      {AllegianceListAllegianceOfficerTitles::OPCODE, "Allegiance_ListAllegianceOfficerTitles"},
      {AllegianceClearAllegianceOfficerTitles::OPCODE, "Allegiance_ClearAllegianceOfficerTitles"},
      {AllegianceDoAllegianceLockAction::OPCODE, "Allegiance_DoAllegianceLockAction"},
      {AllegianceSetAllegianceApprovedVassal::OPCODE, "Allegiance_SetAllegianceApprovedVassal"},
      {AllegianceChatGag::OPCODE, "Allegiance_AllegianceChatGag"},
      {AllegianceDoAllegianceHouseAction::OPCODE, "Allegiance_DoAllegianceHouseAction"},
      {AllegianceSetMotd::OPCODE, "Allegiance_SetMotd"},
      {AllegianceQueryMotd::OPCODE, "Allegiance_QueryMotd"},
      {AllegianceClearMotd::OPCODE, "Allegiance_ClearMotd"},
      {AllegianceBreakAllegianceBoot::OPCODE, "Allegiance_BreakAllegianceBoot"},
      {AllegianceChatBoot::OPCODE, "Allegiance_AllegianceChatBoot"},
      {AllegianceAddAllegianceBan::OPCODE, "Allegiance_AddAllegianceBan"},
      {AllegianceRemoveAllegianceBan::OPCODE, "Allegiance_RemoveAllegianceBan"},
      {AllegianceListAllegianceBans::OPCODE, "Allegiance_ListAllegianceBans"},
      {AllegianceRemoveAllegianceOfficer::OPCODE, "Allegiance_RemoveAllegianceOfficer"},
      {AllegianceListAllegianceOfficers::OPCODE, "Allegiance_ListAllegianceOfficers"},
      {AllegianceClearAllegianceOfficers::OPCODE, "Allegiance_ClearAllegianceOfficers"},
      {AllegianceRecallAllegianceHometown::OPCODE, "Allegiance_RecallAllegianceHometown"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(checks::table_name(row.code), row.table_name) << std::hex << row.code;
  }
}

// Each record, with every field set, round-trips and fails cleanly when cut anywhere.
template <class T>
void check_sample(const T& record) {
  checks::expect_round_trip(record);
  auto body = write_body(record);
  ASSERT_TRUE(body.has_value());
  checks::expect_cut_everywhere<T>(*body);
}

TEST(SocialMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    SocialFriendsUpdate v;
    v.friends = {sample_FriendData(), sample_FriendData()};
    v.update_type = 258;
    check_sample(v);
  }
  {
    SocialSendFriendsCommand v;
    v.cmd = 257;
    v.player = "t2";
    check_sample(v);
  }
  {
    SocialAddFriend v;
    v.name = "t1";
    check_sample(v);
  }
  {
    SocialRemoveFriend v;
    v.friend_id = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    CharacterTitlesMessage v;
    v.version = 257;
    v.display_title = 258;
    v.titles = {259, 260};
    check_sample(v);
  }
  {
    SocialAddOrSetCharacterTitle v;
    v.new_title = 257;
    v.set_as_display_title = -3;
    check_sample(v);
  }
  {
    SocialSetDisplayCharacterTitle v;
    v.title_id = 257;
    check_sample(v);
  }
  {
    AllegianceUpdateAborted v;
    v.failure_type = 257;
    check_sample(v);
  }
  {
    AllegianceUpdateDone v;
    v.failure_type = 257;
    check_sample(v);
  }
  {
    AllegianceLoginNotification v;
    v.member = ObjectId{0x50000001};
    v.now_logged_in = -3;
    check_sample(v);
  }
  {
    AllegianceInfoRequest v;
    v.name = "t1";
    check_sample(v);
  }
  {
    AllegianceSwearAllegiance v;
    v.target = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    AllegianceBreakAllegiance v;
    v.target = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    AllegianceUpdateRequest v;
    v.on_off = -2;
    check_sample(v);
  }
  {
    AllegianceSetAllegianceName v;
    v.name = "t1";
    check_sample(v);
  }
  {
    AllegianceSetAllegianceOfficer v;
    v.name = "t1";
    v.level = 258;
    check_sample(v);
  }
  {
    AllegianceSetAllegianceOfficerTitle v;
    v.level = 257;
    v.title = "t2";
    check_sample(v);
  }
  {
    AllegianceDoAllegianceLockAction v;
    v.action = 257;
    check_sample(v);
  }
  {
    AllegianceSetAllegianceApprovedVassal v;
    v.name = "t1";
    check_sample(v);
  }
  {
    AllegianceChatGag v;
    v.name = "t1";
    v.gagged = -3;
    check_sample(v);
  }
  {
    AllegianceDoAllegianceHouseAction v;
    v.action = 257;
    check_sample(v);
  }
  {
    AllegianceSetMotd v;
    v.motd = "t1";
    check_sample(v);
  }
  {
    AllegianceBreakAllegianceBoot v;
    v.name = "t1";
    v.account_boot = -3;
    check_sample(v);
  }
  {
    AllegianceChatBoot v;
    v.name = "t1";
    v.reason = "t2";
    check_sample(v);
  }
  {
    AllegianceAddAllegianceBan v;
    v.name = "t1";
    check_sample(v);
  }
  {
    AllegianceRemoveAllegianceBan v;
    v.name = "t1";
    check_sample(v);
  }
  {
    AllegianceRemoveAllegianceOfficer v;
    v.name = "t1";
    check_sample(v);
  }
}

TEST(SocialMessages, BodiesHaveTheirExactBytes) {
  checks::expect_body(
      SocialFriendsUpdate{{FriendData{ObjectId{0x50000001}, 1, 0, "Al", {2}, {}}}, 3},
      hex("01 00 00 00 01 00 00 50 01 00 00 00 00 00 00 00 02 00 41 6C 01 00 00 00 02 00 00 00"
          "00 00 00 00 03 00 00 00"));
  checks::expect_body(CharacterTitlesMessage{1, 5, {5, 6}},
                      hex("01 00 00 00 05 00 00 00 02 00 00 00 05 00 00 00 06 00 00 00"));
  checks::expect_body(AllegianceChatBoot{"a", "bc"}, hex("01 00 61 00 02 00 62 63"));
  checks::expect_body(SocialSendFriendsCommand{2, "Zed"},
                      hex("02 00 00 00 03 00 5A 65 64 00 00 00"));
}

TEST(SocialMessages, AFriendCountBeyondTheBytesLeftIsRefused) {
  auto read = read_body<SocialFriendsUpdate>(ByteView(hex("40 00 00 00 00 00 00 00")));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, MessageError::Kind::LengthOverrun);
}

}  // namespace
}  // namespace ostrel::protocol
