#pragma once

// A world with the player in it: the player's id and oid(), which the inventory builder uses
// too, the usual monster's id, and one-line additions of a plain weenie, the player and a
// monster, for the combat, spell, property, stream and range check tests.

#include <cstdint>
#include <string>
#include <utility>

#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {
namespace {

// The player's id as the server numbers it, and as an object id.
constexpr std::uint32_t kPlayer = 0x50000001;
constexpr ObjectId kMe{kPlayer};
// The monster most tests fight or target.
constexpr ObjectId kDrudge{0x80000010};

inline ObjectId oid(std::uint32_t v) {
  return ObjectId{v};
}

// A weenie with a name and an object type (0: none), put into the world's tables.
inline Weenie& add_weenie(World& world, ObjectId id, std::string name, std::uint32_t obj_type = 0) {
  Weenie w;
  w.id = id;
  w.pwd.name = std::move(name);
  w.pwd.obj_type = obj_type;
  world.objects.tables.weenies.insert(id, w);
  return *world.objects.weenie_mut(id);
}

// Whether the player holds qualities: the world gives a player whose object it already holds
// an empty set, and one whose object arrives after the id none until a description comes.
enum class PlayerQualities { Empty, Absent };

// The player ("Me", a creature with the player bit), known to the world as the player.
inline Weenie& add_player(World& world, PlayerQualities qualities = PlayerQualities::Empty) {
  add_weenie(world, kMe, "Me", 0x10).pwd.bitfield = 0x8;
  world.set_player(kMe);
  Weenie& me = *world.objects.weenie_mut(kMe);
  if (qualities == PlayerQualities::Absent) {
    me.qualities.reset();
  }
  return me;
}

// A monster: a creature with the attackable bit.
inline Weenie& add_monster(World& world, ObjectId id, std::string name) {
  Weenie& w = add_weenie(world, id, std::move(name), 0x10);
  w.pwd.bitfield = 0x10;
  return w;
}

}  // namespace
}  // namespace ostrel::client_model
