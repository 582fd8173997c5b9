// Sending the player module back to the server: the one part of the player system that
// makes requests.

#include <ostrel/client-model/character/player_system.hpp>
#include <ostrel/client-model/objects/request.hpp>

namespace ostrel::client_model {

bool PlayerSystem::send_module(RequestSink& requests) const {
  std::optional<protocol::PlayerModule> packed = client_packed_module();
  if (!packed) {
    return false;
  }
  requests.send(Request{protocol::CharacterCharacterOptionsEvent{std::move(*packed)}});
  return true;
}

bool PlayerSystem::use_time_save(RequestSink& requests, ServerTime now) {
  if (!dirty_since || !(now.value > dirty_since->value + kModuleSaveDelaySeconds)) {
    return false;
  }
  dirty_since.reset();
  return send_module(requests);
}

bool PlayerSystem::save_to_server(RequestSink& requests, bool force) {
  const bool dirty = dirty_since.has_value();
  dirty_since.reset();
  if (!dirty && !force) {
    return false;
  }
  return send_module(requests);
}

}  // namespace ostrel::client_model
