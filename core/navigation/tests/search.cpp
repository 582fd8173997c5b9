#include "grid_region.hpp"

#include <ostrel/navigation/search.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::navigation {
namespace {

using test::floor_region;
using test::node_at;

constexpr float kStep = 0.6F;

PlaceId at(const Region& region, std::int32_t x, std::int32_t y, float z = 0.0F) {
  const auto place = node_at(region, x, y, z);
  EXPECT_TRUE(place.has_value()) << x << " " << y << " " << z;
  return place.value_or(0);
}

// Steps the search with the same budget until it ends; counts the calls.
SearchStep run(Search& search, const Region& region, const Gates& gates, std::uint64_t budget,
               std::size_t* calls = nullptr) {
  for (std::size_t n = 1; n < 10'000'000; ++n) {
    std::uint64_t b = budget;
    SearchStep step = search.step(region, gates, b);
    if (step.outcome != SearchOutcome::Pending) {
      if (calls != nullptr) {
        *calls = n;
      }
      return step;
    }
    EXPECT_EQ(b, 0U) << "a pending step leaves budget";
  }
  ADD_FAILURE() << "the search never ended";
  return {};
}

Search search_between(const Region& region, PlaceId from, PlaceId to, float extra = 0.0F) {
  return Search(region, from, GoalCosts{{to, extra}}, region.node_point(to), kStep, kStep);
}

Gates gates_of(const Region& region, std::initializer_list<std::pair<PlaceId, Gate>> marks) {
  PlaceMap<Gate> map;
  for (const auto& [place, gate] : marks) {
    map.set(place, gate);
  }
  return Gates::make(region, std::move(map));
}

TEST(PlaceMap, HoldsWhatWasSetThroughGrowth) {
  PlaceMap<std::uint32_t> map;
  EXPECT_EQ(map.find(7), nullptr);
  // Keys that share low bits, terrain ids and the largest key.
  std::vector<std::uint32_t> keys;
  for (std::uint32_t i = 0; i < 3000; ++i) {
    keys.push_back(i * 1024U);
    keys.push_back(kTerrainPlace | (i * 7U));
  }
  keys.push_back(0xFFFFFFFFU);
  for (const std::uint32_t k : keys) {
    map.set(k, k ^ 0x5A5A5A5AU);
  }
  EXPECT_EQ(map.size(), keys.size());
  for (const std::uint32_t k : keys) {
    ASSERT_NE(map.find(k), nullptr) << k;
    EXPECT_EQ(*map.find(k), k ^ 0x5A5A5A5AU);
  }
  EXPECT_EQ(map.find(5), nullptr);
  map.get_or(5, 9) += 1;
  EXPECT_EQ(*map.find(5), 10U);
  std::size_t seen = 0;
  map.each([&](std::uint32_t, std::uint32_t) { ++seen; });
  EXPECT_EQ(seen, map.size());
}

TEST(OpenHeap, PopsByTheTotalOrderThenBySmallerId) {
  OpenHeap heap;
  heap.push(1.0F, 9);
  heap.push(-0.0F, 4);
  heap.push(0.0F, 2);
  heap.push(1.0F, 3);
  heap.push(-1.5F, 8);
  heap.push(std::numeric_limits<float>::infinity(), 1);
  const std::vector<std::pair<float, std::uint32_t>> expected{
      {-1.5F, 8}, {-0.0F, 4}, {0.0F, 2},
      {1.0F, 3},  {1.0F, 9},  {std::numeric_limits<float>::infinity(), 1}};
  for (const auto& [key, id] : expected) {
    ASSERT_FALSE(heap.empty());
    const auto item = heap.pop();
    EXPECT_EQ(item.id, id);
    EXPECT_EQ(std::signbit(item.key), std::signbit(key));
    EXPECT_EQ(item.key, key);
  }
  EXPECT_TRUE(heap.empty());
}

TEST(Book, DenseForInteriorsSparseOutdoors) {
  const Region rooms = floor_region(4, 4, [](auto, auto) { return true; });
  Book dense(rooms);
  EXPECT_TRUE(dense.dense());
  EXPECT_EQ(dense.cost(3), std::numeric_limits<float>::infinity());
  EXPECT_EQ(dense.came(3), kNoPlace);
  dense.set(3, 1, 2.5F);
  EXPECT_EQ(dense.cost(3), 2.5F);
  EXPECT_EQ(dense.came(3), 1U);
  EXPECT_FALSE(dense.closed(3));
  dense.close(3);
  EXPECT_TRUE(dense.closed(3));
  // A place past the nodes reads as untouched and is never written.
  dense.set(99, 1, 1.0F);
  EXPECT_EQ(dense.cost(99), std::numeric_limits<float>::infinity());

  const Region land =
      test::terrain_region(4, 4, [](auto, auto) { return true; }, [](auto, auto) { return false; });
  Book sparse(land);
  EXPECT_FALSE(sparse.dense());
  EXPECT_EQ(sparse.entries(), 0U);
  const PlaceId p = test::terrain_at_column(land, 2, 3);
  EXPECT_EQ(sparse.cost(p), std::numeric_limits<float>::infinity());
  sparse.close(p);
  sparse.set(p, 7, 1.5F);
  EXPECT_TRUE(sparse.closed(p));
  EXPECT_EQ(sparse.cost(p), 1.5F);
  EXPECT_EQ(sparse.came(p), 7U);
  EXPECT_EQ(sparse.entries(), 1U);
}

TEST(Gates, BreakThePatchesOfGatedPlacesAndExcludedPatches) {
  Region region = floor_region(32, 8, [](auto, auto) { return true; });
  ASSERT_GE(region.patches.size(), 2U);
  const PlaceId gated = at(region, 20, 3);
  region.excluded_patches.insert(0);
  const Gates gates = gates_of(region, {{gated, Gate{Gate::TOLL, 0, 30.0F}}});
  const std::set<std::uint32_t> expected{0, region.patch_of(gated).value()};
  EXPECT_EQ(gates.broken_patches, expected);
  EXPECT_EQ(gates.of(gated), (Gate{Gate::TOLL, 0, 30.0F}));
  EXPECT_EQ(gates.of(at(region, 21, 3)).kind, Gate::NONE);
}

TEST(Search, AStartThatIsAGoalEndsOnTheFirstExpansion) {
  const Region region = floor_region(10, 10, [](auto, auto) { return true; });
  const PlaceId start = at(region, 5, 5);
  const Gates gates = Gates::make(region, {});
  {
    Search search = search_between(region, start, start);
    std::uint64_t budget = kNoBudgetLimit;
    const SearchStep step = search.step(region, gates, budget);
    EXPECT_EQ(step, (SearchStep{SearchOutcome::Found, {start}}));
    EXPECT_EQ(budget, kNoBudgetLimit - 1);
  }
  {
    // With one unit the expansion spends it all; the next call ends without expanding.
    Search search = search_between(region, start, start);
    std::uint64_t budget = 1;
    EXPECT_EQ(search.step(region, gates, budget).outcome, SearchOutcome::Pending);
    EXPECT_EQ(budget, 0U);
    budget = 1;
    EXPECT_EQ(search.step(region, gates, budget), (SearchStep{SearchOutcome::Found, {start}}));
    EXPECT_EQ(budget, 1U);
  }
}

TEST(Search, OfTwoGoalsAtEqualCostTheFirstRecordedStays) {
  const Region region = floor_region(20, 3, [](auto, auto) { return true; });
  const PlaceId start = at(region, 2, 1);
  const PlaceId far = at(region, 5, 1);
  const Gates gates = Gates::make(region, {});
  // The start ends at 1.0; the far goal, three columns on, at 0.75 + 0.25.
  Search tie(region, start, GoalCosts{{start, 1.0F}, {far, 0.25F}}, region.node_point(far), kStep,
             kStep);
  EXPECT_EQ(run(tie, region, gates, kNoBudgetLimit), (SearchStep{SearchOutcome::Found, {start}}));
  EXPECT_EQ(tie.best_cost(), 1.0F);
  // A slightly cheaper far goal wins, so it was reached in the tie too.
  Search cheaper(region, start, GoalCosts{{start, 1.0F}, {far, 0.2F}}, region.node_point(far),
                 kStep, kStep);
  const SearchStep step = run(cheaper, region, gates, kNoBudgetLimit);
  EXPECT_EQ(step,
            (SearchStep{SearchOutcome::Found, {start, at(region, 3, 1), at(region, 4, 1), far}}));
  EXPECT_FLOAT_EQ(cheaper.best_cost(), 0.95F);
}

TEST(Search, DiagonalsPastWallCornersAreNeverTaken) {
  const auto open = [](auto, auto) { return true; };
  const auto hole = [](std::int32_t x, std::int32_t y) { return !(x == 3 && y == 2); };
  {
    const Region region = floor_region(6, 6, open);
    Search search = search_between(region, at(region, 2, 2), at(region, 3, 3));
    EXPECT_EQ(run(search, region, Gates::make(region, {}), kNoBudgetLimit).places,
              (std::vector<PlaceId>{at(region, 2, 2), at(region, 3, 3)}));
  }
  {
    const Region region = floor_region(6, 6, hole);
    Search search = search_between(region, at(region, 2, 2), at(region, 3, 3));
    EXPECT_EQ(run(search, region, Gates::make(region, {}), kNoBudgetLimit).places,
              (std::vector<PlaceId>{at(region, 2, 2), at(region, 2, 3), at(region, 3, 3)}));
  }
  {
    // Both diagonal places exist; a wall on the corner column still forbids the step.
    const Region region = floor_region(6, 6, open);
    const Gates gates = gates_of(region, {{at(region, 3, 2), Gate{Gate::WALL, 0, 0.0F}}});
    Search search = search_between(region, at(region, 2, 2), at(region, 3, 3));
    EXPECT_EQ(run(search, region, gates, kNoBudgetLimit).places,
              (std::vector<PlaceId>{at(region, 2, 2), at(region, 2, 3), at(region, 3, 3)}));
  }
}

struct GateCase {
  const char* name;
  std::vector<std::pair<std::int32_t, Gate>> marks;
  float extra;
};

std::vector<GateCase> gate_cases() {
  const Gate door0{Gate::DOOR, 0, 4.0F};
  const Gate door1{Gate::DOOR, 1, 4.0F};
  const Gate door0_dear{Gate::DOOR, 0, 5.0F};
  return {
      {"one doorway three places deep", {{4, door0}, {5, door0}, {6, door0}}, 4.0F},
      {"out of the doorway and back in", {{3, door0}, {4, door0}, {7, door0}, {8, door0}}, 8.0F},
      {"two doors side by side", {{4, door0}, {5, door1}}, 8.0F},
      {"one door at two costs", {{4, door0}, {5, door0_dear}}, 9.0F},
      {"a toll area",
       {{4, {Gate::TOLL, 0, 30.0F}}, {5, {Gate::TOLL, 0, 50.0F}}, {6, {Gate::TOLL, 0, 10.0F}}},
       30.0F},
      {"a toll then a door", {{4, {Gate::TOLL, 0, 30.0F}}, {5, door0}}, 34.0F},
  };
}

TEST(Search, DoorAndTollAreasAreChargedOncePerEntry) {
  // A corridor one column wide and twelve long: the walk costs 11 x 0.25.
  const Region region = floor_region(12, 1, [](auto, auto) { return true; });
  for (const GateCase& c : gate_cases()) {
    PlaceMap<Gate> map;
    for (const auto& [x, gate] : c.marks) {
      map.set(at(region, x, 0), gate);
    }
    const Gates gates = Gates::make(region, std::move(map));
    Search search = search_between(region, at(region, 0, 0), at(region, 11, 0));
    const SearchStep step = run(search, region, gates, kNoBudgetLimit);
    EXPECT_EQ(step.outcome, SearchOutcome::Found) << c.name;
    EXPECT_EQ(step.places.size(), 12U) << c.name;
    EXPECT_FLOAT_EQ(search.best_cost(), 11 * 0.25F + c.extra) << c.name;
  }
}

TEST(Search, DeepWaterCostsItsFactorMore) {
  const auto deep = [](std::int32_t x, std::int32_t) { return x >= 4 && x <= 7; };
  for (const float factor : {1.0F, 0.5F}) {
    Region region = test::terrain_region(12, 1, [](auto, auto) { return true; }, deep);
    region.deep_factor = factor;
    const PlaceId from = test::terrain_at_column(region, 0, 0);
    const PlaceId to = test::terrain_at_column(region, 11, 0);
    Search search = search_between(region, from, to);
    EXPECT_FALSE(search.book().dense());
    const SearchStep step = run(search, region, Gates::make(region, {}), kNoBudgetLimit);
    ASSERT_EQ(step.outcome, SearchOutcome::Found);
    // Four steps end in deep water.
    EXPECT_FLOAT_EQ(search.best_cost(), 11 * 0.25F + 4 * 0.25F * factor) << factor;
  }
  {
    // A shallow way round is taken when the water is dear enough.
    Region region = test::terrain_region(
        12, 12, [](auto, auto) { return true; },
        [](std::int32_t x, std::int32_t y) { return x >= 4 && x <= 7 && y <= 8; });
    region.deep_factor = 10.0F;
    Search search = search_between(region, test::terrain_at_column(region, 0, 0),
                                   test::terrain_at_column(region, 11, 0));
    const SearchStep step = run(search, region, Gates::make(region, {}), kNoBudgetLimit);
    ASSERT_EQ(step.outcome, SearchOutcome::Found);
    for (const PlaceId p : step.places) {
      EXPECT_FALSE(deep_place(region, p));
    }
  }
}

TEST(Search, DropsAreTakenOnlyWhenGiven) {
  // An upper floor west of x = 5 at 2.0, a lower floor east of it at 0.8.
  const Region region = test::node_region(
      10, 3, [](std::int32_t x, std::int32_t) { return std::vector<float>{x < 5 ? 2.0F : 0.8F}; });
  const PlaceId start = at(region, 1, 1, 2.0F);
  const PlaceId goal = at(region, 8, 1, 0.8F);
  const PlaceId edge = at(region, 4, 1, 2.0F);
  const PlaceId below = at(region, 5, 1, 0.8F);
  const Gates gates = Gates::make(region, {});
  Search plain = search_between(region, start, goal);
  EXPECT_EQ(run(plain, region, gates, kNoBudgetLimit).outcome, SearchOutcome::Failed);

  Search dropping = search_between(region, start, goal).with_drops(LedgeDrops{{edge, {below}}});
  const SearchStep step = run(dropping, region, gates, kNoBudgetLimit);
  ASSERT_EQ(step.outcome, SearchOutcome::Found);
  const auto it = std::find(step.places.begin(), step.places.end(), edge);
  ASSERT_NE(it, step.places.end());
  ASSERT_NE(it + 1, step.places.end());
  EXPECT_EQ(*(it + 1), below);
  EXPECT_FLOAT_EQ(dropping.best_cost(), 6 * 0.25F + std::sqrt(0.25F * 0.25F + 1.2F * 1.2F));

  // A walled landing is never dropped to.
  const Gates walled = gates_of(region, {{below, Gate{Gate::WALL, 0, 0.0F}}});
  Search blocked = search_between(region, start, goal).with_drops(LedgeDrops{{edge, {below}}});
  EXPECT_EQ(run(blocked, region, walled, kNoBudgetLimit).outcome, SearchOutcome::Failed);
}

TEST(Search, AnUnreachableGoalFails) {
  const Region region = floor_region(10, 10, [](std::int32_t x, std::int32_t) { return x != 5; });
  Search search = search_between(region, at(region, 1, 1), at(region, 8, 8));
  std::size_t calls = 0;
  EXPECT_EQ(run(search, region, Gates::make(region, {}), 7, &calls).outcome, SearchOutcome::Failed);
  // Every place west of the gap was expanded once, seven per call.
  EXPECT_EQ(calls, 5U * 10U / 7U + 1U);
}

TEST(LineWalkable, TheEndMustBeWithinAStepOfTheLastHeight) {
  const Region flat = floor_region(20, 5, [](auto, auto) { return true; });
  const Gates none = Gates::make(flat, {});
  EXPECT_TRUE(
      line_walkable_between(flat, {0.5F, 0.5F, 0}, {4.0F, 0.5F, 0.5F}, false, none, 0.6F, 0.6F));
  EXPECT_FALSE(
      line_walkable_between(flat, {0.5F, 0.5F, 0}, {4.0F, 0.5F, 0.7F}, false, none, 0.6F, 0.6F));
  // A ramp rising 0.1 a column is walked sample by sample; one rising 0.7 is not.
  for (const float rise : {0.1F, 0.7F}) {
    const Region ramp = test::node_region(20, 3, [rise](std::int32_t x, std::int32_t) {
      return std::vector<float>{static_cast<float>(x) * rise};
    });
    const Vec3 top{19 * 0.25F, 0.25F, 19 * rise};
    EXPECT_EQ(
        line_walkable_between(ramp, {0, 0.25F, 0}, top, false, Gates::make(ramp, {}), 0.6F, 0.6F),
        rise < 0.6F)
        << rise;
  }
  // Off the region and over a hole are not walkable.
  const Region holed =
      floor_region(20, 5, [](std::int32_t x, std::int32_t y) { return !(x == 10 && y == 2); });
  EXPECT_FALSE(line_walkable_between(holed, {0.5F, 0.5F, 0}, {4.5F, 0.5F, 0}, false,
                                     Gates::make(holed, {}), 0.6F, 0.6F));
  EXPECT_FALSE(
      line_walkable_between(flat, {0.5F, 0.5F, 0}, {6.0F, 0.5F, 0}, false, none, 0.6F, 0.6F));
}

TEST(LineWalkable, DeepWaterOnlyWhenAllowed) {
  const Region region = test::terrain_region(
      20, 4, [](auto, auto) { return true; }, [](std::int32_t x, std::int32_t) { return x == 9; });
  const Gates none = Gates::make(region, {});
  const Vec3 a{0.25F, 0.5F, 0};
  const Vec3 b{4.5F, 0.5F, 0};
  EXPECT_FALSE(line_walkable_between(region, a, b, false, none, 0.6F, 0.6F));
  EXPECT_TRUE(line_walkable_between(region, a, b, true, none, 0.6F, 0.6F));
}

TEST(LineWalkable, UnbrokenPatchesAreCrossedInOneJump) {
  // One flat 16 x 16 patch; a gate in its middle.
  const Region region = floor_region(16, 16, [](auto, auto) { return true; });
  ASSERT_EQ(region.patches.size(), 1U);
  const PlaceId middle = at(region, 8, 8);
  const Vec3 a{0, 2.0F, 0};
  const Vec3 b{3.75F, 2.0F, 0};
  const Gates made = gates_of(region, {{middle, Gate{Gate::DOOR, 0, 4.0F}}});
  EXPECT_FALSE(line_walkable_between(region, a, b, false, made, 0.6F, 0.6F));
  // Gates that leave the patch whole are trusted: the line jumps over the whole patch.
  Gates trusted;
  trusted.gates.set(middle, Gate{Gate::DOOR, 0, 4.0F});
  EXPECT_TRUE(line_walkable_between(region, a, b, false, trusted, 0.6F, 0.6F));
  // An excluded patch is broken too.
  Region excluded = region;
  excluded.excluded_patches.insert(0);
  Gates from_excluded = Gates::make(excluded, {});
  from_excluded.gates.set(middle, Gate{Gate::DOOR, 0, 4.0F});
  EXPECT_FALSE(line_walkable_between(excluded, a, b, false, from_excluded, 0.6F, 0.6F));
}

std::vector<PlaceId> corridor_path(const Region& region, std::int32_t length) {
  std::vector<PlaceId> path;
  for (std::int32_t x = 0; x < length; ++x) {
    path.push_back(at(region, x, 0));
  }
  return path;
}

std::vector<PlaceId> pull_all(const Region& region, const std::vector<PlaceId>& path,
                              const Gates& gates, std::uint64_t budget) {
  Pulled pulled;
  for (std::size_t calls = 0; calls < 1'000'000; ++calls) {
    std::uint64_t b = budget;
    if (pull_step(region, path, pulled, gates, b, kStep, kStep)) {
      return pulled.kept;
    }
    EXPECT_EQ(b, 0U);
  }
  ADD_FAILURE() << "the straightening never ended";
  return {};
}

TEST(PullStep, OnePlaceAndEmptyPaths) {
  const Region region = floor_region(4, 4, [](auto, auto) { return true; });
  const Gates none = Gates::make(region, {});
  Pulled pulled;
  std::uint64_t budget = 5;
  EXPECT_TRUE(pull_step(region, {at(region, 1, 1)}, pulled, none, budget, kStep, kStep));
  EXPECT_EQ(pulled.kept, std::vector<PlaceId>{at(region, 1, 1)});
  EXPECT_EQ(budget, 5U);
  Pulled nothing;
  EXPECT_TRUE(pull_step(region, {}, nothing, none, budget, kStep, kStep));
  EXPECT_TRUE(nothing.kept.empty());
}

TEST(PullStep, StraightensWithinReachAndKeepsCornersAndGates) {
  {
    // 200 columns are 49.75 units: the first anchor reaches 40 units, 160 columns on.
    const Region region = floor_region(200, 1, [](auto, auto) { return true; });
    const auto path = corridor_path(region, 200);
    for (const std::uint64_t budget :
         {std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{1024}, kNoBudgetLimit}) {
      EXPECT_EQ(pull_all(region, path, Gates::make(region, {}), budget),
                (std::vector<PlaceId>{path[0], path[160], path[199]}))
          << budget;
    }
  }
  {
    // A gated place is kept together with the places on each side of it.
    const Region region = floor_region(20, 1, [](auto, auto) { return true; });
    const auto path = corridor_path(region, 20);
    const Gates gates = gates_of(region, {{path[5], Gate{Gate::DOOR, 0, 4.0F}}});
    EXPECT_EQ(pull_all(region, path, gates, kNoBudgetLimit),
              (std::vector<PlaceId>{path[0], path[4], path[5], path[6], path[19]}));
  }
  {
    // An L of one column's width: the corner stays.
    const Region region =
        floor_region(11, 11, [](std::int32_t x, std::int32_t y) { return y == 0 || x == 10; });
    Search search = search_between(region, at(region, 0, 0), at(region, 10, 10));
    const SearchStep step = run(search, region, Gates::make(region, {}), kNoBudgetLimit);
    ASSERT_EQ(step.outcome, SearchOutcome::Found);
    for (const std::uint64_t budget : {std::uint64_t{1}, std::uint64_t{7}, kNoBudgetLimit}) {
      EXPECT_EQ(pull_all(region, step.places, Gates::make(region, {}), budget),
                (std::vector<PlaceId>{at(region, 0, 0), at(region, 10, 0), at(region, 10, 10)}))
          << budget;
    }
  }
}

TEST(PullStep, ChargesLineTestsByTheirLengthInColumns) {
  const Region region = floor_region(10, 1, [](auto, auto) { return true; });
  const auto path = corridor_path(region, 10);
  Pulled pulled;
  std::uint64_t budget = 1000;
  EXPECT_TRUE(pull_step(region, path, pulled, Gates::make(region, {}), budget, kStep, kStep));
  // Candidates 2 … 9 columns away cost 3 … 10.
  EXPECT_EQ(budget, 1000U - (3 + 4 + 5 + 6 + 7 + 8 + 9 + 10));
}

TEST(CornerCut, TheLargestWalkableShortcut) {
  const Gates none{};
  const Vec3 c{5, 5, 0};
  const Vec3 a{0, 5, 0};
  const Vec3 b{5, 10, 0};
  const Region open = floor_region(48, 48, [](auto, auto) { return true; });
  EXPECT_EQ(corner_cut(open, a, c, b, none, kStep, kStep), 3.0F);
  // Legs shorter than the smallest cut allow none.
  EXPECT_EQ(corner_cut(open, {4.5F, 5, 0}, c, b, none, kStep, kStep), 0.0F);
  EXPECT_EQ(corner_cut(open, a, c, {5, 5.7F, 0}, none, kStep, kStep), 0.0F);
  // One leg of 1.5: at most 1.25.
  EXPECT_EQ(corner_cut(open, {3.5F, 5, 0}, c, b, none, kStep, kStep), 1.25F);
  // A hole on the 3-unit shortcut, clear of the 2-unit one (0.7 units away).
  const Region holed = floor_region(48, 48, [](std::int32_t x, std::int32_t y) {
    const float dx = static_cast<float>(x) * 0.25F - 3.5F;
    const float dy = static_cast<float>(y) * 0.25F - 6.5F;
    return dx * dx + dy * dy > 0.3F * 0.3F;
  });
  EXPECT_EQ(corner_cut(holed, a, c, b, Gates::make(holed, {}), kStep, kStep), 2.0F);
  // Nothing walkable at all near the corner.
  const Region bare =
      floor_region(48, 48, [](std::int32_t x, std::int32_t y) { return x == 20 || y == 20; });
  EXPECT_EQ(corner_cut(bare, a, c, b, Gates::make(bare, {}), kStep, kStep), 0.0F);
}

}  // namespace
}  // namespace ostrel::navigation
