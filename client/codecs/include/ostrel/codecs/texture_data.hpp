#pragma once

// A decoded picture ready for the graphics device.

#include <ostrel/primitives/pixel.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::codecs {

using primitives::TextureFormat;

// For Bgra8 a level holds width x height pixels of four bytes (blue, green, red, alpha),
// rows top to bottom without gaps; for the block formats it holds 4 x 4 blocks row by row,
// 8 bytes each for Bc1 and 16 for the others. Level 0 first; width and height are level 0's.
struct TextureData {
  std::vector<std::vector<std::uint8_t>> levels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::Bgra8;

  friend bool operator==(const TextureData&, const TextureData&) = default;
};

// Diagnostic form with the level sizes rather than their bytes:
// TextureData { levels: [64, 16], width: 8, height: 8, format: Bgra8 }.
void write_form(std::string& out, const TextureData& texture);

}  // namespace ostrel::codecs
