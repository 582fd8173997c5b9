#pragma once

// World palettes that the other era's container lacks, mapped onto the other era's palette
// that takes the same place in the character tables and in the palette sets both eras hold.

#include <ostrel/dat/container.hpp>
#include <ostrel/object-identity/get.hpp>
#include <ostrel/object-identity/index.hpp>
#include <ostrel/object-identity/pace.hpp>

#include <cstddef>

namespace ostrel::object_identity {

using primitives::DataId;

// The index of the other set's palette that stands for the world set's palette `index`,
// spreading `world_count` palettes evenly over `other_count` (first to first, last to last).
std::size_t spread_index(std::size_t index, std::size_t world_count, std::size_t other_count);

Paced<std::map<std::uint32_t, std::uint32_t>> palette_translations(const dat::DatFile& world,
                                                                   const dat::DatFile& other,
                                                                   Pace& pace);

}  // namespace ostrel::object_identity
