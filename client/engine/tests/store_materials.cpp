// The material table on the engine's device: texture slots handed out, freed and reused, the
// material records and companions written once a frame, the bind group rebuilt only when the
// pictures change, and damaged pictures refused without touching the table.

#include <ostrel/engine/store/materials.hpp>

#include <ostrel/engine/render/frame_work.hpp>
#include <ostrel/engine/render/shader_records.hpp>

#include "gpu_test.hpp"
#include "read_back.hpp"
#include "store_files.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

using namespace shader;

// Every texel of the first `levels` levels of a slot, level by level, row by row.
constexpr const char* kLoadLevels = R"(enable ostrel_binding_array;
@group(0) @binding(0) var textures: binding_array<texture_2d<f32>, 16384>;
@group(1) @binding(0) var<storage, read_write> texels: array<vec4<f32>>;
@group(1) @binding(1) var<uniform> pick: vec4<u32>;

@compute @workgroup_size(1)
fn load_levels() {
  var n = 0u;
  for (var level = 0u; level < pick.y; level = level + 1u) {
    let size = textureDimensions(textures[pick.x], level);
    for (var y = 0u; y < size.y; y = y + 1u) {
      for (var x = 0u; x < size.x; x = x + 1u) {
        texels[n] = textureLoad(textures[pick.x], vec2<u32>(x, y), level);
        n = n + 1u;
      }
    }
  }
}
)";

using Texel = std::array<float, 4>;

class MaterialTables : public testing::EngineTest {
 protected:
  MaterialTable table() {
    auto made = MaterialTable::create(gpu());
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().display());
    return std::move(made).value();
  }

  // The texels of a slot's levels as the shaders read them.
  std::vector<Texel> load(const MaterialTable& table, std::uint32_t slot, std::uint32_t levels,
                          std::size_t count) {
    gpu::BindGroupLayoutDescriptor own{"load levels", {}};
    own.entries.push_back({0, gpu::ShaderStage::Compute,
                           gpu::BufferBindingLayout{gpu::BufferBindingType::Storage},
                           std::nullopt});
    own.entries.push_back({1, gpu::ShaderStage::Compute,
                           gpu::BufferBindingLayout{gpu::BufferBindingType::Uniform},
                           std::nullopt});
    auto layout = gpu().device.create_bind_group_layout(own);
    EXPECT_TRUE(layout.has_value());
    auto pipeline_layout =
        gpu().device.create_pipeline_layout({"load levels", {table.layout(), *layout}});
    auto module = gpu().shader("load levels", kLoadLevels);
    EXPECT_TRUE(pipeline_layout.has_value() && module.has_value())
        << (module ? "" : module.error().display());
    if (!pipeline_layout || !module) {
      return {};
    }
    gpu::ComputePipelineDescriptor descriptor;
    descriptor.label = "load levels";
    descriptor.layout = *pipeline_layout;
    descriptor.module = *module;
    descriptor.entry_point = "load_levels";
    auto pipeline = gpu().compute_pipeline(descriptor);
    EXPECT_TRUE(pipeline.has_value()) << (pipeline ? "" : pipeline.error().display());
    auto out =
        gpu().device.create_buffer({"loaded texels", count * 16,
                                    gpu::BufferUsage::Storage | gpu::BufferUsage::CopySrc, false});
    const std::uint32_t pick[4] = {slot, levels, 0, 0};
    const gpu::Buffer pick_buffer = gpu::testing::upload_values<std::uint32_t>(
        gpu().device, gpu::BufferUsage::Uniform, pick, "pick");
    if (!pipeline || !out) {
      return {};
    }
    const gpu::BindGroupEntry entries[] = {{0, gpu::BufferBinding{*out, 0, std::nullopt}},
                                           {1, gpu::BufferBinding{pick_buffer, 0, std::nullopt}}};
    auto group = gpu().device.create_bind_group({"load levels", *layout, entries});
    EXPECT_TRUE(group.has_value() && table.bind_group().has_value());
    if (!group || !table.bind_group()) {
      return {};
    }
    gpu::CommandEncoder encoder = gpu().device.create_command_encoder("load levels");
    {
      gpu::ComputePassEncoder pass = encoder.begin_compute_pass({"load levels", std::nullopt});
      pass.set_pipeline(*pipeline);
      pass.set_bind_group(0, *table.bind_group());
      pass.set_bind_group(1, *group);
      pass.dispatch_workgroups(1);
    }
    gpu::testing::submit_and_wait(gpu().device, encoder);
    return gpu::testing::read_values<Texel>(gpu().device, *out, count);
  }
};

TexturePixels bgra(std::uint32_t width, std::uint32_t height, std::uint8_t fill) {
  TexturePixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.levels.emplace_back(std::size_t{width} * height * 4, fill);
  return pixels;
}

// A BC1 block of one 5:6:5 colour.
std::vector<std::uint8_t> bc1_block(std::uint16_t colour) {
  const auto lo = static_cast<std::uint8_t>(colour);
  const auto hi = static_cast<std::uint8_t>(colour >> 8);
  return {lo, hi, lo, hi, 0, 0, 0, 0};
}

TEST_F(MaterialTables, ANewTableHoldsTheWhitePictureAlone) {
  MaterialTable t = table();
  EXPECT_EQ(t.views().size(), 1u);
  EXPECT_EQ(t.material_count(), 0u);
  EXPECT_EQ(t.texture_bytes(), 4u);
  EXPECT_EQ(t.pinned(),
            (std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>{{0}, {}}));
  EXPECT_FALSE(t.bind_group().has_value());
  EXPECT_EQ(t.materials_buffer().size(), 5242880u);
  EXPECT_EQ(t.companions_buffer().size(), 524288u);

  (void)frame_work::take();
  ASSERT_TRUE(t.upload(gpu()).has_value());
  EXPECT_TRUE(t.bind_group().has_value());
  EXPECT_EQ(frame_work::take().material_uploads, 1u);
  ASSERT_TRUE(t.upload(gpu()).has_value());
  EXPECT_EQ(frame_work::take().material_uploads, 0u);

  const auto texels = load(t, 0, 1, 1);
  ASSERT_EQ(texels.size(), 1u);
  EXPECT_EQ(texels[0], (Texel{1.0f, 1.0f, 1.0f, 1.0f}));
  // A fresh slot's companions: three missing pictures, then zeros.
  const auto companions = testing::read_back(gpu(), t.companions_buffer(), 0, 32);
  EXPECT_EQ(companions, testing::RecordWords{}
                            .u32(NO_TEXTURE)
                            .u32(NO_TEXTURE)
                            .u32(NO_TEXTURE)
                            .u32(0)
                            .u32(0)
                            .u32(0)
                            .u32(0)
                            .u32(0)
                            .bytes);
}

TEST_F(MaterialTables, FreedTextureSlotsAreReusedLastFreedFirst) {
  MaterialTable t = table();
  (void)frame_work::take();
  for (std::uint32_t k = 1; k <= 9; ++k) {
    auto slot = t.add_texture(gpu(), bgra(2, 2, static_cast<std::uint8_t>(k)));
    ASSERT_TRUE(slot.has_value()) << slot.error().display();
    EXPECT_EQ(*slot, k);
  }
  const FrameWork work = frame_work::take();
  EXPECT_EQ(work.textures, 9u);
  EXPECT_EQ(work.texture_bytes, 9u * 16);
  EXPECT_EQ(t.texture_bytes(), 4u + 9 * 16);
  ASSERT_TRUE(t.upload(gpu()).has_value());

  t.free_texture(7);
  t.free_texture(9);
  EXPECT_EQ(t.texture_bytes(), 4u + 7 * 16);
  EXPECT_EQ(t.texture_sizes()[7], 0u);
  // A freed slot shows slot 0's picture, so the array has no holes.
  EXPECT_EQ(t.views().size(), 10u);
  EXPECT_EQ(t.views()[7].texture(), t.views()[0].texture());
  EXPECT_FALSE(t.bind_group().has_value());

  // Left alone: slot 0, a pinned slot, a slot past the end, a slot already free.
  t.pin_texture(3);
  for (const std::uint32_t slot : {0u, 3u, 10u, 7u, 70000u}) {
    t.free_texture(slot);
  }
  EXPECT_EQ(t.texture_bytes(), 4u + 7 * 16);
  EXPECT_EQ(t.pinned().first, (std::vector<std::uint32_t>{0, 3}));

  auto first = t.add_texture(gpu(), bgra(1, 1, 0x20));
  auto second = t.add_texture(gpu(), bgra(1, 1, 0x30));
  auto third = t.add_texture(gpu(), bgra(1, 1, 0x40));
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(*first, 9u);
  EXPECT_EQ(*second, 7u);
  EXPECT_EQ(*third, 10u);
  EXPECT_EQ(t.texture_sizes()[7], 4u);
  EXPECT_NE(t.views()[7].texture(), t.views()[0].texture());

  ASSERT_TRUE(t.upload(gpu()).has_value());
  const auto texels = load(t, 7, 1, 1);
  ASSERT_EQ(texels.size(), 1u);
  // 0x30 in sRGB, read in linear light.
  EXPECT_NEAR(texels[0][0], std::pow((0x30 / 255.0 + 0.055) / 1.055, 2.4), 2e-3);
}

TEST_F(MaterialTables, AnUploadAfterFreesRebuildsTheBindGroupOnce) {
  MaterialTable t = table();
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(t.add_texture(gpu(), bgra(1, 1, 0x80)).has_value());
  }
  ASSERT_TRUE(t.upload(gpu()).has_value());
  const gpu::BindGroup before = *t.bind_group();
  (void)frame_work::take();
  t.free_texture(1);
  t.free_texture(2);
  ASSERT_TRUE(t.upload(gpu()).has_value());
  ASSERT_TRUE(t.bind_group().has_value());
  EXPECT_NE(*t.bind_group(), before);
  ASSERT_TRUE(t.upload(gpu()).has_value());
  EXPECT_EQ(frame_work::take().material_uploads, 1u);
}

TEST_F(MaterialTables, ABlockPictureSmallerThanItsBlocksIsWrittenLevelByLevel) {
  MaterialTable t = table();
  std::vector<TextureWriteNote> notes;
  t.set_texture_log(&notes);
  TexturePixels pixels;
  pixels.width = 5;
  pixels.height = 3;
  pixels.format = kPixelsBc1;
  // Level 0 is two blocks, red then green; level 1 blue; level 2 white.
  std::vector<std::uint8_t> level0 = bc1_block(0xF800);
  const std::vector<std::uint8_t> green = bc1_block(0x07E0);
  level0.insert(level0.end(), green.begin(), green.end());
  pixels.levels = {level0, bc1_block(0x001F), bc1_block(0xFFFF)};
  auto slot = t.add_texture(gpu(), pixels);
  ASSERT_TRUE(slot.has_value()) << slot.error().display();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], (TextureWriteNote{*slot, 0, 16, 1, {5, 3, 1}, 16}));
  EXPECT_EQ(notes[1], (TextureWriteNote{*slot, 1, 8, 1, {2, 1, 1}, 8}));
  EXPECT_EQ(notes[2], (TextureWriteNote{*slot, 2, 8, 1, {1, 1, 1}, 8}));
  EXPECT_EQ(t.texture_sizes()[*slot], 32u);

  ASSERT_TRUE(t.upload(gpu()).has_value());
  const auto texels = load(t, *slot, 3, 15 + 2 + 1);
  ASSERT_EQ(texels.size(), 18u);
  const Texel red{1, 0, 0, 1};
  const Texel green_texel{0, 1, 0, 1};
  for (std::size_t y = 0; y < 3; ++y) {
    for (std::size_t x = 0; x < 5; ++x) {
      EXPECT_EQ(texels[y * 5 + x], x < 4 ? red : green_texel) << x << ", " << y;
    }
  }
  EXPECT_EQ(texels[15], (Texel{0, 0, 1, 1}));
  EXPECT_EQ(texels[16], (Texel{0, 0, 1, 1}));
  EXPECT_EQ(texels[17], (Texel{1, 1, 1, 1}));
}

TEST_F(MaterialTables, DamagedPicturesAreRefusedAndChangeNothing) {
  MaterialTable t = table();
  ASSERT_TRUE(t.add_texture(gpu(), bgra(1, 1, 1)).has_value());
  ASSERT_TRUE(t.upload(gpu()).has_value());
  t.free_texture(1);
  ASSERT_TRUE(t.upload(gpu()).has_value());
  const gpu::BindGroup group = *t.bind_group();
  const std::uint64_t bytes = t.texture_bytes();

  TexturePixels short_level = bgra(5, 3, 0);
  short_level.levels[0].pop_back();
  TexturePixels too_many = bgra(5, 3, 0);
  too_many.levels.resize(4, std::vector<std::uint8_t>(60, 0));
  const std::uint32_t limit = gpu().limits.max_texture_dimension_2d;
  TexturePixels too_wide = bgra(limit + 1, 1, 0);
  TexturePixels unknown = bgra(1, 1, 0);
  unknown.format = 8;
  TexturePixels empty = bgra(1, 1, 0);
  empty.width = 0;
  TexturePixels short_blocks;
  short_blocks.width = 8;
  short_blocks.height = 8;
  short_blocks.format = kPixelsBc3;
  short_blocks.levels = {std::vector<std::uint8_t>(63, 0)};
  const std::pair<const TexturePixels*, std::string> cases[] = {
      {&short_level, "picture level 0 holds 59 bytes where 60 are needed"},
      {&too_many, "picture of 4 levels where its size allows 3"},
      {&too_wide, fmt::format("picture of {} × 1 texels is over the device's limit", limit + 1)},
      {&unknown, "picture format 8 is unknown"},
      {&empty, "picture of 0 × 1 texels is empty"},
      {&short_blocks, "picture level 0 holds 63 bytes where 64 are needed"},
  };
  for (const auto& [pixels, text] : cases) {
    auto refused = t.add_texture(gpu(), *pixels);
    ASSERT_FALSE(refused.has_value()) << text;
    EXPECT_EQ(refused.error(), EngineError::device(text));
    EXPECT_EQ(t.views().size(), 2u);
    EXPECT_EQ(t.texture_bytes(), bytes);
    ASSERT_TRUE(t.bind_group().has_value());
    EXPECT_EQ(*t.bind_group(), group);
  }
  // The freed slot is still the next one handed out.
  auto slot = t.add_texture(gpu(), bgra(1, 1, 2));
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(*slot, 1u);
}

TEST_F(MaterialTables, MaterialRecordsGoUpOnceAndReusedSlotsAgain) {
  MaterialTable t = table();
  WriteLog log;
  t.set_write_log(&log);
  std::vector<MaterialRecord> records(4);
  for (std::size_t k = 0; k < records.size(); ++k) {
    records[k].flags = static_cast<std::uint32_t>(k + 1);
    records[k].roughness = 0.25f * static_cast<float>(k);
    auto slot = t.add_material(records[k]);
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(*slot, k);
  }
  ASSERT_TRUE(t.upload(gpu()).has_value());
  // The four new records in one write, then the companions.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].buffer, "materials");
  EXPECT_EQ(log[0].offset, 0u);
  std::vector<std::byte> expected;
  for (const MaterialRecord& r : records) {
    r.write(expected);
  }
  EXPECT_EQ(log[0].bytes, expected);
  EXPECT_EQ(log[1].buffer, "texture companions");
  EXPECT_EQ(testing::read_back(gpu(), t.materials_buffer(), 0, 320), expected);

  // Freed by eviction: reused last freed first, written again one by one.
  log.clear();
  t.release_material(1);
  t.release_material(3);
  t.release_material(3);
  MaterialRecord again;
  again.flags = M_POOL;
  MaterialRecord more;
  more.flags = M_ICE;
  EXPECT_EQ(t.add_material(again), 3u);
  EXPECT_EQ(t.add_material(more), 1u);
  EXPECT_EQ(t.add_material(more), 4u);
  EXPECT_EQ(t.material_live()[1], 1u);
  ASSERT_TRUE(t.upload(gpu()).has_value());
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].offset, 3u * 80);
  EXPECT_EQ(log[0].bytes.size(), 80u);
  EXPECT_EQ(log[1].offset, 1u * 80);
  EXPECT_EQ(log[2].offset, 4u * 80);
  EXPECT_EQ(log[2].bytes.size(), 80u);
  std::vector<std::byte> again_bytes;
  again.write(again_bytes);
  EXPECT_EQ(testing::read_back(gpu(), t.materials_buffer(), 240, 80), again_bytes);
}

TEST_F(MaterialTables, The65537thMaterialIsRefused) {
  MaterialTable t = table();
  const MaterialRecord record;
  for (std::uint32_t k = 0; k < kMaterialSlots; ++k) {
    auto slot = t.add_material(record);
    ASSERT_TRUE(slot.has_value());
  }
  auto full = t.add_material(record);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error(), EngineError::full("material", 1));
  EXPECT_EQ(full.error().display(), "the material is full (1 more wanted)");
  EXPECT_EQ(t.material_count(), kMaterialSlots);
  // A released slot takes the next one.
  t.release_material(40000);
  EXPECT_EQ(t.add_material(record), 40000u);
}

TEST_F(MaterialTables, CompanionsOfAReusedSlotStartFresh) {
  MaterialTable t = table();
  ASSERT_TRUE(t.add_texture(gpu(), bgra(1, 1, 1)).has_value());
  t.companions()[1].maps = {4, 5, 6, 0x3F800000};
  t.companions()[1].more = {H_IN_ALPHA, 2, 0, 0};
  t.mark_companions_stale();
  ASSERT_TRUE(t.upload(gpu()).has_value());
  EXPECT_EQ(testing::read_back(gpu(), t.companions_buffer(), 32, 32), testing::RecordWords{}
                                                                          .u32(4)
                                                                          .u32(5)
                                                                          .u32(6)
                                                                          .u32(0x3F800000)
                                                                          .u32(1)
                                                                          .u32(2)
                                                                          .u32(0)
                                                                          .u32(0)
                                                                          .bytes);
  t.free_texture(1);
  EXPECT_EQ(t.companions()[1], TextureCompanions{});
  ASSERT_TRUE(t.add_texture(gpu(), bgra(1, 1, 1)).has_value());
  ASSERT_TRUE(t.upload(gpu()).has_value());
  EXPECT_EQ(testing::read_back(gpu(), t.companions_buffer(), 32, 32), testing::RecordWords{}
                                                                          .u32(NO_TEXTURE)
                                                                          .u32(NO_TEXTURE)
                                                                          .u32(NO_TEXTURE)
                                                                          .u32(0)
                                                                          .u32(0)
                                                                          .u32(0)
                                                                          .u32(0)
                                                                          .u32(0)
                                                                          .bytes);
}

}  // namespace
}  // namespace ostrel::engine
