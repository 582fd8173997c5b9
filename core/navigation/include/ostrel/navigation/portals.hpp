#pragma once

// What the client knows about ways to jump across a world: portals, with where they stand
// and where they lead, and the recalls of each character, learnt from what the player does
// and kept between runs in the navigation store text. Plain data without locking: the
// travel owns the store and gives the planner a copy of what it needs.

#include <ostrel/navigation/path.hpp>
#include <ostrel/navigation/requirement.hpp>
#include <ostrel/navigation/store_error.hpp>
#include <ostrel/primitives/position.hpp>
#include <ostrel/primitives/space.hpp>
#include <ostrel/primitives/time.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::navigation {

using primitives::Position;

// Who vouches for an edge, least trusted first.
enum class EdgeSource : std::uint8_t { Hint, Published, Learned };

std::string_view word(EdgeSource source);
std::optional<EdgeSource> parse_edge_source(std::string_view text);

// A spell (with its id), the lifestone recall or the marketplace recall.
struct Recall {
  enum class Kind : std::uint8_t { Spell, Lifestone, Marketplace };
  Kind kind = Kind::Lifestone;
  std::uint32_t spell = 0;

  static Recall of_spell(std::uint32_t id) { return {Kind::Spell, id}; }
  static Recall lifestone() { return {Kind::Lifestone, 0}; }
  static Recall marketplace() { return {Kind::Marketplace, 0}; }

  // "spell 2645", "lifestone", "marketplace".
  std::string word() const;
  // Exactly those forms; the spell id with an optional "+", no overflow.
  static std::optional<Recall> parse(std::string_view text);

  friend bool operator==(const Recall& a, const Recall& b) {
    return a.kind == b.kind && (a.kind != Kind::Spell || a.spell == b.spell);
  }
};

struct PortalEdge {
  std::string name;
  std::vector<Requirement> requirements;
  // Present when the portal is out of use: the refusal text the server gave.
  std::optional<std::string> retired;
  std::optional<std::uint32_t> wcid;
  std::optional<std::int32_t> min_level;
  std::optional<std::int32_t> max_level;
  Position from;
  // Unix seconds of the last confirmation; 0 when never.
  std::uint64_t verified = 0;
  std::optional<Position> to;
  std::uint32_t uses = 0;
  std::uint32_t failures = 0;
  EdgeSource source = EdgeSource::Learned;
  // A field a newer client wrote after the requirements, kept as it stood so that writing
  // the store back does not destroy it.
  std::optional<std::string> newer_field;

  friend bool operator==(const PortalEdge&, const PortalEdge&) = default;
};

struct RecallEdge {
  std::string character;
  Recall recall;
  Position to;
  std::uint64_t verified = 0;
  std::uint32_t uses = 0;

  friend bool operator==(const RecallEdge&, const RecallEdge&) = default;
};

// A portal the travel used or was refused at.
struct PortalSighting {
  std::string name;
  std::optional<std::uint32_t> wcid;
  Position at;
};

struct PortalStore {
  std::string world;
  // File order matters: it breaks ties between equally trusted edges.
  std::vector<PortalEdge> portals;
  std::vector<RecallEdge> recalls;

  // The newest store version this client reads.
  static constexpr std::uint32_t kNewestVersion = 3;

  static std::expected<PortalStore, StoreError> from_text(std::string_view text);
  // Version 2, or 3 when an edge keeps a field of a newer client.
  std::string to_text() const;

  // The portal was used and the character arrived at destination.
  void learn_use(const PortalSighting& sighting, const Position& destination, std::uint64_t now);
  void learn_refusal(const PortalSighting& sighting, std::string_view refusal, std::uint64_t now);
  void learn_recall(std::string_view character, const Recall& recall, const Position& destination,
                    std::uint64_t now);
  std::optional<Position> recall_destination(std::string_view character,
                                             const Recall& recall) const;

  // At most one edge per portal: the most trusted, then most recently confirmed one with a
  // destination, when nothing of the portal is retired, the level fits and it is neither
  // closed nor temporary. In store order.
  std::vector<const PortalEdge*> routable(std::optional<std::int32_t> level) const;

  // Each incoming edge replaces the same portal of the same source, or is appended.
  void merge(std::span<const PortalEdge> edges);
  PortalStore without(EdgeSource source) const;
  PortalEdge* find_mut(EdgeSource source, std::optional<std::uint32_t> wcid, const Position& at);

  friend bool operator==(const PortalStore&, const PortalStore&) = default;
};

// Watches one teleport the travel started, on the caller's clock.
struct TeleportWatch {
  Position start;
  primitives::LocalTime started;
  double timeout = 0.0;

  struct Outcome {
    enum class Kind : std::uint8_t { Waiting, Arrived, GaveUp };
    Kind kind = Kind::Waiting;
    // Arrived: where the character now stands.
    Position at;
  };

  Outcome update(const Position& current, bool in_world, primitives::LocalTime now) const;
};

using WatchOutcome = TeleportWatch::Outcome;

// Compatible weenie class ids (equal, or either absent) and less than 3 units apart.
bool same_portal(std::optional<std::uint32_t> wcid_a, const Position& a,
                 std::optional<std::uint32_t> wcid_b, const Position& b);

namespace portals {

// Backslash, TAB and LF as backslash, "\t" and "\n".
std::string escape(std::string_view text);
// "\n" and "\t" back, a backslash before anything else gives that, one at the end is dropped.
std::string unescape(std::string_view text);

// "-" is absent; anything else must read as the number (an empty field does not).
std::optional<std::optional<std::uint32_t>> read_opt_u32(std::string_view field);
std::optional<std::optional<std::int32_t>> read_opt_i32(std::string_view field);

// "0x" and 8 uppercase hex digits of the cell, then x, y and z with 3 decimals.
std::string write_position(const Position& position);
// Every leading "0x" dropped from the cell; further pieces ignored; identity rotation.
std::optional<Position> read_position(std::string_view field);

// The text split at every TAB.
std::vector<std::string_view> split_fields(std::string_view line);

}  // namespace portals

}  // namespace ostrel::navigation
