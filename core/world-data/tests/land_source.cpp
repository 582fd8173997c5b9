#include <ostrel/world-data/land_source.hpp>
#include <ostrel/world-data/log_targets.hpp>

#include "cell_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel::world_data {
namespace {

using primitives::CellId;
using primitives::LandblockId;
using test::kBlock;
using test::kPrefix;
using test::Records;
using test::StoreFiles;

// Height index h stands for h / 2 units.
assets::Region region_with(std::vector<float> heights) {
  assets::Region region;
  region.land_defs.land_height_table = std::move(heights);
  return region;
}

std::vector<float> half_unit_heights(std::size_t count = 256) {
  std::vector<float> heights(count);
  for (std::size_t i = 0; i < count; ++i) {
    heights[i] = static_cast<float>(i) / 2.0F;
  }
  return heights;
}

std::shared_ptr<DatLandSource> source_over(DatLandSource::Store store) {
  auto source = DatLandSource::create(std::move(store), region_with(half_unit_heights()));
  EXPECT_TRUE(source.has_value());
  return source ? *source : nullptr;
}

std::uint32_t outdoor_cell(std::uint32_t prefix, float x, float y) {
  const auto gx = static_cast<std::uint32_t>(x / 24);
  const auto gy = static_cast<std::uint32_t>(y / 24);
  return prefix | (gx * 8 + gy + 1);
}

std::uint32_t landblock_record(std::uint16_t block) {
  return (static_cast<std::uint32_t>(block) << 16) | 0xFFFF;
}

TEST(DatLandSource, HeightTableMustHold256NumbersFrom0To800) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<float> heights;
    bool accepted;
  };
  auto with = [](std::size_t index, float value) {
    auto heights = half_unit_heights();
    heights[index] = value;
    return heights;
  };
  const Case cases[] = {
      {"256 entries", half_unit_heights(), true},
      {"more than 256, the rest unchecked",
       [] {
         auto h = half_unit_heights(300);
         h[280] = -5;
         return h;
       }(),
       true},
      {"255 entries", half_unit_heights(255), false},
      {"above 800", with(17, 800.5F), false},
      {"exactly 800 and 0", with(255, 800.0F), true},
      {"negative", with(3, -0.25F), false},
      {"not a number", with(200, nan), false},
  };
  StoreFiles files;
  const auto store = files.modern({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = DatLandSource::create(store, region_with(c.heights));
    ASSERT_EQ(source.has_value(), c.accepted);
    if (source) {
      EXPECT_EQ((*source)->height_table()[10], c.heights[10]);
      EXPECT_EQ((*source)->store(), store);
    } else {
      EXPECT_EQ(source.error().display(), "the region's land height table is not valid");
    }
  }
}

TEST(DatLandSource, MissingLandblockIsListedOnceAndRemembered) {
  StoreFiles files;
  Records cells;
  // Another block's payload under this block's id, and a payload one byte short.
  cells[landblock_record(0x2001)] = test::landblock_bytes(0x2002, test::flat_heights(0));
  auto short_payload = test::landblock_bytes(0x2003, test::flat_heights(0));
  short_payload.resize(short_payload.size() - 2);
  cells[landblock_record(0x2003)] = short_payload;
  const auto source = source_over(files.modern({}, cells));
  EXPECT_EQ(source->landblock(LandblockId{0x2000}), nullptr);
  EXPECT_EQ(source->landblock(LandblockId{0x2001}), nullptr);
  EXPECT_EQ(source->landblock(LandblockId{0x2003}), nullptr);
  EXPECT_EQ(source->take_missing(),
            (std::vector<data_sets::MissedRecord>{{kMissedLandblock, 0x2000FFFF}}));
  EXPECT_TRUE(source->take_missing().empty());
  // Remembered as absent: asking again reads nothing and lists nothing.
  EXPECT_EQ(source->landblock(LandblockId{0x2000}), nullptr);
  EXPECT_TRUE(source->take_missing().empty());
  EXPECT_EQ(source->cached_block_count(), 3U);
}

TEST(DatLandSource, MissedRecordsComeAscendingThroughTheInterface) {
  StoreFiles files;
  const auto source = source_over(files.modern({}));
  for (const std::uint16_t block : {0x3003, 0x1001, 0x2002}) {
    source->landblock(LandblockId{block});
  }
  data_sets::MissedRecords& missed = *source;
  EXPECT_EQ(missed.take_missing(), (std::vector<data_sets::MissedRecord>{
                                       {1, 0x1001FFFF}, {1, 0x2002FFFF}, {1, 0x3003FFFF}}));
}

TEST(DatLandSource, GroundHeightOverTheBlockAndAtItsEdges) {
  // 0x1010 slopes up with x (height byte 2 per corner column: 1 unit per 24), its east
  // neighbour 0x1110 is flat at byte 40, its north neighbour 0x1011 flat at byte 60;
  // 0x4040 is flat at byte 20; 0xFE10 is the easternmost column of blocks.
  std::array<std::uint8_t, 81> slope{};
  for (std::uint32_t i = 0; i < 9; ++i) {
    for (std::uint32_t k = 0; k < 9; ++k) {
      slope[i * 9 + k] = static_cast<std::uint8_t>(2 * i);
    }
  }
  Records cells;
  cells[landblock_record(0x1010)] = test::landblock_bytes(0x1010, slope);
  cells[landblock_record(0x1110)] = test::landblock_bytes(0x1110, test::flat_heights(40));
  cells[landblock_record(0x1011)] = test::landblock_bytes(0x1011, test::flat_heights(60));
  cells[landblock_record(0x4040)] = test::landblock_bytes(0x4040, test::flat_heights(20));
  cells[landblock_record(0xFE10)] = test::landblock_bytes(0xFE10, test::flat_heights(20));
  StoreFiles files;
  const auto source = source_over(files.modern({}, cells));
  struct Case {
    const char* name;
    std::uint16_t block;
    float x;
    float y;
    std::optional<float> height;
  };
  const Case cases[] = {
      {"unreadable block", 0x7777, 10, 10, std::nullopt},
      {"flat block", 0x4040, 100, 50, 10.0F},
      {"flat block's corner", 0x4040, 0, 0, 10.0F},
      {"slope inside", 0x1010, 60, 100, 60.0F / 24},
      {"slope at x 0", 0x1010, 0, 30, 0.0F},
      {"slope at y 0", 0x1010, 100, 0, 100.0F / 24},
      {"slope just inside the east edge", 0x1010, 191.5F, 40, 191.5F / 24},
      // On the east and north edges the point belongs to the neighbour.
      {"east edge", 0x1010, 192, 40, 20.0F},
      {"north edge", 0x1010, 100, 192, 30.0F},
      {"edge towards a missing block", 0x4040, 192, 10, std::nullopt},
      {"edge of the world", 0xFE10, 192, 10, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto height = source->ground_height(LandblockId{c.block}, c.x, c.y);
    ASSERT_EQ(height.has_value(), c.height.has_value());
    if (height) {
      EXPECT_NEAR(*height, *c.height, 1e-4F);
    }
  }
}

Records block_with_buildings() {
  const std::vector<test::BuildingRecord> buildings{
      {test::kFloorMesh, test::frame_at(30, 30, 0), {0x0100, 0x0102}},
      {test::kFloorMesh, test::frame_at(40, 45, 2), {0x0102, 0x0103}},  // the same outdoor cell
      {test::kSetupWithPlacement, test::frame_at(100, 100, 0), {0x0105}},
      {0x01000999, test::frame_at(150, 10, 0), {0x0106}},  // a mesh not in the store
  };
  Records cells = test::dungeon_cells(kBlock, 6, buildings);
  cells[landblock_record(kBlock)] = test::landblock_bytes(kBlock, test::flat_heights(8), 1);
  return cells;
}

TEST(DatLandSource, LoadsCellsAndBuildingsOnceUntilReleased) {
  StoreFiles files;
  const auto source = source_over(files.modern(test::dungeon_models(), block_with_buildings()));
  const LandblockId block{kBlock};
  primitives::log::Capture capture;
  source->load_block_cells(block);
  source->load_block_cells(block);
  EXPECT_TRUE(source->landblock_resident(block));
  EXPECT_EQ(source->cell_stats().blocks, 1U);
  EXPECT_EQ(source->cell_stats().loaded, 1U);
  EXPECT_EQ(source->resident_cells(), 1U);
  const auto cell = source->env_cell(CellId{kPrefix | 0x0100});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->portals.size(), 3U);
  EXPECT_EQ(source->env_cell(CellId{kPrefix | 0x0102}), nullptr);

  // Two buildings stand in outdoor cell 10: the first is registered, both give their doors.
  const CellId shared_cell{outdoor_cell(kPrefix, 30, 30)};
  ASSERT_EQ(shared_cell.value, outdoor_cell(kPrefix, 40, 45));
  const auto building = source->building(shared_cell);
  ASSERT_NE(building, nullptr);
  ASSERT_EQ(building->parts.size(), 1U);
  const physics::PhysicsPart& part = building->parts[0];
  EXPECT_EQ(part.frame, test::frame_at(30, 30, 0));
  EXPECT_EQ(part.cell, shared_cell);
  EXPECT_EQ(part.scale, 1.0F);
  ASSERT_NE(part.physics_bsp, nullptr);
  EXPECT_EQ(part.physics_bsp->polygons.size(), 1U);
  EXPECT_EQ(part.bound_box, (primitives::BBox{{0, 0, 0}, {2, 2, 0}}));
  EXPECT_EQ(part.drawing_sphere, (primitives::Sphere{{1, 1, 0}, 1.5F}));
  EXPECT_FALSE(part.first_degrade_mode.has_value());
  EXPECT_EQ(source->building_cells(shared_cell),
            (std::vector<std::uint32_t>{kPrefix | 0x0100, kPrefix | 0x0102, kPrefix | 0x0103}));

  // A Setup building is not registered and is named in a warning; its doors are kept.
  const CellId setup_cell{outdoor_cell(kPrefix, 100, 100)};
  EXPECT_EQ(source->building(setup_cell), nullptr);
  EXPECT_EQ(source->building_cells(setup_cell), std::vector<std::uint32_t>{kPrefix | 0x0105});
  EXPECT_EQ(capture.texts(log_targets::kLandSource),
            std::vector<std::string>{"landblock 1234 building 0x02000050 is not a GfxObj id, so "
                                     "its part 0 frame is not the identity; the shell is NOT "
                                     "registered while combining frames"});
  // A mesh that does not read gives no building.
  EXPECT_EQ(source->building(CellId{outdoor_cell(kPrefix, 150, 10)}), nullptr);
  EXPECT_EQ(source->building_cells(CellId{outdoor_cell(kPrefix, 150, 10)}),
            std::vector<std::uint32_t>{kPrefix | 0x0106});

  ASSERT_NE(source->landblock(block), nullptr);
  EXPECT_EQ(source->cached_block_count(), 1U);
  const ReleasedCells released = source->release_visible_cells(block);
  EXPECT_EQ(released, (ReleasedCells{1, 1}));
  EXPECT_FALSE(source->landblock_resident(block));
  EXPECT_EQ(source->env_cell(CellId{kPrefix | 0x0100}), nullptr);
  EXPECT_EQ(source->building(shared_cell), nullptr);
  EXPECT_TRUE(source->building_cells(shared_cell).empty());
  EXPECT_EQ(source->cached_block_count(), 0U);
  EXPECT_EQ(source->resident_cells(), 0U);
  // What was handed out stays valid.
  EXPECT_EQ(cell->cell_id, kPrefix | 0x0100);
  EXPECT_EQ(building->parts[0].frame, test::frame_at(30, 30, 0));
  const CellLoadStats after_release = source->cell_stats();
  EXPECT_EQ(after_release.released, 1U);
  EXPECT_EQ(after_release.blocks_released, 1U);

  source->load_block_cells(block);
  EXPECT_EQ(source->cell_stats().blocks, 2U);
  EXPECT_NE(source->env_cell(CellId{kPrefix | 0x0100}), nullptr);
  EXPECT_NE(source->building(shared_cell), nullptr);
}

TEST(DatLandSource, ABlockWithoutInfoStaysResidentWithoutBuildings) {
  StoreFiles files;
  Records cells;
  cells[landblock_record(0x0505)] = test::landblock_bytes(0x0505, test::flat_heights(0));
  const auto source = source_over(files.modern({}, cells));
  source->load_block_cells(LandblockId{0x0505});
  EXPECT_TRUE(source->landblock_resident(LandblockId{0x0505}));
  EXPECT_EQ(source->cell_stats(), CellLoadStats{});
  EXPECT_EQ(source->resident_cells(), 0U);
}

TEST(DatLandSource, ResupplyReadsTheListedBlocksFromTheNewStore) {
  Records old_cells;
  old_cells[landblock_record(0x0101)] = test::landblock_bytes(0x0101, test::flat_heights(10));
  old_cells[landblock_record(0x0202)] = test::landblock_bytes(0x0202, test::flat_heights(10));
  Records new_cells;
  new_cells[landblock_record(0x0101)] = test::landblock_bytes(0x0101, test::flat_heights(30));
  new_cells[landblock_record(0x0202)] = test::landblock_bytes(0x0202, test::flat_heights(30));
  StoreFiles files;
  const auto old_store = files.modern({}, old_cells);
  const auto new_store = files.modern({}, new_cells);
  const auto source = source_over(old_store);
  EXPECT_EQ(source->ground_height(LandblockId{0x0101}, 5, 5), 5.0F);
  EXPECT_EQ(source->ground_height(LandblockId{0x0202}, 5, 5), 5.0F);
  const std::vector<std::uint32_t> patched{0x0101FFFF};
  source->resupply(new_store, patched);
  EXPECT_EQ(source->store(), new_store);
  EXPECT_EQ(source->cached_block_count(), 1U);
  EXPECT_EQ(source->ground_height(LandblockId{0x0101}, 5, 5), 15.0F);
  EXPECT_EQ(source->ground_height(LandblockId{0x0202}, 5, 5), 5.0F);  // still the cached one
  source->forget_blocks(std::vector<std::uint32_t>{0x02020100});
  EXPECT_EQ(source->ground_height(LandblockId{0x0202}, 5, 5), 15.0F);
}

TEST(DatLandSource, KeepsTheDefaultHooksOfTheInterface) {
  StoreFiles files;
  const auto source = source_over(files.modern({}));
  EXPECT_EQ(source->host_cell(CellId{kPrefix | 0x0100}), nullptr);
  CellId cell{kPrefix | 1};
  float x = 200;
  float y = 10;
  EXPECT_TRUE(source->adjust_to_outside(cell, x, y));
  EXPECT_EQ(cell.value, 0x13340001U);
  EXPECT_EQ(x, 8.0F);
}

}  // namespace
}  // namespace ostrel::world_data
