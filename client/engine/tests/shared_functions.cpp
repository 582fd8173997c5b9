// The shared shader functions on the device against references worked here in C++: the
// octahedral normals, luma, the fog's share, the pools of darkness (stopping at the first
// without a radius), the pre-exposure the stand-in gives and the switch test; the full-screen
// triangle drawn over a target; and every function of the shared pieces reached from one entry
// point, so that the device's compiler sees all of them and not only those a pass calls.

#include "engine_test.hpp"
#include "frame_kernels.hpp"
#include "gpu_test.hpp"

#include <ostrel/engine/render/frame_block.hpp>
#include <ostrel/engine/render/shader_text.hpp>

#include <ostrel/gpu/descriptors.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

namespace pieces = renderer::pieces;

std::uint32_t bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}
float value(std::uint32_t word) {
  return std::bit_cast<float>(word);
}

struct V3 {
  float x, y, z;
};

std::vector<std::uint32_t> words_of(const std::vector<V3>& vectors) {
  std::vector<std::uint32_t> words;
  for (const V3& v : vectors) {
    words.insert(words.end(), {bits(v.x), bits(v.y), bits(v.z)});
  }
  return words;
}

V3 normalised(V3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}

float smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

constexpr std::string_view kReadVector = R"(
fn vector_at(k: u32) -> vec3<f32> {
  return vec3<f32>(bitcast<f32>(input[3u * k]), bitcast<f32>(input[3u * k + 1u]),
                   bitcast<f32>(input[3u * k + 2u]));
}
)";

class SharedFunctions : public testing::EngineTest {
 protected:
  void SetUp() override {
    testing::EngineTest::SetUp();
    bench_ = testing::frame_bench(gpu());
  }
  std::vector<std::uint32_t> run(std::string_view body, std::span<const std::uint32_t> inputs,
                                 std::uint32_t cases, std::uint32_t outputs) {
    return testing::run_frame_kernel(gpu(), bench_, kReadVector, body, inputs, cases, outputs);
  }
  testing::FrameBench bench_;
};

TEST_F(SharedFunctions, OctahedralNormalsFoldOntoTheSquareAndBack) {
  // The reference fold: onto the plane |x| + |y| + |z| = 1, the lower half turned outward
  // over the diagonals.
  const auto encode = [](V3 n) {
    const float sum = std::abs(n.x) + std::abs(n.y) + std::abs(n.z);
    const float px = n.x / sum;
    const float py = n.y / sum;
    if (n.z >= 0.0f) {
      return std::array<float, 2>{px, py};
    }
    return std::array<float, 2>{(1.0f - std::abs(py)) * (px >= 0.0f ? 1.0f : -1.0f),
                                (1.0f - std::abs(px)) * (py >= 0.0f ? 1.0f : -1.0f)};
  };
  const std::vector<V3> normals = {
      {0, 0, 1},
      {0, 0, -1},
      {1, 0, 0},
      {-1, 0, 0},
      {0, 1, 0},
      {0, -1, 0},
      normalised({1, 1, 1}),
      normalised({-1, 2, -3}),
      normalised({0.3f, -0.8f, -0.1f}),
      normalised({-0.6f, -0.5f, 0.2f}),
      normalised({5, 0.01f, -0.02f}),
  };
  const auto words = words_of(normals);
  const auto out =
      run("  let n = vector_at(i);\n"
          "  let e = oct_encode(n);\n"
          "  let back = oct_decode(e);\n"
          "  output[5u * i] = bitcast<u32>(e.x);\n"
          "  output[5u * i + 1u] = bitcast<u32>(e.y);\n"
          "  output[5u * i + 2u] = bitcast<u32>(back.x);\n"
          "  output[5u * i + 3u] = bitcast<u32>(back.y);\n"
          "  output[5u * i + 4u] = bitcast<u32>(back.z);\n",
          words, static_cast<std::uint32_t>(normals.size()), 5);
  ASSERT_EQ(out.size(), 5 * normals.size());
  for (std::size_t k = 0; k < normals.size(); ++k) {
    const V3 n = normals[k];
    SCOPED_TRACE(fmt::format("normal ({}, {}, {})", n.x, n.y, n.z));
    const auto e = encode(n);
    EXPECT_NEAR(value(out[5 * k]), e[0], 1e-6f);
    EXPECT_NEAR(value(out[5 * k + 1]), e[1], 1e-6f);
    EXPECT_LE(std::abs(value(out[5 * k])), 1.0f + 1e-6f);
    EXPECT_LE(std::abs(value(out[5 * k + 1])), 1.0f + 1e-6f);
    EXPECT_NEAR(value(out[5 * k + 2]), n.x, 1e-5f);
    EXPECT_NEAR(value(out[5 * k + 3]), n.y, 1e-5f);
    EXPECT_NEAR(value(out[5 * k + 4]), n.z, 1e-5f);
  }
}

TEST_F(SharedFunctions, LumaWeighsRedGreenAndBlueAsRec709) {
  const std::vector<V3> colours = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0.5f, 2, 8}};
  const auto words = words_of(colours);
  const auto out = run("  output[i] = bitcast<u32>(luma(vector_at(i)));\n", words,
                       static_cast<std::uint32_t>(colours.size()), 1);
  ASSERT_EQ(out.size(), colours.size());
  for (std::size_t k = 0; k < colours.size(); ++k) {
    const V3 c = colours[k];
    EXPECT_NEAR(value(out[k]), 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z, 1e-6f) << k;
  }
}

TEST_F(SharedFunctions, FogGrowsFromItsStartToWhereItIsWhole) {
  Frame frame;
  frame.fog = {0.4f, 0.5f, 0.6f, 100.0f};     // starts at 100 m
  frame.params = {300.0f, 0.0f, 0.0f, 0.0f};  // whole at 300 m
  testing::write_frame(gpu(), bench_, frame);
  const std::vector<float> distances = {0, 50, 100, 150, 200, 299, 300, 5000};
  std::vector<std::uint32_t> words;
  for (const float d : distances) {
    words.push_back(bits(d));
  }
  const auto out = run("  output[i] = bitcast<u32>(fog_amount(bitcast<f32>(input[i])));\n", words,
                       static_cast<std::uint32_t>(distances.size()), 1);
  ASSERT_EQ(out.size(), distances.size());
  for (std::size_t k = 0; k < distances.size(); ++k) {
    EXPECT_NEAR(value(out[k]), smoothstep(100, 300, distances[k]), 1e-6f) << distances[k] << " m";
  }
  EXPECT_EQ(value(out[0]), 0.0f);
  EXPECT_EQ(value(out.back()), 1.0f);
}

TEST_F(SharedFunctions, PoolsOfDarknessStopAtTheFirstWithoutARadius) {
  Frame frame;
  frame.umbrae[0] = {0, 0, 0, 0.9f};
  frame.umbrae[1] = {0.5f, 0, 0, 0.9f};
  frame.umbrae[2] = {4, 4, 0, 0.9f};
  // No radius: this and every pool after it are not pools.
  frame.umbrae[3] = {20, 0, 0, 0};
  frame.umbrae[4] = {10, 0, 0, 0.9f};
  testing::write_frame(gpu(), bench_, frame);
  const auto reference = [&](V3 p) {
    float kept = 1.0f;
    for (const Vec4& pool_at : frame.umbrae) {
      if (pool_at[3] <= 0.0f) {
        break;
      }
      const float r = std::hypot(p.x - pool_at[0], p.y - pool_at[1]) / pool_at[3];
      const float pool = (1.0f - smoothstep(0.25f, 1.0f, r)) *
                         (1.0f - smoothstep(0.25f, 1.0f, std::abs(p.z - pool_at[2])));
      kept *= 1.0f - 0.7f * pool;
    }
    return kept;
  };
  const std::vector<V3> points = {
      {0, 0, 0}, {0.25f, 0, 0}, {0, 0.6f, 0.3f}, {4, 4, 0}, {4, 4, 2}, {10, 0, 0}, {20, 0, 0},
  };
  const auto words = words_of(points);
  const auto out = run("  output[i] = bitcast<u32>(umbra(vector_at(i)));\n", words,
                       static_cast<std::uint32_t>(points.size()), 1);
  ASSERT_EQ(out.size(), points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_NEAR(value(out[k]), reference(points[k]), 1e-6f) << k;
  }
  // Feet on feet: two whole pools keep 0.3 of 0.3.
  EXPECT_NEAR(value(out[0]), 0.3f * (1.0f - 0.7f * (1.0f - smoothstep(0.25f, 1.0f, 0.5f / 0.9f))),
              1e-6f);
  // The pools past the first without a radius darken nothing.
  EXPECT_EQ(value(out[5]), 1.0f);
  EXPECT_EQ(value(out[6]), 1.0f);
}

TEST_F(SharedFunctions, ThePreExposureOfTheStandInIsOneAndSwitchesAreTestedByBit) {
  Frame frame;
  frame.switches = {0, 0, 0, F_PHYSICAL | F_WATER | F_PARTICLES_ONCE};
  testing::write_frame(gpu(), bench_, frame);
  const std::vector<std::uint32_t> tested = {F_PHYSICAL, F_SHADOWS, F_WATER,
                                             F_COVER,    F_DISTANT, F_PARTICLES_ONCE};
  const auto out =
      run("  output[2u * i] = bitcast<u32>(pre_exposure());\n"
          "  output[2u * i + 1u] = select(0u, 1u, has(input[i]));\n",
          tested, static_cast<std::uint32_t>(tested.size()), 2);
  ASSERT_EQ(out.size(), 2 * tested.size());
  for (std::size_t k = 0; k < tested.size(); ++k) {
    EXPECT_EQ(value(out[2 * k]), 1.0f);
    EXPECT_EQ(out[2 * k + 1] == 1, (frame.switches[3] & tested[k]) != 0) << tested[k];
  }
}

TEST_F(SharedFunctions, TheFullScreenTriangleCoversEveryPixelAtDepthZero) {
  // An odd size, so that no edge of the triangle can fall on a pixel's centre by symmetry.
  constexpr std::uint32_t kWidth = 7;
  constexpr std::uint32_t kHeight = 5;
  const std::string text = fmt::format(
      "{}\n"
      "@fragment\n"
      "fn where_drawn(in: FsIn) -> @location(0) vec4<f32> {{\n"
      "  return vec4<f32>(in.position.xy, in.position.z, 1.0);\n"
      "}}\n",
      pieces::fullscreen);
  auto module = gpu().shader("full screen", text);
  ASSERT_TRUE(module.has_value()) << module.error().display();
  const gpu::Device& device = gpu().device;
  auto layout = device.create_pipeline_layout({"full screen", {}});
  ASSERT_TRUE(layout.has_value());
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "full screen";
  descriptor.layout = *layout;
  descriptor.vertex.module = *module;
  descriptor.vertex.entry_point = "vs_fullscreen";
  descriptor.fragment = gpu::FragmentState{
      *module,
      "where_drawn",
      {},
      {gpu::ColorTargetState{gpu::TextureFormat::Rgba32Float, std::nullopt, gpu::ColorWrite::All}}};
  auto pipeline = gpu().render_pipeline(descriptor);
  ASSERT_TRUE(pipeline.has_value()) << pipeline.error().display();
  auto texture =
      device.create_texture({"full screen",
                             {kWidth, kHeight, 1},
                             1,
                             1,
                             gpu::TextureDimension::D2,
                             gpu::TextureFormat::Rgba32Float,
                             gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
  ASSERT_TRUE(texture.has_value());
  auto view = texture->create_view();
  ASSERT_TRUE(view.has_value());
  gpu::CommandEncoder encoder = device.create_command_encoder("full screen");
  {
    gpu::RenderPassDescriptor pass;
    pass.label = "full screen";
    pass.color_attachments.push_back(gpu::RenderPassColorAttachment{
        *view, gpu::LoadOp::Clear, gpu::StoreOp::Store, {-1, -1, -1, -1}});
    gpu::RenderPassEncoder drawing = encoder.begin_render_pass(pass);
    drawing.set_pipeline(*pipeline);
    drawing.draw(3);
    drawing.end();
  }
  gpu::testing::submit_and_wait(device, encoder);
  const auto image = gpu::testing::read_texture(device, *texture);
  ASSERT_EQ(image.bytes.size(), std::size_t{kWidth} * kHeight * 16);
  std::vector<float> texels(image.bytes.size() / 4);
  std::memcpy(texels.data(), image.bytes.data(), image.bytes.size());
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const float* texel = &texels[(std::size_t{y} * kWidth + x) * 4];
      SCOPED_TRACE(fmt::format("pixel ({}, {})", x, y));
      // Drawn, at the pixel's centre, at depth 0.
      EXPECT_EQ(texel[0], static_cast<float>(x) + 0.5f);
      EXPECT_EQ(texel[1], static_cast<float>(y) + 0.5f);
      EXPECT_EQ(texel[2], 0.0f);
      EXPECT_EQ(texel[3], 1.0f);
    }
  }
}

// The functions a piece declares, each with its parameters' types, read from its text.
struct Declared {
  std::string name;
  std::vector<std::string> parameters;
  bool returns = false;
};

std::vector<Declared> functions_of(std::string_view text) {
  std::vector<Declared> found;
  std::size_t at = 0;
  while ((at = text.find("\nfn ", at)) != std::string_view::npos) {
    at += 4;
    const std::size_t open = text.find('(', at);
    const std::size_t close = text.find(')', open);
    const std::size_t body = text.find('{', close);
    Declared fn;
    fn.name = std::string(text.substr(at, open - at));
    fn.returns = text.substr(close, body - close).find("->") != std::string_view::npos;
    std::string_view list = text.substr(open + 1, close - open - 1);
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      // A parameter's type runs to the comma after it, past the commas inside its < >.
      std::size_t end = comma;
      const std::size_t angle = list.find('<');
      if (angle != std::string_view::npos && angle < comma) {
        end = list.find(',', list.find('>', angle));
      }
      const std::string_view parameter = list.substr(0, end);
      const std::size_t colon = parameter.find(':');
      std::string type(parameter.substr(colon + 1));
      std::erase_if(type, [](char c) { return c == ' ' || c == '\n'; });
      fn.parameters.push_back(type);
      list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    }
    found.push_back(fn);
    at = body;
  }
  return found;
}

TEST_F(SharedFunctions, EveryFunctionOfTheSharedPiecesCompilesOnTheDevice) {
  // Only what an entry point reaches is compiled for the device; this one reaches everything.
  const std::vector<std::string_view> parts = {pieces::common, pieces::scene, pieces::materials,
                                               pieces::face_detail};
  std::string calls;
  std::size_t count = 0;
  for (const std::string_view part : parts) {
    for (const Declared& fn : functions_of(part)) {
      std::string arguments;
      for (const std::string& type : fn.parameters) {
        arguments += (arguments.empty() ? "" : ", ") + type + "()";
      }
      calls += fmt::format("  {}{}({});\n", fn.returns ? "_ = " : "", fn.name, arguments);
      ++count;
    }
  }
  // Every piece declares functions, the shared one a hundred and more.
  EXPECT_GE(functions_of(pieces::common).size(), 100u);
  for (const std::string_view part : parts) {
    EXPECT_FALSE(functions_of(part).empty());
  }
  const std::string text = fmt::format(
      "{}\n{}\n{}\n{}\n{}\n"
      "@fragment\n"
      "fn every_function() -> @location(0) vec4<f32> {{\n"
      "{}"
      "  return vec4<f32>(0.0, 0.0, 0.0, 1.0);\n"
      "}}\n",
      renderer::kBindingArrayEnable, pieces::common, pieces::scene, pieces::materials,
      pieces::face_detail, calls);
  const auto module = gpu().shader("every function", text);
  ASSERT_TRUE(module.has_value()) << module.error().display();
  EXPECT_GT(count, 100u);
}

}  // namespace
}  // namespace ostrel::engine
