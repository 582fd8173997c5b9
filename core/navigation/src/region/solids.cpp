#include <ostrel/navigation/solids.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::navigation {

namespace {

Vec3 cross(const Vec3& a, const Vec3& b) {
  return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float segment_dist_sq(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec3 e = b - a;
  const float ee = dot(e, e);
  float t = 0.0F;
  if (ee > 0.0F) {
    t = std::clamp(dot(p - a, e) / ee, 0.0F, 1.0F);
  }
  const Vec3 to = p - (a + e * t);
  return dot(to, to);
}

float poly_dist_sq(const Poly& poly, const Vec3& p) {
  const float s = dot(poly.normal, p) + poly.d;
  const Vec3 q = p - poly.normal * s;
  const auto& v = poly.vertices;
  bool inside = true;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Vec3& a = v[i];
    const Vec3& b = v[(i + 1) % v.size()];
    if (!(dot(cross(b - a, q - a), poly.normal) >= 0.0F)) {
      inside = false;
      break;
    }
  }
  if (inside) {
    return s * s;
  }
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < v.size(); ++i) {
    best = std::min(best, segment_dist_sq(p, v[i], v[(i + 1) % v.size()]));
  }
  return best;
}

struct Extent {
  float min_x, min_y, max_x, max_y;
};

Extent horizontal_extent(const Shape& shape) {
  if (const auto* poly = std::get_if<Poly>(&shape.form)) {
    return {poly->min.x, poly->min.y, poly->max.x, poly->max.y};
  }
  if (const auto* sphere = std::get_if<Sphere>(&shape.form)) {
    return {sphere->centre.x - sphere->radius, sphere->centre.y - sphere->radius,
            sphere->centre.x + sphere->radius, sphere->centre.y + sphere->radius};
  }
  const auto& cyl = std::get<Cylinder>(shape.form);
  return {cyl.base.x - cyl.radius, cyl.base.y - cyl.radius, cyl.base.x + cyl.radius,
          cyl.base.y + cyl.radius};
}

}  // namespace

std::optional<Poly> Poly::make(std::vector<Vec3> vertices) {
  if (vertices.size() < 3) {
    return std::nullopt;
  }
  Vec3 n;
  const Vec3 v0 = vertices[0];
  for (std::size_t i = 1; i + 1 < vertices.size(); ++i) {
    n = n + cross(vertices[i] - v0, vertices[i + 1] - v0);
  }
  const float len = primitives::length(n);
  // A NaN or infinite length gives no usable plane either.
  if (!(len >= 1e-8F) || !std::isfinite(len)) {
    return std::nullopt;
  }
  Poly poly;
  poly.normal = Vec3{n.x / len, n.y / len, n.z / len};
  float sum = 0.0F;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  poly.min = Vec3{kInf, kInf, kInf};
  poly.max = Vec3{-kInf, -kInf, -kInf};
  for (const Vec3& v : vertices) {
    sum += dot(poly.normal, v);
    // Comparisons with a NaN are false, so a NaN coordinate is passed over.
    if (v.x < poly.min.x)
      poly.min.x = v.x;
    if (v.y < poly.min.y)
      poly.min.y = v.y;
    if (v.z < poly.min.z)
      poly.min.z = v.z;
    if (v.x > poly.max.x)
      poly.max.x = v.x;
    if (v.y > poly.max.y)
      poly.max.y = v.y;
    if (v.z > poly.max.z)
      poly.max.z = v.z;
  }
  poly.d = -sum / static_cast<float>(vertices.size());
  poly.vertices = std::move(vertices);
  return poly;
}

float Shape::dist_sq(const Vec3& p) const {
  if (const auto* poly = std::get_if<Poly>(&form)) {
    return poly_dist_sq(*poly, p);
  }
  if (const auto* sphere = std::get_if<Sphere>(&form)) {
    const float out = std::max(primitives::length(p - sphere->centre) - sphere->radius, 0.0F);
    return out * out;
  }
  const auto& cyl = std::get<Cylinder>(form);
  const float dx = p.x - cyl.base.x;
  const float dy = p.y - cyl.base.y;
  const float h = std::sqrt(dx * dx + dy * dy) - cyl.radius;
  const float v = std::max(cyl.base.z - p.z, p.z - (cyl.base.z + cyl.height));
  const float hh = std::max(h, 0.0F);
  const float vv = std::max(v, 0.0F);
  return hh * hh + vv * vv;
}

std::pair<float, float> Shape::vertical_extent() const {
  if (const auto* poly = std::get_if<Poly>(&form)) {
    return {poly->min.z, poly->max.z};
  }
  if (const auto* sphere = std::get_if<Sphere>(&form)) {
    return {sphere->centre.z - sphere->radius, sphere->centre.z + sphere->radius};
  }
  const auto& cyl = std::get<Cylinder>(form);
  return {cyl.base.z, cyl.base.z + cyl.height};
}

std::int32_t solid_bucket(float v) {
  return floor_i32(v / SolidIndex::kBucketSize);
}

void SolidIndex::push(Shape shape, Owner owner) {
  const Extent e = horizontal_extent(shape);
  const std::int64_t bx0 = solid_bucket(e.min_x - pad_);
  const std::int64_t bx1 = solid_bucket(e.max_x + pad_);
  const std::int64_t by0 = solid_bucket(e.min_y - pad_);
  const std::int64_t by1 = solid_bucket(e.max_y + pad_);
  const auto index = static_cast<std::uint32_t>(solids_.size());
  if (bx0 <= bx1 && by0 <= by1 && (bx1 - bx0 + 1) <= kMaxBucketsPerShape / (by1 - by0 + 1)) {
    for (std::int64_t bx = bx0; bx <= bx1; ++bx) {
      for (std::int64_t by = by0; by <= by1; ++by) {
        grid_[GridKey{static_cast<std::int32_t>(bx), static_cast<std::int32_t>(by)}].push_back(
            index);
      }
    }
  }
  solids_.push_back(Solid{std::move(shape), owner});
}

std::span<const std::uint32_t> SolidIndex::near(float x, float y) const {
  const auto it = grid_.find(GridKey{solid_bucket(x), solid_bucket(y)});
  if (it == grid_.end()) {
    return {};
  }
  return it->second;
}

bool SolidIndex::clear_of(std::span<const Vec3> points, float clearance, OwnerFilter keep) const {
  if (points.empty()) {
    return true;
  }
  float lowest = points[0].z;
  float highest = points[0].z;
  for (const Vec3& p : points) {
    lowest = std::min(lowest, p.z);
    highest = std::max(highest, p.z);
  }
  const float zlo = lowest - clearance;
  const float zhi = highest + clearance;
  const float limit = clearance * clearance;
  for (const std::uint32_t index : near(points[0].x, points[0].y)) {
    const Solid& solid = solids_[index];
    if (!keep.keeps(solid.owner)) {
      continue;
    }
    const auto [bottom, top] = solid.shape.vertical_extent();
    if (bottom > zhi || top < zlo) {
      continue;
    }
    for (const Vec3& p : points) {
      if (solid.shape.dist_sq(p) < limit) {
        return false;
      }
    }
  }
  return true;
}

std::vector<Shape> cylinders(std::span<const primitives::CylSphere> list, const Frame& frame,
                             float scale) {
  std::vector<Shape> out;
  out.reserve(list.size());
  for (const auto& c : list) {
    out.push_back(Shape{Cylinder{primitives::localtoglobal(frame, c.low_pt * scale),
                                 c.radius * scale, c.height * scale}});
  }
  return out;
}

std::vector<Shape> object_shapes(const physics::SetupGeometry& view, const Frame& frame,
                                 float scale, float floor_limit, std::vector<Poly>* floors) {
  std::vector<Shape> out;
  if (view.caches_physics_bsp()) {
    const primitives::Position placed_at{primitives::CellId{}, frame};
    for (std::size_t i = 0; i < view.parts.size(); ++i) {
      const auto part = view.placed_part(i, placed_at, scale);
      if (!part || !part->physics_bsp || part->physics_bsp->polygons.empty()) {
        continue;
      }
      for (const auto& polygon : part->physics_bsp->polygons) {
        std::vector<Vec3> vertices;
        vertices.reserve(polygon.vertices.size());
        for (const Vec3& v : polygon.vertices) {
          vertices.push_back(primitives::localtoglobal(part->frame, v * part->scale));
        }
        auto poly = Poly::make(std::move(vertices));
        if (!poly) {
          continue;
        }
        if (poly->normal.z < floor_limit) {
          out.push_back(Shape{std::move(*poly)});
        } else if (floors != nullptr) {
          floors->push_back(std::move(*poly));
        }
      }
    }
  } else if (!view.cyl_spheres.empty()) {
    out = cylinders(view.cyl_spheres, frame, scale);
  } else {
    for (const auto& s : view.spheres) {
      out.push_back(
          Shape{Sphere{primitives::localtoglobal(frame, s.center * scale), s.radius * scale}});
    }
  }
  auto added = cylinders(view.added_cyl_spheres, frame, scale);
  out.insert(out.end(), std::make_move_iterator(added.begin()),
             std::make_move_iterator(added.end()));
  return out;
}

}  // namespace ostrel::navigation
