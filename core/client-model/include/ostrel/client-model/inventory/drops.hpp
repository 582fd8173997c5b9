#pragma once

// Drops with the mouse: onto a row of an item or pack list, or into the 3D view and onto
// an object there (a chest, a creature, a vendor, another player, the player's own
// character). Each chooses what the drop means and calls the placement rules or the
// request primitives. While a move into a list is outstanding the list shows the item at
// its future place: the pending row.

#include <cstdint>
#include <optional>

#include <ostrel/client-contract/ui_request_types.hpp>
#include <ostrel/client-model/inventory/placement.hpp>

namespace ostrel::client_model {

enum class DropAllowed : std::uint8_t { No, Yes };
enum class OnGround : std::uint8_t { No, Yes };

// True when a request was sent or a merge started.
bool item_list_accept_drag(World& world, ObjectId item,
                           const client_contract::drop_target::ItemListSlot& slot,
                           std::uint32_t split_size, std::uint32_t max_split_size,
                           InventorySinks sinks, ServerTime now);

// The runtime calls it for the last PlacementStarted notice of a frame.
void show_pending_in_player(World& world, ObjectId item);

bool attempt_place_in_3d(World& world, ObjectId item, std::optional<ObjectId> target,
                         DropAllowed drop_allowed, OnGround on_ground, std::uint32_t split_size,
                         std::uint32_t max_split_size, InventorySinks sinks, ServerTime now);

// True when something was asked of the trade or the server.
bool attempt_to_trade_item(World& world, ObjectId player, ObjectId item, std::uint32_t split_size,
                           InventorySinks sinks, ServerTime now);
bool attempt_sell_to_vendor(World& world, ObjectId vendor, ObjectId item, std::uint32_t split_size,
                            InventorySinks sinks, ServerTime now);

}  // namespace ostrel::client_model
