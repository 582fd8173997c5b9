#include <ostrel/client-model/chat/era_chat.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model {
namespace {

std::size_t at(TalkFocus focus) {
  return static_cast<std::size_t>(focus);
}

ChatState with_rooms_on() {
  ChatState chat;
  for (TalkFocus f : {TalkFocus::Allegiance, TalkFocus::General, TalkFocus::Trade, TalkFocus::Lfg,
                      TalkFocus::Roleplay, TalkFocus::Society, TalkFocus::Zurado}) {
    chat.enabled[at(f)] = true;
    chat.menu_enabled[at(f)] = true;
  }
  return chat;
}

primitives::EraFeatures without_rooms() {
  primitives::EraFeatures features;
  features.global_chat_rooms = false;
  features.allegiance_chat = true;
  return features;
}

TEST(EraChat, RoomFociAreReadUnderTheRoomServiceTypes) {
  ChatState chat = with_rooms_on();
  // Rooms named for types 2 (General) and 10 (Zurado); type 7 is a society faction's room
  // and must not switch the Zurado focus on.
  chat.chat_rooms = {{2, 0x1001}, {3, 0}, {7, 0x2002}, {10, 0x3003}};
  chat.talk_focus = TalkFocus::Trade;
  apply_era_to_chat(chat, without_rooms());
  EXPECT_TRUE(chat.enabled[at(TalkFocus::General)]);
  EXPECT_TRUE(chat.enabled[at(TalkFocus::Zurado)]);
  EXPECT_FALSE(chat.enabled[at(TalkFocus::Trade)]);
  EXPECT_FALSE(chat.menu_enabled[at(TalkFocus::Trade)]);
  EXPECT_FALSE(chat.enabled[at(TalkFocus::Society)]);
  EXPECT_EQ(chat.talk_focus, TalkFocus::All);
  const std::vector<TalkFocusNotice> expected = {{TalkFocus::Trade, false, false},
                                                 {TalkFocus::Lfg, false, false},
                                                 {TalkFocus::Roleplay, false, false},
                                                 {TalkFocus::Society, false, false}};
  EXPECT_EQ(chat.talk_focus_notices, expected);
  EXPECT_EQ(chat_room_type_of(TalkFocus::Zurado), 10U);
}

TEST(EraChat, EmptyRoomListSwitchesEveryRoomFocusOffOneNoticeEach) {
  ChatState chat = with_rooms_on();
  apply_era_to_chat(chat, without_rooms());
  EXPECT_EQ(chat.talk_focus_notices.size(), 6U);
  // A Zurado player's menu never offers a focus switched on.
  ChatState zurado;
  zurado.is_zurado = true;
  zurado.chat_rooms = {{4, 9}};
  apply_era_to_chat(zurado, without_rooms());
  EXPECT_TRUE(zurado.enabled[at(TalkFocus::Lfg)]);
  EXPECT_FALSE(zurado.menu_enabled[at(TalkFocus::Lfg)]);
}

TEST(EraChat, GlobalRoomsLeaveTheFociAloneAndAllegianceChatCanGo) {
  ChatState chat = with_rooms_on();
  chat.talk_focus = TalkFocus::Allegiance;
  primitives::EraFeatures features;
  features.global_chat_rooms = true;
  features.allegiance_chat = false;
  apply_era_to_chat(chat, features);
  EXPECT_FALSE(chat.enabled[at(TalkFocus::Allegiance)]);
  EXPECT_EQ(chat.talk_focus, TalkFocus::All);
  EXPECT_TRUE(chat.enabled[at(TalkFocus::General)]);
  EXPECT_EQ(chat.talk_focus_notices,
            (std::vector<TalkFocusNotice>{{TalkFocus::Allegiance, false, false}}));
}

}  // namespace
}  // namespace ostrel::client_model
