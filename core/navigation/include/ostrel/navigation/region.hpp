#pragma once

// A walkable region: the model of one piece of the world on which routes are planned, either
// a rectangle of whole outdoor landblocks with the interiors of their buildings, or one
// connected set of interior cells of a single landblock. It is sampled on a square grid a
// quarter of a unit apart (a column (x, y) stands for the point (x, y) times the spacing, in
// units from the south-west corner of the base block) into standing places: floor nodes, a
// column's several floors above one another, and in an outdoor region one terrain place per
// column of the ground grid. Regions are made by start_outdoor and start_interior
// (finishing.hpp) and finished in slices; a finished region changes only in its id and its
// exclusion marks. Built and read on the travel planner's thread only.

#include <ostrel/navigation/agent.hpp>
#include <ostrel/navigation/grid.hpp>
#include <ostrel/navigation/solids.hpp>
#include <ostrel/physics/land.hpp>
#include <ostrel/physics/land_source.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/position.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ostrel::navigation {

using primitives::CellId;
using primitives::DataId;
using primitives::LandblockId;
using primitives::Position;

// A standing place: high bit clear, an index into the nodes; high bit set, a terrain place
// whose low 31 bits are gx + width * gy in the ground grid.
using PlaceId = std::uint32_t;
inline constexpr PlaceId kTerrainPlace = 0x80000000U;

constexpr bool is_terrain_place(PlaceId place) {
  return (place & kTerrainPlace) != 0;
}

inline constexpr float kLandblockSide = 192.0F;
inline constexpr float kOutdoorCellSide = 24.0F;
// Extra clearance around a solid when it is bucketed.
inline constexpr float kBucketExtra = 0.05F;

// One standing spot on a floor.
struct FloorNode {
  enum Flag : std::uint8_t {
    CLEAR = 1,
    // Walls, building shells or a low ceiling.
    BLOCKED = 2,
    // Only objects are in the way.
    OBJECT_BLOCKED = 4,
    // Left out for now (a local exclusion).
    EXCLUDED = 8,
  };

  float z = 0.0F;
  std::int32_t patch = -1;
  // 0x7FFF when the column lies outside the 16-bit range.
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t slot = 0;
  std::uint8_t flags = 0;

  // Clear and not excluded.
  bool usable() const { return (flags & 9) == 1; }

  friend bool operator==(const FloorNode&, const FloorNode&) = default;
};

// The offsets of one 16 x 16 chunk: column i's nodes are base + offsets[i] up to base +
// offsets[i + 1].
struct Tile {
  std::array<std::uint16_t, 257> offsets{};
  std::uint32_t base = 0;

  friend bool operator==(const Tile&, const Tile&) = default;
};

// The nodes of a column, by chunks of 16 x 16 columns.
struct Columns {
  static constexpr std::uint32_t kNoChunk = 0xFFFFFFFFU;

  std::vector<std::uint32_t> chunk_of;
  std::vector<Tile> chunks;
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  // The node index range of the column; empty when it has none.
  std::pair<std::uint32_t, std::uint32_t> range(std::int32_t x, std::int32_t y) const;

  friend bool operator==(const Columns&, const Columns&) = default;
};

using BlockMap = GridMap<std::shared_ptr<const physics::LandblockCollision>>;

// Bit n is bit n mod 64 of word n / 64; an index beyond the words reads clear.
struct Bits {
  std::vector<std::uint64_t> words;

  bool test(std::uint64_t n) const {
    return n / 64 < words.size() && ((words[n / 64] >> (n % 64)) & 1U) != 0;
  }
  void set(std::uint64_t n) {
    if (n / 64 < words.size()) {
      words[n / 64] |= std::uint64_t{1} << (n % 64);
    }
  }

  friend bool operator==(const Bits&, const Bits&) = default;
};

// The terrain grid of an outdoor region.
struct Ground {
  Bits walkable;
  // Free of walls, but an object is in the way.
  Bits object_blocked;
  // Walkable, under deep water.
  Bits deep;
  std::set<std::uint32_t> excluded;
  // The terrain's height under every column (0 where no terrain lies), by 16 x 16 tiles of the
  // grid, row by row of tiles: column (gx, gy) at 256 * tile + 16 * (gy % 16) + gx % 16. A grid
  // without them reads the heights from its blocks.
  std::vector<float> heights;
  BlockMap blocks;
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  // The grid index of a region column, when it lies in the grid.
  std::optional<std::uint32_t> index_of(std::int32_t x, std::int32_t y) const;
  // The kept height of grid column (gx, gy), when the heights hold it.
  const float* kept_height(std::uint32_t gx, std::uint32_t gy) const {
    const auto tiles_x = static_cast<std::uint64_t>((std::max(width, 0) + 15) / 16);
    const std::uint64_t at =
        256 * (tiles_x * (gy / 16) + gx / 16) + 16 * (gy % 16) + std::uint64_t{gx % 16};
    return at < heights.size() ? &heights[at] : nullptr;
  }

  friend bool operator==(const Ground&, const Ground&) = default;
};

// A rectangle of columns whose places may be crossed as one piece.
struct Patch {
  enum Kind : std::uint8_t { NODES = 0, TERRAIN = 1 };

  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint8_t kind = NODES;
  std::uint8_t deep = 0;

  friend bool operator==(const Patch&, const Patch&) = default;
};

struct StaticPlacement {
  DataId setup;
  // Landblock-local.
  primitives::Frame frame;
  float scale = 1.0F;
};

// What regions are built from: the land (any land source; the data files' one in the game),
// the collision view of a setup and the static objects of a landblock. The travel planner
// supplies the two functions.
struct LandNavSource {
  std::shared_ptr<const physics::LandSource> land;
  std::function<physics::SharedSetupGeometry(DataId)> setups;
  std::function<std::vector<StaticPlacement>(LandblockId)> statics;
};

struct TerrainSample {
  float z = 0.0F;
  float normal_z = 0.0F;
  float water_depth = 0.0F;
  // The full outdoor cell id.
  std::uint32_t cell = 0;
  bool all_water = false;
};

// A column's node index range and its terrain place when it lies in the ground grid.
struct ColumnSpan {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::optional<PlaceId> terrain;
};

// The counts a region keeps of its making.
struct RegionStats {
  // Gathered by the builder.
  std::uint64_t objects_seen = 0;
  std::uint64_t floor_polys = 0;
  std::uint64_t solids = 0;
  // Counted by the floor and node stages: levels sampled, columns merged into nodes.
  std::uint64_t floor_points = 0;
  std::uint64_t merged_columns = 0;
  // Counted by the ground stage.
  std::uint64_t ground_cells = 0;
  std::uint64_t ground_walkable = 0;
  std::uint64_t ground_steep = 0;
  std::uint64_t ground_water = 0;
  std::uint64_t ground_deep = 0;
  // Of the finished region.
  std::uint64_t landblocks = 0;
  std::uint64_t node_count = 0;
  std::uint64_t usable_nodes = 0;
  std::uint64_t object_blocked_nodes = 0;
  std::uint64_t patch_count = 0;

  friend bool operator==(const RegionStats&, const RegionStats&) = default;
};

// Usable node -> the places it may drop to from a ledge, at most four, in direction order.
using LedgeDrops = std::map<PlaceId, std::vector<PlaceId>>;

struct BlockRect {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;

  friend bool operator==(const BlockRect&, const BlockRect&) = default;
};

struct Region {
  std::vector<std::uint32_t> slot_cells;
  Columns columns;
  std::vector<FloorNode> nodes;
  std::vector<std::uint32_t> missing_cells;
  // Terrain patches first, tile by tile, then node patches.
  std::vector<Patch> patches;
  // Per ground tile its first terrain patch, and one final entry.
  std::vector<std::uint32_t> tile_patches;
  std::optional<Ground> ground;
  std::set<std::uint32_t> excluded_patches;
  std::pair<std::int32_t, std::int32_t> base_block;
  std::set<DataId> cells;
  float step_up = 0.6F;
  float step_down = 0.6F;
  std::uint64_t id = 0;
  std::optional<BlockRect> block_rect;
  float cell_size = 0.25F;
  float deep_factor = 1.0F;
  RegionStats stats;

  ColumnSpan column(std::int32_t x, std::int32_t y) const;
  std::tuple<std::int32_t, std::int32_t, float> column_and_z(PlaceId place) const;
  Vec3 node_point(PlaceId place) const;
  Position position(PlaceId place) const;
  Vec3 to_region(const Position& position) const;
  bool covers(CellId cell) const;
  bool is_clear(PlaceId place) const;
  std::optional<std::uint32_t> patch_of(PlaceId place) const;
  std::optional<PlaceId> patch_place(std::uint32_t patch, std::int32_t x, std::int32_t y) const;
  std::optional<PlaceId> nearest_place(const Position& position, float radius) const;
  std::optional<PlaceId> step_into(std::int32_t x, std::int32_t y, float z, float up,
                                   float down) const;
  std::vector<PlaceId> neighbours(PlaceId place) const;

  // Where a body can walk off a ledge and land on a lower standing place.
  LedgeDrops ledge_drops(const SolidIndex& solids, const Agent& agent) const;
  // Excludes every usable place within `radius` (horizontally) of the point whose height is
  // within 1.0 of it, and marks their patches; returns how many it excluded.
  std::size_t repair_around(const Vec3& point, float radius);
  // Lifts every exclusion; returns how many places it restored.
  std::size_t restore_repaired();

  // Every place of a column, nodes lowest first, then its terrain place (walkable or not).
  std::vector<PlaceId> column_places(std::int32_t x, std::int32_t y) const;
  // A place's height: a node's z, the terrain's height, 0 without terrain.
  float place_z(PlaceId place) const;

  friend bool operator==(const Region&, const Region&) = default;
};

// (x << 8) | y for 0 <= x, y < 255; none otherwise.
std::optional<LandblockId> block_id(std::int32_t x, std::int32_t y);

// The terrain under column (x, y) of a region whose base block is (bx0, by0), spacing s.
std::optional<TerrainSample> terrain_at(const BlockMap& blocks, std::int32_t bx0, std::int32_t by0,
                                        std::int32_t x, std::int32_t y, float s);

// A 16-bit column coordinate: 0x7FFF outside the range.
constexpr std::int16_t column_i16(std::int64_t v) {
  return v < -32768 || v > 32767 ? std::int16_t{0x7FFF} : static_cast<std::int16_t>(v);
}

}  // namespace ostrel::navigation
