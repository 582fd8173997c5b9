#include <ostrel/terrain/drawn_land.hpp>
#include <ostrel/terrain/land.hpp>

#include "terrain_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ostrel::terrain {
namespace {

using test::FunctionGround;
using test::word;

constexpr std::uint32_t kBlock = 10;  // block (10, 10), far from the world's edges
constexpr float kOrigin = 192.0F * kBlock;

// Gentle hills with creases at every facet edge: heights of a few units per vertex.
float hill(std::uint32_t vx, std::uint32_t vy) {
  return static_cast<float>((vx * 7 + vy * 11) % 5) * 1.5F + static_cast<float>(vx % 3);
}

FunctionGround hills(std::uint16_t w = word(0, 3)) {
  return FunctionGround([w](std::uint32_t vx, std::uint32_t vy) {
    return std::optional<GroundVertex>(GroundVertex{hill(vx, vy), w});
  });
}

// The plane of one facet: z = a + b·x + c·y over the whole world.
FunctionGround slope(float a, float b, float c, std::uint16_t w = word(0, 3)) {
  return FunctionGround([=](std::uint32_t vx, std::uint32_t vy) {
    return std::optional<GroundVertex>(GroundVertex{
        a + b * 24.0F * static_cast<float>(vx) + c * 24.0F * static_cast<float>(vy), w});
  });
}

Knobs knobs_with(std::initializer_list<std::pair<Knob, float>> changes) {
  Knobs knobs;
  for (const auto& [knob, value] : changes) {
    knobs.set(knob, value);
  }
  return knobs;
}

float at(const std::vector<float>& grid, std::uint32_t x, std::uint32_t y) {
  return grid[static_cast<std::size_t>(y) * kFieldSide + x];
}

TEST(RetailHeight, FollowsTheMeshsFacets) {
  // The drawn shape's facets are the game's triangles: compare with the mesh of a block
  // built from the same heights.
  const std::uint32_t bx = 0x31;
  const std::uint32_t by = 0x52;
  const auto block = test::uniform_landblock(
      bx, by, word(0, 3), [](std::uint32_t i, std::uint32_t j) { return (i * 37 + j * 61) % 97; });
  HeightTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = 0.75F * static_cast<float>(i);
  }
  const LandblockMesh mesh =
      generate_landblock_with_table(block, assets::Region{}, table, bx, by, 1, 0);
  // The block's vertices, and its edges continued beyond it.
  const FunctionGround ground([&](std::uint32_t vx, std::uint32_t vy) {
    const auto i = std::clamp<std::int64_t>(static_cast<std::int64_t>(vx) - bx * 8, 0, 8);
    const auto j = std::clamp<std::int64_t>(static_cast<std::int64_t>(vy) - by * 8, 0, 8);
    return std::optional<GroundVertex>(
        GroundVertex{table[block.height[static_cast<std::size_t>(i * 9 + j)]], block.terrain[0]});
  });
  for (float lx = 0.5F; lx < 192.0F; lx += 7.25F) {
    for (float ly = 0.25F; ly < 192.0F; ly += 5.5F) {
      const auto cell =
          static_cast<std::uint32_t>(lx / 24) * 8 + static_cast<std::uint32_t>(ly / 24);
      // Whichever triangle of the cell holds the point, its plane gives the height; off the
      // diagonal its slope is the gradient.
      std::vector<const LandPolygon*> holders;
      for (const std::size_t k : {2 * cell, 2 * cell + 1}) {
        const LandPolygon& p = mesh.polygons[k];
        const Vec3& a = mesh.vertices[p.vertices[0]];
        const Vec3& b = mesh.vertices[p.vertices[1]];
        const Vec3& c = mesh.vertices[p.vertices[2]];
        const float d1 = (b.x - a.x) * (ly - a.y) - (b.y - a.y) * (lx - a.x);
        const float d2 = (c.x - b.x) * (ly - b.y) - (c.y - b.y) * (lx - b.x);
        const float d3 = (a.x - c.x) * (ly - c.y) - (a.y - c.y) * (lx - c.x);
        if (d1 >= 0 && d2 >= 0 && d3 >= 0) {
          holders.push_back(&p);
        }
      }
      ASSERT_FALSE(holders.empty());
      const Point point =
          Point::from_stencil(Stencil::at(ground, bx * 8 + static_cast<std::uint32_t>(lx / 24),
                                          by * 8 + static_cast<std::uint32_t>(ly / 24)),
                              192.0F * bx + lx, 192.0F * by + ly);
      for (const LandPolygon* p : holders) {
        const Vec3& n = p->plane.normal;
        // The global coordinates keep about 1/1000 of a unit of the point's place in its cell.
        EXPECT_NEAR(retail_height(ground, 192.0F * bx + lx, 192.0F * by + ly),
                    -(n.x * lx + n.y * ly + p->plane.d) / n.z, 5e-3F)
            << lx << ", " << ly;
        if (holders.size() == 1) {
          EXPECT_NEAR(point.gradient_x, -n.x / n.z, 1e-5F) << lx << ", " << ly;
          EXPECT_NEAR(point.gradient_y, -n.y / n.z, 1e-5F) << lx << ", " << ly;
        }
      }
    }
  }
}

TEST(Point, WalkableRoadAndWaterShare) {
  // Facets rising 1.1 units per unit are walkable (1.21 ≤ 1.2669199); 1.15 are not.
  const FunctionGround steep = slope(0, 1.1F, 0);
  EXPECT_TRUE(Point::from_stencil(Stencil::at(steep, 100, 100), 2405, 2405).walkable);
  const FunctionGround steeper = slope(0, 1.15F, 0);
  EXPECT_FALSE(Point::from_stencil(Stencil::at(steeper, 100, 100), 2405, 2405).walkable);

  // A road at the south-west corner of cell (100, 100) only, water at its north-east corner.
  const FunctionGround ground([](std::uint32_t vx, std::uint32_t vy) {
    std::uint16_t w = word(0, 3);
    if (vx == 100 && vy == 100) {
      w = word(1, 3);
    } else if (vx == 101 && vy == 101) {
      w = word(0, 18);
    }
    return std::optional<GroundVertex>(GroundVertex{10.0F, w});
  });
  const Stencil stencil = Stencil::at(ground, 100, 100);
  const auto point = [&](float lx, float ly) {
    return Point::from_stencil(stencil, 2400.0F + lx, 2400.0F + ly);
  };
  EXPECT_TRUE(point(2, 2).on_road);  // lx + ly < 5
  EXPECT_FALSE(point(3, 2).on_road);
  EXPECT_FALSE(point(12, 12).on_road);
  EXPECT_EQ(point(0, 0).water, 0.0F);
  EXPECT_EQ(point(24, 24).water, 1.0F);
  EXPECT_EQ(point(12, 12).water, 0.25F);
  EXPECT_EQ(point(18, 12).water, 0.375F);
  EXPECT_EQ(point(12, 12).retail, 10.0F);
}

TEST(RetailHeight, MissingVerticesCountAsWaterAtHeightZero) {
  const FunctionGround nothing([](std::uint32_t, std::uint32_t) { return std::nullopt; });
  EXPECT_EQ(retail_height(nothing, 500, 700), 0.0F);
  const Point point = Point::from_stencil(Stencil::at(nothing, 20, 29), 490, 700);
  EXPECT_EQ(point.water, 1.0F);
  EXPECT_FALSE(point.on_road);
  // Beyond the world the last cell's edge is read.
  const FunctionGround sloped = slope(5, 0.5F, 0.25F);
  EXPECT_EQ(retail_height(sloped, -100, -100), 5.0F);
  EXPECT_EQ(retail_height(sloped, 1e9F, 0), 5.0F + 0.5F * 24 * 2040);
}

TEST(Stencil, ReadsSixBySixClampedToTheWorldPassingTheLastHeight) {
  std::vector<std::array<std::uint32_t, 2>> read;
  std::vector<float> hints;
  const FunctionGround ground([&](std::uint32_t vx, std::uint32_t vy) {
    read.push_back({vx, vy});
    return std::optional<GroundVertex>(GroundVertex{static_cast<float>(vx * 10000 + vy), 0});
  });
  class Hinted final : public GroundSource {
   public:
    Hinted(const GroundSource& inner, std::vector<float>& hints) : inner_(inner), hints_(hints) {}
    std::optional<GroundVertex> vertex(std::uint32_t vx, std::uint32_t vy,
                                       float last) const override {
      hints_.push_back(last);
      return inner_.vertex(vx, vy, last);
    }

   private:
    const GroundSource& inner_;
    std::vector<float>& hints_;
  } hinted(ground, hints);
  const Stencil stencil = Stencil::at(hinted, 1, 2039);
  ASSERT_EQ(read.size(), 36U);
  // Rows along y outer: rows 2037 … 2040, 2040, 2040; columns 0, 0, 1, 2, 3, 4.
  const std::uint32_t xs[6] = {0, 0, 1, 2, 3, 4};
  const std::uint32_t ys[6] = {2037, 2038, 2039, 2040, 2040, 2040};
  for (std::size_t r = 0; r < 6; ++r) {
    for (std::size_t c = 0; c < 6; ++c) {
      EXPECT_EQ(read[r * 6 + c], (std::array<std::uint32_t, 2>{xs[c], ys[r]}));
      EXPECT_EQ(stencil.vertices[r * 6 + c].height, static_cast<float>(xs[c] * 10000 + ys[r]));
    }
  }
  EXPECT_EQ(stencil.near(0, 0).height, 12039.0F);
  EXPECT_EQ(hints[0], 0.0F);
  for (std::size_t k = 1; k < hints.size(); ++k) {
    EXPECT_EQ(hints[k], stencil.vertices[k - 1].height);
  }
}

TEST(Facets, HoldTheRectangleAndGiveTheFacetedHeight) {
  const FunctionGround ground = hills();
  const Facets facets = Facets::build(ground, 98, 99, 103, 105);
  EXPECT_EQ(facets.width, 6U);
  EXPECT_EQ(facets.height, 7U);
  EXPECT_EQ(facets.heights[0], hill(98, 99));
  EXPECT_EQ(facets.heights[6 * 7 - 1], hill(103, 105));
  for (float x = 98.0F * 24; x < 103.0F * 24; x += 3.7F) {
    for (float y = 99.0F * 24; y < 105.0F * 24; y += 4.1F) {
      EXPECT_EQ(facets.facet(x, y), retail_height(ground, x, y)) << x << ", " << y;
    }
  }
  // Reads beyond the world are clamped; a rectangle starting before it keeps its place.
  const Facets edge = Facets::build(ground, -2, -1, 1, 1);
  EXPECT_EQ(edge.x, -2);
  EXPECT_EQ(edge.width, 4U);
  EXPECT_EQ(edge.heights[0], hill(0, 0));
  EXPECT_EQ(edge.heights[3], hill(1, 0));
  EXPECT_EQ(edge.facet(-30, -30), hill(0, 0));
}

TEST(Rounded, BelowTwoUnitsWideTheSamplesAreTheFacets) {
  const FunctionGround ground = hills();
  const Facets facets = Facets::build(ground, 90, 90, 110, 110);
  const Rounded rounded =
      Rounded::build(facets, 200, 200, knobs_with({{Knob::round_width, 1.9F}}), 2200, 2200);
  for (std::uint32_t j = 0; j < 200; j += 7) {
    for (std::uint32_t k = 0; k < 200; k += 5) {
      const float x = 2200.0F + 2.0F * static_cast<float>(k);
      const float y = 2200.0F + 2.0F * static_cast<float>(j);
      EXPECT_EQ(rounded.heights[j * 200 + k], facets.facet(x, y));
      EXPECT_EQ(rounded.at(x, y), facets.facet(x, y));
    }
  }
}

TEST(Rounded, ACapOfZeroKeepsEverySampleOnTheFacets) {
  const FunctionGround ground = hills();
  const Facets facets = Facets::build(ground, 90, 90, 110, 110);
  const Rounded capped =
      Rounded::build(facets, 200, 200,
                     knobs_with({{Knob::round_cap, 0.0F}, {Knob::round_width, 12.0F}}), 2200, 2200);
  const Rounded bare =
      Rounded::build(facets, 200, 200, knobs_with({{Knob::round_width, 0.0F}}), 2200, 2200);
  EXPECT_EQ(capped.heights, bare.heights);
  // With the default cap the rounding does leave the facets.
  const Rounded rounded = Rounded::build(facets, 200, 200, Knobs{}, 2200, 2200);
  EXPECT_NE(rounded.heights, bare.heights);
}

TEST(Rounded, AFlatOrEvenlySlopingGroundStaysWhereItIs) {
  const FunctionGround ground = slope(40, 0.3F, -0.2F);
  const Facets facets = Facets::build(ground, 90, 90, 110, 110);
  const Rounded rounded = Rounded::build(facets, 200, 200, Knobs{}, 2200, 2200);
  // Away from the grid's edges, where the copies' clamped ends bend them.
  for (std::uint32_t j = 40; j < 160; j += 3) {
    for (std::uint32_t k = 40; k < 160; k += 7) {
      const float x = 2200.0F + 2.0F * static_cast<float>(k);
      const float y = 2200.0F + 2.0F * static_cast<float>(j);
      EXPECT_NEAR(rounded.heights[j * 200 + k], facets.facet(x, y), 2e-3F);
    }
  }
}

TEST(Rounded, ACreaseIsRoundedNoFurtherThanTheCap) {
  // A ridge along x = 2400: the ground falls away on both sides at 0.5 per unit.
  const FunctionGround ridge([](std::uint32_t vx, std::uint32_t) {
    const float d = std::fabs(static_cast<float>(vx) - 100.0F) * 24.0F;
    return std::optional<GroundVertex>(GroundVertex{200.0F - 0.5F * d, word(0, 3)});
  });
  const Facets facets = Facets::build(ridge, 80, 80, 120, 120);
  const Knobs knobs = knobs_with({{Knob::round_cap, 0.75F}});
  const Rounded rounded = Rounded::build(facets, 300, 300, knobs, 2100, 2100);
  float deepest = 0.0F;
  for (std::uint32_t k = 60; k < 240; ++k) {
    const float x = 2100.0F + 2.0F * static_cast<float>(k);
    const float departure = facets.facet(x, 2400) - rounded.heights[150 * 300 + k];
    // The ridge is rounded down, never lifted.
    EXPECT_GE(departure, -1e-4F) << x;
    deepest = std::max(deepest, departure);
  }
  EXPECT_GT(deepest, 0.25F);
  EXPECT_LE(deepest, 0.75F + 1e-3F);
}

TEST(Rounded, UnderALooseCapTheRidgeTakesTheWidestGaussian) {
  const FunctionGround ridge([](std::uint32_t vx, std::uint32_t) {
    const float d = std::fabs(static_cast<float>(vx) - 100.0F) * 24.0F;
    return std::optional<GroundVertex>(GroundVertex{200.0F - 0.5F * d, word(0, 3)});
  });
  const Facets facets = Facets::build(ridge, 80, 80, 120, 120);
  const Rounded rounded =
      Rounded::build(facets, 300, 300, knobs_with({{Knob::round_cap, 4.0F}}), 2100, 2100);
  // The widest copy has σ = 9 units over samples 2 units apart, reaching 12 samples out.
  double sum = 0.0;
  double weights = 0.0;
  for (int i = -12; i <= 12; ++i) {
    const double w = std::exp(-(2.0 * i) * (2.0 * i) / (2.0 * 81.0));
    sum += w * (200.0 - 0.5 * std::fabs(2.0 * i));
    weights += w;
  }
  EXPECT_NEAR(rounded.heights[150 * 300 + 150], sum / weights, 1e-3);
  EXPECT_LT(rounded.heights[150 * 300 + 150], 197.0F);
}

// The footprint of a building in the block's middle: 20 by 12 units, margin 1.
Footprint middle_building() {
  return Footprint{10.0F, 6.0F, 1.0F, 0.0F, kOrigin + 96.0F, kOrigin + 96.0F, 1.0F};
}

TEST(BlockField, AFootprintPinsItsGroundAndTheWeightRisesOverThePinFade) {
  const FunctionGround ground = hills();
  const Footprint building = middle_building();
  const BlockField field = block_field(ground, kBlock, kBlock, {&building, 1}, Knobs{});
  EXPECT_EQ(field.block_x, kBlock);
  EXPECT_EQ(field.block_y, kBlock);
  ASSERT_EQ(field.weights.size(), 193U * 193U);
  // Inside the footprint and its margin: weight and offset 0.
  for (std::uint32_t x = 86; x <= 106; ++x) {
    for (std::uint32_t y = 89; y <= 103; ++y) {
      EXPECT_EQ(at(field.weights, x, y), 0.0F) << x << ", " << y;
      EXPECT_EQ(at(field.offsets, x, y), 0.0F) << x << ", " << y;
    }
  }
  // East of it the nearest pinned point is (107, 96): d units out the weight is the smooth
  // step of d / 12, full from 12 on.
  for (std::uint32_t d = 1; d <= 20; ++d) {
    const float t = std::min(static_cast<float>(d) / 12.0F, 1.0F);
    const float expected = t * t * t * (t * (t * 6.0F - 15.0F) + 10.0F);
    EXPECT_NEAR(at(field.weights, 107 + d, 96), expected, 1e-6F) << d;
  }
  // Far from it nothing holds the ground: full weight, and the offset is the rounding's.
  EXPECT_EQ(at(field.weights, 10, 10), 1.0F);
  EXPECT_EQ(at(field.weights, 192, 192), 1.0F);
  bool moved = false;
  for (std::uint32_t x = 0; x < 193; ++x) {
    moved = moved || std::fabs(at(field.offsets, x, 20)) > 0.05F;
  }
  EXPECT_TRUE(moved);
}

TEST(BlockField, ARoadFarFromAnyPinKeepsItsShareOfTheOffset) {
  const FunctionGround roads = hills(word(2, 3));
  const BlockField field = block_field(roads, kBlock, kBlock, {}, Knobs{});
  for (std::uint32_t k = 0; k < 193; k += 16) {
    EXPECT_NEAR(at(field.weights, k, 192 - k), 0.4F, 1e-6F);
  }
  const BlockField free =
      block_field(roads, kBlock, kBlock, {}, knobs_with({{Knob::pin_roads, 0}}));
  EXPECT_EQ(at(free.weights, 50, 60), 1.0F);
}

TEST(BlockField, WaterIsPinnedFromItsLevel) {
  const BlockField wet = block_field(hills(word(0, 17)), kBlock, kBlock, {}, Knobs{});
  EXPECT_EQ(wet.weights, std::vector<float>(193 * 193, 0.0F));
  EXPECT_EQ(wet.offsets, std::vector<float>(193 * 193, 0.0F));
  const BlockField unpinned =
      block_field(hills(word(0, 17)), kBlock, kBlock, {}, knobs_with({{Knob::pin_water, 0}}));
  EXPECT_EQ(at(unpinned.weights, 96, 96), 1.0F);

  // The vertices of x 84 and beyond are water; at x = 24·83 + 6 the share is 0.25.
  const FunctionGround shore([](std::uint32_t vx, std::uint32_t vy) {
    return std::optional<GroundVertex>(
        GroundVertex{hill(vx, vy), vx >= 84 ? word(0, 17) : word(0, 3)});
  });
  const BlockField field = block_field(shore, 10, 10, {}, Knobs{});
  // Block 10 starts at vertex 80: local x = 24·3 + 6 = 78 has a share 0.25, pinned at the
  // default level; 77 less, and not pinned.
  EXPECT_EQ(at(field.weights, 78, 50), 0.0F);
  EXPECT_GT(at(field.weights, 77, 50), 0.0F);
  const BlockField higher =
      block_field(shore, 10, 10, {}, knobs_with({{Knob::pin_water_level, 0.5F}}));
  EXPECT_GT(at(higher.weights, 78, 50), 0.0F);
  EXPECT_EQ(at(higher.weights, 84, 50), 0.0F);
}

TEST(BlockField, BelowTwoUnitsWideOrWithoutACapTheOffsetsStayNearZero) {
  const FunctionGround ground = hills();
  const BlockField narrow =
      block_field(ground, kBlock, kBlock, {}, knobs_with({{Knob::round_width, 1.5F}}));
  std::size_t exact = 0;
  for (const float offset : narrow.offsets) {
    // Only the bilinear reading between samples 2 units apart across a crease differs.
    EXPECT_LE(std::fabs(offset), 0.5F);
    exact += std::fabs(offset) < 1e-4F ? 1 : 0;
  }
  EXPECT_GT(exact, narrow.offsets.size() / 2);
  const BlockField capped =
      block_field(ground, kBlock, kBlock, {}, knobs_with({{Knob::round_cap, 0}}));
  EXPECT_EQ(capped.offsets, narrow.offsets);
  const BlockField flat = block_field(ground, kBlock, kBlock, {}, knobs_with({{Knob::round, 0}}));
  EXPECT_EQ(flat.offsets, std::vector<float>(193 * 193, 0.0F));
  EXPECT_EQ(flat.weights, block_field(ground, kBlock, kBlock, {}, Knobs{}).weights);
}

TEST(BlockField, NoFadeGivesFullWeightOffThePins) {
  const Footprint building = middle_building();
  const BlockField field = block_field(hills(word(1, 3)), kBlock, kBlock, {&building, 1},
                                       knobs_with({{Knob::pin_fade, 0}}));
  EXPECT_EQ(at(field.weights, 96, 96), 0.0F);
  EXPECT_EQ(at(field.weights, 108, 96), 1.0F);
  EXPECT_EQ(at(field.weights, 150, 150), 1.0F);
}

// Footprints well inside the block, so that every point they pin is one of the block's: the
// pinned points are those of weight 0, and every other point's weight is the fade of its
// distance to the nearest of them.
TEST(BlockField, EveryWeightIsTheFadeOfTheNearestPinnedPoint) {
  const FunctionGround ground = hills();
  const std::vector<Footprint> footprints{
      Footprint{10.0F, 6.0F, 1.0F, 0.0F, kOrigin + 96.0F, kOrigin + 96.0F, 1.0F},
      Footprint{4.0F, 2.5F, 0.6F, 0.8F, kOrigin + 60.0F, kOrigin + 140.0F, 0.5F},
      Footprint{1.0F, 1.0F, 0.0F, 1.0F, kOrigin + 150.0F, kOrigin + 45.5F, 0.0F},
      Footprint{3.0F, 8.0F, 0.8F, -0.6F, kOrigin + 132.0F, kOrigin + 128.0F, 2.0F}};
  for (const float pin_fade : {12.0F, 5.5F, 24.0F}) {
    const BlockField field =
        block_field(ground, kBlock, kBlock, footprints, knobs_with({{Knob::pin_fade, pin_fade}}));
    std::vector<std::pair<int, int>> pinned;
    for (std::uint32_t y = 0; y < kFieldSide; ++y) {
      for (std::uint32_t x = 0; x < kFieldSide; ++x) {
        if (at(field.weights, x, y) == 0.0F) {
          pinned.emplace_back(x, y);
        }
      }
    }
    ASSERT_GT(pinned.size(), 300U);
    for (std::uint32_t y = 0; y < kFieldSide; ++y) {
      for (std::uint32_t x = 0; x < kFieldSide; ++x) {
        double nearest = 1e18;
        for (const auto& [px, py] : pinned) {
          const double dx = px - static_cast<double>(x);
          const double dy = py - static_cast<double>(y);
          nearest = std::min(nearest, dx * dx + dy * dy);
        }
        const double t = std::min(std::sqrt(nearest) / pin_fade, 1.0);
        const double expected = t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
        ASSERT_NEAR(at(field.weights, x, y), expected, 1e-6)
            << "fade " << pin_fade << " at " << x << ", " << y;
      }
    }
  }
}

// One workspace for blocks of different grounds, places and knobs (and so of work grids of
// different sizes) gives each block what a call of its own gives.
TEST(BlockField, AWorkspaceKeptFromBlockToBlockChangesNoResult) {
  const FunctionGround plain = hills();
  const FunctionGround roads = hills(word(2, 3));
  const FunctionGround shore([](std::uint32_t vx, std::uint32_t vy) {
    return std::optional<GroundVertex>(
        GroundVertex{hill(vx, vy) * 3.0F, vx >= 84 ? word(0, 17) : word(vy % 4 == 0 ? 1 : 0, 3)});
  });
  const Footprint building = middle_building();
  const struct {
    const GroundSource* ground;
    std::uint32_t block;
    Knobs knobs;
    bool footprint;
  } blocks[] = {
      {&shore, 10, knobs_with({{Knob::pin_fade, 24.0F}, {Knob::round_width, 12.0F}}), true},
      {&plain, kBlock, knobs_with({{Knob::round_width, 1.5F}}), false},
      {&roads, 0, Knobs{}, true},
      {&shore, 10, knobs_with({{Knob::pin_fade, 3.0F}, {Knob::round_cap, 4.0F}}), false},
      {&plain, kBlock, knobs_with({{Knob::pin_fade, 0.0F}}), true},
      {&roads, 10, knobs_with({{Knob::pin_fade, 24.0F}, {Knob::pin_road_keep, 0.0F}}), false},
      {&shore, 10, Knobs{}, true},
  };
  BlockFieldWork work;
  for (int round = 0; round < 2; ++round) {
    for (const auto& b : blocks) {
      const std::span<const Footprint> footprints(&building, b.footprint ? 1 : 0);
      const BlockField reused = block_field(*b.ground, b.block, b.block, footprints, b.knobs, work);
      const BlockField fresh = block_field(*b.ground, b.block, b.block, footprints, b.knobs);
      EXPECT_EQ(reused, fresh) << "block " << (&b - blocks) << " of round " << round;
    }
  }
}

TEST(SquaredDistances, AgreeWithTheNearestPinFoundByHand) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245U + 12345U;
    return seed >> 16;
  };
  const struct {
    std::uint32_t width, height, percent;
  } cases[] = {{1, 1, 100}, {1, 1, 0},    {1, 9, 20},  {9, 1, 20}, {13, 9, 5},
               {31, 17, 1}, {17, 31, 50}, {40, 40, 3}, {25, 25, 0}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(c.width) * c.height);
    for (auto& f : flags) {
      f = static_cast<std::uint8_t>((next() % 100 < c.percent ? 1 : 0) | (next() % 2 == 0 ? 2 : 0));
    }
    const auto distances = squared_distances(flags, c.width, c.height, 1);
    for (std::uint32_t y = 0; y < c.height; ++y) {
      for (std::uint32_t x = 0; x < c.width; ++x) {
        double best = 1e18;
        for (std::uint32_t py = 0; py < c.height; ++py) {
          for (std::uint32_t px = 0; px < c.width; ++px) {
            if ((flags[py * c.width + px] & 1) != 0) {
              const double dx = static_cast<double>(px) - x;
              const double dy = static_cast<double>(py) - y;
              best = std::min(best, dx * dx + dy * dy);
            }
          }
        }
        EXPECT_EQ(distances[y * c.width + x], static_cast<float>(best))
            << c.width << "×" << c.height << " at " << x << ", " << y;
      }
    }
  }
}

TEST(Sample, BilinearInsideAndClampedOutside) {
  std::vector<float> offsets(193 * 193);
  for (std::uint32_t y = 0; y < 193; ++y) {
    for (std::uint32_t x = 0; x < 193; ++x) {
      offsets[y * 193 + x] = 0.5F * static_cast<float>(x) - 0.25F * static_cast<float>(y);
    }
  }
  EXPECT_EQ(sample(offsets, 10.5F, 20.25F), 0.5F * 10.5F - 0.25F * 20.25F);
  EXPECT_EQ(sample(offsets, 192, 192), offsets[192 * 193 + 192]);
  EXPECT_EQ(sample(offsets, -5, 300), offsets[192 * 193 + 0]);
  EXPECT_EQ(sample(offsets, std::numeric_limits<float>::quiet_NaN(), 3), offsets[3 * 193]);
  // A short list reads 0 beyond its end.
  const std::vector<float> short_list(193 * 10, 2.0F);
  EXPECT_EQ(sample(short_list, 50, 9), 2.0F);
  EXPECT_EQ(sample(short_list, 50, 100), 0.0F);
}

TEST(BodyOffset, AveragesTheOffsetsRoundTheBody) {
  // Small bodies read the one point.
  int calls = 0;
  const OffsetSampler counting = [&](float, float) {
    ++calls;
    return 1.0F;
  };
  EXPECT_EQ(body_offset(counting, 0.09F, 5, 5), 1.0F);
  EXPECT_EQ(calls, 1);
  calls = 0;
  EXPECT_FLOAT_EQ(body_offset(counting, 2.0F, 5, 5), 1.0F);
  EXPECT_EQ(calls, 9);

  // Radius 4: the inner ring at distance 1, the outer at 2.
  auto only = [](float wanted) {
    return [wanted](float x, float y) {
      return std::fabs(std::hypot(x - 50.0F, y - 60.0F) - wanted) < 1e-3F ? 1.0F : 0.0F;
    };
  };
  EXPECT_FLOAT_EQ(body_offset(only(0.0F), 4.0F, 50, 60), 2.0F / 8.0F);
  EXPECT_FLOAT_EQ(body_offset(only(1.0F), 4.0F, 50, 60), 4.0F / 8.0F);
  EXPECT_FLOAT_EQ(body_offset(only(2.0F), 4.0F, 50, 60), 2.0F / 8.0F);

  // Over a plane the average is the height at the body's centre; from one block's offsets.
  std::vector<float> offsets(193 * 193);
  for (std::uint32_t y = 0; y < 193; ++y) {
    for (std::uint32_t x = 0; x < 193; ++x) {
      offsets[y * 193 + x] = 0.01F * static_cast<float>(x) + 0.02F * static_cast<float>(y);
    }
  }
  const OffsetSampler block = [&](float x, float y) { return sample(offsets, x, y); };
  EXPECT_NEAR(body_offset(block, 3.0F, 80, 90), 0.01F * 80 + 0.02F * 90, 1e-5F);
}

}  // namespace
}  // namespace ostrel::terrain
