#include <ostrel/primitives/pixel.hpp>

namespace ostrel::primitives {

void write_form(std::string& out, TextureFormat format) {
  switch (format) {
    case TextureFormat::Bgra8:
      out += "Bgra8";
      return;
    case TextureFormat::Bc1:
      out += "Bc1";
      return;
    case TextureFormat::Bc2:
      out += "Bc2";
      return;
    case TextureFormat::Bc3:
      out += "Bc3";
      return;
    case TextureFormat::Bc2Premultiplied:
      out += "Bc2Premultiplied";
      return;
    case TextureFormat::Bc3Premultiplied:
      out += "Bc3Premultiplied";
      return;
  }
  out += "Bgra8";
}

namespace pixel {

namespace {

// a * b * c, or none when the product leaves 64 bits.
std::optional<std::uint64_t> product(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::uint64_t ab = 0;
  std::uint64_t abc = 0;
  if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) {
    return std::nullopt;
  }
  return abc;
}

std::optional<std::uint64_t> per_pixel(std::uint64_t bytes, std::uint32_t width,
                                       std::uint32_t height) {
  return product(bytes, width, height);
}

// Block formats: (2 x blocks across) x blocks down x quarter-block bytes, where a block is
// 4 x 4 pixels. The sums are taken in 64 bits so that a width near 2^32 rounds up properly.
std::optional<std::uint64_t> blocks(std::uint64_t quarter, std::uint32_t width,
                                    std::uint32_t height) {
  const std::uint64_t across = (std::uint64_t{width} + 3) / 4;
  const std::uint64_t down = (std::uint64_t{height} + 3) / 4;
  return product(2 * across, down, quarter);
}

}  // namespace

std::optional<std::uint64_t> image_bytes(std::uint32_t format, std::uint32_t width,
                                         std::uint32_t height) {
  if (format == kDxt1) {
    return blocks(4, width, height);
  }
  if (format >= kDxt2 && format <= kDxt5) {
    return blocks(8, width, height);
  }
  switch (format) {
    case kR8G8B8:
    case kCustomB8G8R8:
    case kCustomLscapeR8G8B8:
      // (24 x width / 8) x height: 24 x width is a whole multiple of 8.
      return product(3, width, height);
    case kA8R8G8B8:
    case kX8R8G8B8:
    case kA2B10G10R10:
    case kA8B8G8R8:
    case kX8B8G8R8:
    case kA2R10G10B10:
    case kD32:
    case kD24S8:
    case kD24X8:
    case kD24X4S4:
    case kCustomR8G8B8A8:
    case kCustomA8B8G8R8:
      return per_pixel(4, width, height);
    case kR5G6B5:
    case kX1R5G5B5:
    case kA1R5G5B5:
    case kA4R4G4B4:
    case kX4R4G4B4:
    case kV8U8:
    case kD16Lockable:
    case kD15S1:
    case kD16:
    case kIndex16:
      return per_pixel(2, width, height);
    case kA8:
    case kP8:
    case kCustomLscapeAlpha:
      return per_pixel(1, width, height);
    default:
      return std::nullopt;
  }
}

}  // namespace pixel

}  // namespace ostrel::primitives
