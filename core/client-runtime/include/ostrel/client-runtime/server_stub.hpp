#pragma once

// A switchable local stand-in that answers a server request when no server will. Off when the
// App is made and again whenever a session is prepared.

#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>

#include <cstdint>
#include <span>

namespace ostrel::client_runtime {

struct ServerStub {
  std::uint64_t answered = 0;
  bool on = false;

  // While on: an allegiance update request that asks for updates, made while the world holds
  // no allegiance at all, is answered with an empty allegiance profile, as the server would.
  void answer(std::span<const client_model::Request> requests, client_model::World& world);
};

}  // namespace ostrel::client_runtime
