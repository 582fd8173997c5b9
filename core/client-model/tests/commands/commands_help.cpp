#include <gtest/gtest.h>

#include <set>
#include <string>

#include <ostrel/client-model/commands/help_topics.hpp>

namespace ostrel::client_model {
namespace {

constexpr std::string_view kNote =
    "\nNote: You may substitute a forward slash (/) for the at symbol (@).\n\n";

primitives::EraFeatures every_feature() {
  primitives::EraFeatures features;
  for (std::size_t i = 0; i < primitives::kEraFeatureCount; ++i)
    features.set_at(i, true);
  return features;
}

primitives::EraFeatures lacking(std::initializer_list<std::string_view> names) {
  primitives::EraFeatures features = every_feature();
  for (auto name : names)
    features.set(name, false);
  return features;
}

TEST(CommandsHelp, TableHas72DistinctTopicsAndTheCategoryLines) {
  ASSERT_EQ(help_topics().size(), 72u);
  std::set<std::string_view> keys;
  for (const auto& topic : help_topics())
    keys.insert(topic.key);
  EXPECT_EQ(keys.size(), 72u);
  EXPECT_EQ(help_topics().front().key, "help_log");
  EXPECT_EQ(help_topics().back().key, "help_version");
  ASSERT_NE(help_topic("help_death"), nullptr);
  EXPECT_EQ(help_topic("help_death")->summary.front(),
            "@help death - Commands for making, finding, and looting corpses.\n");
  EXPECT_TRUE(help_topic("help_messagetypes")->summary.empty());
  EXPECT_TRUE(help_topic("help_messagetypes")->detail.empty());
  auto shortcut = help_topic("help_channel_shortcut")->summary;
  ASSERT_EQ(shortcut.size(), 3u);
  EXPECT_EQ(shortcut[1], " - Sends a broadcast to your ");
}

TEST(CommandsHelp, BareHelpListsTheCategoriesTheWorldOffers) {
  CommandInterp interp;
  auto full = do_help_in(interp, {}, HelpScope::of(every_feature(), interp.commands));
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[0], (HelpLine{std::string(kNote), 0}));
  EXPECT_TRUE(full[1].first.starts_with(
      "Available help:\n@help allegiances - Commands to help you deal with your Allegiance.\n"));
  EXPECT_TRUE(full[1].first.ends_with("@help commands - Lists all commands.\n"));
  EXPECT_NE(full[1].first.find("@help house"), std::string::npos);

  auto no_housing = do_help_in(interp, {}, HelpScope::of(lacking({"housing"}), interp.commands));
  EXPECT_EQ(no_housing[1].first.find("@help house"), std::string::npos);
}

TEST(CommandsHelp, TopicWordsAndUnknownCommands) {
  CommandInterp interp;
  HelpScope scope = HelpScope::of(every_feature(), interp.commands);
  auto afk = do_help_in(interp, {"/@/afk"}, scope);
  ASSERT_EQ(afk.size(), 2u);
  EXPECT_TRUE(afk[1].first.starts_with("For more information, type @help <command>.\n@afk - "));
  const HelpLine unknown{"Unknown command", 26};
  for (std::string word : {"help", "?", "nosuchword", "@"}) {
    EXPECT_EQ(do_help_in(interp, {word}, scope), std::vector<HelpLine>{unknown}) << word;
  }
  auto house_scope = HelpScope::of(lacking({"housing"}), interp.commands);
  EXPECT_EQ(do_help_in(interp, {"house"}, house_scope), std::vector<HelpLine>{unknown});
  auto types = do_help_in(interp, {"messagetypes"}, scope);
  EXPECT_EQ(types[1].first, "For more information, type @help <command>.\n");
}

TEST(CommandsHelp, ScopeHidesSubcommandLines) {
  CommandInterp interp;
  HelpScope scope = HelpScope::of(lacking({"apartments"}), interp.commands);
  EXPECT_EQ(scope.hidden_house,
            (std::vector<std::string>{"recall", "mansion_recall", "alleg_recall"}));
  auto house = do_help_in(interp, {"house"}, scope)[1].first;
  EXPECT_EQ(house.find("@house recall"), std::string::npos);
  EXPECT_EQ(house.find("@house mansion_recall"), std::string::npos);
  EXPECT_NE(house.find("@house open"), std::string::npos);

  HelpScope wire =
      HelpScope::on_1999_wire(HelpScope::of(every_feature(), interp.commands), interp.commands);
  EXPECT_EQ(do_help_in(interp, {"AFK"}, wire), (std::vector<HelpLine>{{"Unknown command", 26}}));
  auto allegiance = do_help_in(interp, {"allegiance"}, wire)[1].first;
  EXPECT_EQ(allegiance.find("@allegiance info"), std::string::npos);
  EXPECT_NE(allegiance.find("@allegiance chat kick"), std::string::npos);

  HelpScope chat = HelpScope::of(lacking({"allegiance_titles_and_lock"}), interp.commands);
  EXPECT_EQ(chat.hidden_allegiance_chat, (std::vector<std::string>{"gag", "ungag"}));
  EXPECT_TRUE(chat.hides_line("@allegiance chat gag <name> - x\n"));
  EXPECT_FALSE(chat.hides_line("@allegiance chat kick <name> - x\n"));
  EXPECT_FALSE(chat.hides_line("a\n"));
}

TEST(CommandsHelp, FilterDropsHiddenLinesAndRewritesLifestone) {
  HelpScope scope;
  scope.hidden_commands = {"die"};
  scope.lifestone_kills = true;
  EXPECT_EQ(scope.filter("@die - x\n"), std::nullopt);
  EXPECT_EQ(scope.filter("@DIE now\n@loc - y\ntail"), "@loc - y\ntail");
  EXPECT_EQ(scope.filter("@lifestone - Recalls you.\n"),
            "@lifestone - Kills your character and leaves a corpse, returning you to your "
            "lifestone.\n");
  EXPECT_EQ(scope.filter(""), std::nullopt);
}

}  // namespace
}  // namespace ostrel::client_model
