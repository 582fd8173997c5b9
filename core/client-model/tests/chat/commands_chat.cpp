#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <ostrel/client-model/chat/chat_commands.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/protocol/admin_messages.hpp>
#include <ostrel/protocol/channel_messages.hpp>
#include <ostrel/protocol/combat_messages.hpp>
#include <ostrel/protocol/comms_messages.hpp>

#include "commands/command_builder.hpp"

namespace ostrel::client_model {
namespace {

using Handler = CommandHandler<ChatCommand>;
using Case = CommandCase<ChatCommand>;

constexpr ObjectId kMe{0x50000001};

const ChatCommand kSent = ChatCommand::sent_one_request();
const ChatCommand kNothing{};

ChatCommand usage(std::string text) {
  return ChatCommand::say(std::move(text), 26);
}

ChatCommand not_valid() {
  ChatCommand command;
  command.valid = false;
  return command;
}

Case sends(Words args, Request request) {
  return Case{std::move(args), std::move(request), kSent};
}
Case says(Words args, ChatCommand expected) {
  return Case{std::move(args), std::nullopt, std::move(expected)};
}

// A world whose player object carries the given public bitfield (none: the player's
// description has not arrived) and away state.
struct Player {
  std::optional<std::uint32_t> bitfield;
  bool away = false;
};

World world_with_player(std::optional<std::uint32_t> bitfield, bool away = false) {
  World world;
  world.set_player(kMe);
  if (bitfield) {
    Weenie me;
    me.id = kMe;
    me.pwd.bitfield = *bitfield;
    me.qualities.emplace();
    me.qualities->bools.emplace();
    (*me.qualities->bools)[kAwayFromKeyboardQuality] = away;
    world.objects.tables.weenies.insert(kMe, me);
  }
  return world;
}

void check(Handler handler, const std::vector<Case>& cases, Player player = {}) {
  check_commands(handler, cases, [&] { return world_with_player(player.bitfield, player.away); });
}

TEST(CommandsChat, NoTellOnlyOffLetsTellsThrough) {
  const auto usage_text = usage("Please specify if you want tells on or off.");
  check(do_no_tell, {
                        sends({"off"}, protocol::CommunicationModifyGlobalSquelch{0, 3}),
                        sends({"OFF"}, protocol::CommunicationModifyGlobalSquelch{0, 3}),
                        sends({"on"}, protocol::CommunicationModifyGlobalSquelch{1, 3}),
                        sends({"maybe"}, protocol::CommunicationModifyGlobalSquelch{1, 3}),
                        says({}, usage_text),
                        says({"on", "off"}, usage_text),
                    });
}

TEST(CommandsChat, ChatToggleSquelchesSpeech) {
  check(do_chat_toggle,
        {
            sends({"OFF"}, protocol::CommunicationModifyGlobalSquelch{1, 2}),
            sends({"on"}, protocol::CommunicationModifyGlobalSquelch{0, 2}),
            says({"yes"}, usage("Please specify on or off.")),
            says({}, usage("Please specify if you want chat text on or off.")),
            says({"on", "now"}, usage("Please specify if you want chat text on or off.")),
        });
}

TEST(CommandsChat, ChannelCommandsNameOneChannel) {
  const auto no_name = usage("Please specify the channel name.");
  const auto no_channel = ChatCommand::fail("That channel doesn't exist.", 26);
  check(do_channel_on, {
                           sends({"Fellowship"}, protocol::CommunicationAddToChannel{0x800}),
                           says({"nosuchchannel"}, no_channel),
                           says({}, no_name),
                           says({"f", "g"}, no_name),
                       });
  check(do_channel_off, {
                            sends({"patron"}, protocol::CommunicationRemoveFromChannel{0x2000}),
                            says({"nosuchchannel"}, no_channel),
                        });
  check(do_channel_list, {
                             sends({"monarch"}, protocol::CommunicationChannelListRequest{0x4000}),
                             says({}, no_name),
                         });
  check(do_channel_index, {
                              sends({}, protocol::CommunicationChannelIndexRequest{}),
                              sends({"any", "words"}, protocol::CommunicationChannelIndexRequest{}),
                          });
}

TEST(CommandsChat, AfkFollowsTheAwayState) {
  const Player present{0x8, false};
  const Player away{0x8, true};
  check(do_afk,
        {
            sends({}, protocol::CommunicationSetAfkMode{1}),
            sends({"ON", "and", "more"}, protocol::CommunicationSetAfkMode{1}),
            says({"off"}, kNothing),
            says({"sometimes"}, not_valid()),
            says({"of"}, not_valid()),
        },
        present);
  check(do_afk,
        {
            says({}, kNothing),
            says({"on"}, kNothing),
            sends({"off", "now"}, protocol::CommunicationSetAfkMode{0}),
        },
        away);
  // Without the player's qualities the player counts as present.
  check(do_afk, {sends({}, protocol::CommunicationSetAfkMode{1})});
}

TEST(CommandsChat, AfkReadsTheKeptPlayerDescriptionWithoutThePlayerObject) {
  World world;
  world.set_player(kMe);
  Qualities description;
  description.bools.emplace();
  (*description.bools)[kAwayFromKeyboardQuality] = true;
  world.player_desc = description;
  RecordingRequests requests;
  do_afk(world, requests, std::vector<std::string>{"off"});
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.requests()[0], Request(protocol::CommunicationSetAfkMode{0}));
}

TEST(CommandsChat, AfkMessage) {
  ChatCommand default_set =
      ChatCommand::say("New AFK message set: I am currently away from the keyboard.", 0);
  default_set.requests = 1;
  ChatCommand gone = ChatCommand::say("New AFK message set: gone fishing\n", 0);
  gone.requests = 1;
  check(do_afk, {
                    Case{{"msg"}, Request(protocol::CommunicationSetAfkMessage{"\n"}), default_set},
                    Case{{"MSG", "gone", "fishing"},
                         Request(protocol::CommunicationSetAfkMessage{"gone fishing\n"}),
                         gone},
                });
}

TEST(CommandsChat, AfkMessageKeepsAtMost191Characters) {
  EXPECT_EQ(afk_message(Words{std::string(300, 'x')}), std::string(191, 'x') + "\n");
  // Characters, not bytes: 191 two-byte letters stay whole.
  std::string letters;
  for (int i = 0; i < 200; ++i) {
    letters += "\xC3\xA9";
  }
  std::string kept;
  for (int i = 0; i < 191; ++i) {
    kept += "\xC3\xA9";
  }
  EXPECT_EQ(afk_message(Words{letters}), kept + "\n");
  // Only spaces are trimmed; a message with its own line feed gets no second one.
  EXPECT_EQ(afk_message(Words{" ", "back\nsoon", " "}), "back\nsoon");
  EXPECT_EQ(afk_message(Words{"\tback"}), "\tback\n");
  EXPECT_EQ(afk_message(Words{}), "\n");
}

TEST(CommandsChat, ConsentAndPermits) {
  ChatCommand on =
      ChatCommand::say("You can now accept corpse looting permissions from other players.\n", 0);
  on.option = std::pair{16u, true};
  ChatCommand off = ChatCommand::say(
      "You are no longer accepting corpse looting permissions from other players.\n", 0);
  off.option = std::pair{16u, false};
  const auto consent_usage = usage("Please specify a valid consent command.");
  check(
      do_consent,
      {
          says({}, consent_usage),
          says({"ON"}, on),
          says({"off"}, off),
          sends({"who"}, protocol::CharacterDisplayPlayerConsentList{}),
          sends({"clear"}, protocol::CharacterClearPlayerConsentList{}),
          sends({"remove", "+Bob", "Lee"},
                protocol::CharacterRemoveFromPlayerConsentList{"Bob Lee"}),
          says({"remove"}, usage("Please specify a person to remove from your consent list.")),
          says({"remove", "+"}, usage("Please specify a person to remove from your consent list.")),
          says({"give"}, consent_usage),
      });
  const auto permit_usage = usage("Please specify a valid permit command.");
  check(do_permit, {
                       sends({"add", "Bob"}, protocol::CharacterAddPlayerPermission{"Bob"}),
                       sends({"REMOVE", "++Bob"}, protocol::CharacterRemovePlayerPermission{"Bob"}),
                       says({"add"}, usage("Please specify a person for the permit command.")),
                       says({"give", "Bob"}, permit_usage),
                       says({}, permit_usage),
                   });
}

TEST(CommandsChat, PlayerKillerCommandsCheckTheStatus) {
  const Player npk{0x8};
  const Player pk{0x8 | 0x20};
  const Player pkl{0x8 | 0x2000000};
  const auto pk_lite_refused = ChatCommand::fail(
      "Only Non-Player Killers may enter PK Lite. Please see @help pklite for more details about "
      "this command.\n",
      0);
  const auto pk_refused =
      ChatCommand::fail("Only Player Killer characters may use this command!\n", 0);
  const auto pkl_refused =
      ChatCommand::fail("Only Player Killer Lite characters may use this command!\n", 0);

  check(do_pk_lite, {sends({}, protocol::CharacterEnterPkLite{})}, npk);
  check(do_pk_lite, {says({}, pk_lite_refused)}, pk);
  check(do_pk_lite, {says({}, pk_lite_refused)}, pkl);
  check(do_pk_arena, {says({}, pk_refused)}, npk);
  check(do_pk_arena, {sends({}, protocol::CharacterTeleToPkArena{})}, pk);
  check(do_pkl_arena, {says({}, pkl_refused)}, pk);
  check(do_pkl_arena, {sends({}, protocol::CharacterTeleToPklArena{})}, pkl);

  // A player whose description has not arrived passes the checks; the server decides.
  check(do_pk_lite, {sends({}, protocol::CharacterEnterPkLite{})});
  check(do_pk_arena, {sends({}, protocol::CharacterTeleToPkArena{})});
  check(do_pkl_arena, {sends({}, protocol::CharacterTeleToPklArena{})});

  // Any word gives the usage text, whatever the status.
  check(do_pk_lite,
        {says({"now"},
              usage("Please see @help pklite for more information on how to use this command."))},
        npk);
  check(do_pk_arena,
        {says({"now"},
              usage("Please see @help pkarena for more information on how to use this command."))},
        pk);
  check(do_pkl_arena,
        {says({"now"},
              usage("Please see @help pklarena for more information on how to use this command."))},
        pkl);
}

TEST(CommandsChat, PklArenaRefusalTakesTheWorldsWording) {
  World world = world_with_player(0x8);
  world.world_rules.set_text(primitives::TextKey::FailurePkLiteCommand, "Not here.\n");
  RecordingRequests requests;
  EXPECT_EQ(do_pkl_arena(world, requests, Words{}), ChatCommand::fail("Not here.\n", 0));
  EXPECT_TRUE(requests.empty());
}

TEST(CommandsChat, RecallsTakeNoWords) {
  check(
      do_lifestone,
      {
          sends({}, protocol::CharacterTeleToLifestone{}),
          says({"now"}, usage("Please see @help lifestone for more information on how to use this "
                              "command.")),
      });
  check(do_marketplace,
        {
            sends({}, protocol::CharacterTeleToMarketplace{}),
            says({"now"},
                 usage("Please see @help marketplace for more information on how to use this "
                       "command.")),
        });
}

TEST(CommandsChat, DyingAsksFirstAndActsOnlyOnYes) {
  World world;
  RecordingRequests requests;
  const ChatCommand die = do_die(world, requests, Words{});
  EXPECT_EQ(die.confirm_die,
            "Do you really want to kill your character? You may drop items and "
            "accrue a vitae penalty.");
  EXPECT_EQ(die.requests, 0u);
  EXPECT_TRUE(die.said.empty());
  EXPECT_TRUE(requests.empty());
  confirm_die(world, requests);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.requests()[0], Request(protocol::CharacterSuicide{}));

  const ChatCommand sepaku = do_lifestone_death(world, requests, Words{});
  EXPECT_EQ(sepaku.confirm_lifestone_death, "Do you really want to kill your character?");
  EXPECT_FALSE(sepaku.confirm_die);
  confirm_lifestone_death(world, requests);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests.requests()[1], Request(protocol::CharacterTeleToLifestone{}));

  check(do_die, {says({"now"}, usage("Please see @help die for more information on how to use "
                                     "this command."))});
  check(do_lifestone_death,
        {says({"now"}, usage("Please see @help lifestone for more information on how to use this "
                             "command."))});
}

TEST(CommandsChat, AgeAndBirthAskAboutThePlayer) {
  check(do_age, {
                    sends({}, protocol::CharacterQueryAge{0}),
                    sends({"me"}, protocol::CharacterQueryAge{0}),
                });
  check(do_birth, {sends({"Bob"}, protocol::CharacterQueryBirth{0})});
}

TEST(CommandsChat, TextOnlyCommands) {
  World world;
  RecordingRequests requests;
  EXPECT_EQ(
      do_speaker(world, requests, Words{"x"}),
      ChatCommand::say("This command is no longer in use, please see @allegiance officer.\n", 0));

  const ChatCommand emotes = do_emote_list(world, requests, Words{});
  ASSERT_EQ(emotes.said.size(), 1u);
  const std::string& text = emotes.said[0].first;
  EXPECT_EQ(emotes.said[0].second, 0u);
  EXPECT_TRUE(text.starts_with(
      "Standard Emotes:\nNote: These commands should be bound on either side by asterisks. "
      "(Example: *wave*)\nShakeFist; Beckon; BeSeeingYou; "));
  EXPECT_TRUE(text.ends_with("; Warm Hands; Scratch Head; Shake Head\n\n"));
  EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 40);

  const ChatCommand endurance = do_endurance(world, requests, Words{"a"});
  ASSERT_EQ(endurance.said.size(), 1u);
  EXPECT_TRUE(endurance.said[0].first.starts_with(
      "The endurance attribute has a number of abilities tied to it.\n"));
  for (std::string_view word : {"1. ", "5. ", "110%", "50%", "75%", "Indomitable"}) {
    EXPECT_NE(endurance.said[0].first.find(word), std::string::npos) << word;
  }
  EXPECT_TRUE(requests.empty());
}

}  // namespace
}  // namespace ostrel::client_model
