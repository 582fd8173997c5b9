#include <ostrel/client-model/inventory/ground_container.hpp>

#include <ostrel/client-model/inventory/inventory_links.hpp>
#include <ostrel/client-model/inventory/placement.hpp>

namespace ostrel::client_model {

namespace {

// S sits, through at most 32 containers or wielders, in G.
bool lies_within(const World& world, ObjectId s, ObjectId g) {
  ObjectId current = s;
  for (int step = 0; step < Objects::kOwnershipDepth; ++step) {
    const Weenie* w = world.objects.weenie(current);
    if (w == nullptr) {
      return false;
    }
    if (w->pwd.container_id && w->pwd.container_id->value != 0) {
      current = *w->pwd.container_id;
    } else if (w->pwd.wielder_id && w->pwd.wielder_id->value != 0) {
      current = *w->pwd.wielder_id;
    } else {
      return false;
    }
    if (current == g) {
      return true;
    }
  }
  return false;
}

}  // namespace

void view_object_contents(World& world, ObjectId container) {
  if (world.objects.tables.inventories.get(container) == nullptr) {
    ObjectInventory record;
    record.container = container;
    world.objects.tables.inventories.insert(container, std::move(record));
  }
}

bool set_ground_object(World& world, GroundOpen open, ObjectId object, SendClose send_close,
                       InventorySinks sinks, ServerTime now) {
  std::optional<ObjectId> wanted;
  if (open == GroundOpen::Open && object.value != 0) {
    wanted = object;
  }
  if (wanted == world.ground_object) {
    return false;
  }
  close_vendor(world, sinks);
  if (world.ground_object) {
    const ObjectId g = *world.ground_object;
    world.add_contents_to_destruction_queue(g, now);
    sinks.notices.emit(notice::GroundContainer{ObjectId{}});
    world.object_range_checks.queue(RangeHandler::ExternalContainer, g);
    if (send_close == SendClose::Yes) {
      send_item_request(sinks, protocol::InventoryNoLongerViewingContents{g});
    }
    if (world.selected && *world.selected != g && lies_within(world, *world.selected, g)) {
      world.set_selected_object(std::nullopt, SelectionForce::Unforced, sinks.notices);
    }
  }
  world.ground_object = wanted;
  world.requested_ground_object = wanted;
  if (wanted) {
    const Weenie* w = world.objects.weenie(*wanted);
    if (w != nullptr && (w->pwd.bitfield & kBitCorpse) != 0) {
      world.opened_corpses.insert(*wanted);
    }
  }
  return true;
}

std::uint32_t attempt_set_ground_object(World& world, ObjectId object, InventorySinks sinks,
                                        ServerTime now) {
  if (auto text = inventory_gate(world); !text) {
    refuse(sinks.notices, std::move(text.error().text));
    return 4;
  }
  const Weenie* w = world.objects.weenie(object);
  if (w == nullptr) {
    refuse(sinks.notices, "The object has no representation on the client.");
    return 5;
  }
  if ((w->pwd.bitfield & kBitOpenable) != 0) {
    return set_ground_object(world, GroundOpen::Open, object, SendClose::Yes, sinks, now) ? 2 : 3;
  }
  if ((w->pwd.obj_type & kObjTypeCreature) != 0) {
    return 1;
  }
  refuse(sinks.notices,
         fmt::format("The {} is locked", display_name_of(world, object, NameForm::ByStackSize)));
  return 0;
}

bool on_view_contents(World& world, ObjectId container, InventorySinks sinks, ServerTime now) {
  view_object_contents(world, container);
  if (world.objects.weenie(container) != nullptr) {
    std::vector<ObjectId> visited;
    world.remove_contents_walk(container, visited);
  }
  if (world.requested_ground_object != container) {
    return false;
  }
  // The container is being picked up, not opened.
  if (world.request_lock.pending == InventoryRequest::PickUp &&
      world.request_lock.object == container) {
    return false;
  }
  sinks.notices.emit(notice::GroundContainer{container});
  if (const Weenie* w = world.objects.weenie(container)) {
    world.object_range_checks.add(RangeHandler::ExternalContainer, container,
                                  static_cast<double>(w->pwd.use_radius.value_or(0.0F)), true,
                                  false, now);
  }
  release_request_lock_for(world, container);
  return true;
}

bool handle_stop_viewing_object_contents(World& world, ObjectId container, InventorySinks sinks,
                                         ServerTime now) {
  const bool was_ground = world.ground_object == container;
  if (was_ground) {
    set_ground_object(world, GroundOpen::Close, container, SendClose::No, sinks, now);
    release_request_lock_for(world, container);
  }
  world.objects.tables.inventories.remove(container);
  sinks.notices.emit(notice::ContentsChanged{container});
  return was_ground;
}

}  // namespace ostrel::client_model
