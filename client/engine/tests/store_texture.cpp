// Texture sources over a data set written by the test: pictures resolved through surfaces and
// surface textures, decoded with their palettes, given their chains, and the questions asked
// of a picture without uploading it.

#include <ostrel/engine/store/asset/texture.hpp>

#include <ostrel/codecs/mip.hpp>
#include <ostrel/codecs/texture.hpp>

#include "store_files.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::engine {
namespace {

using testing::palette_record;
using testing::picture_record;
using testing::surface_record;
using testing::surface_texture_record;

constexpr std::uint32_t kA8R8G8B8 = 21;
constexpr std::uint32_t kP8 = 41;
constexpr std::uint32_t kDxt1 = 0x31545844;
constexpr std::uint32_t kDxt2 = 0x32545844;

constexpr std::uint32_t kSurface = 0x08000001;
constexpr std::uint32_t kTexture = 0x05000001;
constexpr std::uint32_t kBgra5x3 = 0x06000001;
constexpr std::uint32_t kBc1_8x8 = 0x06000002;
constexpr std::uint32_t kBc1_6x8 = 0x06000003;
constexpr std::uint32_t kBc2Pre = 0x06000004;
constexpr std::uint32_t kOnePixel = 0x06000005;
constexpr std::uint32_t kIndexed = 0x06000006;
constexpr std::uint32_t kOddFormat = 0x06000007;
constexpr std::uint32_t kOwnPalette = 0x04000001;
constexpr std::uint32_t kOtherPalette = 0x04000002;
constexpr std::uint32_t kBase256 = 0x04000003;
constexpr std::uint32_t kSwap256 = 0x04000004;
constexpr std::uint32_t kSwap120 = 0x04000005;

// A distinct colour for every entry of a palette.
std::vector<std::uint32_t> ramp(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint32_t> colours(count);
  for (std::size_t k = 0; k < count; ++k) {
    colours[k] = 0xFF000000u |
                 ((seed * 0x010203u + static_cast<std::uint32_t>(k) * 0x00010307u) & 0x00FFFFFFu);
  }
  return colours;
}

// A BC1 block of one colour: both end points that colour (5:6:5), every index 0.
std::vector<std::uint8_t> bc1_blocks(std::size_t count, std::uint16_t colour565) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t b = 0; b < count; ++b) {
    for (int e = 0; e < 2; ++e) {
      bytes.push_back(static_cast<std::uint8_t>(colour565));
      bytes.push_back(static_cast<std::uint8_t>(colour565 >> 8));
    }
    bytes.insert(bytes.end(), 4, 0);
  }
  return bytes;
}

std::vector<std::uint8_t> argb_pixels(std::size_t count, std::uint32_t colour) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t k = 0; k < count; ++k) {
    for (int i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(colour >> (8 * i)));
    }
  }
  return bytes;
}

class TextureSources : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::Records records;
    records[kSurface] = surface_record(0x2, kTexture);
    records[kTexture] = surface_texture_record(kTexture, kBgra5x3);
    // 5 × 3, each pixel its own grey so the box filter shows.
    std::vector<std::uint8_t> grey;
    for (std::uint32_t k = 0; k < 15; ++k) {
      const std::uint8_t v = static_cast<std::uint8_t>(k * 16);
      grey.insert(grey.end(), {v, v, v, 0xFF});
    }
    records[kBgra5x3] = picture_record(kBgra5x3, kA8R8G8B8, 5, 3, grey);
    records[kBc1_8x8] = picture_record(kBc1_8x8, kDxt1, 8, 8, bc1_blocks(4, 0xF800));
    records[kBc1_6x8] = picture_record(kBc1_6x8, kDxt1, 6, 8, bc1_blocks(4, 0x07E0));
    std::vector<std::uint8_t> bc2(16 * 4, 0xFF);
    records[kBc2Pre] = picture_record(kBc2Pre, kDxt2, 8, 8, bc2);
    records[kOnePixel] = picture_record(kOnePixel, kA8R8G8B8, 1, 1, argb_pixels(1, 0xFF336699));
    // 4 × 2 indices: four below 8 (keyed away) and four above.
    records[kIndexed] =
        picture_record(kIndexed, kP8, 4, 2, {0, 3, 5, 7, 8, 100, 200, 255}, kOwnPalette);
    records[kOddFormat] = picture_record(kOddFormat, 999, 2, 2, std::vector<std::uint8_t>(16, 1));
    records[kOwnPalette] = palette_record(kOwnPalette, ramp(2048, 1));
    records[kOtherPalette] = palette_record(kOtherPalette, ramp(2048, 7));
    records[kBase256] = palette_record(kBase256, ramp(256, 3));
    records[kSwap256] = palette_record(kSwap256, ramp(256, 9));
    records[kSwap120] = palette_record(kSwap120, ramp(120, 11));
    store_ = files_.modern(records);
    ASSERT_NE(store_, nullptr);
  }

  TextureSource source() const { return TextureSource(store_); }

  testing::StoreFiles files_;
  std::shared_ptr<const dat::RetailDatStore> store_;
};

TEST_F(TextureSources, HighResolutionSwitchStartsOnAndTurnsTheDetailLevel) {
  EXPECT_EQ(texture_detail(), 0u);
  set_high_res_textures(false);
  EXPECT_EQ(texture_detail(), 1u);
  set_high_res_textures(true);
  EXPECT_EQ(texture_detail(), 0u);
  // The data set has no high-resolution container, so no source consults one.
  EXPECT_FALSE(source().high_res());
}

TEST_F(TextureSources, ChainsHaveTheSizesTheFilterGives) {
  const TextureSource textures = source();
  // Through the surface and its surface texture.
  auto bgra = textures.decode(kSurface, Keyed::No, std::nullopt);
  ASSERT_TRUE(bgra.has_value()) << bgra.error().display();
  EXPECT_EQ(bgra->format, kPixelsBgra8);
  ASSERT_EQ(bgra->levels.size(), 3u);
  EXPECT_EQ(bgra->levels[0].size(), 5u * 3 * 4);
  EXPECT_EQ(bgra->levels[1].size(), 2u * 1 * 4);
  EXPECT_EQ(bgra->levels[2].size(), 1u * 1 * 4);
  // Level 1's first pixel: the rounded mean of the 2 × 2 square at the corner (0, 16, 80, 96).
  EXPECT_EQ(bgra->levels[1][0], (0 + 16 + 80 + 96 + 2) / 4);

  // A block picture whose side is not a multiple of 4 comes out as BGRA.
  auto odd = textures.decode(kBc1_6x8, Keyed::No, std::nullopt);
  ASSERT_TRUE(odd.has_value()) << odd.error().display();
  EXPECT_EQ(odd->format, kPixelsBgra8);
  ASSERT_EQ(odd->levels.size(), 4u);  // 6 × 8, 3 × 4, 1 × 2, 1 × 1
  EXPECT_EQ(odd->levels[1].size(), 3u * 4 * 4);
  EXPECT_EQ(odd->levels[3].size(), 4u);
  // Pure green in 5:6:5 is green 255.
  EXPECT_EQ(odd->levels[0][1], 0xFF);
  EXPECT_EQ(odd->levels[0][2], 0x00);

  // One level of BC1 at 8 × 8 keeps its blocks, with the chain the codecs make for it.
  auto level0 = textures.decode_level0(kBc1_8x8, Keyed::No, std::nullopt);
  ASSERT_TRUE(level0.has_value());
  auto blocks = textures.with_mips(kBc1_8x8, *level0);
  ASSERT_TRUE(blocks.has_value()) << blocks.error().display();
  EXPECT_EQ(blocks->format, kPixelsBc1);
  auto codecs_chain = codecs::mip::compressed_system_chain(*level0);
  ASSERT_TRUE(codecs_chain.has_value() && codecs_chain->has_value());
  EXPECT_EQ(blocks->levels, (*codecs_chain)->levels);
  EXPECT_EQ(blocks->levels.size(), 4u);
  EXPECT_EQ(blocks->levels[0].size(), 4u * 8);

  auto premultiplied = textures.decode(kBc2Pre, Keyed::No, std::nullopt);
  ASSERT_TRUE(premultiplied.has_value()) << premultiplied.error().display();
  EXPECT_EQ(premultiplied->format, kPixelsBc2);
}

TEST_F(TextureSources, FailuresCarryTheIdAndTheirCause) {
  const TextureSource textures = source();
  const auto missing = textures.decode(0x06000099, Keyed::No, std::nullopt);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, TextureError::Kind::Read);
  EXPECT_EQ(missing.error().id, 0x06000099u);
  EXPECT_NE(missing.error().display().find("0x06000099"), std::string::npos);

  const auto odd = textures.decode(kOddFormat, Keyed::No, std::nullopt);
  ASSERT_FALSE(odd.has_value());
  EXPECT_EQ(odd.error().kind, TextureError::Kind::Codec);

  // A picture without a level, or of no size, is empty.
  codecs::TextureData nothing;
  nothing.width = 4;
  nothing.height = 4;
  EXPECT_EQ(textures.with_mips(kOnePixel, nothing).error(), TextureError::empty(kOnePixel));
  codecs::TextureData flat{{{1, 2, 3, 4}}, 0, 1, codecs::TextureFormat::Bgra8};
  EXPECT_EQ(textures.with_mips(kOnePixel, flat).error(), TextureError::empty(kOnePixel));
  // A level shorter than its size is the filter's refusal.
  codecs::TextureData short_level{{{1, 2, 3, 4}}, 2, 2, codecs::TextureFormat::Bgra8};
  EXPECT_EQ(textures.with_mips(kOnePixel, short_level).error().kind, TextureError::Kind::Codec);
}

TEST_F(TextureSources, MeansAlphaAndPixelsOfAPicture) {
  const TextureSource textures = source();
  auto one = textures.average(kOnePixel);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(*one, (std::array<std::uint8_t, 3>{0x33, 0x66, 0x99}));

  // 15 greys 0, 16, …, 224: their mean is 112.
  auto greys = textures.average(kBgra5x3);
  ASSERT_TRUE(greys.has_value());
  EXPECT_EQ(*greys, (std::array<std::uint8_t, 3>{112, 112, 112}));

  auto plane = textures.alpha(kIndexed, Keyed::Yes);
  ASSERT_TRUE(plane.has_value());
  EXPECT_EQ(plane->width, 4u);
  EXPECT_EQ(plane->height, 2u);
  EXPECT_EQ(plane->bytes, (std::vector<std::uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

  auto pixels = textures.bgra_in(kIndexed, std::nullopt);
  ASSERT_TRUE(pixels.has_value());
  ASSERT_EQ(pixels->bytes.size(), 32u);
  const std::uint32_t colour = ramp(2048, 1)[100];
  EXPECT_EQ(pixels->bytes[20], static_cast<std::uint8_t>(colour));
  EXPECT_EQ(pixels->bytes[22], static_cast<std::uint8_t>(colour >> 16));

  auto block_pixels = textures.bgra_in(kBc1_8x8, std::nullopt);
  ASSERT_TRUE(block_pixels.has_value());
  EXPECT_EQ(block_pixels->bytes.size(), 8u * 8 * 4);
  EXPECT_EQ(block_pixels->bytes[2], 0xFF);  // red
}

TEST_F(TextureSources, DressedMeansSkipKeyedPixelsAndUseLinearLight) {
  const TextureSource textures = source();
  const std::vector<std::uint32_t> own = ramp(2048, 1);
  const std::uint8_t indices[] = {0, 3, 5, 7, 8, 100, 200, 255};
  const auto linear = [](std::uint32_t colour, int shift) {
    const double c = static_cast<double>((colour >> shift) & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  for (const Keyed keyed : {Keyed::Yes, Keyed::No}) {
    double red = 0;
    int count = 0;
    for (const std::uint8_t index : indices) {
      if (keyed == Keyed::Yes && index < 8) {
        continue;
      }
      red += linear(own[index], 16);
      ++count;
    }
    auto mean = textures.average_dressed(kIndexed, keyed, std::nullopt);
    ASSERT_TRUE(mean.has_value());
    EXPECT_NEAR((*mean)[0], red / count, 1e-5) << (keyed == Keyed::Yes ? "keyed" : "not keyed");
  }
  // The caller's palette serves the indexed picture.
  const std::vector<std::uint32_t> other = ramp(2048, 7);
  auto other_palette = codecs::ExpandedPalette::from_dat(other);
  ASSERT_TRUE(other_palette.has_value());
  auto with_other = textures.bgra_in(kIndexed, other_palette);
  ASSERT_TRUE(with_other.has_value());
  EXPECT_EQ(with_other->bytes[20], static_cast<std::uint8_t>(other[100]));
  // …and not a picture of its own colours.
  auto bgra = textures.bgra_in(kOnePixel, other_palette);
  ASSERT_TRUE(bgra.has_value());
  EXPECT_EQ(bgra->bytes, (std::vector<std::uint8_t>{0x99, 0x66, 0x33, 0xFF}));

  // Every pixel keyed away: no mean.
  testing::Records records;
  records[kIndexed] = picture_record(kIndexed, kP8, 2, 1, {1, 2}, kOwnPalette);
  records[kOwnPalette] = palette_record(kOwnPalette, own);
  const TextureSource keyed_away(files_.modern(records));
  EXPECT_EQ(keyed_away.average_dressed(kIndexed, Keyed::Yes, std::nullopt).error(),
            TextureError::empty(kIndexed));
  EXPECT_TRUE(keyed_away.average_dressed(kIndexed, Keyed::No, std::nullopt).has_value());
}

TEST_F(TextureSources, PalettisedPicturesAreP8OrIndex16) {
  const TextureSource textures = source();
  EXPECT_TRUE(textures.is_palettised(kIndexed));
  EXPECT_FALSE(textures.is_palettised(kBgra5x3));
  EXPECT_FALSE(textures.is_palettised(kSurface));
  EXPECT_FALSE(textures.is_palettised(0x06000099));
  EXPECT_FALSE(textures.is_palettised(0));
}

TEST_F(TextureSources, ComposedPalettesLaySwapsInOrder) {
  const TextureSource textures = source();
  const std::vector<std::uint32_t> base = ramp(256, 3);
  const std::vector<std::uint32_t> swap = ramp(256, 9);
  const auto expanded = [](const std::vector<std::uint32_t>& colours, std::size_t entry) {
    return colours[entry / 8];
  };

  // Eighths: offset 2, length 1 replaces entries 16 to 23 only.
  auto eighths = textures.compose({kBase256, {{kSwap256, 2, 1}}, true});
  ASSERT_TRUE(eighths.has_value());
  for (std::size_t entry = 0; entry < 2048; ++entry) {
    const bool replaced = entry >= 16 && entry < 24;
    ASSERT_EQ(eighths->colours[entry], expanded(replaced ? swap : base, entry)) << entry;
  }
  // Length 0 at offset 1 would be 2048 entries past entry 8: nothing changes.
  auto overrun = textures.compose({kBase256, {{kSwap256, 1, 0}}, true});
  ASSERT_TRUE(overrun.has_value());
  EXPECT_EQ(*overrun, *codecs::ExpandedPalette::from_dat(base));
  // Length 0 at offset 0 is the whole palette.
  auto whole = textures.compose({kBase256, {{kSwap256, 0, 0}}, true});
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(*whole, *codecs::ExpandedPalette::from_dat(swap));

  // Entries: offset 100, length 50 over a palette of 120 copies entries 100 to 119.
  const std::vector<std::uint32_t> short_swap = ramp(120, 11);
  auto entries = textures.compose({kBase256, {{kSwap120, 100, 50}}, false});
  ASSERT_TRUE(entries.has_value());
  for (std::size_t stored = 0; stored < 256; ++stored) {
    const bool replaced = stored >= 100 && stored < 120;
    ASSERT_EQ(entries->colours[stored * 8], replaced ? short_swap[stored] : base[stored]) << stored;
  }
  // Missing swap palettes are passed over; a missing base gives nothing.
  auto skipped = textures.compose({kBase256, {{0x04000099, 0, 4}}, false});
  ASSERT_TRUE(skipped.has_value());
  EXPECT_EQ(*skipped, *codecs::ExpandedPalette::from_dat(base));
  EXPECT_FALSE(textures.compose({0x04000099, {}, true}).has_value());
}

TEST(PaletteSwaps, EqualityAndHashCoverEveryNumberInOrder) {
  const PaletteSwap a{0x04000001, {{0x04000002, 1, 2}, {0x04000003, 3, 4}}, true};
  PaletteSwap b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(hash_of(a), hash_of(b));
  const PaletteSwap changed[] = {
      {0x04000009, a.swaps, true},
      {a.base, {{0x04000003, 3, 4}, {0x04000002, 1, 2}}, true},
      {a.base, {{0x04000002, 1, 2}}, true},
      {a.base, {{0x04000002, 1, 2}, {0x04000003, 3, 5}}, true},
      {a.base, a.swaps, false},
  };
  for (const PaletteSwap& other : changed) {
    EXPECT_NE(a, other);
    EXPECT_NE(hash_of(a), hash_of(other));
  }
}

TEST(ColourGrades, ChannelsFollowTheFormulaWorkedByHand) {
  struct Case {
    std::int16_t scale;
    std::int16_t offset;
    std::uint8_t at0, at128, at255;
  };
  const Case cases[] = {
      {1024, 0, 0, 128, 255},      // the identity
      {512, 0, 0, 64, 128},        // halved: 127.5 rounds up
      {0, 512, 128, 128, 128},     // a flat half
      {2048, 0, 0, 255, 255},      // doubled, held at 1
      {2048, -1024, 0, 1, 255},    // 2v − 1: 128 gives 1/255
      {-1024, 1024, 255, 127, 0},  // inverted
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grade_channel(0, c.scale, c.offset), c.at0) << c.scale << " " << c.offset;
    EXPECT_EQ(grade_channel(128, c.scale, c.offset), c.at128) << c.scale << " " << c.offset;
    EXPECT_EQ(grade_channel(255, c.scale, c.offset), c.at255) << c.scale << " " << c.offset;
  }
}

TEST_F(TextureSources, PixelFunctionsChangeLevelZeroBeforeTheChain) {
  const TextureSource textures = source();
  const ColourGrade grade{0, 1024, 1024, 0, 0, 0};  // red full, green kept, blue none
  std::uint32_t seen_width = 0;
  auto graded = textures.decode_with(
      kOnePixel, [&](std::span<std::uint8_t> bgra, std::uint32_t width, std::uint32_t) {
        seen_width = width;
        grade_pixels(grade, bgra);
      });
  ASSERT_TRUE(graded.has_value());
  EXPECT_EQ(seen_width, 1u);
  EXPECT_EQ(graded->levels[0], (std::vector<std::uint8_t>{0x00, 0x66, 0xFF, 0xFF}));
  // A block picture is decompressed first and gets a BGRA chain.
  auto blocks =
      textures.decode_with(kBc1_8x8, [](std::span<std::uint8_t>, std::uint32_t, std::uint32_t) {});
  ASSERT_TRUE(blocks.has_value());
  EXPECT_EQ(blocks->format, kPixelsBgra8);
  EXPECT_EQ(blocks->levels.size(), 4u);
}

TEST(MeanLinear, CountsPixelsFromTheLeastAlphaInTheirOwnOrder) {
  const std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 10};
  auto all = mean_linear(pixels, 0);
  ASSERT_TRUE(all.has_value());
  EXPECT_FLOAT_EQ((*all)[0], 0.5f);
  EXPECT_FLOAT_EQ((*all)[1], 0.5f);
  auto opaque = mean_linear(pixels, 128);
  ASSERT_TRUE(opaque.has_value());
  EXPECT_FLOAT_EQ((*opaque)[0], 1.0f);
  EXPECT_FLOAT_EQ((*opaque)[1], 0.0f);
  // Alpha 255 still keeps the first pixel.
  EXPECT_TRUE(mean_linear(pixels, 255).has_value());
  const std::vector<std::uint8_t> clear = {1, 2, 3, 0};
  EXPECT_FALSE(mean_linear(clear, 1).has_value());
}

TEST(SolidPictures, BytesAreTheColoursLittleEndianBytes) {
  const TexturePixels white = TexturePixels::solid(0xAA112233);
  EXPECT_EQ(white.width, 1u);
  EXPECT_EQ(white.height, 1u);
  EXPECT_EQ(white.format, kPixelsBgra8);
  ASSERT_EQ(white.levels.size(), 1u);
  EXPECT_EQ(white.levels[0], (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 0xAA}));
}

}  // namespace
}  // namespace ostrel::engine
