#include <ostrel/codecs/pixel_format.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <array>
#include <limits>
#include <string_view>

#include <fmt/format.h>

namespace ostrel::codecs {

namespace {

struct NamedFormat {
  PixelFormatId format;
  std::string_view name;
  std::uint32_t flags;
  std::uint32_t bits;
  std::uint32_t red;
  std::uint32_t green;
  std::uint32_t blue;
  std::uint32_t alpha;
  bool has_desc;
};

using F = PixelFormatId;
constexpr std::uint32_t C = PixelFormatDesc::FLAG_COLOUR;
constexpr std::uint32_t A = PixelFormatDesc::FLAG_ALPHA;
constexpr std::uint32_t B = PixelFormatDesc::FLAG_BLOCKS;
constexpr std::uint32_t U = PixelFormatDesc::FLAG_UV;
constexpr std::uint32_t S = PixelFormatDesc::FLAG_STREAM;
constexpr std::uint32_t I = PixelFormatDesc::FLAG_INDEXED;

constexpr std::array kFormats{
    NamedFormat{F::Unknown, "Unknown", 0, 0, 0, 0, 0, 0, false},
    NamedFormat{F::R8G8B8, "R8G8B8", C, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, true},
    NamedFormat{F::A8R8G8B8, "A8R8G8B8", C | A, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
                true},
    NamedFormat{F::X8R8G8B8, "X8R8G8B8", C, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, true},
    NamedFormat{F::R5G6B5, "R5G6B5", C, 16, 0xF800, 0x07E0, 0x001F, 0, true},
    NamedFormat{F::X1R5G5B5, "X1R5G5B5", C, 16, 0x7C00, 0x03E0, 0x001F, 0, true},
    NamedFormat{F::A1R5G5B5, "A1R5G5B5", C | A, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, true},
    NamedFormat{F::A4R4G4B4, "A4R4G4B4", C | A, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, true},
    NamedFormat{F::A8, "A8", A, 8, 0, 0, 0, 0xFF, true},
    NamedFormat{F::X4R4G4B4, "X4R4G4B4", C, 16, 0x0F00, 0x00F0, 0x000F, 0, true},
    NamedFormat{F::A2B10G10R10, "A2B10G10R10", C | A, 32, 0x000003FF, 0x000FFC00, 0x3FF00000,
                0xC0000000, true},
    NamedFormat{F::A8B8G8R8, "A8B8G8R8", C | A, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000,
                true},
    NamedFormat{F::X8B8G8R8, "X8B8G8R8", C, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, true},
    NamedFormat{F::A2R10G10B10, "A2R10G10B10", C | A, 32, 0x3FF00000, 0x000FFC00, 0x000003FF,
                0xC0000000, true},
    NamedFormat{F::P8, "P8", I, 8, 0, 0, 0, 0, true},
    NamedFormat{F::V8U8, "V8U8", C | U, 16, 0xFF00, 0x00FF, 0, 0, true},
    NamedFormat{F::D16Lockable, "D16Lockable", A, 16, 0, 0, 0, 0xFFFF, true},
    NamedFormat{F::D32, "D32", A, 32, 0, 0, 0, 0xFFFFFFFF, true},
    NamedFormat{F::D15S1, "D15S1", A, 16, 0, 0, 0, 0xFFFE, true},
    NamedFormat{F::D24S8, "D24S8", A, 32, 0, 0, 0, 0xFFFFFF00, true},
    NamedFormat{F::D24X8, "D24X8", A, 32, 0, 0, 0, 0xFFFFFF00, true},
    NamedFormat{F::D24X4S4, "D24X4S4", A, 32, 0, 0, 0, 0xFFFFFF00, true},
    NamedFormat{F::D16, "D16", A, 16, 0, 0, 0, 0xFFFF, true},
    NamedFormat{F::Index16, "Index16", I, 16, 0, 0, 0, 0, true},
    NamedFormat{F::CustomR8G8B8A8, "CustomR8G8B8A8", C | A, 32, 0xFF000000, 0x00FF0000, 0x0000FF00,
                0x000000FF, true},
    NamedFormat{F::CustomA8B8G8R8, "CustomA8B8G8R8", C | A, 32, 0x000000FF, 0x0000FF00, 0x00FF0000,
                0xFF000000, true},
    NamedFormat{F::CustomB8G8R8, "CustomB8G8R8", C, 24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0,
                true},
    NamedFormat{F::CustomLscapeR8G8B8, "CustomLscapeR8G8B8", C, 24, 0x00FF0000, 0x0000FF00,
                0x000000FF, 0, true},
    NamedFormat{F::CustomLscapeAlpha, "CustomLscapeAlpha", A, 8, 0, 0, 0, 0xFF, true},
    NamedFormat{F::CustomRawJpeg, "CustomRawJpeg", C | S, 0, 0, 0, 0, 0, true},
    NamedFormat{F::Dxt1, "Dxt1", B, 4, 0, 0, 0, 0, true},
    NamedFormat{F::Dxt2, "Dxt2", B, 8, 0, 0, 0, 0, true},
    NamedFormat{F::Dxt3, "Dxt3", B, 8, 0, 0, 0, 0, true},
    NamedFormat{F::Dxt4, "Dxt4", B, 8, 0, 0, 0, 0, true},
    NamedFormat{F::Dxt5, "Dxt5", B, 8, 0, 0, 0, 0, true},
};

const NamedFormat* find(PixelFormatId format) {
  for (const auto& named : kFormats) {
    if (named.format == format) {
      return &named;
    }
  }
  return nullptr;
}

// a x b, or the largest u64 when the product does not fit: a size that large can never be
// satisfied by real data, so callers still refuse the picture.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return product;
}

}  // namespace

bool is_other(PixelFormatId format) {
  return find(format) == nullptr;
}

std::string display(PixelFormatId format) {
  if (const NamedFormat* named = find(format)) {
    return std::string(named->name);
  }
  return fmt::format("Other({})", raw_code(format));
}

void write_form(std::string& out, PixelFormatId format) {
  out += display(format);
}

std::optional<PixelFormatDesc> PixelFormatDesc::for_format(PixelFormatId format) {
  const NamedFormat* named = find(format);
  if (named == nullptr || !named->has_desc) {
    return std::nullopt;
  }
  return PixelFormatDesc{named->format, named->flags, named->bits, named->red,
                         named->green,  named->blue,  named->alpha};
}

std::uint64_t PixelFormatDesc::image_bytes(std::uint32_t width, std::uint32_t height) const {
  if ((flags & FLAG_BLOCKS) != 0) {
    const std::uint64_t block_bytes = bits_per_pixel == 4 ? 8 : 16;
    const std::uint64_t across = (std::uint64_t{width} + 3) / 4;
    const std::uint64_t down = (std::uint64_t{height} + 3) / 4;
    return saturating_mul(saturating_mul(across, down), block_bytes);
  }
  const std::uint64_t row = (std::uint64_t{width} * bits_per_pixel + 7) / 8;
  return saturating_mul(row, height);
}

void write_form(std::string& out, const PixelFormatDesc& desc) {
  primitives::RecordForm(out, "PixelFormatDesc")
      .field("format", desc.format)
      .raw_field("flags", primitives::hex(desc.flags, 2))
      .field("bits_per_pixel", desc.bits_per_pixel)
      .raw_field("red_mask", primitives::hex(desc.red_mask, 8))
      .raw_field("green_mask", primitives::hex(desc.green_mask, 8))
      .raw_field("blue_mask", primitives::hex(desc.blue_mask, 8))
      .raw_field("alpha_mask", primitives::hex(desc.alpha_mask, 8))
      .end();
}

}  // namespace ostrel::codecs
