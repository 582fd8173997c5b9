// The container reader on a synthetic container of 300,000 records: opening (loading the
// whole directory), look-ups by id, and reading record bytes next to a plain positioned read
// of the same file regions, measured in the same run.

#include <fcntl.h>
#include <unistd.h>

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/storage.hpp>
#include <ostrel/dat/writer.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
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

// A container holding one 1 MB record whose chain breaks after every block, and one whose
// chain is made of contiguous runs of 1 to 16 blocks.
struct ChainFixture {
  static constexpr std::uint32_t kChainBlock = 1024;
  static constexpr std::uint32_t kScattered = 0x06000001;
  static constexpr std::uint32_t kRuns = 0x06000002;
  static constexpr std::size_t kRecordBytes = 1000000;
  std::filesystem::path path;
  std::unique_ptr<DatFile> file;
  std::map<std::uint32_t, std::uint32_t> first_block;

  ChainFixture() {
    std::string folder = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
      std::abort();
    }
    path = std::filesystem::path(folder) / "chains.dat";
    dattest::RawDat dat(dattest::Era::Modern, kChainBlock);
    const dattest::Bytes data = dattest::pattern(kRecordBytes, 3);
    first_block[kScattered] = dat.add(kScattered, data, /*scattered=*/true).offset;
    const std::size_t count = dat.block_count(data.size());
    std::vector<std::size_t> order;
    std::size_t end = count;
    for (std::size_t length = 1; end > 0; length = length % 16 + 1) {
      const std::size_t run = std::min(length, end);
      for (std::size_t i = 0; i < run; ++i) {
        order.push_back(end - run + i);
      }
      end -= run;
    }
    first_block[kRuns] = dat.add(kRuns, data, order).offset;
    dat.finish();
    dat.save(path);
    file = std::make_unique<DatFile>(DatFile::open(path).value());
  }
  ~ChainFixture() {
    std::error_code error;
    std::filesystem::remove_all(path.parent_path(), error);
  }
};

ChainFixture& chains() {
  static ChainFixture instance;
  return instance;
}

// Reads the record's chain the plain way: one pread of a whole block at a time, following
// the pointers, payloads appended to the output.
std::vector<std::uint8_t> plain_chain_read(int fd, std::uint32_t first, std::size_t size) {
  constexpr std::uint32_t block = ChainFixture::kChainBlock;
  std::vector<std::uint8_t> out;
  out.reserve(size);
  std::array<std::uint8_t, block> buffer{};
  std::uint32_t at = first;
  while (out.size() < size) {
    if (::pread(fd, buffer.data(), block, at) != static_cast<ssize_t>(block)) {
      std::abort();
    }
    const std::size_t take = std::min<std::size_t>(block - 4, size - out.size());
    out.insert(out.end(), buffer.begin() + 4,
               buffer.begin() + 4 + static_cast<std::ptrdiff_t>(take));
    std::memcpy(&at, buffer.data(), 4);
  }
  return out;
}

// The record read through the container next to the plain read of its chain, both timed in
// every iteration; the counter is their ratio.
void chain_versus_plain(benchmark::State& state, std::uint32_t id) {
  using Clock = std::chrono::steady_clock;
  auto& f = chains();
  const int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
  Clock::duration ours{};
  Clock::duration plain{};
  for (auto _ : state) {
    const auto start = Clock::now();
    auto record = f.file->read(DataId{id});
    benchmark::DoNotOptimize(record);
    const auto read = Clock::now();
    auto reference = plain_chain_read(fd, f.first_block[id], ChainFixture::kRecordBytes);
    benchmark::DoNotOptimize(reference);
    const auto done = Clock::now();
    if (!record || *record != reference) {
      state.SkipWithError("the record did not read back");
      break;
    }
    ours += read - start;
    plain += done - read;
  }
  ::close(fd);
  state.counters["ratio_to_pread_per_block"] =
      benchmark::Counter(static_cast<double>(ours.count()) / static_cast<double>(plain.count()));
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * ChainFixture::kRecordBytes));
}

void BM_ScatteredChainVersusPreadPerBlock(benchmark::State& state) {
  chain_versus_plain(state, ChainFixture::kScattered);
}
BENCHMARK(BM_ScatteredChainVersusPreadPerBlock)->Unit(benchmark::kMillisecond);

void BM_RunsChainVersusPreadPerBlock(benchmark::State& state) {
  chain_versus_plain(state, ChainFixture::kRuns);
}
BENCHMARK(BM_RunsChainVersusPreadPerBlock)->Unit(benchmark::kMillisecond);

// ---- the writer ----

// 100,000 records of mixed sizes stored into a new container held in memory, then a third
// of them replaced and a third deleted; counted in record operations per second.
void BM_WriterStoreReplaceDelete(benchmark::State& state) {
  constexpr std::uint32_t kWritten = 100000;
  std::mt19937 random(99);
  std::uniform_int_distribution<std::uint32_t> size(16, 3000);
  const dattest::Bytes source = dattest::pattern(3000, 4);
  std::vector<std::uint32_t> sizes(kWritten);
  for (auto& s : sizes) {
    s = size(random);
  }
  std::uint64_t operations = 0;
  for (auto _ : state) {
    ostrel::dat::DiskFileInfo header;
    header.block_size = 1024;
    header.file_size = 1024 + 64 * 1024;
    auto writer = ostrel::dat::DatWriter::create_in_as(
        "bench.dat", std::make_unique<ostrel::dat::MemoryFile>(), ostrel::dat::MODERN, header);
    for (std::uint32_t i = 0; i < kWritten; ++i) {
      auto saved = writer->save(DataId{0x06000000 + i}, std::span(source).first(sizes[i]), 1, 0, 0);
      benchmark::DoNotOptimize(saved);
    }
    for (std::uint32_t i = 0; i < kWritten; i += 3) {
      auto saved =
          writer->save(DataId{0x06000000 + i}, std::span(source).first(sizes[i] / 2 + 1), 1, 0, 0);
      benchmark::DoNotOptimize(saved);
      auto deleted = writer->delete_data(DataId{0x06000000 + i + 1}, 0);
      benchmark::DoNotOptimize(deleted);
    }
    operations += kWritten + 2 * ((kWritten + 2) / 3);
  }
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(operations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriterStoreReplaceDelete)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the records digest ----

struct DigestFixture {
  std::filesystem::path path;
  DigestFixture() {
    std::string folder = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
      std::abort();
    }
    path = std::filesystem::path(folder) / "big.dat";
    dattest::RawDat dat(dattest::Era::Modern, 4096);
    const dattest::Bytes source = dattest::pattern(65536, 2);
    // 4,096 records of 64 KiB: a container of about 256 MiB.
    for (std::uint32_t i = 0; i < 4096; ++i) {
      dat.add(0x06000000 + i, source);
    }
    dat.finish();
    dat.save(path);
  }
  ~DigestFixture() {
    std::error_code error;
    std::filesystem::remove_all(path.parent_path(), error);
  }
};

DigestFixture& digest_fixture() {
  static DigestFixture instance;
  return instance;
}

void BM_RecordsDigest256MiB(benchmark::State& state) {
  auto& f = digest_fixture();
  for (auto _ : state) {
    // A fresh opening each time: the digest is cached per opened file.
    auto file = DatFile::open(f.path).value();
    auto digest = ostrel::dat::overlay::records_digest(file);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(f.path)));
}
BENCHMARK(BM_RecordsDigest256MiB)->Unit(benchmark::kMillisecond);

void BM_PlainSequentialRead256MiB(benchmark::State& state) {
  auto& f = digest_fixture();
  const std::uint64_t length = std::filesystem::file_size(f.path);
  std::vector<std::uint8_t> buffer(1048576);
  for (auto _ : state) {
    auto storage = ostrel::dat::FileStorage::open(f.path).value();
    for (std::uint64_t at = 0; at < length; at += buffer.size()) {
      const auto piece =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - at));
      auto read = storage->read_exact_at(at, std::span(buffer).first(piece));
      benchmark::DoNotOptimize(read);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(length));
}
BENCHMARK(BM_PlainSequentialRead256MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
