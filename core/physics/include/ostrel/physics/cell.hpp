#pragma once

// The cells of the world as the collision sees them: outdoor landcells, interior cells and
// cells a land source hosts itself, and the growing list of the cells a body reaches.

#include <ostrel/physics/geometry.hpp>
#include <ostrel/physics/land.hpp>
#include <ostrel/physics/transition_state.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel::physics {

struct Transition;

// A cell a land source supplies through its host_cell hook, which answers its own point and
// shape tests. The positions it is given are in its landblock's coordinates.
class HostedCell {
 public:
  virtual ~HostedCell() = default;
  virtual bool is_interior() const = 0;
  virtual bool contains_point(const Vec3& point) const = 0;
  virtual bool sphere_inside(const Sphere& sphere) const = 0;
  virtual bool box_inside(const Vec3& box_min, const Vec3& box_max) const = 0;
  // The cell's own test of a move's spheres against its geometry; none by default.
  virtual TransitionState find_env_collisions(Transition& /*transition*/) const {
    return TransitionState::Ok;
  }
};

// One resolved cell.
struct Cell {
  enum class Kind : std::uint8_t { Land, Interior, Hosted };
  CellId id;
  Kind kind = Kind::Land;
  std::shared_ptr<const LandblockCollision> land;
  std::shared_ptr<const EnvCellGeometry> env;
  std::shared_ptr<const HostedCell> hosted;

  static Cell landcell(CellId id, std::shared_ptr<const LandblockCollision> land) {
    return Cell{id, Kind::Land, std::move(land), nullptr, nullptr};
  }
  static Cell interior(CellId id, std::shared_ptr<const EnvCellGeometry> env) {
    return Cell{id, Kind::Interior, nullptr, std::move(env), nullptr};
  }
  static Cell hosted_cell(CellId id, std::shared_ptr<const HostedCell> hosted) {
    return Cell{id, Kind::Hosted, nullptr, nullptr, std::move(hosted)};
  }
  // An interior cell, or a hosted one that says it is interior.
  bool is_interior() const {
    return kind == Kind::Interior || (kind == Kind::Hosted && hosted && hosted->is_interior());
  }

  // The outward normal of the landcell side a refused entry pushes back from; none for
  // interior and hosted cells.
  std::optional<Vec3> handle_move_restriction(const Position& position) const;
};

// A cell id with its cell, absent when the id is known but its data is not loaded.
struct CellInfo {
  std::optional<Cell> cell;
  CellId id;
};

struct CellArray {
  // No two entries share an id.
  std::vector<CellInfo> cells;
  // The outdoor cells around the object were already added.
  bool added_outside = false;
  // Prune to the current cell's visible cells at the end of a search.
  bool do_not_load = false;

  // Appends unless an entry with that id exists.
  void add_cell(CellId id, std::optional<Cell> cell);
  // Removes by moving the last entry into its place.
  void remove_cell(std::size_t index);
  bool contains(CellId id) const;
  void clear() {
    cells.clear();
    added_outside = false;
  }
};

}  // namespace ostrel::physics
