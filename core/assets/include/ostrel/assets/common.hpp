#pragma once

// The pieces meshes and interior cell shapes are built from: vertex arrays, polygons and
// BSP trees. None is a record of its own; each is read from inside a larger record. The
// classic containers pad some of these lists to 4 bytes where the modern ones do not, so
// every reader takes the `modern` flag.

#include <ostrel/assets/error.hpp>
#include <ostrel/dat/cursor.hpp>
#include <ostrel/primitives/shape.hpp>
#include <ostrel/primitives/space.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::assets {

using primitives::Plane;
using primitives::Sphere;
using primitives::Vec3;

struct SwVertex {
  std::int16_t id = 0;
  Vec3 position;
  Vec3 normal;
  std::vector<std::pair<float, float>> uvs;
  friend bool operator==(const SwVertex&, const SwVertex&) = default;
};

struct VertexArray {
  std::uint32_t vertex_type = 1;
  std::vector<SwVertex> vertices;

  static AssetResult<VertexArray> decode_in(dat::Cursor& cursor, bool modern);
  friend bool operator==(const VertexArray&, const VertexArray&) = default;
};

// Bits of `Polygon::stippling`.
inline constexpr std::uint8_t kNoPosUvs = 0x04;
inline constexpr std::uint8_t kNoNegUvs = 0x08;

struct Polygon {
  std::int16_t poly_id = 0;
  std::uint8_t num_pts = 0;
  std::uint8_t stippling = 0;
  std::int32_t sides_type = 0;
  std::uint16_t pos_surface = 0;
  std::uint16_t neg_surface = 0;
  std::vector<std::uint16_t> vertex_ids;
  std::optional<std::vector<std::uint8_t>> pos_uv_indices;
  std::optional<std::vector<std::uint8_t>> neg_uv_indices;

  static AssetResult<Polygon> decode_in(dat::Cursor& cursor, bool modern);
  friend bool operator==(const Polygon&, const Polygon&) = default;
};

// What a tree's nodes store besides their tag, plane and children.
enum class BspTreeKind : std::uint8_t { Drawing = 0, Physics = 1, Cell = 2 };

// Node tags: four characters, the first in the most significant byte.
namespace bsp_tag {
inline constexpr std::uint32_t kLeaf = 0x4C454146;  // 'LEAF'
inline constexpr std::uint32_t kBPIN = 0x4250494E;  // both children
inline constexpr std::uint32_t kBPnN = 0x42506E4E;  // both children
inline constexpr std::uint32_t kPort = 0x504F5254;  // 'PORT', both children
inline constexpr std::uint32_t kBPIn = 0x4250496E;  // positive only
inline constexpr std::uint32_t kBPnn = 0x42506E6E;  // positive only
inline constexpr std::uint32_t kBpIN = 0x4270494E;  // negative only
inline constexpr std::uint32_t kBpnN = 0x42706E4E;  // negative only
}  // namespace bsp_tag

struct BspNode {
  std::uint32_t tag = 0;
  std::optional<Plane> plane;
  std::optional<std::uint32_t> pos_child;
  std::optional<std::uint32_t> neg_child;
  std::optional<Sphere> sphere;
  std::optional<std::uint32_t> leaf_index;
  std::optional<std::int32_t> solid;
  std::vector<std::int16_t> in_polys;
  std::vector<std::pair<std::int16_t, std::int16_t>> in_portals;
  friend bool operator==(const BspNode&, const BspNode&) = default;
};

// Nodes in pre-order: every node before its children, the positive subtree before the
// negative one; the first node is the root.
struct BspTree {
  std::vector<BspNode> nodes;

  static AssetResult<BspTree> decode_in(dat::Cursor& cursor, BspTreeKind kind, bool modern);
  friend bool operator==(const BspTree&, const BspTree&) = default;
};

// Centre x, y, z then radius.
AssetResult<Sphere> decode_sphere(dat::Cursor& cursor);
// Normal x, y, z then d.
AssetResult<Plane> decode_plane(dat::Cursor& cursor);

void write_form(std::string& out, const SwVertex& value);
void write_form(std::string& out, const VertexArray& value);
void write_form(std::string& out, const Polygon& value);
void write_form(std::string& out, BspTreeKind value);
void write_form(std::string& out, const BspNode& value);
void write_form(std::string& out, const BspTree& value);

}  // namespace ostrel::assets
