#include <ostrel/codecs/dxt.hpp>
#include <ostrel/primitives/le.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace ostrel::codecs::dxt {

std::optional<PixelFormatId> code_for(TextureFormat format) {
  switch (format) {
    case TextureFormat::Bc1:
      return PixelFormatId::Dxt1;
    case TextureFormat::Bc2:
      return PixelFormatId::Dxt3;
    case TextureFormat::Bc3:
      return PixelFormatId::Dxt5;
    case TextureFormat::Bc2Premultiplied:
      return PixelFormatId::Dxt2;
    case TextureFormat::Bc3Premultiplied:
      return PixelFormatId::Dxt4;
    case TextureFormat::Bgra8:
      break;
  }
  return std::nullopt;
}

std::optional<TextureFormat> texture_format_for(PixelFormatId format) {
  switch (format) {
    case PixelFormatId::Dxt1:
      return TextureFormat::Bc1;
    case PixelFormatId::Dxt2:
      return TextureFormat::Bc2Premultiplied;
    case PixelFormatId::Dxt3:
      return TextureFormat::Bc2;
    case PixelFormatId::Dxt4:
      return TextureFormat::Bc3Premultiplied;
    case PixelFormatId::Dxt5:
      return TextureFormat::Bc3;
    default:
      return std::nullopt;
  }
}

namespace {

// Texels are built as 0xAARRGGBB words and copied out as bytes blue, green, red, alpha.
static_assert(std::endian::native == std::endian::little);

enum class AlphaKind { None, Explicit, Interpolated };

// The four colours of a colour block as BGRA words (blue in the low byte).
void colour_palette(const std::uint8_t* block, bool three_colour_allowed,
                    std::array<std::uint32_t, 4>& palette) {
  const unsigned c0 = primitives::le::u16(block);
  const unsigned c1 = primitives::le::u16(block + 2);
  const auto expand = [](unsigned c, unsigned(&e)[3]) {
    const unsigned r5 = c >> 11;
    const unsigned g6 = (c >> 5) & 63;
    const unsigned b5 = c & 31;
    e[0] = (b5 << 3) | (b5 >> 2);
    e[1] = (g6 << 2) | (g6 >> 4);
    e[2] = (r5 << 3) | (r5 >> 2);
  };
  unsigned e0[3];
  unsigned e1[3];
  expand(c0, e0);
  expand(c1, e1);
  const auto word = [](unsigned b, unsigned g, unsigned r, unsigned a) {
    return b | (g << 8) | (r << 16) | (a << 24);
  };
  palette[0] = word(e0[0], e0[1], e0[2], 255);
  palette[1] = word(e1[0], e1[1], e1[2], 255);
  if (!three_colour_allowed || c0 > c1) {
    // (2a + b) / 3 rounding down, as ((2a + b) x 21846) >> 16 for these ranges.
    palette[2] = word(((2 * e0[0] + e1[0]) * 21846) >> 16, ((2 * e0[1] + e1[1]) * 21846) >> 16,
                      ((2 * e0[2] + e1[2]) * 21846) >> 16, 255);
    palette[3] = word(((e0[0] + 2 * e1[0]) * 21846) >> 16, ((e0[1] + 2 * e1[1]) * 21846) >> 16,
                      ((e0[2] + 2 * e1[2]) * 21846) >> 16, 255);
  } else {
    palette[2] = word((e0[0] + e1[0]) >> 1, (e0[1] + e1[1]) >> 1, (e0[2] + e1[2]) >> 1, 255);
    palette[3] = 0;
  }
}

template <AlphaKind Alpha>
void decode_block(const std::uint8_t* block, std::array<std::uint32_t, 16>& texels) {
  const std::uint8_t* colour = Alpha == AlphaKind::None ? block : block + 8;
  std::array<std::uint32_t, 4> palette{};
  colour_palette(colour, Alpha == AlphaKind::None, palette);
  const std::uint32_t indices = primitives::le::u32(colour + 4);
  for (unsigned t = 0; t < 16; ++t) {
    texels[t] = palette[(indices >> (2 * t)) & 3];
  }
  if constexpr (Alpha == AlphaKind::Explicit) {
    for (unsigned t = 0; t < 16; ++t) {
      const unsigned nibble = (t % 2 == 0) ? (block[t / 2] & 0x0F) : (block[t / 2] >> 4);
      texels[t] = (texels[t] & 0x00FFFFFFu) | ((nibble * 17u) << 24);
    }
  } else if constexpr (Alpha == AlphaKind::Interpolated) {
    const unsigned a0 = block[0];
    const unsigned a1 = block[1];
    std::array<std::uint32_t, 8> alpha{};
    alpha[0] = a0;
    alpha[1] = a1;
    if (a0 > a1) {
      for (unsigned k = 2; k <= 7; ++k) {
        alpha[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
      }
    } else {
      for (unsigned k = 2; k <= 5; ++k) {
        alpha[k] = ((6 - k) * a0 + (k - 1) * a1) / 5;
      }
      alpha[6] = 0;
      alpha[7] = 255;
    }
    std::uint64_t bits = 0;
    for (unsigned b = 0; b < 6; ++b) {
      bits |= static_cast<std::uint64_t>(block[2 + b]) << (8 * b);
    }
    for (unsigned t = 0; t < 16; ++t) {
      texels[t] = (texels[t] & 0x00FFFFFFu) | (alpha[(bits >> (3 * t)) & 7] << 24);
    }
  }
}

template <AlphaKind Alpha>
void decode_all(std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t height,
                std::size_t block_bytes, std::vector<std::uint8_t>& out) {
  const std::size_t across = (std::size_t{width} + 3) / 4;
  const std::size_t down = (std::size_t{height} + 3) / 4;
  const std::size_t pitch = std::size_t{width} * 4;
  std::array<std::uint32_t, 16> texels{};
  for (std::size_t j = 0; j < down; ++j) {
    const std::size_t rows = std::min<std::size_t>(4, height - 4 * j);
    for (std::size_t i = 0; i < across; ++i) {
      decode_block<Alpha>(data.data() + (j * across + i) * block_bytes, texels);
      const std::size_t columns = std::min<std::size_t>(4, width - 4 * i);
      std::uint8_t* target = out.data() + (4 * j) * pitch + 16 * i;
      // Texels of partial blocks outside the picture are dropped here.
      for (std::size_t y = 0; y < rows; ++y) {
        std::memcpy(target + y * pitch, &texels[4 * y], 4 * columns);
      }
    }
  }
}

}  // namespace

std::expected<std::vector<std::uint8_t>, RenderError> decode(PixelFormatId format,
                                                             std::span<const std::uint8_t> data,
                                                             std::uint32_t width,
                                                             std::uint32_t height) {
  std::size_t block_bytes = 16;
  AlphaKind alpha = AlphaKind::None;
  switch (format) {
    case PixelFormatId::Dxt1:
      block_bytes = 8;
      break;
    case PixelFormatId::Dxt2:
    case PixelFormatId::Dxt3:
      alpha = AlphaKind::Explicit;
      break;
    case PixelFormatId::Dxt4:
    case PixelFormatId::Dxt5:
      alpha = AlphaKind::Interpolated;
      break;
    default:
      return std::unexpected(RenderError::unsupported_pixel_format(format));
  }
  if (width == 0 || height == 0) {
    return std::unexpected(RenderError::bad_dimensions(
        "a compressed surface must have a non-zero extent", width, height));
  }
  const std::uint64_t needed =
      ((std::uint64_t{width} + 3) / 4) * ((std::uint64_t{height} + 3) / 4) * block_bytes;
  if (data.size() < needed) {
    return std::unexpected(RenderError::short_source(format, needed, data.size(), width, height));
  }
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4, 0);
  switch (alpha) {
    case AlphaKind::None:
      decode_all<AlphaKind::None>(data, width, height, block_bytes, out);
      break;
    case AlphaKind::Explicit:
      decode_all<AlphaKind::Explicit>(data, width, height, block_bytes, out);
      break;
    case AlphaKind::Interpolated:
      decode_all<AlphaKind::Interpolated>(data, width, height, block_bytes, out);
      break;
  }
  return out;
}

}  // namespace ostrel::codecs::dxt
