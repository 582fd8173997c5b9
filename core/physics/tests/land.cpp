#include "fake_land.hpp"

#include <ostrel/physics/land.hpp>
#include <ostrel/physics/land_source.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace ostrel::physics {
namespace {

TEST(Landdefs, AdjustToOutsideCrossesIntoTheNeighbouringBlocks) {
  struct Case {
    float x;
    float y;
    std::uint32_t cell;
    float out_x;
    float out_y;
  };
  for (const Case& c : {Case{-10, 5, 0xA8B40039, 182, 5}, Case{200, 5, 0xAAB40001, 8, 5}}) {
    CellId cell{0xA9B40001};
    float x = c.x;
    float y = c.y;
    ASSERT_TRUE(landdefs::adjust_to_outside(cell, x, y));
    EXPECT_EQ(cell.value, c.cell);
    EXPECT_EQ(x, c.out_x);
    EXPECT_EQ(y, c.out_y);
  }
}

TEST(Landdefs, AdjustToOutsideFindsTheLandcellUnderAnInteriorPoint) {
  CellId cell{0xA9B40105};
  float x = 30;  // landcell column 1
  float y = 50;  // landcell row 2
  ASSERT_TRUE(landdefs::adjust_to_outside(cell, x, y));
  EXPECT_EQ(cell.value, 0xA9B40000u | (1 * 8 + 2 + 1));
}

TEST(Landdefs, AdjustToOutsideRefusesNonCellsAndTheWorldsEdge) {
  // Global column 2039 is the last landcell column of block 0xFE; 30 units east is beyond.
  const std::uint32_t last_column = 0xFE000000u | (7 * 8 + 0 + 1);
  struct Case {
    std::uint32_t cell;
    float x;
  };
  for (const Case& c : {Case{last_column, 7 * 24 + 30}, Case{0xA9B40000, 5}, Case{0xA9B40041, 5},
                        Case{0xA9B400FF, 5}, Case{0xA9B4FFFE, 5}, Case{0x00000001, -1}}) {
    CellId cell{c.cell};
    float x = c.x;
    float y = 5;
    EXPECT_FALSE(landdefs::adjust_to_outside(cell, x, y)) << std::hex << c.cell;
    EXPECT_EQ(cell.value, 0u);
    EXPECT_EQ(landdefs::get_outside_cell_id(CellId{c.cell}, Vec3{c.x, 5, 0}).value, 0u);
  }
  // Tiny coordinates count as zero and stay in the cell.
  CellId cell{0x10100001};
  float x = -0.0001F;
  float y = 0.0001F;
  ASSERT_TRUE(landdefs::adjust_to_outside(cell, x, y));
  EXPECT_EQ(cell.value, 0x10100001u);
  EXPECT_EQ(x, 0.0F);
}

TEST(Landdefs, GidToLcoord) {
  const auto a = landdefs::gid_to_lcoord(CellId{0x0000003F});
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(*a, (std::pair<std::uint32_t, std::uint32_t>{7, 6}));
  EXPECT_FALSE(landdefs::gid_to_lcoord(CellId{0x00000041}).has_value());
  EXPECT_FALSE(landdefs::gid_to_lcoord(CellId{0x0000}).has_value());
  EXPECT_FALSE(landdefs::gid_to_lcoord(CellId{0x12FF0001}).has_value());
  EXPECT_FALSE(landdefs::gid_to_lcoord(CellId{0xFF120001}).has_value());
  const auto b = landdefs::gid_to_lcoord(CellId{0xA9B40039});
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*b, (std::pair<std::uint32_t, std::uint32_t>{0xA9 * 8 + 7, 0xB4 * 8 + 0}));
}

TEST(Landdefs, ValidateHeightTable) {
  std::vector<float> table(256);
  for (std::size_t i = 0; i < 256; ++i) {
    table[i] = static_cast<float>(i) * 3.0F;
  }
  const auto ok = landdefs::validate_height_table(table);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ((*ok)[255], 765.0F);
  auto bad = table;
  bad[10] = 800.5F;
  EXPECT_FALSE(landdefs::validate_height_table(bad).has_value());
  bad[10] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(landdefs::validate_height_table(bad).has_value());
  bad[10] = -0.5F;
  EXPECT_FALSE(landdefs::validate_height_table(bad).has_value());
  EXPECT_FALSE(landdefs::validate_height_table(std::span(table).first(255)).has_value());
  // Values past the first 256 are not looked at.
  auto longer = table;
  longer.push_back(9999.0F);
  EXPECT_TRUE(landdefs::validate_height_table(longer).has_value());
}

// The split rule worked in 64-bit arithmetic and reduced modulo 2^32.
bool cut_by_formula(std::uint64_t x, std::uint64_t y) {
  const std::uint64_t m = 1ULL << 32;
  const std::uint64_t a = (x * 214614067ULL + 1813693831ULL) % m;
  const std::uint64_t s = (a * y % m + 2 * m - (x * 1109124029ULL) % m - 1369149221ULL) % m;
  return s >= (1ULL << 31);
}

TEST(LandblockCollision, SplitFollowsTheHashAndShapesTheTriangles) {
  const auto origin = test::flat_block(0x0000);
  const auto far = test::flat_block(0xA9B4);
  ASSERT_TRUE(origin && far);
  struct Case {
    const LandblockCollision* block;
    std::uint32_t gx;
    std::uint32_t gy;
  };
  for (const Case& c :
       {Case{origin.get(), 0, 0}, Case{origin.get(), 1, 0}, Case{origin.get(), 1, 1},
        Case{far.get(), 1352, 1440}, Case{far.get(), 1353, 1441}}) {
    const std::uint32_t i = c.gx & 7;
    const std::uint32_t k = c.gy & 7;
    const bool cut = cut_by_formula(c.gx, c.gy);
    EXPECT_EQ(c.block->split[i * 8 + k], cut ? 1 : 0) << c.gx << "," << c.gy;
    // A cut cell's first triangle holds the north-east corner, an uncut one's does not.
    const Polygon& first = c.block->polygons[2 * (i * 8 + k)];
    const Vec3 ne{24.0F * static_cast<float>(i + 1), 24.0F * static_cast<float>(k + 1), 0};
    const bool holds_ne =
        std::find(first.vertices.begin(), first.vertices.end(), ne) != first.vertices.end();
    EXPECT_EQ(holds_ne, cut);
  }
  // Both cut kinds appear over a block.
  int cuts = 0;
  for (const auto s : far->split) {
    cuts += s;
  }
  EXPECT_GT(cuts, 0);
  EXPECT_LT(cuts, 64);
}

TEST(LandblockCollision, RefusesAnotherCellCountNamingTheBlock) {
  const std::array<std::uint8_t, 81> heights{};
  const std::array<std::uint16_t, 81> terrain{};
  const auto table = test::unit_height_table();
  const auto built = LandblockCollision::build(0xA9B4, heights, terrain, false, 7, table);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().message(), "landblock 0xA9B4 has 7 cells per side, not 8");
  const auto short_input =
      LandblockCollision::build(0xA9B4, std::span(heights).first(80), terrain, false, 8, table);
  ASSERT_FALSE(short_input.has_value());
  EXPECT_EQ(short_input.error().kind, PhysicsError::Kind::WrongInputLength);
}

TEST(LandblockCollision, SlopesTopBottomAndWalkability) {
  // Slopes rising along x whose normals have z 0.656 (too steep to walk) and 0.669: vertex
  // column i has height index 8i, and the table makes 8 indexes one column's rise.
  for (const float nz : {0.656F, 0.669F}) {
    const double rise = 24.0 * std::sqrt(1.0 / (double(nz) * nz) - 1.0);
    std::array<float, 256> table{};
    for (std::size_t h = 0; h < 256; ++h) {
      table[h] = static_cast<float>(static_cast<double>(h) * rise / 8.0);
    }
    test::BlockInput input;
    for (int i = 0; i < 9; ++i) {
      for (int k = 0; k < 9; ++k) {
        input.heights[i * 9 + k] = static_cast<std::uint8_t>(i * 8);
      }
    }
    const auto block = test::make_block(0x1010, input, table);
    ASSERT_TRUE(block);
    for (const Polygon& p : block->polygons) {
      ASSERT_TRUE(p.usable);
      EXPECT_NEAR(p.plane.normal.z, nz, 1e-5);
      EXPECT_EQ(p.plane.normal.z >= kWalkableFloorZ, nz > kWalkableFloorZ);
    }
    EXPECT_EQ(block->top, table[64] + 200.0F);
    EXPECT_EQ(block->bottom, -1.0F);
    EXPECT_EQ(block->polygons.size(), 128u);
    // Every triangle has a vertex off the ground; a flat block has none.
    EXPECT_TRUE(std::all_of(block->raised.begin(), block->raised.end(), [](bool r) { return r; }));
    const auto flat = test::flat_block(0x1010);
    EXPECT_TRUE(std::none_of(flat->raised.begin(), flat->raised.end(), [](bool r) { return r; }));
  }
}

TEST(LandblockCollision, CliffFacesAreSteepAndStillFoundUnderAPoint) {
  // Flat at height 0 west of column 4 and at 200 from it: the landcells of column 3 hold the
  // cliff.
  test::BlockInput input;
  for (int i = 0; i < 9; ++i) {
    for (int k = 0; k < 9; ++k) {
      input.heights[i * 9 + k] = static_cast<std::uint8_t>(i >= 4 ? 200 : 0);
    }
  }
  const auto block = test::make_block(0x3030, input, test::unit_height_table());
  ASSERT_TRUE(block);
  for (std::uint32_t cx = 0; cx < 8; ++cx) {
    for (std::uint32_t cy = 0; cy < 8; ++cy) {
      const CellId cell{0x30300000u | (cx * 8 + cy + 1)};
      const Vec3 p{static_cast<float>(cx) * 24.0F + 10.0F, static_cast<float>(cy) * 24.0F + 7.0F,
                   0};
      const Polygon* t = block->find_terrain_poly(cell, p);
      ASSERT_NE(t, nullptr);
      // 200 up over 24 across: normal z = 24 / sqrt(24^2 + 200^2).
      const float expected =
          cx == 3 ? static_cast<float>(24.0 / std::sqrt(24.0 * 24 + 200.0 * 200)) : 1.0F;
      EXPECT_NEAR(t->plane.normal.z, expected, 1e-6F) << cx << "," << cy;
      EXPECT_EQ(t->plane.normal.z >= kWalkableFloorZ, cx != 3);
    }
  }
  EXPECT_EQ(block->top, 400.0F);
  EXPECT_EQ(block->bottom, -1.0F);
}

TEST(LandblockCollision, TerrainPolygonUnderAPointLiesUnderIt) {
  // A block tilted in both directions: height index i + 2k at vertex (i, k).
  test::BlockInput input;
  for (int i = 0; i < 9; ++i) {
    for (int k = 0; k < 9; ++k) {
      input.heights[i * 9 + k] = static_cast<std::uint8_t>(i * 3 + k * 7);
    }
  }
  const auto block = test::make_block(0x2030, input, test::unit_height_table());
  ASSERT_TRUE(block);
  for (std::uint32_t cx = 0; cx < 8; ++cx) {
    for (std::uint32_t cy = 0; cy < 8; ++cy) {
      const CellId cell{0x20300000u | (cx * 8 + cy + 1)};
      for (const float fx : {0.1F, 0.5F, 0.9F}) {
        for (const float fy : {0.2F, 0.7F}) {
          const Vec3 p{(static_cast<float>(cx) + fx) * 24.0F, (static_cast<float>(cy) + fy) * 24.0F,
                       0};
          const Polygon* t = block->find_terrain_poly(cell, p);
          ASSERT_NE(t, nullptr);
          // The surface over the point is the bilinear-free plane i*3/24 + k*7/24 exactly.
          const float z =
              -(t->plane.normal.x * p.x + t->plane.normal.y * p.y + t->plane.d) / t->plane.normal.z;
          EXPECT_NEAR(z, p.x * 3.0F / 24.0F + p.y * 7.0F / 24.0F, 1e-3F);
        }
      }
    }
  }
  EXPECT_EQ(block->find_terrain_poly(CellId{0x20300041}, Vec3{1, 1, 0}), nullptr);
  EXPECT_EQ(block->find_terrain_poly(CellId{0x20300100}, Vec3{1, 1, 0}), nullptr);
}

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same_bits(const Vec3& a, const Vec3& b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

// Height tables of three kinds: heights a checked table may hold, whole units with many
// repeats (flat ground and exact slopes), and arbitrary bit patterns (NaN, infinities,
// subnormals and huge values), which a caller that skips the check could pass.
std::array<float, 256> random_table(std::mt19937& rng, int kind) {
  std::array<float, 256> table{};
  for (float& h : table) {
    if (kind == 0) {
      h = std::uniform_real_distribution<float>(0.0F, 800.0F)(rng);
    } else if (kind == 1) {
      h = static_cast<float>(std::uniform_int_distribution<int>(0, 3)(rng) * 12);
    } else {
      h = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    }
  }
  return table;
}

// Every terrain triangle is the polygon the general polygon maker gives for the same corners,
// to the bit, and is raised exactly when one of its corners is not at height zero.
TEST(LandblockCollision, TrianglesMatchThePolygonMakerOverRandomBlocks) {
  std::mt19937 rng(20261217);
  int unusable = 0;
  for (int round = 0; round < 300; ++round) {
    const int kind = round % 3;
    const auto table = random_table(rng, kind);
    test::BlockInput input;
    for (auto& h : input.heights) {
      h = static_cast<std::uint8_t>(rng());
    }
    for (auto& t : input.terrain) {
      t = static_cast<std::uint16_t>(rng());
    }
    const auto id = static_cast<std::uint16_t>(rng());
    const auto block = test::make_block(id, input, table);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->polygons.size(), 128U);
    for (std::uint32_t i = 0; i < 8; ++i) {
      for (std::uint32_t k = 0; k < 8; ++k) {
        const std::uint32_t cell = i * 8 + k;
        auto corner = [&](std::uint32_t a, std::uint32_t b) {
          return Vec3{24.0F * static_cast<float>(a), 24.0F * static_cast<float>(b),
                      table[input.heights[a * 9 + b]]};
        };
        const bool cut = cut_by_formula((id >> 8) * 8 + i, (id & 0xFF) * 8 + k);
        const std::array<std::vector<Vec3>, 2> corners =
            cut ? std::array<std::vector<Vec3>, 2>{{{corner(i, k), corner(i + 1, k),
                                                     corner(i + 1, k + 1)},
                                                    {corner(i, k), corner(i + 1, k + 1),
                                                     corner(i, k + 1)}}}
                : std::array<std::vector<Vec3>, 2>{
                      {{corner(i, k), corner(i + 1, k), corner(i, k + 1)},
                       {corner(i + 1, k + 1), corner(i, k + 1), corner(i + 1, k)}}};
        for (std::uint32_t t = 0; t < 2; ++t) {
          const Polygon expected = Polygon::make(corners[t]);
          const Polygon& got = block->polygons[2 * cell + t];
          const auto where = ::testing::Message()
                             << "round " << round << " cell " << cell << " triangle " << t;
          ASSERT_EQ(got.vertices.size(), 3U) << where;
          for (std::size_t v = 0; v < 3; ++v) {
            EXPECT_TRUE(same_bits(got.vertices[v], expected.vertices[v])) << where;
          }
          EXPECT_TRUE(same_bits(got.plane.normal, expected.plane.normal)) << where;
          EXPECT_TRUE(same_bits(got.plane.d, expected.plane.d)) << where;
          EXPECT_EQ(got.usable, expected.usable) << where;
          EXPECT_EQ(got.pos_surface, expected.pos_surface) << where;
          const bool raised = std::any_of(corners[t].begin(), corners[t].end(),
                                          [](const Vec3& v) { return v.z != 0.0F; });
          EXPECT_EQ(block->raised[2 * cell + t], raised) << where;
          unusable += expected.usable ? 0 : 1;
        }
      }
    }
  }
  // The arbitrary tables reach the unusable case.
  EXPECT_GT(unusable, 0);
}

TEST(LandblockCollision, WaterDepths) {
  constexpr std::uint16_t kWater = 16 << 2;
  test::BlockInput input;
  // Cell (0, 0): all four corners water. Cell (3, 3): only its south-west corner.
  for (const auto& [i, k] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}, {3, 3}}) {
    input.terrain[i * 9 + k] = kWater;
  }
  const auto block = test::make_block(0x4040, input, test::unit_height_table());
  ASSERT_TRUE(block);
  EXPECT_EQ(block->water[0], 2);
  EXPECT_EQ(block->water[3 * 8 + 3], 1);
  EXPECT_EQ(block->water[5 * 8 + 5], 0);
  EXPECT_EQ(block->block_water, 1);
  EXPECT_EQ(block->get_water_depth(CellId{0x40400001}, Vec3{10, 10, 0}), 0.9F);
  const CellId sw_only{0x40400000u | (3 * 8 + 3 + 1)};
  EXPECT_EQ(block->get_water_depth(sw_only, Vec3{3 * 24 + 2, 3 * 24 + 2, 0}), 0.45F);
  EXPECT_EQ(block->get_water_depth(sw_only, Vec3{3 * 24 + 22, 3 * 24 + 2, 0}), 0.1F);
  EXPECT_EQ(block->get_water_depth(sw_only, Vec3{3 * 24 + 2, 3 * 24 + 22, 0}), 0.1F);
  EXPECT_EQ(block->get_water_depth(sw_only, Vec3{3 * 24 + 22, 3 * 24 + 22, 0}), 0.1F);
  EXPECT_EQ(block->get_water_depth(CellId{0x40400000u | (5 * 8 + 5 + 1)}, Vec3{130, 130, 0}), 0.0F);
  EXPECT_EQ(block->get_water_depth(CellId{0x40400100}, Vec3{10, 10, 0}), 0.0F);
  // Other terrain types of the water range, and just outside it.
  EXPECT_TRUE(is_water_terrain(20 << 2));
  EXPECT_FALSE(is_water_terrain(21 << 2));
  EXPECT_FALSE(is_water_terrain(15 << 2));
  // Every vertex water: the whole block is.
  test::BlockInput sea;
  sea.terrain.fill(kWater | 3);
  EXPECT_EQ(test::make_block(0x4141, sea, test::unit_height_table())->block_water, 2);
}

TEST(SetupGeometry, PlacedPartsScaleAndCombine) {
  SetupGeometry setup;
  SetupPart part;
  part.placement_frame.origin = Vec3{1, 2, 3};
  part.default_scale = Vec3{1, 1, 1.5F};
  part.physics_bsp = std::make_shared<const BspTree>();
  setup.parts.push_back(part);
  setup.spheres = {Sphere{{0, 0, 1}, 1}, Sphere{{0, 0, 2}, 1}, Sphere{{0, 0, 3}, 1}};
  const Position pos{CellId{0x12340105}, Frame{{10, 20, 0}, Quat{0, 0, 0, 1}}};
  const auto placed = setup.placed_part(0, pos, 2.0F);
  ASSERT_TRUE(placed.has_value());
  // Half a turn: (2, 4, 6) becomes (-2, -4, 6) about the position's origin.
  EXPECT_EQ(placed->frame.origin, (Vec3{8, 16, 6}));
  EXPECT_EQ(placed->scale, 3.0F);
  EXPECT_EQ(placed->cell.value, 0x12340105u);
  EXPECT_FALSE(setup.placed_part(1, pos, 1.0F).has_value());
  const std::vector<Frame> posed = {Frame{{0, 0, 5}, Quat{}}};
  const auto moved = setup.placed_part_posed(0, pos, std::span<const Frame>(posed), 1.0F);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->frame.origin, (Vec3{10, 20, 5}));
  EXPECT_EQ(setup.path_spheres().size(), 2u);
  EXPECT_TRUE(setup.caches_physics_bsp());
  setup.parts[0].physics_bsp = nullptr;
  EXPECT_FALSE(setup.caches_physics_bsp());
}

TEST(LandSource, HooksKeepTheirDefaults) {
  test::FakeLand land;
  CellId cell{0xA9B40001};
  float x = -10;
  float y = 5;
  ASSERT_TRUE(land.adjust_to_outside(cell, x, y));
  EXPECT_EQ(cell.value, 0xA8B40039u);
  EXPECT_EQ(land.host_cell(CellId{0xA9B40001}), nullptr);
  CellArray cells;
  bool seen = false;
  EXPECT_FALSE(land.host_cell_list(Position{}, {}, cells, true, seen).has_value());
  EXPECT_FALSE(land.add_outside_cells(Position{}, {}, cells));
}

}  // namespace
}  // namespace ostrel::physics
