#include <algorithm>

#include <ostrel/client-model/inventory/placement.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::uint32_t kSpellComponentsType = 0x1000;
constexpr std::uint32_t kContainerType = 0x200;
// Levels above this only ask for the level held.
constexpr std::uint32_t kLargestDesiredLevel = 5000;

// Brings the tracker up to date with each object in turn; gives how many changed it.
std::size_t update_each(World& world, const std::vector<ObjectId>& objects) {
  std::size_t changed = 0;
  for (ObjectId id : objects) {
    if (world.update_spell_component(id) != kComponentUnchanged) {
      ++changed;
    }
  }
  return changed;
}

}  // namespace

std::uint8_t World::update_spell_component(ObjectId object) {
  const Weenie* w = objects.weenie(object);
  if (w == nullptr || (w->pwd.obj_type & kSpellComponentsType) == 0) {
    return kComponentUnchanged;
  }
  const std::uint32_t class_id = w->pwd.wcid;
  const std::uint32_t stack = w->pwd.stack_size.value_or(0);
  const bool owned = objects.is_owned_by_player(object);
  ComponentTracker& tracker = magic.components;
  std::uint8_t outcome = kComponentUnchanged;
  if (tracker.object_ids.contains(object)) {
    if (owned) {
      outcome = tracker.update_stack_size(magic.catalogue, object, class_id, stack);
    } else {
      tracker.remove_component(magic.catalogue, object, class_id, stack);
      outcome = kComponentShrank;
    }
  } else if (owned) {
    tracker.add_component(magic.catalogue, object, class_id, w->pwd.name, w->pwd.icon_id.value,
                          stack);
    outcome = kComponentGrew;
  }
  ++magic.component_serial;
  return outcome;
}

std::pair<std::size_t, std::size_t> World::initialize_spell_components() {
  if (!objects.player) {
    return {0, 0};
  }
  const std::vector<ObjectId> items = exhaustive_contained_items(objects, *objects.player);
  const std::size_t changed = update_each(*this, items);
  ++magic.component_serial;
  return {items.size(), changed};
}

std::pair<std::size_t, std::size_t> World::update_spell_components_under(ObjectId object) {
  std::vector<ObjectId> list{object};
  const Weenie* w = objects.weenie(object);
  if (w != nullptr && (w->pwd.obj_type & kContainerType) != 0) {
    for (ObjectId id : exhaustive_contained_items(objects, object)) {
      list.push_back(id);
    }
    // Items the server placed in the container before its contents list came.
    objects.tables.weenies.for_each([&](ObjectId id, const Weenie& item) {
      if (item.pwd.container_id && *item.pwd.container_id == object &&
          std::ranges::find(list, id) == list.end()) {
        list.push_back(id);
      }
    });
  }
  return {list.size(), update_each(*this, list)};
}

std::pair<bool, std::size_t> World::install_component_catalogue(ComponentCatalogue catalogue) {
  if (!magic.catalogue.bases.empty() || catalogue.bases.empty()) {
    return {false, 0};
  }
  magic.catalogue = std::move(catalogue);
  magic.components = ComponentTracker{};
  return {true, initialize_spell_components().second};
}

bool World::spell_component_is_owned(std::uint32_t component_id) const {
  const std::uint32_t class_id = magic.catalogue.class_of(component_id);
  return class_id != 0 && magic.components.component_is_owned(class_id);
}

std::int32_t World::set_desired_component_level(RequestSink& requests, std::uint32_t component_id,
                                                std::uint32_t level) {
  if (level > kLargestDesiredLevel) {
    return player_system.desired_comp_level(component_id);
  }
  const auto held = static_cast<std::int32_t>(level);
  requests.send(protocol::ComponentLevelRequest{component_id, held});
  player_system.desired_comps.insert_or_assign(component_id, held);
  return held;
}

void World::clear_desired_components(RequestSink& requests) {
  requests.send(protocol::ComponentLevelRequest{0, -1});
  player_system.desired_comps.clear();
}

}  // namespace ostrel::client_model
