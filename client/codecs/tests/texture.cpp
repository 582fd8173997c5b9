#include <ostrel/codecs/texture.hpp>

#include <vector>

#include <gtest/gtest.h>

namespace ostrel::codecs {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pixel_of(const TextureData& texture, std::size_t k) {
  const auto& level = texture.levels.at(0);
  return Bytes(level.begin() + static_cast<std::ptrdiff_t>(4 * k),
               level.begin() + static_cast<std::ptrdiff_t>(4 * k + 4));
}

// One masked pixel word, little-endian, of the format's width, decoded as a 1 x 1 picture.
Bytes masked_pixel(PixelFormatId format, std::uint32_t word) {
  const auto bits = PixelFormatDesc::for_format(format)->bits_per_pixel;
  Bytes data;
  for (std::uint32_t b = 0; b < bits / 8; ++b) {
    data.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
  }
  auto texture = texture::decode_surface(surface::Masked{0, data, format}, 1, 1);
  EXPECT_TRUE(texture) << display(format);
  if (!texture) {
    return {};
  }
  EXPECT_EQ(texture->format, TextureFormat::Bgra8);
  EXPECT_EQ(texture->levels.size(), 1u);
  return pixel_of(*texture, 0);
}

ExpandedPalette numbered_palette() {
  ExpandedPalette palette;
  for (std::uint32_t i = 0; i < 2048; ++i) {
    palette.colours[i] = 0x80000000u | i;
  }
  return palette;
}

TEST(DecodeSurface, MaskedFormatsScaleEachChannelWithRounding) {
  struct Case {
    PixelFormatId format;
    std::uint32_t word;
    Bytes bgra;
  };
  const Case cases[] = {
      {PixelFormatId::R5G6B5, 0xF800, {0, 0, 255, 255}},
      {PixelFormatId::R5G6B5, 0x07E0, {0, 255, 0, 255}},
      {PixelFormatId::R5G6B5, 0x0841, {8, 8, 8, 255}},
      {PixelFormatId::A1R5G5B5, 0x7FFF, {255, 255, 255, 0}},
      {PixelFormatId::A1R5G5B5, 0x8000, {0, 0, 0, 255}},
      {PixelFormatId::X1R5G5B5, 0xFC00, {0, 0, 255, 255}},
      {PixelFormatId::A4R4G4B4, 0x8F00, {0, 0, 255, 136}},
      {PixelFormatId::X4R4G4B4, 0xF0F1, {17, 255, 0, 255}},
      {PixelFormatId::A8R8G8B8, 0x80112233, {0x33, 0x22, 0x11, 0x80}},
      {PixelFormatId::X8R8G8B8, 0x80112233, {0x33, 0x22, 0x11, 255}},
      {PixelFormatId::A8B8G8R8, 0x80112233, {0x11, 0x22, 0x33, 0x80}},
      {PixelFormatId::X8B8G8R8, 0x80112233, {0x11, 0x22, 0x33, 255}},
      {PixelFormatId::CustomA8B8G8R8, 0x80112233, {0x11, 0x22, 0x33, 0x80}},
      {PixelFormatId::CustomR8G8B8A8, 0x11223344, {0x33, 0x22, 0x11, 0x44}},
      {PixelFormatId::R8G8B8, 0x112233, {0x33, 0x22, 0x11, 255}},
      {PixelFormatId::CustomB8G8R8, 0x112233, {0x11, 0x22, 0x33, 255}},
      {PixelFormatId::CustomLscapeR8G8B8, 0x112233, {0x33, 0x22, 0x11, 255}},
      // 10-bit channels: 0x3FF is 255, 0x200 is (512 x 255 + 511) / 1023 = 128.
      {PixelFormatId::A2R10G10B10, 0xFFF00000, {0, 0, 255, 255}},
      {PixelFormatId::A2R10G10B10, 0x40080200, {128, 128, 0, 85}},
      {PixelFormatId::A2B10G10R10, 0x000003FF, {0, 0, 255, 0}},
      {PixelFormatId::A8, 0x7F, {0, 0, 0, 0x7F}},
      {PixelFormatId::CustomLscapeAlpha, 0x7F, {0, 0, 0, 0x7F}},
      // V8U8: red from the high byte, green from the low byte.
      {PixelFormatId::V8U8, 0x1234, {0, 0x34, 0x12, 255}},
      // Depth formats: black, with the scaled depth as alpha.
      {PixelFormatId::D16, 0x8000, {0, 0, 0, 128}},
      {PixelFormatId::D16Lockable, 0xFFFF, {0, 0, 0, 255}},
      {PixelFormatId::D15S1, 0x0002, {0, 0, 0, 0}},
      {PixelFormatId::D32, 0xFFFFFFFF, {0, 0, 0, 255}},
      {PixelFormatId::D24S8, 0x80000000, {0, 0, 0, 128}},
      {PixelFormatId::D24X8, 0x000000FF, {0, 0, 0, 0}},
      {PixelFormatId::D24X4S4, 0xFFFFFF00, {0, 0, 0, 255}},
      // Paletted formats reaching the masked path are opaque black.
      {PixelFormatId::P8, 0x55, {0, 0, 0, 255}},
      {PixelFormatId::Index16, 0x5555, {0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(masked_pixel(c.format, c.word), c.bgra)
        << display(c.format) << " " << std::hex << c.word;
  }
}

TEST(DecodeSurface, MaskedRefusesFormatsWithoutALayout) {
  const Bytes data(64, 0);
  for (const PixelFormatId format : {PixelFormatId::Unknown, pixel_format_from_raw(7),
                                     PixelFormatId::CustomRawJpeg, PixelFormatId::Dxt1}) {
    const auto texture = texture::decode_surface(surface::Masked{0, data, format}, 2, 2);
    ASSERT_FALSE(texture);
    EXPECT_EQ(texture.error(), RenderError::unsupported_pixel_format(format));
  }
  EXPECT_EQ(texture::decode_surface(surface::Masked{0, data, pixel_format_from_raw(7)}, 2, 2)
                .error()
                .message(),
            "unsupported pixel format Other(7)");
  EXPECT_EQ(texture::decode_surface(surface::Masked{0, data, PixelFormatId::Unknown}, 2, 2)
                .error()
                .message(),
            "unsupported pixel format Unknown");
}

TEST(DecodeSurface, MaskedStrideNeedsOnlyTheLastRowsOwnBytes) {
  // 4 x 3 A8R8G8B8 with stride 100: 16 + 100 x 2 = 216 bytes.
  Bytes data(215, 0);
  const auto short_result =
      texture::decode_surface(surface::Masked{100, data, PixelFormatId::A8R8G8B8}, 4, 3);
  ASSERT_FALSE(short_result);
  EXPECT_EQ(short_result.error(),
            RenderError::short_source(PixelFormatId::A8R8G8B8, 216, 215, 4, 3));
  data.assign(216, 0);
  // Pixel (1, 2) is at 2 x 100 + 4.
  data[204] = 0x33;
  data[205] = 0x22;
  data[206] = 0x11;
  data[207] = 0x44;
  const auto texture =
      texture::decode_surface(surface::Masked{100, data, PixelFormatId::A8R8G8B8}, 4, 3);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->levels[0].size(), 48u);
  EXPECT_EQ(pixel_of(*texture, 9), (Bytes{0x33, 0x22, 0x11, 0x44}));
  EXPECT_EQ(pixel_of(*texture, 8), (Bytes{0, 0, 0, 0}));
}

TEST(DecodeSurface, MaskedRefusesAStrideShorterThanARow) {
  const Bytes data(4096, 0);
  const auto overlapping =
      texture::decode_surface(surface::Masked{15, data, PixelFormatId::A8R8G8B8}, 4, 200);
  ASSERT_FALSE(overlapping);
  EXPECT_EQ(overlapping.error().message(),
            "bad dimensions 4x200: a stride of 15 bytes is shorter than a row of 16");
  EXPECT_TRUE(texture::decode_surface(surface::Masked{16, data, PixelFormatId::A8R8G8B8}, 4, 200));
}

TEST(DecodeSurface, ZeroExtentFailsForEveryKindButJpeg) {
  const Bytes data(16, 0);
  const ExpandedPalette palette = numbered_palette();
  const std::vector<std::uint16_t> wide(4, 0);
  const SurfaceSource sources[] = {
      surface::Masked{0, data, PixelFormatId::A8R8G8B8},
      surface::Indexed8{false, data, palette},
      surface::Indexed16{false, wide, palette},
      surface::Compressed{data, PixelFormatId::Dxt1},
      surface::Bgr24{data},
      surface::Alpha8{data},
  };
  for (const auto& source : sources) {
    for (const auto& [w, h] : {std::pair{0u, 1u}, std::pair{1u, 0u}}) {
      const auto texture = texture::decode_surface(source, w, h);
      ASSERT_FALSE(texture);
      EXPECT_EQ(texture.error(),
                RenderError::bad_dimensions("a surface must have a non-zero extent", w, h));
    }
  }
}

TEST(DecodeSurface, IndexedPicturesReadThePalette) {
  const ExpandedPalette palette = numbered_palette();
  const Bytes indexes = {0, 7, 8, 255};
  const auto plain = texture::decode_surface(surface::Indexed8{false, indexes, palette}, 2, 2);
  ASSERT_TRUE(plain);
  EXPECT_EQ(pixel_of(*plain, 1), (Bytes{7, 0, 0, 0x80}));
  EXPECT_EQ(pixel_of(*plain, 3), (Bytes{255, 0, 0, 0x80}));
  const auto clipped = texture::decode_surface(surface::Indexed8{true, indexes, palette}, 2, 2);
  ASSERT_TRUE(clipped);
  EXPECT_EQ(pixel_of(*clipped, 0), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(pixel_of(*clipped, 1), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(pixel_of(*clipped, 2), (Bytes{8, 0, 0, 0x80}));

  const auto few = texture::decode_surface(surface::Indexed8{false, indexes, palette}, 3, 2);
  ASSERT_FALSE(few);
  EXPECT_EQ(few.error(), RenderError::short_source(PixelFormatId::P8, 6, 4, 3, 2));

  // 16-bit indexes are masked to 11 bits; the clip looks at the value before masking.
  const std::vector<std::uint16_t> wide = {0x0805, 0x0007, 0x07FF, 0xFFFF};
  const auto masked = texture::decode_surface(surface::Indexed16{true, wide, palette}, 2, 2);
  ASSERT_TRUE(masked);
  EXPECT_EQ(pixel_of(*masked, 0), (Bytes{5, 0, 0, 0x80}));
  EXPECT_EQ(pixel_of(*masked, 1), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(pixel_of(*masked, 2), (Bytes{0xFF, 0x07, 0, 0x80}));
  EXPECT_EQ(pixel_of(*masked, 3), (Bytes{0xFF, 0x07, 0, 0x80}));
  const auto few_wide = texture::decode_surface(surface::Indexed16{true, wide, palette}, 5, 1);
  ASSERT_FALSE(few_wide);
  EXPECT_EQ(few_wide.error(), RenderError::short_source(PixelFormatId::Index16, 10, 8, 5, 1));
}

TEST(DecodeSurface, CompressedKeepsExactlyTheBlocksItNeeds) {
  Bytes data(40);
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<std::uint8_t>(i);
  }
  const auto texture =
      texture::decode_surface(surface::Compressed{data, PixelFormatId::Dxt1}, 8, 8);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->format, TextureFormat::Bc1);
  EXPECT_EQ(texture->levels[0], Bytes(data.begin(), data.begin() + 32));

  const std::pair<PixelFormatId, TextureFormat> mapping[] = {
      {PixelFormatId::Dxt2, TextureFormat::Bc2Premultiplied},
      {PixelFormatId::Dxt3, TextureFormat::Bc2},
      {PixelFormatId::Dxt4, TextureFormat::Bc3Premultiplied},
      {PixelFormatId::Dxt5, TextureFormat::Bc3},
  };
  for (const auto& [code, format] : mapping) {
    const auto wide = texture::decode_surface(surface::Compressed{data, code}, 5, 4);
    ASSERT_TRUE(wide) << display(code);
    EXPECT_EQ(wide->format, format);
    EXPECT_EQ(wide->levels[0].size(), 32u);
  }
  const auto short_result =
      texture::decode_surface(surface::Compressed{data, PixelFormatId::Dxt5}, 8, 8);
  ASSERT_FALSE(short_result);
  EXPECT_EQ(short_result.error(), RenderError::short_source(PixelFormatId::Dxt5, 64, 40, 8, 8));
  const auto not_blocks =
      texture::decode_surface(surface::Compressed{data, PixelFormatId::R5G6B5}, 2, 2);
  ASSERT_FALSE(not_blocks);
  EXPECT_EQ(not_blocks.error(), RenderError::unsupported_pixel_format(PixelFormatId::R5G6B5));
}

TEST(DecodeSurface, Bgr24AndAlpha8) {
  const Bytes triples = {1, 2, 3, 4, 5, 6};
  const auto bgr = texture::decode_surface(surface::Bgr24{triples}, 2, 1);
  ASSERT_TRUE(bgr);
  EXPECT_EQ(bgr->levels[0], (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
  const auto bgr_short = texture::decode_surface(surface::Bgr24{triples}, 3, 1);
  ASSERT_FALSE(bgr_short);
  EXPECT_EQ(bgr_short.error(),
            RenderError::short_source(PixelFormatId::CustomLscapeR8G8B8, 9, 6, 3, 1));

  const auto alpha = texture::decode_surface(surface::Alpha8{triples}, 3, 2);
  ASSERT_TRUE(alpha);
  EXPECT_EQ(pixel_of(*alpha, 4), (Bytes{0, 0, 0, 5}));
  const auto alpha_short = texture::decode_surface(surface::Alpha8{triples}, 7, 1);
  ASSERT_FALSE(alpha_short);
  EXPECT_EQ(alpha_short.error(),
            RenderError::short_source(PixelFormatId::CustomLscapeAlpha, 7, 6, 7, 1));
}

TEST(InterleaveRgbPlanes, ThirdPlaneFirst) {
  const Bytes planes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99};
  EXPECT_EQ(texture::interleave_rgb_planes(planes, 2, 2),
            (Bytes{9, 5, 1, 10, 6, 2, 11, 7, 3, 12, 8, 4}));
  EXPECT_FALSE(texture::interleave_rgb_planes(Bytes(11, 0), 2, 2));
}

TEST(DecodeDatPicture, PalettedPicturesNeedAPalette) {
  const Bytes data(16, 9);
  for (const PixelFormatId format : {PixelFormatId::P8, PixelFormatId::Index16}) {
    EXPECT_FALSE(
        texture::decode_dat_picture(DatPicture{format, data, 2, 2, false}, std::nullopt, false));
  }
}

TEST(DecodeDatPicture, ModernAndClassicP8ClipDifferently) {
  const auto palette = std::optional(numbered_palette());
  Bytes indexes(16);
  for (std::size_t i = 0; i < 16; ++i) {
    indexes[i] = static_cast<std::uint8_t>(i);
  }
  const auto modern = texture::decode_dat_picture(
      DatPicture{PixelFormatId::P8, indexes, 4, 4, false}, palette, true);
  ASSERT_TRUE(modern && *modern);
  for (std::size_t k = 0; k < 8; ++k) {
    EXPECT_EQ(pixel_of(**modern, k), (Bytes{0, 0, 0, 0})) << k;
  }
  EXPECT_EQ(pixel_of(**modern, 8), (Bytes{8, 0, 0, 0x80}));

  // Classic index i addresses entry 8i; only index 0 falls under the clip.
  const auto classic = texture::decode_dat_picture(
      DatPicture{PixelFormatId::P8, indexes, 4, 4, true}, palette, true);
  ASSERT_TRUE(classic && *classic);
  EXPECT_EQ(pixel_of(**classic, 0), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(pixel_of(**classic, 1), (Bytes{8, 0, 0, 0x80}));
  EXPECT_EQ(pixel_of(**classic, 15), (Bytes{120, 0, 0, 0x80}));

  const auto classic_short = texture::decode_dat_picture(
      DatPicture{PixelFormatId::P8, std::span(indexes).first(10), 4, 4, true}, palette, false);
  ASSERT_TRUE(classic_short && !*classic_short);
  EXPECT_EQ(classic_short->error().message(),
            "source data is 20 bytes; 32 are needed for 4x4 Index16");
}

TEST(DecodeDatPicture, Index16ReadsLittleEndianWordsAndIgnoresAnOddByte) {
  const auto palette = std::optional(numbered_palette());
  const Bytes data = {0x34, 0x02, 0x77};
  const auto one =
      texture::decode_dat_picture(DatPicture{PixelFormatId::Index16, data, 1, 1}, palette, false);
  ASSERT_TRUE(one && *one);
  EXPECT_EQ(pixel_of(**one, 0), (Bytes{0x34, 0x02, 0, 0x80}));
  const auto two =
      texture::decode_dat_picture(DatPicture{PixelFormatId::Index16, data, 2, 1}, palette, false);
  ASSERT_TRUE(two && !*two);
  EXPECT_EQ(two->error().message(), "source data is 2 bytes; 4 are needed for 2x1 Index16");
}

TEST(DecodeDatPicture, LandscapePictures) {
  Bytes planes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_FALSE(texture::decode_dat_picture(
      DatPicture{PixelFormatId::CustomLscapeR8G8B8, std::span(planes).first(11), 2, 2, true},
      std::nullopt, false));
  const auto classic = texture::decode_dat_picture(
      DatPicture{PixelFormatId::CustomLscapeR8G8B8, planes, 2, 2, true}, std::nullopt, false);
  ASSERT_TRUE(classic && *classic);
  EXPECT_EQ((*classic)->levels[0],
            (Bytes{9, 5, 1, 255, 10, 6, 2, 255, 11, 7, 3, 255, 12, 8, 4, 255}));
  const auto modern = texture::decode_dat_picture(
      DatPicture{PixelFormatId::CustomLscapeR8G8B8, planes, 2, 2, false}, std::nullopt, false);
  ASSERT_TRUE(modern && *modern);
  EXPECT_EQ(pixel_of(**modern, 0), (Bytes{1, 2, 3, 255}));

  const auto alpha = texture::decode_dat_picture(
      DatPicture{PixelFormatId::CustomLscapeAlpha, planes, 2, 2, false}, std::nullopt, false);
  ASSERT_TRUE(alpha && *alpha);
  EXPECT_EQ(pixel_of(**alpha, 3), (Bytes{0, 0, 0, 4}));
}

TEST(DecodeDatPicture, OtherFormatsGoThroughTheMaskedPath) {
  const Bytes data = {0x00, 0xF8, 0x1F, 0x00};
  const auto texture = texture::decode_dat_picture(
      DatPicture{PixelFormatId::R5G6B5, data, 2, 1, true}, numbered_palette(), true);
  ASSERT_TRUE(texture && *texture);
  EXPECT_EQ((*texture)->levels[0], (Bytes{0, 0, 255, 255, 255, 0, 0, 255}));
  const auto other = texture::decode_dat_picture(DatPicture{pixel_format_from_raw(7), data, 1, 1},
                                                 std::nullopt, false);
  ASSERT_TRUE(other && !*other);
  EXPECT_EQ(other->error(), RenderError::unsupported_pixel_format(pixel_format_from_raw(7)));
  const auto dxt = texture::decode_dat_picture(DatPicture{PixelFormatId::Dxt1, Bytes(8, 1), 4, 4},
                                               std::nullopt, false);
  ASSERT_TRUE(dxt && *dxt);
  EXPECT_EQ((*dxt)->format, TextureFormat::Bc1);
}

}  // namespace
}  // namespace ostrel::codecs
