// The terrain rules against the independent model in tools/terrain_reference.py, bit for bit:
// the split hash, the road zones, the water kinds, the ground plan of every combination of
// four corner types from a small set, the palette-shift choice, the mesh at every detail with
// its stitching, and the scenery placed over seeded random terrain.

#include <ostrel/terrain/ground_plan.hpp>
#include <ostrel/terrain/land.hpp>
#include <ostrel/terrain/scenery.hpp>

#include "golden_world.hpp"
#include "terrain_fixtures.hpp"

#include <gtest/gtest.h>

#include <span>

namespace ostrel::terrain {
namespace {

using test::bits_of;
using test::frame_of;
using test::from_bits;
using test::merge_of;
using test::pal_shift_of;
using test::SceneryWorld;
using test::table_of;
namespace golden = test::golden;

TEST(Reference, SplitOfEveryCellAgrees) {
  for (const auto& c : golden::kSplitCases) {
    EXPECT_EQ(sw_to_ne_cut(c.x, c.y), c.cut) << c.x << ", " << c.y;
  }
}

TEST(Reference, RoadZonesAgreeForEveryCornerMix) {
  for (const auto& c : golden::kRoadCases) {
    EXPECT_EQ(clear_of_road(c.roads, from_bits(c.lx), from_bits(c.ly)), c.keep)
        << "roads " << int{c.roads} << " at " << from_bits(c.lx) << ", " << from_bits(c.ly);
  }
}

TEST(Reference, WaterKindsAgree) {
  for (const auto& c : golden::kWaterCases) {
    const Water water = calc_water(std::span<const std::uint16_t, kCorners>(c.terrain));
    EXPECT_TRUE(std::equal(water.cells.begin(), water.cells.end(), std::begin(c.cells)));
    EXPECT_EQ(water.block, c.block);
  }
}

TEST(Reference, GroundPlansAgreeForEveryCornerTypeMix) {
  std::vector<assets::TexMerge> merges;
  for (const auto& f : golden::kMerges) {
    merges.push_back(merge_of(f));
  }
  for (const auto& c : golden::kPlanCases) {
    const GroundPlan plan = ground_plan(merges[static_cast<std::size_t>(c.merge)], c.key);
    SCOPED_TRACE(testing::Message() << "merge " << c.merge << " key 0x" << std::hex << c.key);
    ASSERT_EQ(plan.base.has_value(), c.has_base);
    if (c.has_base) {
      EXPECT_EQ(*plan.base, c.base);
    }
    ASSERT_EQ(plan.count, c.count);
    for (std::size_t k = 0; k < c.count; ++k) {
      const GroundOverlay expected{c.overlays[k].has_terrain, c.overlays[k].type, c.overlays[k].tex,
                                   c.overlays[k].rotation};
      EXPECT_EQ(plan.overlays()[k], expected) << "overlay " << k;
    }
  }
}

TEST(Reference, PaletteShiftChoicesAgree) {
  const assets::PalShift shift = pal_shift_of(golden::kPalShift);
  const assets::PalShift empty;
  for (std::size_t n = 0; n < std::size(golden::kSelectCases); ++n) {
    const auto& c = golden::kSelectCases[n];
    const assets::PalShift& record = golden::kSelectUsesTextures[n] ? shift : empty;
    const std::array<MergeKey, 4> keys{c.keys[0], c.keys[1], c.keys[2], c.keys[3]};
    const PaletteSelection chosen = select(record, keys, c.x, c.y);
    const PaletteSelection expected{
        c.texture,      c.road_map,
        c.key,          {c.palettes[0], c.palettes[1], c.palettes[2], c.palettes[3]},
        c.road_palette, c.rotation};
    EXPECT_EQ(chosen, expected) << "case " << n;
    std::vector<SubPalette> subs;
    for (const auto& row : c.sub_palettes) {
      subs.push_back(SubPalette{row.palette, {row.range.first, row.range.count}});
    }
    EXPECT_EQ(sub_palettes(record, chosen), subs) << "case " << n;
  }
}

TEST(Reference, MeshesAgreeAtEveryDetailAndStitching) {
  const assets::CellLandblock block =
      test::landblock(golden::kMeshRecordId >> 24, (golden::kMeshRecordId >> 16) & 0xFF,
                      golden::kMeshTerrain, golden::kMeshHeights);
  const HeightTable table = table_of(golden::kHeightTable);
  assets::Region merging;
  assets::Region shifting;
  shifting.land_surf.pal_shift = pal_shift_of(golden::kPalShift);
  for (const auto& c : golden::kMeshCases) {
    SCOPED_TRACE(testing::Message() << "stride " << int{c.stride} << " direction " << c.trans_dir
                                    << (c.pal_shift ? " palette shift" : ""));
    const LandblockMesh mesh = generate_landblock_with_table(
        block, c.pal_shift ? shifting : merging, table, golden::kMeshBlockX, golden::kMeshBlockY,
        c.stride, c.trans_dir);
    ASSERT_EQ(mesh.vertices.size(), c.z.size());
    for (std::size_t v = 0; v < c.z.size(); ++v) {
      EXPECT_EQ(bits_of(mesh.vertices[v].z), c.z[v]) << "vertex " << v;
    }
    ASSERT_EQ(mesh.split_ne.size(), c.split.size());
    for (std::size_t k = 0; k < c.split.size(); ++k) {
      EXPECT_EQ(mesh.split_ne[k], c.split[k]) << "cell " << k;
    }
    ASSERT_EQ(mesh.polygons.size(), c.polygons.size());
    for (std::size_t k = 0; k < c.polygons.size(); ++k) {
      const LandPolygon& p = mesh.polygons[k];
      const auto& e = c.polygons[k];
      EXPECT_EQ(p.vertices,
                (std::array<std::uint32_t, 3>{e.vertices[0], e.vertices[1], e.vertices[2]}))
          << "polygon " << k;
      EXPECT_EQ((std::array<std::uint32_t, 4>{bits_of(p.plane.normal.x), bits_of(p.plane.normal.y),
                                              bits_of(p.plane.normal.z), bits_of(p.plane.d)}),
                (std::array<std::uint32_t, 4>{e.plane[0], e.plane[1], e.plane[2], e.plane[3]}))
          << "polygon " << k;
      EXPECT_EQ(p.texture_corners,
                (std::array<std::uint8_t, 3>{e.corners[0], e.corners[1], e.corners[2]}))
          << "polygon " << k;
      EXPECT_EQ(p.uniform, e.uniform) << "polygon " << k;
      EXPECT_EQ(p.cell, k / 2);
    }
    ASSERT_EQ(mesh.merge_keys.size(), c.keys.size());
    for (std::size_t k = 0; k < c.keys.size(); ++k) {
      EXPECT_EQ(mesh.merge_keys[k], (CellTexture{c.keys[k].key, c.keys[k].rotation}))
          << "cell " << k;
    }
    EXPECT_TRUE(std::equal(mesh.cell_water.begin(), mesh.cell_water.end(), c.cell_water.begin(),
                           c.cell_water.end()));
    EXPECT_EQ(mesh.block_water, c.block_water);
    EXPECT_EQ(bits_of(mesh.z_max), c.z_max);
    EXPECT_EQ(bits_of(mesh.z_min), c.z_min);
    EXPECT_EQ(mesh.trans_dir, c.trans_dir);
  }
}

TEST(Reference, SceneryPlacementsAgreeOverRandomTerrain) {
  const SceneryWorld world;
  const HeightTable table = table_of(golden::kHeightTable);
  std::size_t total = 0;
  for (const auto& b : golden::kSceneryBlocks) {
    SCOPED_TRACE(testing::Message() << "block " << std::hex << b.bx << ", " << b.by);
    const assets::CellLandblock block = test::landblock(b.bx, b.by, b.terrain, b.height);
    const LandblockMesh mesh =
        generate_landblock_with_table(block, world.region, table, b.bx, b.by, 1, 0);
    const auto placed = generate_scenery(block, mesh, world.region, b.bx, b.by,
                                         world.lookups({b.buildings.begin(), b.buildings.end()}));
    ASSERT_EQ(placed.size(), b.placed.size());
    for (std::size_t k = 0; k < placed.size(); ++k) {
      const auto& e = b.placed[k];
      EXPECT_EQ(placed[k].corner, e.corner) << "placement " << k;
      EXPECT_EQ(placed[k].object_id.value, e.obj_id) << "placement " << k;
      EXPECT_EQ(test::frame_bits(placed[k].frame), test::frame_bits(frame_of(e.frame)))
          << "placement " << k;
      EXPECT_EQ(bits_of(placed[k].scale), e.scale) << "placement " << k;
      EXPECT_EQ(placed[k].cell_id, e.cell_id) << "placement " << k;
    }
    total += placed.size();
  }
  EXPECT_GT(total, 40U);
}

}  // namespace
}  // namespace ostrel::terrain
