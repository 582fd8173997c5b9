#include <ostrel/client-model/objects/objects.hpp>

namespace ostrel::client_model {

bool Objects::is_owned_by_player(ObjectId id) const {
  if (!player || player->value == 0) {
    return false;
  }
  if (id == *player) {
    return true;
  }
  ObjectId current = id;
  for (int step = 0; step < kOwnershipDepth; ++step) {
    const Weenie* w = weenie(current);
    if (w == nullptr) {
      return false;
    }
    ObjectId owner;
    if (w->pwd.container_id && w->pwd.container_id->value != 0) {
      owner = *w->pwd.container_id;
    } else if (w->pwd.wielder_id && w->pwd.wielder_id->value != 0) {
      owner = *w->pwd.wielder_id;
    } else {
      return false;
    }
    if (owner == *player) {
      return true;
    }
    current = owner;
  }
  return false;
}

ObjectId Objects::top_owner(ObjectId id) const {
  ObjectId current = id;
  for (int step = 0; step < kOwnershipDepth; ++step) {
    const Weenie* w = weenie(current);
    if (w == nullptr) {
      break;
    }
    if (w->pwd.container_id && w->pwd.container_id->value != 0) {
      current = *w->pwd.container_id;
    } else if (w->pwd.wielder_id && w->pwd.wielder_id->value != 0) {
      current = *w->pwd.wielder_id;
    } else {
      break;
    }
  }
  return current;
}

}  // namespace ostrel::client_model
