// Portal storms: the server warns that an area is crowded, that a storm is coming, that it
// passed, or that it moved the player. Each writes its line into the chat scroll; the
// warnings also leave an effect intensity for the runtime to play.

#include <limits>

#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {
constexpr std::uint32_t kChatTypeSystem = 26;
constexpr std::uint32_t kChatTypeDefault = 0;
}  // namespace

void World::portal_storm_brewing(float level) {
  scroll.add_feedback_to_scroll("This area is getting too crowded - a Portal Storm is brewing.",
                                kChatTypeSystem, 0, ordinary_feedback());
  pending_portal_storm_scripts.push_back(0.0F);
  portal_storm_level = level;
}

void World::portal_storm_imminent(float level) {
  scroll.add_feedback_to_scroll("A Portal Storm is imminent - leave this crowded area!",
                                kChatTypeSystem, 0, ordinary_feedback());
  pending_portal_storm_scripts.push_back(1.0F);
  portal_storm_level = level;
}

void World::portal_storm_subsided() {
  scroll.add_feedback_to_scroll("The Portal Storm has subsided", kChatTypeSystem, 0,
                                ordinary_feedback());
  portal_storm_level = 0.0F;
}

void World::portal_storm_struck() {
  portal_storm_level = 0.0F;
  if (portal_storms_struck < std::numeric_limits<std::uint64_t>::max()) {
    ++portal_storms_struck;
  }
  scroll.add_feedback_to_scroll("The Portal Storm has teleported you away from the crowded area!\n",
                                kChatTypeDefault, 0, ordinary_feedback());
}

}  // namespace ostrel::client_model
