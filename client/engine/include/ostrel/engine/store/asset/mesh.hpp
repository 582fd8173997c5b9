#pragma once

// The CPU form of every mesh the renderer draws: `MeshData`, a list of `Vertex` records, one
// list of 32-bit indices and one `SubMesh` range per surface, with a bounding sphere; the
// 32-byte GPU vertex every mesh pass reads; and the `Builder` that turns the game's polygons
// (fans of up to 255 corners, each corner naming a source vertex and a texture-coordinate
// index) into indexed triangles grouped by surface. Producers that make their own vertices
// (art-pack models, heads, spell rings, rest poses of bodies, terrain) fill `MeshData`
// themselves and call `MeshData::fit_bounds`.

#include <ostrel/assets/common.hpp>
#include <ostrel/primitives/ids.hpp>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace ostrel::engine {

// The GPU vertex: 32 bytes, little-endian, no gaps; every mesh pipeline's vertex buffer has
// this stride and five attributes:
//   0  position  float32x3  location 0
//   12 normal    snorm16x2  location 1  octahedral (`oct_encode_snorm16`)
//   16 uv        float32x2  location 2
//   24 extra     uint32     location 3
//   28 extra2    uint32     location 4
inline constexpr std::size_t kVertexStride = 32;

struct Vertex {
  glm::vec3 position{0.0f};
  // A unit normal, not normalised again here.
  glm::vec3 normal{0.0f};
  glm::vec2 uv{0.0f};
  // See vertex_words.hpp.
  std::uint32_t extra = 0;
  std::uint32_t extra2 = 0;

  // Appends the 32-byte GPU record.
  void write(std::vector<std::byte>& out) const;
  // Writes the 32-byte GPU record at `out`, which has room for it.
  void write_at(std::byte* out) const;
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

// The normal folded onto the octahedron: the first component in bits 0-15, the second in
// 16-31, each a signed 16-bit fraction of 32767 (halves away from zero; not a number gives 0).
// The shaders unfold it with the shared `oct_decode`.
std::uint32_t oct_encode_snorm16(glm::vec3 normal);

enum class Sides : std::uint8_t { One = 0, Two = 1 };

struct SubMesh {
  // The surface's data id from the mesh's surface list; absent when the surface index lies
  // outside the list.
  std::optional<std::uint32_t> surface;
  // The range in the mesh's index list; `count` is a multiple of 3.
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint16_t surface_index = 0;
  Sides sides = Sides::One;
  friend bool operator==(const SubMesh&, const SubMesh&) = default;
};

struct Sphere {
  glm::vec3 centre{0.0f};
  float radius = 0.0f;
  friend bool operator==(const Sphere&, const Sphere&) = default;
};

struct MeshData {
  std::vector<Vertex> vertices;
  // Three per triangle, into `vertices`.
  std::vector<std::uint32_t> indices;
  std::vector<SubMesh> submeshes;
  // (0, 0, 0) and 0 for a mesh without vertices.
  Sphere sphere;

  // The sphere again from the vertex positions: the centre of the per-axis bounds and the
  // largest distance from it. A mesh without vertices keeps its sphere.
  void fit_bounds();
};

// Which face of a polygon a side draws.
enum class Face : std::uint8_t { Front, Back };

// Builds one mesh from the game's polygons. It refers to the source vertices and the surface
// list without owning them: both must outlive it.
class Builder {
 public:
  Builder(std::span<const assets::SwVertex> vertices, std::span<const primitives::DataId> surfaces);

  // Adds one drawn side of a polygon with the surface index and texture-coordinate indices it
  // uses. A side naming a vertex past the source list is dropped whole and uses up no serial.
  void side(const assets::Polygon& polygon, std::uint16_t surface,
            const std::optional<std::vector<std::uint8_t>>& uv_indices, Face face);
  // The mesh: one-sided groups before two-sided ones, each kind in order of first use, empty
  // groups dropped, and the bounding sphere fitted.
  MeshData finish() &&;

 private:
  struct CornerKey {
    std::uint16_t vertex = 0;
    // 256 when the corner has no texture-coordinate index.
    std::uint16_t uv_index = 0;
    bool back = false;
    std::uint32_t split = 0;
    std::uint32_t hold = 0;
    std::int32_t shift_u = 0;
    std::int32_t shift_v = 0;
    friend bool operator==(const CornerKey&, const CornerKey&) = default;
  };
  struct CornerHash {
    std::size_t operator()(const CornerKey& key) const;
  };
  struct Group {
    std::uint16_t surface = 0;
    Sides sides = Sides::One;
    std::vector<std::uint32_t> indices;
  };

  std::span<const assets::SwVertex> source_;
  std::span<const primitives::DataId> surfaces_;
  std::vector<Group> groups_;
  std::unordered_map<std::uint32_t, std::size_t> group_of_;
  std::vector<Vertex> vertices_;
  std::unordered_map<CornerKey, std::uint32_t, CornerHash> vertex_of_;
  std::uint32_t sides_ = 0;
  // Reused from side to side.
  std::vector<std::uint32_t> corners_;
};

}  // namespace ostrel::engine
