#pragma once

// Outdoor scenery (trees, rocks, bushes) is not stored per placement in the game's data: every
// client makes it again from the landblock's terrain words, the region's scene tables and a
// fixed family of 32-bit wrap-around hashes, and must place exactly the objects the game's own
// client places, at the same spots, headings and scales. `generate_scenery` does this for one
// landblock with the caller's lookups for scenes, buildings and object shapes. Pure functions;
// the lookups are called on the caller's thread.

#include <ostrel/assets/region.hpp>
#include <ostrel/assets/world.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/shape.hpp>
#include <ostrel/terrain/land.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ostrel::terrain {

using primitives::DataId;
using primitives::Frame;
using primitives::Sphere;

struct PlacedScenery {
  std::uint64_t corner = 0;  // the grid corner x·9 + y that produced it
  DataId object_id;
  Frame frame;  // origin in block coordinates
  float scale = 1.0F;
  // Landblock x in bits 24–31, y in bits 16–23, the outdoor cell index 1–64 below.
  std::uint32_t cell_id = 0;
  friend bool operator==(const PlacedScenery&, const PlacedScenery&) = default;
};

// The footprint the caller knows for an object id, tested against the block's edges.
struct WithinBlockShape {
  std::vector<Sphere> spheres;
  Sphere bounding;
  // Test the bounding sphere before (instead of) the list.
  bool bounding_first = false;
  bool has_bounding = false;
  friend bool operator==(const WithinBlockShape&, const WithinBlockShape&) = default;
};

// The caller's lookups, called in this order for each candidate: the scene of an id (null:
// none), whether an outdoor cell (1–64) holds a building, the shape of an object id (null:
// none). A cached record costs the call nothing but its reference count.
struct SceneryLookups {
  std::function<std::shared_ptr<const assets::Scene>(DataId)> scene;
  std::function<bool(std::uint16_t)> building;
  std::function<std::shared_ptr<const WithinBlockShape>(DataId)> shape;
};

// The placed scenery of one landblock at block coordinates (block_x, block_y). Nothing for a
// mesh of fewer than 8 cells per side or a region without scene information; an object whose
// scale would not be a finite positive number is left out.
std::vector<PlacedScenery> generate_scenery(const assets::CellLandblock& landblock,
                                            const LandblockMesh& mesh, const assets::Region& region,
                                            std::uint32_t block_x, std::uint32_t block_y,
                                            const SceneryLookups& lookups);

// The outdoor cell index (1–64) of a block-local point: 8·cx + cy + 1 with cx = ⌊x/24⌋ and
// cy = ⌊y/24⌋ each clamped to 0–7; a NaN or a value beyond the 32-bit range counts as 0.
std::uint16_t outside_cell_index(float x, float y);

// The mesh polygon under the block-local point in the outdoor cell `cell` (1–64), or null.
// A point on an edge belongs to the first polygon of the cell.
const LandPolygon* find_terrain_poly(const LandblockMesh& mesh, std::uint16_t cell, float x,
                                     float y);

// Whether the shape, placed by the frame, stays inside the block.
bool within_block(const WithinBlockShape& shape, const Frame& frame);

// The roads at a cell's corners, as bits.
inline constexpr std::uint8_t kRoadSw = 1;
inline constexpr std::uint8_t kRoadSe = 2;
inline constexpr std::uint8_t kRoadNe = 4;
inline constexpr std::uint8_t kRoadNw = 8;

// Whether the cell-local point (lx, ly), each in [0, 24), lies clear of the roads at the
// cell's corners: the zone in which scenery may stand. The drawn ground keeps the rest of the
// cell at the game's height as road.
bool clear_of_road(std::uint8_t roads, float lx, float ly);

}  // namespace ostrel::terrain
