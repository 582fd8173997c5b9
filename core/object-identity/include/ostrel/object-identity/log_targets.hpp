#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::object_identity::log_targets {

// The index build, its cache files and its pinning to the world.
inline constexpr primitives::log::Target kObjectIdentity{"ostrel::object_identity"};

}  // namespace ostrel::object_identity::log_targets
