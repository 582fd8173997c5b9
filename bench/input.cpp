// The key-map text of a large synthetic key map (30 input maps, 5,000 bindings) read and
// written, beside a plain byte scan of the same text that counts its brackets with memchr
// (the least a reader must cost); and events fired through 30 registered input maps.

#include <ostrel/input/key_map.hpp>
#include <ostrel/input/keymap_text.hpp>
#include <ostrel/input/manager.hpp>

#include <cstdint>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

namespace {

using namespace ostrel::input;

constexpr std::uint32_t kMaps = 30;
constexpr std::uint32_t kBindings = 5000;

MasterInputMap large_map() {
  MasterInputMap map;
  map.devices = {{DeviceType::Keyboard, kGuidSysKeyboard}, {DeviceType::Mouse, kGuidSysMouse}};
  map.meta_keys = {{control::make(dik::kLeftShift, 0, 0), meta_flag(1)},
                   {control::make(dik::kLeftControl, 0, 0), meta_flag(2)},
                   {control::make(dik::kLeftAlt, 0, 0), meta_flag(3)}};
  map.meta_mask = meta_flag(1) | meta_flag(2) | meta_flag(3);
  std::uint32_t state = 12345;
  for (std::uint32_t i = 0; i < kBindings; ++i) {
    state = state * 1103515245U + 12345U;
    InputMap& input_map = map.create_input_map(i % kMaps < 17 ? i % kMaps : 0x10000000 + i % kMaps);
    const auto code = static_cast<std::uint16_t>(1 + (state >> 8) % 0xED);
    const std::uint32_t meta = (state >> 20) % 4 == 0 ? 0 : meta_flag(1 + (state >> 22) % 3);
    const std::uint32_t act = (state >> 24) % 3 == 0 ? activation::kDown : activation::kClick;
    input_map.bindings.push_back(
        Binding{ControlChord{control::make(code, 0, (state >> 16) % 5 == 0 ? 1 : 0), meta, act},
                1 + (state >> 4) % 400});
  }
  return map;
}

const std::string& large_text() {
  static const std::string text = large_map().to_keymap_text();
  return text;
}

void BM_KeymapTextBracketScan(benchmark::State& state) {
  const std::string& text = large_text();
  for (auto _ : state) {
    std::size_t brackets = 0;
    for (char bracket : {'[', ']'}) {
      const char* at = text.data();
      const char* end = text.data() + text.size();
      while ((at = static_cast<const char*>(std::memchr(at, bracket, end - at))) != nullptr) {
        ++brackets;
        ++at;
      }
    }
    benchmark::DoNotOptimize(brackets);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_KeymapTextBracketScan);

void BM_KeymapTextRead(benchmark::State& state) {
  const std::string& text = large_text();
  for (auto _ : state) {
    auto map = MasterInputMap::from_keymap_text(text);
    if (!map) {
      state.SkipWithError(map.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(map->input_maps.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_KeymapTextRead);

void BM_KeymapTextWrite(benchmark::State& state) {
  const MasterInputMap map = large_map();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = map.to_keymap_text();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_KeymapTextWrite);

void BM_FireInputEvent(benchmark::State& state) {
  InputManager manager;
  manager.maps.master = large_map();
  for (std::uint32_t i = 0; i < kMaps; ++i) {
    manager.register_input_map(i < 17 ? i + 3 : 0x10000000 + i, static_cast<std::int32_t>(i), 1);
  }
  std::uint32_t time = 0;
  std::uint32_t code = 1;
  for (auto _ : state) {
    const ControlCode control = control::make(static_cast<std::uint16_t>(code), 0, 0);
    benchmark::DoNotOptimize(manager.fire_input_event(control, 0, 0x80, time));
    benchmark::DoNotOptimize(manager.fire_input_event(control, 0, 0, time + 30));
    manager.out.events.clear();
    time += 700;
    code = code % 0xED + 1;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2));
}
BENCHMARK(BM_FireInputEvent);

}  // namespace

BENCHMARK_MAIN();
