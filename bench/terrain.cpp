// What a streamed landblock costs the terrain, next to references measured in the same run:
//
// - the mesh at full detail with its scenery and the ground plan of its 64 cells, next to
//   decoding the same landblock record with the data decoder; the goal is within 20 times
//   the decode;
// - the drawn land shape with the default knobs, next to one separable 5-tap filter (rows,
//   then columns) over the same (193 + 2M)² work grid; the goal is within 25 times the pass.
//
// Both must fit the 1 to 2 ms a frame gives the streaming. The allocations counters count
// every operator new inside the measured loops, divided by the iterations: the mesh's five
// lists and the scenery list (with its growth) for the first; the two outputs for the second,
// whose working memory a workspace made before the loop keeps.

#include "../core/terrain/tests/golden_world.hpp"

#include <ostrel/assets/world.hpp>
#include <ostrel/terrain/drawn_land.hpp>
#include <ostrel/terrain/ground_plan.hpp>
#include <ostrel/terrain/land.hpp>
#include <ostrel/terrain/scenery.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

// Counts every allocation the measured loops make.
#include "counting_allocator.hpp"

namespace {

using namespace ostrel::terrain;
namespace golden = ostrel::terrain::test::golden;
namespace assets = ostrel::assets;

// The model's second scenery block: varied ground, roads, buildings and scenes.
const golden::SceneryBlock& fixture_block() {
  return golden::kSceneryBlocks[1];
}

// The landblock record's bytes as the data files hold them.
std::vector<std::uint8_t> record_bytes(const golden::SceneryBlock& b) {
  std::vector<std::uint8_t> bytes;
  auto u32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
      bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
  };
  u32((b.bx << 24) | (b.by << 16) | 0xFFFF);
  u32(1);
  for (const std::uint16_t w : b.terrain) {
    bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  bytes.insert(bytes.end(), std::begin(b.height), std::end(b.height));
  bytes.push_back(0);  // alignment
  return bytes;
}

void report(benchmark::State& state, std::uint64_t before) {
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_DecodeLandblock(benchmark::State& state) {
  const auto& b = fixture_block();
  const std::vector<std::uint8_t> bytes = record_bytes(b);
  const ostrel::primitives::DataId id{(b.bx << 24) | (b.by << 16) | 0xFFFF};
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    auto block = ostrel::assets::CellLandblock::decode_payload(id, bytes);
    benchmark::DoNotOptimize(block);
  }
  report(state, before);
}
BENCHMARK(BM_DecodeLandblock);

void BM_MeshSceneryAndPlan(benchmark::State& state) {
  const auto& b = fixture_block();
  const test::SceneryWorld world;
  const auto lookups = world.lookups({b.buildings.begin(), b.buildings.end()});
  const assets::TexMerge merge = test::merge_of(golden::kMerges[0]);
  const HeightTable table = test::table_of(golden::kHeightTable);
  const assets::CellLandblock block = test::landblock(b.bx, b.by, b.terrain, b.height);
  std::size_t placed = 0;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    const LandblockMesh mesh =
        generate_landblock_with_table(block, world.region, table, b.bx, b.by, 1, 0);
    const auto scenery = generate_scenery(block, mesh, world.region, b.bx, b.by, lookups);
    std::uint32_t overlays = 0;
    for (const CellTexture& cell : mesh.merge_keys) {
      overlays += ground_plan(merge, cell.key).count;
    }
    placed = scenery.size();
    benchmark::DoNotOptimize(overlays);
    benchmark::DoNotOptimize(mesh.polygons.data());
  }
  report(state, before);
  state.counters["placed"] = static_cast<double>(placed);
}
BENCHMARK(BM_MeshSceneryAndPlan);

// The three parts of the above on their own, to show where the time goes.
void BM_MeshAlone(benchmark::State& state) {
  const auto& b = fixture_block();
  const test::SceneryWorld world;
  const HeightTable table = test::table_of(golden::kHeightTable);
  const assets::CellLandblock block = test::landblock(b.bx, b.by, b.terrain, b.height);
  for (auto _ : state) {
    const LandblockMesh mesh =
        generate_landblock_with_table(block, world.region, table, b.bx, b.by, 1, 0);
    benchmark::DoNotOptimize(mesh.polygons.data());
  }
}
BENCHMARK(BM_MeshAlone);

void BM_SceneryAlone(benchmark::State& state) {
  const auto& b = fixture_block();
  const test::SceneryWorld world;
  const auto lookups = world.lookups({b.buildings.begin(), b.buildings.end()});
  const HeightTable table = test::table_of(golden::kHeightTable);
  const assets::CellLandblock block = test::landblock(b.bx, b.by, b.terrain, b.height);
  const LandblockMesh mesh =
      generate_landblock_with_table(block, world.region, table, b.bx, b.by, 1, 0);
  for (auto _ : state) {
    const auto scenery = generate_scenery(block, mesh, world.region, b.bx, b.by, lookups);
    benchmark::DoNotOptimize(scenery.data());
  }
}
BENCHMARK(BM_SceneryAlone);

void BM_PlanAlone(benchmark::State& state) {
  const auto& b = fixture_block();
  const test::SceneryWorld world;
  const assets::TexMerge merge = test::merge_of(golden::kMerges[0]);
  const HeightTable table = test::table_of(golden::kHeightTable);
  const assets::CellLandblock block = test::landblock(b.bx, b.by, b.terrain, b.height);
  const LandblockMesh mesh =
      generate_landblock_with_table(block, world.region, table, b.bx, b.by, 1, 0);
  for (auto _ : state) {
    std::uint32_t overlays = 0;
    for (const CellTexture& cell : mesh.merge_keys) {
      overlays += ground_plan(merge, cell.key).count;
    }
    benchmark::DoNotOptimize(overlays);
  }
}
BENCHMARK(BM_PlanAlone);

// The block's heights, continued flat beyond it; a road across it.
test::FunctionGround fixture_ground() {
  const auto& b = fixture_block();
  const HeightTable table = test::table_of(golden::kHeightTable);
  return test::FunctionGround([&b, table](std::uint32_t vx, std::uint32_t vy) {
    const auto i = std::clamp<std::int64_t>(static_cast<std::int64_t>(vx) - b.bx * 8, 0, 8);
    const auto j = std::clamp<std::int64_t>(static_cast<std::int64_t>(vy) - b.by * 8, 0, 8);
    const auto k = static_cast<std::size_t>(i * 9 + j);
    return std::optional<GroundVertex>(GroundVertex{table[b.height[k]], b.terrain[k]});
  });
}

void BM_BlockField(benchmark::State& state) {
  const auto& b = fixture_block();
  const test::FunctionGround ground = fixture_ground();
  const Footprint house{8,
                        5,
                        0.6F,
                        0.8F,
                        192.0F * static_cast<float>(b.bx) + 60,
                        192.0F * static_cast<float>(b.by) + 130,
                        1};
  const Knobs knobs;
  // A streaming worker's working memory, grown by the first block.
  BlockFieldWork work;
  benchmark::DoNotOptimize(block_field(ground, b.bx, b.by, {&house, 1}, knobs, work));
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    const BlockField field = block_field(ground, b.bx, b.by, {&house, 1}, knobs, work);
    benchmark::DoNotOptimize(field.offsets.data());
  }
  report(state, before);
}
BENCHMARK(BM_BlockField);

// One separable 5-tap filter over the work grid of the default knobs (M = 14): rows, then
// columns, into buffers made once.
void BM_FilterPass(benchmark::State& state) {
  constexpr std::size_t kSide = 193 + 2 * 14;
  std::vector<float> grid(kSide * kSide);
  for (std::size_t k = 0; k < grid.size(); ++k) {
    grid[k] = static_cast<float>(k % 97) * 0.25F;
  }
  std::vector<float> rows(grid.size());
  std::vector<float> out(grid.size());
  constexpr float w0 = 0.375F;
  constexpr float w1 = 0.25F;
  constexpr float w2 = 0.0625F;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    for (std::size_t y = 0; y < kSide; ++y) {
      const float* in = grid.data() + y * kSide;
      float* o = rows.data() + y * kSide;
      for (std::size_t x = 0; x < kSide; ++x) {
        const std::size_t l1 = x > 0 ? x - 1 : 0;
        const std::size_t l2 = x > 1 ? x - 2 : 0;
        const std::size_t r1 = std::min(x + 1, kSide - 1);
        const std::size_t r2 = std::min(x + 2, kSide - 1);
        o[x] = w0 * in[x] + w1 * (in[l1] + in[r1]) + w2 * (in[l2] + in[r2]);
      }
    }
    for (std::size_t y = 0; y < kSide; ++y) {
      const float* l2 = rows.data() + (y > 1 ? y - 2 : 0) * kSide;
      const float* l1 = rows.data() + (y > 0 ? y - 1 : 0) * kSide;
      const float* c = rows.data() + y * kSide;
      const float* r1 = rows.data() + std::min(y + 1, kSide - 1) * kSide;
      const float* r2 = rows.data() + std::min(y + 2, kSide - 1) * kSide;
      float* o = out.data() + y * kSide;
      for (std::size_t x = 0; x < kSide; ++x) {
        o[x] = w0 * c[x] + w1 * (l1[x] + r1[x]) + w2 * (l2[x] + r2[x]);
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, before);
}
BENCHMARK(BM_FilterPass);

}  // namespace

BENCHMARK_MAIN();
