#pragma once

// The collision view of the game's models: a Setup (ids 0x02xxxxxx, many parts with spheres,
// cylinders and placement frames) or a single GfxObj (ids 0x01xxxxxx) becomes the physics'
// `SetupGeometry`, and a mesh's physics polygons and BSP become the physics' `BspTree`.
// Plain functions over a store and decoded records; nothing is kept between calls. Missing
// and undecodable records are not errors: they give empty results and move the caller's
// counters.

#include <ostrel/assets/common.hpp>
#include <ostrel/assets/geometry.hpp>
#include <ostrel/physics/geometry.hpp>
#include <ostrel/physics/land.hpp>
#include <ostrel/world-data/setup_stats.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::dat {
class RetailDatStore;
}

namespace ostrel::world_data {

using primitives::DataId;

// The placement key the static objects of the world are drawn at.
inline constexpr std::uint32_t kStaticPlacement = 0x65;

// The positions of the vertex ids that lie within the array, in order; ids beyond it are
// left out, so the list may be shorter than the ids.
std::vector<primitives::Vec3> vertex_positions(const assets::VertexArray& vertices,
                                               std::span<const std::uint16_t> ids);
// The same positions as one polygon's vertex list.
physics::VertexList polygon_vertices(const assets::VertexArray& vertices,
                                     std::span<const std::uint16_t> ids);

// One polygon per decoded polygon, in the decoded order (so that tree nodes can name them by
// position), each made from its vertex positions; a polygon that gives no plane stays in
// place, marked unusable.
std::vector<physics::Polygon> physics_polygons(const assets::VertexArray& vertices,
                                               const std::vector<assets::Polygon>& polygons);

// The box of the mesh's vertex positions; a NaN coordinate never replaces a number. All zeros
// without vertices.
primitives::BBox gfx_bound_box(const assets::GfxObj& gfxobj);

// The degrade mode of the first level of the mesh's degrade table; none without a table, when
// it does not read or decode, or when it lists no level.
std::optional<std::int32_t> first_degrade_mode(const dat::RetailDatStore& store,
                                               const assets::GfxObj& gfxobj);

// Spheres, cylinders and the scalar values of the Setup; no parts.
physics::SetupGeometry setup_geometry(const assets::Setup& setup);

// As setup_geometry, with one part per mesh at the requested placement (else placement 0,
// else no parts), cut at the placement's frame count.
physics::SetupGeometry setup_geometry_with_parts_at(const dat::RetailDatStore& store,
                                                    const assets::Setup& setup,
                                                    std::uint32_t placement, SetupPartStats& stats);

// A one-part geometry for a bare mesh; none when it does not read or decode.
std::optional<physics::SetupGeometry> simple_setup_geometry(const dat::RetailDatStore& store,
                                                            DataId gfxobj, SetupPartStats& stats);

// A GfxObj id (top byte 1) as a one-part geometry, anything else as a Setup with its parts at
// placement 0x65.
std::optional<physics::SetupGeometry> static_geometry(const dat::RetailDatStore& store,
                                                      DataId model, SetupPartStats& stats);

// None when the mesh has no physics tree or the tree has no nodes.
std::optional<physics::BspTree> gfxobj_physics_bsp(const assets::GfxObj& gfxobj,
                                                   SetupPartStats& stats);

// The decoded tree with the converted polygons; `polygon_ids[i]` is the decoded id of
// polygon i, and of two equal ids the later wins. A child reference that names no node, or
// that leads back to a node on its own path, is cut and counted in `stats`.
physics::BspTree convert_bsp(const assets::BspTree& tree, std::vector<physics::Polygon> polygons,
                             std::span<const std::int16_t> polygon_ids, SetupPartStats& stats);

// The decoded ids of the polygons, in order.
std::vector<std::int16_t> polygon_ids(const std::vector<assets::Polygon>& polygons);

}  // namespace ostrel::world_data
