// The collision tree's queries against the same queries over every polygon (one leaf holding
// all 2,000), with a small sphere, measured in the same run; the tree should answer at least
// ten times faster. The allocations counter shows what a query takes from the heap: nothing
// for trees of up to 64 levels, whose walk stack lives on the call's own stack.

#include "../core/physics/tests/bsp_builder.hpp"

#include <ostrel/physics/geometry.hpp>
#include <ostrel/primitives/rng.hpp>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// The counting allocator hands out malloc's memory and gives it back with free, which g++
// cannot see through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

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

BENCHMARK(BM_SphereIntersectsPolyTree);
BENCHMARK(BM_SphereIntersectsPolyBruteForce);
BENCHMARK(BM_FindWalkableTree);
BENCHMARK(BM_FindWalkableBruteForce);
BENCHMARK(BM_SphereIntersectsSolidTree);
BENCHMARK(BM_SphereIntersectsSolidBruteForce);
// 64 levels stay on the call's stack; 100 spill into the heap.
BENCHMARK(BM_DeepTreeWalk)->Arg(16)->Arg(64)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
