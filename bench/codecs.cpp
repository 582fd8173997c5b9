// Picture codec speed in megapixels per second, each next to libsquish measured in the same
// run: DXT1 and DXT5 decoding, and the BC1 reference encoder against libsquish's encoders,
// with the quality of each (PSNR of the decoded colours against the source, in dB) as a
// counter. The pictures are made here: a smooth photograph-like picture and one of hard
// edges and flat areas.

#include <ostrel/codecs/d3dx_bc.hpp>
#include <ostrel/codecs/dxt.hpp>

#include <benchmark/benchmark.h>
#include <squish.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using ostrel::codecs::PixelFormatId;
namespace d3dx_bc = ostrel::codecs::d3dx_bc;
namespace dxt = ostrel::codecs::dxt;

constexpr int kSide = 512;

enum class Scene { Smooth, Edges };

// RGBA pixels, kSide x kSide.
std::vector<std::uint8_t> make_picture(Scene scene) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4);
  std::mt19937 random(scene == Scene::Smooth ? 1 : 2);
  std::uniform_int_distribution<int> noise(-6, 6);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * kSide + x) * 4;
      double r = 0;
      double g = 0;
      double b = 0;
      double a = 255;
      if (scene == Scene::Smooth) {
        r = 128 + 100 * std::sin(x * 0.021) * std::cos(y * 0.013);
        g = 128 + 90 * std::sin((x + y) * 0.011);
        b = 100 + 80 * std::cos(x * 0.007 - y * 0.017);
        a = 128 + 127 * std::sin(x * 0.005 + y * 0.009);
        r += noise(random);
        g += noise(random);
        b += noise(random);
      } else {
        const bool square = ((x / 24) + (y / 40)) % 2 == 0;
        const bool ring =
            std::hypot(x - 256.0, y - 256.0) < 150.0 && std::hypot(x - 256.0, y - 256.0) > 110.0;
        r = square ? 230 : 20;
        g = ring ? 200 : 60;
        b = (x * 255) / kSide;
        a = ring ? 255 : (square ? 0 : 180);
      }
      const auto clamp = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
      };
      p[0] = clamp(r);
      p[1] = clamp(g);
      p[2] = clamp(b);
      p[3] = clamp(a);
    }
  }
  return rgba;
}

const std::vector<std::uint8_t>& picture(Scene scene) {
  static const std::vector<std::uint8_t> smooth = make_picture(Scene::Smooth);
  static const std::vector<std::uint8_t> edges = make_picture(Scene::Edges);
  return scene == Scene::Smooth ? smooth : edges;
}

std::vector<std::uint8_t> squish_blocks(Scene scene, int flags) {
  const int size = squish::GetStorageRequirements(kSide, kSide, flags);
  std::vector<std::uint8_t> blocks(static_cast<std::size_t>(size));
  squish::CompressImage(picture(scene).data(), kSide, kSide, blocks.data(), flags);
  return blocks;
}

void set_rate(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSide * kSide / 1e6, benchmark::Counter::kIsRate);
}

// PSNR over red, green and blue of BGRA `decoded` against RGBA `source`.
double psnr(const std::vector<std::uint8_t>& source, const std::vector<std::uint8_t>& bgra) {
  double squared = 0;
  const std::size_t n = source.size() / 4;
  for (std::size_t k = 0; k < n; ++k) {
    for (int c = 0; c < 3; ++c) {
      const double d = static_cast<double>(source[4 * k + c]) - bgra[4 * k + 2 - c];
      squared += d * d;
    }
  }
  const double mse = squared / (3.0 * static_cast<double>(n));
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

void decode_ours(benchmark::State& state, PixelFormatId format, int squish_flags, Scene scene) {
  const auto blocks = squish_blocks(scene, squish_flags);
  for (auto _ : state) {
    auto pixels = dxt::decode(format, blocks, kSide, kSide);
    benchmark::DoNotOptimize(pixels);
  }
  set_rate(state);
}

void decode_squish(benchmark::State& state, int squish_flags, Scene scene) {
  const auto blocks = squish_blocks(scene, squish_flags);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4);
  for (auto _ : state) {
    squish::DecompressImage(rgba.data(), kSide, kSide, blocks.data(), squish_flags);
    benchmark::DoNotOptimize(rgba.data());
    benchmark::ClobberMemory();
  }
  set_rate(state);
}

std::vector<std::uint8_t> encode_bc1_picture(const std::vector<std::uint8_t>& rgba) {
  constexpr int across = kSide / 4;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(across) * across * 8);
  for (int by = 0; by < across; ++by) {
    for (int bx = 0; bx < across; ++bx) {
      d3dx_bc::TexelBlock block{};
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          const std::uint8_t* p =
              rgba.data() + (static_cast<std::size_t>(4 * by + y) * kSide + 4 * bx + x) * 4;
          block[4 * y + x] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
        }
      }
      const auto bytes = d3dx_bc::encode_bc1(block);
      std::copy(bytes.begin(), bytes.end(),
                out.begin() + (static_cast<std::ptrdiff_t>(by) * across + bx) * 8);
    }
  }
  return out;
}

// Colour quality is measured on the opaque picture: BC1's one-bit alpha would otherwise
// turn transparent texels black and the score would measure the alpha, not the colours.
std::vector<std::uint8_t> opaque(Scene scene) {
  auto rgba = picture(scene);
  for (std::size_t k = 3; k < rgba.size(); k += 4) {
    rgba[k] = 255;
  }
  return rgba;
}

void encode_ours(benchmark::State& state, Scene scene) {
  const auto rgba = opaque(scene);
  std::vector<std::uint8_t> blocks;
  for (auto _ : state) {
    blocks = encode_bc1_picture(rgba);
    benchmark::DoNotOptimize(blocks.data());
  }
  set_rate(state);
  state.counters["psnr"] = psnr(rgba, *dxt::decode(PixelFormatId::Dxt1, blocks, kSide, kSide));
}

void encode_squish(benchmark::State& state, int fit, Scene scene) {
  const auto rgba = opaque(scene);
  const int flags = squish::kDxt1 | fit;
  std::vector<std::uint8_t> blocks(
      static_cast<std::size_t>(squish::GetStorageRequirements(kSide, kSide, flags)));
  for (auto _ : state) {
    squish::CompressImage(rgba.data(), kSide, kSide, blocks.data(), flags);
    benchmark::DoNotOptimize(blocks.data());
    benchmark::ClobberMemory();
  }
  set_rate(state);
  state.counters["psnr"] = psnr(rgba, *dxt::decode(PixelFormatId::Dxt1, blocks, kSide, kSide));
}

// The half-size mip step on the machine's threads (at most four).
void half_step_bc1(benchmark::State& state, Scene scene) {
  const auto blocks = encode_bc1_picture(opaque(scene));
  for (auto _ : state) {
    auto half = d3dx_bc::half_bc1(blocks, kSide, kSide);
    benchmark::DoNotOptimize(half);
  }
  set_rate(state);
}

}  // namespace

BENCHMARK_CAPTURE(decode_ours, dxt1_smooth, PixelFormatId::Dxt1, squish::kDxt1, Scene::Smooth);
BENCHMARK_CAPTURE(decode_squish, dxt1_smooth, squish::kDxt1, Scene::Smooth);
BENCHMARK_CAPTURE(decode_ours, dxt1_edges, PixelFormatId::Dxt1, squish::kDxt1, Scene::Edges);
BENCHMARK_CAPTURE(decode_squish, dxt1_edges, squish::kDxt1, Scene::Edges);
BENCHMARK_CAPTURE(decode_ours, dxt5_smooth, PixelFormatId::Dxt5, squish::kDxt5, Scene::Smooth);
BENCHMARK_CAPTURE(decode_squish, dxt5_smooth, squish::kDxt5, Scene::Smooth);
BENCHMARK_CAPTURE(decode_ours, dxt5_edges, PixelFormatId::Dxt5, squish::kDxt5, Scene::Edges);
BENCHMARK_CAPTURE(decode_squish, dxt5_edges, squish::kDxt5, Scene::Edges);
BENCHMARK_CAPTURE(encode_ours, bc1_smooth, Scene::Smooth)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_squish, bc1_range_fit_smooth, squish::kColourRangeFit, Scene::Smooth)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_squish, bc1_cluster_fit_smooth, squish::kColourClusterFit, Scene::Smooth)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_ours, bc1_edges, Scene::Edges)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_squish, bc1_range_fit_edges, squish::kColourRangeFit, Scene::Edges)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_squish, bc1_cluster_fit_edges, squish::kColourClusterFit, Scene::Edges)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(half_step_bc1, smooth, Scene::Smooth)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
