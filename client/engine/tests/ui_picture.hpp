#pragma once

// What the interface picture tests share: textures the test fills, read back as floats, the
// sRGB transfer worked on the processor, quads in pixels, the committed pins and a fixture
// with an overlay.

#include "draw.hpp"
#include "engine_test.hpp"
#include "gpu_test.hpp"
#include "picture.hpp"

#include <ostrel/engine/render/frost.hpp>
#include <ostrel/engine/render/gpu.hpp>
#include <ostrel/engine/render/overlay.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::engine::testing {

using Rgba = std::array<float, 4>;

inline float srgb_encode(float c) {
  return c < 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
inline float srgb_decode(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// A colour as the overlay's vertices carry it, 0xAARRGGBB, and back as floats.
inline std::uint32_t packed(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}
inline Rgba unpacked(std::uint32_t c) {
  return {static_cast<float>((c >> 16) & 0xFF) / 255.0f,
          static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f,
          static_cast<float>(c >> 24) / 255.0f};
}

// An 8-bit value as a picture stores it.
inline float stored(float value) {
  return std::round(std::clamp(value, 0.0f, 1.0f) * 255.0f) / 255.0f;
}

// Two triangles over the pixel rectangle of a width × height picture, texture 0 to 1.
inline std::vector<overlay::Vertex> pixel_quad(float x0, float y0, float x1, float y1,
                                               std::uint32_t width, std::uint32_t height,
                                               std::uint32_t colour, float z = 0.0f) {
  const auto cx = [&](float x) { return x / static_cast<float>(width) * 2.0f - 1.0f; };
  const auto cy = [&](float y) { return 1.0f - y / static_cast<float>(height) * 2.0f; };
  return {
      {0, 0, cx(x0), cy(y0), z, colour}, {1, 0, cx(x1), cy(y0), z, colour},
      {0, 1, cx(x0), cy(y1), z, colour}, {1, 0, cx(x1), cy(y0), z, colour},
      {1, 1, cx(x1), cy(y1), z, colour}, {0, 1, cx(x0), cy(y1), z, colour},
  };
}

// A flat picture of one colour, as the overlay takes it.
inline std::vector<std::vector<std::byte>> flat_levels(std::uint32_t width, std::uint32_t height,
                                                       std::array<std::uint8_t, 4> texel) {
  std::vector<std::byte> level(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < level.size(); ++i) {
    level[i] = static_cast<std::byte>(texel[i % 4]);
  }
  return {level};
}

// A texture of the test's own bytes, sampled, copied from and drawn into.
inline gpu::Texture filled_texture(const Gpu& gpu, gpu::TextureFormat format, std::uint32_t width,
                                   std::uint32_t height, std::span<const std::byte> bytes,
                                   const std::string& label = "test picture") {
  gpu::TextureDescriptor descriptor;
  descriptor.label = label;
  descriptor.size = {width, height, 1};
  descriptor.format = format;
  descriptor.usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::CopySrc |
                     gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
  auto texture = gpu.device.create_texture(descriptor);
  EXPECT_TRUE(texture.has_value());
  const std::uint32_t bytes_per_texel = gpu::format_info(format).block_bytes;
  auto written = gpu::Queue(gpu.queue).write_texture(
      {*texture, 0, {}}, bytes, {0, width * bytes_per_texel, height}, {width, height, 1});
  EXPECT_TRUE(written.has_value());
  return *texture;
}

inline gpu::TextureView view_of(const gpu::Texture& texture) {
  auto view = texture.create_view();
  EXPECT_TRUE(view.has_value());
  return *view;
}

// A read-back image's texel as floats: bytes over 255, or halves.
inline Rgba texel(const gpu::testing::Image& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = std::size_t{y} * image.width + x;
  Rgba out{};
  if (image.format == gpu::TextureFormat::Rgba16Float) {
    for (std::size_t c = 0; c < 4; ++c) {
      std::uint16_t bits = 0;
      std::memcpy(&bits, image.bytes.data() + 8 * i + 2 * c, 2);
      out[c] = gpu::testing::half_to_float(bits);
    }
  } else {
    for (std::size_t c = 0; c < 4; ++c) {
      out[c] = static_cast<float>(std::to_integer<std::uint8_t>(image.bytes[4 * i + c])) / 255.0f;
    }
  }
  return out;
}

// Every channel within `tolerance` units of 1/255.
inline ::testing::AssertionResult near_rgba(const Rgba& got, const Rgba& want, float tolerance,
                                            std::size_t channels = 4) {
  for (std::size_t c = 0; c < channels; ++c) {
    if (!(std::fabs(got[c] - want[c]) * 255.0f <= tolerance + 1e-3f)) {
      return ::testing::AssertionFailure() << "channel " << c << ": " << got[c] * 255.0f
                                           << " where " << want[c] * 255.0f << " was expected";
    }
  }
  return ::testing::AssertionSuccess();
}

// The committed picture of that name beside the tests, a pin of what the device drew: written
// anew with OSTREL_WRITE_PICTURES set, and compared bit for bit.
inline std::string pinned_path(const std::string& name) {
  return std::string(OSTREL_ENGINE_TEST_DATA) + "/" + name;
}

inline void check_pin(const gpu::testing::Image& image, const std::string& name) {
  if (std::getenv("OSTREL_WRITE_PICTURES") != nullptr) {
    ASSERT_TRUE(gpu::testing::write_png(pinned_path(name), image).has_value());
  }
  const auto pinned = gpu::testing::read_png(pinned_path(name), image.format);
  ASSERT_TRUE(pinned.has_value()) << pinned.error();
  EXPECT_TRUE(*pinned == image) << "the picture differs from " << pinned_path(name);
}

// A fixture with an overlay of its own on the shared device.
class OverlayTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto made = Overlay::create(gpu());
    ASSERT_TRUE(made.has_value()) << made.error().display();
    overlay_.emplace(*std::move(made));
  }
  Overlay& o() { return *overlay_; }

 private:
  std::optional<Overlay> overlay_;
};

}  // namespace ostrel::engine::testing
