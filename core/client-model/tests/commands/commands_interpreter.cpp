#include <gtest/gtest.h>

#include <set>
#include <string>

#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {
namespace {

using primitives::to_form;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  }
  return out;
}

TEST(CommandsTable, TablesHaveTheirCountsAndDistinctNames) {
  EXPECT_EQ(base_command_rows().size(), 116u);
  EXPECT_EQ(client_command_rows().size(), 10u);
  EXPECT_EQ(chat_room_command_rows().size(), 15u);

  CommandInterp interp;
  ASSERT_EQ(interp.commands.size(), 126u);
  std::set<std::string> names;
  for (const auto& row : interp.commands)
    names.insert(lower(row.name));
  EXPECT_EQ(names.size(), 126u);
  // Base rows first in their order, then the client rows.
  EXPECT_EQ(interp.commands.front().name, "afk");
  EXPECT_EQ(interp.commands[116].name, "tod");
  EXPECT_EQ(interp.commands.back().name, "waypoint");
}

TEST(CommandsTable, EveryIdFromZeroTo76IsUsedOnceTheChatRoomsAreMerged) {
  CommandInterp interp;
  std::set<std::uint64_t> before;
  for (const auto& row : interp.commands)
    before.insert(row.id);
  // The chat-room ids exist only through the chat-room table.
  for (std::uint64_t id : {23, 24, 32, 51, 62, 66, 72})
    EXPECT_FALSE(before.contains(id)) << id;

  interp.add_quentar_chat_commands();
  std::set<std::uint64_t> after;
  for (const auto& row : interp.commands)
    after.insert(row.id);
  for (std::uint64_t id = 0; id <= 76; ++id)
    EXPECT_TRUE(after.contains(id)) << id;
  EXPECT_TRUE(after.contains(255));
  EXPECT_EQ(after.size(), 78u);
  // "a" replaced, 14 other names new.
  EXPECT_EQ(interp.commands.size(), 126u + 14u);
}

TEST(CommandsTable, HelpKeysFollowTheNamingRule) {
  CommandInterp interp;
  interp.add_quentar_chat_commands();
  struct Case {
    std::string_view name;
    std::optional<std::string_view> key;
  };
  const Case cases[] = {
      {"afk", "help_afk"},           {"all", "help_allegiance"},
      {"ah", "help_allegiance"},     {"c", "help_channel_shortcut"},
      {"g", std::nullopt},           {"party", std::nullopt},
      {"help", std::nullopt},        {"?", std::nullopt},
      {"sepaku", std::nullopt},      {"me", "help_emote"},
      {"hoa", "help_house"},         {"mr", "help_reply"},
      {"unsquelch", "help_squelch"}, {"waypoint", "help_way"},
      {"tod", "help_tod"},           {"a", "help_guild"},
      {"o", "help_zurado"},          {"msg_types", "help_messagetypes"},
  };
  for (const auto& c : cases) {
    const CommandEntry* row = interp.lookup(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->help_key, c.key) << c.name;
  }
}

TEST(CommandsInterp, LookupIgnoresAsciiCaseAndMatchesWholeNames) {
  CommandInterp interp;
  EXPECT_EQ(interp.lookup(""), nullptr);
  ASSERT_NE(interp.lookup("HeLp"), nullptr);
  EXPECT_EQ(interp.lookup("HeLp")->name, "help");
  EXPECT_EQ(interp.lookup("HeLp")->id, 25u);
  EXPECT_EQ(interp.lookup("hel"), nullptr);
  EXPECT_EQ(interp.lookup("helpx"), nullptr);
  EXPECT_EQ(interp.lookup("CO-VASSALS")->id, 6u);
}

TEST(CommandsInterp, ClassifiesTypedLines) {
  using Command = ChatOutcome::Command;
  using Server = ChatOutcome::Server;
  using Talk = ChatOutcome::Talk;
  struct Case {
    std::string_view text;
    std::uint32_t window;
    ChatOutcome expected;
    std::string_view line;
  };
  const Case cases[] = {
      {"", 1, {}, ""},
      {" \t\r\n ", 1, {}, ""},
      {"  @AFK  ", 1, {Command{"AFK", {}, 0}}, "@AFK"},
      {"/afk", 1, {Command{"afk", {}, 0}}, "@afk"},
      {"@afk", 1, {Command{"afk", {}, 0}}, "@afk"},
      {":", 1, {Command{"emote", {}, 14}}, "@emote "},
      {";waves hello", 1, {Command{"emote", {"waves", "hello"}, 14}}, "@emote waves hello"},
      {"@", 1, {Server{"@"}}, "@"},
      {"/", 1, {Server{"@"}}, "@"},
      {"@,", 1, {Server{"@,"}}, "@,"},
      {"@tell, Bob", 1, {Command{"tell", {"Bob"}, 69}}, "@tell, Bob"},
      {"@tell,, Bob hi", 1, {Command{"tell", {"Bob", "hi"}, 69}}, "@tell,, Bob hi"},
      {"@afk\tmsg gone", 1, {Command{"afk", {"msg", "gone"}, 0}}, "@afk\tmsg gone"},
      {"@teleto Bob", 1, {Server{"@teleto Bob"}}, "@teleto Bob"},
      {"/teleto Bob", 1, {Server{"@teleto Bob"}}, "@teleto Bob"},
      {"@commands", 1, {Server{"@commands"}}, "@commands"},
      {"@mr hi", 1, {Server{"@mr hi"}}, "@mr hi"},
      {"@a hi", 1, {Command{"a", {"hi"}, 6}}, "@a hi"},
      {"@WayPoint add", 1, {Command{"WayPoint", {"add"}, 46}}, "@WayPoint add"},
      {"hello", 1, {Talk{"hello", TalkFocus::Fellowship}}, "hello"},
      {"hello", 8, {Talk{"hello", TalkFocus::Fellowship}}, "hello"},
      {"hello", 2, {Talk{"hello", TalkFocus::All}}, "hello"},
      // A non-breaking space is not one of the trimmed blanks, so the line is talk.
      {"\xC2\xA0@afk", 1, {Talk{"\xC2\xA0@afk", TalkFocus::Fellowship}}, "\xC2\xA0@afk"},
  };
  for (const auto& c : cases) {
    CommandInterp interp;
    ChatOutcome outcome = interp.on_chat_command(c.text, c.window, TalkFocus::Fellowship);
    EXPECT_EQ(outcome, c.expected) << to_form(c.text) << " gave " << to_form(outcome);
    EXPECT_EQ(interp.line, c.line) << to_form(c.text);
    EXPECT_EQ(interp.window, c.window) << to_form(c.text);
  }
}

TEST(CommandsInterp, EmptyLineClearsTheStoredLineAndKeepsTheWindow) {
  CommandInterp interp;
  EXPECT_EQ(interp.window, 1u);
  interp.on_chat_command("@afk", 3, TalkFocus::All);
  EXPECT_EQ(interp.line, "@afk");
  EXPECT_TRUE(interp.on_chat_command("   ", 5, TalkFocus::All).empty());
  EXPECT_EQ(interp.line, "");
  EXPECT_EQ(interp.window, 5u);
}

TEST(CommandsInterp, ChatRoomRowsTakeOverTheAllegianceShortcut) {
  CommandInterp interp;
  interp.add_quentar_chat_commands();
  auto a = interp.on_chat_command("@a hi", 1, TalkFocus::All);
  ASSERT_NE(a.command(), nullptr);
  EXPECT_EQ(a.command()->id, 24);
  auto c = interp.on_chat_command("@c hi", 1, TalkFocus::All);
  ASSERT_NE(c.command(), nullptr);
  EXPECT_EQ(c.command()->id, 6);
  auto trade = interp.on_chat_command("/CT selling", 1, TalkFocus::All);
  ASSERT_NE(trade.command(), nullptr);
  EXPECT_EQ(trade.command()->id, 72);
  // The new "a" row goes to the end; only one row named "a" is left.
  int rows_named_a = 0;
  for (const auto& row : interp.commands)
    rows_named_a += same_word(row.name, "a") ? 1 : 0;
  EXPECT_EQ(rows_named_a, 1);
  EXPECT_EQ(interp.commands.back().name, "o");
  // Merging twice adds nothing but moves "a" again.
  interp.add_quentar_chat_commands();
  EXPECT_EQ(interp.commands.size(), 140u);
}

TEST(CommandsInterp, WordsSplitAtSpacesAndTabsOnly) {
  EXPECT_EQ(find_all_words("  a\tb  c\r\n"), (std::vector<std::string>{"a", "b", "c\r\n"}));
  EXPECT_TRUE(find_all_words(" \t ").empty());
  EXPECT_EQ(join_args({"a", "b", "c"}), "a b c");
  EXPECT_EQ(join_args({}), "");
}

TEST(CommandsInterp, OutcomesHaveARecordForm) {
  EXPECT_EQ(to_form(ChatOutcome{ChatOutcome::Command{"afk", {"x"}, 0}}),
            "Command { name: \"afk\", args: [\"x\"], id: 0 }");
  EXPECT_EQ(to_form(ChatOutcome{ChatOutcome::Server{"@x"}}), "Server(\"@x\")");
  EXPECT_EQ(to_form(ChatOutcome{}), "Empty");
}

}  // namespace
}  // namespace ostrel::client_model
