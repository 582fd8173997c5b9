#include <ostrel/physics/land.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::physics {

std::string PhysicsError::message() const {
  switch (kind) {
    case Kind::WrongCellsPerSide:
      return fmt::format("landblock 0x{:04X} has {} cells per side, not 8", landblock, found);
    case Kind::WrongInputLength:
      return fmt::format("landblock 0x{:04X} came with {} values where more were needed", landblock,
                         found);
  }
  return "physics error";
}

void write_form(std::string& out, const PhysicsError& error) {
  const char* kind = error.kind == PhysicsError::Kind::WrongCellsPerSide ? "WrongCellsPerSide"
                                                                         : "WrongInputLength";
  primitives::RecordForm(out, "PhysicsError")
      .field("kind", kind)
      .field("landblock", error.landblock)
      .field("found", error.found)
      .end();
}

namespace landdefs {

namespace {

// floor(v) as a 32-bit integer; a value that does not fit counts as the most negative one.
std::int64_t floor_to_i32(double v) {
  const double f = std::floor(v);
  if (!(f >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
        f <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int64_t>(f);
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> gid_to_lcoord(CellId cell) {
  const std::uint32_t low = cell.value & 0xFFFF;
  const std::uint32_t bx = cell.value >> 24;
  const std::uint32_t by = (cell.value >> 16) & 0xFF;
  if (!is_landcell_index(low) || by == 0xFF || bx > 254) {
    return std::nullopt;
  }
  const std::uint32_t x = bx * 8 + ((low - 1) >> 3);
  const std::uint32_t y = by * 8 + ((low - 1) & 7);
  if (x >= kLandcellsPerSide) {
    return std::nullopt;
  }
  return std::pair{x, y};
}

bool adjust_to_outside(CellId& cell, float& x, float& y) {
  const std::uint32_t low = cell.value & 0xFFFF;
  if (low == 0 || (low >= 65 && low <= 0xFF) || low == 0xFFFE) {
    cell = CellId{0};
    return false;
  }
  if (std::fabs(x) < kEpsilon) {
    x = 0.0F;
  }
  if (std::fabs(y) < kEpsilon) {
    y = 0.0F;
  }
  const std::int64_t gx = floor_to_i32(static_cast<double>(x) / 24.0);
  const std::int64_t gy = floor_to_i32(static_cast<double>(y) / 24.0);
  const std::int64_t global_x = static_cast<std::int64_t>(cell.value >> 24) * 8 + gx;
  const std::int64_t global_y = static_cast<std::int64_t>((cell.value >> 16) & 0xFF) * 8 + gy;
  if (global_x < 0 || global_x >= kLandcellsPerSide || global_y < 0 ||
      global_y >= kLandcellsPerSide) {
    cell = CellId{0};
    return false;
  }
  cell = landcell_at(static_cast<std::uint32_t>(global_x), static_cast<std::uint32_t>(global_y));
  x = x - static_cast<float>(std::floor(static_cast<double>(x) / 192.0)) * 192.0F;
  y = y - static_cast<float>(std::floor(static_cast<double>(y) / 192.0)) * 192.0F;
  return true;
}

CellId get_outside_cell_id(CellId cell, const Vec3& point) {
  float x = point.x;
  float y = point.y;
  if (!adjust_to_outside(cell, x, y)) {
    return CellId{0};
  }
  return cell;
}

std::optional<std::array<float, 256>> validate_height_table(std::span<const float> heights) {
  if (heights.size() < 256) {
    return std::nullopt;
  }
  std::array<float, 256> table{};
  for (std::size_t i = 0; i < 256; ++i) {
    if (!(heights[i] >= 0.0F && heights[i] <= 800.0F)) {
      return std::nullopt;
    }
    table[i] = heights[i];
  }
  return table;
}

}  // namespace landdefs

namespace {

// Two doubles worked on at once, and two singles.
using Lanes = double __attribute__((vector_size(16)));
using SingleLanes = float __attribute__((vector_size(8)));

// Each lane rounded to single precision and widened back.
inline Lanes through_single(Lanes v) {
  return __builtin_convertvector(__builtin_convertvector(v, SingleLanes), Lanes);
}

inline Lanes square_roots(Lanes v) {
#if defined(__SSE2__)
  // Both roots in one instruction, each correctly rounded as std::sqrt's.
  return __builtin_ia32_sqrtpd(v);
#else
  return Lanes{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

// The planes of two triangles, each exactly as `make_plane_in` makes it: every step of the one
// polygon's chain of products, roots and divisions runs beside the same step of the other's.
void triangle_planes(const std::array<Vec3, 3>& first, const std::array<Vec3, 3>& second,
                     Polygon& first_polygon, Polygon& second_polygon) {
  auto lanes = [&](std::size_t n, float Vec3::* coordinate) {
    return Lanes{static_cast<double>(first[n].*coordinate),
                 static_cast<double>(second[n].*coordinate)};
  };
  const Lanes p0x = lanes(0, &Vec3::x);
  const Lanes p0y = lanes(0, &Vec3::y);
  const Lanes p0z = lanes(0, &Vec3::z);
  const Lanes p1z = lanes(1, &Vec3::z);
  const Lanes p2x = lanes(2, &Vec3::x);
  const Lanes p2y = lanes(2, &Vec3::y);
  const Lanes p2z = lanes(2, &Vec3::z);
  // The first edge's x and y differences are taken in single precision.
  const Lanes ax{static_cast<double>(first[1].x - first[0].x),
                 static_cast<double>(second[1].x - second[0].x)};
  const Lanes ay{static_cast<double>(first[1].y - first[0].y),
                 static_cast<double>(second[1].y - second[0].y)};
  const Lanes az = p1z - p0z;
  const Lanes bx = p2x - p0x;
  const Lanes by = p2y - p0y;
  const Lanes bz = p2z - p0z;
  const Lanes cx = ay * bz - az * by;
  const Lanes cy = az * bx - ax * bz;
  const Lanes cz = ax * by - ay * bx;
  const Lanes zero{0.0, 0.0};
  const Lanes sum_x = zero + through_single(cx);
  const Lanes sum_y = zero + through_single(cy);
  const Lanes z = through_single(zero + cz);
  const Lanes length = square_roots((z * z + sum_y * sum_y) + sum_x * sum_x);
  const Lanes k = Lanes{1.0, 1.0} / length;
  const Lanes k_single = through_single(k);
  const Lanes nx = through_single(sum_x * k);
  const Lanes ny = through_single(sum_y * k_single);
  const Lanes nz = through_single(z * k_single);
  const Lanes p1x = lanes(1, &Vec3::x);
  const Lanes p1y = lanes(1, &Vec3::y);
  Lanes sum_d = zero;
  sum_d += (nx * p0x + ny * p0y) + nz * p0z;
  sum_d += (nx * p1x + ny * p1y) + nz * p1z;
  sum_d += (nx * p2x + ny * p2y) + nz * p2z;
  const Lanes d = -sum_d / Lanes{3.0, 3.0};
  const std::array<Polygon*, 2> polygons{&first_polygon, &second_polygon};
  for (std::size_t lane = 0; lane < 2; ++lane) {
    Polygon& polygon = *polygons[lane];
    polygon.plane = Plane{};
    polygon.usable = false;
    if (!(length[lane] > 0.0) || !std::isfinite(length[lane])) {
      continue;
    }
    const Plane plane{Vec3{static_cast<float>(nx[lane]), static_cast<float>(ny[lane]),
                           static_cast<float>(nz[lane])},
                      static_cast<float>(d[lane])};
    if (std::isfinite(plane.normal.x) && std::isfinite(plane.normal.y) &&
        std::isfinite(plane.normal.z) && std::isfinite(plane.d)) {
      polygon.plane = plane;
      polygon.usable = true;
    }
  }
}

}  // namespace

std::expected<LandblockCollision, PhysicsError> LandblockCollision::build(
    std::uint16_t landblock, std::span<const std::uint8_t> heights,
    std::span<const std::uint16_t> terrain, bool has_info, std::uint32_t cells_per_side,
    std::span<const float> height_table) {
  if (cells_per_side != 8) {
    return std::unexpected(
        PhysicsError{PhysicsError::Kind::WrongCellsPerSide, landblock, cells_per_side});
  }
  for (const std::size_t length : {heights.size(), terrain.size()}) {
    if (length < kVertices) {
      return std::unexpected(PhysicsError{PhysicsError::Kind::WrongInputLength, landblock,
                                          static_cast<std::uint32_t>(length)});
    }
  }
  if (height_table.size() < 256) {
    return std::unexpected(PhysicsError{PhysicsError::Kind::WrongInputLength, landblock,
                                        static_cast<std::uint32_t>(height_table.size())});
  }
  LandblockCollision land;
  land.block = landblock;
  land.has_info = has_info;
  std::copy_n(heights.begin(), kVertices, land.heights.begin());
  std::copy_n(terrain.begin(), kVertices, land.terrain.begin());
  std::uint8_t highest = 0;
  std::uint8_t lowest = 0xFF;
  for (std::uint32_t i = 0; i < 9; ++i) {
    for (std::uint32_t k = 0; k < 9; ++k) {
      const std::uint8_t h = land.heights[i * 9 + k];
      highest = std::max(highest, h);
      lowest = std::min(lowest, h);
      land.vertices[i * 9 + k] =
          Vec3{24.0F * static_cast<float>(i), 24.0F * static_cast<float>(k), height_table[h]};
    }
  }
  const std::uint32_t bx = landblock >> 8;
  const std::uint32_t by = landblock & 0xFF;
  bool any_water = false;
  bool all_water = true;
  // The triangles' corners first, then their planes two at a time with nothing else between
  // them, then the polygons.
  std::array<std::array<Vec3, 3>, 2 * kCells> triangles;
  for (std::uint32_t i = 0; i < 8; ++i) {
    for (std::uint32_t k = 0; k < 8; ++k) {
      const std::uint32_t x = bx * 8 + i;
      const std::uint32_t y = by * 8 + k;
      const std::uint32_t s = (x * 214614067u + 1813693831u) * y - x * 1109124029u - 1369149221u;
      const bool cut = (s & 0x80000000u) != 0;
      const std::uint32_t cell = i * 8 + k;
      land.split[cell] = cut ? 1 : 0;
      auto vertex = [&](std::uint32_t a, std::uint32_t b) { return land.vertices[a * 9 + b]; };
      if (cut) {
        triangles[2 * cell] = {vertex(i, k), vertex(i + 1, k), vertex(i + 1, k + 1)};
        triangles[2 * cell + 1] = {vertex(i, k), vertex(i + 1, k + 1), vertex(i, k + 1)};
      } else {
        triangles[2 * cell] = {vertex(i, k), vertex(i + 1, k), vertex(i, k + 1)};
        triangles[2 * cell + 1] = {vertex(i + 1, k + 1), vertex(i, k + 1), vertex(i + 1, k)};
      }
      int wet = 0;
      for (const auto& [a, b] : {std::pair{i, k}, {i + 1, k}, {i, k + 1}, {i + 1, k + 1}}) {
        wet += is_water_terrain(land.terrain[a * 9 + b]) ? 1 : 0;
      }
      land.water[cell] = wet == 4 ? 2 : (wet > 0 ? 1 : 0);
      any_water = any_water || wet > 0;
      all_water = all_water && wet == 4;
    }
  }
  land.polygons.resize(2 * kCells);
  std::vector<Polygon>& made = land.polygons;
  for (std::size_t t = 0; t + 1 < triangles.size(); t += 2) {
    triangle_planes(triangles[t], triangles[t + 1], made[t], made[t + 1]);
  }
  // Each triangle's corners stay in place in its polygon.
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    made[t].vertices.assign(triangles[t].begin(), triangles[t].end());
    land.raised[t] = std::any_of(triangles[t].begin(), triangles[t].end(),
                                 [](const Vec3& v) { return v.z != 0.0F; });
  }
  land.block_water = all_water ? 2 : (any_water ? 1 : 0);
  land.top = height_table[highest] + 200.0F;
  land.bottom = height_table[lowest] - 1.0F;
  return land;
}

namespace {

// Not strictly outside any edge, edges in vertex order, by the 2-D cross product.
bool triangle_holds(const Polygon& polygon, const Vec3& p) {
  const auto& v = polygon.vertices;
  if (v.empty()) {
    return true;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Vec3& a = v[i];
    const Vec3& b = v[(i + 1) % v.size()];
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0.0F) {
      return false;
    }
  }
  return true;
}

}  // namespace

const Polygon* LandblockCollision::find_terrain_poly(CellId cell, const Vec3& point) const {
  const std::uint32_t index = cell.value & 0xFFFF;
  if (!landdefs::is_landcell_index(index)) {
    return nullptr;
  }
  const std::uint32_t cx = (index - 1) >> 3;
  const std::uint32_t cy = (index - 1) & 7;
  const std::size_t first = 2 * (cy + cx * 8);
  if (first + 1 >= polygons.size()) {
    return nullptr;
  }
  if (triangle_holds(polygons[first], point)) {
    return &polygons[first];
  }
  if (triangle_holds(polygons[first + 1], point)) {
    return &polygons[first + 1];
  }
  return nullptr;
}

float LandblockCollision::get_water_depth(CellId cell, const Vec3& point) const {
  const std::uint32_t index = cell.value & 0xFFFF;
  if (!landdefs::is_landcell_index(index)) {
    return 0.0F;
  }
  const std::uint32_t cx = (index - 1) >> 3;
  const std::uint32_t cy = (index - 1) & 7;
  const std::uint8_t w = water[cx * 8 + cy];
  if (w == 0) {
    return 0.0F;
  }
  if (w >= 2) {
    return 0.9F;
  }
  if ((cell.value >> 24) == 0xFF || ((cell.value >> 16) & 0xFF) == 0xFF) {
    return 0.0F;
  }
  const float centre_x = static_cast<float>(cx) * 24.0F + 12.0F;
  const float centre_y = static_cast<float>(cy) * 24.0F + 12.0F;
  const std::uint32_t vx = point.x <= centre_x ? cx : cx + 1;
  const std::uint32_t vy = point.y <= centre_y ? cy : cy + 1;
  return is_water_terrain(terrain[vx * 9 + vy]) ? 0.45F : 0.1F;
}

std::optional<PhysicsPart> SetupGeometry::placed_part(std::size_t index, const Position& position,
                                                      float scale) const {
  return placed_part_posed(index, position, std::nullopt, scale);
}

std::optional<PhysicsPart> SetupGeometry::placed_part_posed(
    std::size_t index, const Position& position, std::optional<std::span<const Frame>> part_frames,
    float scale) const {
  if (index >= parts.size()) {
    return std::nullopt;
  }
  const SetupPart& part = parts[index];
  Frame local = part.placement_frame;
  if (part_frames && index < part_frames->size()) {
    local = (*part_frames)[index];
  }
  local.origin = local.origin * scale;
  PhysicsPart placed;
  placed.first_degrade_mode = part.first_degrade_mode;
  placed.cell = position.cell;
  placed.frame = primitives::combine(position.frame, local);
  placed.physics_bsp = part.physics_bsp;
  placed.bound_box = part.bound_box;
  placed.drawing_sphere = part.drawing_sphere;
  placed.scale = scale * part.default_scale.z;
  return placed;
}

std::span<const Sphere> SetupGeometry::path_spheres() const {
  return std::span<const Sphere>(spheres).first(std::min<std::size_t>(spheres.size(), 2));
}

bool SetupGeometry::caches_physics_bsp() const {
  return std::any_of(parts.begin(), parts.end(),
                     [](const SetupPart& p) { return p.physics_bsp != nullptr; });
}

}  // namespace ostrel::physics
