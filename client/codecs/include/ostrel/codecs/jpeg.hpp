#pragma once

// JPEG streams (baseline and progressive) to three bytes per pixel, blue, green, red.

#include <ostrel/codecs/render_error.hpp>

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace ostrel::codecs::jpeg {

// Streams larger than this on either side are refused from their header, before any
// pixel memory is taken.
inline constexpr std::uint32_t kMaxSide = 4096;

struct Picture {
  std::vector<std::uint8_t> pixels;  // width x height x 3 bytes: blue, green, red
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Picture&, const Picture&) = default;
};

// Only three-component streams (YCbCr or RGB) are accepted.
std::expected<Picture, RenderError> decode(std::span<const std::uint8_t> data);

}  // namespace ostrel::codecs::jpeg
