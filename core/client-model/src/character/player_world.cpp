// The player system as the interface reaches it through the World: the player module from
// the player description, character option changes with the requests that go at once, and
// the training requests, which read the player's qualities.

#include <ostrel/client-model/character/advancement.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

std::array<OptionSideEffect, 4> World::install_player_module(const protocol::PlayerModule& module) {
  return player_system.apply_player_module(module);
}

OptionChange World::set_player_option(RequestSink& requests, std::uint32_t option, bool on,
                                      ServerTime now) {
  OptionChange change = player_system.set_option(option, on, now);
  for (const auto& [number, value] : change.immediate) {
    requests.send(protocol::CharacterPlayerOptionChangedEvent{number, value ? 1U : 0U});
  }
  return change;
}

bool World::train_skill(RequestSink& requests, std::uint32_t skill_id, std::uint32_t xp_spent) {
  return send_train_skill(player_qualities(), requests, skill_id, xp_spent);
}

bool World::train_skill_advancement_class(RequestSink& requests, std::uint32_t skill_id,
                                          std::uint32_t credits_spent) {
  return send_train_skill_advancement_class(player_qualities(), requests, skill_id, credits_spent);
}

void World::train_attribute(RequestSink& requests, std::uint32_t attribute_id,
                            std::uint32_t xp_spent) {
  send_train_attribute(requests, attribute_id, xp_spent);
}

void World::train_attribute_2nd(RequestSink& requests, std::uint32_t vital_id,
                                std::uint32_t xp_spent) {
  send_train_attribute_2nd(requests, vital_id, xp_spent);
}

}  // namespace ostrel::client_model
