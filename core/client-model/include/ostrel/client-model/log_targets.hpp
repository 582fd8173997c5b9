#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::client_model::log_targets {

inline constexpr primitives::log::Target kClientModel{"ostrel::client_model"};
// The areas that log under a target of their own.
inline constexpr primitives::log::Target kInventory{"ostrel::client_model::inventory"};
inline constexpr primitives::log::Target kJournal{"ostrel::client_model::journal"};
inline constexpr primitives::log::Target kQuentar{"ostrel::client_model::quentar"};
inline constexpr primitives::log::Target kScript{"ostrel::client_model::script"};
inline constexpr primitives::log::Target kScroll{"ostrel::client_model::scroll"};

}  // namespace ostrel::client_model::log_targets
