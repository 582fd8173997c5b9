#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/codecs/block_bc.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::codecs {
namespace {

using block_codec::decode;
using block_codec::encode;
using block_codec::encode_with_processors;

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  std::uint8_t* at(std::uint32_t x, std::uint32_t y) {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

template <class F>
Picture make(std::uint32_t width, std::uint32_t height, F colour) {
  Picture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 4> c = colour(x, y);
      std::copy(c.begin(), c.end(), p.at(x, y));
    }
  }
  return p;
}

std::uint8_t byte(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

Picture gradient(std::uint32_t w, std::uint32_t h) {
  return make(w, h, [w, h](std::uint32_t x, std::uint32_t y) {
    return std::array<std::uint8_t, 4>{byte(static_cast<int>(255 * x / (w - 1))),
                                       byte(static_cast<int>(255 * y / (h - 1))),
                                       byte(static_cast<int>(128 + 100 * std::sin(0.1 * (x + y)))),
                                       byte(static_cast<int>(255 - 2 * x))};
  });
}

Picture noise(std::uint32_t w, std::uint32_t h) {
  std::mt19937 random(11);
  return make(w, h, [&random](std::uint32_t, std::uint32_t) {
    return std::array<std::uint8_t, 4>{
        static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
        static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
  });
}

Picture flat(std::uint32_t w, std::uint32_t h) {
  return make(w, h, [](std::uint32_t, std::uint32_t) {
    return std::array<std::uint8_t, 4>{93, 180, 27, 201};
  });
}

// Squares of 5 pixels, so that edges fall inside blocks; alpha cut out on the diagonal.
Picture hard_edges(std::uint32_t w, std::uint32_t h) {
  return make(w, h, [](std::uint32_t x, std::uint32_t y) {
    const bool on = ((x / 5) + (y / 5)) % 2 == 0;
    const std::uint8_t alpha = x > y ? 255 : 0;
    return on ? std::array<std::uint8_t, 4>{250, 30, 40, alpha}
              : std::array<std::uint8_t, 4>{10, 220, 200, alpha};
  });
}

// PSNR over the first `channels` channels; infinity for an exact match.
double psnr(const Picture& original, const std::vector<std::uint8_t>& decoded, int channels) {
  double total = 0.0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < original.rgba.size(); i += 4) {
    for (int c = 0; c < channels; ++c) {
      const double d = static_cast<double>(original.rgba[i + c]) - decoded[i + c];
      total += d * d;
      ++count;
    }
  }
  if (total == 0.0) {
    return std::numeric_limits<double>::infinity();
  }
  return 10.0 * std::log10(255.0 * 255.0 / (total / static_cast<double>(count)));
}

TEST(BlockCodec, LengthCountsWholeBlocksWithSidesOfAtLeastOne) {
  struct Case {
    BlockFormat format;
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {BlockFormat::Bc4, 0, 0, 8},
      {BlockFormat::Bc4, 1, 1, 8},
      {BlockFormat::Bc7, 5, 3, 32},
      {BlockFormat::Bc5, 8, 8, 64},
      {BlockFormat::Bc4, 9, 4, 24},
      {BlockFormat::Bc7, 0, 17, 80},
      {BlockFormat::Bc4, 0xFFFFFFFF, 0xFFFFFFFF, std::uint64_t{1} << 63},
      // 2^30 x 2^30 blocks of 16 bytes do not fit in 64 bits.
      {BlockFormat::Bc7, 0xFFFFFFFF, 0xFFFFFFFF, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(len(c.format, c.width, c.height), c.bytes)
        << name(c.format) << " " << c.width << "x" << c.height;
  }
}

TEST(BlockCodec, FormatBytesAndNames) {
  EXPECT_EQ(block_format_from_byte(0), BlockFormat::Bc4);
  EXPECT_EQ(block_format_from_byte(1), BlockFormat::Bc5);
  EXPECT_EQ(block_format_from_byte(2), BlockFormat::Bc7);
  EXPECT_EQ(block_format_from_byte(3), std::nullopt);
  EXPECT_EQ(block_format_from_byte(255), std::nullopt);
  EXPECT_EQ(primitives::to_form(BlockFormat::Bc4), "Bc4");
  EXPECT_EQ(primitives::to_form(BlockFormat::Bc5), "Bc5");
  EXPECT_EQ(primitives::to_form(BlockFormat::Bc7), "Bc7");
  EXPECT_EQ(block_bytes(BlockFormat::Bc4), 8U);
  EXPECT_EQ(block_bytes(BlockFormat::Bc5), 16U);
  EXPECT_EQ(block_bytes(BlockFormat::Bc7), 16U);
}

TEST(BlockCodec, TooFewPixelsIsAnErrorNotAnEncoding) {
  const std::vector<std::uint8_t> pixels(15);
  const auto result = encode(BlockFormat::Bc7, 2, 2, pixels);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "a picture of 2x2 needs 16 bytes");
  EXPECT_EQ(primitives::to_form(result.error()),
            "ShortPixels { format: Bc7, width: 2, height: 2, needed: 16, given: 15 }");
  // 0 x 0 is 1 x 1 and needs one pixel.
  EXPECT_FALSE(encode(BlockFormat::Bc4, 0, 0, std::vector<std::uint8_t>(3)).has_value());
  // The byte count does not wrap for the largest sides.
  const auto huge = encode(BlockFormat::Bc4, 0xFFFFFFFF, 0xFFFFFFFF, pixels);
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(std::get<RenderError::ShortPixels>(huge.error().value).needed,
            std::numeric_limits<std::uint64_t>::max());
}

TEST(BlockCodec, TooLittleDataIsAnErrorNotACrash) {
  const std::vector<std::uint8_t> data(31);
  const auto result = decode(BlockFormat::Bc7, 5, 3, data);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Bc7 5x3 needs 32 bytes");
  EXPECT_EQ(result.error(),
            (RenderError{RenderError::ShortBlocks{BlockFormat::Bc7, 5, 3, 32, 31}}));
  EXPECT_EQ(primitives::to_form(result.error()),
            "ShortBlocks { format: Bc7, width: 5, height: 3, needed: 32, given: 31 }");
  EXPECT_EQ(decode(BlockFormat::Bc4, 4, 4, {}).error().message(), "Bc4 4x4 needs 8 bytes");
  // Hostile sides with a handful of bytes are refused before anything is allocated.
  const auto huge = decode(BlockFormat::Bc5, 0xFFFFFFFF, 0x10000, data);
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(std::get<RenderError::ShortBlocks>(huge.error().value).needed,
            std::uint64_t{1} << 30 << 14 << 4);
  EXPECT_FALSE(decode(BlockFormat::Bc7, 0xFFFFFFFF, 0xFFFFFFFF, data).has_value());
}

TEST(BlockCodec, AnyBytesDecodeWhenLongEnoughAndAreRefusedOtherwise) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 300; ++trial) {
    const auto format = static_cast<BlockFormat>(trial % 3);
    const std::uint32_t width = random() % 23;
    const std::uint32_t height = random() % 23;
    const std::uint64_t needed = len(format, width, height);
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(
        static_cast<std::int64_t>(needed) + static_cast<std::int64_t>(random() % 40) - 20, 0));
    std::vector<std::uint8_t> data(size);
    for (auto& b : data) {
      b = static_cast<std::uint8_t>(random());
    }
    const auto pixels = decode(format, width, height, data);
    if (size < needed) {
      ASSERT_FALSE(pixels.has_value()) << trial;
      EXPECT_EQ(std::get<RenderError::ShortBlocks>(pixels.error().value).needed, needed);
    } else {
      ASSERT_TRUE(pixels.has_value()) << trial;
      EXPECT_EQ(pixels->size(), std::size_t{std::max(width, 1U)} * std::max(height, 1U) * 4);
    }
  }
}

TEST(BlockCodec, OutputSizesAndExtraBytesIgnored) {
  const Picture p = gradient(6, 5);
  std::vector<std::uint8_t> longer = p.rgba;
  longer.resize(longer.size() + 13, 0xEE);
  for (const BlockFormat f : {BlockFormat::Bc4, BlockFormat::Bc5, BlockFormat::Bc7}) {
    const auto blocks = encode(f, 6, 5, p.rgba);
    ASSERT_TRUE(blocks.has_value());
    EXPECT_EQ(blocks->size(), len(f, 6, 5));
    EXPECT_EQ(encode(f, 6, 5, longer), blocks);
    std::vector<std::uint8_t> data = *blocks;
    data.resize(data.size() + 7, 0xEE);
    const auto pixels = decode(f, 6, 5, data);
    ASSERT_TRUE(pixels.has_value());
    EXPECT_EQ(pixels->size(), 6U * 5U * 4U);
    EXPECT_EQ(decode(f, 6, 5, *blocks), pixels);
  }
  const auto one = decode(BlockFormat::Bc4, 0, 0, std::vector<std::uint8_t>(8));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->size(), 4U);
}

TEST(BlockCodec, BlocksPastTheEdgeRepeatTheLastColumnAndRow) {
  const Picture small = noise(6, 6);
  Picture padded = make(8, 8, [&small](std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::min<std::uint32_t>(y, 5) * 6 + std::min<std::uint32_t>(x, 5)) * 4;
    return std::array<std::uint8_t, 4>{small.rgba[at], small.rgba[at + 1], small.rgba[at + 2],
                                       small.rgba[at + 3]};
  });
  for (const BlockFormat f : {BlockFormat::Bc4, BlockFormat::Bc5, BlockFormat::Bc7}) {
    EXPECT_EQ(encode(f, 6, 6, small.rgba), encode(f, 8, 8, padded.rgba)) << name(f);
  }
}

TEST(BlockCodec, PartialBlocksDecodeIntoTheirPlaces) {
  // A 5 x 3 picture's pixels are the top-left of the same blocks decoded at 8 x 4.
  const Picture p = noise(8, 4);
  for (const BlockFormat f : {BlockFormat::Bc4, BlockFormat::Bc5, BlockFormat::Bc7}) {
    const auto blocks = encode(f, 8, 4, p.rgba);
    ASSERT_TRUE(blocks.has_value());
    const auto full = decode(f, 8, 4, *blocks);
    const auto part = decode(f, 5, 3, *blocks);
    ASSERT_TRUE(full.has_value() && part.has_value());
    for (std::size_t y = 0; y < 3; ++y) {
      for (std::size_t x = 0; x < 5; ++x) {
        for (std::size_t c = 0; c < 4; ++c) {
          EXPECT_EQ((*part)[(y * 5 + x) * 4 + c], (*full)[(y * 8 + x) * 4 + c]) << name(f);
        }
      }
    }
  }
}

TEST(BlockCodec, Bc4AndBc5FillTheOtherChannels) {
  const Picture p = gradient(8, 8);
  const auto bc4 = decode(BlockFormat::Bc4, 8, 8, *encode(BlockFormat::Bc4, 8, 8, p.rgba));
  const auto bc5 = decode(BlockFormat::Bc5, 8, 8, *encode(BlockFormat::Bc5, 8, 8, p.rgba));
  ASSERT_TRUE(bc4.has_value() && bc5.has_value());
  for (std::size_t i = 0; i < 64; ++i) {
    EXPECT_EQ((*bc4)[4 * i + 1], 0);
    EXPECT_EQ((*bc4)[4 * i + 2], 0);
    EXPECT_EQ((*bc4)[4 * i + 3], 255);
    EXPECT_EQ((*bc5)[4 * i], (*bc4)[4 * i]);  // the same red block
    EXPECT_EQ((*bc5)[4 * i + 2], 0);
    EXPECT_EQ((*bc5)[4 * i + 3], 255);
  }
}

TEST(BlockCodec, TheThreadSplitDoesNotChangeTheResult) {
  // 64 block rows allow up to four workers; three gives pieces of 22, 22 and 20 rows.
  const Picture p = hard_edges(8, 256);
  for (const BlockFormat f : {BlockFormat::Bc4, BlockFormat::Bc5, BlockFormat::Bc7}) {
    const auto alone = encode_with_processors(f, 8, 256, p.rgba, 1);
    ASSERT_TRUE(alone.has_value());
    for (const unsigned processors : {0U, 2U, 3U, 4U, 64U}) {
      EXPECT_EQ(encode_with_processors(f, 8, 256, p.rgba, processors), alone)
          << name(f) << " on " << processors;
    }
    EXPECT_EQ(encode(f, 8, 256, p.rgba), alone);
  }
  // 31 block rows stay on one thread whatever the processor count.
  const Picture q = noise(4, 124);
  EXPECT_EQ(encode_with_processors(BlockFormat::Bc7, 4, 124, q.rgba, 8),
            encode_with_processors(BlockFormat::Bc7, 4, 124, q.rgba, 1));
}

TEST(BlockCodec, RoundTripsKeepTheirQuality) {
  struct Case {
    const char* picture;
    Picture pixels;
    // PSNR floors in dB (1000 asks for an exact match). Two values per channel and block are
    // exact in BC4; BC7's one line through four channels cannot follow a gradient that runs
    // across red and green in different directions, nor noise.
    double bc4;  // red only
    double bc5;  // red and green
    double bc7;  // all four channels
  };
  const Case cases[] = {
      {"gradient", gradient(64, 64), 50.0, 50.0, 39.0},
      {"noise", noise(32, 32), 29.0, 29.0, 13.5},
      {"flat", flat(16, 16), 1000.0, 1000.0, 1000.0},
      {"hard edges", hard_edges(48, 48), 1000.0, 1000.0, 55.0},
  };
  for (const Case& c : cases) {
    const std::uint32_t w = c.pixels.width;
    const std::uint32_t h = c.pixels.height;
    const struct {
      BlockFormat format;
      int channels;
      double floor;
    } runs[] = {
        {BlockFormat::Bc4, 1, c.bc4}, {BlockFormat::Bc5, 2, c.bc5}, {BlockFormat::Bc7, 4, c.bc7}};
    for (const auto& run : runs) {
      const auto blocks = encode(run.format, w, h, c.pixels.rgba);
      ASSERT_TRUE(blocks.has_value());
      const auto decoded = decode(run.format, w, h, *blocks);
      ASSERT_TRUE(decoded.has_value());
      const double quality = psnr(c.pixels, *decoded, run.channels);
      EXPECT_GE(quality, run.floor) << c.picture << " in " << name(run.format);
    }
  }
}

}  // namespace
}  // namespace ostrel::codecs
