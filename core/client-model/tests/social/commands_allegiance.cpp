#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-model/social/allegiance_commands.hpp>
#include <ostrel/protocol/channel_messages.hpp>
#include <ostrel/protocol/social_messages.hpp>

#include "commands/command_builder.hpp"

namespace ostrel::client_model {
namespace {

using Handler = CommandHandler<AllegianceCommand>;
using Case = CommandCase<AllegianceCommand>;

AllegianceCommand sent() {
  AllegianceCommand command;
  command.requests_sent = 1;
  return command;
}
AllegianceCommand refused(std::string text) {
  return AllegianceCommand::say(std::move(text), 26);
}
AllegianceCommand not_handled() {
  AllegianceCommand command;
  command.handled = false;
  return command;
}

const AllegianceCommand kUsage = refused(std::string(kAllegianceUsage));
const AllegianceCommand kNoName = refused("Please specify an actual name.");
const AllegianceCommand kMemberName = refused("Please specify the name of an allegiance member.");

Case sends(Words words, Request request) {
  return Case{std::move(words), std::move(request), sent()};
}
Case gives(Words words, AllegianceCommand expected) {
  return Case{std::move(words), std::nullopt, std::move(expected)};
}

void check(Handler handler, const std::vector<Case>& cases) {
  check_commands(handler, cases);
}

TEST(CommandsAllegiance, SubcommandTable) {
  check(do_allegiance,
        {
            gives({}, kUsage),
            gives({"frob"}, kUsage),
            sends({"br", "hello", "all"},
                  protocol::CommunicationChannelBroadcast{0x2000000, "hello all"}),
            sends({"BROADCAST", "hi"}, protocol::CommunicationChannelBroadcast{0x2000000, "hi"}),
            gives({"broadcast"}, kUsage),
            sends({"ho"}, protocol::AllegianceRecallAllegianceHometown{}),
            // The subcommand recalls whatever follows; the short command refuses words.
            sends({"hometown", "now"}, protocol::AllegianceRecallAllegianceHometown{}),
            sends({"motd"}, protocol::AllegianceQueryMotd{}),
            // Trimmed at the ends only.
            sends({"name", "set", " Order ", "of", "Ash "},
                  protocol::AllegianceSetAllegianceName{"Order  of Ash"}),
            sends({"info", "+Bob"}, protocol::AllegianceInfoRequest{"Bob"}),
            sends({"house"}, protocol::AllegianceDoAllegianceHouseAction{1}),
            sends({"title"}, protocol::AllegianceListAllegianceOfficerTitles{}),
            sends({"officer"}, protocol::AllegianceListAllegianceOfficers{}),
        });
}

TEST(CommandsAllegiance, UnhandledSubcommandAddsTheUsageLineAfterItsOwn) {
  World world;
  RecordingRequests requests;
  // ban frob Bob: a name, but neither add nor remove.
  EXPECT_EQ(do_allegiance(world, requests, Words{"ban", "frob", "Bob"}), kUsage);
  // ban frob: no name, so the no-name text, which is handled.
  EXPECT_EQ(do_allegiance(world, requests, Words{"ban", "frob"}), kNoName);
  EXPECT_TRUE(requests.empty());
}

TEST(CommandsAllegiance, Chat) {
  AllegianceCommand on;
  on.hear_allegiance_chat = true;
  AllegianceCommand off;
  off.hear_allegiance_chat = false;
  check(do_allegiance_chat,
        {
            gives({"ON"}, on),
            gives({"off"}, off),
            sends({"gag", "Bob", "Lee"}, protocol::AllegianceChatGag{"Bob Lee", 1}),
            sends({"ungag", "Bob"}, protocol::AllegianceChatGag{"Bob", 0}),
            gives({"gag"}, kNoName),
            sends({"kick", "Bob,", "spamming"}, protocol::AllegianceChatBoot{"Bob", "spamming"}),
            sends({"kick", "Bob", "Lee,", "too", "loud "},
                  protocol::AllegianceChatBoot{"Bob Lee", "too loud"}),
            sends({"kick", "Bob"}, protocol::AllegianceChatBoot{"Bob", "No reason given."}),
            sends({"kick"}, protocol::AllegianceChatBoot{"", "No reason given."}),
            gives({}, not_handled()),
            gives({"shout"}, not_handled()),
        });
}

TEST(CommandsAllegiance, BanBootAndInfo) {
  check(do_allegiance_ban,
        {
            sends({"list", "x"}, protocol::AllegianceListAllegianceBans{}),
            sends({"add", "+Bob"}, protocol::AllegianceAddAllegianceBan{"Bob"}),
            sends({"REMOVE", "Bob"}, protocol::AllegianceRemoveAllegianceBan{"Bob"}),
            gives({"add"}, kNoName),
            gives({"frob"}, kNoName),
            gives({}, kNoName),
            gives({"frob", "Bob"}, not_handled()),
        });

  AllegianceCommand account_boot =
      AllegianceCommand::say("Attempting to boot Bob (Account)...\n", 0);
  account_boot.requests_sent = 1;
  AllegianceCommand boot = AllegianceCommand::say("Attempting to boot Bob Lee...\n", 0);
  boot.requests_sent = 1;
  check(do_allegiance_boot, {
                                Case{{"Bob", "-ACCOUNT"},
                                     Request(protocol::AllegianceBreakAllegianceBoot{"Bob", 1}),
                                     account_boot},
                                Case{{"Bob", "Lee"},
                                     Request(protocol::AllegianceBreakAllegianceBoot{"Bob Lee", 0}),
                                     boot},
                                gives({}, kNoName),
                            });

  check(do_allegiance_info, {
                                sends({"Bob"}, protocol::AllegianceInfoRequest{"Bob"}),
                                gives({"+"}, kNoName),
                            });
}

TEST(CommandsAllegiance, Lock) {
  using Lock = protocol::AllegianceDoAllegianceLockAction;
  check(do_allegiance_lock,
        {
            sends({}, Lock{4}),
            sends({"off"}, Lock{1}),
            sends({"ON"}, Lock{2}),
            sends({"toggle"}, Lock{3}),
            sends({"check"}, Lock{4}),
            sends({"bypass"}, Lock{5}),
            sends({"bypass", "CLEAR"}, Lock{6}),
            sends({"bypass", "+Bob"}, protocol::AllegianceSetAllegianceApprovedVassal{"Bob"}),
            gives({"open"}, not_handled()),
        });
}

TEST(CommandsAllegiance, MotdAndName) {
  check(do_motd,
        {
            sends({}, protocol::AllegianceQueryMotd{}),
            sends({"set", "Meet", "at", "noon"}, protocol::AllegianceSetMotd{"Meet at noon"}),
            sends({"set"}, protocol::AllegianceSetMotd{""}),
            sends({"Clear"}, protocol::AllegianceClearMotd{}),
            gives({"show"}, not_handled()),
        });
  check(do_allegiance_name, {
                                sends({}, protocol::AllegianceQueryAllegianceName{}),
                                sends({"set"}, protocol::AllegianceSetAllegianceName{""}),
                                sends({"clear"}, protocol::AllegianceClearAllegianceName{}),
                                gives({"show"}, not_handled()),
                            });
}

TEST(CommandsAllegiance, House) {
  using House = protocol::AllegianceDoAllegianceHouseAction;
  check(do_allegiance_house, {
                                 sends({}, House{1}),
                                 sends({"guest"}, House{1}),
                                 sends({"guest", "open"}, House{2}),
                                 sends({"GUEST", "close", "now"}, House{3}),
                                 sends({"storage", "open"}, House{4}),
                                 sends({"storage", "close"}, House{5}),
                                 gives({"storage", "lock"}, not_handled()),
                             });
}

TEST(CommandsAllegiance, OfficersAndTitles) {
  const auto officer_level = refused(
      "Please specify a valid officer level as a number between 1 and 3. Check the game help "
      "files for more information on officer levels.");
  check(
      do_allegiance_officer,
      {
          sends({}, protocol::AllegianceListAllegianceOfficers{}),
          sends({"list"}, protocol::AllegianceListAllegianceOfficers{}),
          sends({"clear"}, protocol::AllegianceClearAllegianceOfficers{}),
          sends({"add", "0x2", "Bob"}, protocol::AllegianceSetAllegianceOfficer{"Bob", 2}),
          sends({"set", "3", "Bob", "Lee"}, protocol::AllegianceSetAllegianceOfficer{"Bob Lee", 3}),
          gives({"add", "4", "Bob"}, officer_level),
          gives({"add", "0", "Bob"}, officer_level),
          gives({"add"}, officer_level),
          gives({"add", "2"}, kMemberName),
          sends({"remove", "Bob"}, protocol::AllegianceRemoveAllegianceOfficer{"Bob"}),
          gives({"remove"}, kMemberName),
          gives({"promote", "Bob"}, not_handled()),
      });
  check(do_allegiance_officer_title,
        {
            sends({}, protocol::AllegianceListAllegianceOfficerTitles{}),
            sends({"clear"}, protocol::AllegianceClearAllegianceOfficerTitles{}),
            sends({"set", "1", "Grand", "Vizier"},
                  protocol::AllegianceSetAllegianceOfficerTitle{1, "Grand Vizier"}),
            sends({"set", "2"}, protocol::AllegianceSetAllegianceOfficerTitle{2, ""}),
            gives({"set", "9", "X"},
                  refused("Please specify a valid officer level as a number between 1 and 3.")),
            gives({"rename"}, not_handled()),
        });
}

TEST(CommandsAllegiance, ShortCommands) {
  check(
      do_allegiance_broadcast,
      {
          sends({"hello", "all"}, protocol::CommunicationChannelBroadcast{0x2000000, "hello all"}),
          gives({}, not_handled()),
      });
  check(do_allegiance_hometown, {
                                    sends({}, protocol::AllegianceRecallAllegianceHometown{}),
                                    gives({"now"}, refused("This command takes no arguments!")),
                                });
}

TEST(CommandsAllegiance, AccountFlag) {
  EXPECT_EQ(strip_account_flag("Bob -ACCOUNT"), std::pair(std::string("Bob"), true));
  EXPECT_EQ(strip_account_flag(" Bob "), std::pair(std::string("Bob"), false));
  // The letters around keep their case, and only the first flag goes.
  EXPECT_EQ(strip_account_flag("BoB-Account -account"),
            std::pair(std::string("BoB -account"), true));
  EXPECT_EQ(strip_account_flag("-account"), std::pair(std::string(), true));
}

TEST(CommandsAllegiance, NumbersReadLikeTheCLibrary) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"2", 2},
      {"02", 2},
      {"0x3", 3},
      {"0X1f", 31},
      {"08", 0},
      {" 3abc", 3},
      {"-1", -1},
      {"+7", 7},
      {"", 0},
      {"x", 0},
      {"0x", 0},
      {"0", 0},
      {"7", 7},
      {"017", 15},
      {"\t\n12", 12},
      {"1\xC3\xA9", 1},
      {"99999999999999999999", kMost},
      {"-99999999999999999999", -kMost},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(read_c_number(text), expected) << text;
  }
}

}  // namespace
}  // namespace ostrel::client_model
