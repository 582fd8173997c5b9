#include <ostrel/codecs/pixel_format.hpp>
#include <ostrel/codecs/render_error.hpp>

#include <ostrel/primitives/pixel.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

namespace ostrel::codecs {
namespace {

TEST(PixelFormatId, NamedCodesKeepTheirNamesAndOthersTheirValue) {
  struct Case {
    std::uint32_t code;
    const char* name;
  };
  const Case cases[] = {
      {0, "Unknown"},
      {20, "R8G8B8"},
      {41, "P8"},
      {101, "Index16"},
      {243, "CustomLscapeR8G8B8"},
      {500, "CustomRawJpeg"},
      {0x31545844, "Dxt1"},
      {0x35545844, "Dxt5"},
      {7, "Other(7)"},
      {0x36545844, "Other(911497284)"},
  };
  for (const auto& c : cases) {
    const PixelFormatId format = pixel_format_from_raw(c.code);
    EXPECT_EQ(display(format), c.name) << c.code;
    EXPECT_EQ(raw_code(format), c.code);
    EXPECT_EQ(primitives::to_form(format), c.name);
  }
  EXPECT_TRUE(is_other(pixel_format_from_raw(7)));
  EXPECT_FALSE(is_other(PixelFormatId::Unknown));
}

TEST(PixelFormatDesc, RowsOfTheLayoutTable) {
  EXPECT_FALSE(PixelFormatDesc::for_format(PixelFormatId::Unknown));
  EXPECT_FALSE(PixelFormatDesc::for_format(pixel_format_from_raw(7)));

  const auto a2b10 = PixelFormatDesc::for_format(PixelFormatId::A2B10G10R10);
  ASSERT_TRUE(a2b10);
  EXPECT_EQ(*a2b10, (PixelFormatDesc{PixelFormatId::A2B10G10R10, 0x03, 32, 0x000003FF, 0x000FFC00,
                                     0x3FF00000, 0xC0000000}));
  const auto custom = PixelFormatDesc::for_format(PixelFormatId::CustomR8G8B8A8);
  ASSERT_TRUE(custom);
  EXPECT_EQ(*custom, (PixelFormatDesc{PixelFormatId::CustomR8G8B8A8, 0x03, 32, 0xFF000000,
                                      0x00FF0000, 0x0000FF00, 0x000000FF}));
  const auto v8u8 = PixelFormatDesc::for_format(PixelFormatId::V8U8);
  ASSERT_TRUE(v8u8);
  EXPECT_EQ(v8u8->flags, PixelFormatDesc::FLAG_COLOUR | PixelFormatDesc::FLAG_UV);
  const auto jpeg = PixelFormatDesc::for_format(PixelFormatId::CustomRawJpeg);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->flags, PixelFormatDesc::FLAG_COLOUR | PixelFormatDesc::FLAG_STREAM);
  EXPECT_EQ(jpeg->bits_per_pixel, 0u);
  const auto d24 = PixelFormatDesc::for_format(PixelFormatId::D24S8);
  ASSERT_TRUE(d24);
  EXPECT_EQ(d24->alpha_mask, 0xFFFFFF00u);
  EXPECT_EQ(PixelFormatDesc::for_format(PixelFormatId::Dxt1)->bits_per_pixel, 4u);
  EXPECT_EQ(PixelFormatDesc::for_format(PixelFormatId::Dxt3)->bits_per_pixel, 8u);
}

TEST(PixelFormatDesc, ImageBytesOfBlocksAndRows) {
  const auto size = [](PixelFormatId format, std::uint32_t w, std::uint32_t h) {
    return PixelFormatDesc::for_format(format)->image_bytes(w, h);
  };
  EXPECT_EQ(size(PixelFormatId::Dxt1, 5, 3), 16u);
  EXPECT_EQ(size(PixelFormatId::Dxt5, 1, 1), 16u);
  EXPECT_EQ(size(PixelFormatId::R8G8B8, 3, 2), 18u);
  EXPECT_EQ(size(PixelFormatId::A8, 3, 2), 6u);
  EXPECT_EQ(size(PixelFormatId::R5G6B5, 3, 2), 12u);
  // Sizes beyond 64 bits saturate instead of wrapping to a small number.
  EXPECT_EQ(size(PixelFormatId::Dxt5, 0xFFFFFFFF, 0xFFFFFFFF), UINT64_MAX);
}

TEST(PixelFormatDesc, AgreesWithThePictureSizeOfTheDataFiles) {
  // The data-file decoders size a picture's bytes with pixel::image_bytes; every format
  // both know must give the same size here.
  const std::uint32_t codes[] = {
      20,  21,  22,  23,  24,  25,  26,         28,         30,         31,         32,
      33,  35,  41,  60,  70,  71,  73,         75,         77,         79,         80,
      101, 240, 241, 242, 243, 244, 0x31545844, 0x32545844, 0x33545844, 0x34545844, 0x35545844};
  for (const std::uint32_t code : codes) {
    const auto desc = PixelFormatDesc::for_format(pixel_format_from_raw(code));
    ASSERT_TRUE(desc) << code;
    for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{5u, 3u}, std::pair{64u, 17u}}) {
      EXPECT_EQ(desc->image_bytes(w, h), primitives::pixel::image_bytes(code, w, h))
          << display(desc->format) << " " << w << "x" << h;
    }
  }
}

TEST(RenderError, DisplayTexts) {
  EXPECT_EQ(RenderError::unsupported_pixel_format(pixel_format_from_raw(7)).message(),
            "unsupported pixel format Other(7)");
  EXPECT_EQ(RenderError::short_source(PixelFormatId::Dxt1, 32, 31, 5, 5).message(),
            "source data is 31 bytes; 32 are needed for 5x5 Dxt1");
  EXPECT_EQ(RenderError::bad_dimensions("a compressed surface must have a non-zero extent", 0, 4)
                .message(),
            "bad dimensions 0x4: a compressed surface must have a non-zero extent");
  EXPECT_EQ(RenderError::jpeg("no dimensions after decode").message(),
            "jpeg decode failed: no dimensions after decode");
  EXPECT_EQ(RenderError::unsupported_texture("a texture format with no decode").message(),
            "unsupported: a texture format with no decode");
  EXPECT_EQ(primitives::to_form(RenderError::short_source(PixelFormatId::Dxt1, 32, 31, 5, 5)),
            "ShortSource { format: Dxt1, needed: 32, have: 31, width: 5, height: 5 }");
  EXPECT_EQ(primitives::to_form(RenderError::jpeg("x")), "Jpeg(\"x\")");
}

}  // namespace
}  // namespace ostrel::codecs
