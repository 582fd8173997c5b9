// Physics membership: the cell each described object stands in, the object it hangs on,
// placeholders for ids named as a child or parent before their description, and the lost
// cells where objects of released cells wait to be put back or destroyed.

#include <algorithm>
#include <deque>
#include <set>

#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

bool is_land_cell(CellId cell) {
  const std::uint16_t index = cell.cell_index();
  return index >= 1 && index <= 0x40;
}

// A placeholder's parent is dropped and it counts as heard of now.
void drop_placeholder_parent(NullPlaceholder& placeholder, ServerTime now) {
  if (placeholder.parent) {
    placeholder.parent.reset();
    placeholder.update_time = now;
  }
}

}  // namespace

void World::apply_physics_desc(const protocol::ObjectCreatePayload& payload, PhysicsDescUse use,
                               ServerTime now) {
  const ObjectId id = payload.id;
  const protocol::PhysicsDesc& desc = payload.physicsdesc;
  const bool instantiating = use == PhysicsDescUse::Instantiate;
  const PhysicsPresence* current = objects.tables.physics.get(id);

  const std::uint32_t setup =
      instantiating ? desc.setup_id.value_or(0) : (current ? current->setup_id : 0);
  std::optional<ParentLink> parent;
  if (current && current->parent) {
    parent = current->parent;
  } else if (const NullPlaceholder* placeholder = objects.tables.null_physics.get(id)) {
    parent = placeholder->parent;
  }

  std::optional<CellId> cell = current ? current->cell : std::nullopt;
  if (instantiating) {
    const PhysicsSetupFacts* facts = physics_setup_facts(setup);
    objects.tables.null_physics.remove(id);
    if (facts != nullptr && std::holds_alternative<PhysicsSetupFailed>(*facts)) {
      // A setup that failed to load can never be drawn or hold anything.
      unparent_physics_children(id, now);
      objects.tables.physics.remove(id);
      return;
    }
    cell.reset();
    if (facts == nullptr && desc.position && desc.position->objcell_id != 0) {
      cell = CellId{desc.position->objcell_id};
    }
  }

  const PhysicsPresence presence{cell, desc.state, parent, setup};
  if (PhysicsPresence* existing = objects.tables.physics.get_mut(id)) {
    *existing = presence;
  } else {
    objects.tables.physics.insert(id, presence);
  }
  if (Weenie* w = objects.weenie_mut(id)) {
    w->has_phys_obj = true;
    w->phys_has_cell = cell.has_value();
  }

  if (!instantiating) {
    return;
  }
  unparent_physics_children(id, now);
  if (desc.children) {
    for (const protocol::ChildLink& link : *desc.children) {
      const bool unseen = !objects.tables.physics.contains(link.child_id);
      if (unseen) {
        NullPlaceholder* placeholder = objects.tables.null_physics.get_mut(link.child_id);
        if (placeholder != nullptr) {
          placeholder->update_time = now;
          placeholder->parent.reset();
        } else {
          objects.tables.null_physics.insert(link.child_id, NullPlaceholder{now, std::nullopt});
        }
      }
      set_physics_parent(link.child_id, id, link.location_id, now);
      if (unseen) {
        // Scheduled after the attachment, which cancels pending destructions: a child that
        // never arrives is asked for again meanwhile and dropped after the delay, instead of
        // staying a placeholder for the rest of the session.
        schedule_destroy(link.child_id, now);
      }
    }
  }
  if (desc.parent && desc.parent->first.value != 0) {
    set_physics_parent(id, desc.parent->first, desc.parent->second, now);
  }
}

bool World::set_physics_state(ObjectId id, std::uint32_t state) {
  PhysicsPresence* presence = objects.tables.physics.get_mut(id);
  if (presence == nullptr) {
    return false;
  }
  presence->state = state;
  return true;
}

void World::register_physics_setup(std::uint32_t setup_id, PhysicsSetupFacts facts) {
  objects.physics_setups.try_emplace(setup_id, std::move(facts));
}

const PhysicsSetupFacts* World::physics_setup_facts(std::uint32_t setup_id) const {
  const auto it = objects.physics_setups.find(setup_id);
  return it == objects.physics_setups.end() ? nullptr : &it->second;
}

bool World::has_initialized_parts(ObjectId id) const {
  const PhysicsPresence* presence = objects.tables.physics.get(id);
  if (presence == nullptr) {
    return false;
  }
  const PhysicsSetupFacts* facts = physics_setup_facts(presence->setup_id);
  return facts != nullptr && std::holds_alternative<PhysicsSetupReady>(*facts);
}

std::optional<ParentLink> World::physics_parent(ObjectId id) const {
  if (const PhysicsPresence* presence = objects.tables.physics.get(id);
      presence && presence->parent) {
    return presence->parent;
  }
  if (const NullPlaceholder* placeholder = objects.tables.null_physics.get(id)) {
    return placeholder->parent;
  }
  return std::nullopt;
}

std::vector<ObjectId> World::physics_children(ObjectId id) const {
  std::vector<ObjectId> children;
  objects.tables.physics.for_each([&](ObjectId child, const PhysicsPresence& presence) {
    if (presence.parent && presence.parent->first == id) {
      children.push_back(child);
    }
  });
  objects.tables.null_physics.for_each([&](ObjectId child, const NullPlaceholder& placeholder) {
    if (placeholder.parent && placeholder.parent->first == id) {
      children.push_back(child);
    }
  });
  return children;
}

bool World::set_physics_parent(ObjectId child, ObjectId parent, std::uint32_t location,
                               ServerTime now) {
  if (child == parent) {
    return false;
  }
  PhysicsPresence* child_presence = objects.tables.physics.get_mut(child);
  NullPlaceholder* child_placeholder = objects.tables.null_physics.get_mut(child);
  const PhysicsPresence* parent_presence = objects.tables.physics.get(parent);
  if ((child_presence == nullptr && child_placeholder == nullptr) || parent_presence == nullptr) {
    return false;
  }
  const PhysicsSetupFacts* facts = physics_setup_facts(parent_presence->setup_id);
  const auto* ready = facts ? std::get_if<PhysicsSetupReady>(facts) : nullptr;
  if (ready == nullptr || !ready->holding_locations.contains(location)) {
    return false;
  }
  const std::optional<CellId> parent_cell = parent_presence->cell;

  if (child_presence != nullptr) {
    child_presence->parent.reset();
  }
  if (child_placeholder != nullptr) {
    drop_placeholder_parent(*child_placeholder, now);
  }
  objects.tables.doomed.remove(child);
  leave_lost_cells(child);
  publish_physics_cell(child, std::nullopt);

  // Looked up again: the calls above only change fields, but a reference held across them
  // is not one the tables promise to keep.
  if (PhysicsPresence* p = objects.tables.physics.get_mut(child)) {
    p->parent = ParentLink{parent, location};
  }
  if (NullPlaceholder* p = objects.tables.null_physics.get_mut(child)) {
    p->parent = ParentLink{parent, location};
  }
  if (parent_cell && has_initialized_parts(child)) {
    publish_physics_cell(child, parent_cell);
  }
  return true;
}

void World::unset_physics_parent(ObjectId id, ServerTime now) {
  if (PhysicsPresence* presence = objects.tables.physics.get_mut(id)) {
    presence->parent.reset();
  }
  if (NullPlaceholder* placeholder = objects.tables.null_physics.get_mut(id)) {
    drop_placeholder_parent(*placeholder, now);
  }
}

void World::unparent_physics_children(ObjectId id, ServerTime now) {
  for (ObjectId child : physics_children(id)) {
    unset_physics_parent(child, now);
  }
}

void World::publish_physics_cell(ObjectId id, std::optional<CellId> cell) {
  // Breadth first over the attachment forest; links that form a cycle (a forged or stale
  // description) are walked once.
  std::set<ObjectId> visited;
  std::deque<ObjectId> queue{id};
  while (!queue.empty()) {
    const ObjectId current = queue.front();
    queue.pop_front();
    if (!visited.insert(current).second) {
      continue;
    }
    PhysicsPresence* presence = objects.tables.physics.get_mut(current);
    if (presence == nullptr) {
      continue;
    }
    const bool changed = presence->cell != cell;
    presence->cell = cell;
    if (Weenie* w = objects.weenie_mut(current)) {
      w->phys_has_cell = cell.has_value();
    }
    if (changed) {
      for (ObjectId child : physics_children(current)) {
        queue.push_back(child);
      }
    }
  }
}

std::vector<ObjectId> World::init_obj_cell(CellId cell) {
  std::optional<LostCell> lost = objects.tables.lost_cells.remove(cell);
  return lost ? std::move(lost->objects) : std::vector<ObjectId>{};
}

void World::goto_lost_cell(ObjectId id, CellId cell) {
  if (const PhysicsPresence* presence = objects.tables.physics.get(id);
      presence && presence->parent) {
    return;
  }
  LostCell* lost = objects.tables.lost_cells.get_mut(cell);
  if (lost == nullptr) {
    objects.tables.lost_cells.insert(cell, LostCell{cell, {id}});
    return;
  }
  if (std::find(lost->objects.begin(), lost->objects.end(), id) == lost->objects.end()) {
    lost->objects.push_back(id);
  }
}

void World::remove_from_lost_cell(ObjectId id, CellId cell) {
  if (const PhysicsPresence* presence = objects.tables.physics.get(id);
      presence && (presence->cell || presence->parent)) {
    return;
  }
  LostCell* lost = objects.tables.lost_cells.get_mut(cell);
  if (lost == nullptr) {
    return;
  }
  std::erase(lost->objects, id);
  if (lost->objects.empty()) {
    objects.tables.lost_cells.remove(cell);
  }
}

void World::leave_lost_cells(ObjectId id) {
  std::vector<CellId> emptied;
  objects.tables.lost_cells.for_each_mut([&](CellId cell, LostCell& lost) {
    if (std::erase(lost.objects, id) > 0 && lost.objects.empty()) {
      emptied.push_back(cell);
    }
  });
  for (CellId cell : emptied) {
    objects.tables.lost_cells.remove(cell);
  }
}

void World::park_physics_visibility(ObjectId id, CellId cell, ServerTime now) {
  remove_from_lost_cell(id, cell);
  publish_physics_cell(id, std::nullopt);
  schedule_destroy(id, now);
  for (ObjectId child : physics_children(id)) {
    schedule_destroy(child, now);
  }
  goto_lost_cell(id, cell);
}

std::vector<ObjectId> World::release_obj_cell(CellId cell, ServerTime now) {
  std::vector<ObjectId> released;
  objects.tables.physics.for_each([&](ObjectId id, const PhysicsPresence& presence) {
    if (presence.cell == cell) {
      released.push_back(id);
    }
  });
  for (ObjectId id : released) {
    // An earlier park in this loop may have carried the cell away already.
    if (const PhysicsPresence* presence = objects.tables.physics.get(id);
        presence && presence->cell) {
      park_physics_visibility(id, cell, now);
    }
  }
  return released;
}

namespace {
template <class Keep>
std::vector<ObjectId> release_cells_of(World& world, std::uint16_t landblock, ServerTime now,
                                       Keep keep) {
  std::set<CellId> cells;
  world.objects.tables.physics.for_each([&](ObjectId, const PhysicsPresence& presence) {
    if (presence.cell && presence.cell->landblock().value == landblock && keep(*presence.cell)) {
      cells.insert(*presence.cell);
    }
  });
  std::vector<ObjectId> released;
  for (CellId cell : cells) {
    std::vector<ObjectId> ids = world.release_obj_cell(cell, now);
    released.insert(released.end(), ids.begin(), ids.end());
  }
  return released;
}
}  // namespace

std::vector<ObjectId> World::flush_cells(std::uint16_t landblock, ServerTime now) {
  return release_cells_of(*this, landblock, now, [](CellId c) { return !is_land_cell(c); });
}

std::vector<ObjectId> World::release_land_cells(std::uint16_t landblock, ServerTime now) {
  return release_cells_of(*this, landblock, now, [](CellId c) { return is_land_cell(c); });
}

void World::prepare_physics_reentry(ObjectId id) {
  leave_lost_cells(id);
  objects.tables.doomed.remove(id);
  for (ObjectId child : physics_children(id)) {
    objects.tables.doomed.remove(child);
  }
}

void World::failed_physics_reentry(ObjectId id, CellId cell, ServerTime now) {
  if (objects.tables.physics.contains(id)) {
    park_physics_visibility(id, cell, now);
  }
}

void World::leave_physics_world(ObjectId id) {
  objects.tables.doomed.remove(id);
  leave_lost_cells(id);
  publish_physics_cell(id, std::nullopt);
}

void World::declare_valid(ObjectId id, NoticeSink& notices, ServerTime now) {
  if (const ObjectInventory* inventory = objects.tables.inventories.get(id)) {
    for (ObjectId content : inventory->all_contents()) {
      objects.tables.doomed.remove(content);
    }
  }
  Weenie* w = objects.weenie_mut(id);
  if (w != nullptr) {
    w->valid = true;
  }
  notices.emit(notice::ObjectChanged{id, 1});
  if (!pending_split) {
    return;
  }
  // The stack a split asked for arrives as a new object: select it when it is the one.
  w = objects.weenie_mut(id);
  if (w != nullptr && w->pwd.wcid == pending_split->wcid) {
    const std::uint32_t size = std::max<std::uint32_t>(w->pwd.stack_size.value_or(1), 1);
    if (size == pending_split->stack_size) {
      set_selected_object(id, SelectionForce::Unforced, notices);
      pending_split.reset();
      return;
    }
  }
  if (now.value - pending_split->at.value > 10.0) {
    pending_split.reset();
  }
}

}  // namespace ostrel::client_model
