#include <ostrel/client-model/chat/chat_commands.hpp>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/primitives/world_rules.hpp>
#include <ostrel/protocol/admin_messages.hpp>
#include <ostrel/protocol/channel_messages.hpp>
#include <ostrel/protocol/combat_messages.hpp>
#include <ostrel/protocol/comms_messages.hpp>

namespace ostrel::client_model {

const std::string_view kEnduranceText =
    "The endurance attribute has a number of abilities tied to it.\n"
    "\n"
    "1. Hit Point Regeneration: Characters with high strength and endurance regain their "
    "hit points faster. The bonus grows with the two attributes together and caps near 110% "
    "of the ordinary rate of regeneration.\n"
    "\n"
    "2. Stamina Use: Strength and endurance lower the stamina that every attack costs. The "
    "saving grows with the two attributes and caps near 50% less stamina than an ordinary "
    "character would spend; an attack always costs at least one point of stamina.\n"
    "\n"
    "3. Effortless Evasion: A character with high strength and endurance has a chance to "
    "evade an attack without spending any stamina on the evasion. This chance caps near 75%, "
    "and only a character with Melee Defense or Missile Defense trained benefits from it.\n"
    "\n"
    "4. Drain Resistance: Strength and endurance help the body to resist drain attacks. The "
    "resistance grows with the two attributes up to about 50% of the amount that would have "
    "been drained.\n"
    "\n"
    "5. Natural Resistances: Strength and endurance also give natural resistances to the 7 "
    "damage types: slashing, piercing, bludgeoning, fire, cold, acid and lightning. These "
    "resistances reach up to 50%, about as strong as the level 5 life protection spells.\n"
    "\n"
    "Note: The Character Information Panel shows how much of each of these benefits your "
    "character has at the moment. The benefits fall into five categories, from the least to "
    "the greatest: Poor, Mediocre, Hardy, Resilient and Indomitable.\n";

namespace {

constexpr std::array<std::string_view, 41> kEmoteNames = {
    "ShakeFist", "Beckon",  "BeSeeingYou", "BlowKiss",   "BowDeep",      "ClapHands", "Cry",
    "Laugh",     "Nod",     "Point",       "Shrug",      "Wave",         "Akimbo",    "HeartyLaugh",
    "Salute",    "TapFoot", "WaveHigh",    "WaveLow",    "Yawn",         "Stretch",   "Cringe",
    "Kneel",     "Plead",   "Shiver",      "Shoo",       "Slouch",       "Spit",      "Surrender",
    "Woah",      "Winded",  "YMCA",        "Eat",        "Drink",        "Teapot",    "Pray",
    "Mock",      "Cheer",   "Helper",      "Warm Hands", "Scratch Head", "Shake Head"};

// The player-killer bits of an object's public description.
constexpr std::uint32_t kPlayerKillerBit = 0x20;
constexpr std::uint32_t kPkLiteBit = 0x2000000;

// Tells and speech are squelched by these chat message types.
constexpr std::uint32_t kTellType = 3;
constexpr std::uint32_t kSpeechType = 2;

ChatCommand send(RequestSink& requests, Request request) {
  requests.send(std::move(request));
  return ChatCommand::sent_one_request();
}

ChatCommand usage(std::string_view text) {
  return ChatCommand::say(std::string(text), kChatError);
}

ChatCommand not_valid() {
  ChatCommand command;
  command.valid = false;
  return command;
}

// Sends the request only when no words follow the command.
ChatCommand without_words(RequestSink& requests, CommandWords args, std::string_view usage_text,
                          Request request) {
  if (!args.empty()) {
    return usage(usage_text);
  }
  return send(requests, std::move(request));
}

// The player object's public bitfield; none while the player or its description is unknown,
// in which case the player-killer checks pass and the server decides.
std::optional<std::uint32_t> player_bitfield(const World& world) {
  if (!world.objects.player) {
    return std::nullopt;
  }
  const Weenie* player = world.objects.weenie(*world.objects.player);
  if (player == nullptr) {
    return std::nullopt;
  }
  return player->pwd.bitfield;
}

constexpr std::string_view kLifestoneUsage =
    "Please see @help lifestone for more information on how to use this command.";

// The channel commands: one word naming the channel.
ChatCommand channel_command(CommandWords args, RequestSink& requests, auto make) {
  if (args.size() != 1) {
    return usage("Please specify the channel name.");
  }
  const std::uint32_t channel = get_channel_id(args[0]);
  if (channel == 0) {
    return ChatCommand::fail("That channel doesn't exist.", kChatError);
  }
  return send(requests, make(channel));
}

}  // namespace

std::string join_args_as_name(CommandWords words) {
  return join_args_as_name(join_args(std::vector<std::string>(words.begin(), words.end())));
}

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    if (same_word(word, name)) {
      return true;
    }
  }
  return false;
}

bool player_is_away(const World& world) {
  const Qualities* qualities = world.player_or_desc_qualities();
  return qualities != nullptr && qualities->inq_bool(kAwayFromKeyboardQuality);
}

std::string afk_message(CommandWords words) {
  const std::string joined = join_args(std::vector<std::string>(words.begin(), words.end()));
  std::string_view text = joined;
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  std::string message(chat_text::first_chars(text, kAfkMessageCharacters));
  if (message.find('\n') == std::string::npos) {
    message.push_back('\n');
  }
  return message;
}

ChatCommand do_afk(World& world, RequestSink& requests, CommandWords args) {
  const bool away = player_is_away(world);
  if (args.empty() || same_word(args[0], "on")) {
    if (away) {
      return ChatCommand{};
    }
    return send(requests, protocol::CommunicationSetAfkMode{1});
  }
  if (same_word(args[0], "off")) {
    if (!away) {
      return ChatCommand{};
    }
    return send(requests, protocol::CommunicationSetAfkMode{0});
  }
  if (same_word(args[0], "msg")) {
    std::string message = afk_message(args.subspan(1));
    std::string_view shown = message;
    while (!shown.empty() && shown.back() == '\n') {
      shown.remove_suffix(1);
    }
    std::string feedback = shown.empty() ? std::string(
                                               "New AFK message set: I am currently away from the "
                                               "keyboard.")
                                         : "New AFK message set: " + message;
    requests.send(protocol::CommunicationSetAfkMessage{std::move(message)});
    ChatCommand command = ChatCommand::say(std::move(feedback), kChatDefault);
    command.requests = 1;
    return command;
  }
  return not_valid();
}

ChatCommand do_age(World&, RequestSink& requests, CommandWords) {
  return send(requests, protocol::CharacterQueryAge{0});
}

ChatCommand do_birth(World&, RequestSink& requests, CommandWords) {
  return send(requests, protocol::CharacterQueryBirth{0});
}

ChatCommand do_chat_toggle(World&, RequestSink& requests, CommandWords args) {
  if (args.size() != 1) {
    return usage("Please specify if you want chat text on or off.");
  }
  if (same_word(args[0], "off")) {
    return send(requests, protocol::CommunicationModifyGlobalSquelch{1, kSpeechType});
  }
  if (same_word(args[0], "on")) {
    return send(requests, protocol::CommunicationModifyGlobalSquelch{0, kSpeechType});
  }
  return usage("Please specify on or off.");
}

ChatCommand do_channel_list(World&, RequestSink& requests, CommandWords args) {
  return channel_command(args, requests, [](std::uint32_t channel) {
    return Request(protocol::CommunicationChannelListRequest{channel});
  });
}

ChatCommand do_channel_off(World&, RequestSink& requests, CommandWords args) {
  return channel_command(args, requests, [](std::uint32_t channel) {
    return Request(protocol::CommunicationRemoveFromChannel{channel});
  });
}

ChatCommand do_channel_on(World&, RequestSink& requests, CommandWords args) {
  return channel_command(args, requests, [](std::uint32_t channel) {
    return Request(protocol::CommunicationAddToChannel{channel});
  });
}

ChatCommand do_channel_index(World&, RequestSink& requests, CommandWords) {
  return send(requests, protocol::CommunicationChannelIndexRequest{});
}

ChatCommand do_consent(World&, RequestSink& requests, CommandWords args) {
  constexpr std::string_view kUsage = "Please specify a valid consent command.";
  if (args.empty()) {
    return usage(kUsage);
  }
  const std::string& sub = args[0];
  if (same_word(sub, "on") || same_word(sub, "off")) {
    const bool on = same_word(sub, "on");
    ChatCommand command = ChatCommand::say(
        on ? "You can now accept corpse looting permissions from other players.\n"
           : "You are no longer accepting corpse looting permissions from other players.\n",
        kChatDefault);
    command.option = std::pair{kAcceptLootPermitsOption, on};
    return command;
  }
  if (same_word(sub, "who")) {
    return send(requests, protocol::CharacterDisplayPlayerConsentList{});
  }
  if (same_word(sub, "clear")) {
    return send(requests, protocol::CharacterClearPlayerConsentList{});
  }
  if (same_word(sub, "remove")) {
    std::string name = join_args_as_name(args.subspan(1));
    if (name.empty()) {
      return usage("Please specify a person to remove from your consent list.");
    }
    return send(requests, protocol::CharacterRemoveFromPlayerConsentList{std::move(name)});
  }
  return usage(kUsage);
}

ChatCommand do_die(World&, RequestSink&, CommandWords args) {
  if (!args.empty()) {
    return usage("Please see @help die for more information on how to use this command.");
  }
  ChatCommand ask;
  ask.confirm_die = kDieQuestion;
  return ask;
}

ChatCommand do_lifestone_death(World&, RequestSink&, CommandWords args) {
  if (!args.empty()) {
    return usage(kLifestoneUsage);
  }
  ChatCommand ask;
  ask.confirm_lifestone_death = kLifestoneDeathQuestion;
  return ask;
}

ChatCommand do_emote_list(World&, RequestSink&, CommandWords) {
  std::string text =
      "Standard Emotes:\n"
      "Note: These commands should be bound on either side by asterisks. (Example: *wave*)\n";
  for (std::size_t i = 0; i < kEmoteNames.size(); ++i) {
    if (i != 0) {
      text += "; ";
    }
    text += kEmoteNames[i];
  }
  text += "\n\n";
  return ChatCommand::say(std::move(text), kChatDefault);
}

ChatCommand do_endurance(World&, RequestSink&, CommandWords) {
  return ChatCommand::say(std::string(kEnduranceText), kChatDefault);
}

ChatCommand do_speaker(World&, RequestSink&, CommandWords) {
  return ChatCommand::say("This command is no longer in use, please see @allegiance officer.\n",
                          kChatDefault);
}

ChatCommand do_lifestone(World&, RequestSink& requests, CommandWords args) {
  return without_words(requests, args, kLifestoneUsage, protocol::CharacterTeleToLifestone{});
}

ChatCommand do_marketplace(World&, RequestSink& requests, CommandWords args) {
  return without_words(requests, args,
                       "Please see @help marketplace for more information on how to use this "
                       "command.",
                       protocol::CharacterTeleToMarketplace{});
}

ChatCommand do_no_tell(World&, RequestSink& requests, CommandWords args) {
  if (args.size() != 1) {
    return usage("Please specify if you want tells on or off.");
  }
  // Only "off" lets tells through again; "on" (and any other word) stops them.
  const std::int32_t add = same_word(args[0], "off") ? 0 : 1;
  return send(requests, protocol::CommunicationModifyGlobalSquelch{add, kTellType});
}

ChatCommand do_permit(World&, RequestSink& requests, CommandWords args) {
  if (args.empty() || !is_one_of(args[0], {"add", "remove"})) {
    return usage("Please specify a valid permit command.");
  }
  std::string name = join_args_as_name(args.subspan(1));
  if (name.empty()) {
    return usage("Please specify a person for the permit command.");
  }
  if (same_word(args[0], "add")) {
    return send(requests, protocol::CharacterAddPlayerPermission{std::move(name)});
  }
  return send(requests, protocol::CharacterRemovePlayerPermission{std::move(name)});
}

ChatCommand do_pk_arena(World& world, RequestSink& requests, CommandWords args) {
  if (!args.empty()) {
    return usage("Please see @help pkarena for more information on how to use this command.");
  }
  const auto bits = player_bitfield(world);
  if (bits && (*bits & kPlayerKillerBit) == 0) {
    return ChatCommand::fail("Only Player Killer characters may use this command!\n", kChatDefault);
  }
  return send(requests, protocol::CharacterTeleToPkArena{});
}

ChatCommand do_pkl_arena(World& world, RequestSink& requests, CommandWords args) {
  if (!args.empty()) {
    return usage("Please see @help pklarena for more information on how to use this command.");
  }
  const auto bits = player_bitfield(world);
  if (bits && (*bits & kPkLiteBit) == 0) {
    return ChatCommand::fail(std::string(world.world_rules.text_or(
                                 primitives::TextKey::FailurePkLiteCommand,
                                 "Only Player Killer Lite characters may use this command!\n")),
                             kChatDefault);
  }
  return send(requests, protocol::CharacterTeleToPklArena{});
}

ChatCommand do_pk_lite(World& world, RequestSink& requests, CommandWords args) {
  if (!args.empty()) {
    return usage("Please see @help pklite for more information on how to use this command.");
  }
  const auto bits = player_bitfield(world);
  if (bits && (*bits & (kPlayerKillerBit | kPkLiteBit)) != 0) {
    return ChatCommand::fail(
        "Only Non-Player Killers may enter PK Lite. Please see @help pklite for more details "
        "about this command.\n",
        kChatDefault);
  }
  return send(requests, protocol::CharacterEnterPkLite{});
}

void confirm_die(World&, RequestSink& requests) {
  requests.send(protocol::CharacterSuicide{});
}

void confirm_lifestone_death(World&, RequestSink& requests) {
  requests.send(protocol::CharacterTeleToLifestone{});
}

}  // namespace ostrel::client_model
