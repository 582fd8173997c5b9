#pragma once

// Records and ground the terrain tests build for themselves: landblocks with chosen words and
// heights, regions with a height table, and a ground source over a function of the vertex.

#include <ostrel/assets/region.hpp>
#include <ostrel/assets/world.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/terrain/drawn_land.hpp>
#include <ostrel/terrain/land.hpp>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>

namespace ostrel::terrain::test {

constexpr std::uint16_t word(std::uint32_t road, std::uint32_t type, std::uint32_t scene = 0) {
  return static_cast<std::uint16_t>((road & 3) | ((type & 31) << 2) | ((scene & 31) << 11));
}

inline float from_bits(std::uint32_t b) {
  return std::bit_cast<float>(b);
}

inline std::uint32_t bits_of(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

// The bits of a frame's origin and rotation, so that -0 and 0 differ.
inline std::array<std::uint32_t, 7> frame_bits(const primitives::Frame& f) {
  return {bits_of(f.origin.x),   bits_of(f.origin.y),   bits_of(f.origin.z),  bits_of(f.rotation.w),
          bits_of(f.rotation.x), bits_of(f.rotation.y), bits_of(f.rotation.z)};
}

// The landblock record of block (x, y) with every corner's word and height byte given.
inline assets::CellLandblock landblock(std::uint32_t x, std::uint32_t y,
                                       std::span<const std::uint16_t> terrain,
                                       std::span<const std::uint8_t> heights) {
  assets::CellLandblock block;
  block.id = primitives::DataId{(x << 24) | (y << 16) | 0xFFFF};
  block.lbi_exists = 0;
  for (std::size_t i = 0; i < kCorners && i < terrain.size(); ++i) {
    block.terrain[i] = terrain[i];
  }
  for (std::size_t i = 0; i < kCorners && i < heights.size(); ++i) {
    block.height[i] = heights[i];
  }
  return block;
}

// Every corner with one word, the heights a function of the grid corner.
inline assets::CellLandblock uniform_landblock(
    std::uint32_t x, std::uint32_t y, std::uint16_t w,
    const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& height) {
  std::array<std::uint16_t, kCorners> terrain{};
  std::array<std::uint8_t, kCorners> heights{};
  for (std::uint32_t i = 0; i < 9; ++i) {
    for (std::uint32_t j = 0; j < 9; ++j) {
      terrain[i * 9 + j] = w;
      heights[i * 9 + j] = height(i, j);
    }
  }
  return landblock(x, y, terrain, heights);
}

// A region that merges textures, with the height table 2·i + (i mod 7)·0.15.
inline assets::Region region_with_table() {
  assets::Region region;
  region.land_defs.land_height_table.resize(assets::kLandHeights);
  for (std::size_t i = 0; i < assets::kLandHeights; ++i) {
    region.land_defs.land_height_table[i] =
        static_cast<float>(static_cast<double>(i) * 2.0 + static_cast<double>(i % 7) * 0.15);
  }
  region.land_surf.surf_type = assets::kLandSurfTexMerge;
  region.land_surf.tex_merge = assets::TexMerge{};
  return region;
}

// A ground source over a function of the global vertex; none where the function gives none.
class FunctionGround final : public GroundSource {
 public:
  using Vertex = std::function<std::optional<GroundVertex>(std::uint32_t, std::uint32_t)>;
  explicit FunctionGround(Vertex vertex) : vertex_(std::move(vertex)) {}

  std::optional<GroundVertex> vertex(std::uint32_t vx, std::uint32_t vy, float) const override {
    return vertex_(vx, vy);
  }

 private:
  Vertex vertex_;
};

}  // namespace ostrel::terrain::test
