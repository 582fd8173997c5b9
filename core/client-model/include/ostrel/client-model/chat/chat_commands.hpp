#pragma once

// The World's handlers of the general typed chat commands: away from keyboard, tells and
// chat on or off, the network channels, corpse consent and permits, player-killer status
// and recalls, dying, age and birth, and the commands that only print text. Each takes the
// words after the command, sends its requests and returns a ChatCommand for the interaction
// layer to carry out; none prints or asks itself.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include <ostrel/client-model/chat/chat_command.hpp>

namespace ostrel::client_model {

class World;
class RequestSink;

// The player option that lets other players give corpse-looting permissions.
inline constexpr std::uint32_t kAcceptLootPermitsOption = 16;

// The player's boolean quality that says the character is away from the keyboard.
inline constexpr std::uint32_t kAwayFromKeyboardQuality = 110;

// The longest away message the server keeps, in characters.
inline constexpr std::size_t kAfkMessageCharacters = 191;

inline constexpr std::string_view kDieQuestion =
    "Do you really want to kill your character? You may drop items and accrue a vitae penalty.";
inline constexpr std::string_view kLifestoneDeathQuestion =
    "Do you really want to kill your character?";

// The explanation @endurance prints.
extern const std::string_view kEnduranceText;

using CommandWords = std::span<const std::string>;

// A typed person's name: the words joined with single spaces, trimmed, without leading "+";
// empty: no name given.
std::string join_args_as_name(CommandWords words);
// Whether a typed word is one of the names, as same_word compares them.
bool is_one_of(std::string_view word, std::initializer_list<std::string_view> names);

// @afk (id 0): "on", "off" or "msg <message>".
ChatCommand do_afk(World& world, RequestSink& requests, CommandWords args);
// @age (1) and @birth (5): always about the player.
ChatCommand do_age(World& world, RequestSink& requests, CommandWords args);
ChatCommand do_birth(World& world, RequestSink& requests, CommandWords args);
// @chat on|off (7): hear speech or not.
ChatCommand do_chat_toggle(World& world, RequestSink& requests, CommandWords args);
// @clist (8), @off (50), @on (52): one channel name.
ChatCommand do_channel_list(World& world, RequestSink& requests, CommandWords args);
ChatCommand do_channel_off(World& world, RequestSink& requests, CommandWords args);
ChatCommand do_channel_on(World& world, RequestSink& requests, CommandWords args);
// @index (29).
ChatCommand do_channel_index(World& world, RequestSink& requests, CommandWords args);
// @consent (10): on, off, who, clear, remove <name>.
ChatCommand do_consent(World& world, RequestSink& requests, CommandWords args);
// @die (13) and @sepaku (34) only ask; the yes calls confirm_die or confirm_lifestone_death.
ChatCommand do_die(World& world, RequestSink& requests, CommandWords args);
ChatCommand do_lifestone_death(World& world, RequestSink& requests, CommandWords args);
// @emotes (15), @endurance (16), @speaker (67): text only.
ChatCommand do_emote_list(World& world, RequestSink& requests, CommandWords args);
ChatCommand do_endurance(World& world, RequestSink& requests, CommandWords args);
ChatCommand do_speaker(World& world, RequestSink& requests, CommandWords args);
// @lifestone (33) and @marketplace (42): take no words.
ChatCommand do_lifestone(World& world, RequestSink& requests, CommandWords args);
ChatCommand do_marketplace(World& world, RequestSink& requests, CommandWords args);
// @notell (49): "off" lets tells through, any other word stops them.
ChatCommand do_no_tell(World& world, RequestSink& requests, CommandWords args);
// @permit add|remove <name> (54).
ChatCommand do_permit(World& world, RequestSink& requests, CommandWords args);
// @pkarena (55), @pklarena (56), @pklite (57): take no words; refused by the player's status.
ChatCommand do_pk_arena(World& world, RequestSink& requests, CommandWords args);
ChatCommand do_pkl_arena(World& world, RequestSink& requests, CommandWords args);
ChatCommand do_pk_lite(World& world, RequestSink& requests, CommandWords args);

// The yes of the @die and @sepaku questions.
void confirm_die(World& world, RequestSink& requests);
void confirm_lifestone_death(World& world, RequestSink& requests);

// The away message of the words after "@afk msg": joined, trimmed of spaces, at most 191
// characters, and ending in a line feed when it holds none (a lone line feed asks the
// server for its default message).
std::string afk_message(CommandWords words);

// The player's away-from-keyboard quality as the World holds it; missing counts as false.
bool player_is_away(const World& world);

}  // namespace ostrel::client_model
