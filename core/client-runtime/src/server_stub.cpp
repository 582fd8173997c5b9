#include <ostrel/client-runtime/server_stub.hpp>

namespace ostrel::client_runtime {

namespace {

bool holds_no_allegiance(const client_model::World& world) {
  const auto& tree = world.allegiance;
  return tree.data.empty() && !tree.monarch && tree.patrons.empty() && tree.vassals.empty();
}

}  // namespace

void ServerStub::answer(std::span<const client_model::Request> requests,
                        client_model::World& world) {
  if (!on) {
    return;
  }
  for (const auto& request : requests) {
    const auto* update = request.get<protocol::AllegianceUpdateRequest>();
    if (update == nullptr || update->on_off == 0 || !holds_no_allegiance(world)) {
      continue;
    }
    world.handle_allegiance_update(protocol::AllegianceUpdate{});
    ++answered;
  }
}

}  // namespace ostrel::client_runtime
