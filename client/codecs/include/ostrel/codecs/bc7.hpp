#pragma once

// One BC7 block: 16 RGBA texels in 16 bytes. The encoder writes only mode 6 (one subset,
// 7-bit RGBA endpoints with a p-bit each, 4-bit indices) and mode 5 (separate colour and
// alpha, 2-bit indices, rotation 0); the decoder reads those two modes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ostrel::codecs::block_codec {

using Bc7Block = std::array<std::uint8_t, 16>;
// 16 texels in row order, four bytes each (red, green, blue, alpha).
using BlockTexels = std::array<std::uint8_t, 64>;

// A candidate block with its error: the sum over texels and channels of the squared
// difference between the texel and the colour its indices select.
struct Bc7Candidate {
  Bc7Block block{};
  std::uint32_t error = 0;
  bool operator==(const Bc7Candidate&) const = default;
};

// The mode 6 candidate: principal-axis endpoints, then up to two least-squares refits.
Bc7Candidate bc7_mode6(std::span<const std::uint8_t, 64> texels);

// The mode 5 candidate; its error is the colour error plus the alpha error.
Bc7Candidate bc7_mode5(std::span<const std::uint8_t, 64> texels);

// The encoder's block: mode 6, or mode 5 when mode 6 is not exact, mode 5 has the smaller
// error and its largest per-channel difference is no greater than mode 6's.
Bc7Block bc7_block(std::span<const std::uint8_t, 64> texels);

// The block's mode (0 to 7), or none for a first byte of 0 (no mode).
std::optional<int> bc7_mode(std::span<const std::uint8_t, 16> block);

// The 16 texels of a block in modes 5 or 6; any other mode gives transparent black.
BlockTexels decode_bc7_block(std::span<const std::uint8_t, 16> block);

}  // namespace ostrel::codecs::block_codec
