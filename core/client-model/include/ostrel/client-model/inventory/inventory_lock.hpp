#pragma once

// The bottom layer of the inventory: the server decides every move, so the client keeps at
// most one inventory request outstanding (the request lock). Here are the lock, the gate
// every item operation passes first, the primitives that send one item request each, the
// split of the selected stack, and the line shown when the server refuses an attempt.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include <ostrel/client-model/inventory/item_requests.hpp>
#include <ostrel/client-model/objects/names.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/primitives/player_refusal.hpp>

namespace ostrel::client_model {

// With Quiet::Yes a refusal is only returned, not also shown as a line.
enum class Quiet : std::uint8_t { No, Yes };

// Success, or the refusal the player reads.
using Attempt = primitives::Permission;

inline constexpr const char* kOneItemAtATime = "You can only move or use one item at a time";
inline constexpr const char* kNotWhileAttacking = "You cannot move or use an item while attacking";

// How long an unanswered inventory request holds the lock before it is given up.
inline constexpr double kRequestLockTimeoutSeconds = 15.0;

// The stack size rule used throughout the inventory: the description's stack_size when it
// is present and at least 2, else 1 (also for an object missing from the table).
std::uint32_t stack_size_of(const Weenie* weenie);
std::uint32_t stack_size_of(const World& world, ObjectId id);

// The name every inventory message uses: the display name by stack size with the material
// prefix; empty for an object missing from the table.
std::string notice_name(const World& world, ObjectId id);
// The display name in the given form with the material prefix; empty when missing.
std::string display_name_of(const World& world, ObjectId id, NameForm form);
// The object's plain name; empty when missing.
std::string plain_name(const World& world, ObjectId id);

// container-like: takes a pack slot rather than an item slot.
bool is_container_like(const Weenie& weenie);
bool is_container_like(const protocol::PublicWeenieDesc& desc);
bool lies_in_world(const Weenie& weenie);

// The lines the inventory writes into the chat scroll (chat type 26, kind Local).
void refuse(NoticeSink& notices, std::string text);
void inform(NoticeSink& notices, std::string text);
void feedback_line(NoticeSink& notices, std::string text);

// The gate: the lock is held, or an attack is in progress.
primitives::Permission inventory_gate(const World& world);

void set_waiting_state(World& world, ObjectId object, bool on);
void take_request_lock(World& world, InventoryRequest kind, ObjectId object, ServerTime now);
void release_request_lock(World& world);
// Releases the lock when it holds this object; answers whether it did.
bool release_request_lock_for(World& world, ObjectId object);

// A lost answer must not block the inventory until the next world: the lock is given up
// when its object is deleted, when it was the player's and no longer is, and after
// kRequestLockTimeoutSeconds. Called once per frame; answers whether it released.
bool watch_request_lock(World& world, ServerTime now);
// The object-deletion path: releases the lock when it holds the deleted object.
bool request_lock_object_deleted(World& world, ObjectId object);

Attempt attempt_give(World& world, ObjectId item, ObjectId target, std::uint32_t amount,
                     InventorySinks sinks, ServerTime now, Quiet quiet);
Attempt attempt_merge(World& world, ObjectId merge_from, ObjectId merge_to, std::uint32_t amount,
                      InventorySinks sinks, ServerTime now, Quiet quiet);
Attempt attempt_wield(World& world, ObjectId item, std::uint32_t slot, std::uint32_t split_size,
                      std::uint32_t max_split_size, InventorySinks sinks, ServerTime now,
                      Quiet quiet);
Attempt attempt_put_in_3d(World& world, ObjectId item, InventorySinks sinks, ServerTime now,
                          Quiet quiet);
Attempt attempt_split_to_3d(World& world, ObjectId stack, std::uint32_t amount,
                            InventorySinks sinks, ServerTime now, Quiet quiet);
Attempt attempt_put_in_container(World& world, ObjectId item, ObjectId container,
                                 std::uint32_t slot, InventorySinks sinks, ServerTime now,
                                 Quiet quiet);
Attempt attempt_split_to_container(World& world, ObjectId stack, ObjectId container,
                                   std::uint32_t slot, std::uint32_t amount, InventorySinks sinks,
                                   ServerTime now, Quiet quiet);
void attempt_appraise(World& world, ObjectId target, InventorySinks sinks);
void attempt_set_inscription(World& world, ObjectId object_id, std::string text,
                             InventorySinks sinks);

// (amount, max) an operation on the object moves: the split sizes for the selected object,
// else its whole stack for both.
std::pair<std::uint32_t, std::uint32_t> split_for(const World& world, ObjectId object,
                                                  std::uint32_t split_size,
                                                  std::uint32_t max_split_size);
std::uint32_t object_split_size(const World& world, ObjectId object, std::uint32_t split_size);

// Once per frame: a new selection or a changed stack size resets the split to the whole
// stack (one for the single-sale goods of an open vendor).
void refresh_stack_split(World& world);

// "The Sword can't be wielded - you're too busy".
std::string attempt_failed_text(InventoryRequest kind, const World& world, ObjectId object,
                                std::uint32_t error);

// The server refused an attempt: the line, the cleared waiting flag and pending row, the
// released lock, and the AttemptFailed notice.
void on_attempt_failed(World& world, ObjectId object, std::uint32_t error, NoticeSink& notices);

}  // namespace ostrel::client_model
