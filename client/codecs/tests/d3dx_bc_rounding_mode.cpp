// The colour encoder runs its toward-zero passes with the processor's rounding mode set; the
// residual-based arithmetic that never touches the mode is the reference it must match to the
// bit, over pictures of every kind the codec tests use and a seeded sweep of random blocks.

#include <ostrel/codecs/d3dx_bc.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace emulated {
#include <ostrel/codecs/reference_arith.inc>

#include "../src/d3dx_bc_encode.inc"
}  // namespace emulated

namespace ostrel::codecs::d3dx_bc {
namespace {

// Every block of a picture of `side` x `side` pixels whose colour is `colour(x, y)`.
template <class F>
std::vector<TexelBlock> picture_blocks(int side, F colour) {
  std::vector<TexelBlock> blocks;
  for (int by = 0; by < side; by += 4) {
    for (int bx = 0; bx < side; bx += 4) {
      TexelBlock block{};
      for (int i = 0; i < 16; ++i) {
        const std::array<int, 4> c = colour(bx + i % 4, by + i / 4);
        for (int k = 0; k < 4; ++k) {
          block[static_cast<std::size_t>(i)][k] =
              static_cast<float>(std::clamp(c[k], 0, 255)) / 255.0f;
        }
      }
      blocks.push_back(block);
    }
  }
  return blocks;
}

std::vector<TexelBlock> pictures() {
  std::vector<TexelBlock> all;
  const auto add = [&all](const std::vector<TexelBlock>& blocks) {
    all.insert(all.end(), blocks.begin(), blocks.end());
  };
  constexpr int kSide = 128;
  add(picture_blocks(kSide, [](int x, int y) {  // gradient
    return std::array<int, 4>{255 * x / (kSide - 1), 255 * y / (kSide - 1),
                              static_cast<int>(128 + 100 * std::sin(0.1 * (x + y))), 255 - 2 * x};
  }));
  std::mt19937 random(11);
  add(picture_blocks(kSide, [&random](int, int) {  // noise
    return std::array<int, 4>{static_cast<int>(random() & 255), static_cast<int>(random() & 255),
                              static_cast<int>(random() & 255), static_cast<int>(random() & 255)};
  }));
  add(picture_blocks(16, [](int, int) { return std::array<int, 4>{93, 180, 27, 201}; }));  // flat
  add(picture_blocks(kSide, [](int x, int y) {  // hard edges, alpha cut on the diagonal
    const bool on = ((x / 5) + (y / 5)) % 2 == 0;
    const int alpha = x > y ? 255 : 0;
    return on ? std::array<int, 4>{250, 30, 40, alpha} : std::array<int, 4>{10, 220, 200, alpha};
  }));
  add(picture_blocks(kSide, [](int x, int y) {  // soft shading in narrow ranges
    const double s = 0.5 + 0.5 * std::sin(0.05 * x) * std::cos(0.07 * y);
    return std::array<int, 4>{static_cast<int>(60 + 20 * s), static_cast<int>(61 + 21 * s),
                              static_cast<int>(200 - 9 * s), 255};
  }));
  return all;
}

// Random blocks of several shapes: uniform, lines, near-flat, partly transparent, slightly
// out of range, and tiny values.
std::vector<TexelBlock> random_blocks(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<TexelBlock> blocks(count);
  for (std::size_t n = 0; n < count; ++n) {
    const Texel from = {unit(random), unit(random), unit(random), unit(random)};
    const Texel to = {unit(random), unit(random), unit(random), unit(random)};
    for (std::size_t i = 0; i < 16; ++i) {
      Texel& t = blocks[n][i];
      const float s = static_cast<float>(i) / 15.0f;
      for (int c = 0; c < 4; ++c) {
        switch (n % 6) {
          case 0:
            t[c] = unit(random);
            break;
          case 1:
            t[c] = from[c] + (to[c] - from[c]) * s;
            break;
          case 2:
            t[c] = from[c] + (unit(random) - 0.5f) * 0x1p-7f;
            break;
          case 3:
            t[c] = c == 3 ? (unit(random) < 0.3f ? 0.1f : 0.9f) : unit(random);
            break;
          case 4:
            t[c] = (unit(random) - 0.05f) * 1.1f;
            break;
          default:
            t[c] = unit(random) * 0x1p-20f;
            break;
        }
      }
    }
  }
  return blocks;
}

void expect_same_blocks(const std::vector<TexelBlock>& blocks) {
  std::size_t differing = 0;
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    for (const bool transparent_allowed : {false, true}) {
      const Block8 ours = encode_rgb(blocks[n], transparent_allowed);
      const Block8 reference = emulated::encode_rgb_reference(blocks[n], transparent_allowed);
      if (ours != reference && ++differing <= 5) {
        ADD_FAILURE() << "block " << n << " (transparent allowed: " << transparent_allowed
                      << ") differs from the reference arithmetic";
      }
    }
  }
  EXPECT_EQ(differing, 0u);
}

TEST(EncodeRgbRoundingMode, PicturesMatchTheReferenceArithmetic) {
  const auto blocks = pictures();
  ASSERT_GT(blocks.size(), 4000u);
  expect_same_blocks(blocks);
}

TEST(EncodeRgbRoundingMode, RandomBlocksMatchTheReferenceArithmetic) {
  expect_same_blocks(random_blocks(30000, 20261217));
}

TEST(EncodeRgbRoundingMode, TheCallersRoundingModeIsRestored) {
  const TexelBlock block = random_blocks(2, 5)[1];
  const Block8 to_nearest = encode_rgb(block, true);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    encode_rgb(block, true);
    EXPECT_EQ(std::fegetround(), mode);
  }
  ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
  EXPECT_EQ(encode_rgb(block, true), to_nearest);
}

}  // namespace
}  // namespace ostrel::codecs::d3dx_bc
