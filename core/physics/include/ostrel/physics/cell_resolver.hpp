#pragma once

// Which cells a body's spheres (or, for bodies whose parts carry trees, its parts' boxes)
// reach, found through the land source. Main thread only.

#include <ostrel/physics/cell.hpp>
#include <ostrel/physics/land_source.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::physics {

// The spheres of an object's cylinders (at most the first ten) at its frame and scale, or,
// without cylinders, its sorting sphere.
std::vector<Sphere> cylinder_spheres(std::span<const CylSphere> cylinders, const Sphere& sorting,
                                     const Frame& frame, float scale);

class CellResolver {
 public:
  explicit CellResolver(const LandSource& land) : land_(land) {}

  std::optional<Cell> get_visible(CellId id) const;

  std::optional<Cell> find_cell_list(const Position& position, std::span<const Sphere> spheres,
                                     CellArray& cells, bool find_current,
                                     bool& interior_seen) const;
  std::optional<Cell> find_bbox_cell_list(const Position& position,
                                          std::span<const PhysicsPart> parts,
                                          CellArray& cells) const;
  std::optional<Cell> find_static_cell_list(const Position& position, const SetupGeometry& setup,
                                            float scale, bool has_physics_bsp,
                                            std::optional<std::span<const Frame>> part_frames,
                                            CellArray& cells) const;
  void add_all_outside_cells(CellArray& cells, const Position& position,
                             std::span<const Sphere> spheres) const;
  void add_all_outside_cells_bbox(CellArray& cells, const Position& start,
                                  std::span<const PhysicsPart> parts) const;
  // Every landcell of the inclusive rectangle of global landcell coordinates.
  void add_cell_block(CellArray& cells, std::int64_t x_from, std::int64_t y_from, std::int64_t x_to,
                      std::int64_t y_to) const;
  // The cell, or one of an interior cell's visible cells, that holds the point (in the
  // coordinates of `cell`'s landblock).
  std::optional<Cell> find_visible_child_cell(const Cell& cell, const Vec3& point) const;

 private:
  // The host cell, else the interior cell, else the landcell of a resident landblock.
  std::optional<Cell> resolve(CellId id) const;
  void add_resolved(CellArray& cells, CellId id) const;

  const LandSource& land_;
};

}  // namespace ostrel::physics
