#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <ostrel/client-model/chat/chat_dispatch.hpp>
#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/client-model/commands/help_topics.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-model/social/friends.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/admin_messages.hpp>
#include <ostrel/protocol/channel_messages.hpp>
#include <ostrel/protocol/combat_messages.hpp>
#include <ostrel/protocol/comms_messages.hpp>
#include <ostrel/protocol/house_messages.hpp>
#include <ostrel/protocol/social_messages.hpp>

namespace ostrel::client_model {
namespace {

using S = CommandServer;

const primitives::ServerTime kNow{100.0};

// Who serves each command id, as the dispatcher must route it.
S expected_server(std::uint8_t id) {
  static const std::map<S, std::set<int>> kServers = {
      {S::General, {0, 1, 5, 7, 8, 10, 13, 15, 16, 29, 33, 34, 42, 49, 50, 52, 54, 55, 56, 57, 67}},
      {S::House, {26, 27, 28, 41}},
      {S::Allegiance, {2, 3, 4, 48}},
      {S::Friends, {20, 21, 22}},
      {S::Help, {25}},
      {S::ClientParser, {9, 45, 47, 71, 76, 44, 46, 53, 60}},
      {S::LoadFile, {36}},
      {S::ChatLog, {40}},
  };
  for (const auto& [server, ids] : kServers) {
    if (ids.contains(id)) {
      return server;
    }
  }
  return S::Runtime;
}

primitives::EraFeatures every_feature() {
  primitives::EraFeatures features;
  for (std::size_t i = 0; i < primitives::kEraFeatureCount; ++i) {
    features.set_at(i, true);
  }
  return features;
}

struct Line {
  std::string text;
  std::uint32_t chat_type = 0;
  std::uint32_t window = 0;
  friend bool operator==(const Line&, const Line&) = default;
};

void PrintTo(const Line& line, std::ostream* out) {
  *out << "(" << primitives::to_form(line.text) << ", " << line.chat_type << ", window "
       << line.window << ")";
}

struct Chat {
  World world;
  CommandInterp interp;
  RecordingRequests requests;
  ChatLineSetup setup;

  Chat() {
    world.era_features = every_feature();
    setup.window = 3;
  }

  ChatLineResult run(std::string_view line) {
    const std::size_t before = requests.size();
    ChatLineResult result = run_chat_line(world, interp, line, setup, requests, kNow);
    EXPECT_EQ(result.requests, requests.size() - before) << line;
    return result;
  }

  std::vector<Line> lines() {
    std::vector<Line> out;
    for (const auto& line : world.scroll.pending) {
      out.push_back({line.body, line.chat_type, line.window});
    }
    world.scroll.clear();
    return out;
  }
};

// Every row of the table, with and without the chat-room rows, reaches its server, and
// nothing a runtime command needs is lost on the way.
void check_every_row(bool with_chat_rooms) {
  CommandInterp table;
  if (with_chat_rooms) {
    table.add_quentar_chat_commands();
  }
  std::map<S, std::size_t> rows_by_server;
  std::set<std::uint64_t> ids;
  std::size_t command_rows = 0;
  for (const CommandEntry& row : table.commands) {
    const std::string line = "@" + std::string(row.name);
    if (row.id == kHelpOnlyCommandId) {
      Chat chat;
      const ChatLineResult result = chat.run(line);
      EXPECT_EQ(result.outcome, ChatOutcome{ChatOutcome::Server{line}}) << line;
      EXPECT_FALSE(result.served_by) << line;
      continue;
    }
    ++command_rows;
    ids.insert(row.id);
    const auto id = static_cast<std::uint8_t>(row.id);
    const S server = expected_server(id);
    ++rows_by_server[server];
    EXPECT_EQ(command_server(id), server) << line;

    Chat chat;
    if (with_chat_rooms) {
      chat.interp.add_quentar_chat_commands();
    }
    // @sepaku stands in for @die only where there is no lifestone recall.
    chat.world.era_features.lifestone_recall = id != 34;
    const ChatLineResult result = chat.run(line);
    ASSERT_NE(result.outcome.command(), nullptr) << line;
    EXPECT_EQ(result.outcome.command()->id, id) << line;
    EXPECT_EQ(result.served_by, server) << line;
    EXPECT_FALSE(result.refused) << line;
    const std::vector<Line> printed = chat.lines();
    switch (server) {
      case S::Runtime:
      case S::LoadFile:
      case S::ChatLog:
        // Without a script runner or a log folder these go to the runtime too.
        ASSERT_TRUE(result.runtime_command) << line;
        EXPECT_EQ(result.runtime_command->command, *result.outcome.command()) << line;
        EXPECT_EQ(result.runtime_command->window, 3u) << line;
        EXPECT_TRUE(printed.empty()) << line;
        EXPECT_TRUE(chat.requests.empty()) << line;
        break;
      case S::ClientParser:
        EXPECT_FALSE(result.runtime_command) << line;
        EXPECT_TRUE(result.client_command || !printed.empty()) << line;
        if (result.client_command) {
          EXPECT_EQ(result.client_command->window, 3u) << line;
        }
        EXPECT_TRUE(chat.requests.empty()) << line;
        break;
      default:
        // A handler ran: it sent, printed or asked something.
        EXPECT_FALSE(result.runtime_command) << line;
        EXPECT_FALSE(result.client_command) << line;
        EXPECT_TRUE(!chat.requests.empty() || !printed.empty() || !result.questions.empty())
            << line;
        break;
    }
  }
  EXPECT_EQ(command_rows + 9, table.commands.size());
  // The table's rows, by their server (the help-only rows aside).
  const std::map<S, std::size_t> expected_rows =
      with_chat_rooms
          ? std::map<S, std::size_t>{{S::General, 28}, {S::House, 7},   {S::Allegiance, 6},
                                     {S::Friends, 3},  {S::Help, 2},    {S::ClientParser, 10},
                                     {S::LoadFile, 1}, {S::ChatLog, 1}, {S::Runtime, 73}}
          : std::map<S, std::size_t>{{S::General, 28}, {S::House, 7},   {S::Allegiance, 6},
                                     {S::Friends, 3},  {S::Help, 2},    {S::ClientParser, 10},
                                     {S::LoadFile, 1}, {S::ChatLog, 1}, {S::Runtime, 59}};
  EXPECT_EQ(rows_by_server, expected_rows);
  // With the chat-room rows every id from 0 to 76 has a row.
  EXPECT_EQ(ids.size(), with_chat_rooms ? 77u : 70u);
}

TEST(CommandsDispatch, EveryRowReachesItsServer) {
  check_every_row(false);
}

TEST(CommandsDispatch, EveryRowWithChatRoomsReachesItsServer) {
  check_every_row(true);
}

TEST(CommandsDispatch, EachIdReachesItsOwnHandler) {
  const std::vector<std::pair<std::string, Request>> cases = {
      {"@afk", protocol::CommunicationSetAfkMode{1}},
      {"@age", protocol::CharacterQueryAge{0}},
      {"@birth", protocol::CharacterQueryBirth{0}},
      {"@chat off", protocol::CommunicationModifyGlobalSquelch{1, 2}},
      {"@clist fellowship", protocol::CommunicationChannelListRequest{0x800}},
      {"@consent who", protocol::CharacterDisplayPlayerConsentList{}},
      {"@index", protocol::CommunicationChannelIndexRequest{}},
      {"@ls", protocol::CharacterTeleToLifestone{}},
      {"@mp", protocol::CharacterTeleToMarketplace{}},
      {"@notell on", protocol::CommunicationModifyGlobalSquelch{1, 3}},
      {"@off fellowship", protocol::CommunicationRemoveFromChannel{0x800}},
      {"@on fellowship", protocol::CommunicationAddToChannel{0x800}},
      {"@permit add Bob", protocol::CharacterAddPlayerPermission{"Bob"}},
      {"@pka", protocol::CharacterTeleToPkArena{}},
      {"@pla", protocol::CharacterTeleToPklArena{}},
      {"@pkl", protocol::CharacterEnterPkLite{}},
      {"@hou open", protocol::HouseSetOpenHouseStatus{1}},
      {"@hr", protocol::HouseTeleToHouse{}},
      {"@hslist villa", protocol::HouseListAvailableHouses{2}},
      {"@hoa", protocol::HouseTeleToMansion{}},
      {"@all lock", protocol::AllegianceDoAllegianceLockAction{4}},
      {"@ab hi", protocol::CommunicationChannelBroadcast{0x2000000, "hi"}},
      {"@ah", protocol::AllegianceRecallAllegianceHometown{}},
      {"@motd", protocol::AllegianceQueryMotd{}},
      {"@friends old", protocol::SocialSendFriendsCommand{0, ""}},
      {"@friends_add Bob", protocol::SocialAddFriend{"Bob"}},
  };
  for (const auto& [line, request] : cases) {
    Chat chat;
    chat.run(line);
    EXPECT_EQ(chat.requests.requests(), std::vector<Request>{request}) << line;
  }

  const std::vector<std::pair<std::string, std::string>> texts = {
      {"@speaker", "This command is no longer in use, please see @allegiance officer."},
      {"@endurance", "The endurance attribute has a number of abilities tied to it."},
      {"@emotes", "Standard Emotes:"},
  };
  for (const auto& [line, start] : texts) {
    Chat chat;
    chat.run(line);
    const std::vector<Line> printed = chat.lines();
    ASSERT_EQ(printed.size(), 1u) << line;
    EXPECT_TRUE(printed[0].text.starts_with(start)) << line;
  }

  Chat sepaku;
  sepaku.world.era_features.lifestone_recall = false;
  const ChatLineResult asked = sepaku.run("@sepaku");
  EXPECT_EQ(asked.questions, (std::vector<ChatQuestion>{{ChatQuestionKind::LifestoneDeath,
                                                         "Do you really want to kill your "
                                                         "character?"}}));
}

TEST(CommandsDispatch, UnavailableCommandsAreRefusedBeforeTheirHandler) {
  struct Case {
    std::string line;
    void (*configure)(Chat&);
  };
  const std::vector<Case> cases = {
      {"@die", [](Chat& c) { c.world.era_features.lifestone_recall = false; }},
      {"@sepaku", [](Chat& c) { c.world.era_features.lifestone_recall = true; }},
      {"@pklarena", [](Chat& c) { c.world.era_features.pk_arena_recalls = false; }},
      {"@pklarena", [](Chat& c) { c.world.era_features.pk_lite = false; }},
      {"@house recall", [](Chat& c) { c.world.era_features.apartments = false; }},
      {"@house MA", [](Chat& c) { c.world.era_features.apartments = false; }},
      {"@allegiance chat gag Bob",
       [](Chat& c) { c.world.era_features.allegiance_titles_and_lock = false; }},
      {"@allegiance CH on", [](Chat& c) { c.world.era_features.allegiance_chat = false; }},
      {"@motd", [](Chat& c) { c.world.era_features.allegiance_messages = false; }},
      {"@log chat", [](Chat& c) { c.world.era_features.chat_log = false; }},
      // The 1999 protocol form lacks these commands and subcommands.
      {"@afk", [](Chat& c) { c.setup.wire = WireForm::Of1999; }},
      {"@notell off", [](Chat& c) { c.setup.wire = WireForm::Of1999; }},
      {"@alh", [](Chat& c) { c.setup.wire = WireForm::Of1999; }},
      {"@allegiance info Bob", [](Chat& c) { c.setup.wire = WireForm::Of1999; }},
      {"@all HOMETOWN", [](Chat& c) { c.setup.wire = WireForm::Of1999; }},
  };
  for (const auto& c : cases) {
    Chat chat;
    c.configure(chat);
    const ChatLineResult result = chat.run(c.line);
    EXPECT_TRUE(result.refused) << c.line;
    EXPECT_TRUE(chat.requests.empty()) << c.line;
    EXPECT_TRUE(result.questions.empty()) << c.line;
    EXPECT_FALSE(result.runtime_command) << c.line;
    EXPECT_EQ(result.error_lines, 1u) << c.line;
    EXPECT_EQ(chat.lines(),
              (std::vector<Line>{{"This command is not available in this world.", 26, 3}}))
        << c.line;
  }
}

TEST(CommandsDispatch, GatesLetThroughWhatTheWorldOffers) {
  Chat chat;
  chat.world.era_features.apartments = false;
  chat.setup.wire = WireForm::Of1999;
  // Other house words need no apartments; other allegiance words exist on the 1999 form.
  for (std::string_view line : {"@house open", "@allegiance ho", "@allegiance motd"}) {
    chat.requests.take();
    const ChatLineResult result = chat.run(line);
    EXPECT_EQ(result.refused, line == "@allegiance ho") << line;
    EXPECT_EQ(chat.requests.size(), line == "@allegiance ho" ? 0u : 1u) << line;
  }
  Chat later;
  later.run("@allegiance info Bob");
  EXPECT_EQ(later.requests.requests(),
            (std::vector<Request>{protocol::AllegianceInfoRequest{"Bob"}}));
}

TEST(CommandsDispatch, HandlerLinesGoToTheirWindows) {
  Chat chat;
  // said lines into the command's window, failed lines into window 0.
  chat.run("@speaker");
  chat.run("@on nosuchchannel");
  chat.run("@afk sometimes");
  const ChatLineResult usage = chat.run("@clist");
  EXPECT_EQ(usage.error_lines, 1u);
  EXPECT_EQ(chat.lines(),
            (std::vector<Line>{
                {"This command is no longer in use, please see @allegiance officer.", 0, 3},
                {"That channel doesn't exist.", 26, 0},
                {"That is not a valid command.", 26, 3},
                {"Please specify the channel name.", 26, 3},
            }));
  EXPECT_TRUE(chat.requests.empty());
}

TEST(CommandsDispatch, OptionsChangeThroughThePlayerSystem) {
  Chat chat;
  const std::uint32_t before = chat.world.player_system.options.options;
  const ChatLineResult off = chat.run("@allegiance chat off");
  EXPECT_EQ(chat.world.player_system.options.options, before & ~kHearAllegianceChat);
  EXPECT_TRUE(chat.lines().empty());
  EXPECT_EQ(off.requests, chat.requests.size());

  chat.run("@consent on");
  // The option is on now: setting it again changes nothing.
  EXPECT_EQ(chat.world.player_system.set_option(16, true, kNow), OptionChange{});
  EXPECT_EQ(chat.lines(),
            (std::vector<Line>{
                {"You can now accept corpse looting permissions from other players.", 0, 3}}));
  chat.run("@consent off");
  EXPECT_EQ(chat.world.player_system.set_option(16, false, kNow), OptionChange{});
}

TEST(CommandsDispatch, QuestionsComeBackForTheRuntime) {
  Chat chat;
  const ChatLineResult die = chat.run("@die");
  EXPECT_EQ(die.questions,
            (std::vector<ChatQuestion>{{ChatQuestionKind::Die,
                                        "Do you really want to kill your character? You may drop "
                                        "items and accrue a vitae penalty."}}));
  const ChatLineResult abandon = chat.run("@house abandon");
  ASSERT_EQ(abandon.questions.size(), 1u);
  EXPECT_EQ(abandon.questions[0].kind, ChatQuestionKind::HouseAbandon);
  EXPECT_TRUE(chat.requests.empty());
}

TEST(CommandsDispatch, FriendsOutcomes) {
  Chat chat;
  protocol::FriendData ann;
  ann.id = ObjectId{0x50000002};
  ann.name = "Ann";
  chat.world.player_system.social.friends = {ann};

  const ChatLineResult missing = chat.run("@friends_remove Bob");
  EXPECT_EQ(missing.failure_codes, std::vector<std::uint32_t>{1379});
  // The served game words the refusal by its code, into window 0.
  EXPECT_EQ(chat.lines(),
            (std::vector<Line>{{"That character is not on your friends list!", 0, 0}}));
  EXPECT_EQ(missing.error_lines, 0u);

  chat.run("@friends");
  EXPECT_EQ(chat.lines(), (std::vector<Line>{{"Your friends:", 0, 3}, {"Ann", 0, 3}}));

  chat.run("@friends_add");
  EXPECT_EQ(
      chat.lines(),
      (std::vector<Line>{{"You must specify the name of the friend you wish to add.", 26, 3}}));

  chat.run("@friends remove -all");
  EXPECT_EQ(chat.lines(), (std::vector<Line>{{"Your friends list has been cleared.", 0, 3}}));
  EXPECT_EQ(chat.requests.requests(), (std::vector<Request>{protocol::SocialClearFriends{}}));
}

TEST(CommandsDispatch, AFullFriendsListRefusesInTheGamesWords) {
  Chat chat;
  for (std::uint32_t i = 0; i < kFriendsLimit; ++i) {
    protocol::FriendData entry;
    entry.id = ObjectId{0x50000001 + i};
    entry.name = fmt::format("F{}", i);
    chat.world.player_system.social.friends.push_back(entry);
  }
  const ChatLineResult full = chat.run("@friends add Bob");
  EXPECT_EQ(full.failure_codes, std::vector<std::uint32_t>{1377});
  EXPECT_EQ(full.error_lines, 1u);
  EXPECT_EQ(chat.lines(),
            (std::vector<Line>{{"You may only have a maximum of 50 friends at once. If "
                                "you wish to add more friends, you must first remove "
                                "some.",
                                26, 0}}));
  EXPECT_TRUE(chat.requests.empty());
}

TEST(CommandsDispatch, ServerKeptFriendsGetTheWordInFront) {
  Chat chat;
  chat.setup.friends = FriendsKeeper::Server;
  chat.run("@friends_add +Bob");
  chat.run("@friends_remove Bob");
  chat.run("@friends");
  EXPECT_EQ(chat.requests.requests(),
            (std::vector<Request>{protocol::SocialSendFriendsCommand{1, "Bob"},
                                  protocol::SocialSendFriendsCommand{2, "Bob"},
                                  protocol::SocialSendFriendsCommand{0, ""}}));
}

TEST(CommandsDispatch, ClientCommandsAreParsedAndQueuedWithTheirWindow) {
  Chat chat;
  const ChatLineResult capture = chat.run("@perfcapture 5");
  ASSERT_TRUE(capture.client_command);
  EXPECT_EQ(*capture.client_command, (QueuedClientCommand{CaptureAsk{5}, 3}));
  const ChatLineResult report = chat.run("@minreport");
  ASSERT_TRUE(report.client_command);
  EXPECT_EQ(*report.client_command, (QueuedClientCommand{ReportAsk{true}, 3}));

  const ChatLineResult wrong = chat.run("@perfcapture 500");
  EXPECT_FALSE(wrong.client_command);
  EXPECT_EQ(wrong.error_lines, 1u);
  const std::vector<Line> printed = chat.lines();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].chat_type, 26u);
  EXPECT_EQ(printed[0].window, 3u);
}

TEST(CommandsDispatch, HelpPrintsIntoTheWindowWithTheScopeOfTheConnection) {
  for (WireForm wire : {WireForm::Later, WireForm::Of1999}) {
    Chat chat;
    chat.setup.wire = wire;
    chat.run("@help afk");
    HelpScope scope = HelpScope::of(chat.world.era_features, chat.interp.commands);
    if (wire == WireForm::Of1999) {
      scope = HelpScope::on_1999_wire(std::move(scope), chat.interp.commands);
    }
    std::vector<Line> expected;
    for (const auto& [text, chat_type] : do_help_in(chat.interp, {"afk"}, scope)) {
      expected.push_back({std::string(chat_text::trim_white(text)), chat_type, 3});
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(chat.lines(), expected);
  }
}

TEST(CommandsDispatch, LoadFileAndLogRunWhenTheirPartsAreGiven) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / "ostrel_dispatch_scripts";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ScriptRunner scripts(folder);

  Chat chat;
  chat.setup.scripts = &scripts;
  chat.setup.chat_log_folder = folder / "logs";
  const ChatLineResult load = chat.run("@loadfile missing");
  EXPECT_FALSE(load.runtime_command);
  const ChatLineResult log = chat.run("@log");
  EXPECT_FALSE(log.runtime_command);
  EXPECT_EQ(chat.lines(), (std::vector<Line>{
                              {"Cannot open file missing", 26, 3},
                              {"Please specify a file to append chat messages to.", 0, 3},
                          }));
  std::filesystem::remove_all(folder);
}

TEST(CommandsDispatch, TalkByFocus) {
  struct Case {
    TalkFocus focus;
    std::optional<Request> request;
  };
  const std::vector<Case> cases = {
      {TalkFocus::All, protocol::CommunicationTalk{"hello there"}},
      {TalkFocus::Fellowship, protocol::CommunicationChannelBroadcast{0x800, "hello there"}},
      {TalkFocus::Patron, protocol::CommunicationChannelBroadcast{0x2000, "hello there"}},
      {TalkFocus::Monarch, protocol::CommunicationChannelBroadcast{0x4000, "hello there"}},
      {TalkFocus::Vassals, protocol::CommunicationChannelBroadcast{0x1000, "hello there"}},
      // Nobody to speak to: the line is dropped.
      {TalkFocus::Selected, std::nullopt},
      // Chat rooms belong to the runtime's chat-room service.
      {TalkFocus::Trade, std::nullopt},
  };
  for (const auto& c : cases) {
    Chat chat;
    chat.setup.window = 1;
    chat.setup.focus = c.focus;
    const ChatLineResult result = chat.run("  hello there ");
    if (c.request) {
      EXPECT_EQ(chat.requests.requests(), std::vector<Request>{*c.request});
    } else {
      EXPECT_TRUE(chat.requests.empty());
    }
    EXPECT_EQ(result.runtime_talk.has_value(), c.focus == TalkFocus::Trade);
  }

  Chat chat;
  chat.setup.window = 1;
  chat.setup.focus = TalkFocus::Selected;
  chat.world.chat.last_speakable_target = ObjectId{0x50000009};
  chat.run("hi");
  EXPECT_EQ(chat.requests.requests(),
            (std::vector<Request>{protocol::CommunicationTalkDirect{"hi", ObjectId{0x50000009}}}));

  // Typed in another window, talk is spoken aloud whatever the focus.
  Chat other;
  other.setup.window = 4;
  other.setup.focus = TalkFocus::Fellowship;
  other.run("hi");
  EXPECT_EQ(other.requests.requests(), (std::vector<Request>{protocol::CommunicationTalk{"hi"}}));
}

TEST(CommandsDispatch, ServerLines) {
  Chat later;
  later.run("/teleto Bob");
  EXPECT_EQ(later.requests.requests(),
            (std::vector<Request>{protocol::CommunicationTalk{"@teleto Bob"}}));

  Chat old;
  old.setup.wire = WireForm::Of1999;
  const ChatLineResult general = old.run("/G  hi there ");
  EXPECT_EQ(general.outcome, ChatOutcome{ChatOutcome::Server{"@g hi there"}});
  EXPECT_EQ(old.requests.requests(),
            (std::vector<Request>{protocol::CommunicationTalk{"@g hi there"}}));

  old.requests.take();
  const ChatLineResult refused = old.run("@ci");
  EXPECT_TRUE(refused.refused);
  EXPECT_TRUE(old.requests.empty());
  EXPECT_EQ(old.lines(),
            (std::vector<Line>{{"This command is not available in this world.", 26, 3}}));
}

TEST(CommandsDispatch, EmptyLinesDoNothing) {
  Chat chat;
  const ChatLineResult result = chat.run("   ");
  EXPECT_TRUE(result.outcome.empty());
  EXPECT_TRUE(chat.requests.empty());
  EXPECT_TRUE(chat.lines().empty());
}

}  // namespace
}  // namespace ostrel::client_model
