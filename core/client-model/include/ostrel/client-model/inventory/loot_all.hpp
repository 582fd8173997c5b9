#pragma once

// Loot-all: moves every item of the opened ground container into the player's pack, one
// inventory move at a time. Each step settles the last move, leaves behind (with a line) what
// the server will not let the player take, and sends the next move.

#include <cstdint>
#include <optional>

#include <ostrel/client-model/objects/notice.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

// The appraised property that limits how many of a kind a character may carry.
inline constexpr std::uint32_t kUniqueLimitProperty = 279;

// Refusal codes that say why an item stays behind.
inline constexpr std::uint32_t kRefusalQuestTooRecent = 1086;
inline constexpr std::uint32_t kRefusalQuestDone = 1087;
inline constexpr std::uint32_t kRefusalQuestNeeded = 1093;
inline constexpr std::uint32_t kRefusalCarryLimit = 1412;

// The run and what it leaves behind are the loot-all slice of the world; the step, which
// moves items, reads the whole world.
bool start_loot_all(std::optional<LootAll>& run, const Objects& objects,
                    std::optional<ObjectId> ground_object, ObjectId container);
void stop_loot_all(std::optional<LootAll>& run);
// kLootRunning while the run goes on, else how it ended.
std::uint8_t loot_all_step(World& world, RequestSink& requests, NoticeSink& notices,
                           ServerTime now);
enum class OwnAttempt : std::uint8_t { No, Yes };
void note_loot_refusal(std::optional<LootAll>& run, std::uint32_t code, OwnAttempt own);
std::uint8_t end_loot_all(std::optional<LootAll>& run, NoticeSink& notices, std::uint8_t result);
void leave_behind(std::optional<LootAll>& run, LootMemory& memory, const Objects& objects,
                  NoticeSink& notices, ObjectId container, ObjectId item, LeftBehind kind,
                  std::uint32_t limit);
std::optional<std::uint32_t> unique_limit(const World& world, ObjectId item);
std::uint32_t carried_of_class(const World& world, std::uint32_t class_id);

}  // namespace ostrel::client_model
