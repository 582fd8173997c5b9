#include <gtest/gtest.h>

#include <ostrel/client-model/commands/command_availability.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>

namespace ostrel::client_model {
namespace {

EraFeatures all_features() {
  EraFeatures features;
  for (std::size_t i = 0; i < primitives::kEraFeatureCount; ++i)
    features.set_at(i, true);
  return features;
}

EraFeatures without(std::initializer_list<std::string_view> names) {
  EraFeatures features = all_features();
  for (auto name : names)
    EXPECT_TRUE(features.set(name, false)) << name;
  return features;
}

TEST(CommandsAvailability, IdsFollowTheirFeatures) {
  struct Case {
    std::uint8_t id;
    std::string_view feature;
  };
  const Case cases[] = {
      {3, "allegiance_messages"},
      {48, "allegiance_messages"},
      {67, "allegiance_messages"},
      {10, "corpse_permissions"},
      {54, "corpse_permissions"},
      {11, "corpse_command"},
      {13, "lifestone_recall"},
      {16, "endurance_benefits"},
      {23, "global_chat_rooms"},
      {32, "global_chat_rooms"},
      {51, "global_chat_rooms"},
      {62, "global_chat_rooms"},
      {66, "global_chat_rooms"},
      {72, "global_chat_rooms"},
      {24, "allegiance_chat"},
      {26, "housing"},
      {28, "housing"},
      {27, "apartments"},
      {41, "apartments"},
      {40, "chat_log"},
      {42, "marketplace_recall"},
      {55, "pk_arena_recalls"},
      {56, "pk_arena_recalls"},
      {56, "pk_lite"},
      {57, "pk_lite"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(command_available(all_features(), c.id)) << int(c.id);
    EXPECT_FALSE(command_available(without({c.feature}), c.id)) << int(c.id) << " " << c.feature;
  }
  // Ungoverned ids are offered even by a world with no features at all.
  for (std::uint8_t id : {0, 1, 2, 6, 14, 25, 46, 69, 76, 255}) {
    EXPECT_TRUE(command_available(EraFeatures{}, id)) << int(id);
  }
}

TEST(CommandsAvailability, DieAndSepakuAreEachOthersOpposite) {
  EraFeatures with = all_features();
  EraFeatures lacking = without({"lifestone_recall"});
  EXPECT_TRUE(command_available(with, 13));
  EXPECT_FALSE(command_available(with, 34));
  EXPECT_FALSE(command_available(lacking, 13));
  EXPECT_TRUE(command_available(lacking, 34));
}

TEST(CommandsAvailability, The1999FormLacksEightCommands) {
  CommandInterp interp;
  std::vector<std::string> absent;
  for (const auto& row : interp.commands) {
    if (!command_on_1999_wire(static_cast<std::uint8_t>(row.id)))
      absent.emplace_back(row.name);
  }
  EXPECT_EQ(absent, (std::vector<std::string>{"afk", "alh", "ah", "chat", "filter", "join", "leave",
                                              "notell", "unfilter"}));
}

TEST(CommandsAvailability, AllegianceSubcommands) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string_view> lacking;  // features whose absence refuses the line
  };
  const Case cases[] = {
      {{}, {}},
      {{"CH"}, {"allegiance_chat"}},
      {{"chat", "gag", "Bob"},
       {"allegiance_chat", "allegiance_officers_and_bans", "allegiance_titles_and_lock"}},
      {{"chat", "kick", "Bob"}, {"allegiance_chat", "allegiance_officers_and_bans"}},
      {{"ch", "hello"}, {"allegiance_chat"}},
      {{"br", "hi"}, {"allegiance_messages"}},
      {{"MOTD"}, {"allegiance_messages"}},
      {{"officer", "Bob"}, {"allegiance_officers_and_bans"}},
      {{"boot", "Bob"}, {"allegiance_boot"}},
      {{"title", "x"}, {"allegiance_officers_and_bans", "allegiance_titles_and_lock"}},
      {{"name", "x"}, {"allegiance_name"}},
      {{"house"}, {"allegiance_house_commands"}},
      {{"info"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(allegiance_command_available(all_features(), c.args)) << c.args.size();
    EXPECT_TRUE(allegiance_command_available(EraFeatures{}, c.args) == c.lacking.empty());
    for (auto feature : c.lacking) {
      EXPECT_FALSE(allegiance_command_available(without({feature}), c.args)) << feature;
    }
  }
  EXPECT_FALSE(allegiance_subcommand_on_1999_wire("HomeTown"));
  EXPECT_FALSE(allegiance_subcommand_on_1999_wire("ho"));
  EXPECT_FALSE(allegiance_subcommand_on_1999_wire("info"));
  EXPECT_TRUE(allegiance_subcommand_on_1999_wire("chat"));
}

TEST(CommandsAvailability, HouseRecallsNeedApartments) {
  EraFeatures lacking = without({"apartments"});
  for (std::string_view word : {"ma", "RECALL", "re", "mansion_recall", "alleg_recall"}) {
    EXPECT_FALSE(house_subcommand_available(lacking, word)) << word;
    EXPECT_TRUE(house_subcommand_available(all_features(), word)) << word;
  }
  EXPECT_TRUE(house_subcommand_available(EraFeatures{}, "open"));
}

TEST(CommandsAvailability, GeneralChatOn1999Form) {
  struct Case {
    std::string_view line;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"@g hello", "hello"},    {"@G  hi ", "hi"},        {"  /g hi there", "hi there"},
      {"@g    ", std::nullopt}, {"@gx", std::nullopt},    {"@g", std::nullopt},
      {"g hi", std::nullopt},   {"@g\thi", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(general_chat_1999(c.line), c.text) << c.line;
}

}  // namespace
}  // namespace ostrel::client_model
