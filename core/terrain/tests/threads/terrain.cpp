// The terrain functions share nothing: several threads building the same blocks at once get
// what one thread gets.

#include <ostrel/primitives/thread.hpp>
#include <ostrel/terrain/drawn_land.hpp>
#include <ostrel/terrain/ground_plan.hpp>
#include <ostrel/terrain/land.hpp>
#include <ostrel/terrain/scenery.hpp>

#include "golden_world.hpp"
#include "terrain_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ostrel::terrain {
namespace {

namespace golden = test::golden;

// Everything one block gives.
struct Built {
  std::vector<LandblockMesh> meshes;
  std::vector<GroundPlan> plans;
  std::vector<std::array<std::uint32_t, 7>> scenery;
  BlockField field;
  friend bool operator==(const Built&, const Built&) = default;
};

Built build(const test::SceneryWorld& world, const assets::TexMerge& merge,
            const golden::SceneryBlock& b) {
  const HeightTable table = test::table_of(golden::kHeightTable);
  const assets::CellLandblock block = test::landblock(b.bx, b.by, b.terrain, b.height);
  Built built;
  for (const auto& [stride, dir] :
       {std::pair{1, 0}, std::pair{2, 1}, std::pair{2, 8}, std::pair{4, 5}}) {
    built.meshes.push_back(generate_landblock_with_table(block, world.region, table, b.bx, b.by,
                                                         static_cast<std::uint8_t>(stride), dir));
  }
  for (const CellTexture& cell : built.meshes[0].merge_keys) {
    built.plans.push_back(ground_plan(merge, cell.key));
  }
  for (const PlacedScenery& p :
       generate_scenery(block, built.meshes[0], world.region, b.bx, b.by,
                        world.lookups({b.buildings.begin(), b.buildings.end()}))) {
    built.scenery.push_back(test::frame_bits(p.frame));
  }
  // The drawn shape over this block's heights, continued flat beyond it.
  const test::FunctionGround ground([&](std::uint32_t vx, std::uint32_t vy) {
    const auto i = std::clamp<std::int64_t>(static_cast<std::int64_t>(vx) - b.bx * 8, 0, 8);
    const auto j = std::clamp<std::int64_t>(static_cast<std::int64_t>(vy) - b.by * 8, 0, 8);
    const auto k = static_cast<std::size_t>(i * 9 + j);
    return std::optional<GroundVertex>(GroundVertex{table[b.height[k]], b.terrain[k]});
  });
  const Footprint house{8, 5, 0.6F, 0.8F, 192.0F * b.bx + 60, 192.0F * b.by + 130, 1};
  built.field = block_field(ground, b.bx, b.by, {&house, 1}, Knobs{});
  return built;
}

TEST(TerrainThreads, EveryThreadBuildsTheSameBlocks) {
  const test::SceneryWorld world;
  const assets::TexMerge merge = test::merge_of(golden::kMerges[0]);
  std::vector<Built> alone;
  for (const auto& b : golden::kSceneryBlocks) {
    alone.push_back(build(world, merge, b));
  }
  constexpr int kThreads = 6;
  std::vector<std::vector<Built>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(primitives::thread::start("terrain " + std::to_string(t), [&, t] {
      // Each thread walks the blocks in its own order.
      const std::size_t n = std::size(golden::kSceneryBlocks);
      results[t].resize(n);
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t at = (k + static_cast<std::size_t>(t)) % n;
        results[t][at] = build(world, merge, golden::kSceneryBlocks[at]);
      }
    }));
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(results[t].size(), alone.size());
    for (std::size_t k = 0; k < alone.size(); ++k) {
      EXPECT_TRUE(results[t][k] == alone[k]) << "thread " << t << ", block " << k;
    }
  }
  EXPECT_FALSE(alone[0].scenery.empty());
}

}  // namespace
}  // namespace ostrel::terrain
