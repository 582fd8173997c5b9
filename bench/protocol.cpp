// Speed of the message archive against memcpy of the same bytes, measured in the same run
// so that the ratio holds on a noisy machine. Reading fixed-size fields should stay within
// 4x of memcpy's time (see the ratio counter of FixedU32ReadVersusMemcpy).

#include <ostrel/primitives/thread.hpp>
#include <ostrel/protocol/actions.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/opcodes.hpp>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <array>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace ostrel::protocol;

constexpr std::size_t kBufferSize = std::size_t{1} << 20;

// 1 MiB of u32 fields.
Bytes fixed_buffer() {
  Writer writer(4);
  for (std::uint32_t i = 0; writer.size() < kBufferSize; ++i) {
    writer.u32(i * 2654435761u);
  }
  return std::move(writer).finish();
}

// One typical record: a u32, a compressed count, a name and a short list of ids.
struct Record {
  std::uint32_t id;
  std::uint32_t amount;
  std::string name;
  std::vector<std::uint32_t> items;
};

std::vector<Record> typical_records() {
  std::vector<Record> records;
  std::size_t size = 0;
  for (std::uint32_t i = 0; size < kBufferSize; ++i) {
    Record record{.id = 0x50000000u + i,
                  .amount = (i * 37) % 0x5000,
                  .name = "Pyreal Mote " + std::to_string(i % 1000),
                  .items = {i, i + 1, i + 2, i * 3}};
    size += 4 + (record.amount < 0x80 ? 1 : 2) + 2 + record.name.size() + 3 + 4 + 16;
    records.push_back(std::move(record));
  }
  return records;
}

// The benchmark's records are all in range, so a refused field is a broken benchmark.
void write_records(Writer& writer, const std::vector<Record>& records) {
  for (const Record& record : records) {
    writer.u32(record.id);
    if (!writer.compressed_u32(record.amount) || !writer.pstring(record.name) ||
        !writer.packed_list(record.items, [](Writer& w, std::uint32_t v) { w.u32(v); })) {
      ostrel::primitives::thread::invariant_failed("a benchmark record could not be written");
    }
  }
}

Bytes typical_buffer() {
  Writer writer(4);
  write_records(writer, typical_records());
  return std::move(writer).finish();
}

void Memcpy(benchmark::State& state) {
  const Bytes source = typical_buffer();
  Bytes target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(Memcpy);

void ReadFixedU32(benchmark::State& state) {
  const Bytes source = fixed_buffer();
  for (auto _ : state) {
    Reader reader(source, 4);
    std::uint32_t sum = 0;
    while (auto value = reader.u32()) {
      sum += *value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(ReadFixedU32);

// The typical records read field by field, as the message codecs read them, each record's
// list through `list`; a buffer that does not read back fails the benchmark.
template <class List>
std::size_t read_typical(benchmark::State& state, const Bytes& source, List&& list) {
  Reader reader(source, 4);
  std::size_t total = 0;
  while (!reader.at_end()) {
    auto id = reader.u32();
    auto amount = reader.compressed_u32();
    auto name = reader.pstring();
    auto items = list(reader);
    if (!id || !amount || !name || !items) {
      state.SkipWithError("the typical buffer did not read back");
      break;
    }
    total += *id + *amount + name->size() + items->size();
  }
  return total;
}

auto packed_u32s(Reader& reader) {
  return reader.packed_list([](Reader& r) { return r.u32(); });
}

void ReadTypicalFields(benchmark::State& state) {
  const Bytes source = typical_buffer();
  for (auto _ : state) {
    benchmark::DoNotOptimize(read_typical(state, source, packed_u32s));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(ReadTypicalFields);

void WriteFixedU32(benchmark::State& state) {
  for (auto _ : state) {
    Writer writer(4);
    for (std::uint32_t i = 0; i < kBufferSize / 4; ++i) {
      writer.u32(i);
    }
    benchmark::DoNotOptimize(writer.buf().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}
BENCHMARK(WriteFixedU32);

void WriteTypicalFields(benchmark::State& state) {
  const std::vector<Record> records = typical_records();
  std::size_t size = 0;
  for (auto _ : state) {
    Writer writer(4);
    write_records(writer, records);
    size = writer.size();
    benchmark::DoNotOptimize(writer.buf().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(WriteTypicalFields);

// Times memcpy and the fixed-field read of the same 1 MiB one after the other in every
// iteration and reports their ratio.
void FixedU32ReadVersusMemcpy(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Bytes source = fixed_buffer();
  Bytes target(source.size());
  Clock::duration copy_time{};
  Clock::duration read_time{};
  for (auto _ : state) {
    const auto start = Clock::now();
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
    const auto copied = Clock::now();
    Reader reader(source, 4);
    std::uint32_t sum = 0;
    while (auto value = reader.u32()) {
      sum += *value;
    }
    benchmark::DoNotOptimize(sum);
    const auto read = Clock::now();
    copy_time += copied - start;
    read_time += read - copied;
  }
  state.counters["memcpy_us"] =
      benchmark::Counter(std::chrono::duration<double, std::micro>(copy_time).count() /
                         static_cast<double>(state.iterations()));
  state.counters["read_us"] =
      benchmark::Counter(std::chrono::duration<double, std::micro>(read_time).count() /
                         static_cast<double>(state.iterations()));
  state.counters["ratio_to_memcpy"] = benchmark::Counter(static_cast<double>(read_time.count()) /
                                                         static_cast<double>(copy_time.count()));
}
BENCHMARK(FixedU32ReadVersusMemcpy);

// The processor time this thread has used, which a loaded machine's other work leaves out.
std::chrono::nanoseconds thread_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Times memcpy of `source` and `read(source)` one after the other in every iteration, in
// processor time, and reports their ratio. A short source is copied and read many times per
// iteration, so that each timed stretch covers 1 MiB and the clock's own cost stays out of
// the ratio.
template <class Read>
void versus_memcpy(benchmark::State& state, const Bytes& source, Read&& read) {
  const std::size_t repeats = std::max<std::size_t>(1, kBufferSize / source.size());
  Bytes target(source.size());
  std::chrono::nanoseconds copy_time{};
  std::chrono::nanoseconds read_time{};
  for (auto _ : state) {
    const auto start = thread_time();
    for (std::size_t i = 0; i < repeats; ++i) {
      std::memcpy(target.data(), source.data(), source.size());
      benchmark::DoNotOptimize(target.data());
      benchmark::ClobberMemory();
    }
    const auto copied = thread_time();
    for (std::size_t i = 0; i < repeats; ++i) {
      benchmark::DoNotOptimize(read(source));
    }
    const auto read_done = thread_time();
    copy_time += copied - start;
    read_time += read_done - copied;
  }
  state.counters["ratio_to_memcpy"] = benchmark::Counter(static_cast<double>(read_time.count()) /
                                                         static_cast<double>(copy_time.count()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * repeats * source.size()));
}

// The typical records read field by field, as the message codecs read them.
void TypicalRecordsVersusMemcpy(benchmark::State& state) {
  versus_memcpy(state, typical_buffer(),
                [&state](const Bytes& source) { return read_typical(state, source, packed_u32s); });
}
BENCHMARK(TypicalRecordsVersusMemcpy);

// The same with the list of numbers read in one run.
void TypicalRecordsBulkListsVersusMemcpy(benchmark::State& state) {
  versus_memcpy(state, typical_buffer(), [&state](const Bytes& source) {
    return read_typical(state, source,
                        [](Reader& reader) { return reader.packed_fixed_list<std::uint32_t>(); });
  });
}
BENCHMARK(TypicalRecordsBulkListsVersusMemcpy);

// The typical records read into one record's storage, reused from record to record as a
// reader of a long stream keeps it, each list through `list(reader, items)`.
template <class List>
std::size_t read_typical_into(benchmark::State& state, const Bytes& source, List&& list) {
  Reader reader(source, 4);
  std::size_t total = 0;
  std::string name;
  std::vector<std::uint32_t> items;
  while (!reader.at_end()) {
    auto id = reader.u32();
    auto amount = reader.compressed_u32();
    const bool read = id && amount && reader.pstring_into(name) && list(reader, items);
    if (!read) {
      state.SkipWithError("the typical buffer did not read back");
      break;
    }
    total += *id + *amount + name.size() + items.size();
  }
  return total;
}

void TypicalRecordsReusedStorageVersusMemcpy(benchmark::State& state) {
  versus_memcpy(state, typical_buffer(), [&state](const Bytes& source) {
    return read_typical_into(state, source, [](Reader& reader, std::vector<std::uint32_t>& items) {
      return reader.packed_list_into(items, [](Reader& r) { return r.u32(); }).has_value();
    });
  });
}
BENCHMARK(TypicalRecordsReusedStorageVersusMemcpy);

// The same with the list of numbers read in one run.
void TypicalRecordsReusedBulkListsVersusMemcpy(benchmark::State& state) {
  versus_memcpy(state, typical_buffer(), [&state](const Bytes& source) {
    return read_typical_into(state, source, [](Reader& reader, std::vector<std::uint32_t>& items) {
      return reader.packed_fixed_list_into(items).has_value();
    });
  });
}
BENCHMARK(TypicalRecordsReusedBulkListsVersusMemcpy);

Bytes u32_run(std::size_t bytes) {
  Writer writer(4);
  for (std::uint32_t i = 0; writer.size() < bytes; ++i) {
    writer.u32(i * 2654435761u);
  }
  return std::move(writer).finish();
}

// A run of u32 fields, 256 B to 64 KiB, read one field at a time.
void U32RunVersusMemcpy(benchmark::State& state) {
  versus_memcpy(state, u32_run(static_cast<std::size_t>(state.range(0))), [](const Bytes& source) {
    Reader reader(source, 4);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < source.size() / 4; ++i) {
      auto value = reader.u32();
      if (!value) {
        break;
      }
      sum += *value;
    }
    return sum;
  });
}
BENCHMARK(U32RunVersusMemcpy)->RangeMultiplier(4)->Range(256, 65536);

// The same run read into an array at once.
void U32ArrayVersusMemcpy(benchmark::State& state) {
  const Bytes source = u32_run(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint32_t> values(source.size() / 4);
  versus_memcpy(state, source, [&values](const Bytes& bytes) {
    Reader reader(bytes, 4);
    const bool read = reader.fixed_run(std::span<std::uint32_t>(values)).has_value();
    benchmark::ClobberMemory();
    return read;
  });
}
BENCHMARK(U32ArrayVersusMemcpy)->RangeMultiplier(4)->Range(256, 65536);

// Opcode lookup and game-action packing, each beside a reference measured in the same run.
// Every code of the table, then as many codes it lacks, so both answers are timed.
std::vector<std::uint32_t> lookup_codes() {
  std::vector<std::uint32_t> codes;
  for (const OpcodeInfo& row : OPCODES) {
    codes.push_back(row.opcode);
    codes.push_back(row.opcode + 0x10000);
  }
  return codes;
}

void BM_OpcodeInfoEveryCode(benchmark::State& state) {
  const std::vector<std::uint32_t> codes = lookup_codes();
  for (auto _ : state) {
    for (std::uint32_t code : codes) {
      benchmark::DoNotOptimize(Opcode(code).info());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(codes.size()));
}
BENCHMARK(BM_OpcodeInfoEveryCode);

// Reference: std::lower_bound over a plain sorted array of the bare codes.
void BM_LowerBoundPlainCodes(benchmark::State& state) {
  const std::vector<std::uint32_t> codes = lookup_codes();
  std::array<std::uint32_t, kOpcodeCount> plain{};
  std::transform(OPCODES.begin(), OPCODES.end(), plain.begin(),
                 [](const OpcodeInfo& row) { return row.opcode; });
  for (auto _ : state) {
    for (std::uint32_t code : codes) {
      auto it = std::lower_bound(plain.begin(), plain.end(), code);
      benchmark::DoNotOptimize(it != plain.end() && *it == code);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(codes.size()));
}
BENCHMARK(BM_LowerBoundPlainCodes);

// A typical small action: three numbers.
struct UseWithTarget {
  static constexpr std::uint32_t OPCODE = 0x0035;
  std::uint32_t object = 0x50000001;
  std::uint32_t target = 0x50000002;
  std::uint32_t flags = 0;

  static Result<UseWithTarget> read(Reader& reader) {
    UseWithTarget record;
    for (std::uint32_t* field : {&record.object, &record.target, &record.flags}) {
      auto value = reader.u32();
      if (!value) {
        return std::unexpected(value.error());
      }
      *field = *value;
    }
    return record;
  }
  void write(Writer& writer) const {
    writer.u32(object);
    writer.u32(target);
    writer.u32(flags);
  }
};
void write_form(std::string& out, const UseWithTarget&) {
  out += "UseWithTarget";
}

void BM_PackAction(benchmark::State& state) {
  const UseWithTarget record;
  std::uint32_t sequence = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pack_action(++sequence, record));
  }
}
BENCHMARK(BM_PackAction);

void BM_UnpackAndReadAction(benchmark::State& state) {
  const Bytes packed = *pack_action(1, UseWithTarget{});
  for (auto _ : state) {
    auto unpacked = unpack_action(packed);
    benchmark::DoNotOptimize(read_body<UseWithTarget>(unpacked->body));
  }
}
BENCHMARK(BM_UnpackAndReadAction);

// Reference: building the same 24 bytes with memcpy into a fresh vector.
void BM_MemcpyActionBytes(benchmark::State& state) {
  const Bytes packed = *pack_action(1, UseWithTarget{});
  for (auto _ : state) {
    Bytes copy(packed.size());
    std::memcpy(copy.data(), packed.data(), packed.size());
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_MemcpyActionBytes);

}  // namespace

BENCHMARK_MAIN();
