#pragma once

// What the runtime's network link does between the session and the packet driver each
// frame: a connection the driver reports lost ends the session's flow with ServerDied,
// and the session's counted world exits and entries are passed on to the driver.

#include <ostrel/client-net/session.hpp>
#include <ostrel/transport/net.hpp>

namespace ostrel::client_net {

// In the network phase, after Net::process_connections. Whether the connection was lost.
bool take_connection_lost(SessionCore& session, transport::Net& net);

// In the packet phase: reads and zeroes the session's exit and entry counts.
void pass_world_requests(SessionCore& session, transport::Net& net);

}  // namespace ostrel::client_net
