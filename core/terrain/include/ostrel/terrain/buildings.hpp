#pragma once

// The cells of one landblock that hold a building, which callers use to keep scenery out of
// them. The building record is the caller's own; this set only keeps the first one per cell.

#include <cstdint>
#include <map>

namespace ostrel::terrain {

template <class Building>
class SortCells {
 public:
  // Inserts the building into the outdoor cell (1–64); false, with the set unchanged, when the
  // cell already holds one.
  bool add_building(std::uint16_t cell, const Building& building) {
    return cells_.try_emplace(cell, building).second;
  }

  bool has_building(std::uint16_t cell) const { return cells_.contains(cell); }

  // The building of a cell, or null.
  const Building* building(std::uint16_t cell) const {
    const auto found = cells_.find(cell);
    return found == cells_.end() ? nullptr : &found->second;
  }

  const std::map<std::uint16_t, Building>& cells() const { return cells_; }

 private:
  std::map<std::uint16_t, Building> cells_;
};

}  // namespace ostrel::terrain
