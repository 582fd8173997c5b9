#include <ostrel/physics/geometry.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <algorithm>
#include <cmath>

// Every expression keeps the original client's order of operations; the brackets are
// deliberate. Single precision unless a double is named.

namespace ostrel::physics {

namespace {

using primitives::dot;

Vec3 cross(const Vec3& a, const Vec3& b) {
  return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float signed_distance(const Plane& plane, const Vec3& p) {
  return dot(plane.normal, p) + plane.d;
}

// Calls f(prev, curr) for the edges in the order (P[n-1] -> P[0]), (P[0] -> P[1]), ...; f
// returns true to stop.
template <class F>
void for_each_edge(const Polygon& polygon, F&& f) {
  const auto& v = polygon.vertices;
  const std::size_t n = v.size();
  if (n == 0) {
    return;
  }
  std::size_t prev = n - 1;
  for (std::size_t curr = 0; curr < n; ++curr) {
    if (f(v[prev], v[curr])) {
      return;
    }
    prev = curr;
  }
}

// The depth-first walk's stack: 64 entries on the caller's stack, deeper trees spill into a
// growable array.
template <class T>
class WalkStack {
 public:
  void push(const T& value) {
    if (size_ < inline_.size()) {
      inline_[size_] = value;
    } else {
      spill_.push_back(value);
    }
    ++size_;
  }
  bool empty() const { return size_ == 0; }
  T pop() {
    --size_;
    if (size_ < inline_.size()) {
      return inline_[size_];
    }
    T value = spill_.back();
    spill_.pop_back();
    return value;
  }

 private:
  std::array<T, 64> inline_{};
  std::vector<T> spill_;
  std::size_t size_ = 0;
};

bool touches(const Sphere& node_sphere, const Sphere& sphere) {
  const Vec3 d = sphere.center - node_sphere.center;
  const float reach = sphere.radius + node_sphere.radius;
  return dot(d, d) - reach * reach < kEpsilon;
}

enum class Side { Positive, Negative, Crossing };

Side side_of(const Plane& plane, const Vec3& center, float margin, float& dist) {
  dist = signed_distance(plane, center);
  if (dist >= margin) {
    return Side::Positive;
  }
  if (dist <= -margin) {
    return Side::Negative;
  }
  return Side::Crossing;
}

// The common walk: nodes whose sphere touches the query sphere (read through `sphere_of`
// each time, since some queries move it), split by the node's plane with the margin
// radius - eps, the positive side first. `leaf` gets each entered leaf and returns true to
// stop the walk.
template <class SphereOf, class Leaf>
void walk(const BspTree& tree, SphereOf&& sphere_of, Leaf&& leaf) {
  if (tree.nodes.empty()) {
    return;
  }
  WalkStack<std::uint32_t> stack;
  stack.push(0);
  while (!stack.empty()) {
    const std::uint32_t index = stack.pop();
    if (index >= tree.nodes.size()) {
      continue;
    }
    const BspNode& node = tree.nodes[index];
    const Sphere& sphere = sphere_of();
    if (!touches(node.sphere, sphere)) {
      continue;
    }
    if (node.kind.is_leaf()) {
      if (leaf(node)) {
        return;
      }
      continue;
    }
    float dist = 0.0F;
    switch (side_of(node.splitting_plane, sphere.center, sphere.radius - kEpsilon, dist)) {
      case Side::Positive:
        if (node.pos_child) {
          stack.push(*node.pos_child);
        }
        break;
      case Side::Negative:
        if (node.neg_child) {
          stack.push(*node.neg_child);
        }
        break;
      case Side::Crossing:
        if (node.neg_child) {
          stack.push(*node.neg_child);
        }
        if (node.pos_child) {
          stack.push(*node.pos_child);
        }
        break;
    }
  }
}

// The polygons of a leaf that can be tested: index in range and a usable plane.
template <class F>
bool for_each_leaf_polygon(const BspTree& tree, const BspNode& leaf, F&& f) {
  for (const std::uint32_t p : leaf.in_polys) {
    if (p >= tree.polygons.size() || !tree.polygons[p].usable) {
      continue;
    }
    if (f(tree.polygons[p])) {
      return true;
    }
  }
  return false;
}

// Projects the centre onto the polygon's plane along `up`, a being up . N.
Vec3 project_along(const Polygon& polygon, const Vec3& center, const Vec3& up, float a) {
  const float k = signed_distance(polygon.plane, center) / a;
  return center - up * k;
}

Vec3 along(const Vec3& from, const Vec3& movement, float t) {
  const auto td = static_cast<double>(t);
  return Vec3{
      static_cast<float>(static_cast<double>(from.x) + static_cast<double>(movement.x) * td),
      static_cast<float>(static_cast<double>(from.y) + static_cast<double>(movement.y) * td),
      static_cast<float>(static_cast<double>(from.z) + static_cast<double>(movement.z) * td),
  };
}

BBox bounds_of(const std::array<Vec3, 8>& points) {
  BBox box{points[0], points[0]};
  for (const Vec3& p : points) {
    box.min.x = std::min(box.min.x, p.x);
    box.min.y = std::min(box.min.y, p.y);
    box.min.z = std::min(box.min.z, p.z);
    box.max.x = std::max(box.max.x, p.x);
    box.max.y = std::max(box.max.y, p.y);
    box.max.z = std::max(box.max.z, p.z);
  }
  return box;
}

std::array<Vec3, 8> corners(const Vec3& lo, const Vec3& hi) {
  return {Vec3{lo.x, lo.y, lo.z}, Vec3{hi.x, lo.y, lo.z}, Vec3{lo.x, hi.y, lo.z},
          Vec3{hi.x, hi.y, lo.z}, Vec3{lo.x, lo.y, hi.z}, Vec3{hi.x, lo.y, hi.z},
          Vec3{lo.x, hi.y, hi.z}, Vec3{hi.x, hi.y, hi.z}};
}

}  // namespace

void write_form(std::string& out, const VertexList& vertices) {
  primitives::write_form(out, static_cast<std::vector<Vec3>>(vertices));
}

Polygon Polygon::make(VertexList vertices) {
  Polygon polygon;
  polygon.vertices = std::move(vertices);
  make_plane_in(polygon);
  return polygon;
}

void write_form(std::string& out, const Polygon& polygon) {
  primitives::RecordForm(out, "Polygon")
      .field("vertices", polygon.vertices)
      .field("plane", polygon.plane)
      .field("pos_surface", polygon.pos_surface)
      .field("usable", polygon.usable)
      .end();
}

void make_plane_in(Polygon& polygon) {
  const auto& v = polygon.vertices;
  polygon.plane = Plane{};
  polygon.usable = false;
  const std::size_t n = v.size();
  if (n < 3) {
    return;
  }
  const Vec3& p0 = v[0];
  double sum_x = 0.0;
  double sum_y = 0.0;
  float sum_z = 0.0F;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const Vec3& pi = v[i];
    const Vec3& pj = v[i + 1];
    const auto ax = static_cast<double>(pi.x - p0.x);
    const auto ay = static_cast<double>(pi.y - p0.y);
    const double az = static_cast<double>(pi.z) - static_cast<double>(p0.z);
    const double bx = static_cast<double>(pj.x) - static_cast<double>(p0.x);
    const double by = static_cast<double>(pj.y) - static_cast<double>(p0.y);
    const double bz = static_cast<double>(pj.z) - static_cast<double>(p0.z);
    const double cx = ay * bz - az * by;
    const double cy = az * bx - ax * bz;
    const double cz = ax * by - ay * bx;
    sum_x += static_cast<double>(static_cast<float>(cx));
    sum_y += static_cast<double>(static_cast<float>(cy));
    sum_z = static_cast<float>(static_cast<double>(sum_z) + cz);
  }
  const auto z = static_cast<double>(sum_z);
  const double length = std::sqrt((z * z + sum_y * sum_y) + sum_x * sum_x);
  if (!(length > 0.0) || !std::isfinite(length)) {
    return;
  }
  const double k = 1.0 / length;
  const auto k_single = static_cast<double>(static_cast<float>(k));
  Vec3 normal{static_cast<float>(sum_x * k), static_cast<float>(sum_y * k_single),
              static_cast<float>(z * k_single)};
  double sum_d = 0.0;
  for (const Vec3& p : v) {
    sum_d += (static_cast<double>(normal.x) * p.x + static_cast<double>(normal.y) * p.y) +
             static_cast<double>(normal.z) * p.z;
  }
  const auto d = static_cast<float>(-sum_d / static_cast<double>(n));
  if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z) ||
      !std::isfinite(d)) {
    return;
  }
  polygon.plane = Plane{normal, d};
  polygon.usable = true;
}

std::optional<Vec3> find_crossed_edge(const Polygon& polygon, const Sphere& sphere, const Vec3& up,
                                      float eps) {
  if (!polygon.usable) {
    return std::nullopt;
  }
  const Vec3& n = polygon.plane.normal;
  const float a = dot(n, up);
  if (std::fabs(a) < eps) {
    return std::nullopt;
  }
  const Vec3 p = project_along(polygon, sphere.center, up, a);
  std::optional<Vec3> result;
  for_each_edge(polygon, [&](const Vec3& prev, const Vec3& curr) {
    const Vec3 edge_normal = cross(n, curr - prev);
    if (dot(p - prev, edge_normal) < 0.0F) {
      const float length = primitives::length(edge_normal);
      result = Vec3{edge_normal.x / length, edge_normal.y / length, edge_normal.z / length};
      return true;
    }
    return false;
  });
  return result;
}

bool check_walkable_inner(const Polygon& polygon, const Sphere& sphere, const Vec3& up, bool small,
                          float eps) {
  if (!polygon.usable) {
    return false;
  }
  const Vec3& n = polygon.plane.normal;
  const float a = dot(up, n);
  if (std::fabs(a) < eps) {
    return false;
  }
  const Vec3 p = project_along(polygon, sphere.center, up, a);
  const float r2 = small ? (sphere.radius * sphere.radius) * 0.25F : sphere.radius * sphere.radius;
  bool outside = false;
  std::optional<bool> answer;
  for_each_edge(polygon, [&](const Vec3& prev, const Vec3& curr) {
    const Vec3 e = curr - prev;
    const Vec3 edge_normal = cross(n, e);
    const Vec3 rel = p - prev;
    const float s = dot(rel, edge_normal);
    if (s < 0.0F) {
      if (r2 * dot(edge_normal, edge_normal) < s * s) {
        answer = false;
        return true;
      }
      const float along_edge = dot(rel, e);
      if (along_edge >= 0.0F && along_edge <= dot(e, e)) {
        answer = true;
        return true;
      }
      outside = true;
    }
    if (r2 >= dot(rel, rel)) {
      answer = true;
      return true;
    }
    return false;
  });
  if (answer) {
    return *answer;
  }
  return !outside;
}

bool polygon_hits_sphere_slow_but_sure(const Polygon& polygon, const Sphere& sphere,
                                       Vec3& contact) {
  if (!polygon.usable) {
    return false;
  }
  const Vec3& n = polygon.plane.normal;
  const float r = sphere.radius - kEpsilon;
  const float dist = signed_distance(polygon.plane, sphere.center);
  if (std::fabs(dist) > r) {
    return false;
  }
  contact = sphere.center - n * dist;
  const Vec3 c = contact;
  const float r2 = r * r - dist * dist;
  bool inside = true;
  for_each_edge(polygon, [&](const Vec3& prev, const Vec3& curr) {
    if (dot(c - prev, cross(n, curr - prev)) < 0.0F) {
      inside = false;
      return true;
    }
    return false;
  });
  if (inside) {
    return true;
  }
  bool hit = false;
  for_each_edge(polygon, [&](const Vec3& prev, const Vec3& curr) {
    const Vec3 e = curr - prev;
    const Vec3 edge_normal = cross(n, e);
    const Vec3 rel = c - prev;
    const float s = dot(rel, edge_normal);
    if (s < 0.0F) {
      if (r2 * dot(edge_normal, edge_normal) < s * s) {
        return true;
      }
      const float along_edge = dot(rel, e);
      if (along_edge >= 0.0F && along_edge <= dot(e, e)) {
        hit = true;
        return true;
      }
    }
    if (r2 >= dot(rel, rel)) {
      hit = true;
      return true;
    }
    return false;
  });
  return hit;
}

void write_form(std::string& out, const BspNodeKind& kind) {
  switch (kind.tag) {
    case BspNodeKind::Tag::Node:
      out += "Node";
      return;
    case BspNodeKind::Tag::Portal:
      out += "Portal";
      return;
    case BspNodeKind::Tag::Leaf:
      primitives::RecordForm(out, "Leaf")
          .field("leaf_index", kind.leaf_index)
          .field("solid", kind.solid)
          .end();
      return;
  }
}

void find_walkable(const BspTree& tree, Sphere& sphere, const Polygon*& hit_polygon,
                   const Vec3& movement, const Vec3& up, float& walk_interpolation, bool& changed,
                   float walkable_min_z, float eps) {
  walk(
      tree, [&]() -> const Sphere& { return sphere; },
      [&](const BspNode& leaf) {
        for_each_leaf_polygon(tree, leaf, [&](const Polygon& polygon) {
          Vec3 contact;
          if (!(dot(polygon.plane.normal, up) > walkable_min_z) ||
              !polygon_hits_sphere_slow_but_sure(polygon, sphere, contact)) {
            return false;
          }
          const float dp = dot(polygon.plane.normal, movement);
          const float dist = signed_distance(polygon.plane, sphere.center);
          float t = 0.0F;
          if (std::fabs(dp) <= eps) {
            return false;
          }
          if (dp > eps) {
            t = (-sphere.radius - dist) / dp;
          } else {
            t = (dist - sphere.radius) / dp;
          }
          const float w = walk_interpolation * (1.0F - t);
          if (w < walk_interpolation && w >= -0.5F) {
            sphere.center = sphere.center - movement * t;
            walk_interpolation = w;
            hit_polygon = &polygon;
            changed = true;
          }
          return false;
        });
        return false;
      });
}

bool adjust_to_plane(const BspTree& tree, Sphere& sphere, const Vec3& current_center,
                     const Polygon*& hit_polygon, Vec3& contact, float eps) {
  constexpr int kTries = 15;
  const Vec3 movement = sphere.center - current_center;
  float upper = 1.0F;
  float lower = 0.0F;
  int tries = 0;
  while (true) {
    if (hit_polygon == nullptr) {
      return false;
    }
    const Plane& p = hit_polygon->plane;
    const float dist = signed_distance(p, current_center);
    if (std::fabs(dist) < sphere.radius) {
      lower = 0.0F;
      break;
    }
    const float dp = dot(movement, p.normal);
    float t = 0.0F;
    if (dp != 0.0F && !(std::fabs(dp) < eps)) {
      t = ((dist > 0.0F ? sphere.radius : -sphere.radius) - dist) / dp;
      if (t == 1.0F) {
        lower = 0.0F;
        break;
      }
    }
    sphere.center = along(current_center, movement, t);
    if (!sphere_intersects_poly(tree, sphere, movement, hit_polygon, contact)) {
      lower = t;
      break;
    }
    upper = t;
    ++tries;
    if (tries >= kTries) {
      return false;
    }
  }
  for (int step = 0; step < kTries - tries && !(upper - lower < 0.02F); ++step) {
    const float mid = (lower + upper) / 2.0F;
    sphere.center = along(current_center, movement, mid);
    if (sphere_intersects_poly(tree, sphere, movement, hit_polygon, contact)) {
      upper = mid;
    } else {
      lower = mid;
    }
  }
  sphere.center = along(current_center, movement, lower);
  return true;
}

bool solid_poly_walk(const BspTree& tree, std::uint32_t start_node, const Sphere& sphere,
                     bool& center_solid, const Polygon*& hit_polygon, bool check_center,
                     float margin) {
  // A crossing node walks the side holding the centre first; the other side is kept here and
  // walked (without the centre check) only when the first found no polygon.
  hit_polygon = nullptr;
  WalkStack<std::optional<std::uint32_t>> pending;
  std::optional<std::uint32_t> current = start_node;
  bool check = check_center;
  while (true) {
    // Walk one branch down to its answer.
    bool answer = false;
    while (true) {
      if (!current || *current >= tree.nodes.size()) {
        answer = false;
        break;
      }
      const BspNode& node = tree.nodes[*current];
      if (node.kind.is_leaf()) {
        if (node.in_polys.empty()) {
          answer = false;
          break;
        }
        if (check && node.kind.solid) {
          center_solid = true;
        }
        answer = center_solid;
        if (touches(node.sphere, sphere)) {
          Vec3 contact;
          for_each_leaf_polygon(tree, node, [&](const Polygon& polygon) {
            if (polygon_hits_sphere_slow_but_sure(polygon, sphere, contact)) {
              hit_polygon = &polygon;
              answer = true;
              return true;
            }
            return false;
          });
        }
        break;
      }
      if (!touches(node.sphere, sphere)) {
        answer = false;
        break;
      }
      float dist = 0.0F;
      const Side side = side_of(node.splitting_plane, sphere.center, margin, dist);
      if (side == Side::Positive) {
        current = node.pos_child;
      } else if (side == Side::Negative) {
        current = node.neg_child;
      } else if (dist < 0.0F) {
        pending.push(node.pos_child);
        current = node.neg_child;
      } else {
        pending.push(node.neg_child);
        current = node.pos_child;
      }
    }
    if (pending.empty()) {
      return answer;
    }
    if (hit_polygon != nullptr) {
      return center_solid;
    }
    current = pending.pop();
    check = false;
  }
}

bool hits_walkable_within(const BspTree& tree, const Sphere& sphere, const Vec3& up,
                          float walkable_min_z, float eps) {
  bool found = false;
  walk(
      tree, [&]() -> const Sphere& { return sphere; },
      [&](const BspNode& leaf) {
        found = for_each_leaf_polygon(tree, leaf, [&](const Polygon& polygon) {
          Vec3 contact;
          return dot(polygon.plane.normal, up) > walkable_min_z &&
                 polygon_hits_sphere_slow_but_sure(polygon, sphere, contact) &&
                 check_walkable_inner(polygon, sphere, up, true, eps);
        });
        return found;
      });
  return found;
}

bool point_inside_cell_bsp(const BspTree& tree, const Vec3& point) {
  std::size_t index = 0;
  while (index < tree.nodes.size()) {
    const BspNode& node = tree.nodes[index];
    if (signed_distance(node.splitting_plane, point) < -kEpsilon) {
      return false;
    }
    if (!node.pos_child) {
      return true;
    }
    index = *node.pos_child;
  }
  return true;
}

bool sphere_intersects_poly(const BspTree& tree, const Sphere& sphere, const Vec3& movement,
                            const Polygon*& hit_polygon, Vec3& contact) {
  bool found = false;
  walk(
      tree, [&]() -> const Sphere& { return sphere; },
      [&](const BspNode& leaf) {
        found = for_each_leaf_polygon(tree, leaf, [&](const Polygon& polygon) {
          if (!polygon_hits_sphere_slow_but_sure(polygon, sphere, contact)) {
            return false;
          }
          hit_polygon = &polygon;
          return dot(polygon.plane.normal, movement) < 0.0F;
        });
        return found;
      });
  return found;
}

bool box_intersects_cell_bsp(const BspTree& tree, const Vec3& box_min, const Vec3& box_max) {
  const auto points = corners(box_min, box_max);
  std::size_t index = 0;
  while (index < tree.nodes.size()) {
    const BspNode& node = tree.nodes[index];
    const bool all_behind = std::all_of(points.begin(), points.end(), [&](const Vec3& p) {
      return signed_distance(node.splitting_plane, p) < -kEpsilon;
    });
    if (all_behind) {
      return false;
    }
    if (!node.pos_child) {
      return true;
    }
    index = *node.pos_child;
  }
  return true;
}

bool sphere_intersects_solid(const BspTree& tree, const Sphere& sphere, bool check_center) {
  if (tree.nodes.empty()) {
    return false;
  }
  struct Entry {
    std::uint32_t node = 0;
    bool check = false;
  };
  WalkStack<Entry> stack;
  stack.push(Entry{0, check_center});
  while (!stack.empty()) {
    const Entry entry = stack.pop();
    if (entry.node >= tree.nodes.size()) {
      continue;
    }
    const BspNode& node = tree.nodes[entry.node];
    if (node.kind.is_leaf()) {
      if (node.in_polys.empty()) {
        continue;
      }
      if (entry.check && node.kind.solid) {
        return true;
      }
      if (touches(node.sphere, sphere)) {
        Vec3 contact;
        if (for_each_leaf_polygon(tree, node, [&](const Polygon& polygon) {
              return polygon_hits_sphere_slow_but_sure(polygon, sphere, contact);
            })) {
          return true;
        }
      }
      continue;
    }
    if (!touches(node.sphere, sphere)) {
      continue;
    }
    float dist = 0.0F;
    switch (side_of(node.splitting_plane, sphere.center, sphere.radius - kEpsilon, dist)) {
      case Side::Positive:
        if (node.pos_child) {
          stack.push(Entry{*node.pos_child, entry.check});
        }
        break;
      case Side::Negative:
        if (node.neg_child) {
          stack.push(Entry{*node.neg_child, entry.check});
        }
        break;
      case Side::Crossing: {
        const bool centre_positive = dist >= 0.0F;
        if (node.neg_child) {
          stack.push(Entry{*node.neg_child, centre_positive ? false : entry.check});
        }
        if (node.pos_child) {
          stack.push(Entry{*node.pos_child, centre_positive ? entry.check : false});
        }
        break;
      }
    }
  }
  return false;
}

Vec3 landblock_offset(CellId from, CellId to) {
  const auto dx =
      static_cast<std::int32_t>(from.value >> 24) - static_cast<std::int32_t>(to.value >> 24);
  const auto dy = static_cast<std::int32_t>((from.value >> 16) & 0xFF) -
                  static_cast<std::int32_t>((to.value >> 16) & 0xFF);
  return Vec3{static_cast<float>(dx) * primitives::kLandblockSize,
              static_cast<float>(dy) * primitives::kLandblockSize, 0.0F};
}

namespace bbox {

BBox local_to_global(const BBox& box, const Position& position, CellId reference) {
  const Vec3 shift = landblock_offset(position.cell, reference);
  auto points = corners(box.min, box.max);
  for (Vec3& p : points) {
    p = primitives::localtoglobal(position.frame, p) + shift;
  }
  return bounds_of(points);
}

BBox local_to_local(const BBox& box, const Position& from, const Position& to) {
  const Vec3 shift = landblock_offset(from.cell, to.cell);
  auto points = corners(box.min, box.max);
  for (Vec3& p : points) {
    p = primitives::globaltolocal(to.frame, primitives::localtoglobal(from.frame, p) + shift);
  }
  return bounds_of(points);
}

}  // namespace bbox

namespace plane {

Plane localtoglobal_in(const Plane& plane, CellId reference, const Position& position) {
  const Quat& q = position.frame.rotation;
  const auto w = static_cast<double>(q.w);
  const auto x = static_cast<double>(q.x);
  const auto y = static_cast<double>(q.y);
  const auto z = static_cast<double>(q.z);
  const double x2 = x + x;
  const double y2 = y + y;
  const double z2 = z + z;
  // The rotation matrix, columns the images of the local axes, each term narrowed.
  const std::array<double, 9> m = {
      static_cast<float>((1.0 - y * y2) - z * z2), static_cast<float>(x * y2 + w * z2),
      static_cast<float>(x * z2 - y2 * w),         static_cast<float>(x * y2 - w * z2),
      static_cast<float>((1.0 - x * x2) - z * z2), static_cast<float>(y * z2 + x2 * w),
      static_cast<float>(x * z2 + y2 * w),         static_cast<float>(y * z2 - x2 * w),
      static_cast<float>((1.0 - x * x2) - y * y2),
  };
  const auto nx = static_cast<double>(plane.normal.x);
  const auto ny = static_cast<double>(plane.normal.y);
  const auto nz = static_cast<double>(plane.normal.z);
  const Vec3 normal{static_cast<float>((m[0] * nx + m[3] * ny) + m[6] * nz),
                    static_cast<float>((m[1] * nx + m[4] * ny) + m[7] * nz),
                    static_cast<float>((m[2] * nx + m[5] * ny) + m[8] * nz)};
  const double minus_d = -static_cast<double>(plane.d);
  const double px = minus_d * nx;
  const double py = minus_d * ny;
  const double pz = minus_d * nz;
  const Vec3 shift = landblock_offset(position.cell, reference);
  const Vec3& o = position.frame.origin;
  const Vec3 point{
      static_cast<float>((static_cast<double>(o.x) + ((m[0] * px + m[3] * py) + m[6] * pz)) +
                         static_cast<double>(shift.x)),
      static_cast<float>((static_cast<double>(o.y) + ((m[1] * px + m[4] * py) + m[7] * pz)) +
                         static_cast<double>(shift.y)),
      static_cast<float>((static_cast<double>(o.z) + ((m[2] * px + m[5] * py) + m[8] * pz)) +
                         static_cast<double>(shift.z)),
  };
  const double nd =
      (static_cast<double>(normal.x) * point.x + static_cast<double>(normal.y) * point.y) +
      static_cast<double>(normal.z) * point.z;
  return Plane{normal, static_cast<float>(-nd)};
}

}  // namespace plane

namespace cyl_sphere {

std::pair<bool, Vec3> normal_of_collision_full(const CylSphere& cylinder,
                                               const Vec3& current_center, float check_height,
                                               float sphere_radius, float radius_sum) {
  const float h = cylinder.height * 0.5F;
  const Vec3 e = current_center - cylinder.low_pt;
  const float exy2 = e.x * e.x + e.y * e.y;
  if (radius_sum * radius_sum < exy2) {
    const bool side = (sphere_radius - kEpsilon) + h >= std::fabs(h - e.z) ||
                      std::fabs(e.z - check_height) <= kEpsilon;
    return {side, Vec3{e.x, e.y, 0.0F}};
  }
  if (check_height > e.z) {
    return {true, Vec3{0.0F, 0.0F, -1.0F}};
  }
  return {true, Vec3{0.0F, 0.0F, 1.0F}};
}

}  // namespace cyl_sphere

}  // namespace ostrel::physics
