#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/codecs/bc7.hpp>

namespace ostrel::codecs::block_codec {
namespace {

constexpr std::array<int, 16> kWeights4 = {0,  4,  9,  13, 17, 21, 26, 30,
                                           34, 38, 43, 47, 51, 55, 60, 64};
constexpr std::array<int, 4> kWeights2 = {0, 21, 43, 64};

// Fields written least significant bit first, as the block layout stores them.
class Bits {
 public:
  Bits& put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i, ++at_) {
      if ((value >> i) & 1U) {
        block_[at_ / 8] |= static_cast<std::uint8_t>(1U << (at_ % 8));
      }
    }
    return *this;
  }
  std::uint32_t get(int from, int count) const {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      value |= ((block_[(from + i) / 8] >> ((from + i) % 8)) & 1U) << i;
    }
    return value;
  }
  int size() const { return at_; }
  const Bc7Block& block() const { return block_; }
  explicit Bits(const Bc7Block& block = {}) : block_(block) {}

 private:
  Bc7Block block_{};
  int at_ = 0;
};

struct Mode6Fields {
  std::array<int, 4> e0;  // seven-bit
  std::array<int, 4> e1;
  int p0;
  int p1;
  std::array<int, 16> indices;
};

Bc7Block pack6(const Mode6Fields& f) {
  Bits bits;
  bits.put(0x40, 7);
  for (int c = 0; c < 4; ++c) {
    bits.put(static_cast<std::uint32_t>(f.e0[c]), 7).put(static_cast<std::uint32_t>(f.e1[c]), 7);
  }
  bits.put(static_cast<std::uint32_t>(f.p0), 1).put(static_cast<std::uint32_t>(f.p1), 1);
  for (int i = 0; i < 16; ++i) {
    bits.put(static_cast<std::uint32_t>(f.indices[i]), i == 0 ? 3 : 4);
  }
  EXPECT_EQ(bits.size(), 128);
  return bits.block();
}

struct Mode5Fields {
  int rotation;
  std::array<int, 3> c0;  // seven-bit
  std::array<int, 3> c1;
  int a0;
  int a1;
  std::array<int, 16> colour;
  std::array<int, 16> alpha;
};

Bc7Block pack5(const Mode5Fields& f) {
  Bits bits;
  bits.put(0x20, 6).put(static_cast<std::uint32_t>(f.rotation), 2);
  for (int c = 0; c < 3; ++c) {
    bits.put(static_cast<std::uint32_t>(f.c0[c]), 7).put(static_cast<std::uint32_t>(f.c1[c]), 7);
  }
  bits.put(static_cast<std::uint32_t>(f.a0), 8).put(static_cast<std::uint32_t>(f.a1), 8);
  for (int i = 0; i < 16; ++i) {
    bits.put(static_cast<std::uint32_t>(f.colour[i]), i == 0 ? 1 : 2);
  }
  for (int i = 0; i < 16; ++i) {
    bits.put(static_cast<std::uint32_t>(f.alpha[i]), i == 0 ? 1 : 2);
  }
  EXPECT_EQ(bits.size(), 128);
  return bits.block();
}

// Mode 6 fields as read back from a block.
Mode6Fields unpack6(const Bc7Block& block) {
  const Bits bits(block);
  Mode6Fields f{};
  int at = 7;
  for (int c = 0; c < 4; ++c) {
    f.e0[c] = static_cast<int>(bits.get(at, 7));
    f.e1[c] = static_cast<int>(bits.get(at + 7, 7));
    at += 14;
  }
  f.p0 = static_cast<int>(bits.get(at, 1));
  f.p1 = static_cast<int>(bits.get(at + 1, 1));
  at += 2;
  for (int i = 0; i < 16; ++i) {
    const int width = i == 0 ? 3 : 4;
    f.indices[i] = static_cast<int>(bits.get(at, width));
    at += width;
  }
  return f;
}

Mode5Fields unpack5(const Bc7Block& block) {
  const Bits bits(block);
  Mode5Fields f{};
  f.rotation = static_cast<int>(bits.get(6, 2));
  int at = 8;
  for (int c = 0; c < 3; ++c) {
    f.c0[c] = static_cast<int>(bits.get(at, 7));
    f.c1[c] = static_cast<int>(bits.get(at + 7, 7));
    at += 14;
  }
  f.a0 = static_cast<int>(bits.get(at, 8));
  f.a1 = static_cast<int>(bits.get(at + 8, 8));
  at += 16;
  for (int i = 0; i < 16; ++i) {
    const int width = i == 0 ? 1 : 2;
    f.colour[i] = static_cast<int>(bits.get(at, width));
    at += width;
  }
  for (int i = 0; i < 16; ++i) {
    const int width = i == 0 ? 1 : 2;
    f.alpha[i] = static_cast<int>(bits.get(at, width));
    at += width;
  }
  return f;
}

BlockTexels uniform(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  BlockTexels texels{};
  for (int i = 0; i < 16; ++i) {
    texels[4 * i] = r;
    texels[4 * i + 1] = g;
    texels[4 * i + 2] = b;
    texels[4 * i + 3] = a;
  }
  return texels;
}

std::uint32_t squared_error(const BlockTexels& a, const BlockTexels& b) {
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < 64; ++i) {
    const int d = static_cast<int>(a[i]) - b[i];
    total += static_cast<std::uint32_t>(d * d);
  }
  return total;
}

int largest_difference(const BlockTexels& a, const BlockTexels& b) {
  int largest = 0;
  for (std::size_t i = 0; i < 64; ++i) {
    largest = std::max(largest, std::abs(static_cast<int>(a[i]) - b[i]));
  }
  return largest;
}

// Blocks of the kinds pictures hold: noise, smooth ramps, two-colour edges, alpha cut-outs,
// single colours.
std::vector<BlockTexels> sample_blocks() {
  std::mt19937 random(7);
  std::vector<BlockTexels> blocks;
  for (int n = 0; n < 60; ++n) {
    BlockTexels t{};
    for (auto& v : t) {
      v = static_cast<std::uint8_t>(random());
    }
    blocks.push_back(t);
  }
  for (int n = 0; n < 60; ++n) {
    BlockTexels t{};
    const int base[4] = {static_cast<int>(random() % 200), static_cast<int>(random() % 200),
                         static_cast<int>(random() % 200), static_cast<int>(random() % 200)};
    const int step[4] = {static_cast<int>(random() % 4), static_cast<int>(random() % 4),
                         static_cast<int>(random() % 4), static_cast<int>(random() % 4)};
    for (int i = 0; i < 16; ++i) {
      for (int c = 0; c < 4; ++c) {
        t[4 * i + c] = static_cast<std::uint8_t>(base[c] + step[c] * ((i % 4) + (i / 4)));
      }
    }
    blocks.push_back(t);
  }
  for (int n = 0; n < 60; ++n) {
    BlockTexels t{};
    std::array<std::uint8_t, 8> two{};
    for (auto& v : two) {
      v = static_cast<std::uint8_t>(random());
    }
    const int edge = static_cast<int>(random() % 5);
    for (int i = 0; i < 16; ++i) {
      const int side = (i % 4) < edge ? 0 : 4;
      for (int c = 0; c < 4; ++c) {
        t[4 * i + c] = two[side + c];
      }
    }
    blocks.push_back(t);
  }
  for (int n = 0; n < 60; ++n) {
    BlockTexels t{};
    const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(random()),
                                 static_cast<std::uint8_t>(random()),
                                 static_cast<std::uint8_t>(random())};
    for (int i = 0; i < 16; ++i) {
      for (int c = 0; c < 3; ++c) {
        t[4 * i + c] = rgb[c];
      }
      t[4 * i + 3] = n % 2 == 0 ? static_cast<std::uint8_t>(random()) : ((i & 5) ? 255 : 0);
    }
    blocks.push_back(t);
  }
  for (int n = 0; n < 30; ++n) {
    blocks.push_back(
        uniform(static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())));
  }
  return blocks;
}

TEST(Bc7, ModeIsTheCountOfLowZeroBits) {
  Bc7Block block{};
  EXPECT_EQ(bc7_mode(block), std::nullopt);
  for (int mode = 0; mode < 8; ++mode) {
    block[0] = static_cast<std::uint8_t>((1U << mode) | 0xFFU << (mode + 1));
    EXPECT_EQ(bc7_mode(block), mode);
  }
}

TEST(Bc7, BlocksOfOtherModesDecodeToTransparentBlack) {
  for (const std::uint8_t first : {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x80, 0xFF, 0x03}) {
    Bc7Block block{};
    block.fill(0xA5);
    block[0] = first;
    EXPECT_EQ(decode_bc7_block(block), BlockTexels{}) << static_cast<int>(first);
  }
}

TEST(Bc7, DecodesModeSixEndpointsWithTheirPBits) {
  Mode6Fields f{};
  f.e0 = {16, 0, 64, 127};
  f.e1 = {112, 127, 32, 0};
  f.p0 = 1;
  f.p1 = 0;
  for (int i = 0; i < 16; ++i) {
    f.indices[i] = i;
  }
  f.indices[0] = 7;  // the anchor holds three bits
  const BlockTexels texels = decode_bc7_block(pack6(f));
  // Endpoint bytes: (33, 1, 129, 255) and (224, 254, 64, 0).
  const std::array<int, 4> e0 = {33, 1, 129, 255};
  const std::array<int, 4> e1 = {224, 254, 64, 0};
  // Texel 15 takes weight 64 (e1 itself); texel 5 weight 21: red (43*33 + 21*224 + 32) >> 6
  // = 6155 >> 6 = 96.
  EXPECT_EQ(texels[4 * 15], 224);
  EXPECT_EQ(texels[4 * 15 + 3], 0);
  EXPECT_EQ(texels[4 * 5], 96);
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 4; ++c) {
      const int w = kWeights4[f.indices[i]];
      EXPECT_EQ(texels[4 * i + c], ((64 - w) * e0[c] + w * e1[c] + 32) >> 6) << i << "," << c;
    }
  }
}

TEST(Bc7, DecodesModeFiveWithEachRotation) {
  Mode5Fields f{};
  f.c0 = {0x40, 0x01, 0x7F};  // widened to 129, 2, 255
  f.c1 = {0x00, 0x7F, 0x3F};  // widened to 0, 255, 126
  f.a0 = 200;
  f.a1 = 10;
  for (int i = 0; i < 16; ++i) {
    f.colour[i] = i % 4;
    f.alpha[i] = 3 - (i % 4);
  }
  f.colour[0] = 1;
  f.alpha[0] = 0;
  const std::array<int, 3> e0 = {129, 2, 255};
  const std::array<int, 3> e1 = {0, 255, 126};
  for (int rotation = 0; rotation < 4; ++rotation) {
    f.rotation = rotation;
    const BlockTexels texels = decode_bc7_block(pack5(f));
    for (int i = 0; i < 16; ++i) {
      std::array<int, 4> expected{};
      const int wc = kWeights2[f.colour[i]];
      const int wa = kWeights2[f.alpha[i]];
      for (int c = 0; c < 3; ++c) {
        expected[c] = ((64 - wc) * e0[c] + wc * e1[c] + 32) >> 6;
      }
      expected[3] = ((64 - wa) * f.a0 + wa * f.a1 + 32) >> 6;
      if (rotation != 0) {
        std::swap(expected[3], expected[rotation - 1]);
      }
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(texels[4 * i + c], expected[c]) << rotation << ":" << i << "," << c;
      }
    }
    // Texel 0, colour weight 21, alpha weight 0: red (43*129 + 32) >> 6 = 87.
    EXPECT_EQ(texels[rotation == 1 ? 3 : 0], 87) << rotation;
    EXPECT_EQ(texels[rotation == 0 ? 3 : rotation - 1], 200) << rotation;
  }
}

TEST(Bc7, OneColourWithMatchingParitiesIsExactModeSix) {
  struct Case {
    std::array<std::uint8_t, 4> colour;
    int p;
  };
  const Case cases[] = {
      {{10, 20, 30, 40}, 0}, {{11, 21, 31, 41}, 1}, {{0, 0, 0, 0}, 0}, {{255, 255, 255, 255}, 1}};
  for (const Case& c : cases) {
    const BlockTexels texels = uniform(c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
    const Bc7Candidate six = bc7_mode6(texels);
    EXPECT_EQ(six.error, 0U);
    Mode6Fields f{};
    for (int ch = 0; ch < 4; ++ch) {
      f.e0[ch] = c.colour[ch] >> 1;
      f.e1[ch] = c.colour[ch] >> 1;
    }
    f.p0 = c.p;
    f.p1 = c.p;
    EXPECT_EQ(six.block, pack6(f));
    EXPECT_EQ(bc7_block(texels), six.block);
    EXPECT_EQ(decode_bc7_block(six.block), texels);
  }
}

TEST(Bc7, OneColourWithMixedParitiesFallsToExactModeFive) {
  const BlockTexels texels = uniform(10, 21, 30, 40);
  const Bc7Candidate six = bc7_mode6(texels);
  // The even endpoint wins (one unit off in green per texel).
  EXPECT_EQ(six.error, 16U);
  const Bc7Candidate five = bc7_mode5(texels);
  EXPECT_EQ(five.error, 0U);
  const Bc7Block block = bc7_block(texels);
  EXPECT_EQ(block, five.block);
  EXPECT_EQ(bc7_mode(block), 5);
  EXPECT_EQ(decode_bc7_block(block), texels);
}

TEST(Bc7, OneColourWithVaryingAlphaTakesTheSingleColourSearch) {
  BlockTexels texels = uniform(10, 21, 30, 0);
  // The alpha palette of endpoints 0 and 255: 0, 84, 171, 255.
  const std::uint8_t alphas[4] = {0, 84, 171, 255};
  for (int i = 0; i < 16; ++i) {
    texels[4 * i + 3] = alphas[(i * 7) % 4];
  }
  const Bc7Candidate six = bc7_mode6(texels);
  EXPECT_GT(six.error, 0U);
  const Bc7Block block = bc7_block(texels);
  ASSERT_EQ(bc7_mode(block), 5);
  const Mode5Fields f = unpack5(block);
  // The search runs a over 3..7 (outer) and c over 3..7 for red 10: the first exact pair is
  // (4, 7), since (43*8 + 21*14 + 32) >> 6 = 10; green 21 takes (10, 11); blue 30 (14, 17).
  EXPECT_EQ(f.c0, (std::array<int, 3>{4, 10, 14}));
  EXPECT_EQ(f.c1, (std::array<int, 3>{7, 11, 17}));
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(f.colour[i], 1) << i;
  }
  EXPECT_EQ(f.rotation, 0);
  EXPECT_EQ(decode_bc7_block(block), texels);
}

TEST(Bc7, TwoGreysOnTheAxisAreExactModeSixWithTheAnchorBelowEight) {
  // Half black, half (254, 254, 254, 254): the axis is the grey diagonal and the endpoints
  // land on 0 and 254 exactly, both even.
  for (const bool white_first : {false, true}) {
    BlockTexels texels{};
    for (int i = 0; i < 16; ++i) {
      const bool white = ((i % 3) == 0) == white_first;
      for (int c = 0; c < 4; ++c) {
        texels[4 * i + c] = white ? 254 : 0;
      }
    }
    Mode6Fields f{};
    // With texel 0 white its index would be 15, so the endpoints change places.
    f.e0.fill(white_first ? 127 : 0);
    f.e1.fill(white_first ? 0 : 127);
    f.p0 = 0;
    f.p1 = 0;
    for (int i = 0; i < 16; ++i) {
      const bool white = ((i % 3) == 0) == white_first;
      f.indices[i] = (white == white_first) ? 0 : 15;
    }
    const Bc7Candidate six = bc7_mode6(texels);
    EXPECT_EQ(six.error, 0U);
    EXPECT_EQ(six.block, pack6(f)) << white_first;
    EXPECT_EQ(bc7_block(texels), six.block);
  }
}

TEST(Bc7, BlackAndWhiteWithCrossingAlphaIsExactModeFiveWithBothAnchorsSwapped) {
  // Colour by column, alpha by row: no single line through RGBA holds the four corners, but
  // mode 5's separate alpha does. Texel 0 is white and opaque, so both index sets begin at
  // the top entry and are turned round.
  BlockTexels texels{};
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t colour = (i % 4) < 2 ? 255 : 0;
    for (int c = 0; c < 3; ++c) {
      texels[4 * i + c] = colour;
    }
    texels[4 * i + 3] = (i / 4) < 2 ? 255 : 0;
  }
  EXPECT_GT(bc7_mode6(texels).error, 0U);
  Mode5Fields f{};
  f.rotation = 0;
  f.c0 = {127, 127, 127};
  f.c1 = {0, 0, 0};
  f.a0 = 255;
  f.a1 = 0;
  for (int i = 0; i < 16; ++i) {
    f.colour[i] = (i % 4) < 2 ? 0 : 3;
    f.alpha[i] = (i / 4) < 2 ? 0 : 3;
  }
  const Bc7Candidate five = bc7_mode5(texels);
  EXPECT_EQ(five.error, 0U);
  EXPECT_EQ(five.block, pack5(f));
  EXPECT_EQ(bc7_block(texels), five.block);
}

TEST(Bc7, EverySingleColourEncodesExactly) {
  // Mode 6 where the four parities agree, the single-colour search of mode 5 otherwise.
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    const auto other = static_cast<std::uint8_t>((v * 37 + 11) % 256);
    const BlockTexels colours[] = {uniform(b, other, 200, 255), uniform(7, b, other, 128),
                                   uniform(other, 64, b, 3), uniform(b, b ^ 1, other, b)};
    for (const BlockTexels& texels : colours) {
      EXPECT_EQ(decode_bc7_block(bc7_block(texels)), texels)
          << static_cast<int>(texels[0]) << "," << static_cast<int>(texels[1]) << ","
          << static_cast<int>(texels[2]) << "," << static_cast<int>(texels[3]);
    }
  }
}

TEST(Bc7, CandidateErrorsAreTheErrorsOfTheirDecodedBlocks) {
  // This holds only when the anchors were made to fit their shorter index fields.
  for (const BlockTexels& texels : sample_blocks()) {
    const Bc7Candidate six = bc7_mode6(texels);
    ASSERT_EQ(bc7_mode(six.block), 6);
    EXPECT_LT(unpack6(six.block).indices[0], 8);
    EXPECT_EQ(squared_error(decode_bc7_block(six.block), texels), six.error);
    if (six.error == 0) {
      continue;
    }
    const Bc7Candidate five = bc7_mode5(texels);
    ASSERT_EQ(bc7_mode(five.block), 5);
    const Mode5Fields f = unpack5(five.block);
    EXPECT_LT(f.colour[0], 2);
    EXPECT_LT(f.alpha[0], 2);
    EXPECT_EQ(f.rotation, 0);
    EXPECT_EQ(squared_error(decode_bc7_block(five.block), texels), five.error);
  }
}

TEST(Bc7, ChoosesModeFiveOnlyWhenBetterOverallAndNoWorseAtItsWorstTexel) {
  int fives = 0;
  int sixes = 0;
  for (const BlockTexels& texels : sample_blocks()) {
    const Bc7Block block = bc7_block(texels);
    const Bc7Candidate six = bc7_mode6(texels);
    if (six.error == 0) {
      EXPECT_EQ(block, six.block);
      ++sixes;
      continue;
    }
    const Bc7Candidate five = bc7_mode5(texels);
    const bool take_five =
        five.error < six.error && largest_difference(decode_bc7_block(five.block), texels) <=
                                      largest_difference(decode_bc7_block(six.block), texels);
    EXPECT_EQ(block, take_five ? five.block : six.block);
    take_five ? ++fives : ++sixes;
  }
  // The samples exercise both outcomes.
  EXPECT_GT(fives, 0);
  EXPECT_GT(sixes, 0);
}

TEST(Bc7, SmoothBlocksComeOutClose) {
  BlockTexels texels{};
  for (int i = 0; i < 16; ++i) {
    texels[4 * i] = static_cast<std::uint8_t>(40 + 10 * i);
    texels[4 * i + 1] = static_cast<std::uint8_t>(200 - 6 * i);
    texels[4 * i + 2] = static_cast<std::uint8_t>(90 + 3 * i);
    texels[4 * i + 3] = 255;
  }
  const BlockTexels decoded = decode_bc7_block(bc7_block(texels));
  EXPECT_LE(largest_difference(decoded, texels), 4);
}

}  // namespace
}  // namespace ostrel::codecs::block_codec
