// The container reader on a synthetic container of 300,000 records: opening (loading the
// whole directory), look-ups by id, and reading record bytes next to a plain positioned read
// of the same file regions, measured in the same run.

#include <fcntl.h>
#include <unistd.h>

#include <ostrel/dat/container.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../core/dat/tests/dat_builder.hpp"

namespace {

using ostrel::dat::DatFile;
using ostrel::primitives::DataId;

constexpr std::uint32_t kRecords = 300000;
constexpr std::uint32_t kBlockSize = 256;

struct Fixture {
  std::filesystem::path path;
  std::vector<dattest::RawEntry> entries;
  std::unique_ptr<DatFile> file;

  Fixture() {
    std::string folder = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
      std::abort();
    }
    path = std::filesystem::path(folder) / "client_portal.dat";
    dattest::RawDat dat(dattest::Era::Modern, kBlockSize);
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::uint32_t> size(32, 1200);
    const dattest::Bytes source = dattest::pattern(1200, 1);
    for (std::uint32_t i = 0; i < kRecords; ++i) {
      const std::uint32_t id = 0x06000000 + i * 3;
      dat.add(id, std::span(source).first(size(random)));
    }
    dat.finish();
    dat.save(path);
    entries = dat.records;
    file = std::make_unique<DatFile>(DatFile::open(path).value());
  }
  ~Fixture() {
    std::error_code error;
    std::filesystem::remove_all(path.parent_path(), error);
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

std::vector<std::size_t> shuffled_indices(std::size_t count) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) {
    order[i] = i;
  }
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  return order;
}

void BM_Open(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto file = DatFile::open(f.path);
    benchmark::DoNotOptimize(file);
  }
  state.counters["records"] = static_cast<double>(f.file->dir().entries.size());
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_LookupById(benchmark::State& state) {
  auto& f = fixture();
  const auto order = shuffled_indices(f.entries.size());
  std::size_t at = 0;
  for (auto _ : state) {
    const auto& entry = f.entries[order[at]];
    benchmark::DoNotOptimize(f.file->entry(DataId{entry.id}));
    at = at + 1 == order.size() ? 0 : at + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupById);

void BM_ReadRecords(benchmark::State& state) {
  auto& f = fixture();
  const auto order = shuffled_indices(f.entries.size());
  std::size_t at = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const auto& entry = f.entries[order[at]];
    auto record = f.file->read(DataId{entry.id});
    benchmark::DoNotOptimize(record);
    bytes += entry.size;
    at = at + 1 == order.size() ? 0 : at + 1;
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadRecords);

// The same records' file regions (their whole blocks) read with one pread each into a
// reused buffer: the floor a record read is compared with.
void BM_PlainReadOfTheSameRegions(benchmark::State& state) {
  auto& f = fixture();
  const auto order = shuffled_indices(f.entries.size());
  const int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<std::uint8_t> buffer(8 * kBlockSize);
  std::size_t at = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const auto& entry = f.entries[order[at]];
    const std::size_t blocks = (entry.size + kBlockSize - 5) / (kBlockSize - 4);
    benchmark::DoNotOptimize(::pread(fd, buffer.data(), blocks * kBlockSize, entry.offset));
    bytes += entry.size;
    at = at + 1 == order.size() ? 0 : at + 1;
  }
  ::close(fd);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainReadOfTheSameRegions);

}  // namespace

BENCHMARK_MAIN();
