#pragma once

// Data-file pictures to device-ready textures: uncompressed pictures of every pixel format
// become 32-bit BGRA pixels, DXT pictures stay block-compressed and are only copied and
// labelled; and compressed textures back to BGRA pixels.

#include <ostrel/codecs/palette.hpp>
#include <ostrel/codecs/pixel_format.hpp>
#include <ostrel/codecs/render_error.hpp>
#include <ostrel/codecs/texture_data.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace ostrel::codecs {

// What a caller knows of one data-file picture, borrowed for one call.
struct DatPicture {
  PixelFormatId format = PixelFormatId::Unknown;
  std::span<const std::uint8_t> data;  // the record's bytes from its data offset
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // From a classic-layout container: changes the reading of P8 and CustomLscapeR8G8B8.
  bool classic = false;
};

// The input of decode_surface, each kind borrowing its bytes.
namespace surface {

struct Masked {
  std::size_t stride = 0;  // 0: rows are packed
  std::span<const std::uint8_t> data;
  PixelFormatId format = PixelFormatId::Unknown;
};
struct Indexed8 {
  bool clip_low_indices = false;
  std::span<const std::uint8_t> indexes;
  const ExpandedPalette& palette;
};
struct Indexed16 {
  bool clip_low_indices = false;
  std::span<const std::uint16_t> indexes;
  const ExpandedPalette& palette;
};
struct Compressed {
  std::span<const std::uint8_t> data;
  PixelFormatId format = PixelFormatId::Unknown;  // one of the DXT codes
};
struct Jpeg {
  std::span<const std::uint8_t> data;  // a whole JPEG stream
};
struct Bgr24 {
  std::span<const std::uint8_t> data;  // blue, green, red per pixel
};
struct Alpha8 {
  std::span<const std::uint8_t> data;  // one alpha per pixel
};

}  // namespace surface

using SurfaceSource =
    std::variant<surface::Masked, surface::Indexed8, surface::Indexed16, surface::Compressed,
                 surface::Jpeg, surface::Bgr24, surface::Alpha8>;

namespace texture {

// A one-level texture from a surface source. A Jpeg source takes its size from the stream
// (a width or height of 0 accepts any); the other kinds need a non-zero extent.
std::expected<TextureData, RenderError> decode_surface(const SurfaceSource& source,
                                                       std::uint32_t width, std::uint32_t height);

// The front door for a picture record of the data files. None when the picture cannot be
// decoded as handed over: a paletted picture without a palette, or a classic planar
// picture with too few bytes. The palette and clip_low_indices serve P8 and Index16 only;
// with clip_low_indices an index below 8 is transparent black.
std::optional<std::expected<TextureData, RenderError>> decode_dat_picture(
    const DatPicture& picture, const std::optional<ExpandedPalette>& palette,
    bool clip_low_indices);

// Three planes of width x height bytes to interleaved triples, the third plane first:
// pixel k is (data[2n + k], data[n + k], data[k]). None with fewer than 3n bytes.
std::optional<std::vector<std::uint8_t>> interleave_rgb_planes(std::span<const std::uint8_t> data,
                                                               std::uint32_t width,
                                                               std::uint32_t height);

// Every level of a compressed texture decoded to BGRA pixels (dxt::decode), level n at the
// size halved n times (a side of 2 or less becoming 1). The first error ends it.
std::expected<TextureData, RenderError> decode_block_chain(const TextureData& texture);

}  // namespace texture

}  // namespace ostrel::codecs
