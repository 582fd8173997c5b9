#pragma once

// One BC4 block: sixteen 8-bit values in 8 bytes (two endpoints and sixteen 3-bit entries,
// entry i in bits 16 + 3i to 18 + 3i of the little-endian 64-bit block). BC5 is two of them.

#include <array>
#include <cstdint>
#include <span>

namespace ostrel::codecs::block_codec {

using Bc4Block = std::array<std::uint8_t, 8>;

// A single-precision value as a byte: clamped to [0, 255], 0.5 added, truncated, at most 255.
// NaN gives 0.
std::uint8_t to_byte(float value);

// Encodes 16 values (row order) in the eight-value mode, with up to two least-squares refits
// of the endpoints. A block of one value is (v, v) with all entries 0.
Bc4Block bc4_block(std::span<const std::uint8_t, 16> values);

// The 16 values of a block, by the unsigned BC4 rules (six-value mode when r0 <= r1).
std::array<std::uint8_t, 16> decode_bc4_block(std::span<const std::uint8_t, 8> block);

}  // namespace ostrel::codecs::block_codec
