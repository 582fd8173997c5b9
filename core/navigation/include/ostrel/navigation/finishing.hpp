#pragma once

// Making a region in two halves. start_outdoor and start_interior gather, in one go, what the
// region is made of (floor polygons of buildings, cells and objects, the solids that block a
// body, the landblocks' terrain) through a Builder and hand it over as a Finishing. The
// Finishing turns it into a Region in five stages spread over as many calls as the caller
// likes: floors sampled on the grid, narrow gaps bridged and columns merged into nodes,
// clearance, the terrain cut into patches, the nodes cut into patches. Every call takes a
// work budget, charges what it does against it (never below 0) and keeps its stage and cursor
// in the record, so a call with any budget resumes exactly where the last one stopped and the
// region comes out the same whatever the budgets were.

#include <ostrel/navigation/region.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::navigation {

// A budget no region exhausts.
inline constexpr std::size_t kUnlimitedBudget = std::numeric_limits<std::size_t>::max();

struct FloorPoly {
  Poly poly;
  std::uint16_t slot = 0;
};

// One floor level of a column.
struct Level {
  float z = 0.0F;
  std::uint16_t slot = 0;
};

class Finishing;

// The raw material of one region.
class Builder {
 public:
  Builder(const LandNavSource& source, const Agent& agent,
          std::pair<std::int32_t, std::int32_t> base_block);

  // The owner slot of a cell; slots past 65535 all share 65535.
  std::uint16_t slot(std::uint32_t cell);
  // Breadth-first over the interior cells of the seeds' landblock, through their portals.
  std::vector<std::shared_ptr<const physics::EnvCellGeometry>> flood(
      std::span<const std::uint32_t> seeds);
  void add_cell(const physics::EnvCellGeometry& cell);
  void add_object(DataId setup, const primitives::Frame& frame, std::uint32_t cell, float scale);

  SolidIndex solids;
  std::vector<FloorPoly> floors;
  std::vector<std::uint32_t> slot_cells;
  std::map<std::uint32_t, std::uint16_t> slot_of;
  std::vector<std::uint32_t> missing_cells;
  std::set<DataId> cells;
  std::pair<std::int32_t, std::int32_t> base_block;
  const LandNavSource* source;
  Agent agent;
  std::uint32_t objects_seen = 0;

  // Hands the material over, in stage 0.
  Finishing finish(std::optional<BlockMap> blocks, std::optional<BlockRect> rect) &&;

 private:
  Vec3 block_offset(std::uint32_t cell) const;
};

// The outdoor region of a landblock rectangle (bounds included), or none when the rectangle is
// empty or no landblock of it loads.
std::optional<Finishing> start_outdoor(const LandNavSource& source, const BlockRect& rect,
                                       const Agent& agent);
// The interior region of a cell's connected set, or none when the cell does not load.
std::optional<Finishing> start_interior(const LandNavSource& source, std::uint32_t cell,
                                        const Agent& agent);

class Finishing {
 public:
  enum Stage : std::uint8_t { FLOORS = 0, NODES = 1, CLEARANCE = 2, TERRAIN = 3, PATCHES = 4 };

  // Does work until the budget is spent or the region is finished; returns the region once,
  // from the call in which the last stage ends. A budget of 0 does nothing.
  std::optional<Region> step(std::size_t& budget);
  // Whether the node stands alone in its column: no other usable node and no usable terrain
  // within the tolerance of its height.
  bool alone(std::size_t node, float tolerance) const;

  std::optional<BlockMap> blocks;
  SolidIndex solids;
  std::vector<FloorPoly> floor_polys;
  std::vector<std::uint32_t> slot_cells;
  std::set<DataId> cells;
  std::vector<std::uint32_t> missing_cells;
  GridMap<std::vector<Level>> levels;
  std::vector<FloorNode> nodes;
  std::optional<Columns> columns;
  std::optional<Ground> ground;
  std::vector<Patch> patches;
  std::vector<std::uint32_t> tile_patches;
  RegionStats stats;
  Agent agent;
  std::pair<std::int32_t, std::int32_t> base_block;
  std::optional<BlockRect> block_rect;
  std::size_t cursor = 0;
  std::uint8_t stage = FLOORS;

 private:
  // Each answers true when its stage ended.
  bool sample_floors(std::size_t& budget);
  void build_nodes(std::size_t& budget);
  bool clear_places(std::size_t& budget);
  bool ground_cells(std::size_t& budget);
  bool node_patches(std::size_t& budget);
  void narrow_gaps();
  void index_columns(std::span<const std::pair<GridKey, std::uint32_t>> counts);
  void make_ground();
  Region assemble();
  bool slot_is_interior(std::uint16_t slot) const;
  std::span<const FloorNode> column_nodes(std::int32_t x, std::int32_t y) const;
  std::pair<std::uint32_t, std::uint32_t> column_range(std::int32_t x, std::int32_t y) const;
  bool classify(Ground& ground, std::int32_t x, std::int32_t y, std::uint32_t index,
                std::span<const float> heights, float& terrain_z, bool& deep, bool& alone_here);
};

// Charges n units, never below 0.
inline void charge(std::size_t& budget, std::size_t n) {
  budget = budget > n ? budget - n : 0;
}

// Columns in storage order: (y >> 4, x >> 4, y, x) ascending.
bool storage_less(const GridKey& a, const GridKey& b);

}  // namespace ostrel::navigation
