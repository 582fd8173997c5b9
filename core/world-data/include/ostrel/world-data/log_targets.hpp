#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::world_data::log_targets {

// The land source: landblocks, interior cells and buildings read for the collision world.
inline constexpr primitives::log::Target kLandSource{"ostrel::world_data::land_source"};

}  // namespace ostrel::world_data::log_targets
