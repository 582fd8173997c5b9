// The renderer's slice of the land: its textures at construction, `set_land` keeping the shore
// texture of the same shore field by identity and dropping it to the 1 × 1 zero texture when
// the shore goes, `frame.land` following, the water and the cover handed the field, and the
// frame group remade over the new textures, read back through the shared functions on the
// device; and the far terrain the frame draws, taken by identity.

#include "engine_test.hpp"
#include "frame_kernels.hpp"
#include "gpu_test.hpp"

#include <ostrel/engine/environment/cover.hpp>
#include <ostrel/engine/environment/water.hpp>
#include <ostrel/engine/render/land.hpp>

#include <ostrel/gpu/descriptors.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace ostrel::engine {
namespace {

std::uint32_t bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

void put_word(std::vector<std::uint8_t>& bytes, std::uint32_t word) {
  for (int k = 0; k < 4; ++k) {
    bytes.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
  }
}

// A field of `columns` × `rows` vertices, vertex k with height k + 0.5, inside −k, level
// 2k + 0.25 and word 0xA0000000 + k.
LandField field_of(std::uint32_t columns, std::uint32_t rows, std::array<float, 2> origin,
                   std::shared_ptr<const ShoreField> shore) {
  LandField field;
  field.columns = columns;
  field.rows = rows;
  field.origin = origin;
  field.shore = std::move(shore);
  for (std::uint32_t k = 0; k < columns * rows; ++k) {
    const float f = static_cast<float>(k);
    put_word(field.texel_bytes, bits(f + 0.5f));
    put_word(field.texel_bytes, bits(-f));
    put_word(field.texel_bytes, bits(2.0f * f + 0.25f));
    put_word(field.texel_bytes, 0xA0000000u + k);
  }
  return field;
}

// Half floats with their values: 1, −2, 0.5, 3, 0, 4, −1, 5.
constexpr std::array<std::uint16_t, 8> kHalves = {0x3C00, 0xC000, 0x3800, 0x4200,
                                                  0x0000, 0x4400, 0xBC00, 0x4500};
constexpr std::array<float, 8> kHalfValues = {1, -2, 0.5f, 3, 0, 4, -1, 5};

// A shore field of `width` × `height` texels, texel k holding halves k, k + 1, k + 2, k + 3 of
// the eight above (round the end).
std::shared_ptr<const ShoreField> shore_of(std::uint32_t width, std::uint32_t height) {
  auto shore = std::make_shared<ShoreField>();
  shore->width = width;
  shore->height = height;
  for (std::uint32_t k = 0; k < width * height; ++k) {
    for (std::uint32_t c = 0; c < 4; ++c) {
      const std::uint16_t half = kHalves[(k + c) % kHalves.size()];
      shore->texel_bytes.push_back(static_cast<std::uint8_t>(half));
      shore->texel_bytes.push_back(static_cast<std::uint8_t>(half >> 8));
    }
  }
  return shore;
}

class Land : public testing::EngineTest {
 protected:
  void SetUp() override {
    testing::EngineTest::SetUp();
    bench_ = testing::frame_bench(gpu());
  }

  std::expected<void, EngineError> set(const LandField& field, Cover* cover) {
    return set_land(bench_.land, gpu(), field, bench_.frame, bench_.group, water_, cover);
  }

  // Each vertex of the land texture as the shared `land_vertex` reads it through the frame
  // group: its four words.
  std::vector<std::uint32_t> land_read(std::uint32_t columns, std::uint32_t rows) {
    return testing::run_frame_kernel(gpu(), bench_, "",
                                     fmt::format("  let v = land_vertex(vec2<i32>(i32(i % {0}u), "
                                                 "i32(i / {0}u)));\n"
                                                 "  output[4u * i] = bitcast<u32>(v.height);\n"
                                                 "  output[4u * i + 1u] = bitcast<u32>(v.inside);\n"
                                                 "  output[4u * i + 2u] = bitcast<u32>(v.level);\n"
                                                 "  output[4u * i + 3u] = v.word;\n",
                                                 columns),
                                     {}, columns * rows, 4);
  }

  // The shore texture's size and its texels as floats, read through the frame group.
  std::vector<float> shore_read(std::uint32_t width, std::uint32_t height) {
    const auto words = testing::run_frame_kernel(
        gpu(), bench_, "",
        fmt::format("  let size = textureDimensions(shore_field, 0);\n"
                    "  let t = textureLoad(shore_field, vec2<i32>(i32(i % {0}u), i32(i / {0}u)), "
                    "0);\n"
                    "  output[6u * i] = size.x;\n"
                    "  output[6u * i + 1u] = size.y;\n"
                    "  output[6u * i + 2u] = bitcast<u32>(t.x);\n"
                    "  output[6u * i + 3u] = bitcast<u32>(t.y);\n"
                    "  output[6u * i + 4u] = bitcast<u32>(t.z);\n"
                    "  output[6u * i + 5u] = bitcast<u32>(t.w);\n",
                    width),
        {}, width * height, 6);
    std::vector<float> out;
    for (std::size_t k = 0; k < words.size(); ++k) {
      out.push_back(k % 6 < 2 ? static_cast<float>(words[k]) : std::bit_cast<float>(words[k]));
    }
    return out;
  }

  void expect_land(const LandField& field) {
    const auto columns = static_cast<std::uint32_t>(field.columns);
    const auto rows = static_cast<std::uint32_t>(field.rows);
    const auto words = land_read(columns, rows);
    ASSERT_EQ(words.size(), field.texel_bytes.size() / 4);
    std::vector<std::uint32_t> expected(words.size());
    std::memcpy(expected.data(), field.texel_bytes.data(), field.texel_bytes.size());
    EXPECT_EQ(words, expected);
  }

  void expect_shore(std::uint32_t width, std::uint32_t height, bool zero) {
    const auto texels = shore_read(width, height);
    ASSERT_EQ(texels.size(), std::size_t{width} * height * 6);
    for (std::uint32_t k = 0; k < width * height; ++k) {
      EXPECT_EQ(texels[6 * k], static_cast<float>(width));
      EXPECT_EQ(texels[6 * k + 1], static_cast<float>(height));
      for (std::uint32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(texels[6 * k + 2 + c], zero ? 0.0f : kHalfValues[(k + c) % kHalfValues.size()])
            << "texel " << k << " channel " << c;
      }
    }
  }

  testing::FrameBench bench_;
  WaterGpu water_;
};

TEST_F(Land, ConstructionLeavesTwoZeroTexturesAndNoField) {
  const LandSlice& slice = bench_.land;
  ASSERT_TRUE(slice.land && slice.shore);
  EXPECT_EQ(slice.land.label(), "land field");
  EXPECT_EQ(slice.land.format(), gpu::TextureFormat::Rgba32Uint);
  EXPECT_EQ(slice.land.size(), (gpu::Extent3d{1, 1, 1}));
  EXPECT_EQ(slice.shore.label(), "shore field");
  EXPECT_EQ(slice.shore.format(), gpu::TextureFormat::Rgba16Float);
  EXPECT_EQ(slice.shore.size(), (gpu::Extent3d{1, 1, 1}));
  EXPECT_FALSE(slice.field.has_value());
  EXPECT_EQ(slice.kept_shore, nullptr);
  EXPECT_EQ(slice.frame_land, (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(land_read(1, 1), (std::vector<std::uint32_t>{0, 0, 0, 0}));
  expect_shore(1, 1, true);
}

TEST_F(Land, TheShoreTextureIsKeptForTheSameShoreFieldAndZeroWithoutOne) {
  const auto shore = shore_of(2, 3);
  const LandField field = field_of(3, 2, {-96.0f, 48.0f}, shore);
  Cover cover;

  const gpu::BindGroup construction_group = bench_.group;
  ASSERT_TRUE(set(field, &cover).has_value());
  const LandSlice first = bench_.land;
  EXPECT_EQ(first.land.size(), (gpu::Extent3d{3, 2, 1}));
  EXPECT_EQ(first.shore.size(), (gpu::Extent3d{2, 3, 1}));
  EXPECT_EQ(first.kept_shore, shore);
  EXPECT_EQ(first.frame_land, (Vec4{-96.0f, 48.0f, 3.0f, 2.0f}));
  ASSERT_TRUE(first.field.has_value());
  EXPECT_EQ(first.field->texel_bytes, field.texel_bytes);
  EXPECT_FALSE(bench_.group == construction_group);
  EXPECT_EQ(water_.fields_set(), 1u);
  EXPECT_EQ(cover.footprints_set(), 1u);
  ASSERT_TRUE(cover.field().has_value());
  EXPECT_EQ(cover.field()->texel_bytes, field.texel_bytes);
  expect_land(field);
  expect_shore(2, 3, false);

  // The same field again: the same shore texture object, a new group over it.
  const gpu::BindGroup first_group = bench_.group;
  ASSERT_TRUE(set(field, nullptr).has_value());
  EXPECT_TRUE(bench_.land.shore == first.shore);
  EXPECT_EQ(bench_.land.kept_shore, shore);
  EXPECT_FALSE(bench_.group == first_group);
  EXPECT_EQ(water_.fields_set(), 2u);
  EXPECT_EQ(cover.footprints_set(), 1u) << "no cover was given";
  expect_shore(2, 3, false);

  // A field without a shore: the 1 × 1 zero texture, and `frame.land` follows.
  const LandField bare = field_of(2, 2, {12.0f, -24.0f}, nullptr);
  ASSERT_TRUE(set(bare, &cover).has_value());
  const LandSlice second = bench_.land;
  EXPECT_FALSE(second.shore == first.shore);
  EXPECT_EQ(second.shore.size(), (gpu::Extent3d{1, 1, 1}));
  EXPECT_EQ(second.kept_shore, nullptr);
  EXPECT_EQ(second.frame_land, (Vec4{12.0f, -24.0f, 2.0f, 2.0f}));
  EXPECT_EQ(water_.field()->columns, 2u);
  expect_land(bare);
  expect_shore(1, 1, true);

  // Neither has one: the texture stays.
  ASSERT_TRUE(set(bare, nullptr).has_value());
  EXPECT_TRUE(bench_.land.shore == second.shore);

  // A different shore field, even of the same size and texels, is remade.
  ASSERT_TRUE(set(field_of(3, 2, {0, 0}, shore_of(2, 3)), nullptr).has_value());
  EXPECT_FALSE(bench_.land.shore == first.shore);
  expect_shore(2, 3, false);
}

TEST_F(Land, TooFewBytesAreRefusedAndLeaveTheSliceAsItWas) {
  LandField field = field_of(3, 2, {0, 0}, shore_of(2, 2));
  field.texel_bytes.resize(5 * kLandTexelBytes);
  const auto land = renderer::land_texture(gpu(), 3, 2, field.texel_bytes);
  ASSERT_FALSE(land.has_value());
  EXPECT_NE(land.error().display().find("land field"), std::string::npos) << land.error().display();
  const auto shore = renderer::shore_texture(gpu(), 2, 2, std::vector<std::uint8_t>(31));
  EXPECT_FALSE(shore.has_value());

  const LandSlice before = bench_.land;
  const gpu::BindGroup group = bench_.group;
  EXPECT_FALSE(set(field, nullptr).has_value());
  EXPECT_TRUE(bench_.land.land == before.land);
  EXPECT_TRUE(bench_.land.shore == before.shore);
  EXPECT_EQ(bench_.land.kept_shore, nullptr);
  EXPECT_FALSE(bench_.land.field.has_value());
  EXPECT_TRUE(bench_.group == group);
  EXPECT_EQ(water_.fields_set(), 0u);
}

TEST_F(Land, ASideBeyondThirtyTwoBitsCountsAsOne) {
  constexpr std::uint64_t kBeyond = std::uint64_t{1} << 32;
  EXPECT_EQ(renderer::texture_side(kBeyond), 1u);
  EXPECT_EQ(renderer::texture_side(kBeyond + 5), 1u);
  EXPECT_EQ(renderer::texture_side(kBeyond - 1), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(renderer::texture_side(0), 0u);
  EXPECT_EQ(renderer::texture_side(7), 7u);

  LandField field = field_of(1, 3, {5, 6}, nullptr);
  field.columns = kBeyond;
  ASSERT_TRUE(set(field, nullptr).has_value());
  EXPECT_EQ(bench_.land.land.size(), (gpu::Extent3d{1, 3, 1}));
  EXPECT_EQ(bench_.land.frame_land, (Vec4{5, 6, 1, 3}));
}

TEST_F(Land, TheFarTerrainIsTakenByIdentity) {
  const gpu::Device& device = gpu().device;
  // Its parameters: origin (1, 2), texel 3, size 4, the near square (5, 6)–(7, 8), then words.
  const std::vector<float> floats = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<std::uint32_t> params;
  for (const float f : floats) {
    params.push_back(bits(f));
  }
  params.insert(params.end(), {31, 1, 9, 0});
  const gpu::Buffer params_buffer = gpu::testing::upload_values<std::uint32_t>(
      device, gpu::BufferUsage::Uniform, params, "far parameters");
  gpu::TextureDescriptor texture;
  texture.label = "far water";
  texture.size = {1, 1, 1};
  texture.format = gpu::TextureFormat::Rgba32Uint;
  texture.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst;
  auto water = device.create_texture(texture);
  ASSERT_TRUE(water.has_value());
  const std::array<std::uint32_t, 4> texel = {bits(1.5f), bits(-2.0f), bits(0.75f), 77};
  ASSERT_TRUE(gpu::Queue(gpu().queue)
                  .write_texture({*water, 0, {}}, std::as_bytes(std::span(texel)), {0, 16, 1},
                                 gpu::Extent3d{1, 1, 1})
                  .has_value());
  auto far = std::make_shared<FarTerrain>();
  far->params = params_buffer;
  far->water = *water->create_view();

  const auto read = [&] {
    return testing::run_frame_kernel(gpu(), bench_, "",
                                     "  let v = far_vertex(vec2<i32>(0, 0));\n"
                                     "  output[0] = bitcast<u32>(far_rings.origin.y);\n"
                                     "  output[1] = bitcast<u32>(far_rings.size);\n"
                                     "  output[2] = bitcast<u32>(far_rings.near_max.x);\n"
                                     "  output[3] = far_rings.material;\n"
                                     "  output[4] = far_rings.water_side;\n"
                                     "  output[5] = bitcast<u32>(v.height);\n"
                                     "  output[6] = v.word;\n",
                                     {}, 1, 7);
  };
  EXPECT_EQ(read(), (std::vector<std::uint32_t>(7, 0))) << "the fallback binds zeros";

  auto drawn = draw_far_terrain(bench_.frame, bench_.group, gpu(), bench_.land, far);
  ASSERT_TRUE(drawn.has_value());
  EXPECT_TRUE(*drawn);
  const gpu::BindGroup group = bench_.group;
  EXPECT_EQ(read(), (std::vector<std::uint32_t>{bits(2), bits(4), bits(7), 31, 9, bits(1.5f), 77}));

  drawn = draw_far_terrain(bench_.frame, bench_.group, gpu(), bench_.land, far);
  ASSERT_TRUE(drawn.has_value());
  EXPECT_FALSE(*drawn) << "the same far terrain again";
  EXPECT_TRUE(bench_.group == group);

  drawn = draw_far_terrain(bench_.frame, bench_.group, gpu(), bench_.land, nullptr);
  ASSERT_TRUE(drawn.has_value());
  EXPECT_TRUE(*drawn);
  EXPECT_EQ(read(), (std::vector<std::uint32_t>(7, 0)));
}

}  // namespace
}  // namespace ostrel::engine
