#pragma once

// Whether an object's visual record is complete enough to build a physics object from: a
// single mesh, or a setup every part of which can be drawn.

#include <cstdint>
#include <optional>
#include <set>

namespace ostrel::dat {
class RetailDatStore;
}

namespace ostrel::world_data::physics_setup {

// The holding-location ids of the setup (empty for a single mesh), or none when the record
// is missing, does not decode, has no parts or has a part that does not initialise. An id
// whose top byte is 0 is read as the Setup with the same low bytes.
std::optional<std::set<std::uint32_t>> resolve(const dat::RetailDatStore& store, std::uint32_t id);

// Whether the mesh reads and decodes and, when it names a degrade table that decodes, that
// table's first level names a mesh that reads and decodes too.
bool part_initializes(const dat::RetailDatStore& store, std::uint32_t id);

}  // namespace ostrel::world_data::physics_setup
