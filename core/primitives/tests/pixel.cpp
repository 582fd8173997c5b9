#include <ostrel/primitives/pixel.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::primitives {
namespace {

using pixel::image_bytes;

TEST(ImageBytes, SizesPerFormatFamily) {
  struct Case {
    std::uint32_t format, width, height;
    std::optional<std::uint64_t> bytes;
  };
  const Case cases[] = {
      {pixel::kDxt1, 5, 5, 32},  // 2 x 2 blocks of 8 bytes
      {pixel::kDxt1, 4, 4, 8},
      {pixel::kDxt1, 1, 1, 8},
      {pixel::kDxt1, 0, 7, 0},
      {pixel::kDxt5, 1, 1, 16},
      {pixel::kDxt2, 8, 4, 32},
      {pixel::kDxt3, 9, 9, 144},
      {pixel::kDxt4, 4, 4, 16},
      {0x33000000, 4, 4, 16},  // between DXT2 and DXT5: counted as a 16-byte block format
      {0x32545843, 4, 4, std::nullopt},
      {0x35545845, 4, 4, std::nullopt},
      {pixel::kR8G8B8, 3, 2, 18},
      {242, 3, 2, 18},
      {243, 1, 1, 3},
      {21, 3, 2, 24},
      {240, 2, 2, 16},
      {71, 1, 1, 4},
      {23, 3, 2, 12},
      {101, 1, 1, 2},
      {60, 2, 1, 4},
      {28, 3, 2, 6},
      {41, 5, 1, 5},
      {244, 7, 3, 21},
      {pixel::kCustomRawJpeg, 3, 2, std::nullopt},
      {0, 3, 2, std::nullopt},
      {27, 3, 2, std::nullopt},
      {0xFFFFFFFF, 3, 2, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(image_bytes(c.format, c.width, c.height), c.bytes)
        << c.format << " " << c.width << "x" << c.height;
  }
}

TEST(ImageBytes, EveryListedCodeHasItsBytesPerPixel) {
  const std::uint32_t three[] = {20, 242, 243};
  const std::uint32_t four[] = {21, 22, 31, 32, 33, 35, 71, 75, 77, 79, 240, 241};
  const std::uint32_t two[] = {23, 24, 25, 26, 30, 60, 70, 73, 80, 101};
  const std::uint32_t one[] = {28, 41, 244};
  for (auto code : three)
    EXPECT_EQ(image_bytes(code, 10, 10), 300U) << code;
  for (auto code : four)
    EXPECT_EQ(image_bytes(code, 10, 10), 400U) << code;
  for (auto code : two)
    EXPECT_EQ(image_bytes(code, 10, 10), 200U) << code;
  for (auto code : one)
    EXPECT_EQ(image_bytes(code, 10, 10), 100U) << code;
}

TEST(ImageBytes, HugeExtentsStayExactOrAnswerNone) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  // One byte per pixel always fits in 64 bits.
  EXPECT_EQ(image_bytes(pixel::kA8, kMax, kMax), std::uint64_t{kMax} * kMax);
  // Width + 3 must not wrap in 32 bits: 2^30 blocks across, one down.
  EXPECT_EQ(image_bytes(pixel::kDxt1, kMax, 1), (std::uint64_t{1} << 30) * 8);
  // Sizes that leave 64 bits are none rather than a wrapped small number.
  EXPECT_EQ(image_bytes(pixel::kA8R8G8B8, kMax, kMax), std::nullopt);
  EXPECT_EQ(image_bytes(pixel::kR8G8B8, kMax, kMax), std::nullopt);
  EXPECT_EQ(image_bytes(pixel::kR5G6B5, kMax, kMax), std::nullopt);
  EXPECT_EQ(image_bytes(pixel::kDxt1, kMax, kMax), (std::uint64_t{1} << 60) * 8);
  EXPECT_EQ(image_bytes(pixel::kDxt5, kMax, kMax), std::nullopt);
  // The largest sizes that still fit are kept.
  EXPECT_EQ(image_bytes(pixel::kA8R8G8B8, kMax, 1U << 30), std::uint64_t{kMax} << 32);
}

TEST(TextureFormat, DiagnosticFormsAndValues) {
  const std::pair<TextureFormat, const char*> cases[] = {
      {TextureFormat::Bgra8, "Bgra8"},
      {TextureFormat::Bc1, "Bc1"},
      {TextureFormat::Bc2, "Bc2"},
      {TextureFormat::Bc3, "Bc3"},
      {TextureFormat::Bc2Premultiplied, "Bc2Premultiplied"},
      {TextureFormat::Bc3Premultiplied, "Bc3Premultiplied"},
  };
  int value = 0;
  for (const auto& [format, name] : cases) {
    EXPECT_EQ(to_form(format), name);
    EXPECT_EQ(static_cast<int>(format), value++);
  }
}

}  // namespace
}  // namespace ostrel::primitives
