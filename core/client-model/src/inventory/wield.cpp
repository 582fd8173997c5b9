#include <ostrel/client-model/inventory/wield.hpp>

#include <array>

#include <ostrel/client-model/inventory/inventory_links.hpp>

namespace ostrel::client_model {

namespace {

using rules::SlotSide;

struct SlotRow {
  std::uint32_t slot;
  const char* message;
};

// The single-item slots in the order they are tried.
constexpr std::array<SlotRow, 15> kSlotTable{{
    {0x8000, "You're already wearing jewelry on your neck."},
    {0x4000000, "You're already wearing a trinket."},
    {0x8000000, "You're already wearing a cloak."},
    {0x10000000, "You're already using aetheria of Lyr."},
    {0x20000000, "You're already using aetheria of Kor."},
    {0x40000000, "You're already using aetheria of Tem."},
    {0x1, "You're already wearing a helm."},
    {0x200, "You're already wearing chest armor."},
    {0x400, "You're already wearing abdomen armor."},
    {0x800, "You're already wearing upper arm armor."},
    {0x1000, "You're already wearing lower arm armor."},
    {0x20, "You're already wearing hand armor."},
    {0x2000, "You're already wearing upper leg armor."},
    {0x4000, "You're already wearing lower leg armor."},
    {0x100, "You're already wearing foot armor."},
}};

// Bit 31 of valid_locations is not a slot.
std::uint32_t valid_locations(const Weenie& w) {
  return w.pwd.valid_locations.value_or(0);
}
bool has_locations(const Weenie& w) {
  return (valid_locations(w) & 0x7FFFFFFFU) != 0;
}

// A launcher, a combat_use 5 weapon or a caster: no shield beside it where the world says
// weapons block shields.
bool is_two_handed(const Weenie& w) {
  const std::uint8_t use = w.pwd.combat_use.value_or(0);
  return (use == 2 && w.pwd.ammo_type && *w.pwd.ammo_type != 0) || use == 5 ||
         (w.pwd.obj_type & kObjTypeCaster) != 0;
}

std::uint32_t left_adjusted(std::uint32_t locations, SlotSide side) {
  if ((locations & equip::kLeftHandWeapons) != 0 && side == SlotSide::Left) {
    return equip::kShield;
  }
  return locations;
}

ObjectId slot_item(const World& world, std::uint32_t slot) {
  return inv_slots(world).item_at(slot).value_or(ObjectId{});
}

// The ammunition slot holds an object of the table whose ammunition kind is absent or
// another.
bool ammo_mismatch(const World& world, std::uint16_t ammo_type) {
  const std::optional<ObjectId> worn = inv_slots(world).item_at(equip::kAmmunition);
  const Weenie* ammo = worn ? world.objects.weenie(*worn) : nullptr;
  return ammo != nullptr && ammo->pwd.ammo_type != ammo_type;
}

}  // namespace

WieldPlan finish_blocked(const World& world, bool blocked, std::uint32_t slot,
                         std::vector<std::string> messages) {
  if (!blocked) {
    return wield_plan::Impossible{};
  }
  return wield_plan::Blocked{std::move(messages), inv_slots(world).item_at(slot), slot};
}

WieldPlan plan_auto_wield(const World& world, ObjectId item, SlotSide side, AllowSwap allow_swap) {
  const Weenie* w = world.objects.weenie(item);
  if (w == nullptr || !has_locations(*w)) {
    return wield_plan::Impossible{};
  }
  const std::uint32_t v = valid_locations(*w);
  const std::uint32_t occupied = world.inventory_mask;
  const auto free = [&](std::uint32_t slot) { return (occupied & slot) == 0; };
  bool blocked = false;
  std::uint32_t slot = 0;
  std::vector<std::string> messages;

  for (const SlotRow& row : kSlotTable) {
    if ((v & row.slot) == 0) {
      continue;
    }
    if (free(row.slot)) {
      return wield_plan::Wield{row.slot};
    }
    if (row.slot == equip::kTrinket && world.world_rules.trinket_replaces_worn) {
      return wield_plan::Wield{equip::kTrinket};
    }
    blocked = true;
    slot = row.slot;
    messages.emplace_back(row.message);
  }

  const bool bracelets = (v & (equip::kLeftBracelet | equip::kRightBracelet)) != 0;
  const bool rings = !bracelets && (v & (equip::kLeftRing | equip::kRightRing)) != 0;
  if (bracelets || rings) {
    const std::uint32_t left = bracelets ? equip::kLeftBracelet : equip::kLeftRing;
    const std::uint32_t right = bracelets ? equip::kRightBracelet : equip::kRightRing;
    const std::uint32_t preferred = side == SlotSide::Left ? left : right;
    const std::uint32_t other = side == SlotSide::Left ? right : left;
    if (free(preferred)) {
      return wield_plan::Wield{preferred};
    }
    if (allow_swap == AllowSwap::Yes && free(other) && slot_item(world, preferred) != item) {
      return wield_plan::Wield{other};
    }
    blocked = true;
    slot = preferred;
    messages.emplace_back(bracelets ? "You're already wearing jewelry on both wrists."
                                    : "You're already wearing jewelry on both hands.");
  }

  const std::uint32_t wanted = left_adjusted(v, side);

  if ((wanted & equip::kWeaponSlots) != 0) {
    if (!free(equip::kWeaponSlots)) {
      blocked = true;
      slot = equip::kWeaponSlots;
    } else if (inv_slots(world).item_at(equip::kShield) &&
               world.world_rules.weapons_block_shields && is_two_handed(*w)) {
      blocked = true;
      slot = equip::kShield;
    } else if (w->pwd.ammo_type && *w->pwd.ammo_type != 0 &&
               ammo_mismatch(world, *w->pwd.ammo_type)) {
      blocked = true;
      slot = equip::kAmmunition;
    } else if (!blocked) {
      return wield_plan::Wield{wanted & equip::kWeaponSlots};
    }
  }

  if ((wanted & equip::kShield) != 0) {
    if (free(equip::kShield)) {
      return wield_plan::Wield{equip::kShield};
    }
    blocked = true;
    slot = equip::kShield;
  }

  if ((wanted & equip::kAmmunition) != 0) {
    if (free(equip::kAmmunition)) {
      return wield_plan::Wield{equip::kAmmunition};
    }
    const Weenie* worn = world.objects.weenie(slot_item(world, equip::kAmmunition));
    if (worn == nullptr || worn->pwd.wcid != w->pwd.wcid) {
      blocked = true;
      slot = equip::kAmmunition;
    }
    // The same class already wielded: no block, the caller merges instead.
  }

  if ((wanted & equip::kUnderwearAndCloak) != 0) {
    const bool shirt = (wanted & equip::kChestUnderwear) != 0;
    const bool pants = (wanted & equip::kUpperLegsUnderwear) != 0;
    if (shirt && pants) {
      if (!free(equip::kChestUnderwear) || !free(equip::kUpperLegsUnderwear)) {
        messages.emplace_back("You must unwield your shirt and pants to wield that.");
        return finish_blocked(world, true, 0x42, std::move(messages));
      }
      return wield_plan::Wield{0x42};
    }
    if (shirt && free(equip::kChestUnderwear)) {
      return wield_plan::Wield{equip::kChestUnderwear};
    }
    if (pants && free(equip::kUpperLegsUnderwear)) {
      return wield_plan::Wield{equip::kUpperLegsUnderwear};
    }
    if ((wanted & equip::kCloak) != 0 && free(equip::kCloak)) {
      return wield_plan::Wield{equip::kCloak};
    }
  }

  return finish_blocked(world, blocked, slot, std::move(messages));
}

primitives::Permission auto_wield_is_legal(const World& world, ObjectId item) {
  const Weenie* w = world.objects.weenie(item);
  if (w == nullptr || !has_locations(*w)) {
    return std::unexpected(primitives::PlayerRefusal(std::string()));
  }
  const std::uint32_t v = valid_locations(*w);
  const ObjectId ready_id = inv_slots(world).weapon_ready();
  const Weenie* ready = ready_id.value == 0 ? nullptr : world.objects.weenie(ready_id);
  if ((v & equip::kAmmunition) != 0 && ready != nullptr && ready->pwd.ammo_type &&
      *ready->pwd.ammo_type != 0 && w->pwd.ammo_type != ready->pwd.ammo_type) {
    return std::unexpected(primitives::PlayerRefusal(fmt::format(
        "Cannot be used with {}", display_name_of(world, ready_id, NameForm::ByStackSize))));
  }
  if ((v & equip::kShield) != 0 && world.world_rules.weapons_block_shields && ready != nullptr &&
      is_two_handed(*ready)) {
    return std::unexpected(primitives::PlayerRefusal(
        fmt::format("A shield may not be worn with the {}",
                    display_name_of(world, ready_id, NameForm::Singular))));
  }
  if ((v & equip::kWand) != 0 && !in_peace_mode(world) && (w->pwd.obj_type & kObjTypeCaster) == 0) {
    return std::unexpected(primitives::PlayerRefusal(fmt::format(
        "Cannot hold {} while in combat", display_name_of(world, item, NameForm::ByStackSize))));
  }
  return {};
}

std::optional<WearRefusal> auto_wear_is_legal(const World& world, ObjectId item) {
  if (auto text = inventory_gate(world); !text) {
    return WearRefusal{std::move(text.error().text), false};
  }
  const Weenie* w = world.objects.weenie(item);
  if (w == nullptr || (valid_locations(*w) & equip::kWearable) == 0) {
    return WearRefusal{};
  }
  const std::uint32_t priority = w->pwd.priority.value_or(0);
  if ((priority & world.clothing_priority_mask) == 0) {
    return std::nullopt;
  }
  const ObjectInventory* inv =
      world.objects.player ? world.objects.inventory(*world.objects.player) : nullptr;
  if (inv == nullptr) {
    return WearRefusal{};
  }
  for (const InventoryPlacement& placement : inv->placements) {
    if (placement.iid == item) {
      if (placement.loc != 0) {
        return WearRefusal{fmt::format("The {} is already being worn",
                                       display_name_of(world, item, NameForm::ByStackSize)),
                           true};
      }
      return WearRefusal{};
    }
  }
  const std::uint32_t v = valid_locations(*w);
  for (const InventoryPlacement& placement : inv->placements) {
    if ((placement.loc & v) != 0 && (placement.loc & world.inventory_mask) != 0 &&
        placement.priority == priority) {
      if (world.objects.weenie(placement.iid) == nullptr) {
        return WearRefusal{};
      }
      return WearRefusal{fmt::format("You must remove your {} to wear that",
                                     display_name_of(world, placement.iid, NameForm::ByStackSize)),
                         false};
    }
  }
  return WearRefusal{};
}

void reset_unblock(World& world) {
  world.unblock.blocking_id.reset();
  world.unblock.blocked_id.reset();
  world.unblock.blocked_side = SlotSide::Null;
  world.unblock.unblock_attempt_num = 0;
}

bool auto_wield(World& world, ObjectId item, SlotSide side, Quiet quiet, AllowUnblock allow_unblock,
                AllowSwap allow_swap, std::uint32_t split_size, std::uint32_t max_split_size,
                InventorySinks sinks, ServerTime now) {
  if (auto text = inventory_gate(world); !text) {
    if (quiet == Quiet::No) {
      refuse(sinks.notices, std::move(text.error().text));
    }
    return false;
  }
  const Weenie* w = world.objects.weenie(item);
  if (w == nullptr) {
    return false;
  }
  if (w->pwd.wielder_id && w->pwd.wielder_id->value != 0 &&
      world.objects.player != w->pwd.wielder_id) {
    if (quiet == Quiet::No) {
      refuse(sinks.notices, fmt::format("The {} is being wielded by someone else",
                                        display_name_of(world, item, NameForm::ByStackSize)));
    }
    return false;
  }
  if (!has_locations(*w)) {
    return false;
  }
  if (auto text = auto_wield_is_legal(world, item); !text) {
    if (quiet == Quiet::No && !text.error().text.empty()) {
      refuse(sinks.notices, std::move(text.error().text));
    }
    return false;
  }
  reset_unblock(world);
  const WieldPlan plan = plan_auto_wield(world, item, side, allow_swap);
  const auto* wield = std::get_if<wield_plan::Wield>(&plan);
  const bool straight =
      wield != nullptr &&
      (((wield->slot & (wield->slot - 1)) == 0 && (wield->slot & 0x7C00FF21U) != 0) ||
       (wield->slot & 0xF0000U) != 0);
  if (!straight) {
    const std::uint32_t wanted = left_adjusted(valid_locations(*w), side);
    bool go_wield = false;
    if ((wanted & equip::kWeaponSlots) != 0 && (world.inventory_mask & equip::kWeaponSlots) != 0) {
      if (item_holder_attempt_merge(world, item, inv_slots(world).weapon_ready(), split_size, sinks,
                                    now)) {
        return true;
      }
    }
    if ((wanted & equip::kWeaponSlots) != 0 && wield != nullptr &&
        wield->slot == (wanted & equip::kWeaponSlots)) {
      go_wield = true;
    }
    if (!go_wield && (wanted & equip::kAmmunition) != 0 &&
        (wield == nullptr || wield->slot != equip::kShield)) {
      const ObjectId worn = slot_item(world, equip::kAmmunition);
      if ((world.inventory_mask & equip::kAmmunition) != 0 &&
          item_holder_attempt_merge(world, item, worn, split_size, sinks, now)) {
        return true;
      }
      const Weenie* mine = world.objects.weenie(item);
      const Weenie* theirs = worn.value == 0 ? nullptr : world.objects.weenie(worn);
      if (mine != nullptr && theirs != nullptr && quiet == Quiet::No &&
          mine->pwd.wcid == theirs->pwd.wcid) {
        refuse(sinks.notices, fmt::format("You cannot wield more {}",
                                          display_name_of(world, item, NameForm::Plural)));
      }
    }
  }
  if (wield != nullptr) {
    return attempt_wield(world, item, wield->slot, split_size, max_split_size, sinks, now, quiet)
        .has_value();
  }
  if (const auto* blocked = std::get_if<wield_plan::Blocked>(&plan)) {
    world.unblock.blocking_id = blocked->blocker;
    if (allow_unblock == AllowUnblock::No) {
      for (const std::string& message : blocked->messages) {
        refuse(sinks.notices, message);
      }
      if (blocked->blocker) {
        reset_unblock(world);
      }
      return false;
    }
    if (!blocked->blocker) {
      return false;
    }
    return begin_unblock(world, item, *blocked->blocker, side, split_size, max_split_size, sinks,
                         now);
  }
  return false;
}

bool begin_unblock(World& world, ObjectId item, ObjectId blocker, SlotSide side,
                   std::uint32_t split_size, std::uint32_t max_split_size, InventorySinks sinks,
                   ServerTime now) {
  if (item == blocker) {
    return false;
  }
  if (!world.objects.player) {
    reset_unblock(world);
    return false;
  }
  ++world.unblock.unblock_attempt_num;
  world.unblock.blocked_id = item;
  world.unblock.blocked_side = side;
  std::string line = fmt::format("Moving {} to your backpack",
                                 display_name_of(world, blocker, NameForm::ByStackSize));
  const ObjectId player = *world.objects.player;
  if (attempt_to_place_in_container(world, blocker, player, std::nullopt, 0, AutoMerge::On,
                                    split_size, max_split_size, sinks, now)) {
    world.unblock.blocking_dest_id = player;
    inform(sinks.notices, std::move(line));
    return true;
  }
  if (world.objects.weenie(blocker) != nullptr) {
    line += fmt::format(" - cannot unwield the {}",
                        display_name_of(world, blocker, NameForm::ByStackSize));
  }
  refuse(sinks.notices, std::move(line));
  reset_unblock(world);
  return false;
}

bool unblock_on_item_moved(World& world, ObjectId object, ObjectId new_container,
                           std::uint32_t split_size, std::uint32_t max_split_size,
                           InventorySinks sinks, ServerTime now) {
  UnblockState& u = world.unblock;
  if (u.blocking_id != object || u.unblock_attempt_num == 0 || !u.blocked_id) {
    return false;
  }
  const ObjectId blocked = *u.blocked_id;
  const SlotSide side = u.blocked_side;
  const std::optional<ObjectId> dest = u.blocking_dest_id;
  reset_unblock(world);
  if (dest != new_container) {
    return false;
  }
  if (auto_wield(world, blocked, side, Quiet::No, AllowUnblock::Yes, AllowSwap::Yes, split_size,
                 max_split_size, sinks, now)) {
    return true;
  }
  set_waiting_state(world, blocked, false);
  return false;
}

bool unblock_on_attempt_failed(World& world, ObjectId object) {
  UnblockState& u = world.unblock;
  if (u.blocking_id != object || u.unblock_attempt_num == 0) {
    return false;
  }
  if (u.blocked_id) {
    set_waiting_state(world, *u.blocked_id, false);
  }
  reset_unblock(world);
  return true;
}

std::optional<WearRefusal> auto_wear(World& world, ObjectId item, std::uint32_t split_size,
                                     std::uint32_t max_split_size, Quiet quiet,
                                     InventorySinks sinks, ServerTime now) {
  if (std::optional<WearRefusal> refusal = auto_wear_is_legal(world, item)) {
    if (quiet == Quiet::No && !refusal->text.empty()) {
      refuse(sinks.notices, refusal->text);
    }
    return refusal;
  }
  const Weenie* w = world.objects.weenie(item);
  const std::uint32_t slot = w == nullptr ? 0 : valid_locations(*w);
  const Attempt sent =
      attempt_wield(world, item, slot, split_size, max_split_size, sinks, now, quiet);
  if (!sent) {
    return WearRefusal{sent.error().text, false};
  }
  return std::nullopt;
}

std::uint32_t drop_equipment_on_canvas(World& world, ObjectId item, std::uint32_t split_size,
                                       std::uint32_t max_split_size, InventorySinks sinks,
                                       ServerTime now) {
  const Weenie* w = world.objects.weenie(item);
  if (w == nullptr) {
    return 0;
  }
  if ((valid_locations(*w) & equip::kWearable) != 0) {
    return auto_wear(world, item, split_size, max_split_size, Quiet::No, sinks, now) ? 0 : 2;
  }
  refuse(sinks.notices, "You can't put that item there");
  return 0;
}

std::uint32_t drop_equipment_at_location(World& world, ObjectId item, std::uint32_t slot,
                                         std::uint32_t side, std::uint32_t split_size,
                                         std::uint32_t max_split_size, InventorySinks sinks,
                                         ServerTime now) {
  const Weenie* w = world.objects.weenie(item);
  const std::uint32_t v = w == nullptr ? 0 : valid_locations(*w);
  SlotSide chosen = SlotSide::Null;
  if (slot == equip::kShield && world.era_features.dual_wield && (v & equip::kMeleeWeapon) != 0) {
    chosen = SlotSide::Left;
  } else if ((slot & v) != 0) {
    chosen = side == 1 ? SlotSide::Left : side == 2 ? SlotSide::Right : SlotSide::Null;
  } else {
    return 0;
  }
  if ((slot & equip::kUnderwearAndCloak) == 0) {
    if (!auto_wield(world, item, chosen, Quiet::No, AllowUnblock::Yes, AllowSwap::No, split_size,
                    max_split_size, sinks, now)) {
      return 0;
    }
    return world.unblock.unblock_attempt_num != 0 ? 3 : 1;
  }
  return auto_wear(world, item, split_size, max_split_size, Quiet::No, sinks, now) ? 0 : 2;
}

bool auto_sort(World& world, ObjectId item, AllowWield allow_wield, Quiet quiet,
               std::uint32_t split_size, std::uint32_t max_split_size, InventorySinks sinks,
               ServerTime now) {
  if (auto text = inventory_gate(world); !text) {
    refuse(sinks.notices, std::move(text.error().text));
    return false;
  }
  if (const Weenie* w = world.objects.weenie(item); w != nullptr && w->pwd.valid_locations) {
    const std::uint32_t v = *w->pwd.valid_locations;
    if ((v & equip::kWearable) != 0) {
      const std::optional<WearRefusal> refusal =
          auto_wear(world, item, split_size, max_split_size, quiet, sinks, now);
      if (!refusal) {
        return true;
      }
      if (refusal->already_worn) {
        return false;
      }
    }
    if (allow_wield == AllowWield::Yes && (v & 0x7EFF8000U) != 0 &&
        auto_wield(world, item, SlotSide::Right, quiet, AllowUnblock::No, AllowSwap::Yes,
                   split_size, max_split_size, sinks, now)) {
      return true;
    }
  }
  if (world.objects.player && item != *world.objects.player &&
      !world.objects.is_owned_by_player(item)) {
    if (item.value != 0) {
      sinks.notices.emit(notice::PlacementStarted{item});
    }
    if (attempt_to_place_in_container(world, item, *world.objects.player, backpack_under(world), 0,
                                      AutoMerge::On, split_size, max_split_size, sinks, now)) {
      return true;
    }
    set_waiting_state(world, item, false);
    sinks.notices.emit(notice::PlacementAbandoned{});
    return false;
  }
  return false;
}

}  // namespace ostrel::client_model
