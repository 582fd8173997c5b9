#pragma once

// Places on the map as players write them ("41.6N 33.9E") and the @way command that sets the
// waypoint the radar points to. The same place grammar finds places in chat text, map and
// journal texts and waypoint offers, and writes places back.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::client_model {

namespace waypoint {

// North and east positive, in the map's degree units.
struct MapPlace {
  double ns = 0.0;
  double ew = 0.0;
  bool operator==(const MapPlace&) const = default;
};

}  // namespace waypoint

struct WaypointCommand {
  struct Show {
    friend bool operator==(const Show&, const Show&) = default;
  };
  struct Clear {
    friend bool operator==(const Clear&, const Clear&) = default;
  };
  struct Set {
    double ns = 0.0;
    double ew = 0.0;
    // At most 60 characters; absent when none was typed.
    std::optional<std::string> name;
    friend bool operator==(const Set&, const Set&) = default;
  };
  std::variant<Show, Clear, Set> value;
  friend bool operator==(const WaypointCommand&, const WaypointCommand&) = default;
};

namespace waypoint {

inline constexpr std::string_view kUsage =
    "Type @way and a place such as 41.6N 33.9E, with a name after it if you like. Type @way "
    "clear to clear it.";

// Both coordinates of a place on the map lie within this size.
inline constexpr double kMapEdge = 102.0;

// Longest waypoint name kept, in characters.
inline constexpr std::size_t kNameLength = 60;

// One half of a place: digits and points, optional white space and a compass letter that no
// letter follows directly. South and west are negative.
struct Half {
  bool east_west = false;
  double value = 0.0;
  // The text after the compass letter.
  std::string_view rest;
};

std::optional<Half> read_half(std::string_view text);

struct PlaceRead {
  MapPlace place;
  // The text after the second half.
  std::string_view rest;
};

// Two halves, one north-south and one east-west, in either order, with white space or commas
// between them.
std::optional<PlaceRead> read_place(std::string_view text);

// Both coordinates within the map's edge.
bool on_map(const MapPlace& place);

// "41.6N 33.9E": each size with one decimal and its compass letter.
std::string place_text(double ns, double ew);

struct FoundPlace {
  // Character (Unicode scalar value) positions: the first character, one past the last.
  std::size_t first = 0;
  std::size_t end = 0;
  MapPlace place;
  bool operator==(const FoundPlace&) const = default;
};

// Every place on the map written in the text, in text order. A place counts only when it
// neither starts nor ends inside a word or number, and does not span a line feed.
std::vector<FoundPlace> find_places(std::string_view text);

// The @way command's words joined by spaces: Show, Clear or Set, or the error text.
std::expected<WaypointCommand, std::string> parse(std::string_view text);

}  // namespace waypoint

}  // namespace ostrel::client_model
