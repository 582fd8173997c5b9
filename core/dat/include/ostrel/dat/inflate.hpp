#pragma once

// Records of the game's data-download service arrive compressed: a declared length, then a
// zlib stream. These inflate them, never producing more than the declared length.

#include <ostrel/dat/error.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace ostrel::dat::inflate {

// A declared length above this is refused before any inflating.
inline constexpr std::uint32_t kMaxDeclared = 0x4000000;

// u32 declared length, then a zlib stream; at least 20 bytes.
DatResult<std::vector<std::uint8_t>> decompress_ddd_record(std::span<const std::uint8_t> bytes);
// A zlib stream (header, DEFLATE data, big-endian Adler-32) that must inflate to exactly
// `declared` bytes.
DatResult<std::vector<std::uint8_t>> inflate_zlib(std::span<const std::uint8_t> stream,
                                                  std::uint32_t declared);
// Raw DEFLATE data inflated to at most `max_length` bytes; input after the final block is
// ignored.
DatResult<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> data,
                                                 std::uint32_t max_length);

}  // namespace ostrel::dat::inflate
