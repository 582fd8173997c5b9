#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::dat::log_targets {

inline constexpr primitives::log::Target kDat{"ostrel::dat"};

}  // namespace ostrel::dat::log_targets
