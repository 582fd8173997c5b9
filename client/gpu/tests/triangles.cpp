// 200 blended triangles with reversed depth, checked at every pixel centre against what the
// test works out itself, then pinned by a committed picture and by a digest that must come
// back in later frames and in another process.

#include "draw.hpp"
#include "gpu_test.hpp"
#include "picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <random>

namespace ostrel::gpu {
namespace {

using testing::Triangle;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;
constexpr int kTriangles = 200;

// Corners on a grid of sixteenths of a pixel, colours in sixteenths, alphas in quarters and a
// depth of its own for every triangle, so that the only rounding is the target's.
std::vector<Triangle> scene() {
  std::mt19937 random(1999);
  std::vector<int> depths(kTriangles);
  std::iota(depths.begin(), depths.end(), 1);
  std::shuffle(depths.begin(), depths.end(), random);
  std::vector<Triangle> triangles;
  for (int i = 0; i < kTriangles; ++i) {
    Triangle triangle;
    const float cx = static_cast<float>(random() % (kWidth * 16)) / 16.0f;
    const float cy = static_cast<float>(random() % (kHeight * 16)) / 16.0f;
    for (int corner = 0; corner < 3; ++corner) {
      const float dx = static_cast<float>(static_cast<int>(random() % 1281) - 640) / 16.0f;
      const float dy = static_cast<float>(static_cast<int>(random() % 1281) - 640) / 16.0f;
      triangle.corners[2 * corner] = cx + dx;
      triangle.corners[2 * corner + 1] = cy + dy;
    }
    triangle.depth = static_cast<float>(depths[i]) / 256.0f;
    for (int c = 0; c < 3; ++c) {
      triangle.colour[c] = static_cast<float>(random() % 17) / 16.0f;
    }
    triangle.colour[3] = static_cast<float>(1 + random() % 4) / 4.0f;
    triangles.push_back(triangle);
  }
  return triangles;
}

// The signed distance of a point from the line through a and b, in pixels.
float distance(float px, float py, float ax, float ay, float bx, float by) {
  const float length = std::hypot(bx - ax, by - ay);
  return length == 0.0f ? 0.0f : ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / length;
}

struct Expected {
  std::array<float, 4> colour{};
  bool edge = false;  // an edge passes so near the centre that coverage is the rasteriser's call
};

// Every pixel centre, the triangles in drawing order: the depth test (greater, written),
// then the blend, with what the target keeps rounded to halves in between.
std::vector<Expected> expected_picture(const std::vector<Triangle>& triangles) {
  std::vector<Expected> pixels(kWidth * kHeight);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float py = static_cast<float>(y) + 0.5f;
      Expected& pixel = pixels[y * kWidth + x];
      std::array<float, 4> stored{0, 0, 0, 0};
      float depth = 0.0f;
      for (const Triangle& t : triangles) {
        const auto& c = t.corners;
        const float d0 = distance(px, py, c[0], c[1], c[2], c[3]);
        const float d1 = distance(px, py, c[2], c[3], c[4], c[5]);
        const float d2 = distance(px, py, c[4], c[5], c[0], c[1]);
        if (std::fabs(d0) < 0.02f || std::fabs(d1) < 0.02f || std::fabs(d2) < 0.02f) {
          pixel.edge = true;
        }
        const bool inside = (d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0);
        if (!inside || !(t.depth > depth)) {
          continue;
        }
        depth = t.depth;
        const float alpha = t.colour[3];
        std::array<float, 4> blended{};
        for (int i = 0; i < 3; ++i) {
          blended[i] = t.colour[i] * alpha + stored[i] * (1.0f - alpha);
        }
        blended[3] = alpha + stored[3] * (1.0f - alpha);
        pixel.colour = blended;
        for (int i = 0; i < 4; ++i) {
          stored[i] = testing::round_to_half(blended[i]);
        }
      }
    }
  }
  return pixels;
}

using Triangles = testing::GpuTest;

testing::Image render(const Device& device, const std::vector<Triangle>& triangles) {
  const auto vertices = testing::vertices_of(triangles, kWidth, kHeight);
  const Buffer buffer =
      testing::upload_values<testing::Vertex>(device, BufferUsage::Vertex, vertices, "triangles");
  const RenderPipeline pipeline = testing::triangle_pipeline(device, TextureFormat::Rgba16Float);
  const testing::Target target =
      testing::make_target(device, TextureFormat::Rgba16Float, kWidth, kHeight);
  CommandEncoder encoder = device.create_command_encoder("triangles");
  {
    RenderPassEncoder pass = encoder.begin_render_pass(testing::clearing_pass(target));
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, buffer);
    pass.draw(static_cast<std::uint32_t>(vertices.size()));
    pass.end();
  }
  testing::submit_and_wait(device, encoder);
  return testing::read_texture(device, target.colour);
}

std::string pinned_path() {
  return std::string(OSTREL_GPU_TEST_DATA) + "/triangles.png";
}

TEST_F(Triangles, EveryPixelCentreIsTheNearestTriangleBlendedOverWhatLiesBehind) {
  const auto triangles = scene();
  const std::size_t messages = testing::validation_messages();
  const testing::Image image = render(device(), triangles);
  ASSERT_EQ(image.bytes.size(), std::size_t{kWidth} * kHeight * 8);
  const auto expected = expected_picture(triangles);
  std::size_t compared = 0;
  std::size_t covered = 0;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const Expected& pixel = expected[y * kWidth + x];
      if (pixel.edge) {
        continue;
      }
      ++compared;
      covered += pixel.colour[3] > 0.0f ? 1 : 0;
      for (int c = 0; c < 4; ++c) {
        std::uint16_t bits = 0;
        std::memcpy(&bits, image.bytes.data() + (std::size_t{y} * kWidth + x) * 8 + c * 2, 2);
        const float got = testing::half_to_float(bits);
        const float want = pixel.colour[c];
        ASSERT_LE(std::fabs(got - want), 0.5f * testing::half_ulp(want))
            << "pixel (" << x << ", " << y << ") channel " << c << ": " << got << " where " << want;
      }
    }
  }
  // Most of the picture is compared, and most of that is drawn over.
  EXPECT_GT(compared, std::size_t{kWidth} * kHeight * 8 / 10);
  EXPECT_GT(covered, compared / 2);
  EXPECT_EQ(testing::validation_messages(), messages);
}

TEST_F(Triangles, TheCommittedPictureMatchesBitForBit) {
  const testing::Image image = render(device(), scene());
  if (std::getenv("OSTREL_WRITE_PICTURES") != nullptr) {
    ASSERT_TRUE(testing::write_png(pinned_path(), image).has_value());
  }
  const auto pinned = testing::read_png(pinned_path(), TextureFormat::Rgba16Float);
  ASSERT_TRUE(pinned.has_value()) << pinned.error();
  EXPECT_TRUE(*pinned == image) << "the render differs from " << pinned_path();
}

TEST_F(Triangles, TheDigestComesBackOverThreeFrames) {
  const auto triangles = scene();
  const std::uint64_t first = testing::digest(render(device(), triangles));
  for (int frame = 1; frame < 3; ++frame) {
    EXPECT_EQ(testing::digest(render(device(), triangles)), first) << "frame " << frame;
  }
}

TEST_F(Triangles, TheDigestComesBackInAnotherProcess) {
  const std::uint64_t here = testing::digest(render(device(), scene()));
  const std::string path = ::testing::TempDir() + "ostrel_gpu_triangles_digest";
  std::remove(path.c_str());
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process opens its own device and draws the same picture.
  EXPECT_EXIT(
      {
        const std::uint64_t there = testing::digest(render(device(), scene()));
        std::ofstream(path) << there;
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::uint64_t there = 0;
  std::ifstream(path) >> there;
  EXPECT_EQ(there, here);
}

}  // namespace
}  // namespace ostrel::gpu
