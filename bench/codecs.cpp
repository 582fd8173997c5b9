// Picture codec speed. Rates are in megapixels per second ("Mpx", shown per second); each
// block-codec run also reports the PSNR of its round trip on the same picture ("psnr_db", over the
// channels the format keeps). The memcpy of the picture's RGBA bytes is the reference for the
// machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <ostrel/codecs/block_bc.hpp>

namespace {

using ostrel::codecs::BlockFormat;
namespace block_codec = ostrel::codecs::block_codec;

constexpr std::uint32_t kSide = 512;

struct Picture {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint8_t> rgba;
};

std::uint8_t clamp_byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

// 0: smooth colour ramps with a soft alpha; 1: ramps with grain, hard-edged shapes and a
// cut-out alpha, closer to painted game art.
std::array<Picture, 2> make_pictures() {
  Picture smooth{kSide, kSide, std::vector<std::uint8_t>(std::size_t{kSide} * kSide * 4)};
  Picture detailed = smooth;
  std::mt19937 random(5);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const std::size_t at = (std::size_t{y} * kSide + x) * 4;
      const double u = x / double(kSide);
      const double v = y / double(kSide);
      const std::uint8_t base[4] = {clamp_byte(255 * u), clamp_byte(255 * v),
                                    clamp_byte(128 + 120 * std::sin(9 * (u + v))),
                                    clamp_byte(255 * (1 - 0.5 * u * v))};
      std::copy(base, base + 4, smooth.rgba.begin() + static_cast<std::ptrdiff_t>(at));
      const bool inside = std::hypot(u - 0.5, v - 0.5) < 0.3 || ((x / 24 + y / 24) % 5 == 0);
      for (int c = 0; c < 3; ++c) {
        const double grain = static_cast<double>(random() % 25) - 12.0;
        const double value = inside ? 255.0 - base[c] : base[c];
        detailed.rgba[at + c] = clamp_byte(value + grain);
      }
      detailed.rgba[at + 3] = ((x / 16) % 7 == 3) ? 0 : 255;
    }
  }
  return {smooth, detailed};
}

const Picture& picture(int kind) {
  static const std::array<Picture, 2> pictures = make_pictures();
  return pictures[static_cast<std::size_t>(kind)];
}

double psnr(const std::vector<std::uint8_t>& original, const std::vector<std::uint8_t>& decoded,
            int channels) {
  double total = 0.0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < original.size(); i += 4) {
    for (int c = 0; c < channels; ++c) {
      const double d = double(original[i + c]) - decoded[i + c];
      total += d * d;
      ++count;
    }
  }
  if (total == 0.0) {
    return std::numeric_limits<double>::infinity();
  }
  return 10.0 * std::log10(255.0 * 255.0 / (total / double(count)));
}

int kept_channels(BlockFormat format) {
  switch (format) {
    case BlockFormat::Bc4:
      return 1;
    case BlockFormat::Bc5:
      return 2;
    case BlockFormat::Bc7:
      return 4;
  }
  return 4;
}

void set_rate(benchmark::State& state, const Picture& p) {
  const double megapixels = double(p.width) * p.height / 1e6;
  state.counters["Mpx"] =
      benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void set_psnr(benchmark::State& state, BlockFormat format, const Picture& p) {
  const auto blocks = block_codec::encode(format, p.width, p.height, p.rgba);
  const auto decoded = block_codec::decode(format, p.width, p.height, *blocks);
  state.counters["psnr_db"] = psnr(p.rgba, *decoded, kept_channels(format));
}

void reference_memcpy(benchmark::State& state) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> copy(p.rgba.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), p.rgba.data(), p.rgba.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, p);
}

template <BlockFormat Format>
void encode(benchmark::State& state) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto blocks = block_codec::encode(Format, p.width, p.height, p.rgba);
    benchmark::DoNotOptimize(blocks);
  }
  set_rate(state, p);
  set_psnr(state, Format, p);
}

// Encoding on the calling thread alone, to compare with the threaded split above.
template <BlockFormat Format>
void encode_one_thread(benchmark::State& state) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto blocks = block_codec::encode_with_processors(Format, p.width, p.height, p.rgba, 1);
    benchmark::DoNotOptimize(blocks);
  }
  set_rate(state, p);
}

template <BlockFormat Format>
void decode(benchmark::State& state) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  const auto blocks = block_codec::encode(Format, p.width, p.height, p.rgba);
  for (auto _ : state) {
    auto pixels = block_codec::decode(Format, p.width, p.height, *blocks);
    benchmark::DoNotOptimize(pixels);
  }
  set_rate(state, p);
  set_psnr(state, Format, p);
}

// Argument 0 is the smooth picture, 1 the detailed one.
BENCHMARK(reference_memcpy)->Arg(0)->Arg(1);
BENCHMARK(encode<BlockFormat::Bc7>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(encode_one_thread<BlockFormat::Bc7>)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(decode<BlockFormat::Bc7>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(encode<BlockFormat::Bc4>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(encode<BlockFormat::Bc5>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decode<BlockFormat::Bc4>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(decode<BlockFormat::Bc5>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
