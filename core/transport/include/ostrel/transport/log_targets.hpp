#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::transport::log_targets {

// The flow of one connection.
inline constexpr primitives::log::Target kTransport{"ostrel::transport"};
// The packet layer's driver: connections, logins, referrals, refused datagrams.
inline constexpr primitives::log::Target kNet{"ostrel::transport::net"};
// The socket: binding and reading.
inline constexpr primitives::log::Target kSocket{"ostrel::transport::socket"};

}  // namespace ostrel::transport::log_targets
