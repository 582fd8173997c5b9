// The server's placement and contents events: where an object sits (its description, the
// contents lists of containers, the player's equipment and equip masks) kept consistent,
// and what follows when an object leaves or joins the player's possessions.

#include <algorithm>
#include <utility>
#include <vector>

#include <ostrel/client-model/inventory/inventory_lock.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

// Armour and clothing locations: an item worn there covers every location it may take.
constexpr std::uint32_t kArmorClothingBits = 0x08007FFF;
constexpr std::uint32_t kAllLocationBits = 0x7FFFFFFF;
constexpr std::uint32_t kRequiresPackSlot = 0x00800000;
// The top owner of these is a creature or a corpse, never a place where things are kept.
constexpr std::uint32_t kBitfieldPlayer = 0x8;
constexpr std::uint32_t kBitfieldCorpse = 0x2000;
constexpr std::uint32_t kObjTypeCreature = 0x10;

ObjectId or_zero(const std::optional<ObjectId>& id) {
  return id.value_or(ObjectId{0});
}

bool describes_container(const protocol::PublicWeenieDesc& desc) {
  return (desc.bitfield & kRequiresPackSlot) != 0 ||
         (desc.items_capacity && *desc.items_capacity != 0) ||
         (desc.containers_capacity && *desc.containers_capacity != 0);
}

void remove_first(std::vector<ObjectId>& list, ObjectId id) {
  if (auto it = std::find(list.begin(), list.end(), id); it != list.end()) {
    list.erase(it);
  }
}

void insert_clamped(std::vector<ObjectId>& list, ObjectId id, std::uint32_t slot) {
  const std::size_t at = std::min<std::size_t>(slot, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), id);
}

}  // namespace

void World::server_says_move_item(ObjectId id, ObjectId container, std::uint32_t slot,
                                  ObjectId wielder, std::uint32_t location, bool notify,
                                  NoticeSink& notices) {
  const ObjectId owner_before = objects.top_owner(id);
  Weenie* w = objects.weenie_mut(id);
  if (w == nullptr) {
    return;
  }
  const ObjectId old_container = or_zero(w->pwd.container_id);
  const ObjectId old_wielder = or_zero(w->pwd.wielder_id);
  const std::uint32_t old_location = w->pwd.location.value_or(0);
  const std::uint32_t priority = w->pwd.priority.value_or(0);
  const std::uint32_t valid_locations = w->pwd.valid_locations.value_or(0);
  const bool is_container = describes_container(w->pwd);
  const bool worn = (valid_locations & kArmorClothingBits) != 0;

  if (old_container.value != 0) {
    if (ObjectInventory* inv = objects.tables.inventories.get_mut(old_container)) {
      if (std::find(inv->items.begin(), inv->items.end(), id) != inv->items.end()) {
        remove_first(inv->items, id);
      } else {
        remove_first(inv->containers, id);
      }
    }
  }
  w->pwd.container_id = container;
  if (container.value != 0) {
    if (ObjectInventory* inv = objects.tables.inventories.get_mut(container)) {
      std::vector<ObjectId>& list = is_container ? inv->containers : inv->items;
      if (std::find(list.begin(), list.end(), id) == list.end()) {
        insert_clamped(list, id, slot);
      }
    }
  }

  const bool has_player = objects.player.has_value();
  const bool new_on_player = has_player && wielder.value != 0 && wielder == *objects.player;
  const bool old_on_player = has_player && old_wielder.value != 0 && old_wielder == *objects.player;
  if (new_on_player) {
    if (ObjectInventory* inv = objects.tables.inventories.get_mut(*objects.player)) {
      inv->set_placement(id, location, priority);
    }
    w->pwd.wielder_id = *objects.player;
  } else if (old_on_player) {
    if (ObjectInventory* inv = objects.tables.inventories.get_mut(*objects.player)) {
      inv->set_placement(id, 0, 0);
    }
    w->pwd.wielder_id = ObjectId{0};
  }

  if (has_player) {
    rules::InvSlotModule& slots = inv_slots;
    const auto bits_for = [&](std::uint32_t loc) { return worn ? valid_locations : loc; };
    const auto add = [&] {
      const std::uint32_t bits = bits_for(location);
      inventory_mask |= bits;
      if (worn) {
        clothing_priority_mask |= priority;
      }
      slots.set_into_location(bits, id);
    };
    if (old_on_player && old_location != 0) {
      const std::uint32_t bits = bits_for(old_location);
      inventory_mask &= ~bits;
      if (worn) {
        clothing_priority_mask &= ~priority;
      }
      slots.set_into_location(bits, ObjectId{0});
      if (location != 0 && new_on_player) {
        add();
      }
    } else if (new_on_player && location != 0) {
      add();
    }
  }

  if (pending_row && (pending_row->item == id || pending_row->container == old_container ||
                      pending_row->container == container)) {
    pending_row.reset();
  }

  w->pwd.location = location;
  if (w->being_removed) {
    w->current_state = PositionState::BeingRemoved;
  } else if (container.value != 0) {
    w->current_state = PositionState::InContainer;
  } else if (location != 0) {
    w->current_state = PositionState::Wielded;
  } else {
    w->current_state = PositionState::In3dView;
  }
  if (w->waiting) {
    w->waiting = false;
    if (w->marked_for_deletion) {
      w->moved_while_marked_for_deletion = true;
    }
    if (w->valid) {
      notices.emit(notice::ObjectChanged{id, 0});
    }
  } else if (w->marked_for_deletion) {
    w->moved_while_marked_for_deletion = true;
  }

  release_request_lock_for(*this, id);
  update_spell_components_under(id);

  if (notify) {
    if (open_container == id && (!has_player || container != *objects.player)) {
      open_container = objects.player;
    }
    notices.emit(notice::ObjectMoved{id, old_container, old_wielder, old_location, container, slot,
                                     wielder, location});
  }

  const ObjectId owner_after = objects.top_owner(id);
  if (owner_after != owner_before) {
    if (has_player && owner_before == *objects.player) {
      appraisals.kept.forget(id);
    } else if (auto it = appraisals.kept.entries.find(id); it != appraisals.kept.entries.end()) {
      Place place = Place::Passing;
      if (has_player && owner_after == *objects.player) {
        place = Place::Carried;
      } else if (owner_after == id || (shop.vendor_id && owner_after == *shop.vendor_id)) {
        place = Place::Passing;
      } else if (const Weenie* top = objects.weenie(owner_after);
                 top != nullptr && (top->pwd.bitfield & kBitfieldCorpse) == 0 &&
                 ((top->pwd.obj_type & kObjTypeCreature) == 0 ||
                  (top->pwd.bitfield & kBitfieldPlayer) != 0)) {
        place = Place::Kept;
      }
      it->second.place = place;
      it->second.seen = appraisals.kept.wall;
    }
  }
}

bool World::server_says_contain_id(ObjectId container, ObjectId item, std::uint32_t slot,
                                   bool is_container) {
  if (objects.weenie(container) == nullptr) {
    return false;
  }
  ObjectInventory* inv = objects.tables.inventories.get_mut(container);
  if (inv == nullptr) {
    return false;
  }
  // The server's word: no search for an earlier entry of the item.
  insert_clamped(is_container ? inv->containers : inv->items, item, slot);
  return true;
}

bool World::server_says_set_stack_size(ObjectId id, std::uint8_t sequence, std::uint16_t stack_size,
                                       std::uint32_t value, NoticeSink& notices) {
  Weenie* w = objects.weenie_mut(id);
  if (w == nullptr) {
    return false;
  }
  if (!w->stamper) {
    w->stamper = PropertySequenceGate{};
  }
  if (!w->stamper->update(stat_key::kStackSize, sequence)) {
    return false;
  }
  const bool fits = w->pwd.max_stack_size ? *w->pwd.max_stack_size >= stack_size : stack_size == 0;
  if (!fits) {
    return true;
  }
  w->pwd.stack_size = stack_size;
  w->pwd.value = value;
  w->waiting = false;
  if (w->marked_for_deletion) {
    w->moved_while_marked_for_deletion = true;
  }
  release_request_lock_for(*this, id);
  if ((!objects.player || *objects.player != id) && appraisals.get(id) != nullptr) {
    appraisals.changed(id);
  }
  notices.emit(notice::ObjectChanged{id, 0});
  update_spell_component(id);
  return true;
}

void World::server_says_attempt_failed(ObjectId id, std::uint32_t error, NoticeSink& notices) {
  on_attempt_failed(*this, id, error, notices);
}

void World::update_object_inventory(ObjectId id, std::vector<InventoryPlacement> placements) {
  if (ObjectInventory* inv = objects.tables.inventories.get_mut(id)) {
    inv->placements = std::move(placements);
  }
  if (objects.player && *objects.player == id) {
    remake_character_inventory();
  }
}

bool World::on_new_parent_container(ObjectId id) {
  if (objects.weenie(id) == nullptr || !objects.player || objects.player->value == 0 ||
      !objects.is_owned_by_player(id)) {
    return false;
  }
  const bool changed = open_container != id;
  open_container = id;
  return changed;
}

void World::remake_character_inventory() {
  if (!objects.player) {
    return;
  }
  inventory_mask = 0;
  clothing_priority_mask = 0;
  rules::InvSlotModule& slots = inv_slots;
  slots.set_into_location(kAllLocationBits, ObjectId{0});
  const ObjectInventory* inv = objects.inventory(*objects.player);
  if (inv == nullptr) {
    return;
  }
  for (const InventoryPlacement& placement : inv->placements) {
    if (placement.loc != 0) {
      inventory_mask |= placement.loc;
      if ((placement.loc & kArmorClothingBits) != 0) {
        clothing_priority_mask |= placement.priority;
      }
    }
    slots.set_into_location(placement.loc, placement.iid);
  }
}

}  // namespace ostrel::client_model
