#pragma once

// The container in the world the player has opened (a chest, a corpse), shown beside the
// pack: at most one at a time. The client asks the server to open it, shows it when the
// contents arrive, and closes it when another is opened or the server stops showing it.

#include <cstdint>

#include <ostrel/client-model/inventory/inventory_lock.hpp>

namespace ostrel::client_model {

enum class GroundOpen : std::uint8_t { Close, Open };
enum class SendClose : std::uint8_t { No, Yes };

// Answers whether the ground container changed.
bool set_ground_object(World& world, GroundOpen open, ObjectId object, SendClose send_close,
                       InventorySinks sinks, ServerTime now);

// 0 refused as locked, 1 a creature (nothing done), 2 opened, 3 already the open container,
// 4 refused by the gate, 5 not in the object table.
std::uint32_t attempt_set_ground_object(World& world, ObjectId object, InventorySinks sinks,
                                        ServerTime now);

// The server sent a container's contents; true when it is the requested ground container.
bool on_view_contents(World& world, ObjectId container, InventorySinks sinks, ServerTime now);
// The server stopped showing a container; true when it was the ground container.
bool handle_stop_viewing_object_contents(World& world, ObjectId container, InventorySinks sinks,
                                         ServerTime now);

// Records that the player views the container (its contents record exists from then on).
void view_object_contents(World& world, ObjectId container);

}  // namespace ostrel::client_model
