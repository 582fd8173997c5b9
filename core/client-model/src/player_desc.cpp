#include <ostrel/client-model/world.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::uint32_t kCoinValueProperty = 20;

}  // namespace

const Qualities* World::player_qualities() const {
  if (!player) {
    return nullptr;
  }
  const Weenie* me = weenie(*player);
  if (me == nullptr || !me->qualities) {
    return nullptr;
  }
  return &*me->qualities;
}

Qualities* World::player_qualities_mut() {
  if (!player) {
    return nullptr;
  }
  Weenie* me = weenie_mut(*player);
  if (me == nullptr || !me->qualities) {
    return nullptr;
  }
  return &*me->qualities;
}

std::size_t World::apply_player_desc_qualities(const protocol::KcQualities& payload, double now) {
  Qualities description;
  description.apply_kc_qualities(payload, now);
  player_desc = std::move(description);
  install_player_desc();
  return player_desc->dids ? player_desc->dids->size() : 0;
}

void World::install_player_desc() {
  if (!player || !player_desc) {
    return;
  }
  Weenie* me = weenie_mut(*player);
  if (me == nullptr) {
    return;
  }
  // The weenie gets its own copy: property updates change it, while the description stays
  // as the server last sent it for the next time the player's object is made.
  me->qualities = *player_desc;
  shop.total_value = me->qualities->int_property(kCoinValueProperty).value_or(0);
}

void World::release_player_desc() {
  player_desc.reset();
  if (player) {
    if (Weenie* me = weenie_mut(*player)) {
      me->qualities.reset();
    }
  }
}

}  // namespace ostrel::client_model
