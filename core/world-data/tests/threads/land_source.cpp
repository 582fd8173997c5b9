#include <ostrel/world-data/env_cells.hpp>
#include <ostrel/world-data/land_source.hpp>

#include "cell_fixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ostrel::world_data {
namespace {

using primitives::CellId;
using primitives::LandblockId;
using test::Records;
using test::StoreFiles;

constexpr std::uint16_t kBlocks[] = {0x2020, 0x2021, 0x2120, 0x2121};

std::uint32_t prefix_of(std::uint16_t block) {
  return static_cast<std::uint32_t>(block) << 16;
}

// 30, 30 lies in outdoor cell 10.
constexpr std::uint32_t kBuildingCell = 10;

Records four_dungeon_blocks() {
  Records cells;
  for (const std::uint16_t block : kBlocks) {
    const std::vector<test::BuildingRecord> buildings{
        {test::kFloorMesh, test::frame_at(30, 30, 0), {0x0100, 0x0102}}};
    for (auto& [id, bytes] : test::dungeon_cells(block, 6, buildings)) {
      cells[id] = bytes;
    }
    cells[prefix_of(block) | 0xFFFF] = test::landblock_bytes(block, test::flat_heights(8), 1);
  }
  return cells;
}

struct Held {
  std::shared_ptr<const physics::LandblockCollision> landblock;
  std::shared_ptr<const physics::EnvCellGeometry> cell;
  std::shared_ptr<const physics::BuildingGeometry> building;
  std::uint16_t block = 0;
};

TEST(DatLandSourceThreads, ReadersKeepValidGeometryWhileTheMainThreadStreams) {
  StoreFiles files;
  const auto store = files.modern(test::dungeon_models(), four_dungeon_blocks());
  assets::Region region;
  region.land_defs.land_height_table.assign(256, 3.0F);
  const auto source = *DatLandSource::create(store, region);

  std::atomic<bool> started{false};
  std::atomic<bool> stop{false};
  std::vector<Held> held;
  int wrong = 0;
  std::thread reader([&] {
    std::uint64_t round = 0;
    while (!stop.load() || round < 4) {
      for (const std::uint16_t block : kBlocks) {
        const std::uint32_t prefix = prefix_of(block);
        Held h;
        h.block = block;
        h.landblock = source->landblock(LandblockId{block});
        h.cell = source->env_cell(CellId{prefix | 0x0100});
        h.building = source->building(CellId{prefix | kBuildingCell});
        const auto doors = source->building_cells(CellId{prefix | kBuildingCell});
        const auto height = source->ground_height(LandblockId{block}, 50, 60);
        source->landblock_resident(LandblockId{block});
        if (h.landblock == nullptr || h.landblock->block != block) {
          ++wrong;
        }
        if (!height || *height != 3.0F) {
          ++wrong;
        }
        if (!doors.empty() &&
            doors != std::vector<std::uint32_t>{prefix | 0x0100, prefix | 0x0102}) {
          ++wrong;
        }
        if (round % 16 == 0) {
          held.push_back(std::move(h));
        }
      }
      ++round;
      started.store(true);
    }
  });
  while (!started.load()) {
  }
  for (int round = 0; round < 150; ++round) {
    for (const std::uint16_t block : kBlocks) {
      source->load_block_cells(LandblockId{block});
    }
    for (const std::uint16_t block : kBlocks) {
      source->release_visible_cells(LandblockId{block});
    }
  }
  stop.store(true);
  reader.join();

  EXPECT_EQ(wrong, 0);
  ASSERT_FALSE(held.empty());
  // Everything handed out is whole after its entries are gone.
  for (const Held& h : held) {
    const std::uint32_t prefix = prefix_of(h.block);
    ASSERT_NE(h.landblock, nullptr);
    EXPECT_EQ(h.landblock->polygons.size(), 128U);
    if (h.cell) {
      EXPECT_EQ(h.cell->cell_id, prefix | 0x0100);
      EXPECT_EQ(h.cell->portals.size(), 3U);
    }
    if (h.building) {
      ASSERT_EQ(h.building->parts.size(), 1U);
      EXPECT_EQ(h.building->parts[0].cell.value, prefix | kBuildingCell);
      EXPECT_NE(h.building->parts[0].physics_bsp, nullptr);
    }
  }
  const CellLoadStats stats = source->cell_stats();
  EXPECT_EQ(stats.blocks, 150U * 4);
  EXPECT_EQ(stats.blocks_released, 150U * 4);
  EXPECT_EQ(stats.released, 150U * 4);
  EXPECT_EQ(source->resident_cells(), 0U);
}

TEST(DrawnTrunksThreads, ReadersSeeOneWholeTableOrNone) {
  DrawnTrunk thin;
  thin.bands[0] = TrunkBand{1, 1, 0.1F};
  DrawnTrunk thick;
  thick.bands[0] = TrunkBand{2, 2, 0.9F};
  auto first = std::make_shared<DrawnTrunks>(DrawnTrunks{{0x02000001, thin}});
  auto second = std::make_shared<DrawnTrunks>(DrawnTrunks{{0x02000001, thick}});
  std::atomic<bool> stop{false};
  std::atomic<bool> started{false};
  int wrong = 0;
  std::thread reader([&] {
    while (!stop.load()) {
      const auto trunk = drawn_trunk(0x02000001);
      if (trunk && *trunk != thin && *trunk != thick) {
        ++wrong;
      }
      started.store(true);
    }
  });
  while (!started.load()) {
  }
  for (int i = 0; i < 3000; ++i) {
    set_drawn_trunks(i % 3 == 0 ? first : (i % 3 == 1 ? second : nullptr));
  }
  stop.store(true);
  reader.join();
  set_drawn_trunks(nullptr);
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(drawn_trunk(0x02000001).has_value());
}

}  // namespace
}  // namespace ostrel::world_data
