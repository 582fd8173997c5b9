// The object lifecycle events: create (fresh, merged or refused by its instance stamp),
// description updates, delete, the server's remove, and the timed destruction of objects the
// server stopped describing.

#include <cmath>
#include <utility>
#include <vector>

#include <ostrel/client-model/inventory/inventory_lock.hpp>
#include <ostrel/client-model/objects/object_events.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

ObjectId id_or_zero(const std::optional<ObjectId>& id) {
  return id.value_or(ObjectId{0});
}

// An object counts as a container, for the list of its container it goes into, when its
// description says it needs a pack slot or holds items or packs itself.
bool describes_container(const protocol::PublicWeenieDesc& desc) {
  constexpr std::uint32_t kRequiresPackSlot = 0x00800000;
  return (desc.bitfield & kRequiresPackSlot) != 0 ||
         (desc.items_capacity && *desc.items_capacity != 0) ||
         (desc.containers_capacity && *desc.containers_capacity != 0);
}

PositionState state_for(const Weenie& weenie) {
  if (weenie.being_removed) {
    return PositionState::BeingRemoved;
  }
  if (weenie.pwd.container_id && weenie.pwd.container_id->value != 0) {
    return PositionState::InContainer;
  }
  if (weenie.pwd.location && *weenie.pwd.location != 0) {
    return PositionState::Wielded;
  }
  return PositionState::In3dView;
}

// Hands the notices a step recorded to the dispatch, in recording order, after the step's
// change is complete.
void dispatch_recorded(World& world, const NoticeDispatch& dispatch, RecordingSink& recorded) {
  for (Notice& notice : recorded.take()) {
    dispatch(world, std::move(notice));
  }
}

}  // namespace

CreateOutcome World::create_or_merge(const protocol::ObjectCreatePayload& payload,
                                     const NoticeDispatch& dispatch, RequestSink& requests,
                                     ServerTime now) {
  const ObjectId id = payload.id;
  const std::uint16_t stamp = payload.physicsdesc.timestamps.instance;
  const Weenie* known = objects.weenie(id);
  if (known == nullptr) {
    instantiate(payload, stamp, dispatch, now);
    return create_outcome::Instantiated{id};
  }
  // A weenie without physics presence cannot be merged into: its physical side was lost, so
  // the object is built again from this description.
  if (!objects.tables.physics.contains(id)) {
    delete_object(id, dispatch, now);
    instantiate(payload, stamp, dispatch, now);
    return create_outcome::Instantiated{id};
  }
  const std::uint16_t known_stamp = known->instance_seq;
  switch (compare_instance_stamps(stamp, known_stamp)) {
    case StampOrder::Newer:
      delete_object(id, dispatch, now);
      instantiate(payload, stamp, dispatch, now);
      return create_outcome::Instantiated{id};
    case StampOrder::Older:
      return create_outcome::RefusedOlder{stamp, known_stamp, id};
    case StampOrder::Same:
      break;
  }
  // Described again: a destruction scheduled when the server stopped describing the object
  // is off, as it is for a fresh instance (its queue entry goes stale).
  objects.tables.doomed.remove(id);
  RecordingSink recorded;
  if (std::optional<Request> request =
          set_weenie_desc(id, payload.wdesc, DescMerge::Merging, recorded, now)) {
    requests.send(std::move(*request));
  }
  apply_physics_desc(payload, PhysicsDescUse::Merge, now);
  dispatch_recorded(*this, dispatch, recorded);
  return create_outcome::Merged{id};
}

CreateOutcome World::recreate(const protocol::ObjectCreatePayload& payload,
                              const NoticeDispatch& dispatch, ServerTime now) {
  const ObjectId id = payload.id;
  if (objects.tables.weenies.contains(id) || objects.tables.physics.contains(id)) {
    delete_object(id, dispatch, now);
  }
  instantiate(payload, payload.physicsdesc.timestamps.instance, dispatch, now);
  return create_outcome::Instantiated{id};
}

void World::instantiate(const protocol::ObjectCreatePayload& payload, std::uint16_t stamp,
                        const NoticeDispatch& dispatch, ServerTime now) {
  const ObjectId id = payload.id;
  // A description cancels a pending destruction; its queue entry goes stale.
  objects.tables.null_weenies.remove(id);
  objects.tables.doomed.remove(id);

  Weenie fresh;
  fresh.id = id;
  fresh.instance_seq = stamp;
  // The player's own record always carries qualities; others get them when appraised.
  if (objects.player && *objects.player == id) {
    fresh.qualities = Qualities{};
  }
  objects.tables.weenies.insert(id, std::move(fresh));
  if (objects.player && *objects.player == id) {
    install_player_desc();
  }

  apply_physics_desc(payload, PhysicsDescUse::Instantiate, now);

  RecordingSink recorded;
  // A fresh description asks the server for nothing.
  (void)set_weenie_desc(id, payload.wdesc, DescMerge::Fresh, recorded, now);
  recorded.emit(notice::ObjectCreated{id});
  dispatch_recorded(*this, dispatch, recorded);
}

std::optional<Request> World::set_weenie_desc(ObjectId id, protocol::PublicWeenieDesc desc,
                                              DescMerge merging, NoticeSink& notices,
                                              ServerTime now) {
  Weenie* w = objects.weenie_mut(id);
  if (w == nullptr) {
    return std::nullopt;
  }
  const std::optional<ObjectId> noted_container_field = w->pwd.container_id;
  const std::optional<ObjectId> noted_wielder_field = w->pwd.wielder_id;
  const std::optional<std::uint32_t> noted_location_field = w->pwd.location;
  const ObjectId noted_container = id_or_zero(noted_container_field);
  const ObjectId noted_wielder = id_or_zero(noted_wielder_field);
  const std::uint32_t noted_location = noted_location_field.value_or(0);

  w->pwd = std::move(desc);
  w->current_state = state_for(*w);

  const ObjectId new_container = id_or_zero(w->pwd.container_id);
  const ObjectId new_wielder = id_or_zero(w->pwd.wielder_id);
  const std::uint32_t new_location = w->pwd.location.value_or(0);

  std::optional<Request> request;
  if (merging == DescMerge::Merging) {
    if (w->awaiting_authentication) {
      w->awaiting_authentication = false;
    } else if (new_container != noted_container || new_wielder != noted_wielder ||
               new_location != noted_location) {
      // The server moved the object without a move event: ask for a fresh description to
      // confirm it, and move it from where it was so the contents lists stay consistent.
      request = Request{protocol::ObjectSendForceObjdesc{id}};
      w->awaiting_authentication = true;
      w->pwd.container_id = noted_container_field;
      w->pwd.wielder_id = noted_wielder_field;
      w->pwd.location = noted_location_field;
    }
  }

  std::uint32_t index = 0;
  if (new_container.value != 0) {
    if (const ObjectInventory* inv = objects.inventory(new_container)) {
      const std::vector<ObjectId>& list =
          describes_container(w->pwd) ? inv->containers : inv->items;
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == id) {
          index = static_cast<std::uint32_t>(i);
          break;
        }
      }
    }
  }

  if (new_container.value != 0) {
    server_says_move_item(id, new_container, index, ObjectId{0}, 0, true, notices);
  } else {
    const ObjectId recorded_wielder = id_or_zero(w->pwd.wielder_id);
    if (merging == DescMerge::Merging ||
        (objects.player && recorded_wielder.value != 0 && recorded_wielder == *objects.player)) {
      server_says_move_item(id, ObjectId{0}, 0, new_wielder, new_location, true, notices);
    }
  }

  if (const Weenie* placed = objects.weenie(id)) {
    const Stamp stamp = Stamp::of(placed->pwd);
    if (appraisals.get(id) == nullptr) {
      appraisals.offer_kept(id, stamp);
    } else if (auto it = appraisals.stamps.find(id);
               it != appraisals.stamps.end() && it->second != stamp) {
      appraisals.changed(id);
    }
  }

  declare_valid(id, notices, now);
  return request;
}

void World::delete_object(ObjectId id, const NoticeDispatch& dispatch, ServerTime now) {
  opened_corpses.erase(id);
  loot_memory.forget(id);

  const bool had_physics = objects.tables.physics.remove(id).has_value();
  const bool had_null_physics = objects.tables.null_physics.remove(id).has_value();
  if (had_physics || had_null_physics) {
    objects.tables.doomed.remove(id);
    std::vector<CellId> holding;
    objects.tables.lost_cells.for_each([&](CellId cell, const LostCell& lost) {
      for (ObjectId object : lost.objects) {
        if (object == id) {
          holding.push_back(cell);
          break;
        }
      }
    });
    for (CellId cell : holding) {
      remove_from_lost_cell(id, cell);
    }
    unparent_physics_children(id, now);
  }

  bool had_weenie = false;
  bool had_placeholder = false;
  if (Weenie* w = objects.weenie_mut(id)) {
    had_weenie = true;
    w->has_phys_obj = false;
    w->phys_has_cell = false;
    // An object already marked for deletion and not moved since was taken out of the
    // interface when it was marked.
    if (!(w->marked_for_deletion && !w->moved_while_marked_for_deletion)) {
      remove_from_ui(id, dispatch);
    }
    if (const ObjectInventory* inv = objects.inventory(id)) {
      const std::vector<ObjectId> contents = inv->all_contents();
      for (ObjectId content : contents) {
        const Weenie* cw = objects.weenie(content);
        if (cw != nullptr && id_or_zero(cw->pwd.container_id) != id) {
          continue;
        }
        const PhysicsPresence* presence = objects.physics(content);
        if (presence == nullptr || !presence->cell) {
          schedule_destroy(content, now);
        }
      }
    }
    objects.tables.weenies.remove(id);
    had_placeholder = objects.tables.null_weenies.remove(id).has_value();
    objects.tables.inventories.remove(id);
  } else {
    had_placeholder = objects.tables.null_weenies.remove(id).has_value();
  }

  // A request whose object is gone will never be answered.
  request_lock_object_deleted(*this, id);

  if (had_physics || had_null_physics || had_placeholder || had_weenie) {
    dispatch(*this, notice::ObjectDeleted{id});
  }
}

void World::server_says_remove(ObjectId id, const NoticeDispatch& dispatch, ServerTime now) {
  if (objects.weenie(id) == nullptr) {
    // The interface may still show the id (a list row, a target); tell it the object went.
    dispatch(*this,
             notice::ObjectMoved{id, ObjectId{0}, ObjectId{0}, 0, ObjectId{0}, 0, ObjectId{0}, 0});
    return;
  }
  // Leaving the player's possessions: what the player kept of it is no longer carried.
  if (objects.player && objects.player->value != 0 && id != *objects.player &&
      objects.is_owned_by_player(id)) {
    appraisals.kept.forget(id);
  }
  remove_from_ui(id, dispatch);
  add_contents_to_destruction_queue(id, now);
  schedule_destroy(id, now);
}

void World::remove_from_ui(ObjectId id, const NoticeDispatch& dispatch) {
  if (Weenie* w = objects.weenie_mut(id)) {
    w->pre_remove_container = id_or_zero(w->pwd.container_id);
    w->pre_remove_wielder = id_or_zero(w->pwd.wielder_id);
    w->pre_remove_location = w->pwd.location.value_or(0);
    w->being_removed = true;
  }
  RecordingSink recorded;
  server_says_move_item(id, ObjectId{0}, 0, ObjectId{0}, 0, true, recorded);
  dispatch_recorded(*this, dispatch, recorded);

  if (Weenie* w = objects.weenie_mut(id); w != nullptr && w->selected) {
    w->selected = false;
    selected.reset();
    split_selection.reset();
    selected_meters = SelectedMeters{};
    prev_selected = id;
    prev_selected_valid = id;
    selection_broadcast_pending = true;
    dispatch(*this, notice::SelectionChanged{id, std::nullopt});
  }
  if (Weenie* w = objects.weenie_mut(id)) {
    w->being_removed = false;
  }
}

void World::use_time(const NoticeDispatch& dispatch, RequestSink& requests, ServerTime now) {
  if (!maintenance_active) {
    return;
  }
  if (now.value - last_visible_rebuild.value > kVisibleRebuildSeconds) {
    rebuild_visible(now);
  }
  while (std::optional<DoomEntry> top = objects.tables.doom_queue.peek()) {
    if (!(top->when < now.value)) {
      break;
    }
    objects.tables.doom_queue.pop();
    const ServerTime* due = objects.tables.doomed.get(top->id);
    // A rescheduled or cancelled destruction left this entry behind; the table says which
    // entry is live.
    if (due == nullptr || std::fabs(due->value - top->when) > kDoomMatchSeconds) {
      continue;
    }
    objects.tables.doomed.remove(top->id);
    delete_object(top->id, dispatch, now);
  }
  std::vector<ObjectId> ask;
  const auto refresh = [&](ObjectId id, NullPlaceholder& placeholder) {
    if (now.value - placeholder.update_time.value > kPlaceholderRetrySeconds) {
      placeholder.update_time = now;
      ask.push_back(id);
    }
  };
  objects.tables.null_physics.for_each_mut(refresh);
  objects.tables.null_weenies.for_each_mut(refresh);
  for (ObjectId id : ask) {
    requests.send(Request{protocol::ObjectSendForceObjdesc{id}});
  }
  // An inventory request lost on the way, or whose object left the player, must not hold
  // the inventory for the rest of the session.
  watch_request_lock(*this, now);
  player_system.use_time_save(requests, now);
}

}  // namespace ostrel::client_model
