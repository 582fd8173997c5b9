#include <ostrel/primitives/rng.hpp>

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel::primitives {
namespace {

TEST(Ran2, SeedsZeroAndOneGiveTheSameGenerator) {
  const Ran2 zero = Ran2::from_seed(0);
  const Ran2 one = Ran2::from_seed(1);
  EXPECT_EQ(zero, one);
  EXPECT_EQ(one.idum2, 1);
  EXPECT_EQ(one.iy, one.iv[0]);
  EXPECT_EQ(one.iv[0], one.idum);
}

TEST(Ran2, FirstDrawsFromSeedOne) {
  Ran2 rng = Ran2::from_seed(1);
  EXPECT_EQ(draw(rng), 0.2853808990946861);
  EXPECT_EQ(draw(rng), 0.2533581892659171);
  EXPECT_EQ(draw(rng), 0.09346853100919404);
}

TEST(Ran2, DrawsStayWithinAmAndRnmx) {
  Ran2 rng = Ran2::from_seed(12345);
  for (int i = 0; i < 20000; ++i) {
    const double t = draw(rng);
    ASSERT_GE(t, Ran2::kAm);
    ASSERT_LE(t, Ran2::kRnmx);
    ASSERT_GE(rng.iy, 1);
    ASSERT_LE(rng.iy, Ran2::kIm1 - 1);
  }
}

TEST(Ran2, DifferentSeedsGiveDifferentSequences) {
  Ran2 a = Ran2::from_seed(2);
  Ran2 b = Ran2::from_seed(3);
  Ran2 c = Ran2::from_seed(0x80000000u);  // seeded with a negative 32-bit number
  const double da = draw(a);
  const double db = draw(b);
  const double dc = draw(c);
  EXPECT_NE(da, db);
  EXPECT_NE(da, dc);
  EXPECT_GE(dc, Ran2::kAm);
  EXPECT_LE(dc, Ran2::kRnmx);
}

TEST(Ran2, RollI32FromSeedOne) {
  Ran2 rng = Ran2::from_seed(1);
  std::vector<std::int32_t> rolls;
  for (int i = 0; i < 5; ++i) {
    rolls.push_back(roll_i32(rng, 1, 100));
  }
  EXPECT_EQ(rolls, (std::vector<std::int32_t>{29, 26, 10, 61, 91}));
}

TEST(Ran2, RollF32FromSeedOneIsTheDrawRounded) {
  Ran2 rng = Ran2::from_seed(1);
  EXPECT_EQ(roll_f32(rng, 0.0f, 1.0f), 0.2853809f);
  EXPECT_EQ(roll_f32(rng, 0.0f, 1.0f), 0.2533582f);
  EXPECT_EQ(roll_f32(rng, 0.0f, 1.0f), 0.09346853f);
}

TEST(Ran2, EqualBoundsReturnTheBoundWithoutDrawing) {
  Ran2 rng = Ran2::from_seed(1);
  const Ran2 before = rng;
  EXPECT_EQ(roll_f32(rng, 5.0f, 5.0f), 5.0f);
  EXPECT_EQ(roll_i32(rng, 7, 7), 7);
  EXPECT_EQ(rng, before);
  EXPECT_EQ(draw(rng), 0.2853808990946861);
}

TEST(Ran2, RollOrderOfBoundsDoesNotMatter) {
  Ran2 a = Ran2::from_seed(99);
  Ran2 b = a;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(roll_i32(a, 1, 100), roll_i32(b, 100, 1));
    ASSERT_EQ(roll_f32(a, -3.5f, 8.0f), roll_f32(b, 8.0f, -3.5f));
  }
}

TEST(Ran2, RollF32IsMinPlusWidthTimesRoundedDraw) {
  Ran2 a = Ran2::from_seed(7);
  Ran2 b = a;
  for (int i = 0; i < 1000; ++i) {
    const float r = roll_f32(a, 10.0f, -2.25f);
    const float u = static_cast<float>(draw(b));
    const float width = 10.0f - -2.25f;
    const float offset = width * u;
    ASSERT_EQ(r, -2.25f + offset);
    ASSERT_GE(r, -2.25f);
    ASSERT_LE(r, 10.0f);
  }
}

TEST(Ran2, RollI32CoversSmallSpansAndStaysInRange) {
  Ran2 rng = Ran2::from_seed(5);
  std::vector<int> seen(6, 0);
  for (int i = 0; i < 6000; ++i) {
    const std::int32_t r = roll_i32(rng, -2, 3);
    ASSERT_GE(r, -2);
    ASSERT_LE(r, 3);
    ++seen[static_cast<std::size_t>(r + 2)];
  }
  for (int count : seen) {
    EXPECT_GT(count, 800);
  }
}

TEST(Ran2, RollI32ExtremeSpansWrapWithoutOverflow) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // The full range has span 0: every roll gives the smaller bound, but still draws.
  Ran2 rng = Ran2::from_seed(1);
  EXPECT_EQ(roll_i32(rng, kMin, kMax), kMin);
  EXPECT_EQ(roll_i32(rng, kMax, kMin), kMin);
  EXPECT_EQ(draw(rng), 0.09346853100919404);

  // A span above 2^31: h at or past 2^31 gives min + 0x80000000, wrapped.
  Ran2 a = Ran2::from_seed(1);
  Ran2 b = a;
  for (int i = 0; i < 2000; ++i) {
    const std::int32_t r = roll_i32(a, kMin, kMax - 1);
    const double h = draw(b) * 4294967295.0;
    const std::int64_t expected =
        h < 2147483648.0 ? static_cast<std::int64_t>(kMin) + static_cast<std::int64_t>(h) : 0;
    ASSERT_EQ(r, expected);
  }
  // -1 to kMax spans 2^31 + 1 values; min + k is taken in wrapping arithmetic.
  Ran2 c = Ran2::from_seed(1);
  EXPECT_EQ(roll_i32(c, -1, kMax), 612850813);
  EXPECT_EQ(roll_i32(c, kMax, 0), 544082568);
}

TEST(Ran2, RecordForm) {
  Ran2 rng = Ran2::from_seed(1);
  std::string out;
  write_form(out, rng);
  EXPECT_EQ(out.rfind("Ran2 { iv: [", 0), 0u);
  EXPECT_NE(
      out.find("idum2: " + std::to_string(rng.idum2) + ", iy: " + std::to_string(rng.iy) + " }"),
      std::string::npos);
}

}  // namespace
}  // namespace ostrel::primitives
