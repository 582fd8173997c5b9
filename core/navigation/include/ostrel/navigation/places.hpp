#pragma once

// Notable places of a world: places seen in play and map marks with their notes. Read from
// the place-store text only (the built-in map place tables share the format); lines of
// record and kind words this client does not know are passed over, so a newer writer may
// add them.

#include <ostrel/navigation/portals.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::navigation {

enum class PlaceKind : std::uint8_t { Lifestone, Portal, Vendor, Npc, House };

enum class MarkKind : std::uint8_t {
  Town,
  Landmark,
  Cottage,
  Villa,
  Mansion,
  Lifestone,
  Dungeon,
  Portal,
  Drop,
  MeetingHall,
  Apartments,
  Vendor,
  Npc,
  Collector,
  Bindstone,
  Spawn,
  Camp,
};

// Exact, case-sensitive words ("npc", "meeting_hall").
std::optional<PlaceKind> parse_place_kind(std::string_view word);
std::optional<MarkKind> parse_mark_kind(std::string_view word);
std::string_view word(PlaceKind kind);
std::string_view word(MarkKind kind);

struct KnownPlace {
  PlaceKind kind = PlaceKind::Lifestone;
  EdgeSource source = EdgeSource::Learned;
  std::optional<std::uint32_t> wcid;
  std::string name;
  Position at;
  std::uint64_t first_seen = 0;
  std::uint64_t last_seen = 0;
  std::optional<std::string> note;
  // For a portal, where it leads.
  std::optional<Position> to;

  friend bool operator==(const KnownPlace&, const KnownPlace&) = default;
};

struct PlaceMark {
  MarkKind kind = MarkKind::Town;
  std::string name;
  Position at;
  std::optional<std::string> note;

  friend bool operator==(const PlaceMark&, const PlaceMark&) = default;
};

struct PlaceStore {
  std::string world;
  std::vector<KnownPlace> places;
  std::vector<PlaceMark> marks;

  // The newest place-store version this client reads.
  static constexpr std::uint32_t kNewestVersion = 2;

  static PlaceStore of(std::string world, std::vector<KnownPlace> places,
                       std::vector<PlaceMark> marks);
  static std::expected<PlaceStore, StoreError> from_text(std::string_view text);

  friend bool operator==(const PlaceStore&, const PlaceStore&) = default;
};

}  // namespace ostrel::navigation
