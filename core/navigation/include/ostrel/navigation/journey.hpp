#pragma once

// Journeys to a far goal: walks, portals, recalls (spells, items and built-in commands) and
// hand-backs, planned as a cheapest path over a small graph of portal ends, teleport
// destinations, the start and the goal. Walking edges are never stored: they are made when
// a node is expanded, and once a realm holds many portal entries and a first route to the
// goal is known, only the 192-unit blocks that can still lead to a cheaper goal are looked
// at. Pure functions of copies: the planner's thread owns everything it is given.

#include <ostrel/navigation/portals.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace ostrel::navigation {

// A part of the world that can be crossed on foot.
struct Realm {
  enum class Kind : std::uint8_t { Outdoors, Landblock, Cells };
  Kind kind = Kind::Outdoors;
  // The landblock id or the id of the closed set of cells; 0 outdoors.
  std::uint32_t id = 0;

  static Realm outdoors() { return {Kind::Outdoors, 0}; }
  static Realm landblock(std::uint16_t id) { return {Kind::Landblock, id}; }
  static Realm cells(std::uint32_t id) { return {Kind::Cells, id}; }

  friend auto operator<=>(const Realm&, const Realm&) = default;
};

// The caller's answer to "which realm is this position in", or nothing when it cannot tell.
using RealmOf = std::function<std::optional<Realm>(const Position&)>;

namespace journey {

// One way to jump without a portal.
struct Teleport {
  std::string name;
  // The item to use; absent for spells and built-in recalls.
  std::optional<std::uint32_t> item;
  Recall recall;
  Position to;
  // The spell's threshold; 0 for items and built-in recalls.
  std::uint32_t threshold = 0;

  friend bool operator==(const Teleport&, const Teleport&) = default;
};

}  // namespace journey

struct RecallSpell {
  std::string name;
  std::uint32_t spell = 0;
  std::uint32_t threshold = 0;
};

struct RecallItem {
  std::uint32_t object = 0;
  std::uint32_t spell = 0;
  std::string name;
};

struct BuiltInRecall {
  Recall recall;
  std::string name;
};

// The character facts the planner needs, copied from the game model.
struct CharacterState {
  std::string name;
  std::vector<RecallSpell> spells;
  std::vector<RecallItem> items;
  std::vector<BuiltInRecall> recalls;
  std::optional<std::uint32_t> level;
  std::optional<std::uint32_t> skill;
  bool can_cast = false;

  // What the character can perform now whose destination the store has learnt: spells (when
  // it can cast and its skill meets the threshold), then items, then built-in recalls.
  std::vector<journey::Teleport> teleports(const PortalStore& store) const;
};

// A person who sends the character elsewhere when a token is handed back.
struct HandBack {
  std::string name;
  std::string token;
  std::optional<std::uint32_t> npc;
  Position at;
  Position to;

  friend bool operator==(const HandBack&, const HandBack&) = default;
};

struct Walk {
  Position to;
  friend bool operator==(const Walk&, const Walk&) = default;
};

using Leg = std::variant<Walk, PortalEdge, journey::Teleport, HandBack>;

struct Journey {
  std::vector<Leg> legs;
  // Estimated seconds.
  float cost = 0.0F;

  friend bool operator==(const Journey&, const Journey&) = default;
};

struct JourneyCosts {
  float speed = 5.0F;
  float walk = 1.3F;
  float portal = 8.0F;
  float recall = 4.0F;
  float distrust = 30.0F;
  float hand_back = 60.0F;
};

// How much each source is believed: hint 0.5, published 0.9, learned 1.0.
float trust(EdgeSource source);

struct RealmLink {
  Realm entry;
  Realm exit;
};

enum class Direction : std::uint8_t { Forward, Backward };

// Forward: the realms reachable from start along links from entry to exit, the extra
// realms reachable from the outset. Backward: the realms from which start (the goal's
// realm) is reachable, following links from exit to entry. Sorted.
std::vector<Realm> reach(const Realm& start, std::span<const RealmLink> links,
                         std::span<const Realm> extra, Direction direction);

// How walks to portal entries are generated: by rings of blocks around the expanded node
// once a realm has many entries and the goal has a cost, or always to every entry (the
// plain search, kept for comparison).
enum class EntrySearch : std::uint8_t { Rings, EveryEntry };

// The walking edges a plan relaxed, for measuring the search.
struct PlanWork {
  std::uint64_t walks = 0;
};

std::optional<Journey> plan_journey_with(const Position& from, const Position& to,
                                         std::span<const PortalEdge* const> portals,
                                         std::span<const journey::Teleport> teleports,
                                         std::span<const HandBack> hand_backs,
                                         const RealmOf& realm_of, const JourneyCosts& costs,
                                         EntrySearch search = EntrySearch::Rings,
                                         PlanWork* work = nullptr);

}  // namespace ostrel::navigation
