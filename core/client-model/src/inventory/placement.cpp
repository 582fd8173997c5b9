#include <ostrel/client-model/inventory/placement.hpp>

#include <algorithm>

#include <ostrel/client-model/inventory/inventory_links.hpp>

namespace ostrel::client_model {

namespace {

bool nonzero(const std::optional<ObjectId>& id) {
  return id && id->value != 0;
}

bool is_player(const World& world, ObjectId id) {
  return world.objects.player && *world.objects.player == id;
}

bool is_hook(const Weenie& w) {
  return w.pwd.hook_type && *w.pwd.hook_type != 0 && w.pwd.hook_item_types &&
         *w.pwd.hook_item_types != 0;
}

bool traded(const Weenie& w) {
  return w.trade_state == 1;
}

// A container accepts the item, before its capacity is asked.
bool accepts(const World& world, ObjectId item, ObjectId container) {
  const Weenie* c = world.objects.weenie(container);
  if (c == nullptr || container == item) {
    return false;
  }
  if ((c->pwd.bitfield & kBitOpenable) == 0 && !is_player(world, container)) {
    return false;
  }
  if (traded(*c)) {
    return false;
  }
  return check_hook_status(world, item, container).first;
}

// Capacities are signed bytes: 255 is unlimited, 128 to 254 read as negative and admit
// nothing new, as does 0.
bool below_capacity(std::optional<std::uint8_t> capacity, std::size_t count) {
  const std::uint8_t raw = capacity.value_or(0);
  if (raw == 255) {
    return true;
  }
  const auto signed_capacity = static_cast<std::int8_t>(raw);
  return signed_capacity > 0 && count < static_cast<std::size_t>(signed_capacity);
}

// Both sides of a stack merge qualify: stackable, not traded, of one class, the target not
// full.
bool merge_pair_qualifies(const Weenie& from, const Weenie& to) {
  if (!from.pwd.max_stack_size || *from.pwd.max_stack_size < 2) {
    return false;
  }
  if (!to.pwd.max_stack_size || *to.pwd.max_stack_size < 2) {
    return false;
  }
  if (traded(from) || traded(to) || from.pwd.wcid != to.pwd.wcid) {
    return false;
  }
  return !to.pwd.stack_size || *to.pwd.stack_size < *to.pwd.max_stack_size;
}

std::string full_text(const World& world, ObjectId item, ObjectId container) {
  const Weenie* i = world.objects.weenie(item);
  const Weenie* c = world.objects.weenie(container);
  const bool item_container_like = i != nullptr && is_container_like(*i);
  const bool own_pack = c != nullptr && (c->pwd.bitfield & kBitPlayer) != 0;
  const std::string name = is_player(world, container) && !item_container_like
                               ? std::string("Backpack")
                               : notice_name(world, container);
  if (own_pack) {
    return item_container_like ? fmt::format("{} can carry no more containers!", name)
                               : fmt::format("{} is completely full!", name);
  }
  return item_container_like ? fmt::format("The {} can fit no more containers!", name)
                             : fmt::format("The {} is completely full!", name);
}

}  // namespace

std::uint32_t stack_room(const Weenie& stack) {
  const std::int64_t max = stack.pwd.max_stack_size.value_or(0);
  const std::int64_t size = std::max<std::int64_t>(stack.pwd.stack_size.value_or(1), 1);
  return static_cast<std::uint32_t>(std::max<std::int64_t>(max - size, 0));
}

primitives::Permission place_in_container_item_legal(const World& world, ObjectId item) {
  const Weenie* w = world.objects.weenie(item);
  if (w == nullptr) {
    return std::unexpected(primitives::PlayerRefusal("That item is not valid!"));
  }
  if (is_player(world, item)) {
    return std::unexpected(
        primitives::PlayerRefusal("You cannot place yourself within a container!"));
  }
  if (w->pwd.obj_type == kObjTypeCreature) {
    return std::unexpected(primitives::PlayerRefusal("You cannot pick up creatures!"));
  }
  if ((w->pwd.bitfield & kBitStuck) != 0 && !nonzero(w->pwd.container_id) &&
      !nonzero(w->pwd.wielder_id)) {
    return std::unexpected(primitives::PlayerRefusal(fmt::format(
        "The {} cannot be picked up!", display_name_of(world, item, NameForm::ByStackSize))));
  }
  // The possession walk is skipped while the player is not yet known.
  if (world.objects.player && !world.objects.is_owned_by_player(item) && w->pwd.location &&
      *w->pwd.location != 0) {
    return std::unexpected(primitives::PlayerRefusal(
        fmt::format("The {} is being wielded by someone else!", notice_name(world, item))));
  }
  if (w->pwd.containers_capacity && *w->pwd.containers_capacity != 0) {
    return std::unexpected(primitives::PlayerRefusal(
        fmt::format("The {} can't be picked up!", notice_name(world, item))));
  }
  return {};
}

std::pair<bool, bool> check_hook_status(const World& world, ObjectId item, ObjectId hook) {
  const Weenie* h = world.objects.weenie(hook);
  if (h == nullptr || !is_hook(*h)) {
    return {true, false};
  }
  if (!nonzero(h->pwd.house_owner_iid)) {
    return {false, true};
  }
  const Weenie* i = world.objects.weenie(item);
  if (i == nullptr) {
    return {false, false};
  }
  const bool hook_type_fits =
      i->pwd.hook_type && *i->pwd.hook_type != 0 && (*i->pwd.hook_type & *h->pwd.hook_type) != 0;
  const bool obj_type_fits = (i->pwd.obj_type & *h->pwd.hook_item_types) != 0;
  return {hook_type_fits && obj_type_fits, false};
}

bool will_item_fit_in_container(const World& world, ObjectId item, ObjectId container,
                                std::uint32_t amount, std::uint32_t max) {
  const Weenie* i = world.objects.weenie(item);
  if (i == nullptr || !accepts(world, item, container)) {
    return false;
  }
  const Weenie* c = world.objects.weenie(container);
  const ObjectInventory* inv = world.objects.inventory(container);
  if (is_container_like(*i)) {
    const std::size_t count = inv == nullptr ? 0 : inv->containers.size();
    if (below_capacity(c->pwd.containers_capacity, count)) {
      return true;
    }
    return inv != nullptr &&
           std::find(inv->containers.begin(), inv->containers.end(), item) != inv->containers.end();
  }
  const std::size_t count = inv == nullptr ? 0 : inv->items.size();
  if (below_capacity(c->pwd.items_capacity, count)) {
    return true;
  }
  // The whole stack moving within the same container needs no new place.
  return inv != nullptr && amount >= max &&
         std::find(inv->items.begin(), inv->items.end(), item) != inv->items.end();
}

std::optional<ObjectId> spill_target(const World& world, ObjectId item, ObjectId container,
                                     std::optional<ObjectId> under, std::uint32_t amount,
                                     std::uint32_t max) {
  const ObjectInventory* inv = world.objects.inventory(container);
  if (inv == nullptr) {
    return std::nullopt;
  }
  if (under && will_item_fit_in_container(world, item, *under, amount, max)) {
    return under;
  }
  if (will_item_fit_in_container(world, item, container, amount, max)) {
    return container;
  }
  const std::vector<ObjectId> packs = inv->containers;
  for (ObjectId pack : packs) {
    if (will_item_fit_in_container(world, item, pack, amount, max)) {
      return pack;
    }
  }
  return std::nullopt;
}

std::vector<ObjectId> exhaustive_contained_items(const Objects& objects, ObjectId container) {
  std::vector<ObjectId> out;
  const ObjectInventory* inv = objects.inventory(container);
  if (inv == nullptr) {
    return out;
  }
  out = inv->items;
  for (ObjectId pack : inv->containers) {
    if (const ObjectInventory* pack_inv = objects.inventory(pack)) {
      out.insert(out.end(), pack_inv->items.begin(), pack_inv->items.end());
    }
  }
  return out;
}

bool attempt_to_place_in_container(World& world, ObjectId item, ObjectId container,
                                   std::optional<ObjectId> under, std::uint32_t slot,
                                   AutoMerge auto_merge, std::uint32_t split_size,
                                   std::uint32_t max_split_size, InventorySinks sinks,
                                   ServerTime now) {
  const auto [amount, max] = split_for(world, item, split_size, max_split_size);
  if (auto text = inventory_gate(world); !text) {
    refuse(sinks.notices, std::move(text.error().text));
    return false;
  }
  if (auto text = place_in_container_item_legal(world, item); !text) {
    refuse(sinks.notices, std::move(text.error().text));
    return false;
  }
  const Weenie* c = world.objects.weenie(container);
  if (c == nullptr) {
    refuse(sinks.notices, "The destination container is not valid!");
    return false;
  }
  if (item == container) {
    refuse(sinks.notices, "You cannot place an object within itself!");
    return false;
  }
  if ((c->pwd.bitfield & kBitOpenable) == 0 && !is_player(world, container)) {
    refuse(sinks.notices, fmt::format("The {} is locked",
                                      display_name_of(world, container, NameForm::ByStackSize)));
    return false;
  }
  if (traded(*c)) {
    refuse(sinks.notices, fmt::format("The {} is being traded",
                                      display_name_of(world, container, NameForm::ByStackSize)));
    return false;
  }
  if (is_hook(*c)) {
    const auto [allowed, owner_missing] = check_hook_status(world, item, container);
    if (owner_missing) {
      refuse(sinks.notices,
             "That item cannot be placed on the hook. You must own the house to manipulate the "
             "hook.");
      return false;
    }
    if (!allowed) {
      refuse(sinks.notices, "That item cannot be placed on the hook.");
      return false;
    }
  }
  if (under && under->value == 0) {
    under.reset();
  }
  if (under && *under != item) {
    if (const Weenie* u = world.objects.weenie(*under)) {
      const bool open = (u->pwd.bitfield & kBitOpenable) != 0 || is_player(world, *under);
      if (!open || traded(*u) || !check_hook_status(world, item, *under).first) {
        under.reset();
      }
    }
  }
  if (auto_merge == AutoMerge::On &&
      attempt_auto_merge(world, item, container, split_size, sinks, now)) {
    return true;
  }
  if (std::optional<ObjectId> receiver = spill_target(world, item, container, under, amount, max)) {
    const Attempt sent = amount < max ? attempt_split_to_container(world, item, *receiver, slot,
                                                                   amount, sinks, now, Quiet::No)
                                      : attempt_put_in_container(world, item, *receiver, slot,
                                                                 sinks, now, Quiet::No);
    return sent.has_value();
  }
  refuse(sinks.notices, full_text(world, item, container));
  return false;
}

bool attempt_auto_merge(World& world, ObjectId item, ObjectId container, std::uint32_t split_size,
                        InventorySinks sinks, ServerTime now) {
  const Weenie* i = world.objects.weenie(item);
  if (i == nullptr || !i->pwd.max_stack_size || *i->pwd.max_stack_size <= 1 ||
      world.objects.weenie(container) == nullptr) {
    return false;
  }
  if (world.request_lock.held() || world.attack_in_progress) {
    return false;
  }
  const std::uint32_t amount = object_split_size(world, item, split_size);
  for (ObjectId candidate : exhaustive_contained_items(world.objects, container)) {
    if (candidate == item) {
      continue;
    }
    const Weenie* c = world.objects.weenie(candidate);
    i = world.objects.weenie(item);
    if (c == nullptr || i == nullptr || !merge_pair_qualifies(*i, *c)) {
      continue;
    }
    if (stack_room(*c) < amount) {
      continue;
    }
    if (!attempt_merge(world, item, candidate, amount, sinks, now, Quiet::No)) {
      return false;
    }
    world.set_selected_object(candidate, SelectionForce::Unforced, sinks.notices);
    return true;
  }
  return false;
}

bool item_holder_attempt_merge(World& world, ObjectId from, ObjectId to, std::uint32_t split_size,
                               InventorySinks sinks, ServerTime now) {
  if (world.request_lock.held() || from == to || world.attack_in_progress) {
    return false;
  }
  const Weenie* f = world.objects.weenie(from);
  const Weenie* t = world.objects.weenie(to);
  if (f == nullptr || t == nullptr || !merge_pair_qualifies(*f, *t)) {
    return false;
  }
  const std::uint32_t amount = std::min(stack_room(*t), object_split_size(world, from, split_size));
  if (!attempt_merge(world, from, to, amount, sinks, now, Quiet::No)) {
    return false;
  }
  world.set_selected_object(to, SelectionForce::Unforced, sinks.notices);
  return true;
}

primitives::Permission is_merge_attempt_legal(const World& world, ObjectId from, ObjectId to) {
  if (auto text = inventory_gate(world); !text) {
    return text;
  }
  const Weenie* f = world.objects.weenie(from);
  const Weenie* t = world.objects.weenie(to);
  if (from == to || f == nullptr || !f->pwd.max_stack_size || *f->pwd.max_stack_size <= 1 ||
      t == nullptr || !t->pwd.max_stack_size || *t->pwd.max_stack_size <= 1) {
    return std::unexpected(std::string());
  }
  if (traded(*f) || traded(*t)) {
    return std::unexpected(std::string("You cannot merge items while they are being traded."));
  }
  if (f->pwd.wcid != t->pwd.wcid) {
    return std::unexpected(std::string("You cannot merge different types of items."));
  }
  if (t->pwd.stack_size && *t->pwd.stack_size >= *t->pwd.max_stack_size) {
    return std::unexpected(std::string("The destination stack is already full."));
  }
  return {};
}

ObjectId backpack_under(const World& world) {
  if (!player_option_on(world, InventoryOption::MainPackPreferred) && world.open_container) {
    return *world.open_container;
  }
  return world.objects.player.value_or(ObjectId{});
}

bool place_in_backpack(World& world, ObjectId item, ForceMain force_main, std::uint32_t split_size,
                       std::uint32_t max_split_size, InventorySinks sinks, ServerTime now) {
  if (item.value == 0 || !world.objects.player) {
    return false;
  }
  sinks.notices.emit(notice::PlacementStarted{item});
  const ObjectId under =
      force_main == ForceMain::Yes ? *world.objects.player : backpack_under(world);
  if (attempt_to_place_in_container(world, item, *world.objects.player, under, 0, AutoMerge::On,
                                    split_size, max_split_size, sinks, now)) {
    return true;
  }
  set_waiting_state(world, item, false);
  sinks.notices.emit(notice::PlacementAbandoned{});
  return false;
}

}  // namespace ostrel::client_model
