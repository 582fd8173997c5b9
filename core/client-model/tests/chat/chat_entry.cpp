#include <ostrel/client-model/chat/chat_entry.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model {
namespace {

namespace ea = client_contract::entry_action;

ReplyTargets teller_targets() {
  ReplyTargets targets;
  targets.recent_tells = {"Bob", "Cara"};
  targets.last_teller = "Ann";
  targets.monarch = "King";
  targets.last_tellee = "Bob";
  return targets;
}

TEST(ChatEntryLine, HistoryBrowsing) {
  ChatEntry entry;
  EXPECT_EQ(entry.apply(0, "", ea::Previous{}, {}), std::nullopt);
  entry.submit("one");
  entry.submit("");
  entry.submit("two");
  EXPECT_EQ(entry.history, (std::vector<std::string>{"one", "two"}));
  auto update = entry.apply(1, "draft", ea::Previous{}, {});
  EXPECT_EQ(update, (EntryUpdate{"two", 3, 1, false}));
  EXPECT_EQ(entry.apply(1, "two", ea::Previous{}, {})->text, "one");
  // At the oldest line there is nothing further back.
  EXPECT_EQ(entry.apply(1, "one", ea::Previous{}, {}), std::nullopt);
  EXPECT_EQ(entry.apply(1, "one", ea::Next{}, {})->text, "two");
  EXPECT_EQ(entry.apply(1, "two", ea::Next{}, {}), (EntryUpdate{"", 0, 1, false}));
  EXPECT_EQ(entry.position, std::nullopt);
  EXPECT_EQ(entry.apply(1, "x", ea::RecallLast{}, {})->text, "two");
  EXPECT_EQ(entry.apply(1, "typed", ea::Draft{}, {}), std::nullopt);
  EXPECT_EQ(entry.text, "typed");
}

TEST(ChatEntryLine, HistoryKeepsTheNewestHundred) {
  ChatEntry entry;
  for (int i = 0; i < 101; ++i) {
    entry.submit("line " + std::to_string(i));
  }
  ASSERT_EQ(entry.history.size(), 100U);
  EXPECT_EQ(entry.history.front(), "line 1");
  EXPECT_EQ(entry.history.back(), "line 100");
  EXPECT_TRUE(entry.text.empty());
}

TEST(ChatEntryLine, ReplyAndStartTellOpenATell) {
  ChatEntry entry;
  auto targets = teller_targets();
  EXPECT_EQ(entry.apply(2, "", ea::Reply{ReplyTarget::LastTeller, "/t "}, targets),
            (EntryUpdate{"/t Ann, ", 8, 2, true}));
  EXPECT_EQ(entry.apply(2, "", ea::Reply{ReplyTarget::Patron, "/t "}, targets), std::nullopt);
  EXPECT_EQ(entry.apply(2, "", ea::StartTell{"Zed"}, targets),
            (EntryUpdate{"@tell Zed, ", 11, 2, true}));
}

TEST(ChatEntryLine, AliasExpansion) {
  ChatEntry entry;
  auto targets = teller_targets();
  EXPECT_EQ(entry.apply(0, "@R hello", ea::ExpandAlias{}, targets),
            (EntryUpdate{"@tell Ann, hello", 11, 0, false}));
  EXPECT_EQ(entry.apply(0, "  /mr  bow", ea::ExpandAlias{}, targets)->text, "@tell King,  bow");
  EXPECT_EQ(entry.apply(0, "@pr hi", ea::ExpandAlias{}, targets), std::nullopt);
  EXPECT_EQ(entry.apply(0, "@rx hi", ea::ExpandAlias{}, targets), std::nullopt);
  EXPECT_EQ(entry.apply(0, "@r", ea::ExpandAlias{}, targets), std::nullopt);
  EXPECT_EQ(entry.apply(0, "r hi", ea::ExpandAlias{}, targets), std::nullopt);
}

TEST(ChatEntryLine, CompletionCyclesAndRestartsAfterAnEdit) {
  ChatEntry entry;
  NameSources sources;
  sources.me = "Me";
  sources.nearby = {"Anna", "Andrew", "ME", "anna"};
  auto first = entry.apply(0, "@tell an", ea::Complete{sources, false}, {});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text, "@tell Anna, ");
  EXPECT_EQ(entry.apply(0, first->text, ea::Complete{sources, false}, {})->text, "@tell Andrew, ");
  EXPECT_EQ(entry.apply(0, "@tell Andrew, ", ea::Complete{sources, false}, {})->text,
            "@tell Anna, ");
  EXPECT_EQ(entry.apply(0, "@tell Anna, ", ea::Complete{sources, true}, {})->text,
            "@tell Andrew, ");
  // An edited line starts afresh, backwards from the last name.
  EXPECT_EQ(entry.apply(0, "/w a", ea::Complete{sources, true}, {})->text, "/w Andrew, ");
  // Any other action drops the cycle.
  entry.apply(0, "/w Andrew, ", ea::Previous{}, {});
  EXPECT_EQ(entry.cycle, std::nullopt);
}

TEST(ChatEntryLine, BareReplyCompletesToAShortTell) {
  ChatEntry entry;
  auto update = entry.apply(0, "@r", ea::Complete{NameSources{}, false}, teller_targets());
  ASSERT_TRUE(update);
  EXPECT_EQ(update->text, "@t Ann, ");
  EXPECT_EQ(entry.apply(0, "@r hi", ea::Complete{NameSources{}, false}, teller_targets()),
            std::nullopt);
}

TEST(ChatEntryLine, NameSlots) {
  EXPECT_EQ(name_slot("  @Tell  Ann"), (NameSlot{"@Tell ", "Ann", kTellNameSlot}));
  EXPECT_EQ(name_slot("/w Ann,  "), (NameSlot{"/w ", "Ann", kTellNameSlot}));
  EXPECT_EQ(name_slot("/w Ann, hi"), std::nullopt);
  EXPECT_EQ(name_slot("@rt"), (NameSlot{"@t ", "", kReplyRetell}));
  EXPECT_EQ(name_slot("@MR "), (NameSlot{"@t ", "", kReplyMonarch}));
  EXPECT_EQ(name_slot("@say hi"), std::nullopt);
  EXPECT_EQ(name_slot("tell Ann"), std::nullopt);
}

TEST(ChatEntryLine, CompletionOrderAndLaterWordMatches) {
  NameSources sources;
  sources.me = " mE ";
  sources.selected = "Sam Stone";
  sources.nearby = {"Stella", "Me"};
  sources.fellowship = {"Bob Sturdy"};
  sources.friends = {"stella", " Sue "};
  ReplyTargets targets;
  targets.recent_tells = {"Steve"};
  auto names = completions(NameSlot{"@t ", "st", kTellNameSlot}, sources, targets);
  EXPECT_EQ(names, (std::vector<std::string>{"Stella", "Steve", "Sam Stone", "Bob Sturdy"}));
  auto everyone = completions(NameSlot{"@t ", "", kTellNameSlot}, sources, targets);
  EXPECT_EQ(everyone.size(), 5U);
  EXPECT_EQ(everyone.back(), "Sue");
  auto reply = completions(NameSlot{"@t ", "", kReplyMonarch}, sources, teller_targets());
  EXPECT_EQ(reply, (std::vector<std::string>{"King", "Bob", "Cara"}));
}

TEST(ChatEntryLine, TellParsers) {
  EXPECT_EQ(split_tell(" @send ~+Ann ,  two spaces"), (TellSplit{"Ann", " two spaces"}));
  EXPECT_EQ(split_tell("@t Ann"), std::nullopt);
  EXPECT_EQ(split_tell("@t  , x"), std::nullopt);
  EXPECT_EQ(split_tell("@say Ann, x"), std::nullopt);
  EXPECT_EQ(bare_tell(" /whisper +Ann,, "), "Ann");
  EXPECT_EQ(bare_tell("@tell Ann, Bob"), std::nullopt);
  EXPECT_EQ(bare_tell("@tell "), std::nullopt);
  EXPECT_EQ(reply_command("  /RP hello there"), (ReplyCommand{kReplyLastTeller, "hello there"}));
  EXPECT_EQ(reply_command("@retell x"), (ReplyCommand{kReplyRetell, "x"}));
  EXPECT_EQ(reply_command("@r"), std::nullopt);
  EXPECT_EQ(reply_command("@ r"), std::nullopt);
  EXPECT_EQ(reply_command("@tell x"), std::nullopt);
}

TEST(ChatEntryLine, SeedNamesTellLinesAndTargetSubstitution) {
  auto targets = teller_targets();
  targets.patron = " ~+ ";
  EXPECT_EQ(seed_name(kReplyLastTeller, targets), "Ann");
  EXPECT_EQ(seed_name(kReplyRetell, targets), "Bob");
  EXPECT_EQ(seed_name(kReplyMonarch, targets), "King");
  EXPECT_EQ(seed_name(kReplyPatron, targets), std::nullopt);
  EXPECT_EQ(tell_line("Ann", "hi"), "@tell Ann, hi");
  EXPECT_EQ(substitute_target("hit %t and <T>, not %x or <t", std::string("+Orc")),
            "hit Orc and Orc, not %x or <t");
  EXPECT_EQ(substitute_target("%t", std::nullopt), "%t");
  EXPECT_EQ(substitute_target("%t", std::string(" ~ ")), "%t");
}

}  // namespace
}  // namespace ostrel::client_model
