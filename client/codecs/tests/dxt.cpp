#include <ostrel/codecs/dxt.hpp>
#include <ostrel/codecs/texture.hpp>

#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <squish.h>

namespace ostrel::codecs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Red, green, blue, alpha of pixel k of a BGRA picture.
std::array<int, 4> rgba_at(const Bytes& bgra, std::size_t k) {
  return {bgra[4 * k + 2], bgra[4 * k + 1], bgra[4 * k], bgra[4 * k + 3]};
}

TEST(DxtDecode, FourAndThreeColourBlocks) {
  // c0 = red, c1 = blue; every row uses indices 0, 1, 2, 3.
  const Bytes four = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
  const auto pixels = dxt::decode(PixelFormatId::Dxt1, four, 4, 4);
  ASSERT_TRUE(pixels);
  for (std::size_t row = 0; row < 4; ++row) {
    EXPECT_EQ(rgba_at(*pixels, 4 * row), (std::array{255, 0, 0, 255}));
    EXPECT_EQ(rgba_at(*pixels, 4 * row + 1), (std::array{0, 0, 255, 255}));
    EXPECT_EQ(rgba_at(*pixels, 4 * row + 2), (std::array{170, 0, 85, 255}));
    EXPECT_EQ(rgba_at(*pixels, 4 * row + 3), (std::array{85, 0, 170, 255}));
  }
  const Bytes three = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
  const auto mixed = dxt::decode(PixelFormatId::Dxt1, three, 4, 4);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(rgba_at(*mixed, 2), (std::array{127, 0, 127, 255}));
  EXPECT_EQ(rgba_at(*mixed, 3), (std::array{0, 0, 0, 0}));

  // The 16-byte formats always use four colours, even with c0 <= c1.
  Bytes dxt3(16, 0xFF);
  std::copy(three.begin(), three.end(), dxt3.begin() + 8);
  const auto always_four = dxt::decode(PixelFormatId::Dxt3, dxt3, 4, 4);
  ASSERT_TRUE(always_four);
  EXPECT_EQ(rgba_at(*always_four, 3), (std::array{170, 0, 85, 255}));
}

TEST(DxtDecode, ExplicitAndInterpolatedAlpha) {
  Bytes dxt3(16, 0);
  dxt3[0] = 0x10;
  const auto explicit_alpha = dxt::decode(PixelFormatId::Dxt3, dxt3, 4, 4);
  ASSERT_TRUE(explicit_alpha);
  EXPECT_EQ(rgba_at(*explicit_alpha, 0)[3], 0);
  EXPECT_EQ(rgba_at(*explicit_alpha, 1)[3], 17);

  // Texel t takes alpha index t mod 8: indices 0..7 twice.
  const auto alpha_block = [](std::uint8_t a0, std::uint8_t a1) {
    Bytes block(16, 0);
    block[0] = a0;
    block[1] = a1;
    std::uint64_t bits = 0;
    for (std::uint64_t t = 0; t < 16; ++t) {
      bits |= (t % 8) << (3 * t);
    }
    for (int b = 0; b < 6; ++b) {
      block[2 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    return block;
  };
  const auto eight = dxt::decode(PixelFormatId::Dxt5, alpha_block(255, 0), 4, 4);
  ASSERT_TRUE(eight);
  EXPECT_EQ(rgba_at(*eight, 2)[3], 218);
  EXPECT_EQ(rgba_at(*eight, 7)[3], 36);
  const auto six = dxt::decode(PixelFormatId::Dxt4, alpha_block(0, 255), 4, 4);
  ASSERT_TRUE(six);
  EXPECT_EQ(rgba_at(*six, 2)[3], 51);
  EXPECT_EQ(rgba_at(*six, 6)[3], 0);
  EXPECT_EQ(rgba_at(*six, 7)[3], 255);
  EXPECT_EQ(rgba_at(*six, 15)[3], 255);
}

TEST(DxtDecode, ChecksComeBeforeBlocksAreRead) {
  const auto unsupported = dxt::decode(PixelFormatId::R5G6B5, {}, 0, 0);
  ASSERT_FALSE(unsupported);
  EXPECT_EQ(unsupported.error(), RenderError::unsupported_pixel_format(PixelFormatId::R5G6B5));
  const auto empty = dxt::decode(PixelFormatId::Dxt1, Bytes(32, 0), 0, 4);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(),
            "bad dimensions 0x4: a compressed surface must have a non-zero extent");
  const auto short_data = dxt::decode(PixelFormatId::Dxt1, Bytes(31, 0), 5, 5);
  ASSERT_FALSE(short_data);
  EXPECT_EQ(short_data.error().message(), "source data is 31 bytes; 32 are needed for 5x5 Dxt1");
  EXPECT_TRUE(dxt::decode(PixelFormatId::Dxt1, Bytes(33, 0), 5, 5));
}

// Random blocks of every DXT format at sizes with partial blocks, against libsquish's
// decoder, which uses the same integer rounding.
TEST(DxtDecode, MatchesLibsquish) {
  std::mt19937 random(1234);
  struct Format {
    PixelFormatId code;
    int squish_flags;
    std::size_t block_bytes;
  };
  const Format formats[] = {
      {PixelFormatId::Dxt1, squish::kDxt1, 8},  {PixelFormatId::Dxt3, squish::kDxt3, 16},
      {PixelFormatId::Dxt5, squish::kDxt5, 16}, {PixelFormatId::Dxt2, squish::kDxt3, 16},
      {PixelFormatId::Dxt4, squish::kDxt5, 16},
  };
  for (const auto& format : formats) {
    for (const auto& [w, h] :
         {std::pair{16, 16}, std::pair{13, 7}, std::pair{1, 1}, std::pair{6, 18}}) {
      const std::size_t blocks = static_cast<std::size_t>(((w + 3) / 4) * ((h + 3) / 4));
      Bytes data(blocks * format.block_bytes);
      for (auto& byte : data) {
        byte = static_cast<std::uint8_t>(random());
      }
      // Some colour blocks with c0 = c1 and some with c0 < c1, to reach every mode.
      for (std::size_t b = 0; b < blocks; b += 3) {
        const std::size_t colour = b * format.block_bytes + format.block_bytes - 8;
        data[colour + 2] = data[colour];
        data[colour + 3] = data[colour + 1];
      }
      const auto ours = dxt::decode(format.code, data, static_cast<std::uint32_t>(w),
                                    static_cast<std::uint32_t>(h));
      ASSERT_TRUE(ours);
      std::vector<squish::u8> theirs(static_cast<std::size_t>(w * h * 4));
      squish::DecompressImage(theirs.data(), w, h, data.data(), format.squish_flags);
      for (std::size_t k = 0; k < static_cast<std::size_t>(w * h); ++k) {
        const auto rgba = rgba_at(*ours, k);
        for (int c = 0; c < 4; ++c) {
          ASSERT_EQ(rgba[c], theirs[4 * k + c])
              << display(format.code) << " " << w << "x" << h << " pixel " << k << " channel " << c;
        }
      }
    }
  }
}

TEST(DecodeBlockChain, DecodesEveryLevelAtItsHalvedSize) {
  TextureData texture;
  texture.format = TextureFormat::Bc3;
  texture.width = 8;
  texture.height = 2;
  // 8 x 2 is two blocks, 4 x 1 and 2 x 1 one block each.
  texture.levels = {Bytes(32, 0xFF), Bytes(16, 0xFF), Bytes(16, 0xFF)};
  const auto decoded = texture::decode_block_chain(texture);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->format, TextureFormat::Bgra8);
  EXPECT_EQ(decoded->width, 8u);
  EXPECT_EQ(decoded->height, 2u);
  ASSERT_EQ(decoded->levels.size(), 3u);
  EXPECT_EQ(decoded->levels[0].size(), 8u * 2 * 4);
  EXPECT_EQ(decoded->levels[1].size(), 4u * 1 * 4);
  EXPECT_EQ(decoded->levels[2].size(), 2u * 1 * 4);

  texture.levels[2].resize(15);
  const auto short_level = texture::decode_block_chain(texture);
  ASSERT_FALSE(short_level);
  EXPECT_EQ(short_level.error(), RenderError::short_source(PixelFormatId::Dxt5, 16, 15, 2, 1));

  TextureData plain;
  plain.format = TextureFormat::Bgra8;
  plain.levels = {Bytes(4, 0)};
  const auto refused = texture::decode_block_chain(plain);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "unsupported: a texture format with no decode");

  TextureData none;
  none.format = TextureFormat::Bc1;
  const auto empty = texture::decode_block_chain(none);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->levels.empty());
}

}  // namespace
}  // namespace ostrel::codecs
