#pragma once

// Whether an item may go into a container, which container receives it (the row under the
// drop, the container, then its packs in order), automatic merging into a matching stack,
// and merging one stack onto another. Requests go through the primitives of
// inventory_lock.hpp, so the lock and the gate apply.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/client-model/inventory/inventory_lock.hpp>

namespace ostrel::client_model {

inline constexpr std::uint32_t kBitOpenable = 0x1;
inline constexpr std::uint32_t kBitStuck = 0x4;
inline constexpr std::uint32_t kBitPlayer = 0x8;
inline constexpr std::uint32_t kBitVendor = 0x200;
inline constexpr std::uint32_t kBitDoor = 0x1000;
inline constexpr std::uint32_t kBitCorpse = 0x2000;
inline constexpr std::uint32_t kBitRequiresPackSlot = 0x800000;
inline constexpr std::uint32_t kObjTypeCreature = 0x10;

// Whether an item may go into containers at all: the refusal text, or nothing.
primitives::Permission place_in_container_item_legal(const World& world, ObjectId item);

// (allowed, owner_missing): a container that is no hook allows everything.
std::pair<bool, bool> check_hook_status(const World& world, ObjectId item, ObjectId hook);

bool will_item_fit_in_container(const World& world, ObjectId item, ObjectId container,
                                std::uint32_t amount, std::uint32_t max);

// The first that fits of under, the container and its packs in order.
std::optional<ObjectId> spill_target(const World& world, ObjectId item, ObjectId container,
                                     std::optional<ObjectId> under, std::uint32_t amount,
                                     std::uint32_t max);

// The container's items, then the items of each of its packs (one level deep).
std::vector<ObjectId> exhaustive_contained_items(const Objects& objects, ObjectId container);

enum class AutoMerge : std::uint8_t { Off, On };

// True when a request was sent or a merge started.
bool attempt_to_place_in_container(World& world, ObjectId item, ObjectId container,
                                   std::optional<ObjectId> under, std::uint32_t slot,
                                   AutoMerge auto_merge, std::uint32_t split_size,
                                   std::uint32_t max_split_size, InventorySinks sinks,
                                   ServerTime now);
bool attempt_auto_merge(World& world, ObjectId item, ObjectId container, std::uint32_t split_size,
                        InventorySinks sinks, ServerTime now);
bool item_holder_attempt_merge(World& world, ObjectId from, ObjectId to, std::uint32_t split_size,
                               InventorySinks sinks, ServerTime now);

// Legal, or the refusal text; an empty text means the pair is no merge at all.
primitives::Permission is_merge_attempt_legal(const World& world, ObjectId from, ObjectId to);

enum class ForceMain : std::uint8_t { No, Yes };

bool place_in_backpack(World& world, ObjectId item, ForceMain force_main, std::uint32_t split_size,
                       std::uint32_t max_split_size, InventorySinks sinks, ServerTime now);

// Where a pick-up into the player goes first: the player when MainPackPreferred is on,
// else the open side pack when there is one, else the player.
ObjectId backpack_under(const World& world);

// The room left in a stack: max_stack_size less the stack size (at least 1), 0 when full.
std::uint32_t stack_room(const Weenie& stack);

}  // namespace ostrel::client_model
