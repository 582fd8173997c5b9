#include <ostrel/codecs/cursor.hpp>

#include <algorithm>

namespace ostrel::codecs {

std::vector<std::uint8_t> IconBits::rgba() const {
  std::vector<std::uint8_t> out(colour.size(), 0);
  for (std::size_t pixel = 0; pixel < std::size_t{kSide} * kSide; ++pixel) {
    const bool transparent = (mask[pixel / 8] & (0x80 >> (pixel % 8))) != 0;
    if (transparent) {
      continue;
    }
    const std::size_t at = 4 * pixel;
    out[at] = colour[at + 2];
    out[at + 1] = colour[at + 1];
    out[at + 2] = colour[at];
    out[at + 3] = 255;
  }
  return out;
}

namespace cursor {

namespace {

// Alpha at or above this is opaque: platform cursors have one-bit transparency.
constexpr std::uint8_t kOpaqueFrom = 64;

}  // namespace

std::expected<IconBits, RenderError> build(std::uint32_t width, std::uint32_t height,
                                           std::span<const Pixel> pixels, std::uint32_t hot_x,
                                           std::uint32_t hot_y) {
  if (width > IconBits::kSide || height > IconBits::kSide) {
    return std::unexpected(RenderError{RenderError::CursorTooLarge{width, height}});
  }
  if (pixels.size() < std::size_t{width} * height) {
    return std::unexpected(
        RenderError{RenderError::CursorTooFewPixels{width, height, pixels.size()}});
  }
  IconBits icon;
  icon.mask.fill(0xFF);
  icon.hot_x = hot_x;
  icon.hot_y = hot_y;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Pixel& source = pixels[std::size_t{y} * width + x];
      if (source[3] < kOpaqueFrom) {
        continue;
      }
      const std::size_t at = 4 * (std::size_t{y} * IconBits::kSide + x);
      icon.colour[at] = source[0];
      icon.colour[at + 1] = source[1];
      icon.colour[at + 2] = source[2];
      icon.colour[at + 3] = 255;
      icon.mask[4 * y + x / 8] &= static_cast<std::uint8_t>(~(0x80u >> (x % 8)));
    }
  }
  return icon;
}

}  // namespace cursor

}  // namespace ostrel::codecs
