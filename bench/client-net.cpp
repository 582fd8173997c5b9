// The session's bounded tables under the stream a broken or hostile server can send: game
// events and object messages for objects that never arrive, so that the bounds push the
// oldest out on every arrival, and the deletion of objects while their events wait. Each
// runs a stream of N messages from empty and reports the cost per message beside a plain
// std::map insert of N keys measured in the same run; the cost per message stays flat as N
// grows from 256 to 65,536.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

#include <ostrel/client-net/ui_ordering.hpp>
#include <ostrel/client-net/world_objects.hpp>

namespace {

using namespace ostrel::client_net;
using ostrel::primitives::NetQueue;

constexpr std::uint32_t kFirstObject = 0x50000001;
constexpr std::uint32_t kEventType = 0x02BB;

void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

// A 0xF7B0 game event for an object with a stamp and a short body.
IncomingMessage game_event(std::uint32_t object, std::uint32_t stamp) {
  IncomingMessage message;
  message.opcode = 0xF7B0;
  message.queue = NetQueue::UiQueue;
  put_u32(message.body, object);
  put_u32(message.body, stamp);
  put_u32(message.body, kEventType);
  put_u32(message.body, stamp);
  return message;
}

// The messages of one stream, built once outside the timed loop.
std::vector<IncomingMessage> ui_stream(std::size_t count, bool one_object, bool descending) {
  std::vector<IncomingMessage> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto n = static_cast<std::uint32_t>(i);
    const std::uint32_t object = one_object ? kFirstObject : kFirstObject + n;
    const std::uint32_t stamp = descending ? static_cast<std::uint32_t>(count) + 2 - n : n + 2;
    out.push_back(game_event(object, stamp));
  }
  return out;
}

void per_message(benchmark::State& state, std::size_t count) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

// The reference: a plain std::map insert of `count` object ids with a small value each.
void BM_MapInsert(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::map<ObjectId, Bytes> map;
    for (std::size_t i = 0; i < count; ++i) {
      map.emplace(ObjectId{kFirstObject + static_cast<std::uint32_t>(i)}, Bytes(16, 1));
    }
    benchmark::DoNotOptimize(map);
  }
  per_message(state, count);
}

void run_ui(benchmark::State& state, const std::vector<IncomingMessage>& stream,
            std::uint32_t global_gap) {
  const auto nobody = [](ObjectId) { return false; };
  for (auto _ : state) {
    UiOrdering ordering;
    if (global_gap != 0) {
      ordering.route_one(game_event(0, 1), nobody, ServerTime{0});
    }
    for (const IncomingMessage& message : stream) {
      auto routed = ordering.route_one(message, nobody, ServerTime{0});
      benchmark::DoNotOptimize(routed);
    }
    benchmark::DoNotOptimize(ordering);
  }
  per_message(state, stream.size());
}

// One event each for N objects that never arrive: past the total bound every arrival
// pushes out the oldest held event of some other window.
void BM_UiEventsForMissingObjects(benchmark::State& state) {
  run_ui(state, ui_stream(static_cast<std::size_t>(state.range(0)), false, false), 0);
}

// N events for one missing object, in stamp order: the window's bound pushes out its oldest.
void BM_UiEventsForOneMissingObject(benchmark::State& state) {
  run_ui(state, ui_stream(static_cast<std::size_t>(state.range(0)), true, false), 0);
}

// The same in falling stamp order, so that every event goes in at the head.
void BM_UiEventsForOneMissingObjectBackwards(benchmark::State& state) {
  run_ui(state, ui_stream(static_cast<std::size_t>(state.range(0)), true, true), 0);
}

// Global events behind a stamp that never comes.
void BM_UiGlobalEventsBehindAGap(benchmark::State& state) {
  std::vector<IncomingMessage> stream;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    stream.push_back(game_event(0, static_cast<std::uint32_t>(i) + 3));
  }
  run_ui(state, stream, 1);
}

// N objects each holding an event (under a total bound of N) deleted one by one.
void BM_UiForgetObjects(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto stream = ui_stream(count, false, false);
  const auto nobody = [](ObjectId) { return false; };
  for (auto _ : state) {
    state.PauseTiming();
    UiOrdering ordering(UiHoldLimits{256, count});
    for (const IncomingMessage& message : stream) {
      ordering.route_one(message, nobody, ServerTime{0});
    }
    state.ResumeTiming();
    for (std::size_t i = 0; i < count; ++i) {
      ordering.forget_object(ObjectId{kFirstObject + static_cast<std::uint32_t>(i)});
    }
    benchmark::DoNotOptimize(ordering);
  }
  per_message(state, count);
}

void run_park(benchmark::State& state, bool one_object) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<Bytes> blobs;
  for (std::size_t i = 0; i < count; ++i) {
    Bytes blob;
    put_u32(blob, 0xF74B);
    put_u32(blob, kFirstObject + static_cast<std::uint32_t>(i));
    put_u32(blob, 0);
    blobs.push_back(blob);
  }
  for (auto _ : state) {
    ParkedBlobs parked;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t object =
          one_object ? kFirstObject : kFirstObject + static_cast<std::uint32_t>(i);
      parked.park(ObjectId{object}, blobs[i]);
    }
    benchmark::DoNotOptimize(parked.take_evicted());
    benchmark::DoNotOptimize(parked);
  }
  per_message(state, count);
}

// Object messages parked for N objects that never arrive, past the total bound.
void BM_ParkForMissingObjects(benchmark::State& state) {
  run_park(state, false);
}

// Object messages parked for one object, past its bound.
void BM_ParkForOneMissingObject(benchmark::State& state) {
  run_park(state, true);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(4)->Range(256, 65536);
}

BENCHMARK(BM_MapInsert)->Apply(sizes);
BENCHMARK(BM_UiEventsForMissingObjects)->Apply(sizes);
BENCHMARK(BM_UiEventsForOneMissingObject)->Apply(sizes);
BENCHMARK(BM_UiEventsForOneMissingObjectBackwards)->Apply(sizes);
BENCHMARK(BM_UiGlobalEventsBehindAGap)->Apply(sizes);
BENCHMARK(BM_UiForgetObjects)->Apply(sizes);
BENCHMARK(BM_ParkForMissingObjects)->Apply(sizes);
BENCHMARK(BM_ParkForOneMissingObject)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
