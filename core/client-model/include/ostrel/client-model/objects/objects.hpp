#pragma once

// Objects: the slice of the world model that holds what the server has described of every
// object (the object tables and the physics setups) and which of them is the player, with
// the lookups and the ownership walks that features read objects through.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <variant>

#include <ostrel/client-model/objects/object_tables.hpp>

namespace ostrel::client_model {

// What is known of one physics setup.
struct PhysicsSetupFailed {
  bool operator==(const PhysicsSetupFailed&) const = default;
};
struct PhysicsSetupReady {
  std::set<std::uint32_t> holding_locations;
  bool operator==(const PhysicsSetupReady&) const = default;
};
using PhysicsSetupFacts = std::variant<PhysicsSetupFailed, PhysicsSetupReady>;

struct Objects {
  ObjectTables tables;
  std::map<std::uint32_t, PhysicsSetupFacts> physics_setups;
  std::optional<ObjectId> player;

  // How far up a chain of containers and wielders ownership is followed.
  static constexpr int kOwnershipDepth = 32;

  const Weenie* weenie(ObjectId id) const { return tables.weenies.get(id); }
  Weenie* weenie_mut(ObjectId id) { return tables.weenies.get_mut(id); }
  const PhysicsPresence* physics(ObjectId id) const { return tables.physics.get(id); }
  const ObjectInventory* inventory(ObjectId id) const { return tables.inventories.get(id); }

  // The id is the player or sits, through at most 32 containers or wielders, on the player.
  bool is_owned_by_player(ObjectId id) const;
  // The object reached by walking up containers, else wielders, at most 32 steps; the walk
  // stops at an unknown object.
  ObjectId top_owner(ObjectId id) const;
};

}  // namespace ostrel::client_model
