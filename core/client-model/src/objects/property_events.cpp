// The server's property update and removal events, through the World: each object's
// qualities and the description fields that mirror a property, the appraisal cache, the
// vendor session's view of the player's coins and the player description's PK bits and
// monarch; and the served era's feature switches.

#include <ostrel/client-model/chat/era_chat.hpp>
#include <ostrel/client-model/objects/stat_mirror.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::uint32_t kPlayerKillerBit = 0x00000020;
constexpr std::uint32_t kFreePkBit = 0x00200000;
constexpr std::uint32_t kPkLiteBit = 0x02000000;

constexpr std::uint16_t kIntCurrentWieldedLocation = 10;
constexpr std::uint16_t kIntPlacement = 65;
constexpr std::uint16_t kIntItemCurMana = 107;
constexpr std::uint16_t kIntRemainingLifespan = 268;

// A change of these makes an appraisal the client holds out of date; the placement, mana
// and lifespan counters change too often and show nothing the appraisal is kept for.
bool is_appraisal_relevant(StatKey key) {
  switch (key.kind()) {
    case StatKind::Float:
    case StatKind::String:
    case StatKind::DataId:
    case StatKind::Bool:
    case StatKind::Int64:
      return true;
    case StatKind::Int: {
      const std::uint16_t id = key.id();
      return id != kIntCurrentWieldedLocation && id != kIntPlacement && id != kIntItemCurMana &&
             id != kIntRemainingLifespan;
    }
    default:
      return false;
  }
}

// Stores a received value with the world's installed vital formulas and quality filter.
bool store_received(const World& world, Qualities& qualities, StatKey key, const StatValue& value) {
  return qualities.set_received(key, value, world.vital_formulas ? &*world.vital_formulas : nullptr,
                                world.quality_filter ? &*world.quality_filter : nullptr);
}

// The vendor session's view of the player's coins follows the player's qualities.
void refresh_coin_total(World& world) {
  const Qualities* q = world.player_qualities();
  world.shop.total_value = q != nullptr ? q->inq_int(stat_key::kCoinValue.id()) : 0;
}

// Gives the weenie a sequence gate when it has none and asks it about the update.
bool passes_gate(Weenie& weenie, StatKey key, std::uint8_t sequence) {
  if (!weenie.stamper) {
    weenie.stamper = PropertySequenceGate{};
  }
  return weenie.stamper->update(key, sequence);
}

}  // namespace

bool World::apply_stat_update(ObjectId id, StatKey key, const StatValue& value,
                              std::uint8_t sequence, NoticeSink& notices) {
  const bool owned = objects.is_owned_by_player(id);
  Weenie* w = objects.weenie_mut(id);
  if (w == nullptr || !passes_gate(*w, key, sequence)) {
    return false;
  }
  if (w->qualities) {
    (void)store_received(*this, *w->qualities, key, value);
  }
  // The object the inventory request is about is treated as the player's: its placement
  // is the move event's to change, not a property update's.
  const bool locked = request_lock.held() && request_lock.object == id;
  const std::uint32_t mirrored = mirror_stat_update(
      *w, key, value, owned || locked ? MirrorOwner::Owned : MirrorOwner::Foreign);
  if ((mirrored & kMirrorLookChanged) != 0) {
    notices.emit(notice::ObjectChanged{id, 2});
  } else if ((mirrored & kMirrorWritten) != 0) {
    notices.emit(notice::ObjectChanged{id, 0});
  }
  if ((mirrored & kMirrorWritten) != 0) {
    (void)update_spell_component(id);
  }
  const bool is_player = objects.player && *objects.player == id;
  if (is_appraisal_relevant(key) && !is_player && appraisals.get(id) != nullptr) {
    appraisals.changed(id);
  }
  if (id.value != 0) {
    notices.emit(notice::PropertyUpdated{id, key.raw});
  }
  if (is_player && key == stat_key::kCoinValue) {
    refresh_coin_total(*this);
  }
  return true;
}

bool World::apply_stat_remove(ObjectId id, StatKey key, std::uint8_t sequence,
                              NoticeSink& notices) {
  Weenie* w = objects.weenie_mut(id);
  if (w == nullptr || !passes_gate(*w, key, sequence)) {
    return false;
  }
  if (w->qualities) {
    (void)w->qualities->remove(key);
  }
  if (id.value != 0) {
    notices.emit(notice::PropertyRemoved{id, key.raw});
  }
  if (objects.player && *objects.player == id && key == stat_key::kCoinValue) {
    refresh_coin_total(*this);
  }
  return true;
}

std::optional<Outcome> World::apply_player_quality_update(const QualityUpdate& update) {
  if (!objects.player || (update.object && *update.object != *objects.player)) {
    return std::nullopt;
  }
  Weenie* w = objects.weenie_mut(*objects.player);
  if (w == nullptr) {
    return std::nullopt;
  }
  if (!passes_gate(*w, update.key, update.sequence)) {
    return Outcome::Stale;
  }
  if (!w->qualities || !store_received(*this, *w->qualities, update.key, update.value)) {
    return Outcome::Unstorable;
  }
  if (update.key == stat_key::kPlayerKillerStatus) {
    if (const auto* status = std::get_if<stat_value::Int>(&update.value)) {
      std::uint32_t& bits = w->pwd.bitfield;
      bits &= ~(kPlayerKillerBit | kFreePkBit | kPkLiteBit);
      if (status->value == 64) {
        bits |= kPkLiteBit;
      } else if (status->value == 32) {
        bits |= kFreePkBit;
      } else if (status->value == 4) {
        bits |= kPlayerKillerBit;
      }
    }
  } else if (update.key == stat_key::kMonarch && !update.object) {
    if (const auto* monarch = std::get_if<stat_value::Iid>(&update.value)) {
      w->pwd.monarch = monarch->value;
    }
  } else if (update.key == stat_key::kCoinValue) {
    refresh_coin_total(*this);
  }
  return Outcome::Applied;
}

std::optional<Outcome> World::apply_player_quality_remove(const QualityRemoval& removal) {
  if (!objects.player || (removal.object && *removal.object != *objects.player)) {
    return std::nullopt;
  }
  Weenie* w = objects.weenie_mut(*objects.player);
  if (w == nullptr) {
    return std::nullopt;
  }
  if (!passes_gate(*w, removal.key, removal.sequence)) {
    return Outcome::Stale;
  }
  const bool removed = w->qualities && w->qualities->remove(removal.key);
  if (removal.key == stat_key::kCoinValue) {
    refresh_coin_total(*this);
  }
  return removed ? Outcome::Applied : Outcome::Unstorable;
}

bool World::apply_quality_update(const QualityUpdate& update, NoticeSink& notices) {
  if (update.object) {
    return apply_stat_update(*update.object, update.key, update.value, update.sequence, notices);
  }
  return apply_player_quality_update(update) == Outcome::Applied;
}

bool World::apply_quality_removal(const QualityRemoval& removal, NoticeSink& notices) {
  if (removal.object) {
    return apply_stat_remove(*removal.object, removal.key, removal.sequence, notices);
  }
  return apply_player_quality_remove(removal) == Outcome::Applied;
}

void World::set_era_features(const primitives::EraFeatures& features) {
  era_features = features;
  player_system.era_features = features;
  apply_era_to_chat(chat, features);
}

}  // namespace ostrel::client_model
