#include <ostrel/client-net/net_link.hpp>

namespace ostrel::client_net {

bool take_connection_lost(SessionCore& session, transport::Net& net) {
  if (!net.connection_lost) {
    return false;
  }
  net.connection_lost = false;
  session.disconnect(DisconnectReason::of(DisconnectReason::Kind::ServerDied));
  return true;
}

void pass_world_requests(SessionCore& session, transport::Net& net) {
  const WorldRequests requests = session.take_world_requests();
  for (std::uint32_t i = 0; i < requests.exits; ++i) {
    net.exit_world_disconnect();
  }
  if (requests.entries > 0) {
    net.set_in_world(true);
  }
}

}  // namespace ostrel::client_net
