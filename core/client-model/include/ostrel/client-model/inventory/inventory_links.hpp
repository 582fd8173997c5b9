#pragma once

// What the inventory reads of, and tells, the rest of the model: the combat stance, the
// magic counters, the player's character options, the equipment slots, the spell book, the
// trade partner and the vendor. The inventory goes through these and nothing else, so each
// fact has one place where it is found.

#include <cstdint>
#include <optional>

#include <ostrel/client-model/inventory/item_requests.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/rules/slots.hpp>

namespace ostrel::client_model {

inline constexpr std::uint32_t kCombatModeNonCombat = 1;

// The character options the inventory reads, by the word and bit they live in.
enum class InventoryOption : std::uint8_t {
  MainPackPreferred,
  ConfirmVolatileRareUse,
  DragItemOnPlayerOpensSecureTrade,
  UseCraftSuccessDialog,
};

std::uint32_t combat_mode(const World& world);
bool in_peace_mode(const World& world);
bool player_option_on(const World& world, InventoryOption option);

// A use or a use-with-target was sent: one more action the server has to answer.
void count_use_sent(World& world);
std::uint32_t magic_uses_done(const World& world);
std::uint32_t magic_last_use_error(const World& world);

const rules::InvSlotModule& inv_slots(const World& world);

// The player description has arrived.
bool player_description_known(const World& world);
// Whether the spell book holds the spell; none before the player description arrives.
std::optional<bool> spell_book_holds(const World& world, std::uint32_t spell);

ObjectId trade_partner(const World& world);
void record_trade_attempt(World& world, ObjectId player, ObjectId item);
void record_vendor_attempt(World& world, ObjectId vendor, ObjectId item);
// The open shop is this vendor's.
bool shop_open_for(const World& world, ObjectId vendor);
// The object lies in the stock of the open shop.
bool in_open_shop_stock(const World& world, ObjectId id);
void add_item_to_sell(World& world, ObjectId item, InventorySinks sinks);
void close_vendor(World& world, InventorySinks sinks);
bool loot_all_active(const World& world);

// Whether the object can be attacked.
bool object_is_attackable(const World& world, ObjectId id);

}  // namespace ostrel::client_model
