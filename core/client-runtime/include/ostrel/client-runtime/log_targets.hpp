#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::client_runtime::log_targets {

inline constexpr primitives::log::Target kApp{"ostrel::client_runtime::app"};
inline constexpr primitives::log::Target kFrame{"ostrel::client_runtime::frame"};
inline constexpr primitives::log::Target kDisplay{"ostrel::client_runtime::display"};
// The frame's measurements, its reports and the command line's scripted inputs.
inline constexpr primitives::log::Target kDiagnostics{"ostrel::client_runtime::diagnostics"};
inline constexpr primitives::log::Target kShutdown{"ostrel::client_runtime::shutdown"};

}  // namespace ostrel::client_runtime::log_targets
