// The portal store's routable edges and journey planning over a synthetic world of 5,000
// published portals. Routing is measured beside one plain pass over the same edges (the
// least any answer must cost); planning with the ring search beside the plain search that
// relaxes every walking edge, in the same run, over the same nodes.

#include <ostrel/navigation/journey.hpp>
#include <ostrel/navigation/portals.hpp>

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace

BENCHMARK_MAIN();
