// The portal store's routable edges and journey planning over a synthetic world of 5,000
// published portals. Routing is measured beside one plain pass over the same edges (the
// least any answer must cost); planning with the ring search beside the plain search that
// relaxes every walking edge, in the same run, over the same nodes.
//
// Region finishing over a 3 x 3 window of a synthetic town (buildings with rooms, posts) and
// of a forest (hills and trees): the whole window, and one 1,024-unit slice of each stage,
// beside a plain pass that fills a bit per column over as many columns as the window's
// ground grid.
//
// Route finding: the place search's expansions with the dense book (a hand-made interior floor
// of a million nodes) and with the sparse one (the finished 3 x 3 town window), the search over
// patches from corner to corner of the finished town and forest windows, straight-line samples
// and the straightening of the long corner-to-corner route; beside a plain 8-neighbour Dijkstra
// over a boolean grid with as many columns as the searched floor, in the same run.

#include "fake_land.hpp"
#include "grid_region.hpp"

#include <ostrel/navigation/finishing.hpp>
#include <ostrel/navigation/journey.hpp>
#include <ostrel/navigation/mesh_search.hpp>
#include <ostrel/navigation/portals.hpp>
#include <ostrel/navigation/search.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <queue>

#include <benchmark/benchmark.h>

namespace {

using ostrel::navigation::EdgeSource;
using ostrel::navigation::EntrySearch;
using ostrel::navigation::PortalEdge;
using ostrel::navigation::PortalStore;
using ostrel::navigation::Position;
using ostrel::navigation::Realm;

struct Lcg {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  }
  float unit() { return static_cast<float>(next() % 100000U) / 100000.0F; }
};

Position outdoor(Lcg& rng) {
  const std::uint32_t bx = rng.next() % 200U;
  const std::uint32_t by = rng.next() % 200U;
  Position p;
  p.cell.value = (bx << 24) | (by << 16) | 1U;
  p.frame.origin = {rng.unit() * 192.0F, rng.unit() * 192.0F, 0.0F};
  return p;
}

PortalStore world(std::size_t portal_count) {
  Lcg rng{7};
  PortalStore store;
  for (std::size_t i = 0; i < portal_count; ++i) {
    PortalEdge e;
    e.name = "portal " + std::to_string(i);
    e.wcid = 1000U + static_cast<std::uint32_t>(i % 50);
    e.from = outdoor(rng);
    e.to = outdoor(rng);
    if (i % 5 == 0) {
      e.to->cell.value = (e.to->cell.value & 0xFFFF0000U) | 0x0105U;
    }
    e.verified = i;
    e.source = EdgeSource::Published;
    store.portals.push_back(std::move(e));
  }
  return store;
}

std::optional<Realm> realm_of(const Position& p) {
  if (p.cell.cell_index() < 0x100) {
    return Realm::outdoors();
  }
  return Realm::cells(p.cell.value >> 16);
}

void BM_Routable(benchmark::State& state) {
  const PortalStore store = world(5000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.routable(50));
  }
}
BENCHMARK(BM_Routable)->Unit(benchmark::kMillisecond);

void BM_RoutableReferenceOnePass(benchmark::State& state) {
  const PortalStore store = world(5000);
  for (auto _ : state) {
    std::vector<const PortalEdge*> out;
    for (const auto& e : store.portals) {
      if (e.to && !e.retired) {
        out.push_back(&e);
      }
    }
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_RoutableReferenceOnePass)->Unit(benchmark::kMillisecond);

void plan(benchmark::State& state, EntrySearch search) {
  const PortalStore store = world(5000);
  const auto portals = store.routable(std::nullopt);
  Lcg rng{11};
  std::vector<ostrel::navigation::journey::Teleport> teleports;
  for (std::uint32_t i = 0; i < 300; ++i) {
    teleports.push_back(
        {"recall", std::nullopt, ostrel::navigation::Recall::of_spell(i), outdoor(rng), 0});
  }
  std::vector<std::pair<Position, Position>> trips;
  for (int i = 0; i < 8; ++i) {
    trips.emplace_back(outdoor(rng), outdoor(rng));
  }
  std::size_t trip = 0;
  for (auto _ : state) {
    const auto& [from, to] = trips[trip++ % trips.size()];
    benchmark::DoNotOptimize(ostrel::navigation::plan_journey_with(from, to, portals, teleports, {},
                                                                   realm_of, {}, search));
  }
}

void BM_PlanJourneyRings(benchmark::State& state) {
  plan(state, EntrySearch::Rings);
}
BENCHMARK(BM_PlanJourneyRings)->Unit(benchmark::kMillisecond);

void BM_PlanJourneyReferenceEveryEntry(benchmark::State& state) {
  plan(state, EntrySearch::EveryEntry);
}
BENCHMARK(BM_PlanJourneyReferenceEveryEntry)->Unit(benchmark::kMillisecond);

// --- Region finishing ----------------------------------------------------------------------

namespace nav = ostrel::navigation;
namespace phys = ostrel::physics;
using ostrel::primitives::Frame;
using ostrel::primitives::Quat;
using ostrel::primitives::Vec3;

phys::Polygon make_wall(float x0, float y0, float x1, float y1, float top) {
  return phys::Polygon::make({{x0, y0, 0}, {x1, y1, 0}, {x1, y1, top}, {x0, y0, top}});
}

phys::Polygon make_floor(float x0, float y0, float x1, float y1, float z) {
  return phys::Polygon::make({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
}

// A 12 x 12 shell with a door in its south wall.
std::vector<phys::Polygon> shell() {
  return {make_wall(0, 0, 5, 0, 4), make_wall(7, 0, 12, 0, 4), make_wall(12, 0, 12, 12, 4),
          make_wall(12, 12, 0, 12, 4), make_wall(0, 12, 0, 0, 4)};
}

struct SyntheticLand {
  std::shared_ptr<phys::test::FakeLand> land = std::make_shared<phys::test::FakeLand>();
  std::map<std::uint32_t, phys::SharedSetupGeometry> setups;
  std::map<std::uint16_t, std::vector<nav::StaticPlacement>> statics;

  nav::LandNavSource source() const {
    nav::LandNavSource s;
    s.land = land;
    s.setups = [this](ostrel::primitives::DataId id) -> phys::SharedSetupGeometry {
      const auto it = setups.find(id.value);
      return it == setups.end() ? nullptr : it->second;
    };
    s.statics = [this](ostrel::primitives::LandblockId id) {
      const auto it = statics.find(id.value);
      return it == statics.end() ? std::vector<nav::StaticPlacement>{} : it->second;
    };
    return s;
  }
};

std::shared_ptr<const phys::SetupGeometry> post(float r, float h) {
  auto s = std::make_shared<phys::SetupGeometry>();
  s->cyl_spheres.push_back(ostrel::primitives::CylSphere{{0, 0, 0}, r, h});
  return s;
}

void add_block(SyntheticLand& world, std::uint16_t id, int hills) {
  phys::test::BlockInput input;
  for (int i = 0; i < 9; ++i) {
    for (int k = 0; k < 9; ++k) {
      input.heights[static_cast<std::size_t>(i * 9 + k)] =
          static_cast<std::uint8_t>(hills == 0 ? (i + k) % 3 : (i * 7 + k * 3) % hills);
    }
  }
  world.land->add_block(phys::test::make_block(id, input, phys::test::unit_height_table()));
}

// Sixteen houses a landblock, each with a room behind its door and a porch; twenty posts.
SyntheticLand town() {
  SyntheticLand world;
  world.setups[1] = post(0.3F, 2.0F);
  Lcg rng{11};
  for (std::uint32_t bx = 20; bx <= 22; ++bx) {
    for (std::uint32_t by = 20; by <= 22; ++by) {
      const auto id = static_cast<std::uint16_t>((bx << 8) | by);
      add_block(world, id, 0);
      std::uint32_t room = 0x0100;
      for (std::uint32_t cx = 0; cx < 8; cx += 2) {
        for (std::uint32_t cy = 0; cy < 8; cy += 2) {
          const std::uint32_t landcell = (static_cast<std::uint32_t>(id) << 16) | (cx * 8 + cy + 1);
          const Vec3 origin{static_cast<float>(cx) * 24.0F + 6.0F,
                            static_cast<float>(cy) * 24.0F + 6.0F, 2.0F};
          auto polygons = shell();
          polygons.push_back(make_floor(5, -2, 7, 0, 0.2F));
          auto tree = std::make_shared<phys::BspTree>();
          tree->polygons = polygons;
          auto building = std::make_shared<phys::BuildingGeometry>();
          phys::PhysicsPart part;
          part.frame = Frame{origin, Quat{}};
          part.physics_bsp = tree;
          building->parts.push_back(part);
          world.land->buildings[landcell] = building;
          const std::uint32_t cell = (static_cast<std::uint32_t>(id) << 16) | room++;
          world.land->cells_of_building[landcell] = {cell};
          auto env = std::make_shared<phys::EnvCellGeometry>();
          env->cell_id = cell;
          env->frame = Frame{Vec3{origin.x, origin.y, origin.z + 0.05F}, Quat{}};
          env->polygons = shell();
          env->polygons.push_back(make_floor(0, 0, 12, 12, 0));
          env->static_objects.push_back(
              phys::CellStaticObject{ostrel::primitives::DataId{1},
                                     Frame{Vec3{origin.x + 3, origin.y + 8, origin.z}, Quat{}}});
          world.land->env_cells[cell] = env;
        }
      }
      for (int i = 0; i < 20; ++i) {
        world.statics[id].push_back(nav::StaticPlacement{
            ostrel::primitives::DataId{1},
            Frame{Vec3{rng.unit() * 192.0F, rng.unit() * 192.0F, 1.0F}, Quat{}}, 1.0F});
      }
    }
  }
  return world;
}

// Rolling hills and four hundred trees a landblock.
SyntheticLand forest() {
  SyntheticLand world;
  world.setups[2] = post(0.4F, 8.0F);
  Lcg rng{5};
  for (std::uint32_t bx = 40; bx <= 42; ++bx) {
    for (std::uint32_t by = 40; by <= 42; ++by) {
      const auto id = static_cast<std::uint16_t>((bx << 8) | by);
      add_block(world, id, 9);
      for (int i = 0; i < 400; ++i) {
        world.statics[id].push_back(nav::StaticPlacement{
            ostrel::primitives::DataId{2},
            Frame{Vec3{rng.unit() * 192.0F, rng.unit() * 192.0F, 0.0F}, Quat{}}, 1.0F});
      }
    }
  }
  return world;
}

nav::BlockRect window_of(bool is_town) {
  return is_town ? nav::BlockRect{20, 20, 22, 22} : nav::BlockRect{40, 40, 42, 42};
}

// The processor time of this thread, in microseconds: the machine the benchmarks run on is
// shared, so a slice is timed by the work it did rather than by the wall clock.
double thread_micros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Finishes the window in 1,024-unit slices, counting what each stage did and timing the
// slowest slice of each stage (a slice that ends one stage and begins the next counts for
// both; the node stage runs whole in one slice).
void BM_FinishWindow(benchmark::State& state) {
  const bool is_town = state.range(0) == 0;
  const SyntheticLand world = is_town ? town() : forest();
  const nav::LandNavSource source = world.source();
  nav::RegionStats stats;
  std::array<double, 5> slowest{};
  for (auto _ : state) {
    auto finishing = nav::start_outdoor(source, window_of(is_town), nav::Agent{});
    std::optional<nav::Region> region;
    while (!region) {
      const std::uint8_t first = finishing->stage;
      std::size_t budget = 1024;
      const double start = thread_micros();
      region = finishing->step(budget);
      const double took = thread_micros() - start;
      const std::uint8_t last =
          region ? std::uint8_t{4} : std::min<std::uint8_t>(finishing->stage, 4);
      for (std::uint8_t s = first; s <= last; ++s) {
        slowest[s] = std::max(slowest[s], took);
      }
    }
    stats = region->stats;
    benchmark::DoNotOptimize(region->patches.data());
  }
  const auto rate = benchmark::Counter::kIsIterationInvariantRate;
  state.counters["floor_points"] =
      benchmark::Counter(static_cast<double>(stats.floor_points), rate);
  state.counters["merged_columns"] =
      benchmark::Counter(static_cast<double>(stats.merged_columns), rate);
  state.counters["tested_nodes"] = benchmark::Counter(static_cast<double>(stats.node_count), rate);
  state.counters["terrain_columns"] =
      benchmark::Counter(static_cast<double>(stats.ground_cells), rate);
  for (std::size_t s = 0; s < slowest.size(); ++s) {
    state.counters["slice_us_stage" + std::to_string(s)] = slowest[s];
  }
}
BENCHMARK(BM_FinishWindow)->Arg(0)->Arg(1)->ArgNames({"forest"})->Unit(benchmark::kMillisecond);

// The reference: a bit per column of the 3 x 3 window's ground grid, set from the column's
// coordinates, in one plain pass.
void BM_FinishWindowReferenceBitPerColumn(benchmark::State& state) {
  constexpr std::uint64_t kSide = 3 * 768;
  std::vector<std::uint64_t> bits(kSide * kSide / 64 + 1);
  for (auto _ : state) {
    std::fill(bits.begin(), bits.end(), 0);
    for (std::uint64_t y = 0; y < kSide; ++y) {
      for (std::uint64_t x = 0; x < kSide; ++x) {
        const std::uint64_t n = x + kSide * y;
        if (((x * 7 + y * 3) % 5) != 0) {
          bits[n / 64] |= std::uint64_t{1} << (n % 64);
        }
      }
    }
    benchmark::DoNotOptimize(bits.data());
  }
  state.counters["terrain_columns"] = benchmark::Counter(
      static_cast<double>(kSide * kSide), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FinishWindowReferenceBitPerColumn)->Unit(benchmark::kMillisecond);

// --- Route finding --------------------------------------------------------------------------

// The finished window, made once for every benchmark that searches it.
const nav::Region& finished_window(bool is_town) {
  static const auto make = [](bool town_window) {
    const SyntheticLand world = town_window ? town() : forest();
    auto finishing = nav::start_outdoor(world.source(), window_of(town_window), nav::Agent{});
    std::size_t budget = nav::kUnlimitedBudget;
    return std::make_unique<nav::Region>(*finishing->step(budget));
  };
  static const std::unique_ptr<nav::Region> town_region = make(true);
  static const std::unique_ptr<nav::Region> forest_region = make(false);
  return is_town ? *town_region : *forest_region;
}

// A hand-made interior floor of 1024 x 1024 columns: a wall every 64 rows with a gap every 64
// columns, so a search has to wind.
const nav::Region& big_floor() {
  static const nav::Region region = nav::test::floor_region(
      1024, 1024, [](std::int32_t x, std::int32_t y) { return y % 64 != 32 || x % 64 == 5; });
  return region;
}

// The usable place nearest a window point (region units), searching outward.
nav::PlaceId place_near(const nav::Region& region, float x, float y) {
  for (std::int32_t r = 0; r < 400; ++r) {
    const std::int32_t cx = nav::round_column(x, region.cell_size);
    const std::int32_t cy = nav::round_column(y, region.cell_size);
    for (std::int32_t dx = -r; dx <= r; ++dx) {
      for (std::int32_t dy = -r; dy <= r; ++dy) {
        for (const nav::PlaceId p : region.column_places(cx + dx, cy + dy)) {
          if (region.is_clear(p)) {
            return p;
          }
        }
      }
    }
  }
  return 0;
}

constexpr float kAgentStep = 0.6F;
constexpr std::uint64_t kExpansions = 200'000;

// Runs a place search from one corner towards the other for a fixed number of expansions.
void search_expansions(benchmark::State& state, const nav::Region& region, nav::PlaceId from,
                       nav::PlaceId to) {
  const nav::Gates gates = nav::Gates::make(region, {});
  std::uint64_t expanded = 0;
  for (auto _ : state) {
    // The book's arrays are made outside the timing, as the reference's are.
    state.PauseTiming();
    nav::Search search(region, from, nav::GoalCosts{{to, 0.0F}}, region.node_point(to), kAgentStep,
                       kAgentStep);
    state.ResumeTiming();
    std::uint64_t budget = kExpansions;
    benchmark::DoNotOptimize(search.step(region, gates, budget));
    expanded = kExpansions - budget;
  }
  state.counters["expansions"] = benchmark::Counter(static_cast<double>(expanded),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SearchDenseBook(benchmark::State& state) {
  const nav::Region& region = big_floor();
  search_expansions(state, region, place_near(region, 0, 0), place_near(region, 255, 255));
}
BENCHMARK(BM_SearchDenseBook)->Unit(benchmark::kMillisecond);

void BM_SearchSparseBook(benchmark::State& state) {
  const nav::Region& region = finished_window(true);
  search_expansions(state, region, place_near(region, 2, 2), place_near(region, 574, 574));
}
BENCHMARK(BM_SearchSparseBook)->Unit(benchmark::kMillisecond);

// The reference: a plain 8-neighbour Dijkstra with std::priority_queue over a boolean grid of
// `side` x `side` columns (the same walls as the big floor), stopped after as many expansions.
void BM_SearchReferenceGridDijkstra(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  std::vector<std::uint8_t> open(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      open[static_cast<std::size_t>(y * side + x)] = y % 64 != 32 || x % 64 == 5 ? 1 : 0;
    }
  }
  std::vector<float> cost(open.size());
  std::vector<std::uint8_t> closed(open.size());
  std::uint64_t expanded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(cost.begin(), cost.end(), std::numeric_limits<float>::infinity());
    std::fill(closed.begin(), closed.end(), 0);
    state.ResumeTiming();
    using Item = std::pair<float, std::uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> heap;
    cost[0] = 0;
    heap.push({0.0F, 0});
    expanded = 0;
    while (!heap.empty() && expanded < kExpansions) {
      const auto [c, at] = heap.top();
      heap.pop();
      if (closed[at] != 0) {
        continue;
      }
      closed[at] = 1;
      ++expanded;
      const auto x = static_cast<std::int32_t>(at % static_cast<std::uint32_t>(side));
      const auto y = static_cast<std::int32_t>(at / static_cast<std::uint32_t>(side));
      for (std::int32_t dy = -1; dy <= 1; ++dy) {
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
          const std::int32_t nx = x + dx;
          const std::int32_t ny = y + dy;
          if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= side || ny >= side) {
            continue;
          }
          const auto n = static_cast<std::uint32_t>(ny * side + nx);
          if (open[n] == 0) {
            continue;
          }
          const float next = c + (dx != 0 && dy != 0 ? 1.41421356F : 1.0F);
          if (next < cost[n]) {
            cost[n] = next;
            heap.push({next, n});
          }
        }
      }
    }
    benchmark::DoNotOptimize(cost.data());
  }
  state.counters["expansions"] = benchmark::Counter(static_cast<double>(expanded),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
// As many columns as the big floor and as the window's ground grid.
BENCHMARK(BM_SearchReferenceGridDijkstra)->Arg(1024)->Arg(3 * 768)->Unit(benchmark::kMillisecond);

// The route over patches from the south-west corner of the window to the north-east one.
std::vector<nav::PlaceId> corner_route(const nav::Region& region, std::uint64_t* work) {
  const nav::Gates gates = nav::Gates::make(region, {});
  const nav::PlaceId from = place_near(region, 2, 2);
  const nav::PlaceId to = place_near(region, 574, 574);
  nav::MeshSearch mesh(region, from, nav::GoalCosts{{to, 0.0F}}, region.node_point(to), gates,
                       kAgentStep, kAgentStep);
  std::uint64_t budget = nav::kNoBudgetLimit;
  nav::SearchStep step = mesh.step(region, gates, budget);
  if (work != nullptr) {
    *work = nav::kNoBudgetLimit - budget;
  }
  return step.places;
}

void BM_MeshSearchCornerToCorner(benchmark::State& state) {
  const nav::Region& region = finished_window(state.range(0) == 0);
  std::uint64_t work = 0;
  std::size_t places = 0;
  for (auto _ : state) {
    const auto route = corner_route(region, &work);
    places = route.size();
    benchmark::DoNotOptimize(route.data());
  }
  state.counters["budget_used"] = static_cast<double>(work);
  // The forest's hills part its corners: that search ends by exhausting the reachable patches.
  state.counters["found"] = places > 0 ? 1.0 : 0.0;
  state.counters["route_places"] = static_cast<double>(places);
}
BENCHMARK(BM_MeshSearchCornerToCorner)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"forest"})
    ->Unit(benchmark::kMillisecond);

// Lines of 10 to 30 units in every direction from clear places of the town window.
void BM_LineWalkableSamples(benchmark::State& state) {
  const nav::Region& region = finished_window(true);
  const nav::Gates gates = nav::Gates::make(region, {});
  Lcg rng{3};
  std::vector<std::pair<Vec3, Vec3>> lines;
  std::uint64_t samples = 0;
  while (lines.size() < 256) {
    const nav::PlaceId p = place_near(region, 20 + rng.unit() * 530, 20 + rng.unit() * 530);
    const Vec3 a = region.node_point(p);
    const float angle = rng.unit() * 6.2831853F;
    const float length = 10.0F + rng.unit() * 20.0F;
    const Vec3 b{a.x + length * std::cos(angle), a.y + length * std::sin(angle), a.z};
    lines.emplace_back(a, b);
    samples += static_cast<std::uint64_t>(length / (region.cell_size / 4.0F)) + 1;
  }
  std::size_t walkable = 0;
  for (auto _ : state) {
    walkable = 0;
    for (const auto& [a, b] : lines) {
      walkable +=
          nav::line_walkable_between(region, a, b, false, gates, kAgentStep, kAgentStep) ? 1 : 0;
    }
    benchmark::DoNotOptimize(walkable);
  }
  state.counters["samples"] = benchmark::Counter(static_cast<double>(samples),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  state.counters["walkable_lines"] = static_cast<double>(walkable);
}
BENCHMARK(BM_LineWalkableSamples)->Unit(benchmark::kMillisecond);

// Straightening the corner-to-corner route of the town window in one go.
void BM_PullStepLongRoute(benchmark::State& state) {
  const nav::Region& region = finished_window(true);
  const nav::Gates gates = nav::Gates::make(region, {});
  const std::vector<nav::PlaceId> route = corner_route(region, nullptr);
  std::size_t kept = 0;
  for (auto _ : state) {
    nav::Pulled pulled;
    std::uint64_t budget = nav::kNoBudgetLimit;
    benchmark::DoNotOptimize(
        nav::pull_step(region, route, pulled, gates, budget, kAgentStep, kAgentStep));
    kept = pulled.kept.size();
  }
  state.counters["route_places"] = benchmark::Counter(
      static_cast<double>(route.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_PullStepLongRoute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
