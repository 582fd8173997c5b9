#include <ostrel/protocol/channel_messages.hpp>
#include <ostrel/protocol/codecs.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

// Sample records of every channel_messages message, made by the family test.
VLong sample_VLong() {
  VLong v;
  v.words = {257, 258};
  return v;
}

SquelchInfo sample_SquelchInfo() {
  SquelchInfo v;
  v.squelch_msgs = sample_VLong();
  v.name = "t2";
  v.is_zone_squelch = -4;
  return v;
}

struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(ChannelMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {CommunicationAddToChannel::OPCODE, "Communication_AddToChannel"},
      {CommunicationRemoveFromChannel::OPCODE, "Communication_RemoveFromChannel"},
      {CommunicationChannelBroadcast::OPCODE, "Communication_ChannelBroadcast"},
      {CommunicationChannelBroadcastRecv::OPCODE, "Communication_ChannelBroadcast"},
      {CommunicationChannelListRequest::OPCODE, "Communication_ChannelList"},
      {CommunicationChannelListRecv::OPCODE, "Communication_ChannelList"},
      {CommunicationChannelIndexRequest::OPCODE, "Communication_ChannelIndex"},
      {CommunicationChannelIndexRecv::OPCODE, "Communication_ChannelIndex"},
      {ChatRoomMembership::OPCODE, "Communication_ChatRoomTracker"},
      {CommunicationModifyCharacterSquelch::OPCODE, "Communication_ModifyCharacterSquelch"},
      {CommunicationModifyAccountSquelch::OPCODE, "Communication_ModifyAccountSquelch"},
      {CommunicationModifyGlobalSquelch::OPCODE, "Communication_ModifyGlobalSquelch"},
      {CommunicationSetSquelchDb::OPCODE, "Communication_SetSquelchDB"},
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

TEST(ChannelMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    CommunicationAddToChannel v;
    v.channel = 257;
    check_sample(v);
  }
  {
    CommunicationRemoveFromChannel v;
    v.channel = 257;
    check_sample(v);
  }
  {
    CommunicationChannelBroadcast v;
    v.channel = 257;
    v.message = "t2";
    check_sample(v);
  }
  {
    CommunicationChannelBroadcastRecv v;
    v.channel = 257;
    v.sender_name = "t2";
    v.message = "t3";
    check_sample(v);
  }
  {
    CommunicationChannelListRequest v;
    v.channel = 257;
    check_sample(v);
  }
  {
    CommunicationChannelListRecv v;
    v.names = {"t1", "t2"};
    check_sample(v);
  }
  {
    CommunicationChannelIndexRecv v;
    v.names = {"t1", "t2"};
    check_sample(v);
  }
  {
    ChatRoomMembership v;
    v.allegiance_room = 257;
    v.general_room = 258;
    v.trade_room = 259;
    v.lfg_room = 260;
    v.roleplay_room = 261;
    v.zurado_room = 262;
    v.society_room = 263;
    v.society_celhan_room = 264;
    v.society_eldweb_room = 265;
    v.society_radblo_room = 266;
    check_sample(v);
  }
  {
    CommunicationModifyCharacterSquelch v;
    v.add = -2;
    v.character_id = ObjectId{0x50000002};
    v.character_name = "t3";
    v.msg_type = 260;
    check_sample(v);
  }
  {
    CommunicationModifyAccountSquelch v;
    v.add = -2;
    v.character_name = "t2";
    check_sample(v);
  }
  {
    CommunicationModifyGlobalSquelch v;
    v.add = -2;
    v.msg_type = 258;
    check_sample(v);
  }
}

TEST(ChannelMessages, OneOpcodeReadsAsADifferentRecordEachWay) {
  const Bytes body = hex("04 00 00 00 02 00 41 6C 02 00 68 69");
  auto sent = read_body<CommunicationChannelBroadcast>(ByteView(body));
  EXPECT_FALSE(sent.has_value());  // "hi" is left over for the one-text record
  auto received = read_body<CommunicationChannelBroadcastRecv>(ByteView(body));
  ASSERT_TRUE(received.has_value()) << received.error().message();
  EXPECT_EQ(*received, (CommunicationChannelBroadcastRecv{4, "Al", "hi"}));
  checks::expect_body(CommunicationChannelBroadcast{4, "hi"}, hex("04 00 00 00 02 00 68 69"));
}

TEST(ChannelMessages, SquelchRecordsHaveTheirExactBytes) {
  checks::expect_body(CommunicationModifyCharacterSquelch{1, ObjectId{0x50000001}, "X", 3},
                      hex("01 00 00 00 01 00 00 50 01 00 58 00 03 00 00 00"));
  // An empty word list is its zero count alone.
  const Bytes empty_db = hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  CommunicationSetSquelchDb db{};
  checks::expect_body(db, empty_db);
  checks::expect_cut_everywhere<CommunicationSetSquelchDb>(empty_db);

  SquelchDb full;
  full.account_hash = {8, {{"acct", 5}}};
  full.character_hash = {16, {{ObjectId{0x50000002}, sample_SquelchInfo()}}};
  full.global_squelch_info = SquelchInfo{VLong{{0xFF}}, "", 0};
  checks::expect_round_trip(CommunicationSetSquelchDb{full});
  auto body = write_body(CommunicationSetSquelchDb{full});
  ASSERT_TRUE(body.has_value());
  checks::expect_cut_everywhere<CommunicationSetSquelchDb>(*body);
  EXPECT_EQ(to_form(SquelchInfo{VLong{{1, 2}}, "n", 1}),
            "SquelchInfo { squelch_msgs: VLong([1, 2]), name: \"n\", is_zone_squelch: 1 }");
}

TEST(ChannelMessages, RoomMembershipNeedsAllTenWords) {
  const Bytes short_body(36, 0);
  auto read = read_body<ChatRoomMembership>(ByteView(short_body));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, MessageError::Kind::UnexpectedEof);
  EXPECT_EQ(read.error().at, kBareHeaderLen + 36);
}

}  // namespace
}  // namespace ostrel::protocol
