#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ostrel::primitives {
namespace {

// Bit patterns of fixed inputs and of what each frame operation must give for them, from an
// independent model of the same arithmetic (tools/frame_reference.py). A single differing
// bit means an operation's order of evaluation, a contraction or a maths function changed.
#include "frame_bits.inc"

float f(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}
std::uint32_t bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

Vec3 vec(const std::uint32_t (&b)[3]) {
  return Vec3{f(b[0]), f(b[1]), f(b[2])};
}
Quat quat(const std::uint32_t (&b)[4]) {
  return Quat{f(b[0]), f(b[1]), f(b[2]), f(b[3])};
}
Frame frame_of(const std::uint32_t (&b)[7]) {
  return Frame{Vec3{f(b[0]), f(b[1]), f(b[2])}, Quat{f(b[3]), f(b[4]), f(b[5]), f(b[6])}};
}
Frame fixture(int index) {
  return frame_of(kFrames[index].b);
}

std::string hex_of(const Vec3& v) {
  return hex(bits(v.x), 8) + " " + hex(bits(v.y), 8) + " " + hex(bits(v.z), 8);
}
std::string hex_of(const Frame& frame) {
  const Quat& q = frame.rotation;
  return hex_of(frame.origin) + " | " + hex(bits(q.w), 8) + " " + hex(bits(q.x), 8) + " " +
         hex(bits(q.y), 8) + " " + hex(bits(q.z), 8);
}

TEST(FrameBits, L2gMatrix) {
  for (int i = 0; i < static_cast<int>(std::size(kFrames)); ++i) {
    const auto m = l2g(fixture(i).rotation);
    for (int j = 0; j < 9; ++j) {
      EXPECT_EQ(hex(bits(m[j]), 8), hex(kL2g[i].m[j], 8)) << "frame " << i << " m" << j;
    }
  }
}

TEST(FrameBits, SetRotate) {
  for (const auto& c : kSetRotate) {
    Frame frame = fixture(c.frame);
    set_rotate(frame, quat(c.q));
    EXPECT_EQ(hex_of(frame), hex_of(frame_of(c.result))) << "frame " << c.frame;
  }
}

TEST(FrameBits, EulerSetRotate) {
  for (const auto& c : kEuler) {
    Frame frame = fixture(c.frame);
    euler_set_rotate(frame, f(c.angles[0]), f(c.angles[1]), f(c.angles[2]));
    EXPECT_EQ(hex_of(frame), hex_of(frame_of(c.result))) << "frame " << c.frame;
  }
}

TEST(FrameBits, HeadingAndForwardDirection) {
  for (const auto& c : kHeadings) {
    const Frame frame = fixture(c.frame);
    EXPECT_EQ(hex(bits(get_heading(frame)), 8), hex(c.heading, 8)) << "frame " << c.frame;
    EXPECT_EQ(hex_of(get_vector_heading(frame)), hex_of(vec(c.forward))) << "frame " << c.frame;
  }
}

TEST(FrameBits, SetHeading) {
  for (const auto& c : kSetHeading) {
    Frame frame = fixture(c.frame);
    set_heading(frame, f(c.heading));
    EXPECT_EQ(hex_of(frame), hex_of(frame_of(c.result)))
        << "frame " << c.frame << " heading " << f(c.heading);
    EXPECT_EQ(hex(bits(get_heading(frame)), 8), hex(c.heading_after, 8));
  }
}

TEST(FrameBits, VectorHeadings) {
  for (const auto& c : kDirections) {
    EXPECT_EQ(hex(bits(vector_get_heading(vec(c.direction))), 8), hex(c.heading, 8));
    Frame frame = fixture(c.frame);
    set_vector_heading(frame, vec(c.direction));
    EXPECT_EQ(hex_of(frame), hex_of(frame_of(c.result)))
        << "frame " << c.frame << " direction " << to_form(vec(c.direction));
  }
}

TEST(FrameBits, LocalAndGlobalPoints) {
  for (const auto& c : kPoints) {
    const Frame frame = fixture(c.frame);
    EXPECT_EQ(hex_of(localtoglobal(frame, vec(c.point))), hex_of(vec(c.global)))
        << "frame " << c.frame;
    EXPECT_EQ(hex_of(globaltolocal(frame, vec(c.point))), hex_of(vec(c.local)))
        << "frame " << c.frame;
  }
}

TEST(FrameBits, RotateAndGrotate) {
  for (const auto& c : kRotations) {
    Frame local = fixture(c.frame);
    rotate(local, vec(c.v));
    EXPECT_EQ(hex_of(local), hex_of(frame_of(c.rotated))) << "frame " << c.frame;
    Frame parent = fixture(c.frame);
    grotate(parent, vec(c.v));
    EXPECT_EQ(hex_of(parent), hex_of(frame_of(c.grotated))) << "frame " << c.frame;
  }
}

TEST(FrameBits, Combine) {
  for (const auto& c : kCombine) {
    EXPECT_EQ(hex_of(combine(fixture(c.a), fixture(c.b))), hex_of(frame_of(c.result)))
        << "frames " << c.a << " and " << c.b;
  }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Frame, IdentityHeadingIsNorthAndSetHeadingNinetyFacesEast) {
  Frame frame;
  EXPECT_EQ(get_heading(frame), 0.0F);
  set_heading(frame, 90.0F);
  const float half = std::sqrt(0.5F);
  EXPECT_NEAR(frame.rotation.w, half, 1e-6);
  EXPECT_NEAR(frame.rotation.x, 0.0F, 1e-6);
  EXPECT_NEAR(frame.rotation.y, 0.0F, 1e-6);
  EXPECT_NEAR(frame.rotation.z, -half, 1e-6);
  // One unit in the last place above 90: the rotation comes out a hair past 45 degrees.
  EXPECT_EQ(get_heading(frame), std::nextafter(90.0F, 91.0F));
  const Vec3 forward = get_vector_heading(frame);
  EXPECT_NEAR(forward.x, 1.0F, 1e-6);
  EXPECT_NEAR(forward.y, 0.0F, 1e-6);
  EXPECT_NEAR(forward.z, 0.0F, 1e-6);
}

TEST(Frame, VectorHeadingsOfTheAxes) {
  const std::pair<Vec3, float> cases[] = {
      {{0, 1, 0}, 0.0F},    {{1, 0, 0}, 90.0F}, {{0, -1, 0}, 180.0F},
      {{-1, 0, 0}, 270.0F}, {{0, 0, 1}, 90.0F}, {{1, 1, 5}, 45.0F},
  };
  for (const auto& [direction, heading] : cases) {
    EXPECT_EQ(vector_get_heading(direction), heading) << to_form(direction);
  }
}

TEST(Frame, HeadingThatRoundsUpToThreeSixtyIsNorth) {
  // atan2 of this direction is a hair above pi/2, so the double heading is just below 360;
  // rounded to single it would be 360, outside [0, 360).
  const Vec3 direction{-1e-9F, 1.0F, 0.0F};
  const float heading = vector_get_heading(direction);
  EXPECT_EQ(heading, 0.0F);
  EXPECT_FALSE(std::signbit(heading));
  // West of north by more than single precision can hold at 360 stays below 360.
  EXPECT_LT(vector_get_heading(Vec3{-1e-4F, 1.0F, 0.0F}), 360.0F);
  EXPECT_GT(vector_get_heading(Vec3{-1e-4F, 1.0F, 0.0F}), 359.99F);
}

TEST(Frame, DueSouthIsOneEightyNotMinusOneEighty) {
  // A truncating remainder keeps 180 where the round-to-nearest remainder would give -180.
  EXPECT_EQ(vector_get_heading(Vec3{0.0F, -1.0F, 0.0F}), 180.0F);
  EXPECT_EQ(vector_get_heading(Vec3{-0.0F, -1.0F, 0.0F}), 180.0F);
}

TEST(Frame, SetRotateNormalisesOrKeepsTheOldRotation) {
  Frame frame;
  set_rotate(frame, Quat{2, 0, 0, 0});
  EXPECT_EQ(frame.rotation, (Quat{1, 0, 0, 0}));

  const Quat kept{0.5F, 0.5F, 0.5F, 0.5F};
  const Quat rejected[] = {{0, 0, 0, 0}, {kNaN, 0, 0, 0}, {1, kNaN, 0, 0}, {1, 0, 0, kNaN}};
  for (const auto& q : rejected) {
    Frame turned{Vec3{1, 2, 3}, kept};
    set_rotate(turned, q);
    EXPECT_EQ(turned.rotation, kept) << to_form(q);
  }

  Frame broken{Vec3{kNaN, 0, 0}, kept};
  set_rotate(broken, Quat{1, 0, 0, 0});
  EXPECT_EQ(broken.rotation, kept);
  euler_set_rotate(broken, 0.1F, 0.2F, 0.3F);
  EXPECT_EQ(broken.rotation, kept);
  grotate(broken, Vec3{0, 0, 1});
  EXPECT_EQ(broken.rotation, kept);
  set_heading(broken, 45.0F);
  EXPECT_EQ(broken.rotation, kept);
}

TEST(Frame, ValidityToleranceIsTheSingleBelowOneThousandth) {
  EXPECT_EQ(bits(kRotationTolerance), 0x3A83126EU);
  // w*w lands exactly on 1 + tolerance: still valid; one step further is not.
  EXPECT_TRUE(is_valid(Frame{}));
  EXPECT_TRUE(is_valid(Frame{Vec3{}, Quat{1.0F, 0.0316F, 0, 0}}));
  EXPECT_FALSE(is_valid(Frame{Vec3{}, Quat{1.0F, 0.0317F, 0, 0}}));
  EXPECT_TRUE(is_valid(Frame{Vec3{std::numeric_limits<float>::infinity(), 0, 0}, Quat{}}));
  EXPECT_FALSE(is_valid(Frame{Vec3{0, 0, kNaN}, Quat{}}));
}

TEST(Frame, ShortVectorsChangeNothing) {
  const Frame start{Vec3{1, 2, 3}, Quat{0.5F, 0.5F, 0.5F, 0.5F}};
  Frame frame = start;
  set_vector_heading(frame, Vec3{0.0001F, 0, 0});
  EXPECT_EQ(frame, start);
  grotate(frame, Vec3{0.0001F, 0.0001F, 0});
  EXPECT_EQ(frame, start);
  rotate(frame, Vec3{0.0001F, 0.0001F, 0});
  EXPECT_EQ(frame, start);
  // Just above the threshold the frame turns.
  grotate(frame, Vec3{0.00021F, 0, 0});
  EXPECT_NE(frame.rotation, start.rotation);
}

TEST(Frame, GrotateQuarterTurnAboutUpFacesWest) {
  Frame frame;
  grotate(frame, Vec3{0, 0, 1.5707964F});
  EXPECT_NEAR(get_heading(frame), 270.0F, 1e-4);
}

TEST(Frame, CombineWithIdentityGivesTheFrameBack) {
  for (const auto& c : kFrames) {
    Frame frame = frame_of(c.b);
    set_rotate(frame, frame.rotation);  // make it a unit rotation
    for (const Frame& result : {combine(frame, Frame{}), combine(Frame{}, frame)}) {
      EXPECT_NEAR(result.origin.x, frame.origin.x, 1e-2);
      EXPECT_NEAR(result.origin.y, frame.origin.y, 1e-2);
      EXPECT_NEAR(result.origin.z, frame.origin.z, 1e-2);
      EXPECT_NEAR(result.rotation.w, frame.rotation.w, 1e-6);
      EXPECT_NEAR(result.rotation.x, frame.rotation.x, 1e-6);
      EXPECT_NEAR(result.rotation.y, frame.rotation.y, 1e-6);
      EXPECT_NEAR(result.rotation.z, frame.rotation.z, 1e-6);
    }
  }
}

TEST(Frame, CombineWithNaNOriginGivesNaNOriginAndIdentityRotation) {
  const Frame a{Vec3{1, 2, 3}, Quat{0.5F, 0.5F, 0.5F, 0.5F}};
  const Frame b{Vec3{kNaN, 0, 0}, Quat{0.5F, 0.5F, 0.5F, 0.5F}};
  const Frame result = combine(a, b);
  EXPECT_TRUE(std::isnan(result.origin.x) || std::isnan(result.origin.y) ||
              std::isnan(result.origin.z));
  EXPECT_EQ(result.rotation, (Quat{1, 0, 0, 0}));
}

TEST(Frame, GlobalToLocalUndoesLocalToGlobal) {
  for (const auto& c : kPoints) {
    Frame frame = fixture(c.frame);
    set_rotate(frame, frame.rotation);
    const Vec3 p = vec(c.point);
    const Vec3 back = globaltolocal(frame, localtoglobal(frame, p));
    EXPECT_NEAR(back.x, p.x, 2e-2);
    EXPECT_NEAR(back.y, p.y, 2e-2);
    EXPECT_NEAR(back.z, p.z, 2e-2);
  }
}

TEST(Frame, ReadOnlyOperationsPassNaNThrough) {
  const Frame frame{Vec3{}, Quat{kNaN, 0, 0, 0}};
  EXPECT_TRUE(std::isnan(get_heading(frame)));
  EXPECT_TRUE(std::isnan(localtoglobal(frame, Vec3{1, 1, 1}).x));
  EXPECT_TRUE(std::isnan(vector_get_heading(Vec3{kNaN, 1, 0})));
}

TEST(Frame, DiagnosticForm) {
  EXPECT_EQ(to_form(Frame{Vec3{10.0F, 20.5F, 0.0F}, Quat{}}),
            "Frame { origin: Vec3 { x: 10.0, y: 20.5, z: 0.0 }, rotation: Quat { w: 1.0, x: "
            "0.0, y: 0.0, z: 0.0 } }");
}

}  // namespace
}  // namespace ostrel::primitives
