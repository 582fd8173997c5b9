#include <ostrel/client-model/objects/world.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

using primitives::RecordForm;
using primitives::write_form;

primitives::EraFeatures default_world_era_features() {
  primitives::EraFeatures features;
  for (std::size_t i = 0; i < primitives::kEraFeatureCount; ++i) {
    features.set_at(i, true);
  }
  features.spell_research = false;
  features.swear_xp_cost = false;
  features.creation_skill_bonus_as_experience = false;
  features.spell_charge = false;
  features.spell_economy = false;
  return features;
}

World::World() = default;

bool World::set_player(ObjectId id) {
  if (player) {
    return false;
  }
  player = id;
  if (Weenie* w = weenie_mut(id); w != nullptr && !w->qualities) {
    w->qualities = Qualities{};
  }
  install_player_desc();
  return true;
}

bool World::is_owned_by_player(ObjectId id) const {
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

void write_form(std::string& out, const Departure& departure) {
  if (const auto* used = std::get_if<DepartureUsed>(&departure)) {
    primitives::write_wrapped(out, "Used", used->id);
  } else {
    primitives::write_wrapped(out, "Cast", std::get<DepartureCast>(departure).spell);
  }
}

void write_form(std::string& out, const SelectedMeters& meters) {
  RecordForm(out, "SelectedMeters").field("health", meters.health).field("mana", meters.mana).end();
}

}  // namespace ostrel::client_model
