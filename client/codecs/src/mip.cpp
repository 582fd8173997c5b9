#include <ostrel/codecs/mip.hpp>

#include <ostrel/codecs/d3dx_bc.hpp>

#include <algorithm>
#include <bit>

namespace ostrel::codecs::mip {

namespace {

std::uint32_t halved(std::uint32_t side) {
  return side > 2 ? side / 2 : 1;
}

}  // namespace

std::expected<Level, RenderError> box_filter_bgra8(std::span<const std::uint8_t> data,
                                                   std::uint32_t width, std::uint32_t height) {
  // A zero side would still give a 1 x 1 level whose one pixel has no source to read.
  if (width == 0 || height == 0) {
    return std::unexpected(
        RenderError::bad_dimensions("a mip source must have a non-zero extent", width, height));
  }
  const std::uint64_t needed = std::uint64_t{width} * height * 4;
  if (data.size() < needed) {
    return std::unexpected(
        RenderError::short_source(PixelFormatId::A8R8G8B8, needed, data.size(), width, height));
  }
  Level level;
  level.width = halved(width);
  level.height = halved(height);
  level.pixels.assign(std::size_t{level.width} * level.height * 4, 0);
  // A coordinate past the last column or row (only with a side of 1) reflects back into
  // the picture and is clamped to it.
  const auto inside = [](std::uint64_t c, std::uint32_t side) -> std::uint64_t {
    if (c < side) {
      return c;
    }
    const std::int64_t reflected = 2 * (std::int64_t{side} - 1) - static_cast<std::int64_t>(c);
    return static_cast<std::uint64_t>(std::clamp<std::int64_t>(reflected, 0, side - 1));
  };
  const std::size_t pitch = std::size_t{width} * 4;
  for (std::uint32_t y = 0; y < level.height; ++y) {
    const std::uint64_t top = inside(2 * std::uint64_t{y}, height);
    const std::uint64_t bottom = inside(2 * std::uint64_t{y} + 1, height);
    for (std::uint32_t x = 0; x < level.width; ++x) {
      const std::uint64_t left = inside(2 * std::uint64_t{x}, width);
      const std::uint64_t right = inside(2 * std::uint64_t{x} + 1, width);
      const std::uint8_t* a = data.data() + top * pitch + left * 4;
      const std::uint8_t* b = data.data() + top * pitch + right * 4;
      const std::uint8_t* c = data.data() + bottom * pitch + left * 4;
      const std::uint8_t* d = data.data() + bottom * pitch + right * 4;
      std::uint8_t* out = level.pixels.data() + (std::size_t{y} * level.width + x) * 4;
      for (int k = 0; k < 4; ++k) {
        out[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) >> 2);
      }
    }
  }
  return level;
}

std::optional<std::expected<TextureData, RenderError>> compressed_system_chain(
    const TextureData& texture) {
  if (texture.format == TextureFormat::Bgra8 || texture.levels.size() != 1 ||
      (texture.width <= 1 && texture.height <= 1)) {
    return std::nullopt;
  }
  const std::uint32_t levels = std::min<std::uint32_t>(
      std::bit_width(std::max(texture.width, texture.height)), kMaxChainLevels);
  const std::size_t threads = d3dx_bc::half_step_threads();
  TextureData chain = texture;
  std::uint32_t width = texture.width;
  std::uint32_t height = texture.height;
  for (std::uint32_t level = 1; level < levels; ++level) {
    const std::vector<std::uint8_t>& last = chain.levels.back();
    std::expected<std::vector<std::uint8_t>, RenderError> next;
    switch (texture.format) {
      case TextureFormat::Bc1:
        next = d3dx_bc::half_bc1(last, width, height);
        break;
      case TextureFormat::Bc2:
        next = d3dx_bc::half_bc_with(last, width, height, PixelFormatId::Dxt3, d3dx_bc::decode_bc2,
                                     d3dx_bc::encode_bc2, threads);
        break;
      case TextureFormat::Bc3:
        next = d3dx_bc::half_bc_with(last, width, height, PixelFormatId::Dxt5, d3dx_bc::decode_bc3,
                                     d3dx_bc::encode_bc3, threads);
        break;
      case TextureFormat::Bc2Premultiplied:
        next = d3dx_bc::half_bc_with(last, width, height, PixelFormatId::Dxt2,
                                     d3dx_bc::decode_bc2_premultiplied,
                                     d3dx_bc::encode_bc2_premultiplied, threads);
        break;
      case TextureFormat::Bc3Premultiplied:
        next = d3dx_bc::half_bc_with(last, width, height, PixelFormatId::Dxt4,
                                     d3dx_bc::decode_bc3_premultiplied,
                                     d3dx_bc::encode_bc3_premultiplied, threads);
        break;
      case TextureFormat::Bgra8:
        return std::nullopt;
    }
    if (!next) {
      return std::unexpected(std::move(next.error()));
    }
    chain.levels.push_back(std::move(*next));
    width = halved(width);
    height = halved(height);
  }
  return chain;
}

}  // namespace ostrel::codecs::mip
