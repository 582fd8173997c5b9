#pragma once

// The interface through which the collision world, the cell searches and the transitions read
// landblocks, interior cells and buildings. The world data implements it over the data files
// and provides the first six operations; the last five are hooks with defaults that a source
// keeps unless it hosts cells of its own. A source is read from the main thread and from the
// travel planner's thread, so an implementation guards its caches.

#include <ostrel/physics/cell.hpp>
#include <ostrel/physics/land.hpp>
#include <ostrel/physics/transition_state.hpp>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::physics {

using primitives::LandblockId;

struct Transition;

// The answer of the host_cell_list hook: none when it does not handle the search, else the
// search's result.
using HostCellListAnswer = std::optional<std::optional<Cell>>;

class LandSource {
 public:
  virtual ~LandSource() = default;

  // The collision record of a loaded landblock; asked only after landblock_resident.
  virtual std::shared_ptr<const LandblockCollision> landblock(LandblockId block) const = 0;
  // Whether the landblock's data is loaded; never triggers loading.
  virtual bool landblock_resident(LandblockId block) const = 0;
  // The region's 256 land heights (not called by the physics).
  virtual std::array<float, 256> height_table() const = 0;
  virtual std::shared_ptr<const EnvCellGeometry> env_cell(CellId cell) const = 0;
  // The interior cells of the building standing on that landcell.
  virtual std::vector<std::uint32_t> building_cells(CellId landcell) const = 0;
  virtual std::shared_ptr<const BuildingGeometry> building(CellId landcell) const = 0;

  virtual std::shared_ptr<const HostedCell> host_cell(CellId cell) const;
  virtual HostCellListAnswer host_cell_list(const Position& position,
                                            std::span<const Sphere> spheres, CellArray& cells,
                                            bool find_current, bool& interior_seen) const;
  // Extra object collisions for a transition; none by default.
  virtual std::optional<TransitionState> object_collisions(Transition& transition) const;
  virtual bool adjust_to_outside(CellId& cell, float& x, float& y) const;
  // Whether the hook added the outdoor cells itself.
  virtual bool add_outside_cells(const Position& position, std::span<const Sphere> spheres,
                                 CellArray& cells) const;
};

}  // namespace ostrel::physics
