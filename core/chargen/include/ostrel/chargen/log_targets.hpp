#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::chargen::log_targets {

inline constexpr primitives::log::Target kChargen{"ostrel::chargen"};

}  // namespace ostrel::chargen::log_targets
