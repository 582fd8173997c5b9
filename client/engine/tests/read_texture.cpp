// Reading a texture back: rows padded to 256 bytes in the copy, handed back tightly packed.

#include "engine_test.hpp"

#include <ostrel/engine/render/read_texture.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel::engine {
namespace {

class ReadTexture : public testing::EngineTest {};

TEST(ReadTextureRows, PitchIsTheRowRoundedUpTo256Bytes) {
  EXPECT_EQ(padded_row_bytes(64 * 4), 256u);
  EXPECT_EQ(padded_row_bytes(65 * 4), 512u);
  EXPECT_EQ(padded_row_bytes(1), 256u);
  EXPECT_EQ(padded_row_bytes(0), 0u);
}

TEST(ReadTextureRows, UnpaddingKeepsTheFirstBytesOfEachRow) {
  std::vector<std::byte> padded(3 * 8);
  for (std::size_t i = 0; i < padded.size(); ++i) {
    padded[i] = static_cast<std::byte>(i);
  }
  const std::vector<std::byte> rows = unpad_rows(padded, 8, 3, 3);
  const std::vector<std::byte> expected{std::byte{0},  std::byte{1},  std::byte{2},
                                        std::byte{8},  std::byte{9},  std::byte{10},
                                        std::byte{16}, std::byte{17}, std::byte{18}};
  EXPECT_EQ(rows, expected);
  // Too few bytes for the rows asked for: nothing rather than a read past the end.
  EXPECT_EQ(unpad_rows(std::span(padded).first(19), 8, 3, 3), expected);
  EXPECT_TRUE(unpad_rows(std::span(padded).first(18), 8, 3, 3).empty());
}

TEST_F(ReadTexture, WidthsOf64And65PixelsComeBackByteForByte) {
  for (const std::uint32_t width : {64u, 65u}) {
    SCOPED_TRACE(width);
    const std::uint32_t height = 3;
    gpu::TextureDescriptor descriptor;
    descriptor.label = "written";
    descriptor.size = {width, height, 1};
    descriptor.format = gpu::TextureFormat::Rgba8Unorm;
    descriptor.usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst;
    auto texture = gpu().device.create_texture(descriptor);
    ASSERT_TRUE(texture.has_value());
    std::vector<std::byte> written(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < written.size(); ++i) {
      written[i] = static_cast<std::byte>((i * 7 + i / 256) & 0xFF);
    }
    gpu::Queue queue = gpu().queue;
    ASSERT_TRUE(
        queue.write_texture({*texture, 0, {}}, written, {0, width * 4, height}, {width, height, 1})
            .has_value());
    EXPECT_EQ(read_texture(gpu(), *texture, 4), written);
  }
}

}  // namespace
}  // namespace ostrel::engine
