#include <ostrel/navigation/places.hpp>

#include "lines.hpp"
#include "numbers.hpp"

#include <array>

namespace ostrel::navigation {

namespace {

constexpr std::string_view kMagic = "velmir-places-store";
// Mark lines arrived with this version.
constexpr std::uint32_t kMarksVersion = 2;
constexpr std::size_t kPlaceFields = 10;
constexpr std::size_t kMarkFields = 5;

constexpr std::array<std::string_view, 5> kPlaceWords{"lifestone", "portal", "vendor", "npc",
                                                      "house"};
constexpr std::array<std::string_view, 17> kMarkWords{
    "town",    "landmark",  "cottage",   "villa",        "mansion",    "lifestone",
    "dungeon", "portal",    "drop",      "meeting_hall", "apartments", "vendor",
    "npc",     "collector", "bindstone", "spawn",        "camp"};

std::optional<std::string> opt_note(std::string_view field) {
  if (field == "-") {
    return std::nullopt;
  }
  return portals::unescape(field);
}

using Fields = std::vector<std::string_view>;

std::expected<KnownPlace, std::string_view> read_place(PlaceKind kind, const Fields& f) {
  KnownPlace place;
  place.kind = kind;
  const auto source = parse_edge_source(f[2]);
  if (!source) {
    return std::unexpected("source");
  }
  place.source = *source;
  const auto wcid = portals::read_opt_u32(f[3]);
  if (!wcid) {
    return std::unexpected("wcid");
  }
  place.wcid = *wcid;
  place.name = portals::unescape(f[4]);
  const auto at = portals::read_position(f[5]);
  if (!at) {
    return std::unexpected("at");
  }
  place.at = *at;
  const auto first = detail::read_u64(f[6]);
  if (!first) {
    return std::unexpected("first seen");
  }
  place.first_seen = *first;
  const auto last = detail::read_u64(f[7]);
  if (!last) {
    return std::unexpected("last seen");
  }
  place.last_seen = *last;
  place.note = opt_note(f[8]);
  if (f[9] != "-") {
    const auto to = portals::read_position(f[9]);
    if (!to) {
      return std::unexpected("to");
    }
    place.to = *to;
  }
  return place;
}

}  // namespace

std::optional<PlaceKind> parse_place_kind(std::string_view word) {
  for (std::size_t i = 0; i < kPlaceWords.size(); ++i) {
    if (word == kPlaceWords[i]) {
      return static_cast<PlaceKind>(i);
    }
  }
  return std::nullopt;
}

std::optional<MarkKind> parse_mark_kind(std::string_view word) {
  for (std::size_t i = 0; i < kMarkWords.size(); ++i) {
    if (word == kMarkWords[i]) {
      return static_cast<MarkKind>(i);
    }
  }
  return std::nullopt;
}

std::string_view word(PlaceKind kind) {
  return kPlaceWords.at(static_cast<std::size_t>(kind));
}

std::string_view word(MarkKind kind) {
  return kMarkWords.at(static_cast<std::size_t>(kind));
}

PlaceStore PlaceStore::of(std::string world, std::vector<KnownPlace> places,
                          std::vector<PlaceMark> marks) {
  return PlaceStore{std::move(world), std::move(places), std::move(marks)};
}

std::expected<PlaceStore, StoreError> PlaceStore::from_text(std::string_view text) {
  detail::Lines lines(text);
  std::string_view line;
  if (!lines.next(line)) {
    return std::unexpected(StoreError::not_store());
  }
  const auto header = portals::split_fields(line);
  if (header[0] != kMagic || header.size() < 2) {
    return std::unexpected(StoreError::not_store());
  }
  const auto version = detail::read_u32(header[1]);
  if (!version) {
    return std::unexpected(StoreError::not_store());
  }
  if (*version > kNewestVersion) {
    return std::unexpected(StoreError::newer(*version, kNewestVersion));
  }
  std::string world;
  std::vector<KnownPlace> places;
  std::vector<PlaceMark> marks;
  while (lines.next(line)) {
    if (line.empty() || line.starts_with('#')) {
      continue;
    }
    const auto fields = portals::split_fields(line);
    const auto fail = [&](std::string_view word) {
      return std::unexpected(StoreError::at_line(lines.number(), std::string(word)));
    };
    if (fields[0] == "world") {
      world = fields.size() > 1 ? portals::unescape(fields[1]) : std::string();
    } else if (fields[0] == "place") {
      if (fields.size() < kPlaceFields) {
        return fail("not a place line");
      }
      const auto kind = parse_place_kind(fields[1]);
      if (!kind) {
        continue;
      }
      auto place = read_place(*kind, fields);
      if (!place) {
        return fail(place.error());
      }
      places.push_back(std::move(*place));
    } else if (fields[0] == "mark") {
      if (*version < kMarksVersion || fields.size() < kMarkFields) {
        return fail("not a place line");
      }
      const auto kind = parse_mark_kind(fields[1]);
      if (!kind) {
        continue;
      }
      const auto at = portals::read_position(fields[3]);
      if (!at) {
        return fail("at");
      }
      marks.push_back(PlaceMark{*kind, portals::unescape(fields[2]), *at, opt_note(fields[4])});
    }
  }
  return of(std::move(world), std::move(places), std::move(marks));
}

}  // namespace ostrel::navigation
