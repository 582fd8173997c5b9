#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::desktop::log_targets {

inline constexpr primitives::log::Target kDesktop{"ostrel::desktop"};
inline constexpr primitives::log::Target kFolders{"ostrel::desktop::folders"};
inline constexpr primitives::log::Target kLogging{"ostrel::desktop::logging"};

}  // namespace ostrel::desktop::log_targets
