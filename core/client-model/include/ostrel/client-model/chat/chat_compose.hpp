#pragma once

// The exact lines the chat windows show for received chat events: speech, tells, emotes,
// channel broadcasts, network channels and fellowship changes. Pure functions; the runtime
// picks one, adds the line to the chat scroll with its chat type and decides the rest.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <ostrel/primitives/ids.hpp>

namespace ostrel::client_model::composition {

using primitives::ObjectId;

// "<Tell:IIDString:{id}:{name}>{name}<\Tell>": the markup the chat windows turn into a
// clickable name.
std::string tell_link(std::uint32_t id, std::string_view name);

// Player characters (0x50000001 to 0x6FFFFFFF) as a tell link, anyone else by plain name.
std::string speaker(ObjectId sender, std::string_view name);

std::string hear_speech_line(ObjectId sender, std::optional<ObjectId> player, std::string_view name,
                             std::string_view text);
std::string hear_ranged_speech_line(ObjectId sender, std::string_view name, std::string_view text);
std::optional<std::string> hear_direct_speech_line(ObjectId sender, ObjectId recipient,
                                                   std::optional<ObjectId> player,
                                                   std::string_view name, std::string_view text);
std::string hear_emote_line(std::string_view name, std::string_view text);
std::string garbled_line(std::string_view name, std::string_view text);
std::string soul_emote_sender_name(std::string_view name);

// Kind 1: a caret in the text; kind 2: an ampersand; 0: neither. The marker's copies at the
// end are removed for kinds 1 and 2.
std::pair<std::uint8_t, std::string> language_marker(std::string_view text);

std::string fellow_added_line(std::string_view name);
std::optional<std::string> fellow_quit_line(bool you_quit, bool member_quit,
                                            std::string_view fellowship_name,
                                            std::string_view member_name);
std::optional<std::string> fellow_dismissed_line(bool you_were_dismissed, bool someone_dismissed,
                                                 bool you_are_leader, std::string_view leader_name,
                                                 std::string_view member_name);
std::string fellowship_disbanded_line(bool by_you, std::string_view leader_name);
std::optional<std::string> fellowship_update_line(bool joined, bool you_created,
                                                  std::string_view fellowship_name, bool open,
                                                  std::string_view leader_name);

// The name of a single channel bit, "<unknown>" for anything else.
std::string_view channel_name(std::uint32_t bits);

// (chat type, line) of a channel broadcast; an empty sender is the player's own line echoed.
std::pair<std::uint32_t, std::string> channel_broadcast_line(std::uint32_t bits,
                                                             std::string_view sender,
                                                             std::string_view text);

std::optional<std::string> network_channel(std::uint32_t channel_id, std::string_view name);
std::optional<std::string> channel_of(std::string_view name);
std::string network_channel_line(std::string_view channel, std::string_view text);
std::optional<std::string> network_channel_echo(std::string_view text);

}  // namespace ostrel::client_model::composition
