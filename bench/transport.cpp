// The receive path of the packet layer: parse in place, check the keyed checksum against the
// window, reassemble multi-fragment messages. Measured in packets per second beside a plain
// copy of the same bytes: a stream of mixed messages, and 1 MiB of messages of each size from
// one fragment to a single 1 MiB message.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include <ostrel/transport/flow.hpp>
#include <ostrel/transport/indicator.hpp>
#include <ostrel/transport/receiver.hpp>

namespace {

using namespace ostrel::transport;

constexpr std::uint32_t kSeed = 0x5151AAAA;

struct Stream {
  std::vector<Bytes> datagrams;
  std::size_t bytes = 0;
  std::size_t messages = 0;
};

// Messages of 1 to 10 fragments, sent a few at a time so packets mix fragments of several.
const Stream& stream() {
  static const Stream s = [] {
    Stream out;
    FlowQueue flow(0x0B, 1);
    CryptoSystem keys(kSeed);
    std::uint32_t sequence = 1;
    for (int tick = 0; tick < 200; ++tick) {
      for (int i = 0; i < 4; ++i) {
        const std::size_t size = 100 + static_cast<std::size_t>((tick * 7 + i * 1931) % 4400);
        Bytes message(size, static_cast<std::uint8_t>(tick + i));
        flow.enqueue_blob(NetBlob::outgoing(0x0300000000000000ull | sequence, 9, message));
        ++sequence;
        ++out.messages;
      }
      for (auto& d : flow.transmit_new_packets(keys, ostrel::primitives::LocalTime{tick * 0.05})) {
        out.bytes += d.size();
        out.datagrams.push_back(std::move(d));
      }
    }
    return out;
  }();
  return s;
}

// Receives the whole stream on a fresh connection; the number of messages completed.
std::size_t receive(const Stream& s, benchmark::State& state) {
  ReceiverData receiver(0x0B, 0x42, 1, kSeed, 1);
  Indicator indicator;
  std::vector<CompletedBlob> done;
  std::size_t completed = 0;
  for (const Bytes& d : s.datagrams) {
    auto parsed = PacketView::parse(d);
    if (!parsed || !receiver.accept(*parsed)) {
      state.SkipWithError("a packet of the stream was refused");
      return completed;
    }
    done.clear();
    indicator.check_in_packet(parsed->fragments, receiver.recipient,
                              ostrel::primitives::LocalTime{0.0}, done);
    for (const CompletedBlob& blob : done) {
      completed += blob.payload.empty() ? 0 : 1;
    }
  }
  return completed;
}

void count_packets(benchmark::State& state, const Stream& s) {
  const auto packets = static_cast<double>(s.datagrams.size());
  state.counters["packets/s"] =
      benchmark::Counter(packets, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}

void copy_all(benchmark::State& state, const Stream& s) {
  std::vector<std::uint8_t> sink(s.bytes);
  for (auto _ : state) {
    std::size_t at = 0;
    for (const Bytes& d : s.datagrams) {
      std::memcpy(sink.data() + at, d.data(), d.size());
      at += d.size();
    }
    benchmark::ClobberMemory();
  }
  count_packets(state, s);
}

void receive_all(benchmark::State& state, const Stream& s) {
  std::size_t completed = 0;
  for (auto _ : state) {
    completed += receive(s, state);
  }
  benchmark::DoNotOptimize(completed);
  if (completed != s.messages * state.iterations()) {
    state.SkipWithError("a message of the stream did not complete");
  }
  count_packets(state, s);
}

void BM_ReceiveKeyedStream(benchmark::State& state) {
  receive_all(state, stream());
}
BENCHMARK(BM_ReceiveKeyedStream)->Unit(benchmark::kMicrosecond);

void BM_MemcpySameBytes(benchmark::State& state) {
  copy_all(state, stream());
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

constexpr std::size_t kMegabyte = 1 << 20;

// 1 MiB of messages of `fragments` full fragments each (the last message takes the rest).
const Stream& megabyte_of(std::size_t fragments) {
  static std::map<std::size_t, Stream> made;
  auto [it, fresh] = made.try_emplace(fragments);
  if (!fresh) {
    return it->second;
  }
  Stream& out = it->second;
  FlowQueue flow(0x0B, 1);
  CryptoSystem keys(kSeed);
  std::uint32_t sequence = 1;
  const std::size_t size = fragments * kMaxFragmentData;
  for (std::size_t sent = 0; sent < kMegabyte; sent += size, ++sequence) {
    Bytes message(std::min(size, kMegabyte - sent), static_cast<std::uint8_t>(sequence));
    flow.enqueue_blob(NetBlob::outgoing(0x0300000000000000ull | sequence, 9, message));
    ++out.messages;
  }
  for (auto& d : flow.transmit_new_packets(keys, ostrel::primitives::LocalTime{0.0})) {
    out.bytes += d.size();
    out.datagrams.push_back(std::move(d));
  }
  return out;
}

void BM_ReceiveMegabyte(benchmark::State& state) {
  receive_all(state, megabyte_of(static_cast<std::size_t>(state.range(0))));
}

void BM_MemcpyMegabyte(benchmark::State& state) {
  copy_all(state, megabyte_of(static_cast<std::size_t>(state.range(0))));
}

// Fragments per message: one, a few, many, and the whole megabyte as one message.
constexpr std::int64_t kWholeMegabyte = (kMegabyte + kMaxFragmentData - 1) / kMaxFragmentData;
BENCHMARK(BM_ReceiveMegabyte)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Arg(64)
    ->Arg(kWholeMegabyte)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyMegabyte)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Arg(64)
    ->Arg(kWholeMegabyte)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
