#pragma once

// The land around the eye as the render core uploads it: one texel per landscape vertex (its
// height, how far inside water it lies and the water's level as float bits, and its record
// word; 16 bytes, east then north) and the shore field beside it (a texel every 3 m: signed
// distance to the water's edge, the landward direction, the water's width, as four half
// floats). The land field's builder fills these records; the render core only reads their
// sizes, where the first vertex lies and the texel bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ostrel::engine {

inline constexpr std::uint32_t kLandTexelBytes = 16;
inline constexpr std::uint32_t kShoreTexelBytes = 8;

struct ShoreField {
  // Texels east and north.
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::vector<std::uint8_t> texel_bytes;

  std::span<const std::uint8_t> texels() const { return texel_bytes; }
};

struct LandField {
  // Vertices east and north.
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
  // The first (south-west) vertex in render space, metres.
  std::array<float, 2> origin{0.0F, 0.0F};
  // Shared with whoever else holds the field; compared by identity.
  std::shared_ptr<const ShoreField> shore;
  std::vector<std::uint8_t> texel_bytes;

  std::span<const std::uint8_t> texels() const { return texel_bytes; }
};

}  // namespace ostrel::engine
