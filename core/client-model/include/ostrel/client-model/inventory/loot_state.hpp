#pragma once

// Loot-all: the run that empties an opened ground container one move at a time, and what
// the connection remembers of items the server would not let the player take, so that a
// second run over the same container does not try them again. Plain data; the operations
// live in loot_all.hpp.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <ostrel/primitives/ids.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;

// Why an item stays behind.
enum class LeftBehind : std::uint8_t { CarryLimit, QuestTooRecent, QuestDone, QuestNeeded };

struct LeftBehindRecord {
  LeftBehind kind = LeftBehind::CarryLimit;
  std::uint32_t limit = 0;  // only for CarryLimit
  bool operator==(const LeftBehindRecord&) const = default;
};

struct LootAll {
  ObjectId container;
  // The item of the last move and its stack size when the move went out.
  std::optional<std::pair<ObjectId, std::optional<std::uint16_t>>> waiting_on;
  std::optional<std::uint32_t> refusal;
  std::set<ObjectId> skipped;
  std::set<ObjectId> left;
  bool operator==(const LootAll&) const = default;
};

struct LootMemory {
  std::map<ObjectId, std::map<ObjectId, LeftBehindRecord>> by_container;
  std::set<std::uint32_t> done_classes;

  // A deleted object is forgotten both as a container and as an item left in one.
  void forget(ObjectId id);

  bool operator==(const LootMemory&) const = default;
};

// Step results.
inline constexpr std::uint8_t kLootFinished = 0;
inline constexpr std::uint8_t kLootPackFull = 1;
inline constexpr std::uint8_t kLootTooHeavy = 2;
inline constexpr std::uint8_t kLootContainerClosed = 3;
inline constexpr std::uint8_t kLootRunning = 255;

}  // namespace ostrel::client_model
