// The receive path of the packet layer: parse, check the keyed checksum against the window,
// reassemble multi-fragment messages. Measured in packets per second beside a plain copy of
// the same bytes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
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

void BM_ReceiveKeyedStream(benchmark::State& state) {
  const Stream& s = stream();
  std::size_t completed = 0;
  for (auto _ : state) {
    ReceiverData receiver(0x0B, 0x42, 1, kSeed, 1);
    Indicator indicator;
    for (const Bytes& d : s.datagrams) {
      auto parsed = ParsedPacket::parse(d);
      if (!parsed || !receiver.accept(*parsed)) {
        state.SkipWithError("a packet of the stream was refused");
        return;
      }
      completed += indicator
                       .check_in_packet(parsed->fragments, receiver.recipient,
                                        ostrel::primitives::LocalTime{0.0})
                       .size();
    }
  }
  benchmark::DoNotOptimize(completed);
  const auto packets = static_cast<double>(s.datagrams.size());
  state.counters["packets/s"] =
      benchmark::Counter(packets, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}
BENCHMARK(BM_ReceiveKeyedStream)->Unit(benchmark::kMicrosecond);

void BM_MemcpySameBytes(benchmark::State& state) {
  const Stream& s = stream();
  std::vector<std::uint8_t> sink(s.bytes);
  for (auto _ : state) {
    std::size_t at = 0;
    for (const Bytes& d : s.datagrams) {
      std::memcpy(sink.data() + at, d.data(), d.size());
      at += d.size();
    }
    benchmark::ClobberMemory();
  }
  const auto packets = static_cast<double>(s.datagrams.size());
  state.counters["packets/s"] =
      benchmark::Counter(packets, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
