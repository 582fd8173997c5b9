#include <ostrel/client-model/objects/range_check_list.hpp>

#include <cmath>
#include <utility>

#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::uint32_t kUiHiddenBit = 0x80;
constexpr std::uint32_t kPlayerBit = 0x8;
constexpr std::uint32_t kVendorBit = 0x200;
constexpr std::uint32_t kCorpseBit = 0x2000;
constexpr std::uint32_t kLandmarkBits = 0x4000 | 0x40000 | 0x8000000;
constexpr std::uint32_t kLastAttackerProperty = 11;

using Candidate = std::pair<double, std::uint32_t>;

}  // namespace

ObjectId World::last_attacker() const {
  const Qualities* qualities = player_qualities();
  if (qualities == nullptr || !qualities->iids) {
    return ObjectId{0};
  }
  const auto it = qualities->iids->find(kLastAttackerProperty);
  return it == qualities->iids->end() ? ObjectId{0} : it->second;
}

bool World::select_last_attacker(std::optional<std::array<float, 2>> offset, NoticeSink& notices,
                                 float maximum_distance) {
  // Without the player's qualities there is no last attacker to go to.
  if (player_qualities() == nullptr) {
    return false;
  }
  const ObjectId attacker = last_attacker();
  if (attacker.value == 0 || !objects.tables.visible.contains(attacker)) {
    return true;
  }
  if (offset) {
    const double x = (*offset)[0];
    const double y = (*offset)[1];
    if (std::sqrt(x * x + y * y) < maximum_distance) {
      set_selected_object(attacker, SelectionForce::Unforced, notices);
    }
  }
  return true;
}

bool World::selection_type_rejects(std::int32_t kind, ObjectId id,
                                   const std::optional<SelectionPhysics>& physics) const {
  const Weenie* w = objects.weenie(id);
  if (w == nullptr) {
    return true;
  }
  const std::uint32_t bits = w->pwd.bitfield;
  const bool monster =
      w->has_phys_obj && w->pwd.radar_enum &&
      (*w->pwd.radar_enum == 2 || *w->pwd.radar_enum == 3 || *w->pwd.radar_enum == 4);
  const bool fellow = fellowship.is_fellow(id);
  const bool landmark = (bits & kLandmarkBits) != 0;
  const bool fighting =
      combat.combat_mode == CombatMode::Melee || combat.combat_mode == CombatMode::Missile;
  if (kind == 1) {
    if (w->pwd.wielder_id && w->pwd.wielder_id->value != 0) {
      return true;
    }
    if (!w->pwd.radar_enum || *w->pwd.radar_enum == 0) {
      return false;
    }
    return !landmark;
  }
  if (kind < 3) {
    if (!landmark && !monster) {
      return true;
    }
    if (!fighting) {
      return false;
    }
    if (!object_is_attackable(id) || fellow || (bits & kVendorBit) != 0) {
      return true;
    }
    return physics && physics->environment;
  }
  if (kind == 3) {
    if (!object_is_attackable(id)) {
      return true;
    }
    return fellow || !monster || (bits & kVendorBit) != 0;
  }
  if (kind == 4) {
    return !((bits & kPlayerBit) != 0 && monster);
  }
  return !((bits & kCorpseBit) != 0 && !opened_corpses.contains(id));
}

void World::select_next(bool closer, bool ignore_current, std::int32_t kind, bool skip_wielded,
                        const SelectionPhysicsLookup& physics, NoticeSink& notices,
                        float maximum_distance) {
  ObjectId current{0};
  if (selected && selected->value != 0) {
    current = *selected;
  } else if (prev_selected) {
    current = *prev_selected;
  }
  const std::optional<SelectionPhysics> current_physics = physics(current);

  Candidate bound{0.0, current.value};
  bool upward = true;
  if (current_physics && !ignore_current) {
    bound = {current_physics->score(), current.value};
    upward = !closer;
  } else if (closer) {
    bound = {0.0, current.value};
    upward = true;
  } else {
    bound = {kSelectionCycleLimit, current.value};
    upward = false;
  }

  std::optional<Candidate> best;
  for (ObjectId id : objects.tables.visible) {
    if (id.value == 0) {
      continue;
    }
    const Weenie* w = objects.weenie(id);
    if (w == nullptr) {
      continue;
    }
    const std::optional<SelectionPhysics> p = physics(id);
    if (!p || (w->pwd.bitfield & kUiHiddenBit) != 0) {
      continue;
    }
    const ObjectId wielder = w->pwd.wielder_id.value_or(ObjectId{0});
    if (skip_wielded && objects.player && wielder == *objects.player) {
      continue;
    }
    if (w->being_removed || selection_type_rejects(kind, id, p) || p->cloaked ||
        p->offset_length() > maximum_distance) {
      continue;
    }
    if ((!ignore_current && id == current) || (objects.player && id == *objects.player)) {
      continue;
    }
    const Candidate candidate{p->score(), id.value};
    if (upward) {
      if (candidate > bound && candidate.first < kSelectionCycleLimit &&
          (!best || candidate < *best)) {
        best = candidate;
      }
    } else if (candidate < bound && (!best || candidate > *best)) {
      best = candidate;
    }
  }
  if (best) {
    set_selected_object(ObjectId{best->second}, SelectionForce::Unforced, notices);
  }
}

bool World::register_book_range_check(ObjectId book, primitives::ServerTime now) {
  const Weenie* w = objects.weenie(book);
  if (w == nullptr || objects.is_owned_by_player(book)) {
    return false;
  }
  object_range_checks.add(RangeHandler::Book, book, w->pwd.use_radius.value_or(0.0F), true, false,
                          now);
  return true;
}

void World::unregister_book_range_checks() {
  object_range_checks.queue(RangeHandler::Book);
}

void World::register_slumlord_range_check(ObjectId slumlord, primitives::ServerTime now) {
  object_range_checks.add(RangeHandler::Slumlord, slumlord, kSlumlordRange, true, false, now);
}

void World::unregister_slumlord_range_checks() {
  object_range_checks.queue(RangeHandler::Slumlord);
}

void World::on_set_selected_item(std::optional<ObjectId> previous, std::optional<ObjectId> next,
                                 float selection_range, primitives::ServerTime now) {
  if (previous && previous->value != 0) {
    object_range_checks.queue(RangeHandler::Selection, *previous);
  }
  if (!next || next->value == 0 || objects.weenie(*next) == nullptr) {
    return;
  }
  // Held by (or being) the trade partner, the player, the opened ground container or the
  // open vendor: always within reach.
  std::vector<ObjectId> holders;
  if (trade.partner.value != 0) {
    holders.push_back(trade.partner);
  }
  if (objects.player) {
    holders.push_back(*objects.player);
  }
  if (ground_object && ground_object->value != 0) {
    holders.push_back(*ground_object);
  }
  if (shop.vendor_id && shop.vendor_id->value != 0) {
    holders.push_back(*shop.vendor_id);
  }
  bool held = false;
  ObjectId walk = *next;
  for (int step = 0; step <= Objects::kOwnershipDepth && !held; ++step) {
    for (ObjectId h : holders) {
      held = held || walk == h;
    }
    const Weenie* w = objects.weenie(walk);
    if (held || w == nullptr) {
      break;
    }
    if (w->pwd.container_id && w->pwd.container_id->value != 0) {
      walk = *w->pwd.container_id;
    } else if (w->pwd.wielder_id && w->pwd.wielder_id->value != 0) {
      walk = *w->pwd.wielder_id;
    } else {
      break;
    }
  }
  if (!held) {
    object_range_checks.add(RangeHandler::Selection, *next, selection_range, true, true, now);
  }
  viewcone_check_object_id = *next;
}

}  // namespace ostrel::client_model
