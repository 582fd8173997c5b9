#pragma once

// The data set's Region record: land definitions, game time, sky, sounds, scenes and
// terrain textures.

#include <ostrel/assets/region.hpp>
#include <ostrel/world-data/error.hpp>

#include <cstdint>

namespace ostrel::dat {
class RetailDatStore;
}

namespace ostrel::world_data::landblock {

// Read first; the later data sets keep their region here.
inline constexpr std::uint32_t kRegionId = 0x130F0000;
// Read when the first is missing.
inline constexpr std::uint32_t kFallbackRegionId = 0x13000000;

// The decoded Region. A missing record gives a Region error for the fallback id with the
// store's text; a record that does not decode, an error for the id read with the decoder's.
WorldResult<assets::Region> load_region(const dat::RetailDatStore& store);

}  // namespace ostrel::world_data::landblock
