#include <ostrel/client-model/chat/chat_room_client.hpp>

#include <gtest/gtest.h>

#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/chat/chat_state.hpp>

namespace ostrel::client_model {
namespace {

constexpr ChatOptionWords kHearEverything{0xFFFFFFFF, 0xFFFFFFFF};

protocol::ChatRoomMembership rooms() {
  protocol::ChatRoomMembership membership;
  membership.allegiance_room = 0x101;
  membership.general_room = 0x202;
  membership.trade_room = 0x303;
  membership.lfg_room = 0x404;
  membership.roleplay_room = 0x505;
  membership.zurado_room = 0xA0A;
  membership.society_room = 0x606;
  membership.society_celhan_room = 0x707;
  return membership;
}

struct RoomFixture {
  ChatState chat;
  Scroll scroll;
  RecordingRequests sink;

  RoomFixture() {
    chat.using_quentar_chat = true;
    chat.quentar_client.ready = true;
    chat.recv_chat_room_tracker(rooms());
  }

  bool send(TalkFocus focus, bool explicit_room, std::string_view text, std::int32_t now,
            ChatOptionWords options = kHearEverything) {
    return send_quentar_chat(chat, scroll, sink, ObjectId{0x50000001}, options, focus,
                             explicit_room, text, 3, now);
  }

  std::vector<std::string> bodies() const {
    std::vector<std::string> out;
    for (const auto& line : scroll.pending) {
      out.push_back(line.body);
    }
    return out;
  }
};

protocol::IncomingPacket event_packet(std::uint32_t room, std::string name, std::string text,
                                      std::uint32_t sender) {
  protocol::RoomEvent event;
  event.room = room;
  event.name = std::move(name);
  event.text = std::move(text);
  event.extra = {static_cast<std::uint8_t>(sender), static_cast<std::uint8_t>(sender >> 8),
                 static_cast<std::uint8_t>(sender >> 16), static_cast<std::uint8_t>(sender >> 24)};
  protocol::IncomingPacket packet;
  packet.payload.value = std::move(event);
  return packet;
}

protocol::IncomingPacket response_packet(std::uint32_t context, std::uint32_t result) {
  protocol::IncomingPacket packet;
  packet.payload.value = protocol::RoomResponse{context, 1, 2, result};
  return packet;
}

TEST(ChatRoom, MembershipSetsRoomsAndTheAllegianceFocus) {
  ChatState chat;
  chat.recv_chat_room_tracker(rooms());
  EXPECT_EQ(chat.chat_rooms.size(), 10U);
  EXPECT_EQ(chat.chat_rooms.at(10), 0xA0AU);
  EXPECT_EQ(chat.chat_rooms.at(9), 0U);
  EXPECT_TRUE(chat.is_enabled(TalkFocus::Allegiance));
  EXPECT_TRUE(chat.is_menu_enabled(TalkFocus::Allegiance));
  chat.talk_focus = TalkFocus::Allegiance;
  chat.recv_chat_room_tracker(protocol::ChatRoomMembership{});
  EXPECT_EQ(chat.talk_focus, TalkFocus::All);
  EXPECT_FALSE(chat.is_enabled(TalkFocus::Allegiance));
  EXPECT_EQ(chat.talk_focus_notices.back(), (TalkFocusNotice{TalkFocus::Allegiance, false, false}));
}

TEST(ChatRoom, SendsToTheFocusRoomMarkedAsAllegianceUnlessExplicit) {
  RoomFixture f;
  ASSERT_TRUE(f.send(TalkFocus::Trade, false, "wts sword", 100));
  ASSERT_TRUE(f.send(TalkFocus::Trade, true, "wtb shield", 102));
  // Not listening: the text is taken and only the notice is shown.
  EXPECT_TRUE(f.send(TalkFocus::Zurado, false, "hi", 104, ChatOptionWords{}));
  f.chat.is_zurado = true;
  ASSERT_TRUE(f.send(TalkFocus::Zurado, false, "hi", 106, ChatOptionWords{}));
  ASSERT_EQ(f.sink.requests().size(), 3U);
  const auto& first = std::get<protocol::SendToRoomById>(f.sink.requests()[0].record());
  EXPECT_EQ(first.context, 1U);
  EXPECT_EQ(first.room, 0x303U);
  EXPECT_EQ(first.text, "wts sword");
  EXPECT_EQ(first.extra, protocol::ExtraBlob::speaker(0x50000001, 1));
  const auto& second = std::get<protocol::SendToRoomById>(f.sink.requests()[1].record());
  EXPECT_EQ(second.extra, protocol::ExtraBlob::speaker(0x50000001, 3));
  const auto& third = std::get<protocol::SendToRoomById>(f.sink.requests()[2].record());
  EXPECT_EQ(third.room, 0xA0AU);
  EXPECT_EQ(third.extra, protocol::ExtraBlob::speaker(0x50000001, 10));
  EXPECT_EQ(f.chat.quentar_client.pending.size(), 3U);
  EXPECT_EQ(f.bodies(), std::vector<std::string>{"You are not listening to the Zurado channel!"});
}

TEST(ChatRoom, ServiceOffShowsNotAvailableWhateverTheOptions) {
  RoomFixture f;
  f.chat.using_quentar_chat = false;
  EXPECT_FALSE(f.send(TalkFocus::General, true, "hello", 100));
  EXPECT_FALSE(f.send(TalkFocus::General, true, "hello", 200, ChatOptionWords{}));
  EXPECT_EQ(f.bodies(), (std::vector<std::string>{"Quentar chat is not available.",
                                                  "Quentar chat is not available."}));
  EXPECT_EQ(f.scroll.pending[0].window, 3U);
  EXPECT_FALSE(f.send(TalkFocus::All, true, "hello", 300));
  EXPECT_EQ(f.scroll.pending.size(), 2U);
  EXPECT_TRUE(f.sink.requests().empty());
}

TEST(ChatRoom, NotListeningNamesTheChannelOfTheWireType) {
  RoomFixture f;
  // Plain talk on General is allegiance talk: the allegiance option decides.
  EXPECT_TRUE(f.send(TalkFocus::General, false, "x", 100, ChatOptionWords{0, 0xFFFFFFFF}));
  EXPECT_TRUE(f.send(TalkFocus::General, true, "x", 200, ChatOptionWords{0xFFFFFFFF, 0}));
  EXPECT_EQ(f.bodies(),
            (std::vector<std::string>{"You are not listening to the Allegiance channel!",
                                      "You are not listening to the General channel!"}));
  EXPECT_EQ(f.scroll.pending[0].window, 0U);
  EXPECT_TRUE(f.sink.requests().empty());
}

TEST(ChatRoom, SpamGateWaitsLongerAfterEachBlockedAttempt) {
  RoomFixture f;
  EXPECT_TRUE(f.send(TalkFocus::General, true, "one", 1000));
  EXPECT_FALSE(f.send(TalkFocus::General, true, "two", 1000));
  EXPECT_FALSE(f.send(TalkFocus::General, true, "three", 1001));
  EXPECT_FALSE(f.send(TalkFocus::General, true, "four", 1002));
  EXPECT_TRUE(f.send(TalkFocus::General, true, "five", 1004));
  EXPECT_EQ(f.sink.requests().size(), 2U);
  EXPECT_EQ(f.bodies(),
            std::vector<std::string>(3, "You must wait 0s before communicating again!"));
}

TEST(ChatRoom, SpamGateTable) {
  SpamGate gate;
  EXPECT_TRUE(gate.attempt(10));
  EXPECT_FALSE(gate.attempt(10));
  EXPECT_EQ(gate.chat_message_count, 1);
  EXPECT_FALSE(gate.attempt(11));
  EXPECT_EQ(gate.chat_message_count, 1);
  EXPECT_TRUE(gate.attempt(13));
  EXPECT_EQ(gate.chat_message_count, 0);
  EXPECT_TRUE(gate.attempt(14));
}

TEST(ChatRoom, UnsafeEmptyOrUnencodableTextIsNotSentAndShowsNothing) {
  RoomFixture f;
  EXPECT_FALSE(f.send(TalkFocus::General, true, "", 100));
  EXPECT_FALSE(f.send(TalkFocus::General, true, "a\nb", 200));
  EXPECT_FALSE(f.send(TalkFocus::General, true, "snow \xE2\x98\x83", 300));
  EXPECT_TRUE(f.scroll.pending.empty());
  EXPECT_TRUE(f.sink.requests().empty());
  // Windows-1252 text goes through.
  EXPECT_TRUE(f.send(TalkFocus::General, true, "caf\xC3\xA9 \xE2\x82\xAC", 400));
  EXPECT_EQ(std::get<protocol::SendToRoomById>(f.sink.requests()[0].record()).text,
            "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(ChatRoom, NotReadyFailsToSend) {
  RoomFixture f;
  f.chat.quentar_client.ready = false;
  EXPECT_FALSE(f.send(TalkFocus::Lfg, true, "lfg", 100));
  EXPECT_EQ(f.bodies(), std::vector<std::string>{"Failed to send text to channel: LFG"});
}

TEST(ChatRoom, PendingLinesAreBounded) {
  RoomFixture f;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(kQuentarPendingLimit) + 5; ++i) {
    ASSERT_TRUE(f.send(TalkFocus::General, true, "line", 1000 + 2 * i));
  }
  const auto& pending = f.chat.quentar_client.pending;
  EXPECT_EQ(pending.size(), kQuentarPendingLimit);
  EXPECT_EQ(pending.begin()->first, 6U);
  EXPECT_EQ(pending.rbegin()->first, kQuentarPendingLimit + 5);
  EXPECT_EQ(f.chat.quentar_client.pending_evicted, 5U);
}

TEST(ChatRoom, ResponsesClearPendingAndReportRefusals) {
  RoomFixture f;
  ASSERT_TRUE(f.send(TalkFocus::General, true, "first", 100));
  ASSERT_TRUE(f.send(TalkFocus::General, true, "second", 102));
  EXPECT_TRUE(recv_quentar_packet(f.chat, f.scroll, response_packet(1, 0)));
  EXPECT_TRUE(recv_quentar_packet(f.chat, f.scroll, response_packet(2, 7)));
  EXPECT_TRUE(recv_quentar_packet(f.chat, f.scroll, response_packet(99, 7)));
  EXPECT_TRUE(f.chat.quentar_client.pending.empty());
  EXPECT_EQ(f.bodies(), std::vector<std::string>{"Failed to send text: [second] to room 202."});
}

TEST(ChatRoom, RoomEventsBecomeLinesWithTheirChannelType) {
  RoomFixture f;
  struct Case {
    std::uint32_t room;
    std::uint32_t chat_type;
    std::string channel;
  };
  const Case cases[] = {{0x101, 18, "Allegiance"},
                        {0x202, 27, "General"},
                        {0x505, 30, "Roleplay"},
                        {0xA0A, 18, "Zurado"},
                        {0x707, 32, "Celestial Hand"}};
  for (const auto& c : cases) {
    f.scroll.clear();
    ASSERT_TRUE(
        recv_quentar_packet(f.chat, f.scroll, event_packet(c.room, "Ann", "hello", 0x50000002)));
    ASSERT_EQ(f.scroll.pending.size(), 1U) << c.channel;
    EXPECT_EQ(f.scroll.pending[0].body,
              "[" + c.channel + "] <Tell:IIDString:0:Ann>Ann<\\Tell> says, \"hello\"");
    EXPECT_EQ(f.scroll.pending[0].chat_type, c.chat_type);
    EXPECT_EQ(f.scroll.pending[0].window, 0U);
  }
}

TEST(ChatRoom, EventsThatAreDroppedOrRefused) {
  RoomFixture f;
  // An unknown room is consumed without a line.
  EXPECT_TRUE(recv_quentar_packet(f.chat, f.scroll, event_packet(0x999, "Ann", "x", 1)));
  // Text cut at its first NUL, and an unsafe text dropped.
  EXPECT_TRUE(
      recv_quentar_packet(f.chat, f.scroll, event_packet(0x202, "Ann", std::string("a\0b", 3), 1)));
  EXPECT_TRUE(recv_quentar_packet(f.chat, f.scroll, event_packet(0x202, "Ann", "<tell:x", 1)));
  // Too short an extra block is not consumed.
  auto packet = event_packet(0x202, "Ann", "x", 1);
  std::get<protocol::RoomEvent>(packet.payload.value).extra = {1, 2, 3};
  EXPECT_FALSE(recv_quentar_packet(f.chat, f.scroll, packet));
  EXPECT_EQ(f.bodies(),
            std::vector<std::string>{"[General] <Tell:IIDString:0:Ann>Ann<\\Tell> says, \"a\""});
}

TEST(ChatRoom, SenderNamesThatWouldBreakTheTellLinkAreRefused) {
  RoomFixture f;
  for (std::string name : {"Ann>evil", "A<b", "x:y", "two\nlines", "cr\rname"}) {
    EXPECT_TRUE(recv_quentar_packet(f.chat, f.scroll, event_packet(0x202, name, "hi", 1)));
  }
  EXPECT_TRUE(f.scroll.pending.empty());
  EXPECT_EQ(f.chat.quentar_client.refused_sender_names, 5U);
}

TEST(ChatRoom, SquelchOfAllTypesDropsTheSenderSomeTypesDoNot) {
  RoomFixture f;
  protocol::SquelchDb db;
  protocol::SquelchInfo all;
  all.squelch_msgs.words = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  protocol::SquelchInfo some;
  some.squelch_msgs.words = {0xFFFF};
  db.character_hash.entries.push_back({ObjectId{0x50000007}, all});
  db.character_hash.entries.push_back({ObjectId{0x50000008}, some});
  f.chat.recv_set_squelch_db(db);
  EXPECT_TRUE(recv_quentar_packet(f.chat, f.scroll, event_packet(0x202, "A", "x", 0x50000007)));
  EXPECT_TRUE(f.scroll.pending.empty());
  EXPECT_TRUE(recv_quentar_packet(f.chat, f.scroll, event_packet(0x202, "B", "x", 0x50000008)));
  EXPECT_EQ(f.scroll.pending.size(), 1U);
}

TEST(ChatRoom, StreamBytesNotReadyOrUndecodable) {
  RoomFixture f;
  const std::vector<std::uint8_t> garbage = {1, 2};
  EXPECT_FALSE(recv_quentar_chat(f.chat, f.scroll, garbage));
  f.chat.quentar_client.ready = false;
  EXPECT_TRUE(recv_quentar_chat(f.chat, f.scroll, garbage));
}

TEST(ChatRoom, ExtentFlagIsCounted) {
  RoomFixture f;
  auto packet = response_packet(5, 0);
  packet.kce_overstated_extent = true;
  EXPECT_TRUE(recv_quentar_packet(f.chat, f.scroll, packet));
  EXPECT_EQ(f.chat.quentar_client.extent_discrepancies, 1U);
}

TEST(ChatRoom, ANewWorldTakesOverTheChatRoomState) {
  RoomFixture f;
  ASSERT_TRUE(f.send(TalkFocus::General, true, "x", 100));
  ChatState next;
  next.preserve_quentar_provider_from(f.chat);
  EXPECT_TRUE(next.using_quentar_chat);
  EXPECT_TRUE(next.quentar_client.ready);
  EXPECT_EQ(next.quentar_client.pending.size(), 1U);
  EXPECT_EQ(next.quentar_spam.last_spam_check, 100);
  EXPECT_EQ(next.chat_rooms.size(), 10U);
  EXPECT_EQ(next.text_conversion, f.chat.text_conversion);
  EXPECT_EQ(f.chat.quentar_client, QuentarClient{});
  EXPECT_EQ(f.chat.quentar_spam, SpamGate{});
  EXPECT_TRUE(f.chat.chat_rooms.empty());
}

}  // namespace
}  // namespace ostrel::client_model
