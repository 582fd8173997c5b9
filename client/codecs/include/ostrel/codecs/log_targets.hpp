#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::codecs::log_targets {

inline constexpr primitives::log::Target kCodecs{"ostrel::codecs"};

}  // namespace ostrel::codecs::log_targets
