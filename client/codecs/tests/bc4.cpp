#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include <ostrel/codecs/bc4.hpp>

namespace ostrel::codecs::block_codec {
namespace {

using Values = std::array<std::uint8_t, 16>;

// Entry i of a block, read straight from bits 16 + 3i.
int entry(const Bc4Block& block, int i) {
  std::uint64_t bits = 0;
  for (int b = 0; b < 8; ++b) {
    bits |= static_cast<std::uint64_t>(block[b]) << (8 * b);
  }
  return static_cast<int>((bits >> (16 + 3 * i)) & 7);
}

Bc4Block with_entries(std::uint8_t r0, std::uint8_t r1, const std::array<int, 16>& entries) {
  std::uint64_t bits = static_cast<std::uint64_t>(r0) | (static_cast<std::uint64_t>(r1) << 8);
  for (int i = 0; i < 16; ++i) {
    bits |= static_cast<std::uint64_t>(entries[i]) << (16 + 3 * i);
  }
  Bc4Block block{};
  for (int b = 0; b < 8; ++b) {
    block[b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  return block;
}

TEST(Bc4, ToByteClampsRoundsHalfUpAndCaps) {
  struct Case {
    float in;
    std::uint8_t out;
  };
  const Case cases[] = {
      {254.5f, 255},
      {-3.0f, 0},
      {300.0f, 255},
      {0.0f, 0},
      {0.49f, 0},
      {0.5f, 1},
      {127.49f, 127},
      {127.5f, 128},
      {255.0f, 255},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 255},
      {-std::numeric_limits<float>::infinity(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_byte(c.in), c.out) << c.in;
  }
}

TEST(Bc4, BlockOfOneValueIsThatValueTwiceWithZeroEntriesAndDecodesBack) {
  for (const std::uint8_t v : {std::uint8_t{0}, std::uint8_t{77}, std::uint8_t{255}}) {
    Values values{};
    values.fill(v);
    const Bc4Block block = bc4_block(values);
    EXPECT_EQ(block, (Bc4Block{v, v, 0, 0, 0, 0, 0, 0}));
    // r0 = r1 is the six-value mode; entry 0 is r0.
    const auto decoded = decode_bc4_block(block);
    for (const std::uint8_t d : decoded) {
      EXPECT_EQ(d, v);
    }
  }
}

TEST(Bc4, OnlyBlackAndWhiteUseEndpointsAlone) {
  Values values{};
  for (int i = 0; i < 16; ++i) {
    values[i] = (i % 3 == 0) ? 0 : 255;
  }
  const Bc4Block block = bc4_block(values);
  EXPECT_EQ(block[0], 255);
  EXPECT_EQ(block[1], 0);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(entry(block, i), values[i] == 255 ? 0 : 1) << i;
  }
  EXPECT_EQ(decode_bc4_block(block), values);
}

TEST(Bc4, RefitMovesAnEndpointWhenThatLowersTheError) {
  // min/max endpoints (201, 10) leave errors 0, 4, 1, 0 per group of four; the least-squares
  // refit gives (200.5 -> 201, 11), lowering the sum from 20 to 12; a second refit finds the
  // same endpoints and stops.
  Values values{};
  const std::uint8_t group[4] = {10, 12, 200, 201};
  for (int i = 0; i < 16; ++i) {
    values[i] = group[i % 4];
  }
  const std::array<int, 16> entries = {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0};
  EXPECT_EQ(bc4_block(values), with_entries(201, 11, entries));
}

TEST(Bc4, DecodesEightValueModeWithRounding) {
  std::array<int, 16> entries{};
  for (int i = 0; i < 16; ++i) {
    entries[i] = i % 8;
  }
  const auto decoded = decode_bc4_block(with_entries(255, 0, entries));
  // (7 - k) / 7 of 255 for k = 1..6, rounded half up: 218.57, 182.14, 145.71, 109.29, 72.86,
  // 36.43.
  const std::array<std::uint8_t, 8> expected = {255, 0, 219, 182, 146, 109, 73, 36};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(decoded[i], expected[i % 8]) << i;
  }
}

TEST(Bc4, DecodesSixValueModeWithZeroAndFull) {
  std::array<int, 16> entries{};
  for (int i = 0; i < 16; ++i) {
    entries[i] = 7 - (i % 8);
  }
  // r0 = 10 <= r1 = 21: entries 2..5 are (6 - k) / 5 and (k - 1) / 5 blends (12.2, 14.4,
  // 16.6, 18.8), then 0 and 255.
  const auto decoded = decode_bc4_block(with_entries(10, 21, entries));
  const std::array<std::uint8_t, 8> palette = {10, 21, 12, 14, 17, 19, 0, 255};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(decoded[i], palette[7 - (i % 8)]) << i;
  }
}

TEST(Bc4, RandomBlocksStayWithinHalfAPaletteStepAfterRefits) {
  std::mt19937 random(4);
  for (int trial = 0; trial < 2000; ++trial) {
    Values values{};
    const int low = static_cast<int>(random() % 256);
    const int span = static_cast<int>(random() % (256 - low));
    for (auto& v : values) {
      v = static_cast<std::uint8_t>(low +
                                    (span == 0 ? 0 : static_cast<int>(random() % (span + 1))));
    }
    const Bc4Block block = bc4_block(values);
    ASSERT_GE(block[0], block[1]) << trial;
    const auto decoded = decode_bc4_block(block);
    // The min/max palette keeps every value within half a step (span / 14) of an entry; the
    // refits only keep endpoints that lower the total, so the total never exceeds that of the
    // first fit. Check the total against the first fit's worst case, plus rounding.
    double total = 0.0;
    for (int i = 0; i < 16; ++i) {
      const double d = static_cast<double>(decoded[i]) - values[i];
      total += d * d;
    }
    const double half_step = span / 14.0 + 0.5;
    EXPECT_LE(total, 16.0 * half_step * half_step) << trial;
  }
}

}  // namespace
}  // namespace ostrel::codecs::block_codec
