#pragma once

// Newell's face normal, shared by the mesh builder and the cell meshes.

#include <ostrel/assets/common.hpp>

#include <glm/vec3.hpp>

#include <cstdint>
#include <span>

namespace ostrel::engine {

// The face normal of a polygon's corners by Newell's method (not normalised); every id must
// lie within the vertices.
glm::vec3 newell_normal(std::span<const assets::SwVertex> vertices,
                        std::span<const std::uint16_t> ids);

}  // namespace ostrel::engine
