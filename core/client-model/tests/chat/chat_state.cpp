#include <ostrel/client-model/chat/chat_state.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ostrel::client_model {
namespace {

protocol::SquelchInfo squelch_info(std::vector<std::uint32_t> words, std::string name = "") {
  protocol::SquelchInfo info;
  info.squelch_msgs.words = std::move(words);
  info.name = std::move(name);
  return info;
}

TEST(ChatFocus, FreshStateOffersOnlyAllAlthoughSelectedIsEnabled) {
  ChatState chat;
  EXPECT_EQ(chat.talk_focus, TalkFocus::All);
  EXPECT_TRUE(chat.is_enabled(TalkFocus::All));
  EXPECT_TRUE(chat.is_enabled(TalkFocus::Selected));
  EXPECT_TRUE(chat.is_menu_enabled(TalkFocus::All));
  for (std::uint32_t focus = 2; focus <= 13; ++focus) {
    EXPECT_FALSE(chat.is_menu_enabled(static_cast<TalkFocus>(focus))) << focus;
  }
  for (std::uint32_t focus = 3; focus <= 13; ++focus) {
    EXPECT_FALSE(chat.is_enabled(static_cast<TalkFocus>(focus))) << focus;
  }
}

TEST(ChatFocus, TurningOffTheCurrentFocusMovesToAllAndRebuildsTheMenu) {
  ChatState chat;
  chat.set_talk_focus_enabled(TalkFocus::Fellowship, true);
  chat.set_talk_focus_enabled(TalkFocus::Patron, true);
  chat.talk_focus = TalkFocus::Patron;
  // Another focus turned off leaves the talk focus alone.
  chat.set_talk_focus_enabled(TalkFocus::Fellowship, false);
  EXPECT_EQ(chat.talk_focus, TalkFocus::Patron);
  EXPECT_FALSE(chat.is_menu_enabled(TalkFocus::Fellowship));

  chat.set_talk_focus_enabled(TalkFocus::Patron, false);
  EXPECT_EQ(chat.talk_focus, TalkFocus::All);
  // The rebuilt menu is a copy of the enabled flags: Selected now shows.
  EXPECT_TRUE(chat.is_menu_enabled(TalkFocus::Selected));
  EXPECT_FALSE(chat.is_menu_enabled(TalkFocus::Patron));
  ASSERT_EQ(chat.talk_focus_notices.size(), 4U);
  EXPECT_EQ(chat.talk_focus_notices.back(), (TalkFocusNotice{TalkFocus::Patron, false, false}));
}

TEST(ChatFocus, ZuradoMenuNeverOffersFellowshipToSociety) {
  ChatState chat;
  chat.using_quentar_chat = true;
  chat.enable_chat_talk_focuses(ChatOptionWords{0, 0xFFFFFFFF}, true);
  for (auto focus :
       {TalkFocus::Fellowship, TalkFocus::Monarch, TalkFocus::General, TalkFocus::Society}) {
    chat.set_talk_focus_enabled(focus, true);
    EXPECT_TRUE(chat.is_enabled(focus));
    EXPECT_FALSE(chat.is_menu_enabled(focus));
  }
  EXPECT_TRUE(chat.is_menu_enabled(TalkFocus::Zurado));
  // Rebuilding the menu for a Zurado player offers All and Zurado only.
  chat.talk_focus = TalkFocus::Zurado;
  chat.set_talk_focus_enabled(TalkFocus::Zurado, false);
  EXPECT_EQ(chat.talk_focus, TalkFocus::All);
  EXPECT_TRUE(chat.is_menu_enabled(TalkFocus::All));
  EXPECT_TRUE(chat.is_menu_enabled(TalkFocus::Zurado));
  EXPECT_FALSE(chat.is_menu_enabled(TalkFocus::Selected));
}

TEST(ChatFocus, WorldChannelFocusesNeedTheChatRoomService) {
  ChatState chat;
  auto flags = chat.enable_chat_talk_focuses(ChatOptionWords{0, 0x100 | 0x400}, false);
  EXPECT_FALSE(flags[static_cast<std::size_t>(TalkFocus::General)]);
  chat.using_quentar_chat = true;
  flags = chat.enable_chat_talk_focuses(ChatOptionWords{0, 0x100 | 0x400}, false);
  EXPECT_TRUE(flags[static_cast<std::size_t>(TalkFocus::General)]);
  EXPECT_FALSE(flags[static_cast<std::size_t>(TalkFocus::Trade)]);
  EXPECT_TRUE(flags[static_cast<std::size_t>(TalkFocus::Lfg)]);
  EXPECT_FALSE(flags[static_cast<std::size_t>(TalkFocus::Zurado)]);
  EXPECT_TRUE(chat.is_menu_enabled(TalkFocus::General));
}

TEST(ChatFocus, UnspeakableTargetDropsTheSelectedFocus) {
  ChatState chat;
  chat.set_speakable_target(ObjectId{0x50000002}, true);
  EXPECT_TRUE(chat.is_menu_enabled(TalkFocus::Selected));
  chat.talk_focus = TalkFocus::Selected;
  chat.set_speakable_target(ObjectId{0x70000001}, false);
  EXPECT_EQ(chat.talk_focus, TalkFocus::All);
  EXPECT_FALSE(chat.is_enabled(TalkFocus::Selected));
  EXPECT_EQ(chat.last_speakable_target, ObjectId{0x70000001});
}

TEST(ChatSquelch, CharacterSquelchNeverHidesSpellcastingButGlobalDoes) {
  ChatState chat;
  protocol::SquelchDb db;
  db.character_hash.entries.push_back({ObjectId{0x50000005}, squelch_info({1U << 17})});
  chat.recv_set_squelch_db(db);
  EXPECT_FALSE(chat.is_squelched(ObjectId{0x50000005}, "Ann", 17));

  db.global_squelch_info = squelch_info({1U << 17});
  chat.recv_set_squelch_db(db);
  EXPECT_TRUE(chat.is_squelched(ObjectId{0x50000005}, "Ann", 17));
  EXPECT_TRUE(chat.is_squelched(ObjectId{0x50000009}, "Bob", 17));
}

TEST(ChatSquelch, AllChannelsNeedsEveryOneOfTheFirst128Types) {
  SquelchEntry entry;
  for (std::uint32_t t = 0; t < 127; ++t) {
    entry.types.insert(t);
  }
  EXPECT_FALSE(entry.is_squelched(1));
  entry.types.insert(127);
  EXPECT_TRUE(entry.is_squelched(1));

  SquelchEntry high;
  high.types = {128, 200};
  EXPECT_TRUE(high.is_empty());
  EXPECT_FALSE(SquelchEntry{}.is_squelched(2));
}

TEST(ChatSquelch, WireBitsBecomeTypesAndOnlySomeTypesAreTested) {
  ChatState chat;
  protocol::SquelchDb db;
  db.account_hash.entries.push_back({"Grief", 1});
  db.character_hash.entries.push_back({ObjectId{0x50000001}, squelch_info({0, 0x2}, "Ann")});
  chat.recv_set_squelch_db(db);
  EXPECT_EQ(chat.squelch.characters.at(ObjectId{0x50000001}).types, std::set<std::uint32_t>{33});
  // Account names match exactly.
  EXPECT_TRUE(chat.is_squelched(ObjectId{1}, "Grief", 2));
  EXPECT_FALSE(chat.is_squelched(ObjectId{1}, "grief", 2));
  // Types that are never squelched, and anything above 25.
  EXPECT_FALSE(chat.is_squelched(ObjectId{1}, "Grief", 4));
  EXPECT_FALSE(chat.is_squelched(ObjectId{1}, "Grief", 26));
  chat.clear_squelch_db();
  EXPECT_FALSE(chat.is_squelched(ObjectId{1}, "Grief", 2));
}

TEST(ChatSquelch, HearingRangeAndUnknownSenders) {
  ChatState chat;
  protocol::SquelchDb db;
  db.character_hash.entries.push_back({ObjectId{0x50000005}, squelch_info({1U << 2})});
  chat.recv_set_squelch_db(db);
  EXPECT_TRUE(chat.can_hear(ObjectId{0}, "", 2, std::pair{100.0F, 0.0F}, 1.0F));
  EXPECT_FALSE(chat.can_hear(ObjectId{0x50000005}, "", 2, std::nullopt, 10.0F));
  EXPECT_TRUE(chat.can_hear(ObjectId{0x50000006}, "", 2, std::pair{3.0F, 4.0F}, 5.1F));
  EXPECT_FALSE(chat.can_hear(ObjectId{0x50000006}, "", 2, std::pair{3.0F, 4.0F}, 5.0F));
  EXPECT_TRUE(chat.can_hear(ObjectId{0x50000006}, "", 2, std::nullopt, 0.0F));
}

TEST(ChatSquelch, IterationStopsAtTheFirstEmptyEntry) {
  ChatState chat;
  protocol::SquelchDb db;
  db.character_hash.entries.push_back({ObjectId{3}, squelch_info({1}, "Cid")});
  db.character_hash.entries.push_back({ObjectId{1}, squelch_info({1}, "Ann")});
  db.character_hash.entries.push_back({ObjectId{2}, squelch_info({0, 0, 0, 0, 1}, "Bob")});
  auto zone = squelch_info({1}, "Dee");
  zone.is_zone_squelch = 1;
  db.character_hash.entries.push_back({ObjectId{0}, zone});
  chat.recv_set_squelch_db(db);
  using Row = std::pair<std::string, bool>;
  EXPECT_EQ(chat.squelch_iteration(), (std::vector<Row>{{"Dee", true}, {"Ann", false}}));
}

TEST(ChatTells, TellTextsTable) {
  struct Case {
    std::string text;
    std::optional<TellTo> result;
  };
  const Case cases[] = {
      {",hello", std::nullopt},        {"Ann hello", std::nullopt},
      {"Ann,", TellTo{"", "Ann"}},     {"++Ann ,  hi there  ", TellTo{"hi there", "Ann "}},
      {"  Bob,x", TellTo{"x", "Bob"}},
  };
  for (const auto& c : cases) {
    ChatState chat;
    auto result = chat.do_tell(c.text);
    if (c.result) {
      ASSERT_TRUE(result.has_value()) << c.text;
      EXPECT_EQ(*result, *c.result) << c.text;
      EXPECT_EQ(chat.last_tellee_name, c.result->name);
    } else {
      ASSERT_FALSE(result.has_value()) << c.text;
      EXPECT_EQ(result.error(), "Use comma after the name for targeted chat.");
      EXPECT_TRUE(chat.recent_tells.empty());
    }
  }
}

TEST(ChatTells, RecentPartnersKeepTenAndFoldCase) {
  ChatState chat;
  for (int i = 0; i < 11; ++i) {
    chat.note_tell_partner("Name" + std::to_string(i));
  }
  ASSERT_EQ(chat.recent_tells.size(), 10U);
  EXPECT_EQ(chat.recent_tells.front(), "Name10");
  EXPECT_EQ(chat.recent_tells.back(), "Name1");
  chat.note_tell_partner(" ~+NAME5 ");
  EXPECT_EQ(chat.recent_tells.size(), 10U);
  EXPECT_EQ(chat.recent_tells.front(), "NAME5");
  EXPECT_EQ(std::count(chat.recent_tells.begin(), chat.recent_tells.end(), "Name5"), 0);
  chat.note_tell_partner("  ~+ ");
  EXPECT_EQ(chat.recent_tells.front(), "NAME5");
}

TEST(ChatTells, ReplyAndRetell) {
  ChatState chat;
  EXPECT_EQ(chat.do_reply("  ").error(), "You must specify the text you wish to say!");
  EXPECT_EQ(chat.do_reply("hi").error(), "Someone must @tell you first!");
  chat.last_teller = ObjectId{0};
  EXPECT_EQ(chat.do_reply("hi").error(), "Someone must @tell you first!");
  chat.last_teller = ObjectId{0x50000010};
  EXPECT_EQ(*chat.do_reply(" hi "), (ReplyTo{"hi", ObjectId{0x50000010}}));

  EXPECT_EQ(*chat.do_retell(" "), std::nullopt);
  EXPECT_EQ(chat.do_retell("again").error(), "You must first provide a name using @tell");
  ASSERT_TRUE(chat.do_tell("Ann, first"));
  EXPECT_EQ(*chat.do_retell("again"), (TellTo{"again", "Ann"}));
}

TEST(ChatTells, ReplyTargetsLeaveOutEmptyNames) {
  ChatState chat;
  chat.recent_tells = {"Ann"};
  chat.last_teller_name = "Bob";
  chat.last_patron_sender = "Pat";
  chat.last_tellee_name = "  ";
  auto targets = chat.reply_targets();
  EXPECT_EQ(targets, (ReplyTargets{{"Ann"}, "Bob", std::nullopt, "Pat", std::nullopt}));
}

TEST(ChatFree, ChannelIdsByName) {
  EXPECT_EQ(get_channel_id("Fellowship"), 0x800U);
  EXPECT_EQ(get_channel_id("CO-VASSALS"), 0x1000000U);
  EXPECT_EQ(get_channel_id("ol"), 0x40000000U);
  EXPECT_EQ(get_channel_id("av1"), 0x8U);
  EXPECT_EQ(get_channel_id("trade"), 0U);
  EXPECT_EQ(get_channel_id(""), 0U);
}

TEST(ChatFree, MessageSafety) {
  EXPECT_TRUE(is_message_safe(""));
  EXPECT_TRUE(is_message_safe(std::string(255, 'a')));
  EXPECT_FALSE(is_message_safe(std::string(256, 'a')));
  // 255 two-byte characters are 255 characters.
  std::string accented;
  for (int i = 0; i < 255; ++i) {
    accented += "\xC3\xA9";
  }
  EXPECT_TRUE(is_message_safe(accented));
  EXPECT_FALSE(is_message_safe("see <TELL:IIDString:1:x>x<\\Tell>"));
  EXPECT_FALSE(is_message_safe("a <tell:"));
  EXPECT_FALSE(is_message_safe("two\nlines"));
  EXPECT_TRUE(is_message_safe("<tell me>"));
}

TEST(ChatFree, NameHelpers) {
  EXPECT_EQ(join_args_as_name(" ++~Ann \t"), "~Ann");
  EXPECT_EQ(bare_name(" +~+Ann "), "Ann");
  EXPECT_EQ(do_emote(""), std::nullopt);
  EXPECT_EQ(do_emote(" waves"), " waves");
  EXPECT_TRUE(is_zurado_heritage(12));
  EXPECT_TRUE(is_zurado_heritage(13));
  EXPECT_FALSE(is_zurado_heritage(11));
}

TEST(ChatFree, SquelchRequestsCopyTheirArguments) {
  RecordingRequests sink;
  modify_account_squelch(sink, 1, "Grief");
  modify_character_squelch(sink, 0, ObjectId{0x50000003}, "Ann", 12);
  ASSERT_EQ(sink.requests().size(), 2U);
  EXPECT_EQ(std::get<protocol::CommunicationModifyAccountSquelch>(sink.requests()[0].record()),
            (protocol::CommunicationModifyAccountSquelch{1, "Grief"}));
  EXPECT_EQ(std::get<protocol::CommunicationModifyCharacterSquelch>(sink.requests()[1].record()),
            (protocol::CommunicationModifyCharacterSquelch{0, ObjectId{0x50000003}, "Ann", 12}));
}

}  // namespace
}  // namespace ostrel::client_model
