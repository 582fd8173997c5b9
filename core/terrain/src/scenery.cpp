#include "grid.hpp"

#include <ostrel/primitives/math.hpp>
#include <ostrel/terrain/scenery.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace ostrel::terrain {

namespace {

// The salts of the per-object draws.
constexpr std::uint32_t kFrequencySalt = 23399;
constexpr std::uint32_t kDisplaceXSalt = 45773;
constexpr std::uint32_t kDisplaceYSalt = 72719;
constexpr std::uint32_t kHeadingSalt = 63127;
constexpr std::uint32_t kScaleSalt = 32593;

// Below this a normal is taken as level, and a facet as too steep to stand on.
constexpr float kLevel = 0.0002F;
// The placements a block with scenery usually has: the list starts with room for them.
constexpr std::size_t kExpectedPlacements = 32;

// A hash as a fraction of 2³², rounded to single precision.
float fraction(std::uint32_t h) {
  return static_cast<float>(h) * 0x1p-32F;
}

std::uint32_t cell_coordinate(float v) {
  return static_cast<std::uint32_t>(std::clamp(detail::floor_or_zero(v / kCellLength), 0, 7));
}

// cell_coordinate of a coordinate in [0, 192): there the quotient is not negative, so that
// cutting it to a whole number is its floor.
std::uint32_t cell_in_block(float v) {
  return std::min(static_cast<std::uint32_t>(v / kCellLength), 7U);
}

std::size_t scene_choice(std::uint32_t x, std::uint32_t y, std::size_t n) {
  if (n == 1) {
    return 0;
  }
  const std::uint32_t h = y * (x * 0x2A7F2B89U + 0x6C1AC587U) - x * 0x421BE3BDU + 0x7F8CDA01U;
  const float scaled = std::floor(fraction(h) * static_cast<float>(n));
  if (!(scaled >= 0.0F && scaled < static_cast<float>(n))) {
    return n;
  }
  return static_cast<std::size_t>(scaled);
}

// The per-corner draws: rand(salt) for the object at index k of the scene.
struct CornerDraws {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  float quadrant = 0.0F;

  CornerDraws(std::uint32_t x, std::uint32_t y)
      : a(x * 0xAEEE4011U * y + 0x8F76D049U),
        b(y * 0x6C1AC587U - x * 0x421BE3BDU),
        quadrant(fraction(x * (y * 0x9084269BU - 0x421BE3BDU) + y * 0x6C1AC587U + 0xE8031203U)) {}

  float rand(std::uint32_t salt, std::uint32_t k) const { return fraction((salt + k) * a + b); }
};

// The displacement turned by the corner's quadrant draw.
std::pair<float, float> turn(float quadrant, float dx, float dy) {
  if (quadrant < 0.25F) {
    return {dx, dy};
  }
  if (quadrant < 0.5F) {
    return {-dy, dx};
  }
  if (quadrant < 0.75F) {
    return {-dx, -dy};
  }
  return {dy, -dx};
}

std::uint8_t corner_roads(const assets::CellLandblock& landblock, std::uint32_t cx,
                          std::uint32_t cy) {
  auto road = [&](std::uint32_t x, std::uint32_t y) {
    return road_of(landblock.terrain[x * kCornersPerSide + y]) != 0;
  };
  std::uint8_t roads = 0;
  roads |= road(cx, cy) ? kRoadSw : 0;
  roads |= road(cx + 1, cy) ? kRoadSe : 0;
  roads |= road(cx + 1, cy + 1) ? kRoadNe : 0;
  roads |= road(cx, cy + 1) ? kRoadNw : 0;
  return roads;
}

bool fits(const Vec3& centre, float radius) {
  return radius <= centre.x && radius <= centre.y && centre.x < kBlockLength - radius &&
         centre.y < kBlockLength - radius;
}

bool sphere_fits(const Sphere& sphere, const Frame& frame) {
  return fits(primitives::localtoglobal(frame, sphere.center), sphere.radius);
}

// Whether the sphere cannot fit at the origin however the frame turns it: a turned centre
// stays within its distance from the origin (with room to spare for the rounding and for a
// rotation a little off unit length), and some side of the block, checked as `fits` checks
// it, lies farther than that from the unturned spot.
bool never_fits(const Sphere& sphere, const Vec3& origin) {
  const Vec3& c = sphere.center;
  const double squared = static_cast<double>(c.x) * c.x + static_cast<double>(c.y) * c.y +
                         static_cast<double>(c.z) * c.z;
  const double r = sphere.radius;
  const double far = kBlockLength - sphere.radius;
  const double beyond =
      std::max(std::max(r - origin.x, r - origin.y), std::max(origin.x - far, origin.y - far));
  const double room = beyond - 0.01;
  return room > 0.0 && room * room > 1.0201 * squared;
}

// Whether within_block fails for the frame's origin under any rotation near unit length,
// which is what a turned frame gets: the turn's own rotation, or the frame's first one when
// the turn cannot be stored.
bool never_within_block(const WithinBlockShape& shape, const Frame& frame) {
  const primitives::Quat& q = frame.rotation;
  const double length = static_cast<double>(q.w) * q.w + static_cast<double>(q.x) * q.x +
                        static_cast<double>(q.y) * q.y + static_cast<double>(q.z) * q.z;
  if (!(std::fabs(length - 1.0) <= 0.001)) {
    return false;
  }
  if (shape.bounding_first) {
    return never_fits(shape.bounding, frame.origin);
  }
  if (!shape.spheres.empty()) {
    return std::any_of(shape.spheres.begin(), shape.spheres.end(),
                       [&](const Sphere& sphere) { return never_fits(sphere, frame.origin); });
  }
  if (shape.has_bounding) {
    return never_fits(shape.bounding, frame.origin);
  }
  return false;
}

// The scale between the object's bounds, drawn on a geometric scale; none when the draw
// cannot give a finite positive scale (a minimum of 0 or below that differs from the
// maximum).
std::optional<float> scale_of(const assets::ObjectDesc& desc, float draw) {
  if (desc.min_scale == desc.max_scale) {
    return desc.max_scale;
  }
  if (!(desc.min_scale > 0.0F)) {
    return std::nullopt;
  }
  const float scale =
      desc.min_scale * primitives::math::powf(desc.max_scale / desc.min_scale, draw);
  if (!std::isfinite(scale) || !(scale > 0.0F)) {
    return std::nullopt;
  }
  return scale;
}

}  // namespace

bool clear_of_road(std::uint8_t roads, float lx, float ly) {
  switch (roads & 0xF) {
    case 0:
      return true;
    case kRoadNw:
      return ly - lx <= 19.0F;
    case kRoadNe:
      return lx + ly <= 43.0F;
    case kRoadNe | kRoadNw:
      return ly <= 19.0F;
    case kRoadSe:
      return ly - lx >= -19.0F;
    case kRoadSe | kRoadNw:
      return std::fabs(lx + ly - 24.0F) >= 5.0F;
    case kRoadSe | kRoadNe:
      return lx <= 19.0F;
    case kRoadSe | kRoadNe | kRoadNw:
      return lx <= 19.0F && ly <= 19.0F;
    case kRoadSw:
      return lx + ly >= 5.0F;
    case kRoadSw | kRoadNw:
      return lx >= 5.0F;
    case kRoadSw | kRoadNe:
      return std::fabs(lx - ly) >= 5.0F;
    case kRoadSw | kRoadNe | kRoadNw:
      return lx >= 5.0F && ly <= 19.0F;
    case kRoadSw | kRoadSe:
      return ly >= 5.0F;
    case kRoadSw | kRoadSe | kRoadNw:
      return lx >= 5.0F && ly >= 5.0F;
    case kRoadSw | kRoadSe | kRoadNe:
      return lx <= 19.0F && ly >= 5.0F;
    default:  // every corner
      return false;
  }
}

std::uint16_t outside_cell_index(float x, float y) {
  return static_cast<std::uint16_t>(8 * cell_coordinate(x) + cell_coordinate(y) + 1);
}

const LandPolygon* find_terrain_poly(const LandblockMesh& mesh, std::uint16_t cell, float x,
                                     float y) {
  if (cell < 1 || cell > kCells) {
    return nullptr;
  }
  const std::uint32_t c = cell - 1U;
  const std::size_t first = 2 * (static_cast<std::size_t>(c / 8) * mesh.cells_per_side + c % 8);
  if (first + 1 >= mesh.polygons.size()) {
    return nullptr;
  }
  auto holds = [&](const LandPolygon& polygon) {
    const auto& v = polygon.vertices;
    for (const std::uint32_t index : v) {
      if (index >= mesh.vertices.size()) {
        return false;
      }
    }
    // The edges in reverse vertex order: 0 to 2, 2 to 1, 1 to 0.
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 3> edges{
        {{v[0], v[2]}, {v[2], v[1]}, {v[1], v[0]}}};
    for (const auto& [from, to] : edges) {
      const Vec3& a = mesh.vertices[from];
      const Vec3& b = mesh.vertices[to];
      if (!((x - b.x) * (a.y - b.y) + (y - b.y) * (b.x - a.x) <= 0.0F)) {
        return false;
      }
    }
    return true;
  };
  if (holds(mesh.polygons[first])) {
    return &mesh.polygons[first];
  }
  if (holds(mesh.polygons[first + 1])) {
    return &mesh.polygons[first + 1];
  }
  return nullptr;
}

bool within_block(const WithinBlockShape& shape, const Frame& frame) {
  if (shape.bounding_first) {
    return sphere_fits(shape.bounding, frame);
  }
  if (!shape.spheres.empty()) {
    for (const Sphere& sphere : shape.spheres) {
      if (!sphere_fits(sphere, frame)) {
        return false;
      }
    }
    return true;
  }
  if (shape.has_bounding) {
    return sphere_fits(shape.bounding, frame);
  }
  const Vec3& o = frame.origin;
  return o.x >= 0.0F && o.x < kBlockLength && o.y >= 0.0F && o.y < kBlockLength;
}

std::vector<PlacedScenery> generate_scenery(const assets::CellLandblock& landblock,
                                            const LandblockMesh& mesh, const assets::Region& region,
                                            std::uint32_t block_x, std::uint32_t block_y,
                                            const SceneryLookups& lookups) {
  std::vector<PlacedScenery> placed;
  if (mesh.cells_per_side != kCellsPerBlock || !region.scene_info) {
    return placed;
  }
  const auto& scene_descs = *region.scene_info;
  for (std::uint32_t i = 0; i < kCornersPerSide; ++i) {
    for (std::uint32_t j = 0; j < kCornersPerSide; ++j) {
      const std::uint16_t word = landblock.terrain[i * kCornersPerSide + j];
      const std::uint32_t type = terrain_type_of(word);
      const std::uint32_t scene_type = scene_type_of(word);
      if (type >= region.terrain_types.size()) {
        continue;
      }
      const auto& scene_types = region.terrain_types[type].scene_types;
      if (scene_type >= scene_types.size()) {
        continue;
      }
      const std::int32_t desc_index = scene_types[scene_type];
      if (desc_index < 0 || static_cast<std::size_t>(desc_index) >= scene_descs.size()) {
        continue;
      }
      const auto& scenes = scene_descs[static_cast<std::size_t>(desc_index)].scenes;
      if (scenes.empty()) {
        continue;
      }
      const std::uint32_t x_global = block_x * kCellsPerBlock + i;
      const std::uint32_t y_global = block_y * kCellsPerBlock + j;
      const std::size_t choice = scene_choice(x_global, y_global, scenes.size());
      if (choice >= scenes.size()) {
        continue;
      }
      const std::shared_ptr<const assets::Scene> scene = lookups.scene(scenes[choice]);
      if (!scene) {
        continue;
      }
      const CornerDraws draws(x_global, y_global);
      for (std::uint32_t k = 0; k < scene->objects.size(); ++k) {
        const assets::ObjectDesc& desc = scene->objects[k];
        if (!(draws.rand(kFrequencySalt, k) < desc.freq) || desc.weenie_obj != 0) {
          continue;
        }
        float dx = desc.base_loc.origin.x;
        float dy = desc.base_loc.origin.y;
        if (desc.displace_x > 0.0F) {
          dx += draws.rand(kDisplaceXSalt, k) * desc.displace_x;
        }
        if (desc.displace_y > 0.0F) {
          dy += draws.rand(kDisplaceYSalt, k) * desc.displace_y;
        }
        const auto [ox, oy] = turn(draws.quadrant, dx, dy);
        const float x = kCellLength * static_cast<float>(i) + ox;
        const float y = kCellLength * static_cast<float>(j) + oy;
        if (!(x >= 0.0F && x < kBlockLength && y >= 0.0F && y < kBlockLength)) {
          continue;
        }
        const std::uint32_t cx = cell_in_block(x);
        const std::uint32_t cy = cell_in_block(y);
        const float lx = x - kCellLength * static_cast<float>(cx);
        const float ly = y - kCellLength * static_cast<float>(cy);
        if (!clear_of_road(corner_roads(landblock, cx, cy), lx, ly)) {
          continue;
        }
        // outside_cell_index(x, y), from the cell already found.
        const auto cell = static_cast<std::uint16_t>(8 * cx + cy + 1);
        if (lookups.building(cell)) {
          continue;
        }
        const LandPolygon* polygon = find_terrain_poly(mesh, cell, x, y);
        if (polygon == nullptr) {
          continue;
        }
        const Vec3& n = polygon->plane.normal;
        if (!(desc.min_slope <= n.z && n.z <= desc.max_slope) || !(std::fabs(n.z) > kLevel)) {
          continue;
        }
        const double z =
            -((static_cast<double>(x) * n.x + static_cast<double>(y) * n.y) + polygon->plane.d) /
            n.z;
        Frame frame = desc.base_loc;
        frame.origin = Vec3{x, y, static_cast<float>(z)};
        // The shape is looked up before the heading is worked out, so that an object with no
        // shape, or one that cannot fit whatever its heading, costs no trigonometry.
        const std::shared_ptr<const WithinBlockShape> shape = lookups.shape(desc.obj_id);
        const bool turned = desc.align != 0 || desc.max_rot > 0.0F;
        if (!shape || (turned && never_within_block(*shape, frame))) {
          continue;
        }
        if (desc.align != 0) {
          const float h = std::sqrt(n.x * n.x + n.y * n.y);
          float heading = 0.0F;
          if (!(h < kLevel)) {
            heading = primitives::vector_get_heading(Vec3{-n.x / h, -n.y / h, 0.0F});
          }
          primitives::set_heading(frame, heading);
        } else if (desc.max_rot > 0.0F) {
          primitives::set_heading(frame, draws.rand(kHeadingSalt, k) * desc.max_rot);
        }
        if (!within_block(*shape, frame)) {
          continue;
        }
        const auto scale = scale_of(desc, draws.rand(kScaleSalt, k));
        if (!scale) {
          continue;
        }
        if (placed.empty()) {
          // Room for a block's usual scenery at once, rather than growing to it.
          placed.reserve(kExpectedPlacements);
        }
        placed.push_back(PlacedScenery{i * kCornersPerSide + j, desc.obj_id, frame, *scale,
                                       (block_x << 24) | ((block_y & 0xFFU) << 16) | cell});
      }
    }
  }
  return placed;
}

}  // namespace ostrel::terrain
