#include <ostrel/codecs/mip.hpp>

#include <ostrel/codecs/d3dx_bc.hpp>

#include <vector>

#include <gtest/gtest.h>

namespace ostrel::codecs {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BoxFilter, HalvesWithRoundingAndDropsTheOddEdge) {
  const Bytes one = {1, 2, 3, 4};
  const auto same = mip::box_filter_bgra8(one, 1, 1);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, (mip::Level{one, 1, 1}));

  // 3 x 3: one pixel from the top-left 2 x 2; the last row and column are not read.
  Bytes three(36, 200);
  const std::uint8_t corner[4][4] = {{0, 0, 0, 0}, {4, 8, 12, 255}, {1, 1, 1, 1}, {2, 3, 4, 5}};
  const std::size_t at[4] = {0, 4, 12, 16};
  for (int p = 0; p < 4; ++p) {
    std::copy(corner[p], corner[p] + 4, three.begin() + static_cast<std::ptrdiff_t>(at[p]));
  }
  const auto small = mip::box_filter_bgra8(three, 3, 3);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 1u);
  EXPECT_EQ(small->height, 1u);
  // (0 + 4 + 1 + 2 + 2) >> 2 = 2, (0 + 8 + 1 + 3 + 2) >> 2 = 3, ...
  EXPECT_EQ(small->pixels, (Bytes{2, 3, 4, 65}));

  const Bytes alphas = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255};
  const auto quarter = mip::box_filter_bgra8(alphas, 2, 2);
  ASSERT_TRUE(quarter);
  EXPECT_EQ(quarter->pixels, (Bytes{0, 0, 0, 64}));

  // A side of 1 repeats its only column: 1 x 4 becomes 1 x 2.
  const Bytes column = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 41, 0, 0, 0};
  const auto tall = mip::box_filter_bgra8(column, 1, 4);
  ASSERT_TRUE(tall);
  EXPECT_EQ(*tall, (mip::Level{Bytes{15, 0, 0, 0, 36, 0, 0, 0}, 1, 2}));
}

TEST(BoxFilter, RefusesShortDataAndEmptyPictures) {
  const auto short_data = mip::box_filter_bgra8(Bytes(15, 0), 2, 2);
  ASSERT_FALSE(short_data);
  EXPECT_EQ(short_data.error(), RenderError::short_source(PixelFormatId::A8R8G8B8, 16, 15, 2, 2));
  const auto empty = mip::box_filter_bgra8({}, 0, 3);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(),
            RenderError::bad_dimensions("a mip source must have a non-zero extent", 0, 3));
}

TextureData one_level(TextureFormat format, std::uint32_t width, std::uint32_t height,
                      std::uint8_t fill) {
  const std::size_t block = format == TextureFormat::Bc1 ? 8 : 16;
  TextureData texture;
  texture.format = format;
  texture.width = width;
  texture.height = height;
  texture.levels = {Bytes(((width + 3) / 4) * ((height + 3) / 4) * block, fill)};
  return texture;
}

TEST(CompressedSystemChain, BuildsUpToFourLevels) {
  const auto chain = mip::compressed_system_chain(one_level(TextureFormat::Bc1, 256, 64, 0x5A));
  ASSERT_TRUE(chain && *chain);
  const TextureData& texture = **chain;
  EXPECT_EQ(texture.width, 256u);
  EXPECT_EQ(texture.height, 64u);
  EXPECT_EQ(texture.format, TextureFormat::Bc1);
  ASSERT_EQ(texture.levels.size(), 4u);
  // 256 x 64, 128 x 32, 64 x 16 and 32 x 8 in 8-byte blocks.
  EXPECT_EQ(texture.levels[0].size(), 64u * 16 * 8);
  EXPECT_EQ(texture.levels[1].size(), 32u * 8 * 8);
  EXPECT_EQ(texture.levels[2].size(), 16u * 4 * 8);
  EXPECT_EQ(texture.levels[3].size(), 8u * 2 * 8);
  // Each level is the half step of the one before.
  const auto second = d3dx_bc::half_bc1(texture.levels[1], 128, 32);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, texture.levels[2]);

  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    std::size_t levels;
  };
  for (const auto& c : {Case{2, 1, 2}, Case{3, 3, 2}, Case{4, 1, 3}, Case{7, 7, 3}, Case{8, 1, 4},
                        Case{1, 4096, 4}}) {
    const auto result =
        mip::compressed_system_chain(one_level(TextureFormat::Bc3, c.width, c.height, 0x11));
    ASSERT_TRUE(result && *result) << c.width << "x" << c.height;
    EXPECT_EQ((*result)->levels.size(), c.levels) << c.width << "x" << c.height;
  }
}

TEST(CompressedSystemChain, EveryBlockFormatUsesItsOwnPair) {
  const std::pair<TextureFormat, d3dx_bc::EncodeBlock16> formats[] = {
      {TextureFormat::Bc2, d3dx_bc::encode_bc2},
      {TextureFormat::Bc3, d3dx_bc::encode_bc3},
      {TextureFormat::Bc2Premultiplied, d3dx_bc::encode_bc2_premultiplied},
      {TextureFormat::Bc3Premultiplied, d3dx_bc::encode_bc3_premultiplied},
  };
  const std::pair<PixelFormatId, d3dx_bc::DecodeBlock16> decoders[] = {
      {PixelFormatId::Dxt3, d3dx_bc::decode_bc2},
      {PixelFormatId::Dxt5, d3dx_bc::decode_bc3},
      {PixelFormatId::Dxt2, d3dx_bc::decode_bc2_premultiplied},
      {PixelFormatId::Dxt4, d3dx_bc::decode_bc3_premultiplied},
  };
  for (std::size_t f = 0; f < 4; ++f) {
    TextureData texture = one_level(formats[f].first, 8, 8, 0);
    // A block of varied bytes so that the formats' decoders differ.
    for (std::size_t i = 0; i < texture.levels[0].size(); ++i) {
      texture.levels[0][i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    const auto chain = mip::compressed_system_chain(texture);
    ASSERT_TRUE(chain && *chain);
    ASSERT_EQ((*chain)->levels.size(), 4u);
    const auto expected = d3dx_bc::half_bc_with(texture.levels[0], 8, 8, decoders[f].first,
                                                decoders[f].second, formats[f].second, 1);
    ASSERT_TRUE(expected);
    EXPECT_EQ((*chain)->levels[1], *expected) << f;
  }
}

TEST(CompressedSystemChain, NothingToDo) {
  EXPECT_FALSE(mip::compressed_system_chain(one_level(TextureFormat::Bc1, 1, 1, 0)));
  TextureData plain;
  plain.format = TextureFormat::Bgra8;
  plain.width = 8;
  plain.height = 8;
  plain.levels = {Bytes(256, 0)};
  EXPECT_FALSE(mip::compressed_system_chain(plain));
  TextureData two = one_level(TextureFormat::Bc1, 8, 8, 0);
  two.levels.push_back(Bytes(8, 0));
  EXPECT_FALSE(mip::compressed_system_chain(two));
  TextureData none = one_level(TextureFormat::Bc1, 8, 8, 0);
  none.levels.clear();
  EXPECT_FALSE(mip::compressed_system_chain(none));
}

TEST(CompressedSystemChain, ReportsTheCodecsError) {
  TextureData texture = one_level(TextureFormat::Bc3, 8, 8, 0);
  texture.levels[0].resize(63);
  const auto chain = mip::compressed_system_chain(texture);
  ASSERT_TRUE(chain);
  ASSERT_FALSE(*chain);
  EXPECT_EQ(chain->error(), RenderError::short_source(PixelFormatId::Dxt5, 64, 63, 8, 8));
}

}  // namespace
}  // namespace ostrel::codecs
