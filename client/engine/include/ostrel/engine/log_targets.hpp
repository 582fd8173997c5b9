#pragma once

// The log targets of the renderer: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::engine::log_targets {

inline constexpr primitives::log::Target kRender{"ostrel::engine::render"};

}  // namespace ostrel::engine::log_targets
