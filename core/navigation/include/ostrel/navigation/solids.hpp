#pragma once

// Everything a walking body may bump into, as solid shapes in region coordinates: the walls
// of interior cells, the shells of buildings and the collision shapes of objects, with their
// squared-distance test and an index that buckets them on a 2-unit grid, so that a clearance
// test reads one bucket and compares heights before any distance is computed.

#include <ostrel/navigation/grid.hpp>
#include <ostrel/physics/land.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/space.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::navigation {

using primitives::Frame;
using primitives::Vec3;

// A polygon whose unit normal has at least this z is a floor; anything steeper is a wall.
inline constexpr float kFloorZ = 0.66417414F;

// A planar polygon with its plane (normal . p + d = 0) and bounding box.
struct Poly {
  std::vector<Vec3> vertices;
  Vec3 normal;
  float d = 0.0F;
  Vec3 min;
  Vec3 max;

  // None for fewer than three vertices or a fan normal shorter than 1e-8 (or not finite).
  static std::optional<Poly> make(std::vector<Vec3> vertices);

  friend bool operator==(const Poly&, const Poly&) = default;
};

struct Sphere {
  Vec3 centre;
  float radius = 0.0F;

  friend bool operator==(const Sphere&, const Sphere&) = default;
};

// Upright, from base.z to base.z + height; base is the centre of the bottom disc.
struct Cylinder {
  Vec3 base;
  float radius = 0.0F;
  float height = 0.0F;

  friend bool operator==(const Cylinder&, const Cylinder&) = default;
};

struct Shape {
  std::variant<Poly, Sphere, Cylinder> form;

  // The squared distance from the point: 0 inside a sphere or cylinder and on a polygon.
  float dist_sq(const Vec3& p) const;
  // The lowest and highest z the shape reaches.
  std::pair<float, float> vertical_extent() const;

  friend bool operator==(const Shape&, const Shape&) = default;
};

// Where a solid came from.
struct Owner {
  enum class Kind : std::uint8_t { Cell, Building, Object };
  Kind kind = Kind::Cell;
  // The region builder's running object count, for objects.
  std::uint32_t object = 0;

  friend bool operator==(const Owner&, const Owner&) = default;
};

// Which owners a clearance test counts.
struct OwnerFilter {
  bool cell = false;
  bool building = false;
  bool object = false;

  bool keeps(const Owner& owner) const {
    switch (owner.kind) {
      case Owner::Kind::Cell:
        return cell;
      case Owner::Kind::Building:
        return building;
      case Owner::Kind::Object:
        return object;
    }
    return false;
  }
  static constexpr OwnerFilter walls() { return {true, true, false}; }
  static constexpr OwnerFilter cell_walls() { return {true, false, false}; }
  static constexpr OwnerFilter objects() { return {false, false, true}; }
  // Walls of cells and objects, not building shells: what stops a body going off a ledge.
  static constexpr OwnerFilter ledge() { return {true, false, true}; }
};

struct Solid {
  Shape shape;
  Owner owner;

  friend bool operator==(const Solid&, const Solid&) = default;
};

class SolidIndex {
 public:
  // A shape spread over more buckets than this is kept but not bucketed: no shape of a region
  // a few landblocks wide comes near it, and a hostile extent cannot make the index explode.
  static constexpr std::int64_t kMaxBucketsPerShape = std::int64_t{1} << 22;
  static constexpr float kBucketSize = 2.0F;

  explicit SolidIndex(float pad = 0.0F) : pad_(pad) {}

  // Buckets the shape over every 2-unit bucket its horizontal extent, widened by the pad,
  // touches, then appends it; its index is its position in solids().
  void push(Shape shape, Owner owner);
  // The indices of the bucket holding (x, y), increasing; empty when it has none.
  std::span<const std::uint32_t> near(float x, float y) const;
  // True when no kept solid comes within `clearance` of any point. The points are one
  // column's test heights, so only the first point's bucket is read.
  bool clear_of(std::span<const Vec3> points, float clearance, OwnerFilter keep) const;

  const std::vector<Solid>& solids() const { return solids_; }
  float pad() const { return pad_; }
  std::size_t bucket_count() const { return grid_.size(); }

 private:
  std::vector<Solid> solids_;
  GridMap<std::vector<std::uint32_t>> grid_;
  float pad_ = 0.0F;
};

// The bucket of a horizontal coordinate: floor(v / 2), saturating.
std::int32_t solid_bucket(float v);

// The shapes of one placed object: its parts' physics polygons (those whose normal z is below
// the floor limit; with `floors` given, the others are appended there), else its cylinders,
// else its spheres; then the cylinders every placement adds.
std::vector<Shape> object_shapes(const physics::SetupGeometry& view, const Frame& frame,
                                 float scale, float floor_limit,
                                 std::vector<Poly>* floors = nullptr);

// One upright cylinder per entry, in order.
std::vector<Shape> cylinders(std::span<const primitives::CylSphere> list, const Frame& frame,
                             float scale);

}  // namespace ostrel::navigation
