#include <ostrel/codecs/texture.hpp>

#include <ostrel/codecs/dxt.hpp>
#include <ostrel/codecs/jpeg.hpp>
#include <ostrel/primitives/le.hpp>

#include <bit>
#include <cstring>
#include <limits>

#include <fmt/format.h>

namespace ostrel::codecs {

namespace texture {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

using Result = std::expected<TextureData, RenderError>;

TextureData bgra_texture(std::vector<std::uint8_t> pixels, std::uint32_t width,
                         std::uint32_t height) {
  TextureData texture;
  texture.levels.push_back(std::move(pixels));
  texture.width = width;
  texture.height = height;
  texture.format = TextureFormat::Bgra8;
  return texture;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max()
                                                : product;
}

// One channel of a masked pixel word, scaled to 0..255 with rounding.
struct Channel {
  std::uint32_t mask = 0;
  unsigned shift = 0;
  std::uint64_t max = 0;

  explicit Channel(std::uint32_t m) : mask(m) {
    if (m != 0) {
      shift = static_cast<unsigned>(std::countr_zero(m));
      max = m >> shift;
    }
  }

  std::uint8_t scale(std::uint32_t word, std::uint8_t absent) const {
    if (mask == 0) {
      return absent;
    }
    const std::uint64_t v = (word & mask) >> shift;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

Result decode_masked(const surface::Masked& source, std::uint32_t width, std::uint32_t height) {
  const auto desc = PixelFormatDesc::for_format(source.format);
  if (!desc) {
    return std::unexpected(RenderError::unsupported_pixel_format(source.format));
  }
  const std::uint64_t row = (std::uint64_t{width} * desc->bits_per_pixel + 7) / 8;
  // Rows that overlap would let a few bytes stand for a picture of any height, and the
  // output is sized by the height.
  if (source.stride != 0 && source.stride < row) {
    return std::unexpected(RenderError::bad_dimensions(
        fmt::format("a stride of {} bytes is shorter than a row of {}", source.stride, row), width,
        height));
  }
  const std::uint64_t pitch = source.stride == 0 ? row : source.stride;
  const std::uint64_t needed = saturating_add(row, saturating_mul(pitch, height - 1));
  if (source.data.size() < needed) {
    return std::unexpected(
        RenderError::short_source(source.format, needed, source.data.size(), width, height));
  }
  const std::uint32_t bits = desc->bits_per_pixel;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return std::unexpected(RenderError::unsupported_pixel_format(source.format));
  }
  const std::size_t bytes_per_pixel = bits / 8;
  const Channel red(desc->red_mask);
  const Channel green(desc->green_mask);
  const Channel blue(desc->blue_mask);
  const Channel alpha(desc->alpha_mask);
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4, 0);
  std::uint8_t* target = out.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* line = source.data.data() + std::size_t{y} * pitch;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = line + std::size_t{x} * bytes_per_pixel;
      std::uint32_t word = 0;
      for (std::size_t b = 0; b < bytes_per_pixel; ++b) {
        word |= static_cast<std::uint32_t>(p[b]) << (8 * b);
      }
      target[0] = blue.scale(word, 0);
      target[1] = green.scale(word, 0);
      target[2] = red.scale(word, 0);
      target[3] = alpha.scale(word, 255);
      target += 4;
    }
  }
  return bgra_texture(std::move(out), width, height);
}

void put_colour(std::uint8_t* target, std::uint32_t colour) {
  target[0] = static_cast<std::uint8_t>(colour);
  target[1] = static_cast<std::uint8_t>(colour >> 8);
  target[2] = static_cast<std::uint8_t>(colour >> 16);
  target[3] = static_cast<std::uint8_t>(colour >> 24);
}

Result decode_indexed8(const surface::Indexed8& source, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t n = std::uint64_t{width} * height;
  if (source.indexes.size() < n) {
    return std::unexpected(
        RenderError::short_source(PixelFormatId::P8, n, source.indexes.size(), width, height));
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n) * 4, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint8_t index = source.indexes[k];
    const std::uint32_t colour =
        (source.clip_low_indices && index < 8) ? 0 : source.palette.colours[index];
    put_colour(out.data() + 4 * k, colour);
  }
  return bgra_texture(std::move(out), width, height);
}

Result decode_indexed16(const surface::Indexed16& source, std::uint32_t width,
                        std::uint32_t height) {
  const std::uint64_t n = std::uint64_t{width} * height;
  if (source.indexes.size() < n) {
    return std::unexpected(RenderError::short_source(
        PixelFormatId::Index16, 2 * n, 2 * std::uint64_t{source.indexes.size()}, width, height));
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n) * 4, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint16_t index = source.indexes[k];
    // Masking to 11 bits keeps every index inside the 2048 entries.
    const std::uint32_t colour =
        (source.clip_low_indices && index < 8) ? 0 : source.palette.colours[index & 0x7FF];
    put_colour(out.data() + 4 * k, colour);
  }
  return bgra_texture(std::move(out), width, height);
}

Result decode_compressed(const surface::Compressed& source, std::uint32_t width,
                         std::uint32_t height) {
  const auto desc = PixelFormatDesc::for_format(source.format);
  const auto format = dxt::texture_format_for(source.format);
  if (!desc || (desc->flags & PixelFormatDesc::FLAG_BLOCKS) == 0 || !format) {
    return std::unexpected(RenderError::unsupported_pixel_format(source.format));
  }
  const std::uint64_t needed = desc->image_bytes(width, height);
  if (source.data.size() < needed) {
    return std::unexpected(
        RenderError::short_source(source.format, needed, source.data.size(), width, height));
  }
  TextureData texture;
  texture.levels.emplace_back(source.data.begin(),
                              source.data.begin() + static_cast<std::ptrdiff_t>(needed));
  texture.width = width;
  texture.height = height;
  texture.format = *format;
  return texture;
}

Result decode_jpeg(const surface::Jpeg& source, std::uint32_t width, std::uint32_t height) {
  auto picture = jpeg::decode(source.data);
  if (!picture) {
    return std::unexpected(std::move(picture.error()));
  }
  if ((width != 0 && width != picture->width) || (height != 0 && height != picture->height)) {
    return std::unexpected(
        RenderError::jpeg(fmt::format("stream is {}x{}; the surface header says {}x{}",
                                      picture->width, picture->height, width, height)));
  }
  const std::size_t n = std::size_t{picture->width} * picture->height;
  std::vector<std::uint8_t> out(n * 4, 0);
  const std::uint8_t* from = picture->pixels.data();
  std::uint8_t* to = out.data();
  for (std::size_t k = 0; k < n; ++k) {
    to[4 * k] = from[3 * k];
    to[4 * k + 1] = from[3 * k + 1];
    to[4 * k + 2] = from[3 * k + 2];
    to[4 * k + 3] = 255;
  }
  return bgra_texture(std::move(out), picture->width, picture->height);
}

Result decode_bgr24(const surface::Bgr24& source, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t n = std::uint64_t{width} * height;
  if (source.data.size() < 3 * n) {
    return std::unexpected(RenderError::short_source(PixelFormatId::CustomLscapeR8G8B8, 3 * n,
                                                     source.data.size(), width, height));
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n) * 4, 0);
  const std::uint8_t* from = source.data.data();
  std::uint8_t* to = out.data();
  for (std::size_t k = 0; k < n; ++k) {
    to[4 * k] = from[3 * k];
    to[4 * k + 1] = from[3 * k + 1];
    to[4 * k + 2] = from[3 * k + 2];
    to[4 * k + 3] = 255;
  }
  return bgra_texture(std::move(out), width, height);
}

Result decode_alpha8(const surface::Alpha8& source, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t n = std::uint64_t{width} * height;
  if (source.data.size() < n) {
    return std::unexpected(RenderError::short_source(PixelFormatId::CustomLscapeAlpha, n,
                                                     source.data.size(), width, height));
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n) * 4, 0);
  for (std::size_t k = 0; k < n; ++k) {
    out[4 * k + 3] = source.data[k];
  }
  return bgra_texture(std::move(out), width, height);
}

}  // namespace

Result decode_surface(const SurfaceSource& source, std::uint32_t width, std::uint32_t height) {
  // A JPEG carries its own size, so it is decoded before the extent is looked at.
  if (const auto* jpeg_source = std::get_if<surface::Jpeg>(&source)) {
    return decode_jpeg(*jpeg_source, width, height);
  }
  if (width == 0 || height == 0) {
    return std::unexpected(
        RenderError::bad_dimensions("a surface must have a non-zero extent", width, height));
  }
  return std::visit(
      Overloaded{
          [&](const surface::Masked& s) { return decode_masked(s, width, height); },
          [&](const surface::Indexed8& s) { return decode_indexed8(s, width, height); },
          [&](const surface::Indexed16& s) { return decode_indexed16(s, width, height); },
          [&](const surface::Compressed& s) { return decode_compressed(s, width, height); },
          [&](const surface::Jpeg& s) { return decode_jpeg(s, width, height); },
          [&](const surface::Bgr24& s) { return decode_bgr24(s, width, height); },
          [&](const surface::Alpha8& s) { return decode_alpha8(s, width, height); },
      },
      source);
}

std::optional<std::vector<std::uint8_t>> interleave_rgb_planes(std::span<const std::uint8_t> data,
                                                               std::uint32_t width,
                                                               std::uint32_t height) {
  const std::uint64_t n = std::uint64_t{width} * height;
  if (data.size() / 3 < n) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(3 * n));
  for (std::size_t k = 0; k < n; ++k) {
    out[3 * k] = data[2 * n + k];
    out[3 * k + 1] = data[n + k];
    out[3 * k + 2] = data[k];
  }
  return out;
}

std::optional<Result> decode_dat_picture(const DatPicture& picture,
                                         const std::optional<ExpandedPalette>& palette,
                                         bool clip_low_indices) {
  const std::uint32_t width = picture.width;
  const std::uint32_t height = picture.height;
  switch (picture.format) {
    case PixelFormatId::P8: {
      if (!palette) {
        return std::nullopt;
      }
      if (picture.classic) {
        // Classic 8-bit indexes address the first of the eight entries each colour of a
        // 256-colour palette fills.
        std::vector<std::uint16_t> widened(picture.data.size());
        for (std::size_t k = 0; k < picture.data.size(); ++k) {
          widened[k] = static_cast<std::uint16_t>(picture.data[k] * 8);
        }
        return decode_surface(surface::Indexed16{clip_low_indices, widened, *palette}, width,
                              height);
      }
      return decode_surface(surface::Indexed8{clip_low_indices, picture.data, *palette}, width,
                            height);
    }
    case PixelFormatId::Index16: {
      if (!palette) {
        return std::nullopt;
      }
      std::vector<std::uint16_t> indexes(picture.data.size() / 2);
      for (std::size_t k = 0; k < indexes.size(); ++k) {
        indexes[k] = primitives::le::u16(picture.data, 2 * k);
      }
      return decode_surface(surface::Indexed16{clip_low_indices, indexes, *palette}, width, height);
    }
    case PixelFormatId::CustomLscapeR8G8B8: {
      if (picture.classic) {
        auto interleaved = interleave_rgb_planes(picture.data, width, height);
        if (!interleaved) {
          return std::nullopt;
        }
        return decode_surface(surface::Bgr24{*interleaved}, width, height);
      }
      return decode_surface(surface::Bgr24{picture.data}, width, height);
    }
    case PixelFormatId::CustomLscapeAlpha:
      return decode_surface(surface::Alpha8{picture.data}, width, height);
    case PixelFormatId::CustomRawJpeg:
      return decode_surface(surface::Jpeg{picture.data}, width, height);
    case PixelFormatId::Dxt1:
    case PixelFormatId::Dxt2:
    case PixelFormatId::Dxt3:
    case PixelFormatId::Dxt4:
    case PixelFormatId::Dxt5:
      return decode_surface(surface::Compressed{picture.data, picture.format}, width, height);
    default:
      return decode_surface(surface::Masked{0, picture.data, picture.format}, width, height);
  }
}

Result decode_block_chain(const TextureData& texture) {
  const auto code = dxt::code_for(texture.format);
  if (!code) {
    return std::unexpected(RenderError::unsupported_texture("a texture format with no decode"));
  }
  TextureData out;
  out.width = texture.width;
  out.height = texture.height;
  out.format = TextureFormat::Bgra8;
  std::uint32_t width = texture.width;
  std::uint32_t height = texture.height;
  for (const auto& level : texture.levels) {
    auto pixels = dxt::decode(*code, level, width, height);
    if (!pixels) {
      return std::unexpected(std::move(pixels.error()));
    }
    out.levels.push_back(std::move(*pixels));
    width = width > 2 ? width / 2 : 1;
    height = height > 2 ? height / 2 : 1;
  }
  return out;
}

}  // namespace texture

}  // namespace ostrel::codecs
