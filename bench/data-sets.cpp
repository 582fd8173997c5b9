// A bulk data patch: 100,000 records of mixed sizes, a fifth of them compressed with zlib,
// whose digests the world's overlay manifest names, written by the data patcher through
// `on_data` into a fresh overlay folder; next to the overlay writer's own `put` of the same
// contents into another fresh overlay folder, measured in the same run. Both count records
// per second; the patcher's checks, inflation and digests are what it adds to the writer.
// Each pair runs on disk and again in a folder held in memory, where the writer's file
// writes no longer hide what the patcher adds.

#include <stdlib.h>
#include <zlib.h>

#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/folder.hpp>
#include <ostrel/dat/overlay.hpp>
#include <ostrel/dat/overlay_writer.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/data-sets/ddd.hpp>
#include <ostrel/data-sets/overlay_target.hpp>
#include <ostrel/data-sets/slots.hpp>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "../core/dat/tests/dat_builder.hpp"

namespace {

namespace fs = std::filesystem;
namespace dat = ostrel::dat;
namespace data_sets = ostrel::data_sets;
namespace protocol = ostrel::protocol;
using ostrel::primitives::DataId;

constexpr std::uint32_t kRecords = 100000;
constexpr std::uint32_t kFirstId = 0x06000000;
constexpr std::uint32_t kIteration = 7;
constexpr std::uint32_t kDate = 1'700'000'000;

void write_base(const fs::path& path, std::uint32_t block, std::uint32_t data_set) {
  dattest::RawDat out(dattest::Era::Modern, block);
  out.data_set = data_set;
  out.add(dat::kIterationListId.value, dattest::iteration_record(1, {2072}));
  out.finish();
  out.save(path);
}

// A folder whose files are held in memory.
class MemoryFolder final : public dat::DatFolder {
 public:
  explicit MemoryFolder(fs::path path) : path_(std::move(path)) {}

  std::string fmt() const override { return "memory folder " + path_.string(); }
  fs::path path() const override { return path_; }
  bool is_file(std::string_view name) const override { return files_.contains(std::string(name)); }
  dat::IoResult<std::unique_ptr<dat::DatStorage>> open(std::string_view name) const override {
    auto found = files_.find(std::string(name));
    if (found == files_.end()) {
      return std::unexpected(dat::os_error(ENOENT));
    }
    return std::unique_ptr<dat::DatStorage>(std::make_unique<dat::MemoryFile>(found->second));
  }
  dat::DatResult<std::unique_ptr<dat::DatStorageMut>> open_mut(
      std::string_view name) const override {
    auto found = files_.find(std::string(name));
    if (found == files_.end()) {
      return std::unexpected(dat::DatError::io_error(dat::os_error(ENOENT)));
    }
    return std::unique_ptr<dat::DatStorageMut>(std::make_unique<dat::MemoryFile>(found->second));
  }
  dat::DatResult<std::unique_ptr<dat::DatStorageMut>> create(std::string_view name) const override {
    auto [at, made] = files_.insert_or_assign(std::string(name), dat::MemoryFile());
    return std::unique_ptr<dat::DatStorageMut>(std::make_unique<dat::MemoryFile>(at->second));
  }
  dat::IoResult<void> remove(std::string_view name) const override {
    files_.erase(std::string(name));
    return {};
  }

 private:
  fs::path path_;
  // Copies of a memory file share its bytes.
  mutable std::map<std::string, dat::MemoryFile> files_;
};

struct Patch {
  fs::path folder;
  fs::path data;
  // The records' plain contents and the messages that carry them.
  std::vector<dattest::Bytes> contents;
  std::vector<protocol::DddData> messages;
  protocol::DddOverlayManifest manifest;
  protocol::DddBeginDdd begin;

  Patch() {
    std::string made = (fs::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (::mkdtemp(made.data()) == nullptr) {
      std::abort();
    }
    folder = made;
    data = folder / "data";
    fs::create_directories(data);
    write_base(data / "client_portal.dat", 1024, 1);
    write_base(data / "client_cell_1.dat", 256, 2);
    write_base(data / "client_local_English.dat", 1024, 3);

    const dat::RetailDatStore base = store();
    const dat::SharedDat portal = base.target_file(data_sets::Slot::Portal);
    const data_sets::WireSlot wire = data_sets::wire_of(data_sets::Slot::Portal);
    protocol::OverlayFileManifest file;
    file.dat_file_type = wire.dat_file_type;
    file.dat_file_id = wire.dat_file_id;
    file.base_name = "client_portal.dat";
    file.base_fingerprint = dat::overlay::fingerprint(portal->base());
    file.exact_iterations = true;

    // Mostly small records, some of a few kilobytes, a few large ones.
    std::mt19937 random(2024);
    std::uniform_int_distribution<std::uint32_t> small(24, 600);
    std::uniform_int_distribution<std::uint32_t> medium(600, 6000);
    std::uniform_int_distribution<std::uint32_t> large(6000, 40000);
    std::uniform_int_distribution<int> pick(0, 99);
    const dattest::Bytes source = dattest::pattern(40000, 5);
    protocol::PatchRevision revision{wire.dat_file_type, wire.dat_file_id, kIteration, {}, {}};
    for (std::uint32_t n = 0; n < kRecords; ++n) {
      const int kind = pick(random);
      const std::uint32_t size = kind < 70   ? small(random)
                                 : kind < 97 ? medium(random)
                                             : large(random);
      // Text-like contents (a repeating run) that zlib shrinks, offset per record.
      dattest::Bytes bytes(size);
      for (std::uint32_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<std::uint8_t>(source[(at + n) % 97] ^ (at / 13));
      }
      const std::uint32_t id = kFirstId + n;
      file.records.push_back({id, kIteration, size, dat::overlay::record_hash(bytes)});
      revision.ids_to_download.push_back(id);
      messages.push_back(message(wire, id, bytes, n % 5 == 0));
      contents.push_back(std::move(bytes));
    }
    manifest = {"bench", 0, {std::move(file)}};
    begin = {0, {std::move(revision)}};
  }
  ~Patch() {
    std::error_code error;
    fs::remove_all(folder, error);
  }
  Patch(const Patch&) = delete;
  Patch& operator=(const Patch&) = delete;

  static protocol::DddData message(const data_sets::WireSlot& wire, std::uint32_t id,
                                   const dattest::Bytes& bytes, bool compress) {
    protocol::DddData out;
    out.dat_file_type = wire.dat_file_type;
    out.dat_file_id = wire.dat_file_id;
    out.resource_id = id;
    out.iteration = kIteration;
    out.version = 1;
    if (compress) {
      uLongf length = compressBound(static_cast<uLong>(bytes.size()));
      dattest::Bytes stream(length);
      if (compress2(stream.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()), 6) !=
          Z_OK) {
        std::abort();
      }
      stream.resize(length);
      const auto declared = static_cast<std::uint32_t>(bytes.size());
      for (int shift = 0; shift < 32; shift += 8) {
        out.data.push_back(static_cast<std::uint8_t>(declared >> shift));
      }
      out.data.insert(out.data.end(), stream.begin(), stream.end());
      out.compressed = 1;
    } else {
      out.data = bytes;
    }
    out.data_size = static_cast<std::uint32_t>(out.data.size() + 4);
    return out;
  }

  dat::RetailDatStore store() const {
    auto opened = dat::RetailDatStore::open_dir(data);
    if (!opened) {
      std::abort();
    }
    return std::move(*opened);
  }

  // An empty overlay folder of the name, made afresh on disk or in memory.
  dat::OverlayDir fresh(const std::string& name, bool in_memory) const {
    const fs::path path = folder / name;
    std::error_code error;
    fs::remove_all(path, error);
    auto dir = in_memory ? dat::OverlayDir::in_folder(std::make_shared<MemoryFolder>(path))
                         : dat::OverlayDir::at(path);
    if (!dir) {
      std::abort();
    }
    return std::move(*dir);
  }
};

Patch& patch() {
  static Patch instance;
  return instance;
}

void BM_PatcherOnData(benchmark::State& state, bool in_memory) {
  Patch& p = patch();
  const dat::RetailDatStore store = p.store();
  std::uint64_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dat::OverlayDir folder = p.fresh("patched", in_memory);
    state.ResumeTiming();
    data_sets::DddPatcher patcher(data_sets::OverlayTarget::make(std::move(folder), store, "bench"),
                                  [] { return std::int64_t{kDate}; });
    patcher.on_manifest(p.manifest);
    patcher.on_begin(p.begin);
    for (const protocol::DddData& message : p.messages) {
      auto result = patcher.on_data(message);
      if (!std::holds_alternative<data_sets::outcome::Applied>(result.outcome)) {
        state.SkipWithError("a record was not applied");
        return;
      }
    }
    const data_sets::EndSummary summary = patcher.on_end();
    if (summary.applied != kRecords || summary.pending != 0 || patcher.refusal()) {
      state.SkipWithError("the patch did not complete");
      return;
    }
    records += kRecords;
  }
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_PatcherOnData, on_disk, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PatcherOnData, in_memory, true)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same contents put straight into an overlay writer: the floor the patcher is compared
// with.
void BM_OverlayWriterPut(benchmark::State& state, bool in_memory) {
  Patch& p = patch();
  const dat::RetailDatStore store = p.store();
  const dat::SharedDat portal = store.target_file(data_sets::Slot::Portal);
  std::uint64_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dat::OverlayDir folder = p.fresh("written", in_memory);
    state.ResumeTiming();
    auto writer =
        folder.writer(data_sets::Slot::Portal, portal->base(), "client_portal.dat", "bench", kDate);
    if (!writer) {
      state.SkipWithError("the overlay writer did not open");
      return;
    }
    for (std::uint32_t n = 0; n < kRecords; ++n) {
      auto put = writer->put(DataId{kFirstId + n}, p.contents[n], 1, kIteration, kDate);
      if (!put) {
        state.SkipWithError("a record was not put");
        return;
      }
    }
    if (!writer->add_iteration(kIteration, kDate) || !writer->flush(kDate)) {
      state.SkipWithError("the overlay was not flushed");
      return;
    }
    records += kRecords;
  }
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_OverlayWriterPut, on_disk, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_OverlayWriterPut, in_memory, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
