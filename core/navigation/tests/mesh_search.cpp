#include "grid_region.hpp"
#include "land_fixture.hpp"

#include <ostrel/navigation/mesh_search.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <queue>
#include <random>

namespace ostrel::navigation {
namespace {

using test::floor_region;
using test::node_at;

constexpr float kStep = 0.6F;
const std::array<std::uint64_t, 4> kBudgets{1, 7, 1024, kNoBudgetLimit};

PlaceId at(const Region& region, std::int32_t x, std::int32_t y, float z = 0.0F) {
  const auto place = node_at(region, x, y, z);
  EXPECT_TRUE(place.has_value()) << x << " " << y << " " << z;
  return place.value_or(0);
}

template <typename S>
SearchStep run(S& search, const Region& region, const Gates& gates, std::uint64_t budget) {
  for (std::size_t n = 0; n < 50'000'000; ++n) {
    std::uint64_t b = budget;
    SearchStep step = search.step(region, gates, b);
    if (step.outcome != SearchOutcome::Pending) {
      return step;
    }
    EXPECT_EQ(b, 0U);
  }
  ADD_FAILURE() << "the search never ended";
  return {};
}

MeshSearch mesh_between(const Region& region, const Gates& gates, PlaceId from, PlaceId to) {
  return MeshSearch(region, from, GoalCosts{{to, 0.0F}}, region.node_point(to), gates, kStep,
                    kStep);
}

Search place_between(const Region& region, PlaceId from, PlaceId to) {
  return Search(region, from, GoalCosts{{to, 0.0F}}, region.node_point(to), kStep, kStep);
}

// Every step of a route goes to a neighbouring column within the step limits, never onto a
// wall, and the route runs from `from` to `to`.
void expect_walkable_route(const Region& region, const Gates& gates,
                           const std::vector<PlaceId>& route, PlaceId from, PlaceId to) {
  ASSERT_FALSE(route.empty());
  EXPECT_EQ(route.front(), from);
  EXPECT_EQ(route.back(), to);
  for (std::size_t i = 1; i < route.size(); ++i) {
    const auto [x0, y0, z0] = region.column_and_z(route[i - 1]);
    const auto [x1, y1, z1] = region.column_and_z(route[i]);
    EXPECT_LE(std::abs(x1 - x0), 1) << i;
    EXPECT_LE(std::abs(y1 - y0), 1) << i;
    EXPECT_TRUE(x1 != x0 || y1 != y0) << i;
    EXPECT_LE(std::fabs(z1 - z0), kStep) << i;
    EXPECT_NE(gates.of(route[i]).kind, Gate::WALL) << i;
    if (x1 != x0 && y1 != y0) {
      EXPECT_TRUE(region.step_into(x1, y0, z0, kStep, kStep)) << "corner cut at " << i;
      EXPECT_TRUE(region.step_into(x0, y1, z0, kStep, kStep)) << "corner cut at " << i;
    }
  }
}

// A seeded random floor: heights by 4 x 4 blocks from 0, 0.3 and 1.0 (a cliff of 0.7 to the
// top level), a quarter of the columns missing.
Region random_region(std::uint32_t seed, std::int32_t side) {
  std::mt19937 rng(seed);
  std::vector<float> block_z;
  const std::int32_t blocks = (side + 3) / 4;
  for (std::int32_t i = 0; i < blocks * blocks; ++i) {
    block_z.push_back(std::array<float, 3>{0.0F, 0.3F, 1.0F}[rng() % 3]);
  }
  std::vector<bool> open;
  for (std::int32_t i = 0; i < side * side; ++i) {
    open.push_back(rng() % 4 != 0);
  }
  return test::node_region(side, side, [&](std::int32_t x, std::int32_t y) {
    if (!open[static_cast<std::size_t>(y * side + x)]) {
      return std::vector<float>{};
    }
    return std::vector<float>{block_z[static_cast<std::size_t>((y / 4) * blocks + x / 4)]};
  });
}

PlaceId random_place(const Region& region, std::mt19937& rng) {
  return static_cast<PlaceId>(rng() % region.nodes.size());
}

// Walls on a few places and a door on a few others.
Gates random_gates(const Region& region, std::mt19937& rng) {
  PlaceMap<Gate> map;
  for (std::size_t i = 0; i < region.nodes.size() / 30; ++i) {
    map.set(random_place(region, rng), Gate{Gate::WALL, 0, 0.0F});
  }
  for (std::size_t i = 0; i < region.nodes.size() / 50; ++i) {
    map.set(random_place(region, rng), Gate{Gate::DOOR, static_cast<std::uint16_t>(i % 3), 4.0F});
  }
  return Gates::make(region, std::move(map));
}

// The cheapest walk by a plain Dijkstra over the region's own neighbours (no gates).
float cheapest_walk(const Region& region, PlaceId from, PlaceId to) {
  std::vector<float> cost(region.nodes.size(), std::numeric_limits<float>::infinity());
  using Item = std::pair<float, PlaceId>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  cost[from] = 0.0F;
  open.push({0.0F, from});
  while (!open.empty()) {
    const auto [c, p] = open.top();
    open.pop();
    if (c > cost[p]) {
      continue;
    }
    if (p == to) {
      return c;
    }
    for (const PlaceId n : region.neighbours(p)) {
      const float d = point_distance(region.node_point(p), region.node_point(n));
      if (c + d < cost[n]) {
        cost[n] = c + d;
        open.push({c + d, n});
      }
    }
  }
  return std::numeric_limits<float>::infinity();
}

TEST(MeshSearch, AgreesWithThePlaceSearchOverRandomRegions) {
  std::size_t found = 0;
  std::size_t failed = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const Region region = random_region(seed, 40);
    std::mt19937 rng(seed * 7919U);
    const Gates gates = seed % 2 == 0 ? random_gates(region, rng) : Gates::make(region, {});
    for (int pair = 0; pair < 3; ++pair) {
      const PlaceId from = random_place(region, rng);
      const PlaceId to = random_place(region, rng);
      if (gates.of(from).kind == Gate::WALL) {
        continue;
      }
      Search place = place_between(region, from, to);
      MeshSearch mesh = mesh_between(region, gates, from, to);
      const SearchStep by_place = run(place, region, gates, kNoBudgetLimit);
      const SearchStep by_mesh = run(mesh, region, gates, kNoBudgetLimit);
      ASSERT_EQ(by_place.outcome, by_mesh.outcome) << "seed " << seed << " pair " << pair;
      if (by_place.outcome == SearchOutcome::Found) {
        ++found;
        expect_walkable_route(region, gates, by_place.places, from, to);
        expect_walkable_route(region, gates, by_mesh.places, from, to);
      } else {
        ++failed;
      }
      if (gates.gates.empty()) {
        // The place search is the cheapest walk over the region's neighbours.
        const float best = cheapest_walk(region, from, to);
        if (by_place.outcome == SearchOutcome::Found) {
          EXPECT_NEAR(place.best_cost(), best, 1e-4F * (1.0F + best)) << "seed " << seed;
        } else {
          EXPECT_EQ(best, std::numeric_limits<float>::infinity()) << "seed " << seed;
        }
      }
    }
  }
  // The seeds give both outcomes.
  EXPECT_GT(found, 10U);
  EXPECT_GT(failed, 10U);
}

TEST(MeshSearch, AgreesWithThePlaceSearchOverRandomTerrain) {
  std::size_t found = 0;
  std::size_t failed = 0;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    constexpr std::int32_t kSide = 40;
    std::vector<bool> walkable;
    std::vector<bool> deep;
    for (std::int32_t i = 0; i < kSide * kSide; ++i) {
      walkable.push_back(rng() % 3 != 0);
    }
    // Lakes of 5 x 5 columns.
    std::vector<bool> lake;
    for (std::int32_t i = 0; i < 8 * 8; ++i) {
      lake.push_back(rng() % 4 == 0);
    }
    auto at_walkable = [&](std::int32_t x, std::int32_t y) {
      return static_cast<bool>(walkable[static_cast<std::size_t>(y * kSide + x)]);
    };
    auto at_deep = [&](std::int32_t x, std::int32_t y) {
      return static_cast<bool>(lake[static_cast<std::size_t>((y / 5) * 8 + x / 5)]);
    };
    Region region = test::terrain_region(kSide, kSide, at_walkable, at_deep);
    region.deep_factor = seed % 2 == 0 ? 1.0F : 3.0F;
    const Gates gates = Gates::make(region, {});
    for (int pair = 0; pair < 4; ++pair) {
      const PlaceId from = test::terrain_at_column(region, static_cast<std::int32_t>(rng() % kSide),
                                                   static_cast<std::int32_t>(rng() % kSide));
      const PlaceId to = test::terrain_at_column(region, static_cast<std::int32_t>(rng() % kSide),
                                                 static_cast<std::int32_t>(rng() % kSide));
      if (!region.is_clear(from)) {
        continue;
      }
      std::optional<SearchStep> mesh_reference;
      std::optional<SearchStep> place_reference;
      for (const std::uint64_t budget : kBudgets) {
        Search place = place_between(region, from, to);
        MeshSearch mesh = mesh_between(region, gates, from, to);
        const SearchStep by_place = run(place, region, gates, budget);
        const SearchStep by_mesh = run(mesh, region, gates, budget);
        ASSERT_EQ(by_place.outcome, by_mesh.outcome) << "seed " << seed << " pair " << pair;
        if (!mesh_reference) {
          mesh_reference = by_mesh;
          place_reference = by_place;
          if (by_place.outcome == SearchOutcome::Found) {
            ++found;
            expect_walkable_route(region, gates, by_place.places, from, to);
            expect_walkable_route(region, gates, by_mesh.places, from, to);
          } else {
            ++failed;
          }
        }
        EXPECT_EQ(by_mesh, *mesh_reference) << "seed " << seed << " budget " << budget;
        EXPECT_EQ(by_place, *place_reference) << "seed " << seed << " budget " << budget;
      }
    }
  }
  EXPECT_GT(found, 5U);
  EXPECT_GT(failed, 5U);
}

TEST(MeshSearch, BothSearchesGiveTheSameAnswerUnderEveryBudget) {
  for (std::uint32_t seed = 100; seed < 110; ++seed) {
    const Region region = random_region(seed, 48);
    std::mt19937 rng(seed);
    const Gates gates = random_gates(region, rng);
    const PlaceId from = random_place(region, rng);
    const PlaceId to = random_place(region, rng);
    std::optional<SearchStep> place_reference;
    std::optional<SearchStep> mesh_reference;
    for (const std::uint64_t budget : kBudgets) {
      Search place = place_between(region, from, to);
      MeshSearch mesh = mesh_between(region, gates, from, to);
      // A call with nothing to spend changes nothing.
      std::uint64_t zero = 0;
      EXPECT_EQ(mesh.step(region, gates, zero).outcome, SearchOutcome::Pending);
      EXPECT_EQ(place.step(region, gates, zero).outcome, SearchOutcome::Pending);
      const SearchStep p = run(place, region, gates, budget);
      const SearchStep m = run(mesh, region, gates, budget);
      if (!place_reference) {
        place_reference = p;
        mesh_reference = m;
      }
      EXPECT_EQ(p, *place_reference) << "seed " << seed << " budget " << budget;
      EXPECT_EQ(m, *mesh_reference) << "seed " << seed << " budget " << budget;
    }
  }
}

TEST(MeshSearch, AStartInTheGoalsPatchIsSearchedPlaceByPlace) {
  const Region region = floor_region(16, 16, [](auto, auto) { return true; });
  ASSERT_EQ(region.patches.size(), 1U);
  const Gates gates = Gates::make(region, {});
  const PlaceId from = at(region, 2, 2);
  const PlaceId to = at(region, 12, 9);
  MeshSearch mesh = mesh_between(region, gates, from, to);
  EXPECT_TRUE(mesh.special(0));
  const SearchStep step = run(mesh, region, gates, kNoBudgetLimit);
  ASSERT_EQ(step.outcome, SearchOutcome::Found);
  expect_walkable_route(region, gates, step.places, from, to);
  EXPECT_FALSE(mesh.own_places().empty());
  // Place by place it finds the same cost as the place search.
  Search place = place_between(region, from, to);
  run(place, region, gates, kNoBudgetLimit);
  ASSERT_TRUE(mesh.best());
  EXPECT_NEAR(mesh.best()->cost, place.best_cost(), 1e-4F);
  // Seven diagonal and three straight steps.
  EXPECT_NEAR(mesh.best()->cost, 3 * 0.25F + 7 * 0.25F * std::sqrt(2.0F), 1e-4F);
}

TEST(MeshSearch, AStartWithoutAPatchFails) {
  const Region region = floor_region(8, 8, [](auto, auto) { return true; }, false);
  const Gates gates = Gates::make(region, {});
  MeshSearch mesh = mesh_between(region, gates, at(region, 1, 1), at(region, 6, 6));
  std::uint64_t budget = 100;
  EXPECT_EQ(mesh.step(region, gates, budget).outcome, SearchOutcome::Failed);
  EXPECT_EQ(budget, 100U);
}

TEST(MeshSearch, APatchExpansionIsChargedItsBorder) {
  // Two 8 x 8 patches, the upper one 0.1 higher.
  const Region region = test::node_region(
      8, 16, [](std::int32_t, std::int32_t y) { return std::vector<float>{y < 8 ? 0.0F : 0.1F}; });
  ASSERT_EQ(region.patches.size(), 2U);
  ASSERT_EQ(region.patches[0].width, 8);
  ASSERT_EQ(region.patches[0].height, 8);
  const Gates gates = Gates::make(region, {});
  const PlaceId from = at(region, 1, 1);
  const PlaceId to = at(region, 5, 12, 0.1F);
  MeshSearch mesh = mesh_between(region, gates, from, to);
  std::uint64_t budget = 0;
  EXPECT_EQ(mesh.step(region, gates, budget).outcome, SearchOutcome::Pending);
  ASSERT_NE(mesh.entry(0), nullptr);
  EXPECT_FALSE(mesh.entry(0)->closed);
  budget = 10;
  EXPECT_EQ(mesh.step(region, gates, budget).outcome, SearchOutcome::Pending);
  EXPECT_EQ(budget, 0U);
  EXPECT_TRUE(mesh.entry(0)->closed);
  // The upper patch holds the goal: its bottom row was entered place by place, eight places.
  EXPECT_EQ(mesh.own_places().size(), 8U);
  for (const PlaceId p : mesh.own_places()) {
    EXPECT_EQ(std::get<1>(region.column_and_z(p)), 8);
    ASSERT_NE(mesh.entry(*mesh.node_of(region, p)), nullptr);
  }
  // 40 more: the place expansions cost one each.
  budget = 40;
  const SearchStep rest = mesh.step(region, gates, budget);
  ASSERT_EQ(rest.outcome, SearchOutcome::Found);
  expect_walkable_route(region, gates, rest.places, from, to);
  EXPECT_GT(budget, 0U);
  EXPECT_LT(budget, 40U);
}

TEST(MeshSearch, ADoorwayCostsItsDoorOnce) {
  // Two rooms joined by a doorway one column wide and three deep, at x = 7, y = 3 … 5.
  const Region region = floor_region(
      16, 9, [](std::int32_t x, std::int32_t y) { return (y < 3 || y > 5) || x == 7; });
  const PlaceId from = at(region, 2, 1);
  const PlaceId to = at(region, 12, 7);
  auto with_door = [&](float cost) {
    PlaceMap<Gate> map;
    for (std::int32_t y = 3; y <= 5; ++y) {
      map.set(at(region, 7, y), Gate{Gate::DOOR, 0, cost});
    }
    return Gates::make(region, std::move(map));
  };
  const Gates free_door = with_door(0.0F);
  const Gates closed_door = with_door(4.0F);
  MeshSearch free_mesh = mesh_between(region, free_door, from, to);
  MeshSearch closed_mesh = mesh_between(region, closed_door, from, to);
  const SearchStep a = run(free_mesh, region, free_door, kNoBudgetLimit);
  const SearchStep b = run(closed_mesh, region, closed_door, kNoBudgetLimit);
  ASSERT_EQ(a.outcome, SearchOutcome::Found);
  ASSERT_EQ(b.outcome, SearchOutcome::Found);
  expect_walkable_route(region, closed_door, b.places, from, to);
  for (std::int32_t y = 3; y <= 5; ++y) {
    EXPECT_NE(std::find(b.places.begin(), b.places.end(), at(region, 7, y)), b.places.end());
  }
  EXPECT_NEAR(closed_mesh.best()->cost - free_mesh.best()->cost, 4.0F, 1e-4F);
  // The place search charges it the same way.
  Search free_place = place_between(region, from, to);
  Search closed_place = place_between(region, from, to);
  run(free_place, region, free_door, kNoBudgetLimit);
  run(closed_place, region, closed_door, kNoBudgetLimit);
  EXPECT_NEAR(closed_place.best_cost() - free_place.best_cost(), 4.0F, 1e-4F);
}

TEST(MeshSearch, DeepPatchesAndDeepStepsCostTheirFactorMore) {
  // A corridor of terrain with deep water from x = 10 to 29, crossed patch by patch.
  for (const float factor : {1.0F, 2.0F}) {
    Region region = test::terrain_region(
        40, 1, [](auto, auto) { return true; },
        [](std::int32_t x, std::int32_t) { return x >= 10 && x <= 29; });
    region.deep_factor = factor;
    ASSERT_GE(region.patches.size(), 4U);
    const Gates gates = Gates::make(region, {});
    const PlaceId from = test::terrain_at_column(region, 0, 0);
    const PlaceId to = test::terrain_at_column(region, 39, 0);
    MeshSearch mesh = mesh_between(region, gates, from, to);
    const SearchStep step = run(mesh, region, gates, kNoBudgetLimit);
    ASSERT_EQ(step.outcome, SearchOutcome::Found);
    EXPECT_EQ(step.places.size(), 40U);
    // Twenty of the 39 steps of 0.25 end in deep water.
    EXPECT_NEAR(mesh.best()->cost, 39 * 0.25F + 20 * 0.25F * factor, 1e-4F) << factor;
    Search place = place_between(region, from, to);
    run(place, region, gates, kNoBudgetLimit);
    EXPECT_NEAR(place.best_cost(), mesh.best()->cost, 1e-4F) << factor;
  }
}

TEST(MeshSearch, TheCheapestGoalWithItsExtraCostWins) {
  const Region region = floor_region(40, 1, [](auto, auto) { return true; });
  const Gates gates = Gates::make(region, {});
  const PlaceId from = at(region, 1, 0);
  const PlaceId near = at(region, 5, 0);
  const PlaceId far = at(region, 30, 0);
  const struct {
    float near_extra;
    float far_extra;
    PlaceId end;
    float cost;
  } cases[] = {
      {10.0F, 0.0F, far, 29 * 0.25F},
      {0.0F, 0.0F, near, 4 * 0.25F},
      {6.5F, 0.0F, far, 29 * 0.25F},
      {6.0F, 0.5F, near, 4 * 0.25F + 6.0F},
  };
  for (const auto& c : cases) {
    MeshSearch mesh(region, from, GoalCosts{{near, c.near_extra}, {far, c.far_extra}},
                    region.node_point(far), gates, kStep, kStep);
    const SearchStep step = run(mesh, region, gates, kNoBudgetLimit);
    ASSERT_EQ(step.outcome, SearchOutcome::Found);
    EXPECT_EQ(step.places.back(), c.end) << c.near_extra << " " << c.far_extra;
    EXPECT_NEAR(mesh.best()->cost, c.cost, 1e-4F);
    expect_walkable_route(region, gates, step.places, from, c.end);
  }
}

TEST(MeshSearch, ACornerExitPastAWallIsNotTaken) {
  // Patch A (x, y 0 … 3) at 0 touches patch B (x, y 4 … 7) at 0.1 only at a corner; the two
  // columns beside the corner stand alone at 0.2 and 0.3.
  const Region region = test::node_region(8, 8, [](std::int32_t x, std::int32_t y) {
    if (x < 4 && y < 4) {
      return std::vector<float>{0.0F};
    }
    if (x >= 4 && y >= 4) {
      return std::vector<float>{0.1F};
    }
    if (x == 4 && y == 3) {
      return std::vector<float>{0.2F};
    }
    if (x == 3 && y == 4) {
      return std::vector<float>{0.3F};
    }
    return std::vector<float>{};
  });
  const PlaceId from = at(region, 0, 0);
  const PlaceId corner = at(region, 3, 3);
  const PlaceId across = at(region, 4, 4, 0.1F);
  const PlaceId to = at(region, 7, 7, 0.1F);
  auto has_step = [](const std::vector<PlaceId>& route, PlaceId a, PlaceId b) {
    for (std::size_t i = 1; i < route.size(); ++i) {
      if (route[i - 1] == a && route[i] == b) {
        return true;
      }
    }
    return false;
  };
  const Gates open = Gates::make(region, {});
  MeshSearch straight = mesh_between(region, open, from, to);
  const SearchStep direct = run(straight, region, open, kNoBudgetLimit);
  ASSERT_EQ(direct.outcome, SearchOutcome::Found);
  EXPECT_TRUE(has_step(direct.places, corner, across));

  PlaceMap<Gate> map;
  map.set(at(region, 4, 3, 0.2F), Gate{Gate::WALL, 0, 0.0F});
  const Gates walled = Gates::make(region, std::move(map));
  MeshSearch around = mesh_between(region, walled, from, to);
  const SearchStep detour = run(around, region, walled, kNoBudgetLimit);
  ASSERT_EQ(detour.outcome, SearchOutcome::Found);
  EXPECT_FALSE(has_step(detour.places, corner, across));
  expect_walkable_route(region, walled, detour.places, from, to);
}

TEST(MeshSearch, CrossesOpenFloorsInStraightLinesThroughPatches) {
  // A 64 x 64 floor of sixteen patches, a goal at the far corner.
  const Region region = floor_region(64, 64, [](auto, auto) { return true; });
  const Gates gates = Gates::make(region, {});
  const PlaceId from = at(region, 0, 0);
  const PlaceId to = at(region, 63, 63);
  MeshSearch mesh = mesh_between(region, gates, from, to);
  const SearchStep step = run(mesh, region, gates, kNoBudgetLimit);
  ASSERT_EQ(step.outcome, SearchOutcome::Found);
  expect_walkable_route(region, gates, step.places, from, to);
  // The diagonal: one place per column.
  EXPECT_EQ(step.places.size(), 64U);
  // Crossing a patch costs its straight line: the whole diagonal.
  EXPECT_NEAR(mesh.best()->cost, 63 * 0.25F * std::sqrt(2.0F), 1e-3F);
}

TEST(Searches, AcrossTwoRoomsOfTheRegionBuilder) {
  test::TestLand land;
  land.add_cell(
      test::room(0x0C0C0100, {0, 0, 0}, 6, 4, test::Walls{true, false, true, true}, {0x0C0C0101}));
  land.add_cell(
      test::room(0x0C0C0101, {6, 0, 0}, 6, 4, test::Walls{true, true, true, false}, {0x0C0C0100}));
  // A post in the middle of the second room.
  land.setups[7] = test::post(0.5F, 2.0F);
  const Region region = test::finish(start_interior(land.source(), 0x0C0C0100, Agent{}));
  auto place_near = [&](std::uint32_t cell, float x, float y) {
    Position p;
    p.cell = CellId{cell};
    p.frame.origin = Vec3{x, y, 0};
    const auto place = region.nearest_place(p, 1.0F);
    EXPECT_TRUE(place.has_value());
    return place.value_or(0);
  };
  const PlaceId from = place_near(0x0C0C0100, 1, 2);
  const PlaceId to = place_near(0x0C0C0101, 11, 2);
  const Gates gates = Gates::make(region, {});
  std::optional<SearchStep> place_reference;
  std::optional<SearchStep> mesh_reference;
  for (const std::uint64_t budget : kBudgets) {
    Search place = place_between(region, from, to);
    MeshSearch mesh = mesh_between(region, gates, from, to);
    const SearchStep p = run(place, region, gates, budget);
    const SearchStep m = run(mesh, region, gates, budget);
    ASSERT_EQ(p.outcome, SearchOutcome::Found);
    ASSERT_EQ(m.outcome, SearchOutcome::Found);
    expect_walkable_route(region, gates, p.places, from, to);
    expect_walkable_route(region, gates, m.places, from, to);
    if (!place_reference) {
      place_reference = p;
      mesh_reference = m;
    }
    EXPECT_EQ(p, *place_reference) << budget;
    EXPECT_EQ(m, *mesh_reference) << budget;
  }
  // The route leaves the first room's cell for the second.
  EXPECT_EQ(region.position(place_reference->places.front()).cell, CellId{0x0C0C0100});
  EXPECT_EQ(region.position(place_reference->places.back()).cell, CellId{0x0C0C0101});
  // Straightened, the open rooms need no corner at all.
  Pulled pulled;
  std::uint64_t budget = kNoBudgetLimit;
  EXPECT_TRUE(pull_step(region, place_reference->places, pulled, gates, budget, kStep, kStep));
  EXPECT_EQ(pulled.kept, (std::vector<PlaceId>{from, to}));
}

}  // namespace
}  // namespace ostrel::navigation
