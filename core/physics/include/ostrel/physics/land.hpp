#pragma once

// The physics' view of the fixed world: the landcell coordinate rules, the outdoor collision
// record of one landblock (terrain triangles from heights, water), the collision view of an
// object's shape and its placed parts, interior cells and buildings. Everything here is
// immutable once built and shared by reference count.

#include <ostrel/physics/geometry.hpp>
#include <ostrel/primitives/ids.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::physics {

using primitives::DataId;

// The one failure of this component's builders.
struct PhysicsError {
  enum class Kind : std::uint8_t { WrongCellsPerSide, WrongInputLength };
  Kind kind = Kind::WrongCellsPerSide;
  std::uint16_t landblock = 0;
  // The count found (cells per side, or the length of the input that was short).
  std::uint32_t found = 0;

  // "landblock 0xA9B4 has 7 cells per side, not 8" and the like.
  std::string message() const;
  friend bool operator==(const PhysicsError&, const PhysicsError&) = default;
};

void write_form(std::string& out, const PhysicsError& error);

namespace landdefs {

inline constexpr std::uint32_t kLandcellsPerSide = 2040;
inline constexpr float kCellLength = 24.0F;

// Global landcell coordinates of a landcell id, or none for ids that are not landcells.
std::optional<std::pair<std::uint32_t, std::uint32_t>> gid_to_lcoord(CellId cell);

// Moves the cell id to the landcell under (x, y) and the point into that landcell's
// landblock; false (the id becomes 0) when the id is not a cell or the point is beyond the
// world.
bool adjust_to_outside(CellId& cell, float& x, float& y);

// The landcell `adjust_to_outside` gives for the point, or 0.
CellId get_outside_cell_id(CellId cell, const Vec3& point);

// The first 256 heights, when there are that many and each lies in 0 to 800.
std::optional<std::array<float, 256>> validate_height_table(std::span<const float> heights);

// The landcell id at global landcell coordinates (each below 2040).
constexpr CellId landcell_at(std::uint32_t gx, std::uint32_t gy) {
  return CellId{((gx >> 3) << 24) | ((gy >> 3) << 16) | ((gx & 7) * 8 + (gy & 7) + 1)};
}

constexpr bool is_landcell_index(std::uint32_t low) {
  return low >= 1 && low <= 64;
}

}  // namespace landdefs

// The outdoor collision record of one landblock.
struct LandblockCollision {
  static constexpr std::uint32_t kVertices = 81;
  static constexpr std::uint32_t kCells = 64;

  std::array<Vec3, kVertices> vertices{};
  // Per landcell, x major: 1 when cut from its south-west to its north-east corner.
  std::array<std::uint8_t, kCells> split{};
  // Two terrain triangles per landcell, landcells in x-major order.
  std::vector<Polygon> polygons;
  // Per triangle: some vertex height is not zero.
  std::array<bool, 2 * kCells> raised{};
  // Per landcell: 0 no water, 1 partly water, 2 entirely water.
  std::array<std::uint8_t, kCells> water{};
  std::array<std::uint8_t, kVertices> heights{};
  std::array<std::uint16_t, kVertices> terrain{};
  std::uint32_t vertices_per_side = 9;
  std::uint32_t cells_per_side = 8;
  std::uint32_t stride = 8;
  float top = 0.0F;
  float bottom = 0.0F;
  std::uint16_t block = 0;
  bool has_info = false;
  // 0 no cell has water, 1 some, 2 every cell entirely water.
  std::uint8_t block_water = 0;

  static std::expected<LandblockCollision, PhysicsError> build(
      std::uint16_t landblock, std::span<const std::uint8_t> heights,
      std::span<const std::uint16_t> terrain, bool has_info, std::uint32_t cells_per_side,
      std::span<const float> height_table);

  // The terrain triangle of that landcell under the point (x and y relative to the
  // landblock), or none.
  const Polygon* find_terrain_poly(CellId cell, const Vec3& point) const;
  float get_water_depth(CellId cell, const Vec3& point) const;
};

// Whether a terrain word marks its vertex as water (terrain types 16 to 20).
constexpr bool is_water_terrain(std::uint16_t terrain) {
  const std::uint32_t type = (terrain >> 2) & 0x1F;
  return type >= 16 && type <= 20;
}

struct SetupPart {
  Frame placement_frame;
  Vec3 default_scale{1.0F, 1.0F, 1.0F};
  SharedBspTree physics_bsp;
  std::optional<BBox> bound_box;
  std::optional<Sphere> drawing_sphere;
  std::optional<std::int32_t> first_degrade_mode;
};

// One part placed in the world.
struct PhysicsPart {
  std::optional<std::int32_t> first_degrade_mode;
  CellId cell;
  // The part's frame in the coordinates of the cell's landblock.
  Frame frame;
  SharedBspTree physics_bsp;
  // In part space.
  std::optional<BBox> bound_box;
  std::optional<Sphere> drawing_sphere;
  // The object's scale times the z component of the part's default scale.
  float scale = 1.0F;
};

// An object's collision shape, shared between every object of that model.
struct SetupGeometry {
  Sphere sorting_sphere;
  Sphere selection_sphere;
  std::vector<Sphere> spheres;
  std::vector<CylSphere> cyl_spheres;
  float step_up_height = 0.0F;
  float step_down_height = 0.0F;
  float radius = 0.0F;
  float height = 0.0F;
  bool has_physics_bsp = false;
  SharedBspTree physics_bsp;
  bool allow_free_heading = false;
  std::vector<SetupPart> parts;
  // Used only to find the cells of static objects.
  std::vector<CylSphere> added_cyl_spheres;

  std::optional<PhysicsPart> placed_part(std::size_t index, const Position& position,
                                         float scale) const;
  // As placed_part, with part frame `index` in place of the placement frame when the array
  // has one.
  std::optional<PhysicsPart> placed_part_posed(std::size_t index, const Position& position,
                                               std::optional<std::span<const Frame>> part_frames,
                                               float scale) const;
  // The spheres a transition sweeps: the first two.
  std::span<const Sphere> path_spheres() const;
  bool caches_physics_bsp() const;
};

using SharedSetupGeometry = std::shared_ptr<const SetupGeometry>;

struct CellPortal {
  // Its plane is the portal's plane, in the cell's frame.
  Polygon polygon;
  // 0xFFFFFFFF leads outdoors.
  std::uint32_t other_cell_id = 0;
  std::int32_t other_portal_id = 0;
  // Which side of the plane the other cell lies on.
  bool side_flag = false;
  bool flag_one = false;
};

inline constexpr std::uint32_t kOutsideCellId = 0xFFFFFFFF;

struct CellStaticObject {
  DataId id;
  Frame frame;
};

// An interior cell.
struct EnvCellGeometry {
  std::vector<CellPortal> portals;
  std::vector<Polygon> polygons;
  // Full cell ids.
  std::vector<std::uint32_t> visible_cells;
  std::vector<CellStaticObject> static_objects;
  SharedBspTree physics_bsp;
  SharedBspTree cell_bsp;
  std::uint32_t cell_id = 0;
  // The cell's rotation and origin relative to its landblock.
  Frame frame;
  // The cell can be left to the outdoors.
  bool seen_outside = false;
};

struct BuildingGeometry {
  std::vector<PhysicsPart> parts;
};

}  // namespace ostrel::physics
