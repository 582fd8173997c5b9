#pragma once

// A land source over hand-made landblocks, interior cells and buildings, for the tests.

#include <ostrel/physics/land_source.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ostrel::physics::test {

// Height index h stands for h units.
inline std::array<float, 256> unit_height_table() {
  std::array<float, 256> t{};
  for (std::size_t i = 0; i < 256; ++i) {
    t[i] = static_cast<float>(i);
  }
  return t;
}

struct BlockInput {
  std::array<std::uint8_t, 81> heights{};
  std::array<std::uint16_t, 81> terrain{};
};

inline std::shared_ptr<const LandblockCollision> make_block(std::uint16_t id,
                                                            const BlockInput& input,
                                                            const std::array<float, 256>& table) {
  auto built = LandblockCollision::build(id, input.heights, input.terrain, false, 8, table);
  if (!built) {
    return nullptr;
  }
  return std::make_shared<const LandblockCollision>(std::move(*built));
}

inline std::shared_ptr<const LandblockCollision> flat_block(std::uint16_t id) {
  return make_block(id, BlockInput{}, unit_height_table());
}

class FakeLand : public LandSource {
 public:
  std::map<std::uint16_t, std::shared_ptr<const LandblockCollision>> blocks;
  std::map<std::uint32_t, std::shared_ptr<const EnvCellGeometry>> env_cells;
  std::map<std::uint32_t, std::vector<std::uint32_t>> cells_of_building;
  std::map<std::uint32_t, std::shared_ptr<const BuildingGeometry>> buildings;
  mutable int landblock_calls = 0;

  void add_block(std::shared_ptr<const LandblockCollision> block) {
    blocks[block->block] = std::move(block);
  }

  std::shared_ptr<const LandblockCollision> landblock(LandblockId block) const override {
    ++landblock_calls;
    const auto it = blocks.find(block.value);
    return it == blocks.end() ? nullptr : it->second;
  }
  bool landblock_resident(LandblockId block) const override { return blocks.contains(block.value); }
  std::array<float, 256> height_table() const override { return unit_height_table(); }
  std::shared_ptr<const EnvCellGeometry> env_cell(CellId cell) const override {
    const auto it = env_cells.find(cell.value);
    return it == env_cells.end() ? nullptr : it->second;
  }
  std::vector<std::uint32_t> building_cells(CellId landcell) const override {
    const auto it = cells_of_building.find(landcell.value);
    return it == cells_of_building.end() ? std::vector<std::uint32_t>{} : it->second;
  }
  std::shared_ptr<const BuildingGeometry> building(CellId landcell) const override {
    const auto it = buildings.find(landcell.value);
    return it == buildings.end() ? nullptr : it->second;
  }
};

}  // namespace ostrel::physics::test
