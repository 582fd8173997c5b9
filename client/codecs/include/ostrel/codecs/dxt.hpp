#pragma once

// DXT1 to DXT5 blocks (the published S3TC layouts) to 32-bit BGRA pixels, with a fixed
// integer arithmetic that callers comparing decoded colours rely on.

#include <ostrel/codecs/pixel_format.hpp>
#include <ostrel/codecs/render_error.hpp>
#include <ostrel/codecs/texture_data.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::codecs::dxt {

// Bc1 - Dxt1, Bc2 - Dxt3, Bc3 - Dxt5, Bc2Premultiplied - Dxt2, Bc3Premultiplied - Dxt4;
// Bgra8 has no code.
std::optional<PixelFormatId> code_for(TextureFormat format);
// The reverse; none for every code that is not a DXT code.
std::optional<TextureFormat> texture_format_for(PixelFormatId format);

// Width x height BGRA pixels (4 bytes each, rows top to bottom) from the blocks of a Dxt1
// to Dxt5 picture. Dxt1 allows three-colour blocks (c0 <= c1, index 3 transparent black);
// the 16-byte formats always use four colours. Dxt2 and Dxt4 decode exactly like Dxt3 and
// Dxt5: their colours stay premultiplied.
std::expected<std::vector<std::uint8_t>, RenderError> decode(PixelFormatId format,
                                                             std::span<const std::uint8_t> data,
                                                             std::uint32_t width,
                                                             std::uint32_t height);

}  // namespace ostrel::codecs::dxt
