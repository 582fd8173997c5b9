#pragma once

// The BC4, BC5 and BC7 block formats of art-pack pictures: whole-picture encoding and
// decoding. A picture is width x height RGBA pixels (four bytes each, rows from the top, no
// padding); its compressed form is its 4x4 blocks in row order. A width or height of 0
// counts as 1 everywhere.

#include <ostrel/codecs/render_error.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::codecs {

// Stored as one byte in art packs: 0, 1, 2.
enum class BlockFormat : std::uint8_t { Bc4 = 0, Bc5 = 1, Bc7 = 2 };

// The format of a stored format byte; none for a byte that names no format.
std::optional<BlockFormat> block_format_from_byte(std::uint8_t value);

// "Bc4", "Bc5", "Bc7".
std::string_view name(BlockFormat format);
void write_form(std::string& out, BlockFormat format);

// 8 for Bc4, 16 for Bc5 and Bc7.
std::size_t block_bytes(BlockFormat format);

// The byte length of one picture level: ceil(max(width, 1) / 4) x ceil(max(height, 1) / 4)
// blocks. A length that does not fit in 64 bits (only at sides near 2^32) comes out as the
// largest u64, which no real buffer matches.
std::uint64_t len(BlockFormat format, std::uint32_t width, std::uint32_t height);

namespace block_codec {

// The picture's blocks in `format`, exactly `len` bytes. Extra pixel bytes are ignored. A block
// reaching past the right or bottom edge repeats the last column or row. Large pictures are
// spread over scoped worker threads, one per available processor (at most 16, each with at
// least 16 block rows); the result does not depend on the split. Too few pixel bytes is an
// error (ShortPixels).
std::expected<std::vector<std::uint8_t>, RenderError> encode(BlockFormat format,
                                                             std::uint32_t width,
                                                             std::uint32_t height,
                                                             std::span<const std::uint8_t> pixels);

// As `encode`, with the processor count given instead of read from the machine.
std::expected<std::vector<std::uint8_t>, RenderError> encode_with_processors(
    BlockFormat format, std::uint32_t width, std::uint32_t height,
    std::span<const std::uint8_t> pixels, unsigned processors);

// The picture as width x height x 4 RGBA bytes. Bc4 gives (red, 0, 0, 255), Bc5 (red,
// green, 0, 255); Bc7 decodes modes 5 and 6 and gives transparent black for every other
// mode. Extra block bytes are ignored; fewer than `len` is an error (ShortBlocks).
std::expected<std::vector<std::uint8_t>, RenderError> decode(BlockFormat format,
                                                             std::uint32_t width,
                                                             std::uint32_t height,
                                                             std::span<const std::uint8_t> data);

// The processor count the encoder splits its work by (1 when the machine does not say).
unsigned available_processors();

}  // namespace block_codec
}  // namespace ostrel::codecs
