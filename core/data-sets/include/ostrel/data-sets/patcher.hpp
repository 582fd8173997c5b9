#pragma once

// The data patcher of the world the configuration connects to, over that world's overlay
// folder.

#include <ostrel/client-config/config.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/data-sets/ddd.hpp>

namespace ostrel::data_sets::world_overlay {

// A patcher over the configuration's overlay folder (none when it keeps no folder), kept for
// the world that "world.txt" names under the per-server root, with the player's blocklist.
DddPatcher patcher(const dat::RetailDatStore& store, const client_config::Config& config,
                   UnixClock clock = system_unix_seconds);

}  // namespace ostrel::data_sets::world_overlay
