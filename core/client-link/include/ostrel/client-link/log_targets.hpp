#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::client_link::log_targets {

// The network link: the sign-in, its status and the 1999 connection's end.
inline constexpr primitives::log::Target kLink{"ostrel::client_link"};
// Requests that did not leave as their message.
inline constexpr primitives::log::Target kRequests{"ostrel::client_link::requests"};
// The bulk patch stream.
inline constexpr primitives::log::Target kBulkPatch{"ostrel::client_link::bulk_patch"};
// What a world publishes beside its status address, and its served art pack.
inline constexpr primitives::log::Target kPublished{"ostrel::client_link::published"};
// The weenie lists the admin window reads.
inline constexpr primitives::log::Target kWeenieList{"ostrel::client_link::weenie_list"};
// Every received datagram, when the trace is on.
inline constexpr primitives::log::Target kNetTrace = primitives::log::trace_targets::kNet;

}  // namespace ostrel::client_link::log_targets
