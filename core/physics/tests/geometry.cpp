#include "bsp_builder.hpp"
#include "rounding.hpp"

#include <ostrel/physics/geometry.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/rng.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace ostrel::physics {
namespace {

using primitives::dot;
using primitives::Ran2;
using primitives::roll_f32;
using test::Bits;

Vec3 random_vec(Ran2& rng, float lo, float hi) {
  const float x = roll_f32(rng, lo, hi);
  const float y = roll_f32(rng, lo, hi);
  const float z = roll_f32(rng, lo, hi);
  return Vec3{x, y, z};
}

std::uint32_t bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

// The distance from p to the nearest point of a convex planar polygon, found by projecting
// onto the plane and, when the projection falls outside, taking the nearest edge point.
float distance_to_polygon(const std::vector<Vec3>& v, const Vec3& n, const Vec3& p) {
  const double nl = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
  const double ux = n.x / nl;
  const double uy = n.y / nl;
  const double uz = n.z / nl;
  const double h = (p.x - v[0].x) * ux + (p.y - v[0].y) * uy + (p.z - v[0].z) * uz;
  const double qx = p.x - h * ux;
  const double qy = p.y - h * uy;
  const double qz = p.z - h * uz;
  bool inside = true;
  double best = 1e300;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Vec3 a = v[i];
    const Vec3 b = v[(i + 1) % v.size()];
    const double ex = b.x - a.x;
    const double ey = b.y - a.y;
    const double ez = b.z - a.z;
    // (n x e) . (q - a): the in-plane side of the edge.
    const double cx = uy * ez - uz * ey;
    const double cy = uz * ex - ux * ez;
    const double cz = ux * ey - uy * ex;
    if (cx * (qx - a.x) + cy * (qy - a.y) + cz * (qz - a.z) < 0) {
      inside = false;
    }
    const double len2 = ex * ex + ey * ey + ez * ez;
    double t = ((p.x - a.x) * ex + (p.y - a.y) * ey + (p.z - a.z) * ez) / len2;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = p.x - (a.x + t * ex);
    const double dy = p.y - (a.y + t * ey);
    const double dz = p.z - (a.z + t * ez);
    best = std::min(best, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return static_cast<float>(inside ? std::fabs(h) : best);
}

// make_plane_in evaluated with every rounding where the recipe places it.
Plane emulated_plane(const std::vector<Vec3>& v) {
  test::Rounding m;
  const Vec3 p0 = v[0];
  double sx = 0.0;
  double sy = 0.0;
  double sz = 0.0;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    const Vec3 pi = v[i];
    const Vec3 pj = v[i + 1];
    const double ax = m.sub(pi.x, p0.x, Bits::F32);
    const double ay = m.sub(pi.y, p0.y, Bits::F32);
    const double az = m.sub(pi.z, p0.z, Bits::F64);
    const double bx = m.sub(pj.x, p0.x, Bits::F64);
    const double by = m.sub(pj.y, p0.y, Bits::F64);
    const double bz = m.sub(pj.z, p0.z, Bits::F64);
    const double cx = m.sub(m.mul(ay, bz, Bits::F64), m.mul(az, by, Bits::F64), Bits::F64);
    const double cy = m.sub(m.mul(az, bx, Bits::F64), m.mul(ax, bz, Bits::F64), Bits::F64);
    const double cz = m.sub(m.mul(ax, by, Bits::F64), m.mul(ay, bx, Bits::F64), Bits::F64);
    sx = m.add(sx, m.narrow(cx), Bits::F64);
    sy = m.add(sy, m.narrow(cy), Bits::F64);
    sz = m.narrow(m.add(sz, cz, Bits::F64));
  }
  const double len2 = m.add(m.add(m.mul(sz, sz, Bits::F64), m.mul(sy, sy, Bits::F64), Bits::F64),
                            m.mul(sx, sx, Bits::F64), Bits::F64);
  const double k = m.div(1.0, m.sqrt(len2, Bits::F64), Bits::F64);
  const double ks = m.narrow(k);
  const double nx = m.narrow(m.mul(sx, k, Bits::F64));
  const double ny = m.narrow(m.mul(sy, ks, Bits::F64));
  const double nz = m.narrow(m.mul(sz, ks, Bits::F64));
  double sum = 0.0;
  for (const Vec3& p : v) {
    const double dp = m.add(m.add(m.mul(nx, p.x, Bits::F64), m.mul(ny, p.y, Bits::F64), Bits::F64),
                            m.mul(nz, p.z, Bits::F64), Bits::F64);
    sum = m.add(sum, dp, Bits::F64);
  }
  const double d = m.narrow(m.div(-sum, static_cast<double>(v.size()), Bits::F64));
  return Plane{{static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)},
               static_cast<float>(d)};
}

TEST(PolygonPlane, MatchesTheStepwiseRoundingOverSeededPolygons) {
  Ran2 rng = Ran2::from_seed(4242);
  int compared = 0;
  for (int trial = 0; trial < 400; ++trial) {
    // A convex polygon: points round an ellipse in a random tilted plane, far from the origin
    // so that the single-precision differences round.
    const int n = 3 + trial % 6;
    const Vec3 centre = random_vec(rng, -500.0F, 500.0F);
    const Vec3 u = random_vec(rng, -3.0F, 3.0F);
    const Vec3 w = random_vec(rng, -3.0F, 3.0F);
    std::vector<Vec3> v;
    for (int i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * i / n;
      const auto c = static_cast<float>(std::cos(a));
      const auto s = static_cast<float>(std::sin(a));
      v.push_back(centre + u * c + w * s);
    }
    const Polygon polygon = Polygon::make(v);
    if (!polygon.usable) {
      continue;
    }
    const Plane expected = emulated_plane(v);
    ASSERT_EQ(bits(polygon.plane.normal.x), bits(expected.normal.x)) << trial;
    ASSERT_EQ(bits(polygon.plane.normal.y), bits(expected.normal.y)) << trial;
    ASSERT_EQ(bits(polygon.plane.normal.z), bits(expected.normal.z)) << trial;
    ASSERT_EQ(bits(polygon.plane.d), bits(expected.d)) << trial;
    ++compared;
  }
  EXPECT_GT(compared, 350);
}

TEST(PolygonPlane, ExactSquareFacesUpWithItsOffset) {
  const Polygon p = Polygon::make({{0, 0, 2}, {4, 0, 2}, {4, 4, 2}, {0, 4, 2}});
  ASSERT_TRUE(p.usable);
  EXPECT_EQ(p.plane.normal, (Vec3{0, 0, 1}));
  EXPECT_EQ(p.plane.d, -2.0F);
  EXPECT_EQ(p.pos_surface, 0);
}

TEST(PolygonPlane, DegeneratePolygonsAreUnusableNeverHitAndGiveNoNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<Vec3>> cases = {
      {},
      {{0, 0, 0}, {1, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},             // collinear
      {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},  // repeated
      {{0, 0, 0}, {1, 0, 0}, {nan, 1, 0}},           // NaN
      {{0, 0, 0}, {1e30F, 0, 0}, {0, 1e30F, 0}},     // normal sum overflows
  };
  for (const auto& v : cases) {
    Polygon p = Polygon::make(v);
    EXPECT_FALSE(p.usable) << v.size();
    EXPECT_FALSE(std::isnan(p.plane.normal.x) || std::isnan(p.plane.d));
    // A sphere sitting on each vertex in turn.
    for (const Vec3 c : v) {
      const Sphere s{c, 2.0F};
      Vec3 contact{7, 7, 7};
      EXPECT_FALSE(polygon_hits_sphere_slow_but_sure(p, s, contact));
      EXPECT_EQ(contact, (Vec3{7, 7, 7}));
      EXPECT_FALSE(check_walkable_inner(p, s, Vec3{0, 0, 1}, false));
      EXPECT_FALSE(find_crossed_edge(p, s, Vec3{0, 0, 1}).has_value());
    }
    // In a tree, with walkable ground below the sphere expected nowhere.
    BspTree tree;
    tree.polygons.push_back(p);
    BspNode leaf;
    leaf.kind = BspNodeKind::leaf(0, true);
    leaf.in_polys = {0};
    leaf.sphere = Sphere{{0, 0, 0}, 1e6F};
    tree.nodes.push_back(leaf);
    Sphere s{{0, 0, 0.5F}, 1.0F};
    const Polygon* hit = nullptr;
    float w = 1.0F;
    bool changed = false;
    find_walkable(tree, s, hit, Vec3{0, 0, -1}, Vec3{0, 0, 1}, w, changed, kLandingZ);
    EXPECT_FALSE(changed);
    EXPECT_EQ(hit, nullptr);
    Vec3 contact;
    EXPECT_FALSE(sphere_intersects_poly(tree, s, Vec3{0, 0, -1}, hit, contact));
    EXPECT_FALSE(hits_walkable_within(tree, s, Vec3{0, 0, 1}, kLandingZ));
    EXPECT_FALSE(sphere_intersects_solid(tree, s, false));
  }
}

TEST(PolygonHits, PlaneDistanceOfRadiusLessEpsilonStillHits) {
  const Polygon floor = Polygon::make({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}});
  const float r = 1.0F - kEpsilon;
  Vec3 contact;
  EXPECT_TRUE(polygon_hits_sphere_slow_but_sure(floor, Sphere{{1, 2, r}, 1.0F}, contact));
  EXPECT_EQ(contact, (Vec3{1, 2, 0}));
  const float above = std::nextafter(r, 2.0F);
  EXPECT_FALSE(polygon_hits_sphere_slow_but_sure(floor, Sphere{{1, 2, above}, 1.0F}, contact));
}

TEST(PolygonHits, VertexAloneCanHoldTheSphere) {
  const Polygon tri = Polygon::make({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
  // Beside the corner at the origin, off both edges that meet there.
  const Sphere s{{-0.3F, -0.3F, 0.1F}, 0.5F};
  const float gap = distance_to_polygon(tri.vertices, tri.plane.normal, s.center);
  ASSERT_LT(gap, s.radius - kEpsilon);
  Vec3 contact;
  EXPECT_TRUE(polygon_hits_sphere_slow_but_sure(tri, s, contact));
  // Far enough from the corner the same sphere misses.
  EXPECT_FALSE(polygon_hits_sphere_slow_but_sure(tri, Sphere{{-0.4F, -0.4F, 0.1F}, 0.5F}, contact));
}

TEST(PolygonHits, AgreesWithNearestPointDistanceOverSeededSpheres) {
  Ran2 rng = Ran2::from_seed(77);
  const std::vector<Vec3> v = {{0, 0, 0}, {3, 0, 0.375F}, {4, 3, 0.6875F}, {1, 4, 0.375F}};
  const Polygon p = Polygon::make(v);
  ASSERT_TRUE(p.usable);
  int hits = 0;
  for (int i = 0; i < 4000; ++i) {
    const Sphere s{random_vec(rng, -2.0F, 6.0F), roll_f32(rng, 0.2F, 2.0F)};
    const float gap = distance_to_polygon(v, p.plane.normal, s.center);
    const float r = s.radius - kEpsilon;
    if (std::fabs(gap - r) < 1e-3F) {
      continue;
    }
    Vec3 contact;
    const bool hit = polygon_hits_sphere_slow_but_sure(p, s, contact);
    ASSERT_EQ(hit, gap < r) << i << " " << s.center.x << " " << s.center.y << " " << s.center.z
                            << " r " << s.radius << " gap " << gap;
    hits += hit ? 1 : 0;
  }
  EXPECT_GT(hits, 200);
}

TEST(PolygonWalkable, SmallHalvesTheReachBeyondAnEdge) {
  const Polygon floor = Polygon::make({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  const Vec3 up{0, 0, 1};
  // Centre 0.7 beyond the east edge: inside a radius of 1, outside half of it.
  const Sphere s{{4.7F, 2, 1}, 1.0F};
  EXPECT_TRUE(check_walkable_inner(floor, s, up, false));
  EXPECT_FALSE(check_walkable_inner(floor, s, up, true));
  EXPECT_TRUE(check_walkable_inner(floor, Sphere{{2, 2, 5}, 0.1F}, up, true));
  // A wall is edge-on to up.
  const Polygon wall = Polygon::make({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}});
  EXPECT_FALSE(check_walkable_inner(wall, Sphere{{2, 0.5F, 2}, 1.0F}, up, false));
}

TEST(PolygonCrossedEdge, NamesTheInwardNormalOfTheEdgeCrossed) {
  const Polygon floor = Polygon::make({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  const auto east = find_crossed_edge(floor, Sphere{{5, 2, 3}, 1}, Vec3{0, 0, 1});
  ASSERT_TRUE(east.has_value());
  EXPECT_EQ(*east, (Vec3{-1, 0, 0}));
  const auto south = find_crossed_edge(floor, Sphere{{2, -1, 3}, 1}, Vec3{0, 0, 1});
  ASSERT_TRUE(south.has_value());
  EXPECT_EQ(*south, (Vec3{0, 1, 0}));
  EXPECT_FALSE(find_crossed_edge(floor, Sphere{{2, 2, 3}, 1}, Vec3{0, 0, 1}).has_value());
}

TEST(BspNodeKindForm, IsTheVariantName) {
  std::string a;
  std::string b;
  std::string c;
  write_form(a, BspNodeKind::node());
  write_form(b, BspNodeKind::portal());
  write_form(c, BspNodeKind::leaf(3, true));
  EXPECT_EQ(a, "Node");
  EXPECT_EQ(b, "Portal");
  EXPECT_EQ(c, "Leaf { leaf_index: 3, solid: true }");
}

// A root split on x = 0 with a wall polygon on each side, both within reach of a sphere on
// the plane.
BspTree two_sided_tree(const Polygon& pos_polygon, const Polygon& neg_polygon) {
  BspTree tree;
  tree.polygons = {pos_polygon, neg_polygon};
  BspNode root;
  root.sphere = Sphere{{0, 0, 0}, 100};
  root.splitting_plane = Plane{{1, 0, 0}, 0};
  root.pos_child = 1;
  root.neg_child = 2;
  BspNode pos;
  pos.kind = BspNodeKind::leaf(0, false);
  pos.in_polys = {0};
  pos.sphere = Sphere{{0, 0, 0}, 100};
  BspNode neg = pos;
  neg.kind = BspNodeKind::leaf(1, false);
  neg.in_polys = {1};
  tree.nodes = {root, pos, neg};
  return tree;
}

TEST(BspWalk, SphereOnTheSplittingPlaneSearchesBothSidesPositiveFirst) {
  // Floor pieces either side of x = 0, both under a sphere centred on the plane.
  const Polygon east = Polygon::make({{0, -2, 0}, {2, -2, 0}, {2, 2, 0}, {0, 2, 0}});
  const Polygon west = Polygon::make({{-2, -2, 0}, {0, -2, 0}, {0, 2, 0}, {-2, 2, 0}});
  const BspTree tree = two_sided_tree(east, west);
  const Sphere s{{0, 0, 0.5F}, 1};
  const Polygon* hit = nullptr;
  Vec3 contact;
  // Moving up: nothing is met head on, the walk runs out, leaving the last polygon touched.
  EXPECT_FALSE(sphere_intersects_poly(tree, s, Vec3{0, 0, 1}, hit, contact));
  EXPECT_EQ(hit, &tree.polygons[1]);
  // Moving down, the positive side answers first.
  hit = nullptr;
  EXPECT_TRUE(sphere_intersects_poly(tree, s, Vec3{0, 0, -1}, hit, contact));
  EXPECT_EQ(hit, &tree.polygons[0]);
}

TEST(BspWalk, TreesDeeperThanTheInlineStackStillAnswer) {
  const Polygon floor = Polygon::make({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
  for (const std::uint32_t depth : {1U, 63U, 64U, 65U, 200U}) {
    const BspTree tree = test::deep_chain(floor, depth);
    const Polygon* hit = nullptr;
    Vec3 contact;
    EXPECT_TRUE(
        sphere_intersects_poly(tree, Sphere{{0, 0, 0.5F}, 1}, Vec3{0, 0, -1}, hit, contact));
    EXPECT_EQ(hit, &tree.polygons[0]);
  }
}

TEST(BspWalk, WalksThatSpillPastTheInlineStackFindTheDeepestPolygons) {
  // Only the polygon of the shallowest leaf is under the sphere; the others are far off. That
  // leaf is the first left pending and the last walked, after every entry that spilled.
  const Polygon far = Polygon::make({{50, 50, 0}, {51, 50, 0}, {51, 51, 0}});
  const Polygon floor = Polygon::make({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
  for (const std::uint32_t levels : {10U, 64U, 65U, 66U, 150U}) {
    std::vector<Polygon> polygons(levels, far);
    polygons[0] = floor;
    // The leaf of level k holds polygon k.
    const BspTree tree = test::deep_crossing(polygons, levels);
    const Sphere s{{0, 0, 0.5F}, 1};
    const Polygon* hit = nullptr;
    Vec3 contact;
    ASSERT_TRUE(sphere_intersects_poly(tree, s, Vec3{0, 0, -1}, hit, contact)) << levels;
    EXPECT_EQ(hit, &tree.polygons[0]);
    EXPECT_TRUE(sphere_intersects_solid(tree, s, false));
    EXPECT_TRUE(hits_walkable_within(tree, s, Vec3{0, 0, 1}, kLandingZ));
    Sphere moving = s;
    float w = 1.0F;
    bool changed = false;
    find_walkable(tree, moving, hit, Vec3{0, 0, -1}, Vec3{0, 0, 1}, w, changed, kLandingZ);
    EXPECT_TRUE(changed);
    EXPECT_EQ(moving.center, (Vec3{0, 0, 1}));
  }
}

TEST(BspWalk, EmptyTreeAnswersEmpty) {
  const BspTree tree;
  const Sphere s{{0, 0, 0}, 1};
  const Polygon* hit = nullptr;
  Vec3 contact;
  float w = 1.0F;
  bool changed = false;
  Sphere moving = s;
  find_walkable(tree, moving, hit, Vec3{0, 0, -1}, Vec3{0, 0, 1}, w, changed, kLandingZ);
  EXPECT_EQ(moving, s);
  EXPECT_FALSE(changed);
  EXPECT_FALSE(sphere_intersects_poly(tree, s, Vec3{0, 0, -1}, hit, contact));
  EXPECT_FALSE(sphere_intersects_solid(tree, s, true));
  EXPECT_FALSE(hits_walkable_within(tree, s, Vec3{0, 0, 1}, kLandingZ));
  EXPECT_TRUE(point_inside_cell_bsp(tree, Vec3{1, 2, 3}));
  EXPECT_TRUE(box_intersects_cell_bsp(tree, Vec3{0, 0, 0}, Vec3{1, 1, 1}));
}

BspTree floor_tree() {
  return test::convex_solid(test::box_faces({-10, -10, -1}, {10, 10, 0}));
}

TEST(FindWalkable, LowersTheInterpolationAndMovesTheSphereBack) {
  const BspTree tree = floor_tree();
  Sphere s{{0, 0, 0.5F}, 1.0F};
  const Polygon* hit = nullptr;
  float w = 1.0F;
  bool changed = false;
  const Vec3 movement{0, 0, -1};
  find_walkable(tree, s, hit, movement, Vec3{0, 0, 1}, w, changed, kLandingZ);
  ASSERT_TRUE(changed);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->plane.normal, (Vec3{0, 0, 1}));
  // The sphere ends resting on the floor: its centre one radius above z = 0, and it kept half
  // of the unit step down.
  EXPECT_EQ(s.center, (Vec3{0, 0, 1}));
  EXPECT_EQ(w, 0.5F);
}

TEST(FindWalkable, RefusesAnInterpolationBelowMinusHalfOrNotLower) {
  const BspTree tree = floor_tree();
  const Vec3 up{0, 0, 1};
  struct Case {
    Vec3 centre;
    Vec3 movement;
  };
  // Sunk 0.5 after a short step down (it would need six steps back), and rising up through
  // the floor (taking it would raise the interpolation).
  for (const Case& c : {Case{{0, 0, -0.5F}, {0, 0, -0.25F}}, Case{{0, 0, 0.5F}, {0, 0, 1}}}) {
    Sphere s{c.centre, 1.0F};
    const Polygon* hit = nullptr;
    float w = 1.0F;
    bool changed = false;
    find_walkable(tree, s, hit, c.movement, up, w, changed, kLandingZ);
    EXPECT_FALSE(changed);
    EXPECT_EQ(w, 1.0F);
    EXPECT_EQ(s.center, c.centre);
  }
}

TEST(FindWalkable, SteepFacesAreNotWalkable) {
  // A ramp rising 4 over 2: its slope's normal z is about 0.447, below the floor limit.
  const BspTree tree = test::convex_solid(test::ramp_faces({0, -5, 0}, {2, 5, 4}));
  Sphere s{{1.2F, 0, 2.6F}, 1.0F};
  const Polygon* hit = nullptr;
  float w = 1.0F;
  bool changed = false;
  find_walkable(tree, s, hit, Vec3{0, 0, -3}, Vec3{0, 0, 1}, w, changed, kWalkableFloorZ);
  EXPECT_FALSE(changed);
  // With the landing limit it is taken.
  find_walkable(tree, s, hit, Vec3{0, 0, -3}, Vec3{0, 0, 1}, w, changed, kLandingZ);
  EXPECT_TRUE(changed);
}

TEST(FindWalkable, NeverRaisesNorSinksBelowMinusHalfOverSeededSpheres) {
  Ran2 rng = Ran2::from_seed(9001);
  std::vector<Polygon> soup;
  for (int i = 0; i < 200; ++i) {
    const Vec3 c = random_vec(rng, -20.0F, 20.0F);
    const Vec3 a = random_vec(rng, -2.0F, 2.0F);
    const Vec3 b = random_vec(rng, -2.0F, 2.0F);
    soup.push_back(Polygon::make({c, c + a, c + b}));
  }
  const BspTree tree = test::polygon_soup(soup);
  int moved = 0;
  for (int i = 0; i < 3000; ++i) {
    Sphere s{random_vec(rng, -20.0F, 20.0F), roll_f32(rng, 0.3F, 3.0F)};
    const Vec3 movement = random_vec(rng, -2.0F, 2.0F);
    const float start = roll_f32(rng, -0.5F, 1.0F);
    float w = start;
    bool changed = false;
    const Polygon* hit = nullptr;
    find_walkable(tree, s, hit, movement, Vec3{0, 0, 1}, w, changed, kLandingZ);
    ASSERT_LE(w, start);
    ASSERT_GE(w, -0.5F);
    ASSERT_EQ(changed, w < start);
    moved += changed ? 1 : 0;
  }
  EXPECT_GT(moved, 20);
}

TEST(AdjustToPlane, TouchingAtTheStartBisectsBackToTheStart) {
  const BspTree tree = floor_tree();
  const Vec3 current{0, 0, 0.5F};
  Sphere s{{10, 0, 0.3F}, 1.0F};
  const Polygon* hit = &tree.polygons[1];  // the top face
  Vec3 contact;
  ASSERT_TRUE(adjust_to_plane(tree, s, current, hit, contact));
  // Every midpoint still sinks into the floor, so the upper bound closes on 0.
  EXPECT_EQ(s.center, current);
}

// Walls facing -x at x = 20 - k/2 for k = 1..count, wide and tall, all in one leaf.
BspTree staircase_of_walls(int count) {
  BspTree tree;
  BspNode leaf;
  leaf.kind = BspNodeKind::leaf(0, false);
  leaf.sphere = Sphere{{0, 0, 0}, 1000};
  for (int k = 1; k <= count; ++k) {
    const float x = 20.0F - 0.5F * static_cast<float>(k);
    tree.polygons.push_back(
        Polygon::make({{x, -50, -50}, {x, -50, 50}, {x, 50, 50}, {x, 50, -50}}));
    leaf.in_polys.push_back(static_cast<std::uint32_t>(k - 1));
  }
  tree.nodes.push_back(leaf);
  return tree;
}

TEST(AdjustToPlane, FailsAfterFifteenIntersectingTries) {
  const Vec3 current{0, 0, 0};
  for (const int walls : {15, 16}) {
    const BspTree tree = staircase_of_walls(walls);
    ASSERT_EQ(tree.polygons[0].plane.normal, (Vec3{-1, 0, 0}));
    Sphere s{{30, 0, 0}, 1.0F};
    const Polygon* hit = &tree.polygons[0];
    Vec3 contact;
    const bool ok = adjust_to_plane(tree, s, current, hit, contact);
    if (walls == 16) {
      // Each placement against one wall sinks into the next: the sixteenth wall spends the
      // fifteenth try.
      EXPECT_FALSE(ok);
      continue;
    }
    ASSERT_TRUE(ok);
    // The sphere ends against the nearest wall, one radius short of it, touching nothing.
    const float nearest = 20.0F - 0.5F * static_cast<float>(walls);
    EXPECT_NEAR(s.center.x, nearest - 1.0F, 1e-4F);
    EXPECT_EQ(hit, &tree.polygons[static_cast<std::size_t>(walls - 1)]);
    const Polygon* again = nullptr;
    EXPECT_FALSE(sphere_intersects_poly(tree, s, Vec3{30, 0, 0}, again, contact));
  }
}

TEST(AdjustToPlane, NoHitPolygonIsNoAnswer) {
  const BspTree tree = floor_tree();
  Sphere s{{0, 0, 0.5F}, 1.0F};
  const Polygon* hit = nullptr;
  Vec3 contact;
  EXPECT_FALSE(adjust_to_plane(tree, s, Vec3{0, 0, 3}, hit, contact));
}

// Brute force over every polygon: does the sphere meet one it moves against?
bool brute_intersects_poly(const std::vector<Polygon>& polygons, const Sphere& s,
                           const Vec3& movement) {
  for (const Polygon& p : polygons) {
    Vec3 contact;
    if (polygon_hits_sphere_slow_but_sure(p, s, contact) && dot(p.plane.normal, movement) < 0) {
      return true;
    }
  }
  return false;
}

TEST(SphereIntersectsPoly, TreeAgreesWithBruteForceOverSeededQueries) {
  Ran2 rng = Ran2::from_seed(31337);
  std::vector<Polygon> soup;
  for (int i = 0; i < 300; ++i) {
    const Vec3 c = random_vec(rng, -30.0F, 30.0F);
    soup.push_back(
        Polygon::make({c, c + random_vec(rng, -3.0F, 3.0F), c + random_vec(rng, -3.0F, 3.0F)}));
  }
  const BspTree tree = test::polygon_soup(soup);
  int hits = 0;
  for (int i = 0; i < 4000; ++i) {
    const Sphere s{random_vec(rng, -30.0F, 30.0F), roll_f32(rng, 0.2F, 2.5F)};
    const Vec3 movement = random_vec(rng, -1.0F, 1.0F);
    const Polygon* hit = nullptr;
    Vec3 contact;
    const bool got = sphere_intersects_poly(tree, s, movement, hit, contact);
    ASSERT_EQ(got, brute_intersects_poly(tree.polygons, s, movement)) << i;
    if (got) {
      ASSERT_NE(hit, nullptr);
      EXPECT_LT(dot(hit->plane.normal, movement), 0.0F);
      ++hits;
    }
  }
  EXPECT_GT(hits, 100);
}

TEST(HitsWalkableWithin, TreeAgreesWithBruteForceOverSeededQueries) {
  Ran2 rng = Ran2::from_seed(555);
  std::vector<Polygon> soup;
  for (int i = 0; i < 300; ++i) {
    const Vec3 c = random_vec(rng, -30.0F, 30.0F);
    soup.push_back(
        Polygon::make({c, c + random_vec(rng, -3.0F, 3.0F), c + random_vec(rng, -3.0F, 3.0F)}));
  }
  const BspTree tree = test::polygon_soup(soup);
  const Vec3 up{0, 0, 1};
  int hits = 0;
  for (int i = 0; i < 4000; ++i) {
    const Sphere s{random_vec(rng, -30.0F, 30.0F), roll_f32(rng, 0.2F, 2.5F)};
    bool brute = false;
    for (const Polygon& p : tree.polygons) {
      Vec3 contact;
      if (dot(p.plane.normal, up) > kWalkableFloorZ &&
          polygon_hits_sphere_slow_but_sure(p, s, contact) &&
          check_walkable_inner(p, s, up, true)) {
        brute = true;
      }
    }
    const bool got = hits_walkable_within(tree, s, up, kWalkableFloorZ);
    ASSERT_EQ(got, brute) << i;
    hits += got ? 1 : 0;
  }
  EXPECT_GT(hits, 10);
}

TEST(SphereIntersectsSolid, ConvexSolidsAgreeWithTheirShapeOverSeededSpheres) {
  struct Solid {
    std::vector<test::Face> faces;
  };
  const std::vector<Solid> solids = {
      {test::box_faces({-2, -3, 0}, {2, 3, 1.5F})},      // a step block
      {test::ramp_faces({0, -4, 0}, {6, 4, 3})},         // a ramp
      {test::pillar_faces(0.5F, -0.5F, 1.5F, 0, 5, 8)},  // a pillar
  };
  Ran2 rng = Ran2::from_seed(2024);
  for (const Solid& solid : solids) {
    const BspTree tree = test::convex_solid(solid.faces);
    int inside_count = 0;
    for (int i = 0; i < 3000; ++i) {
      const Sphere s{random_vec(rng, -8.0F, 8.0F), roll_f32(rng, 0.2F, 1.5F)};
      // Inside: behind every face plane. Touching: some face within reach.
      bool inside = true;
      bool touching = false;
      bool borderline = false;
      for (const Polygon& p : tree.polygons) {
        const float h = dot(p.plane.normal, s.center) + p.plane.d;
        inside = inside && h < 0;
        const float gap = distance_to_polygon(p.vertices, p.plane.normal, s.center);
        touching = touching || gap < s.radius - kEpsilon;
        borderline =
            borderline || std::fabs(gap - (s.radius - kEpsilon)) < 1e-3F || std::fabs(h) < 1e-3F;
      }
      if (borderline) {
        continue;
      }
      ASSERT_EQ(sphere_intersects_solid(tree, s, true), inside || touching) << i;
      ASSERT_EQ(sphere_intersects_solid(tree, s, false), touching) << i;
      inside_count += inside ? 1 : 0;
    }
    EXPECT_GT(inside_count, 10);
  }
}

TEST(SolidPolyWalk, CentreDeepInsideIsSolidAndFaceContactNamesTheFace) {
  const BspTree tree = test::convex_solid(test::box_faces({-5, -5, -5}, {5, 5, 5}));
  {
    bool centre_solid = false;
    const Polygon* hit = nullptr;
    const Sphere s{{0, 0, 0}, 1};
    EXPECT_TRUE(solid_poly_walk(tree, 0, s, centre_solid, hit, true, s.radius));
    EXPECT_TRUE(centre_solid);
    EXPECT_EQ(hit, nullptr);
    // Without the centre check the same sphere touches nothing.
    centre_solid = false;
    EXPECT_FALSE(solid_poly_walk(tree, 0, s, centre_solid, hit, false, s.radius));
    EXPECT_FALSE(centre_solid);
  }
  {
    // Just outside the -z face (face 0), within reach of it: the face is named, and as it was
    // found on the first side of a crossing the answer is the centre flag, clear here.
    bool centre_solid = false;
    const Polygon* hit = nullptr;
    const Sphere s{{0, 0, -5.5F}, 1};
    EXPECT_FALSE(solid_poly_walk(tree, 0, s, centre_solid, hit, true, s.radius));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->plane.normal, (Vec3{0, 0, -1}));
    EXPECT_FALSE(centre_solid);
  }
  {
    // Just inside the same face: the centre is solid and the face is named.
    bool centre_solid = false;
    const Polygon* hit = nullptr;
    const Sphere s{{0, 0, -4.5F}, 1};
    EXPECT_TRUE(solid_poly_walk(tree, 0, s, centre_solid, hit, true, s.radius));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->plane.normal, (Vec3{0, 0, -1}));
    EXPECT_TRUE(centre_solid);
  }
  {
    bool centre_solid = false;
    const Polygon* hit = nullptr;
    EXPECT_FALSE(solid_poly_walk(tree, 0, Sphere{{0, 0, 20}, 1}, centre_solid, hit, true, 1));
  }
}

TEST(PointInsideCell, WallToleranceAndSeededPoints) {
  const Vec3 lo{-4, -6, 0};
  const Vec3 hi{8, 6, 3};
  const BspTree room = test::cell_room(test::box_room_planes(lo, hi));
  // 0.0001 behind the east wall is still inside; 0.01 behind is not.
  EXPECT_TRUE(point_inside_cell_bsp(room, Vec3{8.0001F, 0, 1}));
  EXPECT_FALSE(point_inside_cell_bsp(room, Vec3{8.01F, 0, 1}));
  Ran2 rng = Ran2::from_seed(12);
  for (int i = 0; i < 2000; ++i) {
    const Vec3 p{roll_f32(rng, lo.x + 0.001F, hi.x - 0.001F),
                 roll_f32(rng, lo.y + 0.001F, hi.y - 0.001F),
                 roll_f32(rng, lo.z + 0.001F, hi.z - 0.001F)};
    ASSERT_TRUE(point_inside_cell_bsp(room, p)) << i;
    // The same point pushed 0.01 behind one wall.
    Vec3 out = p;
    switch (i % 6) {
      case 0:
        out.x = lo.x - 0.01F;
        break;
      case 1:
        out.x = hi.x + 0.01F;
        break;
      case 2:
        out.y = lo.y - 0.01F;
        break;
      case 3:
        out.y = hi.y + 0.01F;
        break;
      case 4:
        out.z = lo.z - 0.01F;
        break;
      default:
        out.z = hi.z + 0.01F;
        break;
    }
    ASSERT_FALSE(point_inside_cell_bsp(room, out)) << i;
  }
}

TEST(BoxIntersectsCell, StraddlingBoxTouchesAndOutsideBoxDoesNot) {
  const BspTree room = test::cell_room(test::box_room_planes({0, 0, 0}, {10, 10, 4}));
  EXPECT_TRUE(box_intersects_cell_bsp(room, Vec3{9, 2, 1}, Vec3{11, 3, 2}));
  EXPECT_TRUE(box_intersects_cell_bsp(room, Vec3{2, 2, 1}, Vec3{3, 3, 2}));
  EXPECT_FALSE(box_intersects_cell_bsp(room, Vec3{10.5F, 2, 1}, Vec3{11, 3, 2}));
  EXPECT_FALSE(box_intersects_cell_bsp(room, Vec3{2, 2, -3}, Vec3{3, 3, -1}));
}

TEST(FrameConversions, BoxTurnedHalfWayAndShiftedByABlock) {
  // Half a turn about z maps (x, y, z) to (-x, -y, z) exactly.
  Position pos{CellId{0xA9B40001}, Frame{{10, 20, 1}, Quat{0, 0, 0, 1}}};
  const BBox box{{1, 2, 0}, {3, 5, 2}};
  const BBox global = bbox::local_to_global(box, pos, CellId{0xA8B40001});
  // The position's block is one east of the reference's: +192 in x.
  EXPECT_EQ(global.min, (Vec3{10 - 3 + 192, 20 - 5, 1}));
  EXPECT_EQ(global.max, (Vec3{10 - 1 + 192, 20 - 2, 3}));
  const Position to{CellId{0xA8B40001}, Frame{{192, 0, 0}, Quat{}}};
  const BBox local = bbox::local_to_local(box, pos, to);
  EXPECT_EQ(local.min, (Vec3{10 - 3 + 192 - 192, 20 - 5, 1}));
  EXPECT_EQ(local.max, (Vec3{10 - 1, 20 - 2, 3}));
}

// One corner through a frame in single precision, the sums bracketed as the frame maths
// brackets them, then shifted by whole blocks.
Vec3 emulated_corner(const Frame& f, const Vec3& p, const Vec3& shift) {
  test::Rounding m;
  auto mul = [&](double a, double b) { return m.mul(a, b, Bits::F32); };
  auto add = [&](double a, double b) { return m.add(a, b, Bits::F32); };
  auto sub = [&](double a, double b) { return m.sub(a, b, Bits::F32); };
  const double w = f.rotation.w, x = f.rotation.x, y = f.rotation.y, z = f.rotation.z;
  const double x2 = add(x, x), y2 = add(y, y), z2 = add(z, z);
  const double mt[9] = {
      sub(sub(1.0, mul(y, y2)), mul(z, z2)), add(mul(x, y2), mul(w, z2)),
      sub(mul(x, z2), mul(y2, w)),           sub(mul(x, y2), mul(w, z2)),
      sub(sub(1.0, mul(x, x2)), mul(z, z2)), add(mul(y, z2), mul(x2, w)),
      add(mul(x, z2), mul(y2, w)),           sub(mul(y, z2), mul(x2, w)),
      sub(sub(1.0, mul(x, x2)), mul(y, y2)),
  };
  const double o[3] = {f.origin.x, f.origin.y, f.origin.z};
  const double s[3] = {shift.x, shift.y, shift.z};
  float out[3];
  for (int i = 0; i < 3; ++i) {
    const double r = add(add(mul(mt[i], p.x), mul(mt[i + 3], p.y)), mul(mt[i + 6], p.z));
    out[i] = static_cast<float>(add(add(o[i], r), s[i]));
  }
  return Vec3{out[0], out[1], out[2]};
}

TEST(FrameConversions, BoxToGlobalMatchesTheStepwiseRoundingOverSeededFrames) {
  Ran2 rng = Ran2::from_seed(808);
  for (int i = 0; i < 300; ++i) {
    Frame frame;
    frame.origin = random_vec(rng, 0.0F, 192.0F);
    primitives::set_rotate(frame, Quat{roll_f32(rng, -1, 1), roll_f32(rng, -1, 1),
                                       roll_f32(rng, -1, 1), roll_f32(rng, -1, 1)});
    const Vec3 lo = random_vec(rng, -5.0F, 0.0F);
    const Vec3 hi = lo + random_vec(rng, 0.1F, 6.0F);
    const Position pos{CellId{0x40410100}, frame};
    const CellId reference{0x41400001};
    const Vec3 shift{-192.0F, 192.0F, 0.0F};
    Vec3 want_lo{1e30F, 1e30F, 1e30F};
    Vec3 want_hi{-1e30F, -1e30F, -1e30F};
    for (const float x : {lo.x, hi.x}) {
      for (const float y : {lo.y, hi.y}) {
        for (const float z : {lo.z, hi.z}) {
          const Vec3 c = emulated_corner(frame, Vec3{x, y, z}, shift);
          want_lo =
              Vec3{std::min(want_lo.x, c.x), std::min(want_lo.y, c.y), std::min(want_lo.z, c.z)};
          want_hi =
              Vec3{std::max(want_hi.x, c.x), std::max(want_hi.y, c.y), std::max(want_hi.z, c.z)};
        }
      }
    }
    const BBox got = bbox::local_to_global(BBox{lo, hi}, pos, reference);
    ASSERT_EQ(got.min, want_lo) << i;
    ASSERT_EQ(got.max, want_hi) << i;
  }
}

Plane emulated_plane_to_global(const Plane& plane, CellId reference, const Position& pos) {
  test::Rounding m;
  const double w = pos.frame.rotation.w;
  const double x = pos.frame.rotation.x;
  const double y = pos.frame.rotation.y;
  const double z = pos.frame.rotation.z;
  const double x2 = m.add(x, x, Bits::F64);
  const double y2 = m.add(y, y, Bits::F64);
  const double z2 = m.add(z, z, Bits::F64);
  auto d = [&](double a, double b) { return m.mul(a, b, Bits::F64); };
  auto add = [&](double a, double b) { return m.add(a, b, Bits::F64); };
  auto sub = [&](double a, double b) { return m.sub(a, b, Bits::F64); };
  const double mt[9] = {
      m.narrow(sub(sub(1.0, d(y, y2)), d(z, z2))), m.narrow(add(d(x, y2), d(w, z2))),
      m.narrow(sub(d(x, z2), d(y2, w))),           m.narrow(sub(d(x, y2), d(w, z2))),
      m.narrow(sub(sub(1.0, d(x, x2)), d(z, z2))), m.narrow(add(d(y, z2), d(x2, w))),
      m.narrow(add(d(x, z2), d(y2, w))),           m.narrow(sub(d(y, z2), d(x2, w))),
      m.narrow(sub(sub(1.0, d(x, x2)), d(y, y2))),
  };
  const double n[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
  double nn[3];
  for (int i = 0; i < 3; ++i) {
    nn[i] = m.narrow(add(add(d(mt[i], n[0]), d(mt[i + 3], n[1])), d(mt[i + 6], n[2])));
  }
  const double md = -static_cast<double>(plane.d);
  const double p[3] = {d(md, n[0]), d(md, n[1]), d(md, n[2])};
  const Vec3 shift = landblock_offset(pos.cell, reference);
  const double o[3] = {pos.frame.origin.x, pos.frame.origin.y, pos.frame.origin.z};
  const double s[3] = {shift.x, shift.y, shift.z};
  double q[3];
  for (int i = 0; i < 3; ++i) {
    q[i] = m.narrow(
        add(add(o[i], add(add(d(mt[i], p[0]), d(mt[i + 3], p[1])), d(mt[i + 6], p[2]))), s[i]));
  }
  const double dot3 = add(add(d(nn[0], q[0]), d(nn[1], q[1])), d(nn[2], q[2]));
  return Plane{{static_cast<float>(nn[0]), static_cast<float>(nn[1]), static_cast<float>(nn[2])},
               static_cast<float>(m.narrow(-dot3))};
}

TEST(FrameConversions, PlaneToGlobalMatchesTheStepwiseRoundingOverSeededFrames) {
  Ran2 rng = Ran2::from_seed(606);
  for (int i = 0; i < 500; ++i) {
    Frame frame;
    frame.origin = random_vec(rng, 0.0F, 192.0F);
    primitives::set_rotate(frame, Quat{roll_f32(rng, -1, 1), roll_f32(rng, -1, 1),
                                       roll_f32(rng, -1, 1), roll_f32(rng, -1, 1)});
    const Vec3 raw = random_vec(rng, -1.0F, 1.0F);
    const float len = primitives::length(raw);
    if (len < 0.01F) {
      continue;
    }
    const Plane local{raw * (1.0F / len), roll_f32(rng, -50.0F, 50.0F)};
    const auto bx = static_cast<std::uint32_t>(roll_f32(rng, 1, 250));
    const auto by = static_cast<std::uint32_t>(roll_f32(rng, 1, 250));
    const Position pos{CellId{(bx << 24) | (by << 16) | 0x0100}, frame};
    const CellId reference{((bx + 1) << 24) | (by << 16) | 0x0001};
    const Plane got = plane::localtoglobal_in(local, reference, pos);
    const Plane want = emulated_plane_to_global(local, reference, pos);
    ASSERT_EQ(bits(got.normal.x), bits(want.normal.x)) << i;
    ASSERT_EQ(bits(got.normal.y), bits(want.normal.y)) << i;
    ASSERT_EQ(bits(got.normal.z), bits(want.normal.z)) << i;
    ASSERT_EQ(bits(got.d), bits(want.d)) << i;
  }
}

TEST(FrameConversions, PlaneToGlobalKeepsPointsOnThePlane) {
  // A wall x = 2 in a frame turned half way about z and moved to (50, 60, 0), in the block
  // west of the reference: the global wall is x = 50 - 2 - 192.
  const Plane wall{{1, 0, 0}, -2};
  const Position pos{CellId{0x10200100}, Frame{{50, 60, 0}, Quat{0, 0, 0, 1}}};
  const Plane g = plane::localtoglobal_in(wall, CellId{0x11200001}, pos);
  EXPECT_EQ(g.normal, (Vec3{-1, 0, 0}));
  const float x = 50.0F - 2.0F - 192.0F;
  EXPECT_EQ(dot(g.normal, Vec3{x, 7, 3}) + g.d, 0.0F);
}

TEST(CylinderNormal, SideAndDiscContacts) {
  const CylSphere cyl{{10, 10, 0}, 1.0F, 4.0F};
  // From beside, level with the middle: the horizontal offset, a side contact.
  {
    const auto [side, n] =
        cyl_sphere::normal_of_collision_full(cyl, Vec3{13, 10, 2}, 2, 0.5F, 1.5F);
    EXPECT_TRUE(side);
    EXPECT_EQ(n, (Vec3{3, 0, 0}));
  }
  // From beside but far above the top: not a side contact.
  {
    const auto [side, n] =
        cyl_sphere::normal_of_collision_full(cyl, Vec3{13, 10, 9}, 7, 0.5F, 1.5F);
    EXPECT_FALSE(side);
    EXPECT_EQ(n, (Vec3{3, 0, 0}));
  }
  // From above, rising into it or coming down on it.
  {
    const auto [side, n] =
        cyl_sphere::normal_of_collision_full(cyl, Vec3{10.5F, 10, 4.2F}, 5, 0.5F, 1.5F);
    EXPECT_TRUE(side);
    EXPECT_EQ(n, (Vec3{0, 0, -1}));
    const auto [side2, n2] =
        cyl_sphere::normal_of_collision_full(cyl, Vec3{10.5F, 10, 4.2F}, 3, 0.5F, 1.5F);
    EXPECT_TRUE(side2);
    EXPECT_EQ(n2, (Vec3{0, 0, 1}));
  }
}

}  // namespace
}  // namespace ostrel::physics
