#pragma once

// The interior cells of the other era that stand for the world's cell of the same id: the
// same place, shell and portals, and surfaces the other era's data can draw.

#include <ostrel/assets/geometry.hpp>
#include <ostrel/dat/container.hpp>
#include <ostrel/object-identity/get.hpp>
#include <ostrel/object-identity/index.hpp>
#include <ostrel/object-identity/pace.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

namespace ostrel::object_identity {

using primitives::DataId;

// Decoded environments of one era, an absent one remembered as none.
using EnvironmentCache = std::map<DataId, std::optional<assets::Environment>>;

// The cell numbers within a landblock that name interior cells.
inline constexpr std::uint32_t kFirstRoom = 0x0100;
inline constexpr std::uint32_t kLastRoom = 0xFFFD;
// Freeing decoded environments is paced too: one unit of work per this many.
inline constexpr std::size_t kReleasesPerTick = 256;

// The vertex positions of one cell structure of an environment, decoding the environment
// on first use.
std::optional<std::vector<primitives::Vec3>> room_vertices(const dat::DatFile& portal,
                                                           EnvironmentCache& cache,
                                                           DataId environment,
                                                           std::uint16_t cell_struct);

Paced<IdSet> rooms(const dat::DatFile& world_cells, const dat::DatFile& other_cells,
                   const dat::DatFile& world_portal, const dat::DatFile& other_portal, Pace& pace);

}  // namespace ostrel::object_identity
