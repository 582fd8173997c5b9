// The land source's three costs, each next to a reference measured in the same run:
//
// - a landblock cache miss (read from the container, decoded and built into its collision
//   record) next to decoding the same record's bytes alone; the goal is within 3 times;
// - loading and converting the interior cells and buildings of a block of 50 cells
//   (`load_block_cells`, after the block was released) next to the cell loader's own read and
//   decode of the same block; the goal is within 1.5 times;
// - a cache hit next to a plain ordered-map lookup behind one mutex; the goal is within 1.5
//   times.

#include "../core/dat/tests/dat_builder.hpp"
#include "../core/dat/tests/temp_folder.hpp"
#include "../core/world-data/tests/world_records.hpp"

#include <ostrel/assets/world.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/world-data/env_cells.hpp>
#include <ostrel/world-data/land_source.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

namespace dat = ostrel::dat;
namespace wd = ostrel::world_data;
namespace test = ostrel::world_data::test;
using ostrel::primitives::CellId;
using ostrel::primitives::DataId;
using ostrel::primitives::LandblockId;

constexpr std::uint16_t kBlock = 0x3A3B;
constexpr std::uint32_t kPrefix = static_cast<std::uint32_t>(kBlock) << 16;
constexpr std::uint32_t kCells = 50;
constexpr std::uint32_t kEnvironment = 0x0D000001;
constexpr std::uint32_t kMesh = 0x01000010;

using Records = std::map<std::uint32_t, std::vector<std::uint8_t>>;

void write(const std::filesystem::path& path, std::uint32_t block, const Records& records) {
  dattest::RawDat out(dattest::Era::Modern, block);
  for (const auto& [id, bytes] : records) {
    out.add(id, bytes);
  }
  out.finish();
  out.save(path);
}

std::array<std::uint8_t, 81> rolling_heights() {
  std::array<std::uint8_t, 81> heights{};
  for (std::size_t i = 0; i < heights.size(); ++i) {
    heights[i] = static_cast<std::uint8_t>((i * 37) % 200);
  }
  return heights;
}

// One block of 50 dungeon cells (each with portals to its neighbours, a floor and a cell
// tree) and two buildings.
struct Fixture {
  dattest::TempFolder folder;
  std::shared_ptr<const dat::RetailDatStore> store;
  std::shared_ptr<wd::DatLandSource> source;
  std::vector<std::uint8_t> landblock_payload;

  Fixture() {
    Records portal;
    test::StructRecord room = test::room_structure(1);
    room.physics_tree =
        test::split(ostrel::assets::bsp_tag::kBPIN, ostrel::primitives::Plane{{0, 0, 1}, 0},
                    {test::leaf(0, 1, {0}), test::leaf(1, 0, {})});
    portal[kEnvironment] = test::environment_bytes(kEnvironment, {room});
    test::MeshRecord mesh;
    mesh.id = kMesh;
    mesh.vertices = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}, {0, 0, 4}};
    mesh.physics_polygons = {{0, {0, 1, 2, 3}}, {1, {0, 1, 4}}};
    mesh.physics_tree = test::leaf(0, 1, {0, 1});
    mesh.bounds = ostrel::primitives::Sphere{{4, 4, 2}, 6};
    portal[kMesh] = test::gfxobj_bytes(mesh);

    Records cell;
    landblock_payload = test::landblock_bytes(kBlock, rolling_heights(), 1);
    cell[kPrefix | 0xFFFF] = landblock_payload;
    cell[kPrefix | 0xFFFE] =
        test::landblock_info_bytes(kBlock, kCells,
                                   {{kMesh, test::frame_at(30, 30, 0), {0x0100, 0x0101}},
                                    {kMesh, test::frame_at(130, 90, 0), {0x0110}}});
    for (std::uint32_t n = 0; n < kCells; ++n) {
      test::CellRecord record;
      record.id = kPrefix | (0x0100 + n);
      record.portals = {
          {0, 0, static_cast<std::uint16_t>(0x0100 + (n + 1) % kCells), 0},
          {0x0002, 1, static_cast<std::uint16_t>(0x0100 + (n + kCells - 1) % kCells), 1}};
      record.visible = {static_cast<std::uint16_t>(0x0100 + (n + 1) % kCells)};
      record.statics = {{0x02000050, test::frame_at(1, 1, 0)}};
      cell[record.id] = test::env_cell_bytes(record);
    }
    const auto path = folder.sub("store");
    write(path / "client_portal.dat", 1024, portal);
    write(path / "client_cell_1.dat", 256, cell);
    write(path / "client_local_English.dat", 1024, {});
    store = std::make_shared<const dat::RetailDatStore>(*dat::RetailDatStore::open_dir(path));
    ostrel::assets::Region region;
    for (int i = 0; i < 256; ++i) {
      region.land_defs.land_height_table.push_back(static_cast<float>(i) * 2.0F);
    }
    source = *wd::DatLandSource::create(store, region);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void LandblockMiss(benchmark::State& state) {
  auto& f = fixture();
  const std::vector<std::uint32_t> forget{kPrefix | 0xFFFF};
  for (auto _ : state) {
    f.source->forget_blocks(forget);
    benchmark::DoNotOptimize(f.source->landblock(LandblockId{kBlock}));
  }
}
BENCHMARK(LandblockMiss);

void LandblockDecodeAlone(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto block = ostrel::assets::CellLandblock::decode_payload_in(
        ostrel::primitives::ContainerEra::Modern, DataId{kPrefix | 0xFFFF}, f.landblock_payload);
    benchmark::DoNotOptimize(block);
  }
}
BENCHMARK(LandblockDecodeAlone);

// The two other steps of a miss, for reading where its time goes.
void LandblockReadAlone(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.store->read_typed(dat::DbType::LandBlock, DataId{kPrefix | 0xFFFF}));
  }
}
BENCHMARK(LandblockReadAlone);

void LandblockBuildAlone(benchmark::State& state) {
  auto& f = fixture();
  const auto block = ostrel::assets::CellLandblock::decode_payload_in(
      ostrel::primitives::ContainerEra::Modern, DataId{kPrefix | 0xFFFF}, f.landblock_payload);
  const auto table = f.source->height_table();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ostrel::physics::LandblockCollision::build(
        kBlock, block->height, block->terrain, true, 8, table));
  }
}
BENCHMARK(LandblockBuildAlone);

void LoadBlockCells(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    f.source->load_block_cells(LandblockId{kBlock});
    state.PauseTiming();
    f.source->release_visible_cells(LandblockId{kBlock});
    state.ResumeTiming();
  }
}
BENCHMARK(LoadBlockCells);

void EnvCellLoaderAlone(benchmark::State& state) {
  auto& f = fixture();
  wd::EnvCellLoader loader;
  for (auto _ : state) {
    benchmark::DoNotOptimize(loader.load_block(*f.store, kBlock));
  }
}
BENCHMARK(EnvCellLoaderAlone);

void LandblockHit(benchmark::State& state) {
  auto& f = fixture();
  // As many entries as the reference map holds: 64 absent blocks beside the one asked for.
  for (std::uint16_t b = 0; b < 64; ++b) {
    f.source->landblock(LandblockId{static_cast<std::uint16_t>(0x1000 + b)});
  }
  f.source->landblock(LandblockId{kBlock});
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.source->landblock(LandblockId{kBlock}));
  }
}
BENCHMARK(LandblockHit);

void MapLookupBehindMutex(benchmark::State& state) {
  auto& f = fixture();
  std::mutex mutex;
  std::map<std::uint16_t, std::shared_ptr<const ostrel::physics::LandblockCollision>> map;
  map[kBlock] = f.source->landblock(LandblockId{kBlock});
  for (std::uint16_t b = 0; b < 64; ++b) {
    map.try_emplace(static_cast<std::uint16_t>(0x1000 + b), nullptr);
  }
  for (auto _ : state) {
    std::shared_ptr<const ostrel::physics::LandblockCollision> found;
    {
      std::lock_guard lock(mutex);
      const auto it = map.find(kBlock);
      if (it != map.end()) {
        found = it->second;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(MapLookupBehindMutex);

}  // namespace

BENCHMARK_MAIN();
