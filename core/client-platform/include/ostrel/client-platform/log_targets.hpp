#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::client_platform::log_targets {

inline constexpr primitives::log::Target kClock{"ostrel::client_platform::clock"};

}  // namespace ostrel::client_platform::log_targets
