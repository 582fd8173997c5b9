#pragma once

// The shapes of the world as the collision sees them: polygons with their planes, BSP trees of
// polygons, and the questions a moving sphere asks of them. Every query is a pure function of
// its inputs apart from what it writes through its out-parameters.
//
// The arithmetic follows the game's 1999 client to the bit: single precision unless a step
// names double precision, sums bracketed left to right. Build with -ffp-contract=off.

#include <ostrel/physics/vertex_list.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/position.hpp>
#include <ostrel/primitives/shape.hpp>
#include <ostrel/primitives/space.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::physics {

using primitives::BBox;
using primitives::CellId;
using primitives::CylSphere;
using primitives::Frame;
using primitives::Plane;
using primitives::Position;
using primitives::Quat;
using primitives::Sphere;
using primitives::Vec3;

// The one tolerance of the collision code, and its square for squared lengths.
inline constexpr float kEpsilon = 0.0002F;
inline constexpr float kEpsilonSquared = 3.9999996e-8F;
// Ground whose normal z is at least this is walkable.
inline constexpr float kWalkableFloorZ = 0.66417414F;
// The least normal z accepted for landing.
inline constexpr float kLandingZ = 0.0871557F;

// One collision polygon. A polygon whose vertices give no plane (fewer than three, or a
// normal sum of length zero, infinite or NaN: repeated, collinear or NaN points) is marked
// unusable when it is made: it is never hit, never walkable and the walks pass it by, so that
// no NaN contact can move a body.
struct Polygon {
  VertexList vertices;
  Plane plane;
  std::uint16_t pos_surface = 0;
  bool usable = false;

  static Polygon make(VertexList vertices);

  friend bool operator==(const Polygon&, const Polygon&) = default;
};

void write_form(std::string& out, const Polygon& polygon);

// Computes and stores the polygon's plane (and whether it is usable).
void make_plane_in(Polygon& polygon);

// The inward unit normal of the first edge that the centre, projected onto the plane along
// `up`, lies outside of.
std::optional<Vec3> find_crossed_edge(const Polygon& polygon, const Sphere& sphere, const Vec3& up,
                                      float eps = kEpsilon);

// Whether the sphere projected along `up` onto the polygon stands on it; `small` tests half
// the radius.
bool check_walkable_inner(const Polygon& polygon, const Sphere& sphere, const Vec3& up, bool small,
                          float eps = kEpsilon);

// Whether the sphere touches the polygon; the centre projected onto the plane goes to
// `contact` whenever the sphere reaches the plane.
bool polygon_hits_sphere_slow_but_sure(const Polygon& polygon, const Sphere& sphere, Vec3& contact);

struct BspNodeKind {
  enum class Tag : std::uint8_t { Node, Portal, Leaf };
  Tag tag = Tag::Node;
  // Meaningful for leaves only.
  std::int32_t leaf_index = 0;
  bool solid = false;

  static constexpr BspNodeKind node() { return BspNodeKind{}; }
  static constexpr BspNodeKind portal() { return BspNodeKind{Tag::Portal, 0, false}; }
  static constexpr BspNodeKind leaf(std::int32_t index, bool solid) {
    return BspNodeKind{Tag::Leaf, index, solid};
  }
  constexpr bool is_leaf() const { return tag == Tag::Leaf; }

  friend constexpr bool operator==(const BspNodeKind&, const BspNodeKind&) = default;
};

// "Node", "Portal", "Leaf { leaf_index: 3, solid: true }".
void write_form(std::string& out, const BspNodeKind& kind);

struct BspNode {
  Sphere sphere;
  Plane splitting_plane;
  std::optional<std::uint32_t> pos_child;
  std::optional<std::uint32_t> neg_child;
  BspNodeKind kind;
  std::vector<std::uint32_t> in_polys;

  friend bool operator==(const BspNode&, const BspNode&) = default;
};

// Node 0 is the root. A tree without nodes answers every query with its empty result (no
// hit, no floor; the two cell-containment queries answer inside). Shared read-only.
struct BspTree {
  std::vector<BspNode> nodes;
  std::vector<Polygon> polygons;

  friend bool operator==(const BspTree&, const BspTree&) = default;
};

using SharedBspTree = std::shared_ptr<const BspTree>;

// Moves the sphere back along `movement` onto the walkable polygons it touches, lowering the
// walk interpolation each time it takes one.
void find_walkable(const BspTree& tree, Sphere& sphere, const Polygon*& hit_polygon,
                   const Vec3& movement, const Vec3& up, float& walk_interpolation, bool& changed,
                   float walkable_min_z, float eps = kEpsilon);

// Moves the sphere back from where it stands towards `current_center` until it no longer
// intersects; false when it cannot.
bool adjust_to_plane(const BspTree& tree, Sphere& sphere, const Vec3& current_center,
                     const Polygon*& hit_polygon, Vec3& contact, float eps = kEpsilon);

// The solid-and-polygon test from `start_node`; `margin` is taken as given.
bool solid_poly_walk(const BspTree& tree, std::uint32_t start_node, const Sphere& sphere,
                     bool& center_solid, const Polygon*& hit_polygon, bool check_center,
                     float margin);

bool hits_walkable_within(const BspTree& tree, const Sphere& sphere, const Vec3& up,
                          float walkable_min_z, float eps = kEpsilon);

bool point_inside_cell_bsp(const BspTree& tree, const Vec3& point);

bool sphere_intersects_poly(const BspTree& tree, const Sphere& sphere, const Vec3& movement,
                            const Polygon*& hit_polygon, Vec3& contact);

bool box_intersects_cell_bsp(const BspTree& tree, const Vec3& box_min, const Vec3& box_max);

bool sphere_intersects_solid(const BspTree& tree, const Sphere& sphere, bool check_center);

// The offset that brings a point of landblock `from` into the coordinates of landblock `to`:
// 192 units per block step in x and y.
Vec3 landblock_offset(CellId from, CellId to);

namespace bbox {
// The box's corners through the position's frame, shifted into the reference cell's
// landblock.
BBox local_to_global(const BBox& box, const Position& position, CellId reference);
// The box's corners from one position's frame into another's.
BBox local_to_local(const BBox& box, const Position& from, const Position& to);
}  // namespace bbox

namespace plane {
// The plane through the position's frame, shifted into the reference cell's landblock.
Plane localtoglobal_in(const Plane& plane, CellId reference, const Position& position);
}  // namespace plane

namespace cyl_sphere {
// The collision normal against an upright cylinder, and whether the contact is a side or disc
// contact. Heights are measured from the low point.
std::pair<bool, Vec3> normal_of_collision_full(const CylSphere& cylinder,
                                               const Vec3& current_center, float check_height,
                                               float sphere_radius, float radius_sum);
}  // namespace cyl_sphere

}  // namespace ostrel::physics
