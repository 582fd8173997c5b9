#pragma once

// The data-file sets: which layout a world plays, which folders hold its files, opening the
// store with its companions, checking that the files are a release the client knows, and
// laying the client's own layers and then the world's overlay over it. Main thread only:
// every call opens files synchronously.

#include <ostrel/client-config/config.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/data-sets/error.hpp>
#include <ostrel/data-sets/world_overlay.hpp>
#include <ostrel/primitives/asset.hpp>
#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace ostrel::data_sets::assets {

using primitives::ContainerEra;

// "client_portal.dat" in the folder is a regular file.
bool holds_modern_files(const std::filesystem::path& folder);
// "portal.dat" in the folder is a regular file.
bool holds_classic_files(const std::filesystem::path& folder);

// The world's overlay's layout, else --world-base, else the world's era's; none when none
// of them says.
std::optional<ContainerEra> world_set(const client_config::Config& config);

// The folder whose classic files are read: the configured classic folder when it holds
// them, else the data folder when it does, else none.
std::optional<std::filesystem::path> classic_set_dir(
    const std::filesystem::path& data_dir, const std::optional<std::filesystem::path>& classic_dir);

// The era of the files in the folder, read by the modern or the classic file names; the
// refusal names their iteration numbers.
DataSetResult<primitives::EraId> played_set(const std::filesystem::path& folder,
                                            ContainerEra names);

// The world's base files in the layout (or as the folders suggest), with the high-resolution
// container and the older portal as companions where the set has them, and the client's
// layers laid over.
DataSetResult<dat::RetailDatStore> open_world_files(
    const std::filesystem::path& data_dir, const std::optional<std::filesystem::path>& classic_dir,
    std::optional<ContainerEra> layout);

// The configured data files, or an empty store when no data folder is configured.
DataSetResult<dat::RetailDatStore> open_locked_store(const client_config::Config& config);

// The configured data files with the world's overlay laid over them.
DataSetResult<LaidStore> open_store_noting(const client_config::Config& config);

// The data id the files' id mapper lists for an enumeration and value.
std::optional<primitives::DataId> enum_did(const primitives::AssetSource& store,
                                           std::uint32_t enumeration, std::uint32_t value);

}  // namespace ostrel::data_sets::assets
