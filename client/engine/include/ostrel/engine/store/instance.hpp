#pragma once

// One placement of a mesh in the scene store, its 112-byte GPU record, and the packed words an
// instance carries (its cell with its own fade, and its sway).
//
// GPU `Instance` record (little-endian, as the shaders declare it):
//   0   m0    row 0 of the transform: x axis.x, y axis.x, z axis.x, translation.x (four f32)
//   16  m1    row 1, the .y components
//   32  m2    row 2, the .z components
//   48  p0-p2 the rows of last frame's transform, the same way (to 96)
//   96  mesh  the mesh id; DEAD for an empty slot
//   100 object; 0xFFFFFFFF for an empty slot
//   104 cell  the cell word; 0 for an empty slot
//   108 sway  the sway word; 0 for an empty slot
// An empty slot is 96 zero bytes followed by 0xFFFFFFFF, 0xFFFFFFFF, 0, 0.

#include <ostrel/engine/store/draw.hpp>

#include <glm/mat4x3.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ostrel::engine {

inline constexpr std::size_t kInstanceBytes = 112;

// An affine transform as four columns: x axis, y axis, z axis, translation.
using Transform = glm::mat4x3;

// The sway word's marks, which the store carries without reading: a posed body, and an object
// appearing or vanishing (its share left out in the low byte).
inline constexpr std::uint32_t SKINNED = 0x80000000;
inline constexpr std::uint32_t APPEAR = 0x8000;
// The cell word: the cell slot the instance is seen through in the low 24 bits (0 outdoors),
// its own fade in the top 8 (non-zero makes it a faded instance).
inline constexpr std::uint32_t kCellSlotMask = 0xFFFFFF;

struct Instance {
  Transform transform{1.0f};
  // As drawn last frame, for motion vectors.
  Transform previous{1.0f};
  // The near level.
  MeshId mesh = 0;
  // The object it belongs to, written into the id target for picking.
  std::uint32_t object = 0;
  std::uint32_t cell = 0;
  // 0: no sway; otherwise the half floats of how much (low half) and the height (high half).
  std::uint32_t sway = 0;
  friend bool operator==(const Instance&, const Instance&) = default;
};

// Writes the slot's 112-byte record at `out`: the instance's, or an empty slot's.
void write_instance_record(const std::optional<Instance>& slot, std::byte* out);

// Whether two transforms hold the same x, y and z of every vector (exactly, so not-a-number
// never equals itself).
bool same_transform(const Transform& a, const Transform& b);

namespace scene {

// The cell word of a cell slot with a fade share: the share clamped to 0 … 1, times 255,
// truncated (not a number gives 0) into the top byte, the slot's low 24 bits below it.
std::uint32_t faded(std::uint32_t cell_slot, float share);

// The sway word: how much and the height, each clamped to 0 … 65000 and made a truncated half
// float (below 2^-14 gives 0), the height's in the high half.
std::uint32_t sway(float amount, float height);

}  // namespace scene
}  // namespace ostrel::engine
