#include <ostrel/client-model/inventory/inventory_links.hpp>

#include <ostrel/client-model/commerce/vendor_baskets.hpp>

#include <algorithm>

namespace ostrel::client_model {

std::uint32_t combat_mode(const World& world) {
  return static_cast<std::uint32_t>(world.combat.combat_mode);
}

bool in_peace_mode(const World& world) {
  return combat_mode(world) == kCombatModeNonCombat;
}

bool player_option_on(const World& world, InventoryOption option) {
  const Options& s = world.player_system.options;
  switch (option) {
    case InventoryOption::MainPackPreferred:
      return (s.options2 & 0x00004000U) != 0;
    case InventoryOption::ConfirmVolatileRareUse:
      return (s.options2 & 0x00040000U) != 0;
    case InventoryOption::DragItemOnPlayerOpensSecureTrade:
      return (s.options & 0x04000000U) != 0;
    case InventoryOption::UseCraftSuccessDialog:
      return (s.options & 0x80000000U) != 0;
  }
  return false;
}

void count_use_sent(World& world) {
  ++world.magic.busy_count;
}

std::uint32_t magic_uses_done(const World& world) {
  return world.magic.uses_done;
}

std::uint32_t magic_last_use_error(const World& world) {
  return world.magic.last_use_error;
}

const rules::InvSlotModule& inv_slots(const World& world) {
  return world.inv_slots;
}

bool player_description_known(const World& world) {
  return world.player_desc.has_value();
}

std::optional<bool> spell_book_holds(const World& world, std::uint32_t spell) {
  if (!world.player_desc) {
    return std::nullopt;
  }
  // The player weenie's copy is the one the spell events keep up to date.
  const Qualities* q = world.player_or_desc_qualities();
  return q->spell_book && q->spell_book->contains(spell);
}

ObjectId trade_partner(const World& world) {
  return world.trade.partner;
}

void record_trade_attempt(World& world, ObjectId player, ObjectId item) {
  world.trade.attempt_to_player = player;
  world.trade.attempt_object = item;
}

void record_vendor_attempt(World& world, ObjectId vendor, ObjectId item) {
  world.shop.attempt_open_vendor = vendor;
  world.shop.attempt_sale_object = item;
}

bool shop_open_for(const World& world, ObjectId vendor) {
  return world.shop.vendor_id && world.shop.vendor_id->value != 0 &&
         *world.shop.vendor_id == vendor;
}

bool in_open_shop_stock(const World& world, ObjectId id) {
  const Weenie* w = world.objects.weenie(id);
  return w != nullptr && world.shop.vendor_id && world.shop.vendor_id->value != 0 &&
         w->pwd.container_id && *w->pwd.container_id == *world.shop.vendor_id;
}

void add_item_to_sell(World& world, ObjectId item, InventorySinks sinks) {
  add_item_to_sell(world, item, sinks.notices);
}

void close_vendor(World& world, InventorySinks sinks) {
  close_vendor(world, sinks.notices);
}

bool loot_all_active(const World& world) {
  return world.loot_all.has_value();
}

bool object_is_attackable(const World& world, ObjectId id) {
  const Weenie* w = world.objects.weenie(id);
  return w != nullptr && (w->pwd.bitfield & 0x10U) != 0;
}

}  // namespace ostrel::client_model
