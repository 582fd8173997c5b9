#pragma once

// Mip levels: the next level of a BGRA picture, and short chains of compressed levels built
// with the BC1 to BC3 reference codec.

#include <ostrel/codecs/render_error.hpp>
#include <ostrel/codecs/texture_data.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::codecs::mip {

struct Level {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Level&, const Level&) = default;
};

// The next mip level of a Bgra8 level: each side halved (a side of 2 or less becomes 1),
// each output pixel the rounded average of a 2 x 2 source square, channel by channel.
std::expected<Level, RenderError> box_filter_bgra8(std::span<const std::uint8_t> data,
                                                   std::uint32_t width, std::uint32_t height);

// The largest number of levels compressed_system_chain builds.
inline constexpr std::uint32_t kMaxChainLevels = 4;

// A one-level Bc1 to Bc3Premultiplied texture with up to three further levels made by the
// reference codec's half-size step; none when there is nothing to do (a Bgra8 texture, not
// exactly one level, or both sides 1 or less). The first codec error ends the chain.
std::optional<std::expected<TextureData, RenderError>> compressed_system_chain(
    const TextureData& texture);

}  // namespace ostrel::codecs::mip
