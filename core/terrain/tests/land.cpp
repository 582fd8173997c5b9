#include <ostrel/terrain/land.hpp>

#include "terrain_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel::terrain {
namespace {

using test::word;

// table[h] = h, so that a vertex's height names the byte it was read from.
HeightTable identity_table() {
  HeightTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<float>(i);
  }
  return table;
}

// Every corner's height byte is its own grid index.
assets::CellLandblock indexed_block() {
  return test::uniform_landblock(0x12, 0x34, word(0, 3),
                                 [](std::uint32_t i, std::uint32_t j) { return i * 9 + j; });
}

LandblockMesh mesh_of(const assets::CellLandblock& block, const HeightTable& table,
                      std::uint8_t stride, std::uint32_t trans_dir = 0,
                      const assets::Region& region = assets::Region{}) {
  return generate_landblock_with_table(block, region, table, block.id.value >> 24,
                                       (block.id.value >> 16) & 0xFF, stride, trans_dir);
}

TEST(LandblockMesh, StrideSetsTheCellsPerSideAndOthersFallBackToEight) {
  const struct {
    std::uint8_t stride;
    std::uint32_t cells;
  } cases[] = {{1, 8}, {2, 4}, {4, 2}, {8, 1}, {3, 8}, {5, 8}, {6, 8}, {7, 8}, {0, 8}};
  const auto block = indexed_block();
  for (const auto& c : cases) {
    const LandblockMesh mesh = mesh_of(block, identity_table(), c.stride);
    SCOPED_TRACE(int{c.stride});
    EXPECT_EQ(mesh.cells_per_side, c.cells);
    EXPECT_EQ(mesh.vertices_per_side, c.cells + 1);
    EXPECT_EQ(mesh.vertices.size(), (c.cells + 1) * (c.cells + 1));
    EXPECT_EQ(mesh.polygons.size(), 2 * c.cells * c.cells);
    EXPECT_EQ(mesh.split_ne.size(), c.cells * c.cells);
    EXPECT_EQ(mesh.merge_keys.size(), c.cells * c.cells);
    EXPECT_EQ(mesh.cell_water.size(), c.cells == 8 ? 64U : 0U);
    // The far corner is always the grid's far corner, 192 units out.
    EXPECT_EQ(mesh.vertices.back(), (Vec3{192.0F, 192.0F, 80.0F}));
  }
}

TEST(LandblockMesh, ReducedDetailReadsTheBytesUnderItsVertices) {
  const auto block = indexed_block();
  const LandblockMesh mesh = mesh_of(block, identity_table(), 2);
  // Vertex (1, 0) is index 1·5 + 0 and stands over grid corner (2, 0), byte 18.
  EXPECT_EQ(mesh.vertices[5], (Vec3{48.0F, 0.0F, 18.0F}));
  EXPECT_EQ(mesh.vertices[1], (Vec3{0.0F, 48.0F, 2.0F}));
  EXPECT_EQ(mesh.vertices[12], (Vec3{96.0F, 96.0F, 40.0F}));
}

TEST(LandblockMesh, TheIdNamesTheBlockItWasBuiltFor) {
  const auto block = indexed_block();
  const auto mesh =
      generate_landblock_with_table(block, assets::Region{}, identity_table(), 0xA9, 0xB4, 1, 0);
  EXPECT_EQ(mesh.landblock, 0xA9B4);
}

TEST(HeightTable, StopsAtTheFirstEntryOutOfRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::size_t bad_at;
    float bad;
  } cases[] = {{10, 900.0F}, {3, -0.5F}, {200, nan}, {0, 800.5F}};
  for (const auto& c : cases) {
    assets::Region region = test::region_with_table();
    auto& source = region.land_defs.land_height_table;
    source[c.bad_at] = c.bad;
    const HeightTable table = height_table(region);
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i], i < c.bad_at ? source[i] : 0.0F) << "bad at " << c.bad_at << ", " << i;
    }
  }
  // 0 and 800 themselves are heights; a short list leaves the rest 0.
  assets::Region region;
  region.land_defs.land_height_table = {0.0F, 800.0F, 12.5F};
  const HeightTable table = height_table(region);
  EXPECT_EQ(table[1], 800.0F);
  EXPECT_EQ(table[2], 12.5F);
  EXPECT_EQ(table[3], 0.0F);
}

TEST(SwToNeCut, WorkedCells) {
  // v = (X·0x0CCAC033 + 0x6C1AC587)·Y − X·0x421BE3BD − 0x519B8F25, as 32 bits:
  // (0, 0) gives 0xAE6470DB, (1, 0) 0x6C488D1E, (1, 1) 0xE52E12D8.
  EXPECT_TRUE(sw_to_ne_cut(0, 0));
  EXPECT_FALSE(sw_to_ne_cut(1, 0));
  EXPECT_TRUE(sw_to_ne_cut(1, 1));
}

TEST(LandblockMesh, TrianglesFollowTheSplitAndFaceUp) {
  auto block = indexed_block();
  for (std::uint32_t k = 0; k < kCorners; ++k) {
    block.height[k] = static_cast<std::uint8_t>((k * 37) % 101);
  }
  const LandblockMesh mesh = mesh_of(block, identity_table(), 1);
  std::size_t cut = 0;
  for (std::uint32_t i = 0; i < 8; ++i) {
    for (std::uint32_t j = 0; j < 8; ++j) {
      const std::uint32_t cell = i * 8 + j;
      const bool ne = sw_to_ne_cut(0x12 * 8 + i, 0x34 * 8 + j);
      ASSERT_EQ(mesh.split_ne[cell], ne);
      cut += ne ? 1 : 0;
      const std::uint32_t sw = i * 9 + j;
      const std::uint32_t se = sw + 9;
      const std::uint32_t nw = sw + 1;
      const std::uint32_t nec = sw + 10;
      const auto& first = mesh.polygons[2 * cell];
      const auto& second = mesh.polygons[2 * cell + 1];
      if (ne) {
        EXPECT_EQ(first.vertices, (std::array<std::uint32_t, 3>{sw, se, nec}));
        EXPECT_EQ(second.vertices, (std::array<std::uint32_t, 3>{sw, nec, nw}));
      } else {
        EXPECT_EQ(first.vertices, (std::array<std::uint32_t, 3>{sw, se, nw}));
        EXPECT_EQ(second.vertices, (std::array<std::uint32_t, 3>{nec, nw, se}));
      }
      for (const auto* p : {&first, &second}) {
        EXPECT_GT(p->plane.normal.z, 0.0F);
        for (const std::uint32_t v : p->vertices) {
          const Vec3& q = mesh.vertices[v];
          EXPECT_NEAR(dot(p->plane.normal, q) + p->plane.d, 0.0F, 1e-4F);
        }
      }
    }
  }
  // Both splits occur.
  EXPECT_GT(cut, 8U);
  EXPECT_LT(cut, 56U);
}

TEST(MakePlaneIn, CollinearPointsGiveTheUpwardNormal) {
  const Plane plane = make_plane_in({0, 0, 3}, {24, 24, 6}, {48, 48, 9});
  EXPECT_EQ(plane.normal, (Vec3{0.0F, 0.0F, 1.0F}));
  EXPECT_EQ(plane.d, -6.0F);
  const Plane point = make_plane_in({5, 5, 1}, {5, 5, 1}, {5, 5, 1});
  EXPECT_EQ(point.normal, (Vec3{0.0F, 0.0F, 1.0F}));
  EXPECT_EQ(point.d, -1.0F);
}

TEST(MakePlaneIn, SlopeUpToTheNorth) {
  // A rise of 24 over 24 units northwards: the normal leans south at 45 degrees and the
  // plane passes through the origin.
  const Plane plane = make_plane_in({0, 0, 0}, {24, 0, 0}, {0, 24, 24});
  const float half_root = static_cast<float>(std::sqrt(0.5));
  EXPECT_EQ(plane.normal, (Vec3{0.0F, -half_root, half_root}));
  EXPECT_EQ(plane.d, 0.0F);
}

TEST(LandblockMesh, TextureCornersTurnWithTheRotationAndUniformCellsAreMarkedThree) {
  auto block = indexed_block();
  // Cell (0, 0) is uniform; cell (1, 0) has a road at its south-east corner (2, 0).
  block.terrain[2 * 9] = word(1, 3);
  const LandblockMesh mesh = mesh_of(block, identity_table(), 1);
  EXPECT_EQ(mesh.polygons[0].uniform, 3);
  EXPECT_EQ(mesh.polygons[1].uniform, 3);
  EXPECT_EQ(mesh.polygons[2 * 8].uniform, 0);
  // Without palette shifts every rotation is 0: the corner numbers are the corners.
  for (const LandPolygon& p : mesh.polygons) {
    const std::uint32_t i = p.cell / 8;
    const std::uint32_t j = p.cell % 8;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t v = p.vertices[k];
      const std::uint32_t vi = v / 9 - i;
      const std::uint32_t vj = v % 9 - j;
      const std::uint32_t corner = vj == 0 ? vi : 3 - vi;  // SW 0, SE 1, NE 2, NW 3
      EXPECT_EQ(p.texture_corners[k], corner);
    }
  }
}

TEST(LandblockMesh, MergeKeysCarryTheCornersAndTheirKindBit) {
  auto block = indexed_block();
  // Cell (0, 0): SW type 1, SE type 2 with road 3, NE type 3, NW type 4 with road 1.
  block.terrain[0] = word(0, 1);
  block.terrain[9] = word(3, 2);
  block.terrain[10] = word(0, 3);
  block.terrain[1] = word(1, 4);
  const MergeKey corners = (1U << 15) | (2U << 10) | (3U << 5) | 4U | (3U << 24) | (1U << 20);
  const LandblockMesh full = mesh_of(block, identity_table(), 1);
  EXPECT_EQ(full.merge_keys[0], (CellTexture{corners | kKeyKindFullDetail, 0}));
  assets::Region shifting_kind;
  shifting_kind.land_surf.surf_type = 1;
  // Reduced detail reads the corners 8 / n apart; these keys only test the kind bit.
  EXPECT_EQ(mesh_of(block, identity_table(), 2).merge_keys[0].key & 0xF0000000U, kKeyKindReduced);
  EXPECT_EQ(mesh_of(block, identity_table(), 2, 0, shifting_kind).merge_keys[0].key & 0xF0000000U,
            kKeyKindFullDetail);

  const RotationKeys keys =
      cell_rotation_keys({word(0, 1), word(3, 2), word(0, 3), word(1, 4)}, kKeyKindFullDetail);
  // Rotation 1 starts at the south-east corner.
  EXPECT_EQ(keys.keys[1], kKeyKindFullDetail | (2U << 15) | (3U << 10) | (4U << 5) | 1U |
                              (3U << 26) | (1U << 22));
  EXPECT_EQ(keys.uniform, 0);
}

TEST(LandblockMesh, WaterKinds) {
  const HeightTable table = identity_table();
  const auto water = test::uniform_landblock(1, 1, word(0, 16), [](auto, auto) { return 5; });
  const LandblockMesh wet = mesh_of(water, table, 1);
  EXPECT_EQ(wet.block_water, kAllWater);
  EXPECT_EQ(wet.cell_water, std::vector<std::uint8_t>(64, kAllWater));

  auto dry = test::uniform_landblock(1, 1, word(0, 3), [](auto, auto) { return 5; });
  dry.terrain[0] = word(0, 16);
  const LandblockMesh corner = mesh_of(dry, table, 1);
  std::vector<std::uint8_t> expected(64, kNoWater);
  expected[0] = kPartlyWater;
  EXPECT_EQ(corner.cell_water, expected);
  EXPECT_EQ(corner.block_water, kPartlyWater);

  // Reduced detail keeps no water.
  const LandblockMesh coarse = mesh_of(water, table, 2);
  EXPECT_TRUE(coarse.cell_water.empty());
  EXPECT_EQ(coarse.block_water, kNoWater);
}

TEST(LandblockMesh, BoundsReachTheHighestAndLowestLookedUpHeights) {
  auto block = indexed_block();
  for (auto& h : block.height) {
    h = 40;
  }
  block.height[7] = 200;
  block.height[30] = 10;
  HeightTable rising = identity_table();
  const LandblockMesh plain = mesh_of(block, rising, 1);
  EXPECT_EQ(plain.z_max, 400.0F);
  EXPECT_EQ(plain.z_min, 9.0F);

  // A table cut short at a bad entry falls back to 0 past it: byte 200 is the lowest
  // height and byte 10 the highest, whatever their bytes.
  HeightTable cut{};
  for (std::size_t i = 0; i < 100; ++i) {
    cut[i] = 300.0F - static_cast<float>(i);
  }
  const LandblockMesh mesh = mesh_of(block, cut, 1);
  EXPECT_EQ(mesh.z_max, 290.0F + 200.0F);
  EXPECT_EQ(mesh.z_min, -1.0F);
}

// A block whose north edge (corners (p, 8)) and south edge (corners (p, 0)) have the heights
// given, the rest 50.
assets::CellLandblock edged_block(const std::array<std::uint8_t, 9>& south,
                                  const std::array<std::uint8_t, 9>& north) {
  return test::uniform_landblock(2, 3, word(0, 3), [&](std::uint32_t i, std::uint32_t j) {
    return j == 0 ? south[i] : (j == 8 ? north[i] : 50);
  });
}

TEST(TransAdjust, NothingChangesAtFullDetail) {
  const auto block =
      edged_block({40, 44, 50, 44, 40, 30, 35, 30, 40}, {10, 0, 40, 0, 20, 0, 90, 0, 30});
  const LandblockMesh plain = mesh_of(block, identity_table(), 1);
  LandblockMesh stitched = mesh_of(block, identity_table(), 1, 1);
  EXPECT_EQ(stitched.trans_dir, 1U);
  stitched.trans_dir = 0;
  EXPECT_EQ(stitched, plain);
}

TEST(TransAdjust, NorthOnFourCellsAveragesTheNorthAndLowersTheSouth) {
  const auto block =
      edged_block({40, 44, 50, 44, 40, 30, 35, 30, 40}, {10, 0, 40, 0, 20, 0, 90, 0, 30});
  const LandblockMesh plain = mesh_of(block, identity_table(), 2);
  const LandblockMesh mesh = mesh_of(block, identity_table(), 2, 1);
  auto z = [&](const LandblockMesh& m, std::uint32_t i, std::uint32_t j) {
    return m.vertices[i * 5 + j].z;
  };
  // North: coarse heights 10, 40, 20, 90, 30; the odd ones take their neighbours' mean.
  EXPECT_EQ(z(plain, 1, 4), 40.0F);
  EXPECT_EQ(z(mesh, 1, 4), 15.0F);
  EXPECT_EQ(z(mesh, 3, 4), 25.0F);
  EXPECT_EQ(z(mesh, 2, 4), 20.0F);
  // South: over position 2, min(50, 2·44 − 40, 2·44 − 40) = 48; over position 6,
  // min(35, 2·30 − 40, 2·30 − 40) = 20.
  EXPECT_EQ(z(mesh, 1, 0), 48.0F);
  EXPECT_EQ(z(mesh, 3, 0), 20.0F);
  EXPECT_EQ(z(mesh, 2, 0), 40.0F);
  // Everything else as it was, and every plane made again from the moved vertices.
  for (std::uint32_t i = 0; i < 5; ++i) {
    for (std::uint32_t j = 1; j < 4; ++j) {
      EXPECT_EQ(z(mesh, i, j), z(plain, i, j));
    }
  }
  for (const LandPolygon& p : mesh.polygons) {
    EXPECT_EQ(p.plane, make_plane_in(mesh.vertices[p.vertices[0]], mesh.vertices[p.vertices[1]],
                                     mesh.vertices[p.vertices[2]]));
  }
}

TEST(TransAdjust, EveryDirectionStitchesItsEdges) {
  // Heights that make every odd edge vertex differ from its neighbours' mean.
  const auto block = test::uniform_landblock(
      2, 3, word(0, 3), [](std::uint32_t i, std::uint32_t j) { return (i * 7 + j * 13) % 29 * 3; });
  const HeightTable table = identity_table();
  const LandblockMesh plain = mesh_of(block, table, 4);
  const struct {
    std::uint32_t dir;
    bool north, south, east, west;
  } cases[] = {{1, true, false, false, false}, {2, false, true, false, false},
               {3, false, false, true, false}, {4, false, false, false, true},
               {5, true, false, false, true},  {6, false, true, false, true},
               {7, true, false, true, false},  {8, false, true, true, false},
               {9, false, false, false, false}};
  auto z = [](const LandblockMesh& m, std::uint32_t i, std::uint32_t j) {
    return m.vertices[i * 3 + j].z;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    const LandblockMesh mesh = mesh_of(block, table, 4, c.dir);
    auto expect_edge = [&](bool stitched, std::uint32_t i, std::uint32_t j, float a, float b) {
      EXPECT_EQ(z(mesh, i, j), stitched ? 0.5F * (a + b) : z(plain, i, j));
    };
    expect_edge(c.north, 1, 2, z(plain, 0, 2), z(plain, 2, 2));
    expect_edge(c.south, 1, 0, z(plain, 0, 0), z(plain, 2, 0));
    expect_edge(c.east, 2, 1, z(plain, 2, 0), z(plain, 2, 2));
    expect_edge(c.west, 0, 1, z(plain, 0, 0), z(plain, 0, 2));
    EXPECT_EQ(z(mesh, 1, 1), z(plain, 1, 1));
  }
}

TEST(TransAdjust, ANotANumberIsPassedOverByTheLowering) {
  const auto block =
      edged_block({40, 44, 50, 44, 40, 30, 35, 30, 40}, {10, 0, 40, 0, 20, 0, 90, 0, 30});
  HeightTable table = identity_table();
  table[30] = std::numeric_limits<float>::quiet_NaN();  // h(5) and h(7)
  const LandblockMesh mesh = mesh_of(block, table, 2, 1);
  EXPECT_EQ(mesh.vertices[1 * 5].z, 48.0F);
  EXPECT_EQ(mesh.vertices[3 * 5].z, 35.0F);
}

}  // namespace
}  // namespace ostrel::terrain
