#include <ostrel/primitives/position.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace ostrel::primitives {
namespace {

#include "frame_bits.inc"

float f(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}
std::uint32_t bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

Position at(std::uint32_t cell, float x, float y, float z) {
  return Position{CellId{cell}, Frame{Vec3{x, y, z}, Quat{}}};
}

TEST(PositionBits, DistanceAndCylinderGap) {
  for (const auto& c : kDistances) {
    const Position a = at(c.cell_a, f(c.origin_a[0]), f(c.origin_a[1]), f(c.origin_a[2]));
    const Position b = at(c.cell_b, f(c.origin_b[0]), f(c.origin_b[1]), f(c.origin_b[2]));
    EXPECT_EQ(hex(bits(distance(a, b)), 8), hex(c.distance, 8)) << to_form(a) << to_form(b);
    EXPECT_EQ(hex(bits(cylinder_distance(a, 0.5F, 1.8F, b, 1.25F, 3.0F)), 8), hex(c.cylinder, 8))
        << to_form(a) << to_form(b);
  }
}

TEST(Position, DistanceCrossesLandblocksAndIgnoresTheCellIndex) {
  EXPECT_EQ(distance(at(0x7F7F0001, 10, 10, 0), at(0x807F0001, 10, 10, 0)), 192.0F);
  EXPECT_EQ(distance(at(0x807F0001, 10, 10, 0), at(0x7F7F0001, 10, 10, 0)), 192.0F);
  EXPECT_EQ(distance(at(0x7F7F0001, 0, 0, 0), at(0x7F80FFFF, 0, 0, 3)),
            std::sqrt(192.0F * 192.0F + 9.0F));
  EXPECT_EQ(distance(at(0x7F7F0001, 0, 0, 0), at(0x7F7F0100, 3, 4, 0)), 5.0F);
  // The far corners of the world: 255 blocks apart.
  EXPECT_EQ(distance(at(0x00000001, 0, 0, 0), at(0xFF000001, 0, 0, 0)), 255.0F * 192.0F);
}

TEST(Position, CylinderGaps) {
  // Same origin: overlapping across and in height.
  EXPECT_EQ(cylinder_distance(at(0x7F7F0001, 0, 0, 0), 1, 2, at(0x7F7F0001, 0, 0, 0), 1, 2),
            -std::sqrt(8.0F));
  // Five apart at equal heights: v = -2, reach = 3.
  EXPECT_EQ(cylinder_distance(at(0x7F7F0001, 0, 0, 0), 1, 2, at(0x7F7F0001, 5, 0, 0), 1, 2), 3.0F);
  // b five higher and twelve across: d = 13, reach 11, v = 3.
  EXPECT_EQ(cylinder_distance(at(0x7F7F0001, 0, 0, 0), 1, 2, at(0x7F7F0001, 12, 0, 5), 1, 2),
            std::sqrt(9.0F + 121.0F));
  // Stacked: a's bottom 3 above b's top and overlapping across gives the height gap.
  EXPECT_EQ(cylinder_distance(at(0x7F7F0001, 0, 0, 5), 3, 2, at(0x7F7F0001, 0, 0, 0), 3, 2), 3.0F);
  // Apart both ways: the diagonal of the two gaps.
  EXPECT_EQ(cylinder_distance(at(0x7F7F0001, 0, 0, 5), 1, 2, at(0x7F7F0001, 0, 0, 0), 1, 2),
            std::sqrt(18.0F));
}

TEST(Position, CylinderGapWithNaNHeightTakesTheApartBranch) {
  const float nan = std::nanf("");
  // v is NaN and reach is positive: sqrt(NaN) is NaN; reach not positive: v itself.
  EXPECT_TRUE(std::isnan(
      cylinder_distance(at(0x7F7F0001, 0, 0, 0), 1, nan, at(0x7F7F0001, 10, 0, 0), 1, 2)));
  EXPECT_TRUE(std::isnan(
      cylinder_distance(at(0x7F7F0001, 0, 0, 0), 1, nan, at(0x7F7F0001, 0, 0, 0), 1, 2)));
}

TEST(Position, DiagnosticForm) {
  EXPECT_EQ(to_form(at(0xA9B40022, 10.0F, 20.5F, 0.0F)),
            "Position { cell: CellId(0xA9B40022), frame: Frame { origin: Vec3 { x: 10.0, y: "
            "20.5, z: 0.0 }, rotation: Quat { w: 1.0, x: 0.0, y: 0.0, z: 0.0 } } }");
}

}  // namespace
}  // namespace ostrel::primitives
