#pragma once

// The game-model side of the client's own protocol extensions and of the advocate offers
// some servers send as text prompts: offer prompts parsed, the AI fellows' modes named and
// commanded, journal entries and waypoints turned into journal pages, lines and map
// coordinates. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <ostrel/client-contract/journal.hpp>
#include <ostrel/client-model/commands/waypoint.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/extension_messages.hpp>

namespace ostrel::client_model::extensions {

// Places are read with the map's own place grammar.
using waypoint::MapPlace;
using waypoint::PlaceRead;
using waypoint::read_place;

namespace offer {
struct Note {
  std::string sender;
  std::string text;
  bool operator==(const Note&) const = default;
};
struct Pages {
  std::string sender;
  std::string destination;
  std::uint32_t count = 0;
  bool operator==(const Pages&) const = default;
};
struct Waypoint {
  std::string sender;
  std::string name;
  MapPlace place;
  bool operator==(const Waypoint&) const = default;
};
}  // namespace offer

using AdvocateOffer = std::variant<offer::Note, offer::Pages, offer::Waypoint>;

std::optional<AdvocateOffer> parse_offer(std::string_view prompt);

enum class FellowMode : std::uint8_t { Aggressive, Defensive, Assist, Heal, Passive };

std::string_view fellow_mode_name(FellowMode mode);
std::optional<FellowMode> fellow_mode_from_word(std::string_view word);
// "@aifellow 0x{8 hex digits} {mode}".
std::string fellow_mode_command(FellowMode mode, primitives::ObjectId fellow);

// "{from}'s note {title} is in your journal."
std::string journal_line(const protocol::JournalEntry& entry);
client_contract::JournalPage journal_page(const protocol::JournalEntry& entry);

struct WaypointCommand {
  std::optional<std::string> label;
  double ns = 0.0;
  double ew = 0.0;
  bool operator==(const WaypointCommand&) const = default;
};

WaypointCommand waypoint_command(const protocol::Waypoint& waypoint);

void write_form(std::string& out, const AdvocateOffer& offer);
void write_form(std::string& out, const WaypointCommand& command);

}  // namespace ostrel::client_model::extensions
