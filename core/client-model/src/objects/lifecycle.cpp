#include <ostrel/client-model/objects/lifecycle.hpp>

#include <algorithm>

#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

using primitives::RecordForm;

namespace create_outcome {
void write_form(std::string& out, const CreateOutcome& outcome) {
  if (const auto* i = std::get_if<Instantiated>(&outcome)) {
    primitives::write_wrapped(out, "Instantiated", i->id);
  } else if (const auto* m = std::get_if<Merged>(&outcome)) {
    primitives::write_wrapped(out, "Merged", m->id);
  } else {
    const auto& r = std::get<RefusedOlder>(outcome);
    RecordForm(out, "RefusedOlder")
        .field("incoming", r.incoming)
        .field("known", r.known)
        .field("id", r.id)
        .end();
  }
}
}  // namespace create_outcome

void World::schedule_destroy(ObjectId id, ServerTime now) {
  const ServerTime due{now.value + kDestroyDelaySeconds};
  objects.tables.doomed.insert(id, due);
  objects.tables.doom_queue.push(DoomEntry{due.value, id});
}

void World::add_contents_to_destruction_queue(ObjectId id, ServerTime now) {
  const ObjectInventory* inv = objects.tables.inventories.get(id);
  if (inv == nullptr) {
    return;
  }
  // Copied first: scheduling never touches inventories, but the list must not be read
  // through a reference into a table that a later change could move.
  const std::vector<ObjectId> contents = inv->all_contents();
  for (ObjectId content : contents) {
    schedule_destroy(content, now);
  }
}

void World::remove_contents_walk(ObjectId id, std::vector<ObjectId>& visited) {
  if (std::find(visited.begin(), visited.end(), id) != visited.end()) {
    return;
  }
  visited.push_back(id);
  const ObjectInventory* inv = objects.tables.inventories.get(id);
  if (inv == nullptr) {
    return;
  }
  const std::vector<ObjectId> packs = inv->containers;
  const std::vector<ObjectId> items = inv->items;
  for (ObjectId pack : packs) {
    objects.tables.doomed.remove(pack);
    if (objects.tables.weenies.contains(pack)) {
      remove_contents_walk(pack, visited);
    }
  }
  for (ObjectId item : items) {
    objects.tables.doomed.remove(item);
  }
}

void World::rebuild_visible(ServerTime now) {
  objects.tables.visible.clear();
  objects.tables.physics.for_each([&](ObjectId id, const PhysicsPresence& presence) {
    if (presence.cell && (presence.state & 1U) == 0) {
      objects.tables.visible.insert(id);
    }
  });
  last_visible_rebuild = now;
}

}  // namespace ostrel::client_model
