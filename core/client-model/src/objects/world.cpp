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
  if (objects.player) {
    return false;
  }
  objects.player = id;
  if (Weenie* w = objects.weenie_mut(id); w != nullptr && !w->qualities) {
    w->qualities = Qualities{};
  }
  install_player_desc();
  return true;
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
