#pragma once

// The ground texture of a terrain cell as the game's own client chooses it: a base texture and
// up to five alpha-blended overlays from the four corner terrain types and the roads, with the
// game's pseudo-random pick among alternative alpha maps (`ground_plan`); the palette-shift
// choice of regions whose land shifts palettes instead of merging textures (`select`,
// `sub_palettes`); and the rewriting of terrain words before drawing by which most corners of
// terrain type 22 are drawn as water type 16 (`drawn_words`). Pure functions.

#include <ostrel/assets/region.hpp>
#include <ostrel/terrain/land.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::terrain {

// A corner code is a 4-bit mask, the key's corner 0 → 1, 1 → 2, 2 → 4, 3 → 8. One rotation
// step moves every corner to the next.
constexpr std::uint32_t rotate_code(std::uint32_t code) {
  const std::uint32_t doubled = code * 2;
  return doubled > 15 ? doubled - 15 : doubled;
}

// The terrain type and road of the key's corner 0–3.
constexpr std::uint32_t key_type(MergeKey key, std::uint32_t corner) {
  return (key >> (15 - 5 * corner)) & 0x1FU;
}
constexpr std::uint32_t key_road(MergeKey key, std::uint32_t corner) {
  return (key >> (26 - 2 * corner)) & 0x3U;
}

// The terrain description type of roads.
inline constexpr std::uint32_t kRoadType = 32;

// Either every corner is road, or up to two road codes (0: none).
struct RoadCodes {
  bool all_road = false;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  friend bool operator==(const RoadCodes&, const RoadCodes&) = default;
};

RoadCodes get_road_code(MergeKey key);

// The first description of that terrain type, else the first description, else none.
const assets::TerrainDesc* get_terrain_tex(const assets::TexMerge& tex_merge, std::uint32_t type);

struct GroundOverlay {
  // 1 when a description was found for the overlay's type or substituted for it, 0 when the
  // merge record has no descriptions at all.
  std::uint32_t has_terrain = 0;
  std::uint32_t terrain_type = 0;
  std::uint32_t alpha_texture = 0;
  // How many one-step rotations turn the alpha map's own code into the needed one.
  std::uint8_t rotation = 0;
  friend bool operator==(const GroundOverlay&, const GroundOverlay&) = default;
};

// Three terrain overlays and two road overlays at most.
inline constexpr std::size_t kMaxOverlays = 5;

// The overlays in drawing order and the base terrain type. The overlays live in the plan
// itself, so that planning a block's cells allocates nothing.
struct GroundPlan {
  std::optional<std::uint32_t> base;
  std::array<GroundOverlay, kMaxOverlays> slots{};
  std::uint8_t count = 0;

  std::span<const GroundOverlay> overlays() const { return {slots.data(), count}; }
  // Past kMaxOverlays nothing is added; the plan never asks for more.
  void add(const GroundOverlay& overlay) {
    if (count < kMaxOverlays) {
      slots[count++] = overlay;
    }
  }
  friend bool operator==(const GroundPlan&, const GroundPlan&) = default;
};

GroundPlan ground_plan(const assets::TexMerge& tex_merge, MergeKey key);

// The game's pseudo-random fraction of a key, in [0, 1], and the index it picks in a list of
// n entries (0 when the pick is not a valid index).
float pick_fraction(MergeKey key);
std::size_t pick_index(float fraction, std::size_t n);

// What `select` chose for a palette-shifted cell.
struct PaletteSelection {
  std::uint64_t texture = 0;
  std::uint64_t road_map = 0;
  MergeKey key = 0;
  // The palettes of the rotation-0 key's corner types t0, t1, t2, t3.
  std::array<std::uint32_t, 4> palettes{};
  std::uint32_t road_palette = 0;
  std::uint8_t rotation = 0;
  friend bool operator==(const PaletteSelection&, const PaletteSelection&) = default;
};

// The texture, road map and rotation of the cell with these four rotation keys at global cell
// coordinates (x, y).
PaletteSelection select(const assets::PalShift& pal_shift, const std::array<MergeKey, 4>& keys,
                        std::uint32_t x, std::uint32_t y);

// One sub-palette range of the chosen texture and the palette drawn into it.
struct SubPalette {
  std::uint32_t palette = 0;
  std::pair<std::uint32_t, std::uint32_t> range;
  friend bool operator==(const SubPalette&, const SubPalette&) = default;
};

// The chosen texture's sub-palette ranges paired with the road map's slot types; empty when
// the selection names no texture or road map of the record.
std::vector<SubPalette> sub_palettes(const assets::PalShift& pal_shift,
                                     const PaletteSelection& selection);

// The terrain words as they are drawn: a corner of type 22 becomes type 16 when a neighbour of
// type 22 or a water type has exactly its height byte, or when none of them stands more than
// one height step above it. The tests read the words given, so the order does not matter.
std::array<std::uint16_t, kCorners> drawn_words(std::span<const std::uint16_t, kCorners> terrain,
                                                std::span<const std::uint8_t, kCorners> height);

}  // namespace ostrel::terrain
