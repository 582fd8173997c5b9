#pragma once

// Mouse cursors built from the game's pictures: a fixed 32 x 32 image with a one-bit
// transparency mask and a hot spot, the shape platform cursor services take.

#include <ostrel/codecs/render_error.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace ostrel::codecs {

struct IconBits {
  static constexpr std::uint32_t kSide = 32;

  // One bit per pixel, 4 bytes per row, the leftmost pixel in the top bit; a set bit is a
  // transparent pixel.
  std::array<std::uint8_t, 128> mask{};
  // Four bytes per pixel: the source's colour bytes in their order, then 255 for an opaque
  // pixel; transparent pixels are all zero.
  std::array<std::uint8_t, 4096> colour{};
  std::uint32_t hot_x = 0;
  std::uint32_t hot_y = 0;

  // The cursor as 32 x 32 RGBA pixels: opaque pixels' colour bytes reversed (blue, green,
  // red becomes red, green, blue) then 255; transparent pixels 0, 0, 0, 0.
  std::vector<std::uint8_t> rgba() const;

  friend bool operator==(const IconBits&, const IconBits&) = default;
};

namespace cursor {

using Pixel = std::array<std::uint8_t, 4>;

// The picture (width x height pixels of four bytes, alpha last) in the top-left corner of
// a 32 x 32 cursor; alpha 64 or more is opaque, anything less transparent.
// A picture wider or taller than 32 is refused (CursorTooLarge), and so is one with fewer
// than width x height pixels (CursorTooFewPixels).
std::expected<IconBits, RenderError> build(std::uint32_t width, std::uint32_t height,
                                           std::span<const Pixel> pixels, std::uint32_t hot_x,
                                           std::uint32_t hot_y);

}  // namespace cursor

}  // namespace ostrel::codecs
