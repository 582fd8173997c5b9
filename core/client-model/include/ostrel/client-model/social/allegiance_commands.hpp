#pragma once

// The typed allegiance commands: "@allegiance" (or "@all") with its subcommand words, "@ab"
// (broadcast to the allegiance), "@ah" or "@alh" (recall to the allegiance hometown) and
// "@motd". A handler reads the words, sends at most one allegiance request and returns what
// to print; the server answers with its own messages, so nothing is kept here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::client_model {

class World;
class RequestSink;

// The player option to hear allegiance chat.
inline constexpr std::uint32_t kHearAllegianceChatOption = 27;

// The allegiance broadcast channel bit.
inline constexpr std::uint32_t kAllegianceBroadcastChannel = 0x2000000;

inline constexpr std::string_view kAllegianceUsage =
    "Please see @help Allegiance for more information on how to use this command.";

struct AllegianceCommand {
  // Lines for the chat scroll with their chat message types.
  std::vector<std::pair<std::string, std::uint32_t>> lines;
  // 1 when a request went out.
  std::uint32_t requests_sent = 0;
  // False: the interaction layer prints "That is not a valid command.".
  bool handled = true;
  // Set by "chat on" and "chat off": hear allegiance chat or not.
  std::optional<bool> hear_allegiance_chat;

  // One line, handled, nothing sent.
  static AllegianceCommand say(std::string text, std::uint32_t message_type);

  bool operator==(const AllegianceCommand&) const = default;
};

void write_form(std::string& out, const AllegianceCommand& command);

using AllegianceWords = std::span<const std::string>;

// @allegiance (id 2): always handled; an unknown or missing subcommand gives the usage line.
AllegianceCommand do_allegiance(World& world, RequestSink& requests, AllegianceWords words);
// @ab (id 3).
AllegianceCommand do_allegiance_broadcast(World& world, RequestSink& requests,
                                          AllegianceWords words);
// @ah, @alh (id 4): take no words.
AllegianceCommand do_allegiance_hometown(World& world, RequestSink& requests,
                                         AllegianceWords words);
// @motd (id 48) and the "motd" subcommand.
AllegianceCommand do_motd(World& world, RequestSink& requests, AllegianceWords words);

// The subcommands, each given the words after its subcommand word.
AllegianceCommand do_allegiance_chat(World& world, RequestSink& requests, AllegianceWords words);
AllegianceCommand do_allegiance_ban(World& world, RequestSink& requests, AllegianceWords words);
AllegianceCommand do_allegiance_boot(World& world, RequestSink& requests, AllegianceWords words);
AllegianceCommand do_allegiance_info(World& world, RequestSink& requests, AllegianceWords words);
AllegianceCommand do_allegiance_lock(World& world, RequestSink& requests, AllegianceWords words);
AllegianceCommand do_allegiance_name(World& world, RequestSink& requests, AllegianceWords words);
AllegianceCommand do_allegiance_house(World& world, RequestSink& requests, AllegianceWords words);
AllegianceCommand do_allegiance_officer(World& world, RequestSink& requests, AllegianceWords words);
AllegianceCommand do_allegiance_officer_title(World& world, RequestSink& requests,
                                              AllegianceWords words);

// The name without the first "-account" (any case) and trimmed, and whether it was there.
std::pair<std::string, bool> strip_account_flag(std::string_view text);

// A number read as the C library reads one in base 0: optional sign, "0x" for hexadecimal,
// a leading "0" for octal, digits up to the first that does not belong, saturating instead
// of overflowing; 0 when nothing is read.
std::int64_t read_c_number(std::string_view text);

}  // namespace ostrel::client_model
