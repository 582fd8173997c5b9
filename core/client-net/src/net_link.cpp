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
  for (std::uint32_t i = 0; i < session.exit_world_requests; ++i) {
    net.exit_world_disconnect();
  }
  if (session.world_entry_requests > 0) {
    net.set_in_world(true);
  }
  session.exit_world_requests = 0;
  session.world_entry_requests = 0;
}

}  // namespace ostrel::client_net
