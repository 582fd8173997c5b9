#pragma once

// The terrain mesh of one outdoor landblock, built exactly as the game's own client builds it:
// the 9 × 9 heights through the region's height table into vertices, two triangles per cell
// split by the game's hash, per-cell texture merge keys, water kinds, the block's vertical
// bounds and the stitching of a reduced-detail block to a coarser neighbour. Everything here is
// a pure function of its arguments, safe to call from any thread at once.
//
// Grid coordinates: the first index i runs along x (east), the second j along y (north); the
// block's south-west corner is its origin; a block is 192 units square, 8 × 8 cells of 24.

#include <ostrel/assets/region.hpp>
#include <ostrel/assets/world.hpp>
#include <ostrel/primitives/shape.hpp>
#include <ostrel/primitives/space.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ostrel::terrain {

using primitives::Plane;
using primitives::Vec3;

inline constexpr std::uint32_t kCellsPerBlock = 8;
inline constexpr std::uint32_t kCornersPerSide = 9;
inline constexpr std::uint32_t kCorners = 81;
inline constexpr std::uint32_t kCells = 64;
inline constexpr float kBlockLength = 192.0F;
inline constexpr float kCellLength = 24.0F;

// The terrain word of a grid corner (index x·9 + y): the road in bits 0–1, the terrain type in
// bits 2–6, the scene type in bits 11–15.
constexpr std::uint32_t road_of(std::uint16_t word) {
  return word & 0x3U;
}
constexpr std::uint32_t terrain_type_of(std::uint16_t word) {
  return (word >> 2) & 0x1FU;
}
constexpr std::uint32_t scene_type_of(std::uint16_t word) {
  return word >> 11;
}

// Terrain types 16 to 20 are water.
inline constexpr std::uint32_t kFirstWaterType = 16;
inline constexpr std::uint32_t kLastWaterType = 20;
constexpr bool is_water_type(std::uint32_t type) {
  return type >= kFirstWaterType && type <= kLastWaterType;
}

// 256 heights, indexed by a corner's height byte.
using HeightTable = std::array<float, assets::kLandHeights>;

// The region's heights copied in order into a zero-filled table, stopping at the first entry
// below 0, above 800 or not a number (the entries from there on stay 0), or after 256.
HeightTable height_table(const assets::Region& region);

// The game's split rule for the cell at global cell coordinates (x, y): true when its diagonal
// runs from the south-west to the north-east corner.
bool sw_to_ne_cut(std::uint32_t x, std::uint32_t y);

// A texture merge key: the terrain types of the key's corners 0–3 in bits 15–19, 10–14, 5–9
// and 0–4, their roads in bits 26–27, 24–25, 22–23 and 20–21, and one kind bit.
using MergeKey = std::uint32_t;
inline constexpr MergeKey kKeyKindFullDetail = 0x10000000;
inline constexpr MergeKey kKeyKindReduced = 0x40000000;

// The four keys of a cell, one per rotation r (the key's corner 0 is the cell's corner r, the
// cell's corners numbered 0 SW, 1 SE, 2 NE, 3 NW), and the uniform mark.
struct RotationKeys {
  std::array<MergeKey, 4> keys{};
  // 3 when all four corners have one terrain type and none has a road, else 0.
  std::uint8_t uniform = 0;
  friend bool operator==(const RotationKeys&, const RotationKeys&) = default;
};

inline constexpr std::uint8_t kUniformCell = 3;

// The words of the cell's corners SW, SE, NE, NW and the kind bit the keys carry.
RotationKeys cell_rotation_keys(const std::array<std::uint16_t, 4>& corners, MergeKey kind);

// The plane the triangle's vertices lie in; points p on it satisfy normal·p + d = 0.
struct LandTriangle {
  Plane plane;
  std::array<std::uint32_t, 3> vertices{};
  friend bool operator==(const LandTriangle&, const LandTriangle&) = default;
};

struct LandPolygon : LandTriangle {
  std::uint16_t cell = 0;  // i·n + j
  // Per vertex, the texture corner (0–3) it takes: corner k of the cell gets (k − rotation) mod 4.
  std::array<std::uint8_t, 3> texture_corners{};
  std::uint8_t uniform = 0;  // kUniformCell or 0
  friend bool operator==(const LandPolygon&, const LandPolygon&) = default;
};

// The ground texture chosen for a cell: its key and rotation (0–3).
struct CellTexture {
  MergeKey key = 0;
  std::uint8_t rotation = 0;
  friend bool operator==(const CellTexture&, const CellTexture&) = default;
};

// Water kinds of a cell and of a block.
inline constexpr std::uint8_t kNoWater = 0;
inline constexpr std::uint8_t kPartlyWater = 1;
inline constexpr std::uint8_t kAllWater = 2;

struct LandblockMesh {
  // (n+1)² positions; vertex (i, j) at index i·(n+1) + j.
  std::vector<Vec3> vertices;
  // Per cell (i, j) at index i·n + j: the diagonal runs south-west to north-east.
  std::vector<bool> split_ne;
  // Two per cell, in cell order.
  std::vector<LandPolygon> polygons;
  std::vector<CellTexture> merge_keys;
  // 64 kinds at full detail, empty otherwise.
  std::vector<std::uint8_t> cell_water;
  std::uint8_t block_water = kNoWater;
  std::uint32_t trans_dir = 0;
  float z_max = 0.0F;
  float z_min = 0.0F;
  std::uint16_t landblock = 0;  // x in the high byte, y in the low byte
  std::uint8_t cells_per_side = 8;
  std::uint8_t vertices_per_side = 9;
  friend bool operator==(const LandblockMesh&, const LandblockMesh&) = default;
};

// Cells per side for a vertex stride: 8 / stride for 1, 2, 4 and 8; 8 for any other.
std::uint32_t cells_for_stride(std::uint8_t stride);

// The mesh of one landblock at the detail the stride asks for, stitched along the edges
// `trans_dir` names (0 none, 1–8; see `trans_adjust`). Full detail is stride 1, direction 0.
// The split rule takes the cells' coordinates from `block_x` and `block_y`; the palette-shift
// choice of a region that shifts palettes takes them from the record's own id.
LandblockMesh generate_landblock_with_table(const assets::CellLandblock& landblock,
                                            const assets::Region& region, const HeightTable& table,
                                            std::uint32_t block_x, std::uint32_t block_y,
                                            std::uint8_t stride, std::uint32_t trans_dir);

// The (n+1)² vertices at n cells per side: vertex (i, j) at (step·i, step·j, table[h]) with h
// the height byte of grid corner (i·8/n, j·8/n).
std::vector<Vec3> land_vertices(const assets::CellLandblock& landblock, const HeightTable& table,
                                std::uint32_t cells);

// The plane through three points: the normalised cross product (p1 − p0) × (p2 − p0) worked in
// double precision and stored in single, (0, 0, 1) when the cross product has no length, and
// d = −(n·p0 + n·p1 + n·p2) / 3.
Plane make_plane_in(const Vec3& p0, const Vec3& p1, const Vec3& p2);

// Every polygon's plane made again from its current vertices.
void adj_planes(LandblockMesh& mesh);

// The water kind of every cell (64, cell order) and of the block, from the 81 terrain words.
struct Water {
  std::array<std::uint8_t, kCells> cells{};
  std::uint8_t block = kNoWater;
  friend bool operator==(const Water&, const Water&) = default;
};
Water calc_water(std::span<const std::uint16_t, kCorners> terrain);

// Stitching to a coarser neighbour, for meshes of 2 to 7 cells per side and directions 1–8:
// the odd vertices of the named edges (1 north, 2 south, 3 east, 4 west, 5 north and west,
// 6 west and south, 7 north and east, 8 south and east) take the mean of their neighbours
// along the edge; at 4 cells per side and directions 1–4 two vertices of the opposite edge
// are lowered to the heights the full grid extrapolates there; then the planes are made again.
void trans_adjust(LandblockMesh& mesh, const assets::CellLandblock& landblock,
                  const HeightTable& table);

}  // namespace ostrel::terrain
