#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::data_sets::log_targets {

// Opening the data files and their client layers.
inline constexpr primitives::log::Target kAssets{"ostrel::data_sets::assets"};
// The world overlay folders.
inline constexpr primitives::log::Target kWorldOverlay{"ostrel::data_sets::world_overlay"};
// The server's data patches and the overlay manifest.
inline constexpr primitives::log::Target kDdd{"ostrel::data_sets::ddd"};

}  // namespace ostrel::data_sets::log_targets
