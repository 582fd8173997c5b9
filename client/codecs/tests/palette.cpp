#include <ostrel/codecs/palette.hpp>

#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel::codecs {
namespace {

std::vector<std::uint32_t> counting(std::size_t n, std::uint32_t from) {
  std::vector<std::uint32_t> colours(n);
  std::iota(colours.begin(), colours.end(), from);
  return colours;
}

TEST(ExpandedPalette, FromDatTakes2048AsTheyAreAndWidens256) {
  const auto full = ExpandedPalette::from_dat(counting(2048, 0xFF000000));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->colours[0], 0xFF000000u);
  EXPECT_EQ(full->colours[2047], 0xFF0007FFu);

  const auto small = ExpandedPalette::from_dat(counting(256, 100));
  ASSERT_TRUE(small);
  for (std::size_t i = 0; i < 2048; ++i) {
    ASSERT_EQ(small->colours[i], 100 + i / 8) << i;
  }
  EXPECT_FALSE(ExpandedPalette::from_dat(counting(300, 0)));
  EXPECT_FALSE(ExpandedPalette::from_dat(counting(0, 0)));
  EXPECT_FALSE(ExpandedPalette::from_dat(counting(2047, 0)));
}

TEST(ExpandedPalette, ApplySubpaletteReplacesARunOrNothing) {
  const ExpandedPalette base = *ExpandedPalette::from_dat(counting(2048, 0));

  ExpandedPalette last = base;
  EXPECT_TRUE(last.apply_subpalette(255, 1, counting(8, 9000)));
  for (std::size_t i = 0; i < 2048; ++i) {
    ASSERT_EQ(last.colours[i], i >= 2040 ? 9000 + (i - 2040) : i) << i;
  }

  ExpandedPalette past = base;
  EXPECT_FALSE(past.apply_subpalette(256, 1, counting(8, 9000)));
  EXPECT_EQ(past, base);

  ExpandedPalette short_list = base;
  EXPECT_FALSE(short_list.apply_subpalette(2, 2, counting(15, 9000)));
  EXPECT_EQ(short_list, base);

  ExpandedPalette middle = base;
  EXPECT_TRUE(middle.apply_subpalette(2, 2, counting(20, 9000)));
  EXPECT_EQ(middle.colours[15], 15u);
  EXPECT_EQ(middle.colours[16], 9000u);
  EXPECT_EQ(middle.colours[31], 9015u);
  EXPECT_EQ(middle.colours[32], 32u);

  ExpandedPalette all = base;
  EXPECT_FALSE(all.apply_subpalette(0, 0, counting(2047, 5)));
  EXPECT_EQ(all, base);
  EXPECT_TRUE(all.apply_subpalette(0, 0, counting(2048, 5)));
  EXPECT_EQ(all.colours[0], 5u);
  EXPECT_EQ(all.colours[2047], 2052u);
  // A whole-palette run from a non-zero offset passes the end.
  EXPECT_FALSE(all.apply_subpalette(1, 0, counting(4096, 5)));
}

}  // namespace
}  // namespace ostrel::codecs
