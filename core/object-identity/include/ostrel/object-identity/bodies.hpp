#pragma once

// Character bodies of the two eras paired slot by slot: for each body slot and world part,
// what the other era puts there (bare parts), and the same for hair styles.

#include <ostrel/dat/container.hpp>
#include <ostrel/object-identity/get.hpp>
#include <ostrel/object-identity/index.hpp>
#include <ostrel/object-identity/pace.hpp>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace ostrel::object_identity {

using primitives::DataId;

// One body slot: the part it shows and the texture changes laid on it, in order.
struct BodySlot {
  std::uint32_t part = 0;
  std::vector<TextureChange> changes;

  friend bool operator==(const BodySlot&, const BodySlot&) = default;
};

using Body = std::vector<BodySlot>;

// (heritage, sex) to the bare body its base description makes of its setup.
std::map<std::pair<std::uint32_t, std::uint32_t>, Body> bodies(const dat::DatFile& file);

std::map<PartKey, BarePart> bare_parts(const dat::DatFile& world, const dat::DatFile& other);

std::map<PartKey, std::vector<BarePart>> hair_styles(const dat::DatFile& world,
                                                     const dat::DatFile& other);

}  // namespace ostrel::object_identity
