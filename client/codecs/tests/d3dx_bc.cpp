#include <ostrel/codecs/d3dx_bc.hpp>
#include <ostrel/codecs/dxt.hpp>
#include <ostrel/codecs/reference_arith.hpp>

#include <atomic>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel::codecs::d3dx_bc {
namespace {

using Bytes = std::vector<std::uint8_t>;

TexelBlock uniform(float r, float g, float b, float a) {
  TexelBlock block{};
  block.fill(Texel{r, g, b, a});
  return block;
}

std::uint16_t word_at(const Block8& block, std::size_t at) {
  return static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8));
}

std::uint32_t indices_of(const Block8& block) {
  return static_cast<std::uint32_t>(block[4]) | (static_cast<std::uint32_t>(block[5]) << 8) |
         (static_cast<std::uint32_t>(block[6]) << 16) |
         (static_cast<std::uint32_t>(block[7]) << 24);
}

// A smooth block: colours along a line, as real pictures mostly are.
TexelBlock gradient_block(float r0, float g0, float b0, float r1, float g1, float b1) {
  TexelBlock block{};
  for (std::size_t i = 0; i < 16; ++i) {
    const float t = static_cast<float>(i) / 15.0f;
    block[i] = {r0 + (r1 - r0) * t, g0 + (g1 - g0) * t, b0 + (b1 - b0) * t, 1.0f};
  }
  return block;
}

float largest_error(const TexelBlock& a, const TexelBlock& b, int channels) {
  float worst = 0.0f;
  for (std::size_t i = 0; i < 16; ++i) {
    for (int c = 0; c < channels; ++c) {
      worst = std::max(worst, std::fabs(a[i][c] - b[i][c]));
    }
  }
  return worst;
}

TEST(ReferenceArith, RoundsTowardZero) {
  using namespace reference_arith;
  // 1/3 to nearest lies below the exact value and stays; 1/10 lies above and moves.
  EXPECT_EQ(div_tz(1.0, 3.0), 1.0 / 3.0);
  EXPECT_EQ(div_tz(1.0, 10.0), std::nextafter(0.1, 0.0));
  EXPECT_EQ(div_tz(-1.0, 10.0), -std::nextafter(0.1, 0.0));
  EXPECT_EQ(div_tz(1.0, -10.0), -std::nextafter(0.1, 0.0));
  EXPECT_EQ(div_tz(-1.0, 3.0), -1.0 / 3.0);
  // 1 + 2^-53 x 1.5 is exactly between neighbours; nearest goes up, toward zero stays at 1.
  EXPECT_EQ(add_tz(1.0, 0x1.8p-53), 1.0);
  EXPECT_EQ(1.0 + 0x1.8p-53, std::nextafter(1.0, 2.0));
  EXPECT_EQ(add_tz(-1.0, -0x1.8p-53), -1.0);
  EXPECT_EQ(sub_tz(1.0, 0x1p-60), std::nextafter(1.0, 0.0));
  EXPECT_EQ(add_tz(0.5, 0.25), 0.75);
  // (1 + 2^-52)^2 = 1 + 2^-51 + 2^-104: nearest is 1 + 2^-51, which is already below it.
  const double x = 1.0 + 0x1p-52;
  EXPECT_EQ(mul_tz(x, x), 1.0 + 0x1p-51);
  // (1 + 2^-52)(1 - 2^-53) = 1 + 2^-53 - 2^-105: nearest and toward zero are both 1.
  EXPECT_EQ(mul_tz(1.0 + 0x1p-52, 1.0 - 0x1p-53), 1.0);
  // 3 x double(1/3) is exactly 1 - 2^-54, a tie that rounds to 1; toward zero it is below.
  EXPECT_EQ(3.0 * (1.0 / 3.0), 1.0);
  EXPECT_EQ(mul_tz(3.0, 1.0 / 3.0), std::nextafter(1.0, 0.0));
  EXPECT_EQ(mul_tz(-3.0, 1.0 / 3.0), -std::nextafter(1.0, 0.0));
  EXPECT_EQ(single_tz(1.0 / 3.0), 0.3333333134651184f);
  EXPECT_EQ(single_tz(2.0 / 3.0), 0.6666666269302368f);
  EXPECT_EQ(single_tz(-2.0 / 3.0), -0.6666666269302368f);
  EXPECT_EQ(single_tz(1e300), std::numeric_limits<float>::max());
  EXPECT_EQ(int_tz(2.9f), 2);
  EXPECT_EQ(int_tz(-2.9f), -2);
  EXPECT_EQ(int_tz(std::nanf("")), INT32_MIN);
  EXPECT_EQ(int_tz(3e9f), INT32_MIN);
  EXPECT_EQ(int_tz(-2147483648.0f), INT32_MIN);
}

TEST(DecodeBc1, EndpointsAndThirds) {
  // c0 = white, c1 = black, indices 0, 1, 2, 3 along the first row.
  const Block8 four = {0xFF, 0xFF, 0x00, 0x00, 0xE4, 0, 0, 0};
  const TexelBlock texels = decode_bc1(four);
  EXPECT_EQ(texels[0], (Texel{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(texels[1], (Texel{0.0f, 0.0f, 0.0f, 1.0f}));
  // 1 + (0 - 1) x 1/3 and 1 + (0 - 1) x 2/3 with the single thirds.
  const double third = 0.3333333432674408;
  const double two_thirds = 0.6666666865348816;
  EXPECT_EQ(texels[2][0], static_cast<float>(1.0 - third));
  EXPECT_EQ(texels[3][0], static_cast<float>(1.0 - two_thirds));
  EXPECT_EQ(texels[3][1], static_cast<float>(1.0 - two_thirds));
  EXPECT_EQ(texels[2][3], 1.0f);
  // Index 0 everywhere else.
  EXPECT_EQ(texels[4], texels[0]);

  // c0 = c1: three-colour mode; index 2 is the endpoint colour, index 3 transparent black.
  const Block8 equal = {0x00, 0xF8, 0x00, 0xF8, 0xE4, 0, 0, 0};
  const TexelBlock three = decode_bc1(equal);
  EXPECT_EQ(three[2], (Texel{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(three[3], (Texel{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(DecodeBc2AndBc3, ColourHalfAllowsThreeColourMode) {
  Block16 bc2{};
  bc2.fill(0);
  bc2[0] = 0xF0;  // texel 0 alpha 0, texel 1 alpha 15
  const Block8 colour = {0x1F, 0x00, 0x1F, 0x00, 0xFF, 0, 0, 0};  // c0 = c1, indices 3
  std::copy(colour.begin(), colour.end(), bc2.begin() + 8);
  const TexelBlock two = decode_bc2(bc2);
  EXPECT_EQ(two[0], (Texel{0.0f, 0.0f, 0.0f, 0.0f}));
  // Index 3 is transparent black, but the alpha comes from the alpha half.
  EXPECT_EQ(two[1][2], 0.0f);
  EXPECT_EQ(two[1][3],
            static_cast<float>(15 * std::bit_cast<double>(std::uint64_t{0x3FB1111120000000})));

  Block16 bc3{};
  bc3.fill(0);
  bc3[0] = 255;
  bc3[1] = 0;
  bc3[2] = 0b010'001'000 & 0xFF;  // texels 0, 1, 2 take values 0, 1, 2
  bc3[3] = 0b010'001'000 >> 8;
  std::copy(colour.begin(), colour.end(), bc3.begin() + 8);
  const TexelBlock three = decode_bc3(bc3);
  const double k255 = std::bit_cast<double>(std::uint64_t{0x3F70101020000000});
  const double k7 = std::bit_cast<double>(std::uint64_t{0x3FC24924A0000000});
  const float a0 = static_cast<float>(255 * k255);
  EXPECT_EQ(three[0][3], a0);
  EXPECT_EQ(three[1][3], 0.0f);
  EXPECT_EQ(three[2][3], static_cast<float>((6 * static_cast<double>(a0)) * k7));
  EXPECT_EQ(three[0][2], 0.0f);  // colour index 3: black
}

// The float decoders and the integer DXT decoder read the same layouts; their colours
// agree to within two steps of 8 bits (the integer decoder widens by bit replication and
// rounds its thirds down). (The 16-byte formats differ on purpose when c0 <= c1,
// so those blocks are kept four-colour here.)
TEST(DecodeBc, AgreesWithTheIntegerDecoderWithinRounding) {
  std::mt19937 random(3);
  for (int n = 0; n < 2000; ++n) {
    Block16 block{};
    for (auto& byte : block) {
      byte = static_cast<std::uint8_t>(random());
    }
    const bool bc1_three = (n % 2) == 0;
    const auto c0 = static_cast<unsigned>(block[8] | (block[9] << 8));
    const auto c1 = static_cast<unsigned>(block[10] | (block[11] << 8));
    if ((c0 <= c1) != bc1_three) {
      std::swap(block[8], block[10]);
      std::swap(block[9], block[11]);
    }
    const auto colour = std::span<const std::uint8_t, 16>(block).subspan<8, 8>();
    struct Pair {
      PixelFormatId format;
      TexelBlock texels;
      std::span<const std::uint8_t> bytes;
    };
    std::vector<Pair> pairs = {{PixelFormatId::Dxt1, decode_bc1(colour), colour}};
    if (!bc1_three || c0 == c1) {
      pairs.push_back({PixelFormatId::Dxt3, decode_bc2(block), block});
      pairs.push_back({PixelFormatId::Dxt5, decode_bc3(block), block});
    }
    for (const auto& pair : pairs) {
      const auto pixels = dxt::decode(pair.format, pair.bytes, 4, 4);
      ASSERT_TRUE(pixels);
      for (std::size_t t = 0; t < 16; ++t) {
        const int bgra_order[4] = {2, 1, 0, 3};
        for (int c = 0; c < 4; ++c) {
          const double ours = pair.texels[t][c] * 255.0;
          const int theirs = (*pixels)[4 * t + bgra_order[c]];
          ASSERT_NEAR(ours, theirs, 2.0)
              << display(pair.format) << " block " << n << " texel " << t << " channel " << c;
        }
      }
    }
  }
}

TEST(DecodePremultiplied, DividesByAlpha) {
  // Alpha nibbles 0, 8 and 15 in texels 0 to 2; colour white or blue-only.
  Block16 block{};
  block.fill(0);
  block[0] = 0x80;
  block[1] = 0x0F;
  const Block8 colour = {0x1F, 0x00, 0x00, 0x00, 0x00, 0, 0, 0};  // c0 = blue, index 0
  std::copy(colour.begin(), colour.end(), block.begin() + 8);
  const TexelBlock texels = decode_bc2_premultiplied(block);
  EXPECT_EQ(texels[0], (Texel{0.0f, 0.0f, 0.0f, 0.0f}));
  // Texel 1: alpha 8/15 < blue 1: blue becomes 1; red and green stay 0.
  EXPECT_EQ(texels[1][2], 1.0f);
  EXPECT_EQ(texels[1][0], 0.0f);
  // Texel 2: alpha 1, unchanged.
  EXPECT_EQ(texels[2][2], decode_bc2(block)[2][2]);

  // A colour below its alpha is divided: blue 1/31 under alpha 8/15.
  const Block8 dim = {0x01, 0x00, 0x00, 0x00, 0x00, 0, 0, 0};
  std::copy(dim.begin(), dim.end(), block.begin() + 8);
  const TexelBlock plain = decode_bc2(block);
  const TexelBlock divided = decode_bc2_premultiplied(block);
  EXPECT_EQ(divided[1][2], static_cast<float>(plain[1][2] * (1.0 / plain[1][3])));

  // BC3: a texel whose red equals its alpha decodes to red 1.
  Block16 bc3{};
  bc3.fill(0);
  bc3[0] = 0;
  bc3[1] = 255;  // six-value mode; index 7 is 1, index 1 is a1
  const Block8 red = {0x00, 0xF8, 0x00, 0x00, 0x00, 0, 0, 0};
  std::copy(red.begin(), red.end(), bc3.begin() + 8);
  bc3[2] = 0b110;  // texel 0 takes value 6: alpha 0
  const TexelBlock bc3_texels = decode_bc3_premultiplied(bc3);
  EXPECT_EQ(bc3_texels[0], (Texel{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(Pack565, ClampsAndRounds) {
  EXPECT_EQ(pack565(1.0f, 1.0f, 1.0f), 0xFFFF);
  EXPECT_EQ(pack565(0.0f, 0.0f, 0.0f), 0x0000);
  EXPECT_EQ(pack565(2.0f, -1.0f, 5.0f), 0xF81F);
  EXPECT_EQ(pack565(0.5f, 0.5f, 0.5f), (16 << 11) | (32 << 5) | 16);
}

TEST(EncodeRgb, TransparentAndUniformBlocks) {
  const Block8 transparent = encode_bc1(uniform(0.3f, 0.6f, 0.9f, 0.2f));
  EXPECT_EQ(transparent, (Block8{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

  const Block8 flat = encode_rgb(uniform(0.3f, 0.6f, 0.9f, 1.0f), false);
  EXPECT_EQ(word_at(flat, 0), word_at(flat, 2));
  EXPECT_EQ(indices_of(flat), 0u);
  EXPECT_EQ(word_at(flat, 0), pack565(0.3f, 0.6f, 0.9f));

  // Alpha exactly 0.5 is opaque: a uniform block stays four-colour.
  const Block8 half = encode_bc1(uniform(0.3f, 0.6f, 0.9f, 0.5f));
  EXPECT_EQ(half, flat);
}

TEST(EncodeRgb, OneOpaqueTexelSwitchesToThreeColours) {
  TexelBlock block = uniform(0.0f, 0.0f, 0.0f, 0.0f);
  block[5] = {0.8f, 0.4f, 0.2f, 1.0f};
  block[6] = {0.2f, 0.4f, 0.8f, 1.0f};
  const Block8 encoded = encode_bc1(block);
  EXPECT_LE(word_at(encoded, 0), word_at(encoded, 2));
  const std::uint32_t indices = indices_of(encoded);
  for (std::uint32_t t = 0; t < 16; ++t) {
    const std::uint32_t index = (indices >> (2 * t)) & 3;
    if (t == 5 || t == 6) {
      EXPECT_NE(index, 3u) << t;
    } else {
      EXPECT_EQ(index, 3u) << t;
    }
  }
  const TexelBlock decoded = decode_bc1(encoded);
  EXPECT_EQ(decoded[0][3], 0.0f);
  EXPECT_EQ(decoded[5][3], 1.0f);
}

TEST(EncodeRgb, FourColourBlocksOrderTheirWordsAndCompressWell) {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int n = 0; n < 200; ++n) {
    const TexelBlock block = gradient_block(unit(random), unit(random), unit(random), unit(random),
                                            unit(random), unit(random));
    const Block8 encoded = encode_rgb(block, false);
    const std::uint16_t c0 = word_at(encoded, 0);
    const std::uint16_t c1 = word_at(encoded, 2);
    if (c0 != c1) {
      EXPECT_GT(c0, c1) << n;
    }
    // Sixteen colours along a line through four palette colours: a sixth of the line's
    // length at worst, and the reference encoder's endpoints are not always the line's
    // ends. A wrong index or endpoint order costs far more.
    EXPECT_LT(largest_error(decode_bc1(encoded), block, 3), 0.2f) << n;
  }
}

TEST(EncodeRgb, ThreeColourBlocksKeepTheirWordsInOrder) {
  std::mt19937 random(17);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int n = 0; n < 500; ++n) {
    TexelBlock block{};
    for (auto& texel : block) {
      texel = {unit(random), unit(random), unit(random), unit(random) < 0.25f ? 0.1f : 1.0f};
    }
    block[0][3] = 0.0f;  // at least one transparent texel
    block[1][3] = 1.0f;  // and one opaque
    const Block8 encoded = encode_bc1(block);
    ASSERT_LE(word_at(encoded, 0), word_at(encoded, 2)) << n;
    const TexelBlock decoded = decode_bc1(encoded);
    for (std::size_t i = 0; i < 16; ++i) {
      // Transparent texels and only they decode transparent.
      ASSERT_EQ(decoded[i][3] == 0.0f, block[i][3] < 0.5f) << n << " texel " << i;
    }
  }
}

TEST(EncodeRgb, OutOfRangeValuesAreClampedOnlyInTheEndpointWords) {
  // The quantised points are not clamped, so a block brighter than white spans from the
  // box's white corner to itself; both endpoint words clamp to white.
  EXPECT_EQ(encode_rgb(uniform(1.5f, 1.5f, 1.5f, 1.0f), false),
            (Block8{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  EXPECT_EQ(encode_rgb(uniform(-0.5f, -0.5f, -0.5f, 1.0f), false),
            (Block8{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(EncodeAlpha, FixedCasesAndModes) {
  std::array<float, 16> opaque{};
  opaque.fill(1.0f);
  EXPECT_EQ(encode_alpha(opaque), (Block8{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));

  // A block with 0 and 1 in it uses six steps; those texels take the fixed values 6 and 7.
  std::array<float, 16> ends{};
  for (std::size_t i = 0; i < 16; ++i) {
    ends[i] = 0.3f + 0.02f * static_cast<float>(i);
  }
  ends[0] = 0.0f;
  ends[15] = 1.0f;
  const Block8 six = encode_alpha(ends);
  EXPECT_LE(six[0], six[1]);
  std::uint64_t bits = 0;
  for (int b = 0; b < 6; ++b) {
    bits |= static_cast<std::uint64_t>(six[2 + b]) << (8 * b);
  }
  EXPECT_EQ(bits & 7, 6u);
  EXPECT_EQ((bits >> 45) & 7, 7u);

  // Without 0 or 1: eight steps, alpha 0 > alpha 1.
  std::array<float, 16> middle{};
  for (std::size_t i = 0; i < 16; ++i) {
    middle[i] = 0.2f + 0.04f * static_cast<float>(i);
  }
  const Block8 eight = encode_alpha(middle);
  EXPECT_GT(eight[0], eight[1]);
  Block16 whole{};
  std::copy(eight.begin(), eight.end(), whole.begin());
  const TexelBlock decoded = decode_bc3(whole);
  for (std::size_t i = 0; i < 16; ++i) {
    // Eight values over 0.2 to 0.8: about 0.043 apart from a value at worst, a little more
    // where the 8/7 weight pulls the high end past the last alpha.
    EXPECT_NEAR(decoded[i][3], middle[i], 0.06f) << i;
  }

  // All equal but not 1: eight steps with equal bytes, all indices 0.
  std::array<float, 16> flat{};
  flat.fill(0.5f);
  const Block8 same = encode_alpha(flat);
  EXPECT_EQ(same, (Block8{128, 128, 0, 0, 0, 0, 0, 0}));
}

TEST(EncodeBc2, ExplicitAlphaNibbles) {
  TexelBlock block = uniform(0.5f, 0.5f, 0.5f, 1.0f);
  block[0][3] = 0.0f;
  block[1][3] = 1.0f;
  block[2][3] = 0.5f;  // 7.5 + 0.5 = 8
  block[3][3] = 0.49f;
  const Block16 encoded = encode_bc2(block);
  EXPECT_EQ(encoded[0], 0xF0);
  EXPECT_EQ(encoded[1], 0x78);
  EXPECT_EQ(encoded[7], 0xFF);
  const TexelBlock decoded = decode_bc2(encoded);
  EXPECT_EQ(decoded[1][3], decoded[15][3]);
}

TEST(EncodePremultiplied, PremultipliesFirst) {
  TexelBlock block = uniform(1.0f, 0.5f, 0.25f, 0.5f);
  EXPECT_EQ(premultiply(block)[0], (Texel{0.5f, 0.25f, 0.125f, 0.5f}));
  EXPECT_EQ(encode_bc2_premultiplied(block), encode_bc2(premultiply(block)));
  EXPECT_EQ(encode_bc3_premultiplied(block), encode_bc3(premultiply(block)));
}

TEST(HalfStep, SizesOfTheHalfLevel) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    std::size_t out_blocks;
  };
  // 1 x 1, 2 x 2, 3 x 3 to 1 x 1; 4 x 4 to 2 x 2; 5 x 3 to 2 x 1; 16 x 8 to 8 x 4;
  // 40 x 9 to 20 x 4.
  for (const auto& c : {Case{1, 1, 1}, Case{2, 2, 1}, Case{3, 3, 1}, Case{4, 4, 1}, Case{5, 3, 1},
                        Case{16, 8, 2}, Case{40, 9, 5}}) {
    const Bytes source(((c.width + 3) / 4) * ((c.height + 3) / 4) * 16, 0x3C);
    const auto half =
        half_bc_with(source, c.width, c.height, PixelFormatId::Dxt5, decode_bc3, encode_bc3, 2);
    ASSERT_TRUE(half) << c.width << "x" << c.height;
    EXPECT_EQ(half->size(), c.out_blocks * 16) << c.width << "x" << c.height;
    const auto bc1 = half_bc1(Bytes(source.size() / 2, 0x3C), c.width, c.height);
    ASSERT_TRUE(bc1);
    EXPECT_EQ(bc1->size(), c.out_blocks * 8);
  }
}

TEST(HalfStep, Errors) {
  const auto empty = half_bc1({}, 0, 4);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(),
            RenderError::bad_dimensions("BC system source must have non-zero extents", 0, 4));
  const auto short_data =
      half_bc_with(Bytes(63, 0), 8, 8, PixelFormatId::Dxt5, decode_bc3, encode_bc3, 1);
  ASSERT_FALSE(short_data);
  EXPECT_EQ(short_data.error(), RenderError::short_source(PixelFormatId::Dxt5, 64, 63, 8, 8));
  const auto huge = half_bc1(Bytes(8, 0), 0xFFFFFFFF, 0xFFFFFFFF);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(),
            RenderError::bad_dimensions("BC system dimensions exceed addressable storage",
                                        0xFFFFFFFF, 0xFFFFFFFF));
}

TEST(HalfStep, UniformPictureStaysUniform) {
  // Every block of one colour: the half level is the same block (four-colour, index 0).
  const Block8 block = encode_rgb(uniform(0.2f, 0.7f, 0.4f, 1.0f), false);
  Bytes source;
  for (int i = 0; i < 4 * 2; ++i) {
    source.insert(source.end(), block.begin(), block.end());
  }
  const auto half = half_bc1(source, 16, 8);
  ASSERT_TRUE(half);
  ASSERT_EQ(half->size(), 16u);
  EXPECT_EQ(Bytes(half->begin(), half->begin() + 8), Bytes(block.begin(), block.end()));
  EXPECT_EQ(Bytes(half->begin() + 8, half->end()), Bytes(block.begin(), block.end()));
}

TEST(HalfStep, EdgeBlocksRepeatTheirOwnTexels) {
  // A 6 x 2 BC1 picture, columns 0 to 3 of colour a and 4 to 5 of colour b, halves to the
  // row a, a, b. Its one block repeats column 1 as column 3 and row 0 as rows 1 to 3.
  const Block8 left = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};   // index 0: red
  const Block8 right = {0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0};  // index 0: blue
  Bytes source(left.begin(), left.end());
  source.insert(source.end(), right.begin(), right.end());
  const Texel a = decode_bc1(left)[0];
  const Texel b = decode_bc1(right)[0];
  TexelBlock expected{};
  for (std::size_t row = 0; row < 4; ++row) {
    expected[4 * row] = a;
    expected[4 * row + 1] = a;
    expected[4 * row + 2] = b;
    expected[4 * row + 3] = a;
  }
  const auto half = half_bc1(source, 6, 2);
  ASSERT_TRUE(half);
  const Block8 block = encode_bc1(expected);
  EXPECT_EQ(*half, Bytes(block.begin(), block.end()));
  // Column 3 from b instead would be another block.
  TexelBlock clamped = expected;
  for (std::size_t row = 0; row < 4; ++row) {
    clamped[4 * row + 3] = b;
  }
  EXPECT_NE(encode_bc1(clamped), block);
}

TEST(HalfStep, ResultDoesNotDependOnTheThreadCount) {
  std::mt19937 random(42);
  // 256 x 64 texels halve to 32 x 8 blocks: 4 threads of 2 rows each.
  const std::uint32_t width = 256;
  const std::uint32_t height = 64;
  Bytes source((width / 4) * (height / 4) * 16);
  for (auto& byte : source) {
    byte = static_cast<std::uint8_t>(random());
  }
  for (const auto& [decode, encode] :
       {std::pair<DecodeBlock16, EncodeBlock16>{decode_bc3, encode_bc3},
        std::pair<DecodeBlock16, EncodeBlock16>{decode_bc2_premultiplied,
                                                encode_bc2_premultiplied}}) {
    const auto one = half_bc_with(source, width, height, PixelFormatId::Dxt5, decode, encode, 1);
    ASSERT_TRUE(one);
    for (const std::size_t threads : {2, 3, 4, 16}) {
      const auto many =
          half_bc_with(source, width, height, PixelFormatId::Dxt5, decode, encode, threads);
      ASSERT_TRUE(many);
      EXPECT_EQ(*many, *one) << threads;
    }
  }
}

}  // namespace
}  // namespace ostrel::codecs::d3dx_bc
