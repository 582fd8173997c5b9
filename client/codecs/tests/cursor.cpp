#include <ostrel/codecs/cursor.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <vector>

#include <gtest/gtest.h>

namespace ostrel::codecs {
namespace {

using cursor::Pixel;

TEST(Cursor, RefusesOversizedAndShortPictures) {
  const std::vector<Pixel> many(33 * 32, Pixel{1, 2, 3, 255});
  const auto wide = cursor::build(33, 1, many, 0, 0);
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error(), (RenderError{RenderError::CursorTooLarge{33, 1}}));
  EXPECT_EQ(wide.error().message(), "a cursor cannot be 33x1: the largest is 32x32");
  const auto tall = cursor::build(1, 33, many, 0, 0);
  ASSERT_FALSE(tall);
  EXPECT_EQ(tall.error(), (RenderError{RenderError::CursorTooLarge{1, 33}}));
  const auto few = cursor::build(32, 32, std::span(many).first(1023), 0, 0);
  ASSERT_FALSE(few);
  EXPECT_EQ(few.error(), (RenderError{RenderError::CursorTooFewPixels{32, 32, 1023}}));
  EXPECT_EQ(primitives::to_form(few.error()),
            "CursorTooFewPixels { width: 32, height: 32, have: 1023 }");
  EXPECT_EQ(few.error().message(), "a cursor of 32x32 needs 1024 pixels; 1023 given");
}

TEST(Cursor, OnePixelLandsTopLeftAndTurnsBackIntoRgba) {
  const std::vector<Pixel> pixel = {{10, 20, 30, 200}};
  const auto icon = cursor::build(1, 1, pixel, 5, 7);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->mask[0], 0x7F);
  for (std::size_t i = 1; i < 128; ++i) {
    ASSERT_EQ(icon->mask[i], 0xFF) << i;
  }
  EXPECT_EQ(icon->colour[0], 10);
  EXPECT_EQ(icon->colour[1], 20);
  EXPECT_EQ(icon->colour[2], 30);
  EXPECT_EQ(icon->colour[3], 255);
  for (std::size_t i = 4; i < 4096; ++i) {
    ASSERT_EQ(icon->colour[i], 0) << i;
  }
  EXPECT_EQ(icon->hot_x, 5u);
  EXPECT_EQ(icon->hot_y, 7u);

  const auto rgba = icon->rgba();
  ASSERT_EQ(rgba.size(), 4096u);
  EXPECT_EQ(rgba[0], 30);
  EXPECT_EQ(rgba[1], 20);
  EXPECT_EQ(rgba[2], 10);
  EXPECT_EQ(rgba[3], 255);
  for (std::size_t i = 4; i < 4096; ++i) {
    ASSERT_EQ(rgba[i], 0) << i;
  }
}

TEST(Cursor, AlphaThresholdIs64) {
  const std::vector<Pixel> pixels = {{1, 1, 1, 63}, {2, 2, 2, 64}, {3, 3, 3, 0}, {4, 4, 4, 255}};
  const auto icon = cursor::build(4, 1, pixels, 0, 0);
  ASSERT_TRUE(icon);
  // Pixels 1 and 3 opaque: bits 0x40 and 0x10 clear.
  EXPECT_EQ(icon->mask[0], 0xFF & ~0x40 & ~0x10);
  EXPECT_EQ(icon->colour[0], 0);
  EXPECT_EQ(icon->colour[3], 0);
  EXPECT_EQ(icon->colour[4], 2);
  EXPECT_EQ(icon->colour[7], 255);
  EXPECT_EQ(icon->colour[12], 4);
}

TEST(Cursor, SixteenBySixteenFillsTheTopLeftQuarter) {
  std::vector<Pixel> pixels(16 * 16, Pixel{9, 8, 7, 255});
  // One pixel on the second row and ninth column is transparent.
  pixels[16 + 9] = Pixel{9, 8, 7, 0};
  const auto icon = cursor::build(16, 16, pixels, 0, 0);
  ASSERT_TRUE(icon);
  for (std::size_t row = 0; row < 32; ++row) {
    const bool inside = row < 16;
    EXPECT_EQ(icon->mask[4 * row], inside ? 0x00 : 0xFF) << row;
    EXPECT_EQ(icon->mask[4 * row + 1], inside ? (row == 1 ? 0x40 : 0x00) : 0xFF) << row;
    EXPECT_EQ(icon->mask[4 * row + 2], 0xFF) << row;
    EXPECT_EQ(icon->mask[4 * row + 3], 0xFF) << row;
  }
  // Pixel (15, 15) is opaque, (16, 15) and (0, 16) are not.
  EXPECT_EQ(icon->colour[4 * (15 * 32 + 15) + 3], 255);
  EXPECT_EQ(icon->colour[4 * (15 * 32 + 16) + 3], 0);
  EXPECT_EQ(icon->colour[4 * (16 * 32) + 3], 0);
  EXPECT_EQ(icon->rgba()[4 * (16 + 9)], 0);
}

}  // namespace
}  // namespace ostrel::codecs
