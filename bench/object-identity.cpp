// The object identity build: the content hash of a 256 MiB container next to a plain
// sequential read of the same file in the same 256 KiB chunks, and a whole paced build over
// synthetic two-era sets, reporting the longest stretch of work between two ticks (how far
// a frame can overrun its budget) beside the mean slice.

#include <fcntl.h>
#include <unistd.h>

#include <ostrel/object-identity/build.hpp>
#include <ostrel/object-identity/cache_files.hpp>
#include <ostrel/object-identity/digest.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../core/object-identity/tests/era_records.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::object_identity;
using primitives::ContainerEra;
using primitives::DataId;

std::filesystem::path temp_folder() {
  std::string folder = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    std::abort();
  }
  return folder;
}

struct BigContainer {
  std::filesystem::path folder = temp_folder();
  std::filesystem::path path = folder / "client_portal.dat";
  dat::SharedDat file;

  BigContainer() {
    dattest::RawDat raw(dattest::Era::Modern, 65536);
    const dattest::Bytes record = dattest::pattern(16 << 20, 7);
    while (raw.bytes.size() < (256U << 20) - (17U << 20)) {
      raw.add(0x06000000 + static_cast<std::uint32_t>(raw.records.size()), record);
    }
    raw.finish();
    raw.save(path);
    file = std::make_shared<const dat::DatFile>(dat::DatFile::open(path).value());
  }
  ~BigContainer() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
};

BigContainer& big() {
  static BigContainer container;
  return container;
}

void BM_ContentHash(benchmark::State& state) {
  auto& container = big();
  for (auto _ : state) {
    Pace pace;
    auto hash = run_to_end(content_hash(container.file, pace), pace, std::chrono::hours(1));
    benchmark::DoNotOptimize(hash);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          container.file->header().file_size);
}
BENCHMARK(BM_ContentHash)->Unit(benchmark::kMillisecond);

// The reference: the same bytes read in the same chunks into one buffer, nothing else.
void BM_PlainSequentialRead(benchmark::State& state) {
  auto& container = big();
  const std::uint64_t size = container.file->header().file_size;
  std::vector<std::uint8_t> buffer(kHashChunk);
  for (auto _ : state) {
    const int fd = ::open(container.path.c_str(), O_RDONLY);
    std::uint64_t sum = 0;
    for (std::uint64_t at = 0; at < size; at += kHashChunk) {
      const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(kHashChunk, size - at));
      if (::pread(fd, buffer.data(), take, static_cast<off_t>(at)) != static_cast<ssize_t>(take)) {
        std::abort();
      }
      sum += buffer[0];
    }
    ::close(fd);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond);

// A synthetic world of many models, setups, surfaces and rooms in both eras.
test::Records portal_records(ContainerEra era, bool world) {
  test::Records records;
  for (std::uint32_t i = 0; i < 1500; ++i) {
    const float size = world || i % 3 != 0 ? 1.0F : 2.0F;
    records[0x01000000 + i] = test::gfxobj_bytes(
        era, test::mesh_at(0x01000000 + i, test::cube(size), {DataId{0x08000000 + i % 200}}));
  }
  for (std::uint32_t i = 0; i < 500; ++i) {
    records[0x02000000 + i] = test::setup_bytes(test::setup_of(0x02000000 + i, {0x01000000 + i}));
  }
  for (std::uint32_t i = 0; i < 200; ++i) {
    records[0x08000000 + i] = test::surface_bytes(era, 0x05000000 + i, 0);
    records[0x05000000 + i] = era == ContainerEra::Modern
                                  ? test::texture_bytes(0x05000000 + i, {0x06000000 + i})
                                  : test::classic_texture_bytes(0x05000000 + i, std::nullopt);
    if (era == ContainerEra::Modern) {
      records[0x06000000 + i] = test::picture_bytes(0x06000000 + i, std::nullopt);
    }
  }
  records[0x0D000001] = test::environment_bytes(era, 0x0D000001, {test::cube()});
  return records;
}

test::Records cell_records(ContainerEra era) {
  test::Records records;
  for (std::uint32_t block = 0; block < 20; ++block) {
    for (std::uint32_t cell = 0; cell < 100; ++cell) {
      const std::uint32_t id = 0x01010100 + (block << 16) + cell;
      assets::EnvCell room;
      room.id = DataId{id};
      room.environment = DataId{0x0D000001};
      room.surfaces = {DataId{0x08000000 + cell % 200}};
      records[id] = test::env_cell_bytes(era, room);
    }
  }
  return records;
}

void BM_WholeBuildLongestTick(benchmark::State& state) {
  test::Containers containers;
  const auto world_portal =
      containers.open(ContainerEra::Classic, portal_records(ContainerEra::Classic, true));
  const auto world_cell =
      containers.open(ContainerEra::Classic, cell_records(ContainerEra::Classic));
  const auto other_portal =
      containers.open(ContainerEra::Modern, portal_records(ContainerEra::Modern, false));
  const auto other_cell = containers.open(ContainerEra::Modern, cell_records(ContainerEra::Modern));
  auto store = dat::RetailDatStore::classic_of(world_portal, world_cell)
                   .value()
                   .beside_modern(other_portal, other_portal, other_cell)
                   .value();
  const auto budget = std::chrono::microseconds(500);
  double longest_gap = 0;
  double slice_total = 0;
  double steps_total = 0;
  for (auto _ : state) {
    // The pace reads the clock at every tick it counts: the gaps between reads are the
    // stretches of work between ticks.
    auto last = std::make_shared<std::optional<Instant>>();
    auto gap = std::make_shared<double>(0);
    NowFn now = [last, gap] {
      const Instant at = std::chrono::steady_clock::now();
      if (*last) {
        *gap = std::max(*gap, std::chrono::duration<double, std::micro>(at - **last).count());
      }
      *last = at;
      return at;
    };
    auto build = IdentityBuild::for_store(store, std::nullopt, now).value();
    const auto start = std::chrono::steady_clock::now();
    while (!build.step(budget)) {
    }
    slice_total +=
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    steps_total += static_cast<double>(build.steps());
    longest_gap = std::max(longest_gap, *gap);
  }
  state.counters["longest_tick_gap_us"] = longest_gap;
  state.counters["mean_slice_us"] = slice_total / steps_total;
  state.counters["steps"] = steps_total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeBuildLongestTick)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
