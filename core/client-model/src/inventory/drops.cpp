#include <ostrel/client-model/inventory/drops.hpp>

#include <algorithm>

#include <ostrel/client-model/inventory/inventory_links.hpp>
#include <ostrel/client-model/inventory/placement.hpp>
#include <ostrel/client-model/inventory/use.hpp>

namespace ostrel::client_model {

namespace {

std::optional<std::uint32_t> position_in(const std::vector<ObjectId>& list, ObjectId item) {
  const auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(it - list.begin());
}

bool world_drop(World& world, ObjectId item, DropAllowed drop_allowed, OnGround on_ground,
                std::uint32_t amount, std::uint32_t max, InventorySinks sinks, ServerTime now) {
  if (drop_allowed == DropAllowed::No) {
    return false;
  }
  if (on_ground == OnGround::No) {
    refuse(sinks.notices, "You cannot do that in mid air");
    return false;
  }
  if (amount < max) {
    return attempt_split_to_3d(world, item, amount, sinks, now, Quiet::No).has_value();
  }
  const Weenie* w = world.objects.weenie(item);
  if (w != nullptr && w->current_state == PositionState::In3dView) {
    refuse(sinks.notices, "Move cancelled");
    return false;
  }
  return attempt_put_in_3d(world, item, sinks, now, Quiet::No).has_value();
}

}  // namespace

bool item_list_accept_drag(World& world, ObjectId item,
                           const client_contract::drop_target::ItemListSlot& slot,
                           std::uint32_t split_size, std::uint32_t max_split_size,
                           InventorySinks sinks, ServerTime now) {
  const auto [amount, max] = split_for(world, item, split_size, max_split_size);
  if (item == slot.container && world.objects.player == item) {
    refuse(sinks.notices, "You cannot place yourself in your inventory!");
    return false;
  }
  const std::optional<ObjectId> under =
      slot.under && slot.under->value != 0 ? slot.under : std::nullopt;
  const Weenie* row = under ? world.objects.weenie(*under) : nullptr;
  if (!slot.container_list && slot.dragged_is_container) {
    refuse(sinks.notices, "Cannot place container in item list");
    return false;
  }
  if (slot.container_list && !slot.dragged_is_container &&
      (row == nullptr || !is_container_like(*row))) {
    refuse(sinks.notices, "Cannot place item in container list");
    return false;
  }
  if (world.pending_row && world.pending_row->containers_list == slot.container_list &&
      world.pending_row->container == slot.container) {
    refuse(sinks.notices,
           fmt::format("Already attempting to place {} here",
                       display_name_of(world, world.pending_row->item, NameForm::ByStackSize)));
    return false;
  }

  ObjectId target = slot.container;
  AutoMerge auto_merge = AutoMerge::Off;
  if (under) {
    if (item_holder_attempt_merge(world, item, *under, split_size, sinks, now)) {
      return true;
    }
    row = world.objects.weenie(*under);
    if (row != nullptr) {
      const bool holds_items = row->pwd.items_capacity && *row->pwd.items_capacity != 0;
      const bool holds_packs = row->pwd.containers_capacity && *row->pwd.containers_capacity != 0;
      if (slot.dragged_is_container) {
        if (holds_packs) {
          target = *under;
        }
      } else if (holds_items) {
        target = *under;
        auto_merge = AutoMerge::On;
      } else if ((row->pwd.bitfield & kBitRequiresPackSlot) != 0 || holds_packs) {
        refuse(sinks.notices, fmt::format("The {} cannot accept items", row->pwd.name));
        return false;
      }
    }
  }

  const std::uint32_t r = std::min(slot.index, slot.num_ui_items);
  std::optional<std::uint32_t> p;
  if (const ObjectInventory* inv = world.objects.inventory(target)) {
    p = position_in(slot.dragged_is_container ? inv->containers : inv->items, item);
  }
  const bool whole = amount >= max;
  if (p && (r == *p || (r == *p + 1 && whole))) {
    return false;
  }
  const Weenie* w = world.objects.weenie(item);
  if (!whole && w != nullptr && w->trade_state == 1) {
    return false;
  }

  bool row_set = false;
  if (!world.request_lock.held() && !world.attack_in_progress &&
      place_in_container_item_legal(world, item) &&
      will_item_fit_in_container(world, item, target, amount, max) && target == slot.container) {
    set_waiting_state(world, item, true);
    world.pending_row = PendingRow{item, target, slot.container_list, r};
    row_set = true;
  }
  std::uint32_t place = 0;
  if (target == slot.container) {
    place = r;
    // The item leaves a row above its new place, which closes up.
    if (p && *p < r && whole) {
      place = r - 1;
    }
  }
  const bool placed = attempt_to_place_in_container(
      world, item, target, std::nullopt, place, auto_merge, split_size, max_split_size, sinks, now);
  if (!placed && row_set) {
    world.pending_row.reset();
  }
  return placed;
}

void show_pending_in_player(World& world, ObjectId item) {
  const Weenie* w = item.value == 0 ? nullptr : world.objects.weenie(item);
  if (w == nullptr || is_container_like(*w)) {
    return;
  }
  const std::optional<ObjectId> list =
      world.open_container ? world.open_container : world.objects.player;
  if (!list) {
    return;
  }
  set_waiting_state(world, item, true);
  world.pending_row = PendingRow{item, *list, false, 0};
}

bool attempt_place_in_3d(World& world, ObjectId item, std::optional<ObjectId> target,
                         DropAllowed drop_allowed, OnGround on_ground, std::uint32_t split_size,
                         std::uint32_t max_split_size, InventorySinks sinks, ServerTime now) {
  const auto [amount, max] = split_for(world, item, split_size, max_split_size);
  if (target && world.objects.player == target) {
    return place_in_backpack(world, item, ForceMain::No, split_size, max_split_size, sinks, now);
  }
  if (!world.objects.player || !world.objects.is_owned_by_player(item)) {
    refuse(sinks.notices, fmt::format("You must first pick up the {}", notice_name(world, item)));
    return false;
  }
  const Weenie* w = world.objects.weenie(item);
  if (w != nullptr && w->trade_state == 1) {
    refuse(sinks.notices,
           fmt::format("You are trading the {}, it cannot be dropped", notice_name(world, item)));
    return false;
  }
  if (!target || target->value == 0) {
    return world_drop(world, item, drop_allowed, on_ground, amount, max, sinks, now);
  }
  if (item_holder_attempt_merge(world, item, *target, split_size, sinks, now)) {
    return true;
  }
  const Weenie* t = world.objects.weenie(*target);
  if (t == nullptr) {
    return world_drop(world, item, drop_allowed, on_ground, amount, max, sinks, now);
  }
  if ((t->pwd.bitfield & kBitVendor) != 0) {
    if (amount < max) {
      refuse(sinks.notices, "You must split the stack before selling it.");
      return false;
    }
    return attempt_sell_to_vendor(world, *target, item, split_size, sinks, now);
  }
  if (world.era_features.trade && (t->pwd.bitfield & kBitPlayer) != 0 &&
      player_option_on(world, InventoryOption::DragItemOnPlayerOpensSecureTrade)) {
    return attempt_to_trade_item(world, *target, item, split_size, sinks, now);
  }
  if (t->pwd.obj_type == kObjTypeCreature) {
    return attempt_give(world, item, *target, object_split_size(world, item, split_size), sinks,
                        now, Quiet::No)
        .has_value();
  }
  if (is_container_like(*t)) {
    if ((t->pwd.bitfield & kBitOpenable) == 0) {
      refuse(sinks.notices, fmt::format("The {} is locked", notice_name(world, *target)));
      return false;
    }
    if (world.ground_object != target) {
      refuse(sinks.notices, fmt::format("You must open the {} first", notice_name(world, *target)));
      return false;
    }
    return attempt_to_place_in_container(world, item, *target, std::nullopt, 0, AutoMerge::On,
                                         split_size, max_split_size, sinks, now);
  }
  if (drop_allowed == DropAllowed::Yes) {
    return world_drop(world, item, drop_allowed, on_ground, amount, max, sinks, now);
  }
  refuse(sinks.notices, fmt::format("Cannot give {} to {}", notice_name(world, item),
                                    notice_name(world, *target)));
  return false;
}

bool attempt_to_trade_item(World& world, ObjectId player, ObjectId item, std::uint32_t split_size,
                           InventorySinks sinks, ServerTime now) {
  if (world.objects.weenie(item) == nullptr || !world.objects.is_owned_by_player(item)) {
    return false;
  }
  const ObjectId partner = trade_partner(world);
  if (partner.value != 0) {
    if (partner == player) {
      sinks.notices.emit(notice::TradeItemPending{item});
      return true;
    }
    refuse(sinks.notices, "You are already trading with someone else.");
    return false;
  }
  use_object_with(world, player, std::nullopt, false, split_size, split_size, sinks, now);
  record_trade_attempt(world, player, item);
  return true;
}

bool attempt_sell_to_vendor(World& world, ObjectId vendor, ObjectId item, std::uint32_t split_size,
                            InventorySinks sinks, ServerTime now) {
  if (world.objects.weenie(item) == nullptr || !world.objects.is_owned_by_player(item)) {
    return false;
  }
  if (shop_open_for(world, vendor)) {
    add_item_to_sell(world, item, sinks);
    return true;
  }
  use_object_with(world, vendor, std::nullopt, false, split_size, split_size, sinks, now);
  record_vendor_attempt(world, vendor, item);
  return true;
}

}  // namespace ostrel::client_model
