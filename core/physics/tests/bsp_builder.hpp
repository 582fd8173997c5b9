#pragma once

// Builds collision trees for the tests from plain solids: convex solids as a chain of face
// planes ending in a solid leaf, rooms as cell trees of inward walls, and polygon soups as
// trees split on axis planes. Bounding spheres enclose every polygon below a node.

#include <ostrel/physics/geometry.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ostrel::physics::test {

using Face = std::vector<Vec3>;

// The six faces of a box, wound so that their planes face outwards.
inline std::vector<Face> box_faces(Vec3 lo, Vec3 hi) {
  return {
      {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}},  // -z
      {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}},  // +z
      {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}},  // -y
      {{lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}},  // +y
      {{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}},  // -x
      {{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}},  // +x
  };
}

// A wedge rising along +x from height 0 at x = lo.x to `top` at x = hi.x.
inline std::vector<Face> ramp_faces(Vec3 lo, Vec3 hi) {
  const float x0 = lo.x;
  const float x1 = hi.x;
  const float y0 = lo.y;
  const float y1 = hi.y;
  const float z0 = lo.z;
  const float z1 = hi.z;
  return {
      {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},  // bottom
      {{x0, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z0}},  // slope
      {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},  // back wall
      {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}},                // south side
      {{x0, y1, z0}, {x1, y1, z1}, {x1, y1, z0}},                // north side
  };
}

// An upright prism with `sides` faces round (cx, cy).
inline std::vector<Face> pillar_faces(float cx, float cy, float radius, float z0, float z1,
                                      int sides) {
  std::vector<Vec3> ring;
  for (int i = 0; i < sides; ++i) {
    const double a = 6.283185307179586 * i / sides;
    ring.push_back(Vec3{cx + radius * static_cast<float>(std::cos(a)),
                        cy + radius * static_cast<float>(std::sin(a)), 0.0F});
  }
  std::vector<Face> faces;
  Face bottom;
  Face top;
  for (int i = 0; i < sides; ++i) {
    const Vec3 a = ring[i];
    const Vec3 b = ring[(i + 1) % sides];
    faces.push_back({{a.x, a.y, z0}, {b.x, b.y, z0}, {b.x, b.y, z1}, {a.x, a.y, z1}});
    top.push_back({a.x, a.y, z1});
    bottom.push_back({ring[sides - 1 - i].x, ring[sides - 1 - i].y, z0});
  }
  faces.push_back(top);
  faces.push_back(bottom);
  return faces;
}

inline Sphere bounding_sphere(const std::vector<Polygon>& polygons,
                              const std::vector<std::uint32_t>& indexes) {
  Vec3 lo{1e30F, 1e30F, 1e30F};
  Vec3 hi{-1e30F, -1e30F, -1e30F};
  for (const auto i : indexes) {
    for (const Vec3& v : polygons[i].vertices) {
      lo = Vec3{std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = Vec3{std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
  }
  if (indexes.empty()) {
    return Sphere{};
  }
  const Vec3 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  float r = 0.0F;
  for (const auto i : indexes) {
    for (const Vec3& v : polygons[i].vertices) {
      const Vec3 d = v - c;
      r = std::max(r, std::sqrt(primitives::dot(d, d)));
    }
  }
  return Sphere{c, r * 1.001F + 0.001F};
}

inline std::vector<std::uint32_t> all_indexes(std::size_t n) {
  std::vector<std::uint32_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::uint32_t>(i);
  }
  return out;
}

// A convex solid: node k splits on face k's plane; its positive side is a leaf holding face
// k, its negative side the next node; behind the last face lies a solid leaf holding every
// face.
inline BspTree convex_solid(const std::vector<Face>& faces) {
  BspTree tree;
  for (const Face& f : faces) {
    tree.polygons.push_back(Polygon::make(f));
  }
  const auto all = all_indexes(tree.polygons.size());
  const Sphere whole = bounding_sphere(tree.polygons, all);
  const auto n = static_cast<std::uint32_t>(faces.size());
  // Nodes 0..n-1 split, n..2n-1 are the face leaves, 2n the solid leaf.
  for (std::uint32_t k = 0; k < n; ++k) {
    BspNode node;
    node.sphere = whole;
    node.splitting_plane = tree.polygons[k].plane;
    node.pos_child = n + k;
    node.neg_child = k + 1 < n ? k + 1 : 2 * n;
    tree.nodes.push_back(node);
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    BspNode leaf;
    leaf.kind = BspNodeKind::leaf(static_cast<std::int32_t>(k), false);
    leaf.in_polys = {k};
    leaf.sphere = bounding_sphere(tree.polygons, leaf.in_polys);
    tree.nodes.push_back(leaf);
  }
  BspNode solid;
  solid.kind = BspNodeKind::leaf(static_cast<std::int32_t>(n), true);
  solid.in_polys = all;
  solid.sphere = whole;
  tree.nodes.push_back(solid);
  return tree;
}

// A cell tree for a convex room: the walls' planes face inwards and are chained through their
// positive children.
inline BspTree cell_room(const std::vector<Plane>& inward_planes) {
  BspTree tree;
  const auto n = static_cast<std::uint32_t>(inward_planes.size());
  for (std::uint32_t k = 0; k < n; ++k) {
    BspNode node;
    node.sphere = Sphere{{0, 0, 0}, 1e6F};
    node.splitting_plane = inward_planes[k];
    if (k + 1 < n) {
      node.pos_child = k + 1;
    } else {
      node.pos_child = n;
    }
    tree.nodes.push_back(node);
  }
  BspNode leaf;
  leaf.kind = BspNodeKind::leaf(0, false);
  leaf.sphere = Sphere{{0, 0, 0}, 1e6F};
  tree.nodes.push_back(leaf);
  return tree;
}

inline std::vector<Plane> box_room_planes(Vec3 lo, Vec3 hi) {
  return {
      Plane{{1, 0, 0}, -lo.x}, Plane{{-1, 0, 0}, hi.x}, Plane{{0, 1, 0}, -lo.y},
      Plane{{0, -1, 0}, hi.y}, Plane{{0, 0, 1}, -lo.z}, Plane{{0, 0, -1}, hi.z},
  };
}

namespace detail {

inline std::uint32_t build_kd(BspTree& tree, std::vector<std::uint32_t> polys, int depth,
                              std::size_t leaf_size) {
  const auto index = static_cast<std::uint32_t>(tree.nodes.size());
  tree.nodes.emplace_back();
  const Sphere sphere = bounding_sphere(tree.polygons, polys);
  if (polys.size() <= leaf_size || depth > 40) {
    BspNode& leaf = tree.nodes[index];
    leaf.kind = BspNodeKind::leaf(static_cast<std::int32_t>(index), false);
    leaf.sphere = sphere;
    leaf.in_polys = std::move(polys);
    return index;
  }
  // Split the widest extent at the median of the polygon centres.
  Vec3 lo{1e30F, 1e30F, 1e30F};
  Vec3 hi{-1e30F, -1e30F, -1e30F};
  std::vector<Vec3> centres;
  for (const auto p : polys) {
    Vec3 c{};
    for (const Vec3& v : tree.polygons[p].vertices) {
      c = c + v;
    }
    c = c * (1.0F / static_cast<float>(tree.polygons[p].vertices.size()));
    centres.push_back(c);
    lo = Vec3{std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
    hi = Vec3{std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
  }
  const Vec3 ext = hi - lo;
  const int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
  auto coord = [axis](const Vec3& v) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); };
  std::vector<float> keys;
  for (const Vec3& c : centres) {
    keys.push_back(coord(c));
  }
  std::nth_element(keys.begin(), keys.begin() + static_cast<long>(keys.size() / 2), keys.end());
  const float split = keys[keys.size() / 2];
  std::vector<std::uint32_t> pos;
  std::vector<std::uint32_t> neg;
  // A polygon within 0.01 of the split plane goes to both sides.
  for (const auto p : polys) {
    bool any_pos = false;
    bool any_neg = false;
    for (const Vec3& v : tree.polygons[p].vertices) {
      any_pos = any_pos || coord(v) > split - 0.01F;
      any_neg = any_neg || coord(v) < split + 0.01F;
    }
    if (any_pos) {
      pos.push_back(p);
    }
    if (any_neg) {
      neg.push_back(p);
    }
  }
  if (pos.size() == polys.size() && neg.size() == polys.size()) {
    BspNode& leaf = tree.nodes[index];
    leaf.kind = BspNodeKind::leaf(static_cast<std::int32_t>(index), false);
    leaf.sphere = sphere;
    leaf.in_polys = std::move(polys);
    return index;
  }
  Plane plane{{axis == 0 ? 1.0F : 0.0F, axis == 1 ? 1.0F : 0.0F, axis == 2 ? 1.0F : 0.0F}, -split};
  std::optional<std::uint32_t> pos_child;
  std::optional<std::uint32_t> neg_child;
  if (!pos.empty()) {
    pos_child = build_kd(tree, std::move(pos), depth + 1, leaf_size);
  }
  if (!neg.empty()) {
    neg_child = build_kd(tree, std::move(neg), depth + 1, leaf_size);
  }
  BspNode& node = tree.nodes[index];
  node.sphere = sphere;
  node.splitting_plane = plane;
  node.pos_child = pos_child;
  node.neg_child = neg_child;
  return index;
}

}  // namespace detail

// A tree over a soup of polygons, split on axis planes down to leaves of `leaf_size`.
inline BspTree polygon_soup(std::vector<Polygon> polygons, std::size_t leaf_size = 4) {
  BspTree tree;
  tree.polygons = std::move(polygons);
  detail::build_kd(tree, all_indexes(tree.polygons.size()), 0, leaf_size);
  return tree;
}

// A chain of `depth` nodes above one leaf, for walks deeper than the stack kept inline.
inline BspTree deep_chain(const Polygon& polygon, std::uint32_t depth) {
  BspTree tree;
  tree.polygons.push_back(polygon);
  const Sphere s = bounding_sphere(tree.polygons, {0});
  for (std::uint32_t k = 0; k < depth; ++k) {
    BspNode node;
    node.sphere = s;
    // A plane far below everything: every query is Positive.
    node.splitting_plane = Plane{{0, 0, 1}, 1e5F};
    node.pos_child = k + 1;
    tree.nodes.push_back(node);
  }
  BspNode leaf;
  leaf.kind = BspNodeKind::leaf(0, false);
  leaf.in_polys = {0};
  leaf.sphere = s;
  tree.nodes.push_back(leaf);
  return tree;
}

// A tree `levels` deep whose every splitting plane passes through the origin, so a sphere
// there crosses them all; the deeper level lies on the positive side, which the walk takes
// first, so each level leaves its leaf pending. The leaves hold polygon `k` of `polygons`
// (cycling), the last node's children both hold one.
inline BspTree deep_crossing(std::vector<Polygon> polygons, std::uint32_t levels) {
  BspTree t;
  t.polygons = std::move(polygons);
  const Sphere everything{{0, 0, 0}, 100};
  const auto n = static_cast<std::uint32_t>(t.polygons.size());
  for (std::uint32_t k = 0; k + 1 < levels; ++k) {
    BspNode node;
    node.sphere = everything;
    node.splitting_plane = Plane{{1, 0, 0}, 0};
    node.pos_child = 2 * k + 2;
    node.neg_child = 2 * k + 1;
    t.nodes.push_back(node);
    BspNode leaf;
    leaf.kind = BspNodeKind::leaf(static_cast<std::int32_t>(k), false);
    leaf.sphere = everything;
    leaf.in_polys = {k % n};
    t.nodes.push_back(leaf);
  }
  BspNode last;
  last.kind = BspNodeKind::leaf(static_cast<std::int32_t>(levels), false);
  last.sphere = everything;
  last.in_polys = {(levels - 1) % n};
  t.nodes.push_back(last);
  return t;
}

}  // namespace ostrel::physics::test
