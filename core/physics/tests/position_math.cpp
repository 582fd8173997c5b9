#include "rounding.hpp"

#include <ostrel/physics/position_math.hpp>
#include <ostrel/primitives/math.hpp>
#include <ostrel/primitives/rng.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace ostrel::physics {
namespace {

using primitives::Ran2;
using primitives::roll_f32;
using test::Bits;

std::uint32_t bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

Quat random_rotation(Ran2& rng) {
  Frame f;
  primitives::set_rotate(f, Quat{roll_f32(rng, -1, 1), roll_f32(rng, -1, 1), roll_f32(rng, -1, 1),
                                 roll_f32(rng, -1, 1)});
  return f.rotation;
}

TEST(PositionMath, FlatHeading) {
  EXPECT_EQ(math::flat_heading(Vec3{0, 0, -5}), 0.0F);
  EXPECT_EQ(math::flat_heading(Vec3{0.0001F, 0.0001F, 3}), 0.0F);
  EXPECT_NEAR(math::flat_heading(Vec3{2, 0, 7}), 90.0F, 1e-4F);
  EXPECT_NEAR(math::flat_heading(Vec3{0, -3, 0}), 180.0F, 1e-4F);
  EXPECT_NEAR(math::flat_heading(Vec3{-1, 0, 0}), 270.0F, 1e-4F);
}

TEST(PositionMath, PositionIsValid) {
  const Frame unit{};
  struct Case {
    std::uint32_t cell;
    bool valid;
  };
  for (const Case& c : {Case{0xFF000040, false}, Case{0x12000100, true}, Case{0x12000040, true},
                        Case{0x12000000, false}, Case{0x12000041, false}, Case{0x1200FFFE, false},
                        Case{0x12FF0001, false}, Case{0xFF000100, false}, Case{0x1234FFFF, true}}) {
    EXPECT_EQ(math::position_is_valid(Position{CellId{c.cell}, unit}), c.valid)
        << std::hex << c.cell;
  }
  EXPECT_FALSE(math::position_is_valid(Position{CellId{0x12000100}, Frame{{}, Quat{2, 0, 0, 0}}}));
  EXPECT_FALSE(math::position_is_valid(Position{
      CellId{0x12000100}, Frame{{std::numeric_limits<float>::quiet_NaN(), 0, 0}, Quat{}}}));
}

TEST(PositionMath, OffsetsAcrossLandblocks) {
  const Position a{CellId{0xA9B40001}, Frame{{2, 5, 1}, Quat{}}};
  const Position b{CellId{0xA8B50001}, Frame{{182, 1, 4}, Quat{}}};
  // b is one block west and one north of a.
  EXPECT_EQ(math::get_offset(a, b), (Vec3{182 - 192 - 2, 1 + 192 - 5, 3}));
  EXPECT_EQ(math::xy_distance(a, b), std::sqrt(12.0F * 12.0F + 188.0F * 188.0F));
  EXPECT_EQ(math::distance(a, b), primitives::distance(a, b));
  // A point of b's frame in a's frame and in a's landblock coordinates.
  EXPECT_EQ(math::localtolocal(a, b, Vec3{1, 1, 1}), (Vec3{183 - 192 - 2, 2 + 192 - 5, 5 - 1}));
  EXPECT_EQ(math::pos_localtoglobal(a, b, Vec3{1, 1, 1}), (Vec3{183 - 192, 2 + 192, 5}));
}

// combine_wide with every rounding where it is stated: the whole product and transform in
// double precision, narrowed once.
Frame emulated_combine_wide(const Frame& f, const Frame& o) {
  test::Rounding m;
  auto mul = [&](double a, double b) { return m.mul(a, b, Bits::F64); };
  auto add = [&](double a, double b) { return m.add(a, b, Bits::F64); };
  auto sub = [&](double a, double b) { return m.sub(a, b, Bits::F64); };
  const double w = f.rotation.w, x = f.rotation.x, y = f.rotation.y, z = f.rotation.z;
  const double ow = o.rotation.w, ox = o.rotation.x, oy = o.rotation.y, oz = o.rotation.z;
  const double rw = sub(sub(sub(mul(w, ow), mul(x, ox)), mul(y, oy)), mul(z, oz));
  const double rx = sub(add(add(mul(x, ow), mul(w, ox)), mul(y, oz)), mul(z, oy));
  const double ry = sub(add(add(mul(y, ow), mul(w, oy)), mul(z, ox)), mul(x, oz));
  const double rz = sub(add(add(mul(z, ow), mul(w, oz)), mul(x, oy)), mul(y, ox));
  const double x2 = add(x, x), y2 = add(y, y), z2 = add(z, z);
  const double mt[9] = {
      sub(sub(1.0, mul(y, y2)), mul(z, z2)), add(mul(x, y2), mul(w, z2)),
      sub(mul(x, z2), mul(y2, w)),           sub(mul(x, y2), mul(w, z2)),
      sub(sub(1.0, mul(x, x2)), mul(z, z2)), add(mul(y, z2), mul(x2, w)),
      add(mul(x, z2), mul(y2, w)),           sub(mul(y, z2), mul(x2, w)),
      sub(sub(1.0, mul(x, x2)), mul(y, y2)),
  };
  const double p[3] = {o.origin.x, o.origin.y, o.origin.z};
  const double fo[3] = {f.origin.x, f.origin.y, f.origin.z};
  float out[3];
  for (int i = 0; i < 3; ++i) {
    out[i] = static_cast<float>(m.narrow(
        add(fo[i], add(add(mul(mt[i], p[0]), mul(mt[i + 3], p[1])), mul(mt[i + 6], p[2])))));
  }
  const double len =
      m.sqrt(add(add(add(mul(rw, rw), mul(rx, rx)), mul(ry, ry)), mul(rz, rz)), Bits::F64);
  Frame r;
  r.origin = Vec3{out[0], out[1], out[2]};
  r.rotation = Quat{static_cast<float>(m.narrow(m.div(rw, len, Bits::F64))),
                    static_cast<float>(m.narrow(m.div(rx, len, Bits::F64))),
                    static_cast<float>(m.narrow(m.div(ry, len, Bits::F64))),
                    static_cast<float>(m.narrow(m.div(rz, len, Bits::F64)))};
  return r;
}

TEST(PositionMath, CombineWideMatchesTheStepwiseRoundingOverSeededFrames) {
  Ran2 rng = Ran2::from_seed(73);
  for (int i = 0; i < 500; ++i) {
    const Frame f{{roll_f32(rng, 0, 192), roll_f32(rng, 0, 192), roll_f32(rng, -50, 50)},
                  random_rotation(rng)};
    const Frame o{{roll_f32(rng, -5, 5), roll_f32(rng, -5, 5), roll_f32(rng, -5, 5)},
                  random_rotation(rng)};
    const Frame got = math::combine_wide(f, o);
    const Frame want = emulated_combine_wide(f, o);
    ASSERT_EQ(bits(got.origin.x), bits(want.origin.x)) << i;
    ASSERT_EQ(bits(got.origin.y), bits(want.origin.y)) << i;
    ASSERT_EQ(bits(got.origin.z), bits(want.origin.z)) << i;
    ASSERT_EQ(bits(got.rotation.w), bits(want.rotation.w)) << i;
    ASSERT_EQ(bits(got.rotation.x), bits(want.rotation.x)) << i;
    ASSERT_EQ(bits(got.rotation.y), bits(want.rotation.y)) << i;
    ASSERT_EQ(bits(got.rotation.z), bits(want.rotation.z)) << i;
  }
}

TEST(PositionMath, CombineWideOfABrokenRotationIsTheIdentity) {
  const Frame f{{1, 2, 3}, Quat{0, 0, 0, 0}};
  const Frame got = math::combine_wide(f, Frame{{1, 0, 0}, Quat{}});
  EXPECT_EQ(got.rotation, Quat{});
}

// interpolate_rotation with its roundings; the classic library's acos and sin are the
// project's own (they are bit-exact by design).
Quat emulated_interpolate(const Quat& a, const Quat& b_in, float t, const Quat& kept) {
  test::Rounding m;
  auto mul = [&](double p, double q) { return m.mul(p, q, Bits::F64); };
  auto add = [&](double p, double q) { return m.add(p, q, Bits::F64); };
  auto sub = [&](double p, double q) { return m.sub(p, q, Bits::F64); };
  auto div = [&](double p, double q) { return m.div(p, q, Bits::F64); };
  const double d =
      add(add(add(mul(a.w, b_in.w), mul(a.x, b_in.x)), mul(a.y, b_in.y)), mul(a.z, b_in.z));
  double b[4] = {b_in.w, b_in.x, b_in.y, b_in.z};
  if (d < 0) {
    for (double& v : b) {
      v = -v;
    }
  }
  const double ad = std::fabs(d);
  double w0 = sub(1.0, t);
  double w1 = t;
  if (sub(1.0, ad) > static_cast<double>(0.0002F)) {
    const double theta = primitives::math::acos(ad);
    const double s = primitives::math::sin(theta);
    const double s0 = div(primitives::math::sin(mul(sub(1.0, t), theta)), s);
    const double s1 = div(primitives::math::sin(mul(t, theta)), s);
    if (s0 >= 0 && s0 <= 1 && s1 >= 0 && s1 <= 1) {
      w0 = s0;
      w1 = s1;
    }
  }
  const double av[4] = {a.w, a.x, a.y, a.z};
  double r[4];
  for (int i = 0; i < 4; ++i) {
    r[i] = add(mul(av[i], w0), mul(b[i], w1));
  }
  const double len = m.sqrt(
      add(add(add(mul(r[0], r[0]), mul(r[1], r[1])), mul(r[2], r[2])), mul(r[3], r[3])), Bits::F64);
  Frame f;
  f.rotation = Quat{
      static_cast<float>(m.narrow(div(r[0], len))), static_cast<float>(m.narrow(div(r[1], len))),
      static_cast<float>(m.narrow(div(r[2], len))), static_cast<float>(m.narrow(div(r[3], len)))};
  return primitives::is_valid(f) ? f.rotation : kept;
}

TEST(PositionMath, InterpolateRotationMatchesTheStepwiseRoundingOverSeededRotations) {
  Ran2 rng = Ran2::from_seed(5150);
  for (int i = 0; i < 500; ++i) {
    const Quat a = random_rotation(rng);
    Quat b = random_rotation(rng);
    if (i % 7 == 0) {
      b = a;  // the nearly-equal path
    }
    const float t = roll_f32(rng, 0.0F, 1.0F);
    Frame frame{{1, 2, 3}, Quat{}};
    math::interpolate_rotation(frame, a, b, t);
    const Quat want = emulated_interpolate(a, b, t, Quat{});
    ASSERT_EQ(bits(frame.rotation.w), bits(want.w)) << i;
    ASSERT_EQ(bits(frame.rotation.x), bits(want.x)) << i;
    ASSERT_EQ(bits(frame.rotation.y), bits(want.y)) << i;
    ASSERT_EQ(bits(frame.rotation.z), bits(want.z)) << i;
  }
}

TEST(PositionMath, InterpolateRotationKeepsTheFrameWithANaNOrigin) {
  Frame frame{{std::numeric_limits<float>::quiet_NaN(), 0, 0}, Quat{0, 1, 0, 0}};
  math::interpolate_rotation(frame, Quat{}, Quat{}, 0.5F);
  EXPECT_EQ(frame.rotation, (Quat{0, 1, 0, 0}));
}

TEST(PositionMath, SlerpEndsAndTakesTheShortWay) {
  Ran2 rng = Ran2::from_seed(42);
  for (int i = 0; i < 200; ++i) {
    const Quat a = random_rotation(rng);
    const Quat b = random_rotation(rng);
    const Quat start = math::slerp_rotation_plain(a, b, 0.0F);
    EXPECT_NEAR(start.w, a.w, 1e-5F);
    EXPECT_NEAR(start.z, a.z, 1e-5F);
    // The result is the same for b and -b, and of unit length.
    const Quat mid = math::slerp_rotation_plain(a, b, 0.5F);
    const Quat mid_negated = math::slerp_rotation_plain(a, Quat{-b.w, -b.x, -b.y, -b.z}, 0.5F);
    EXPECT_NEAR(mid.w, mid_negated.w, 1e-5F);
    EXPECT_NEAR(mid.y, mid_negated.y, 1e-5F);
    const float l2 = mid.w * mid.w + mid.x * mid.x + mid.y * mid.y + mid.z * mid.z;
    EXPECT_NEAR(l2, 1.0F, 1e-5F);
    // Half way is equally far from both ends.
    const double da = std::fabs(double(mid.w) * a.w + mid.x * a.x + mid.y * a.y + mid.z * a.z);
    const double db = std::fabs(double(mid.w) * b.w + mid.x * b.x + mid.y * b.y + mid.z * b.z);
    EXPECT_NEAR(da, db, 1e-4);
  }
  // Equal unit rotations give themselves.
  const Quat same = math::slerp_rotation_plain(Quat{1, 0, 0, 0}, Quat{1, 0, 0, 0}, 0.5F);
  EXPECT_EQ(same, (Quat{1, 0, 0, 0}));
  // A blend shorter than 0.0002 is left unnormalised: two tiny equal quaternions are nearly
  // perpendicular by their dot product, so each weighs sin(theta / 2) / sin(theta).
  const Quat tiny =
      math::slerp_rotation_plain(Quat{0.0001F, 0, 0, 0}, Quat{0.0001F, 0, 0, 0}, 0.5F);
  const double theta = std::acos(1e-8);
  EXPECT_NEAR(tiny.w, 0.0001 * 2 * std::sin(theta / 2) / std::sin(theta), 1e-9);
  EXPECT_LT(tiny.w, 0.001F);
}

TEST(DetectAttack, HeightBands) {
  // Target 1 unit ahead (+y) of an attacker facing north.
  const Position attacker{CellId{0x12340001}, Frame{{10, 10, 0}, Quat{}}};
  const Position target{CellId{0x12340001}, Frame{{10, 11, 0}, Quat{}}};
  const detect::AttackCone cone{0, -0.5F, 1, 0.5F, 1, 1, 1};
  struct Case {
    float height;
    std::uint32_t band;
  };
  for (const Case& c :
       {Case{1.0F, detect::kMiddle}, Case{0.5F, detect::kLow}, Case{1.5F, detect::kHigh}}) {
    const auto [hit, location] = detect::attack(target, attacker, cone, 0.5F, 1.8F, 1.0F, c.height);
    EXPECT_TRUE(hit);
    EXPECT_EQ(location & 7u, c.band) << c.height;
    // The attacker stands south of the target (its y is below): back; x level: 16.
    EXPECT_EQ(location & ~7u, 64u + 16u);
  }
  // Above the target or below the ground: a miss with no location.
  EXPECT_EQ(detect::attack(target, attacker, cone, 0.5F, 1.8F, 1.0F, 1.9F),
            (std::pair<bool, std::uint32_t>{false, 0}));
  EXPECT_EQ(detect::attack(target, attacker, cone, 0.5F, 1.8F, 1.0F, -0.1F),
            (std::pair<bool, std::uint32_t>{false, 0}));
}

TEST(DetectAttack, ReachAndCone) {
  const Position attacker{CellId{0x12340001}, Frame{{10, 10, 0}, Quat{}}};
  const detect::AttackCone cone{0, -0.5F, 1, 0.5F, 1, 1, 1};
  auto at = [](float x, float y) { return Position{CellId{0x12340001}, Frame{{x, y, 0}, Quat{}}}; };
  struct Case {
    float x;
    float y;
    bool hit;
  };
  // Reach 2 plus radius 0.5: ahead hits, behind and far to the side miss, just over the right
  // edge within the target's radius hits, out of reach misses.
  for (const Case& c : {Case{10, 12, true}, Case{10, 8, false}, Case{12.0F, 10.1F, false},
                        Case{11.2F, 12, true}, Case{10, 13, false}}) {
    const auto [hit, location] =
        detect::attack(at(c.x, c.y), attacker, cone, 0.5F, 1.8F, 2.0F, 1.0F);
    EXPECT_EQ(hit, c.hit) << c.x << "," << c.y;
  }
  // Across a landblock edge: the target is 1 unit north in the next block.
  const Position north{CellId{0x12350001}, Frame{{10, 0, 0}, Quat{}}};
  const Position edge{CellId{0x12340001}, Frame{{10, 191, 0}, Quat{}}};
  EXPECT_TRUE(detect::attack(north, edge, cone, 0.5F, 1.8F, 1.0F, 1.0F).first);
}

}  // namespace
}  // namespace ostrel::physics
