#pragma once

// What the scene store draws a mesh with: mesh ids and the reserved values of level-of-detail
// links, the kinds of draw, and one drawable part of a mesh.

#include <cstdint>
#include <limits>

namespace ostrel::engine {

// An index into the store's mesh table. The two highest values are reserved in level-of-detail
// links; anything up to 0xFFFFFFFD is a mesh.
using MeshId = std::uint32_t;
// No coarser mesh follows. The same value marks an empty instance slot's mesh word, so that a
// slot the cull reads as a mesh is never drawn.
inline constexpr MeshId LOD_NONE = 0xFFFFFFFF;
inline constexpr MeshId DEAD = LOD_NONE;
// Past the switch distance nothing is drawn.
inline constexpr MeshId LOD_NOTHING = 0xFFFFFFFE;

// The switch distance of a mesh without a coarser level.
inline constexpr float kNoSwitch = std::numeric_limits<float>::max();

// The kind of a draw, chosen by whoever adds the mesh. The store tells three groups apart: the
// ordinary solid kinds (0 and 1, the only kinds of the faded list), the ground (2, drawn with
// the land), and the see-through kinds (3 and above, drawn back to front from a sorted list).
enum class PipelineKind : std::uint8_t {
  OneSided = 0,
  TwoSided = 1,
  Ground = 2,
  Translucent = 3,
  Additive = 4,
  Silk = 5,
  Ice = 6,
  Pool = 7,
  // In a per-submesh list given with a mesh: the submesh is not drawn.
  NotDrawn = 255,
};

constexpr std::uint8_t kind_value(PipelineKind kind) {
  return static_cast<std::uint8_t>(kind);
}
constexpr bool see_through(PipelineKind kind) {
  return kind_value(kind) >= kind_value(PipelineKind::Translucent);
}
constexpr bool solid(PipelineKind kind) {
  return kind == PipelineKind::OneSided || kind == PipelineKind::TwoSided;
}

// One drawable part of a mesh.
struct Draw {
  // The absolute position of the part's first index in the index pool.
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  // A slot of the material table.
  std::uint32_t material = 0;
  PipelineKind kind = PipelineKind::OneSided;
  friend bool operator==(const Draw&, const Draw&) = default;
};

}  // namespace ostrel::engine
