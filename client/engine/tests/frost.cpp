// The see-through grounds on the processor: the span and target size from the output, which
// grounds take part, their stacking rounds, the scissors with their margin, and the uniform
// blocks word by word at their offsets.

#include <ostrel/engine/render/frost.hpp>

#include <ostrel/primitives/le.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

std::uint32_t word_at(std::span<const std::byte> bytes, std::size_t offset) {
  return primitives::le::u32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

float float_at(std::span<const std::byte> bytes, std::size_t offset) {
  return std::bit_cast<float>(word_at(bytes, offset));
}

Backdrop ground(float left, float top, float right, float bottom, float strength = 1.0f,
                std::uint32_t round = 0) {
  return {{left, top, right, bottom}, strength, round};
}

TEST(FrostSpan, GrowsInEvenStepsWithTheOutputHeightUpTo16) {
  struct Case {
    std::uint32_t height;
    std::uint32_t span;
  };
  const std::vector<Case> cases = {
      {0, 2},    {1, 2},    {270, 2},   {271, 2},   {720, 2},   {811, 4},    {1080, 4},
      {1440, 6}, {2160, 8}, {4050, 14}, {4051, 16}, {4320, 16}, {10000, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frost::span(c.height), c.span) << c.height;
  }
}

TEST(FrostSpan, TargetSizeRoundsUpAndIsNeverEmpty) {
  struct Case {
    std::uint32_t width, height;
    frost::TargetSize size;
  };
  const std::vector<Case> cases = {
      {96, 720, {48, 360}},     {97, 720, {49, 360}},     {1921, 1080, {481, 270}},
      {1919, 1081, {480, 271}}, {0, 0, {1, 1}},           {1, 1, {1, 1}},
      {3, 4320, {1, 270}},      {2561, 1440, {427, 240}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frost::target_size(c.width, c.height), c.size) << c.width << " × " << c.height;
  }
}

TEST(FrostKept, LeavesOutEmptyAndWeightlessGroundsInTheirOrder) {
  const std::vector<Backdrop> grounds = {
      ground(0, 0, 10, 10, 0.5f),  // kept
      ground(0, 0, 10, 10, 0.0f),  // no strength
      ground(5, 0, 5, 10, 1.0f),   // no width
      ground(0, 5, 10, 5, 1.0f),   // no height
      ground(10, 0, 0, 10, 1.0f),  // turned over
      ground(0, 0, 1, 1, -1.0f),   // below zero
      ground(2, 2, 4, 40, 2.0f),   // kept, strength beyond 1 as it is
  };
  const std::vector<Backdrop> kept = frost::kept(grounds);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], grounds[0]);
  EXPECT_EQ(kept[1], grounds[6]);
}

TEST(FrostKept, OfSeventeenTheSmallestGoesAndOfTwoEqualTheLater) {
  // Distinct sizes, not in size order: the 1 × 1 one goes, the rest come largest first.
  std::vector<Backdrop> grounds;
  const std::vector<float> sides = {5, 9, 1, 17, 3, 12, 2, 8, 16, 4, 11, 7, 15, 6, 14, 10, 13};
  for (const float side : sides) {
    grounds.push_back(ground(0, 0, side, side));
  }
  std::vector<Backdrop> kept = frost::kept(grounds);
  ASSERT_EQ(kept.size(), 16u);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].rect.right, 17.0f - static_cast<float>(i)) << i;
  }

  // Two of the smallest size, told apart by their strength: the earlier one stays.
  grounds.clear();
  for (int i = 0; i < 15; ++i) {
    grounds.push_back(ground(0, 0, 20.0f + static_cast<float>(i), 10));
  }
  grounds.insert(grounds.begin() + 3, ground(100, 100, 102, 105, 0.25f));  // area 10
  grounds.push_back(ground(0, 0, 5, 2, 0.75f));                            // area 10, later
  kept = frost::kept(grounds);
  ASSERT_EQ(kept.size(), 16u);
  EXPECT_EQ(kept.back().strength, 0.25f);
  for (const Backdrop& k : kept) {
    EXPECT_NE(k.strength, 0.75f);
  }
}

frost::Drawn covered(std::uint32_t group, PixelRect rect) {
  return {false, group, rect};
}
frost::Drawn over(std::uint32_t group, PixelRect rect) {
  return {true, group, rect};
}

TEST(FrostRounds, StartAWhenAGroundLiesOverSomethingOfAnotherGroup) {
  const PixelRect a{0, 0, 100, 100};
  const PixelRect inside{10, 10, 50, 50};
  const PixelRect apart{200, 200, 300, 300};
  const PixelRect touching{100, 0, 200, 100};  // shares only an edge with a
  const PixelRect corner{60, 60, 90, 90};      // inside a, apart from inside
  struct Case {
    std::string what;
    std::vector<PixelRect> world;
    std::vector<frost::Drawn> drawn;
    std::vector<std::uint32_t> rounds;
  };
  std::vector<frost::Drawn> stacked;
  // Seven windows, each a ground of its own group over the one before.
  for (std::uint32_t g = 1; g <= 7; ++g) {
    stacked.push_back(over(g, a));
    stacked.push_back(covered(g, inside));
  }
  const std::vector<Case> cases = {
      {"nothing drawn", {}, {}, {}},
      {"one group among itself",
       {},
       {covered(1, a), over(1, inside), covered(1, inside), over(1, a)},
       {0, 0}},
      {"a ground over another group's drawing", {}, {covered(1, a), over(2, inside)}, {1}},
      {"a ground apart from it", {}, {covered(1, a), over(2, apart)}, {0}},
      {"edges that only touch", {}, {covered(1, a), over(2, touching)}, {0}},
      {"a ground over the world marks", {inside}, {over(3, a)}, {1}},
      {"a ground beside the world marks", {apart}, {over(3, a)}, {0}},
      // The new round forgets what came before it: the second ground lies over group 1's
      // drawing of the first round only.
      {"a round forgets the earlier drawing",
       {},
       {covered(1, a), over(2, inside), over(3, corner)},
       {1, 1}},
      {"grounds count as drawn", {}, {over(1, a), over(2, inside)}, {0, 1}},
      {"the sixth stacking level stays in round 5", {}, stacked, {0, 1, 2, 3, 4, 5, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frost::rounds(c.world, c.drawn), c.rounds) << c.what;
  }
}

TEST(FrostWords, FloatsBecomeLittleEndianWords) {
  const std::vector<float> values = {1.0f, -2.5f};
  const std::vector<std::byte> bytes = frost::words(values);
  const std::vector<std::byte> expected = {
      std::byte{0x00}, std::byte{0x00}, std::byte{0x80}, std::byte{0x3F},
      std::byte{0x00}, std::byte{0x00}, std::byte{0x20}, std::byte{0xC0},
  };
  EXPECT_EQ(bytes, expected);
}

TEST(FrostUniform, WithoutGroundsEverythingIsZero) {
  const auto bytes = frost::uniform({});
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(bytes[i], std::byte{0}) << i;
  }
  // Grounds that do not take part count as none.
  const std::vector<Backdrop> weightless = {ground(0, 0, 10, 10, 0.0f, 3)};
  EXPECT_EQ(word_at(frost::uniform(weightless), 4), 0u);
}

TEST(FrostUniform, HoldsTheKeptGroundsAtTheirOffsets) {
  const std::vector<Backdrop> grounds = {
      ground(1.5f, 2.0f, 30.0f, 40.25f, 0.5f, 0),
      ground(0, 0, 0, 10, 1.0f, 4),  // not kept: its round does not count
      ground(-5.0f, 7.0f, 500.0f, 600.0f, 1.75f, 2),
  };
  const auto bytes = frost::uniform(grounds);
  ASSERT_EQ(bytes.size(), 400u);
  EXPECT_EQ(word_at(bytes, 0), 2u);
  EXPECT_EQ(word_at(bytes, 4), 3u);  // the largest kept round + 1
  EXPECT_EQ(word_at(bytes, 8), 0u);
  EXPECT_EQ(word_at(bytes, 12), 0u);
  const std::vector<Backdrop> kept = {grounds[0], grounds[2]};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::size_t rect = 16 + 16 * i;
    const PixelRect want = i < kept.size() ? kept[i].rect : PixelRect{};
    EXPECT_EQ(float_at(bytes, rect), want.left) << i;
    EXPECT_EQ(float_at(bytes, rect + 4), want.top) << i;
    EXPECT_EQ(float_at(bytes, rect + 8), want.right) << i;
    EXPECT_EQ(float_at(bytes, rect + 12), want.bottom) << i;
    const float strength = i < kept.size() ? std::min(kept[i].strength, 1.0f) : 0.0f;
    EXPECT_EQ(float_at(bytes, 272 + 4 * i), strength) << i;
    EXPECT_EQ(word_at(bytes, 336 + 4 * i), i < kept.size() ? kept[i].round : 0u) << i;
  }
}

TEST(FrostUniform, TheRoundBlockHoldsTexelsBlurAndStack) {
  const auto bytes = frost::round_uniform(97, 1080, 3, true);
  const std::vector<float> expected = {
      1.0f / 97.0f, 1.0f / 1080.0f, 1.0f / 25.0f, 1.0f / 270.0f,  // span 4: 25 × 270
      2.0f,         6.0f,           4.0f,         0.0f,          3.0f, 1.0f, 0.0f, 0.0f,
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(float_at(bytes, 4 * i), expected[i]) << i;
  }
  EXPECT_EQ(float_at(frost::round_uniform(0, 0, 0, false), 0), 1.0f);
  EXPECT_EQ(float_at(frost::round_uniform(0, 0, 0, false), 36), 0.0f);
}

TEST(FrostScissors, WidenByTheMarginAndStayInsideTheTarget) {
  const frost::TargetSize target{48, 360};  // 96 × 720 at span 2
  struct Case {
    std::string what;
    Backdrop ground;
    std::vector<frost::Scissor> scissors;
  };
  const std::vector<Case> cases = {
      {"the whole output", ground(0, 0, 96, 720), {{0, 0, 48, 360}}},
      {"touching the top left edge", ground(0, 0, 30, 40), {{0, 0, 29, 34}}},
      {"touching the right edge", ground(60, 300, 96, 310), {{16, 136, 32, 33}}},
      {"fractions truncated and rounded up", ground(61, 301, 63, 303), {{16, 136, 30, 30}}},
      {"wholly right of the output", ground(200, 0, 300, 10), {}},
      {"wholly below the output", ground(0, 800, 10, 900), {}},
      {"wholly left of the output", ground(-300, 0, -200, 10), {}},
      {"wholly above the output", ground(0, -300, 10, -200), {}},
  };
  for (const Case& c : cases) {
    const std::vector<Backdrop> one = {c.ground};
    EXPECT_EQ(frost::scissors(one, 2, target), c.scissors) << c.what;
  }
  // A round's scissors are those of its grounds only.
  const std::vector<Backdrop> kept = {ground(0, 0, 30, 40, 1.0f, 0),
                                      ground(0, 0, 96, 720, 1.0f, 2)};
  EXPECT_EQ(frost::round_scissors(kept, 2, 2, target),
            (std::vector<frost::Scissor>{{0, 0, 48, 360}}));
  EXPECT_TRUE(frost::round_scissors(kept, 1, 2, target).empty());
}

}  // namespace
}  // namespace ostrel::engine
