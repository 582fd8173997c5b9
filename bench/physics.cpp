// The collision tree's queries against the same queries over every polygon (one leaf holding
// all 2,000), with a small sphere, measured in the same run; the tree should answer at least
// ten times faster. The allocations counter shows what a query takes from the heap: nothing
// for trees of up to 64 levels, whose walk stack lives on the call's own stack.
//
// The world: one frame of 1,000 bodies (300 walking with spheres through a landblock with a
// building) next to the same frame with collision geometry switched off, in the same run; the
// goal is under 2 ms a frame on one core, and the two times give the cost of the collision.
// A two-sphere walker's transitions on flat land, up steps and along the walls of a
// 200-polygon room, next to the tree query alone on the same room; the goal is at least
// 50,000 transitions a second.

#include "../core/physics/tests/bsp_builder.hpp"
#include "../core/physics/tests/replay_scene.hpp"

#include <ostrel/physics/geometry.hpp>
#include <ostrel/physics/world.hpp>
#include <ostrel/primitives/rng.hpp>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

// Counts every allocation the measured loops make.
#include "counting_allocator.hpp"

namespace {

using namespace ostrel::physics;
using ostrel::primitives::Ran2;
using ostrel::primitives::roll_f32;

constexpr int kPolygons = 2000;
constexpr float kSpan = 200.0F;

std::vector<Polygon> soup() {
  Ran2 rng = Ran2::from_seed(2000);
  std::vector<Polygon> polygons;
  for (int i = 0; i < kPolygons; ++i) {
    const Vec3 c{roll_f32(rng, 0, kSpan), roll_f32(rng, 0, kSpan), roll_f32(rng, 0, 10)};
    polygons.push_back(Polygon::make({c, c + Vec3{roll_f32(rng, 0.5F, 3), 0, roll_f32(rng, -1, 1)},
                                      c + Vec3{0, roll_f32(rng, 0.5F, 3), roll_f32(rng, -1, 1)}}));
  }
  return polygons;
}

const BspTree& tree() {
  static const BspTree t = test::polygon_soup(soup(), 4);
  return t;
}

// Every polygon in one leaf: the walk tests them all.
const BspTree& flat() {
  static const BspTree t = [] {
    BspTree f;
    f.polygons = soup();
    BspNode leaf;
    leaf.kind = BspNodeKind::leaf(0, true);
    leaf.sphere = Sphere{{kSpan / 2, kSpan / 2, 5}, kSpan};
    leaf.in_polys = test::all_indexes(f.polygons.size());
    f.nodes.push_back(leaf);
    return f;
  }();
  return t;
}

const BspTree& deep(std::uint32_t levels) {
  static std::map<std::uint32_t, BspTree> made;
  auto it = made.find(levels);
  if (it == made.end()) {
    const Polygon floor = Polygon::make({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
    it = made.emplace(levels, test::deep_crossing({floor}, levels)).first;
  }
  return it->second;
}

std::vector<Sphere> queries() {
  Ran2 rng = Ran2::from_seed(7);
  std::vector<Sphere> out;
  for (int i = 0; i < 1024; ++i) {
    out.push_back(
        Sphere{{roll_f32(rng, 0, kSpan), roll_f32(rng, 0, kSpan), roll_f32(rng, 0, 10)}, 0.5F});
  }
  return out;
}

template <class Query>
void run(benchmark::State& state, const BspTree& t, Query query) {
  const auto spheres = queries();
  std::size_t i = 0;
  std::uint64_t hits = 0;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    hits += query(t, spheres[i++ & 1023]) ? 1 : 0;
  }
  const std::uint64_t after = allocations.load();
  benchmark::DoNotOptimize(hits);
  state.counters["queries"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocations"] = static_cast<double>(after - before);
}

bool intersects_poly(const BspTree& t, const Sphere& s) {
  const Polygon* hit = nullptr;
  Vec3 contact;
  return sphere_intersects_poly(t, s, Vec3{0, 0, -1}, hit, contact);
}

bool walkable(const BspTree& t, const Sphere& s) {
  Sphere moved = s;
  const Polygon* hit = nullptr;
  float w = 1.0F;
  bool changed = false;
  find_walkable(t, moved, hit, Vec3{0, 0, -1}, Vec3{0, 0, 1}, w, changed, kLandingZ);
  return changed;
}

bool solid(const BspTree& t, const Sphere& s) {
  return sphere_intersects_solid(t, s, false);
}

void BM_SphereIntersectsPolyTree(benchmark::State& s) {
  run(s, tree(), intersects_poly);
}
void BM_SphereIntersectsPolyBruteForce(benchmark::State& s) {
  run(s, flat(), intersects_poly);
}
void BM_FindWalkableTree(benchmark::State& s) {
  run(s, tree(), walkable);
}
void BM_FindWalkableBruteForce(benchmark::State& s) {
  run(s, flat(), walkable);
}
void BM_SphereIntersectsSolidTree(benchmark::State& s) {
  run(s, tree(), solid);
}
void BM_SphereIntersectsSolidBruteForce(benchmark::State& s) {
  run(s, flat(), solid);
}

void BM_DeepTreeWalk(benchmark::State& state) {
  const BspTree& t = deep(static_cast<std::uint32_t>(state.range(0)));
  const Sphere s{{0, 0, 0.5F}, 1.0F};
  const std::uint64_t before = allocations.load();
  std::uint64_t hits = 0;
  for (auto _ : state) {
    hits += intersects_poly(t, s) ? 1 : 0;
    hits += walkable(t, s) ? 1 : 0;
    hits += solid(t, s) ? 1 : 0;
  }
  const std::uint64_t after = allocations.load();
  benchmark::DoNotOptimize(hits);
  state.counters["allocations"] = static_cast<double>(after - before);
}

void world_frames(benchmark::State& state, bool geometry) {
  auto scene = replay::make_scene();
  scene->collision_geometry = geometry;
  // Past the first frames, where placements settle.
  for (int i = 0; i < 30; ++i) {
    replay::step(*scene);
  }
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    replay::step(*scene);
    benchmark::DoNotOptimize(scene->world->drain_notices());
  }
  const std::uint64_t after = allocations.load();
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocations_per_frame"] =
      static_cast<double>(after - before) / static_cast<double>(state.iterations());
}

void BM_WorldFrame1000Bodies(benchmark::State& s) {
  world_frames(s, true);
}
void BM_WorldFrame1000BodiesWithoutCollisionGeometry(benchmark::State& s) {
  world_frames(s, false);
}

// A room x [52, 68], y [28, 44], 4 high, whose walls are 200 inward panels (50 a wall: ten
// along, five up), with two steps of 0.3 rising east from x = 56 and x = 60.
constexpr float kRoomLo = 52.0F;
constexpr float kRoomHi = 68.0F;
constexpr float kRoomY0 = 28.0F;
constexpr float kRoomY1 = 44.0F;

std::vector<Polygon> room_panels() {
  std::vector<Polygon> panels;
  for (int a = 0; a < 10; ++a) {
    for (int b = 0; b < 5; ++b) {
      const float u0 = 1.6F * static_cast<float>(a);
      const float u1 = u0 + 1.6F;
      const float z0 = 0.8F * static_cast<float>(b) - 0.5F;
      const float z1 = z0 + 0.8F;
      // Wound so that each panel faces into the room.
      panels.push_back(Polygon::make({{kRoomLo, kRoomY0 + u0, z0},
                                      {kRoomLo, kRoomY0 + u1, z0},
                                      {kRoomLo, kRoomY0 + u1, z1},
                                      {kRoomLo, kRoomY0 + u0, z1}}));
      panels.push_back(Polygon::make({{kRoomHi, kRoomY0 + u0, z0},
                                      {kRoomHi, kRoomY0 + u0, z1},
                                      {kRoomHi, kRoomY0 + u1, z1},
                                      {kRoomHi, kRoomY0 + u1, z0}}));
      panels.push_back(Polygon::make({{kRoomLo + u0, kRoomY0, z0},
                                      {kRoomLo + u0, kRoomY0, z1},
                                      {kRoomLo + u1, kRoomY0, z1},
                                      {kRoomLo + u1, kRoomY0, z0}}));
      panels.push_back(Polygon::make({{kRoomLo + u0, kRoomY1, z0},
                                      {kRoomLo + u1, kRoomY1, z0},
                                      {kRoomLo + u1, kRoomY1, z1},
                                      {kRoomLo + u0, kRoomY1, z1}}));
    }
  }
  return panels;
}

const BspTree& room_tree() {
  static const BspTree t = test::polygon_soup(room_panels(), 4);
  return t;
}

struct Walker {
  std::shared_ptr<test::FakeLand> land = std::make_shared<test::FakeLand>();
  std::unique_ptr<PhysicsWorld> world;
  PhysHandle body{};
  bool geometry = true;
  double now = 1.0;
};

std::unique_ptr<Walker> make_walker() {
  auto w = std::make_unique<Walker>();
  w->land->add_block(test::flat_block(replay::kBlock));
  auto building = std::make_shared<BuildingGeometry>();
  const CellId cell{replay::landcell(60, 36)};
  PhysicsPart walls;
  walls.cell = cell;
  walls.physics_bsp = std::make_shared<const BspTree>(room_tree());
  building->parts.push_back(walls);
  for (const float x : {56.0F, 60.0F}) {
    PhysicsPart step;
    step.cell = cell;
    step.physics_bsp = std::make_shared<const BspTree>(
        test::convex_solid(test::box_faces({x, kRoomY0, -1}, {kRoomHi, kRoomY1, 0.3F})));
    building->parts.push_back(step);
  }
  w->land->buildings[cell.value] = building;
  w->world = std::make_unique<PhysicsWorld>(w->land);
  auto setup = std::make_shared<SetupGeometry>();
  setup->spheres = {Sphere{{0, 0, 0.5F}, 0.5F}, Sphere{{0, 0, 1.2F}, 0.5F}};
  setup->sorting_sphere = Sphere{{0, 0, 0.85F}, 0.85F};
  setup->step_up_height = 0.4F;
  setup->step_down_height = 0.4F;
  setup->radius = 0.5F;
  setup->height = 1.7F;
  w->body = w->world->create(1, setup, true);
  w->world->enter_world(w->body, Position{cell, Frame{Vec3{53.5F, 30.0F, 0.0F}, Quat{}}});
  // East on the flat and up both steps into the east wall, north along it, back west down
  // the steps, and south along the west wall.
  std::vector<Vec3> loop;
  loop.insert(loop.end(), 60, Vec3{0.3F, 0.05F, 0});
  loop.insert(loop.end(), 40, Vec3{0.1F, 0.3F, 0});
  loop.insert(loop.end(), 60, Vec3{-0.3F, -0.05F, 0});
  loop.insert(loop.end(), 40, Vec3{-0.1F, -0.3F, 0});
  w->world->get_mut(w->body)->set_motion(
      std::make_unique<replay::LoopMotion>(std::move(loop), &w->geometry));
  w->world->use_time(LocalTime{w->now});
  return w;
}

void BM_WalkerTransitionsInARoom(benchmark::State& state) {
  auto w = make_walker();
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    w->now += 0.04;
    w->world->use_time(LocalTime{w->now});
    benchmark::DoNotOptimize(w->world->drain_notices());
  }
  const std::uint64_t after = allocations.load();
  state.counters["transitions"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocations_per_transition"] =
      static_cast<double>(after - before) / static_cast<double>(state.iterations());
}

void BM_RoomTreeQueryAlone(benchmark::State& state) {
  Ran2 rng = Ran2::from_seed(200);
  std::vector<Sphere> spheres;
  for (int i = 0; i < 1024; ++i) {
    spheres.push_back(Sphere{{roll_f32(rng, kRoomLo, kRoomHi), roll_f32(rng, kRoomY0, kRoomY1),
                              roll_f32(rng, 0.5F, 1.2F)},
                             0.5F});
  }
  std::size_t i = 0;
  std::uint64_t hits = 0;
  for (auto _ : state) {
    hits += intersects_poly(room_tree(), spheres[i++ & 1023]) ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["queries"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SphereIntersectsPolyTree);
BENCHMARK(BM_SphereIntersectsPolyBruteForce);
BENCHMARK(BM_FindWalkableTree);
BENCHMARK(BM_FindWalkableBruteForce);
BENCHMARK(BM_SphereIntersectsSolidTree);
BENCHMARK(BM_SphereIntersectsSolidBruteForce);
// 64 levels stay on the call's stack; 100 spill into the heap.
BENCHMARK(BM_DeepTreeWalk)->Arg(16)->Arg(64)->Arg(100);
BENCHMARK(BM_WorldFrame1000Bodies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldFrame1000BodiesWithoutCollisionGeometry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkerTransitionsInARoom);
BENCHMARK(BM_RoomTreeQueryAlone);

}  // namespace

BENCHMARK_MAIN();
