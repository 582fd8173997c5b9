// The render targets: every texture in its label, format, size, mip levels and usage against a
// table written out here; the derived sizes worked by hand; made once per render size and remade
// whole, with the histories restarted, at a new one; the cluster buffers that only grow; and the
// passes' bind groups made exactly when their layouts exist.

#include "engine_test.hpp"

#include <ostrel/engine/render/targets.hpp>

#include <ostrel/gpu/descriptors.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

using gpu::TextureFormat;
using gpu::TextureUsage;

constexpr TextureUsage R = TextureUsage::RenderAttachment;
constexpr TextureUsage T = TextureUsage::TextureBinding;
constexpr TextureUsage S = TextureUsage::StorageBinding;
constexpr TextureUsage CS = TextureUsage::CopySrc;
constexpr TextureUsage CD = TextureUsage::CopyDst;

enum class Size : std::uint8_t { Full, Half, Cloud };

struct Row {
  const char* label;
  TextureFormat format;
  Size size;
  bool levels;  // a mip level per pyramid level, else one
  TextureUsage usage;
};

// In the order of `TargetId`.
const std::array<Row, kTargetCount> kTable{{
    {"albedo", TextureFormat::Rgba8UnormSrgb, Size::Full, false, R | T | CS},
    {"normal", TextureFormat::Rg16Float, Size::Full, false, R | T | CS},
    {"surface", TextureFormat::Rgba8Unorm, Size::Full, false, R | T | CS},
    {"motion", TextureFormat::Rg16Float, Size::Full, false, R | T | CS},
    {"ids", TextureFormat::R32Uint, Size::Full, false, R | T | CS},
    {"depth", TextureFormat::Depth32Float, Size::Full, false, R | T | CS},
    {"hdr", TextureFormat::Rgba16Float, Size::Full, false, R | T | CS},
    {"objects", TextureFormat::R32Uint, Size::Full, false, R | T | CS},
    {"clouds", TextureFormat::Rgba16Float, Size::Cloud, false, S | T},
    {"clouds marched", TextureFormat::Rgba16Float, Size::Cloud, false, S | T},
    {"clouds history", TextureFormat::Rgba16Float, Size::Cloud, false, S | T},
    {"depth pyramid", TextureFormat::R32Float, Size::Half, true, S | T},
    {"lamp shadows", TextureFormat::Rgba8Unorm, Size::Half, false, S | T},
    {"ambient occlusion", TextureFormat::Rgba8Unorm, Size::Half, false, S | T},
    {"ambient occlusion search", TextureFormat::Rgba16Float, Size::Half, false, S | T},
    {"ambient occlusion gathered", TextureFormat::Rgba16Float, Size::Half, false, S | T},
    {"ambient occlusion gathered", TextureFormat::Rgba16Float, Size::Half, false, S | T},
    {"scene before the water", TextureFormat::Rgba16Float, Size::Full, false, T | CD},
    {"depth behind the ice", TextureFormat::Depth32Float, Size::Full, false, R | T | CD},
    {"oit sum", TextureFormat::Rgba16Float, Size::Full, false, R | T},
    {"oit revealage", TextureFormat::R16Float, Size::Full, false, R | T},
    {"oit additive", TextureFormat::Rgba16Float, Size::Full, false, R | T},
    {"tone mapped", TextureFormat::Rgba16Float, Size::Full, false, R | T | CS},
    {"last frame's materials", TextureFormat::R32Uint, Size::Full, false, T | CD},
    {"reactive mask", TextureFormat::R8Unorm, Size::Full, false, R | T},
}};

TEST(TargetSizes, HalfCloudAndPyramidSizesWorkedByHand) {
  struct Case {
    std::uint32_t width, height;
    TargetSizes expected;
    std::uint32_t tiles;
  };
  const std::vector<Case> cases = {
      // Nothing is smaller than one texel, one level, one tile.
      {1, 1, {1, 1, 1, 1, 1, 1, 1}, 1},
      {2, 3, {2, 3, 1, 2, 2, 2, 2}, 1},
      // 961 lies between 2^9 and 2^10: ten levels.
      {1921, 1081, {1921, 1081, 961, 541, 1281, 721, 10}, 31 * 17},
      // A half size of exactly 2^10: eleven levels.
      {2048, 1000, {2048, 1000, 1024, 500, 1366, 667, 11}, 32 * 16},
      {3840, 2160, {3840, 2160, 1920, 1080, 2560, 1440, 11}, 60 * 34},
      {4096, 2304, {4096, 2304, 2048, 1152, 2731, 1536, 12}, 2304},
      {4097, 2304, {4097, 2304, 2049, 1152, 2732, 1536, 12}, 65 * 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} × {}", c.width, c.height));
    EXPECT_EQ(target_sizes(c.width, c.height), c.expected);
    EXPECT_EQ(cluster_tiles(c.width, c.height), c.tiles);
  }
}

TEST(TargetSizes, TheSpecsAreTheTable) {
  const auto& specs = target_specs();
  for (std::size_t i = 0; i < kTargetCount; ++i) {
    SCOPED_TRACE(kTable[i].label);
    EXPECT_EQ(specs[i].label, kTable[i].label);
    EXPECT_EQ(specs[i].format, kTable[i].format);
    EXPECT_EQ(static_cast<int>(specs[i].scale), static_cast<int>(kTable[i].size));
    EXPECT_EQ(specs[i].pyramid, kTable[i].levels);
    EXPECT_EQ(specs[i].usage, kTable[i].usage);
  }
}

class TargetsOnTheDevice : public testing::EngineTest {
 protected:
  std::expected<void, EngineError> at(std::uint32_t width, std::uint32_t height) {
    return renderer::targets(slice_, gpu(), width, height, layouts_, inputs_);
  }
  void make_clusters() {
    auto clusters = cluster_buffers(gpu(), layouts_, inputs_);
    ASSERT_TRUE(clusters.has_value()) << clusters.error().display();
    slice_.clusters = *clusters;
  }

  RenderTargets slice_;
  TargetLayouts layouts_;
  TargetInputs inputs_;
};

TEST_F(TargetsOnTheDevice, EveryTextureInItsLabelFormatSizeLevelsAndUsage) {
  make_clusters();
  ASSERT_TRUE(at(100, 61).has_value());
  ASSERT_TRUE(slice_.targets.has_value());
  const Targets& targets = *slice_.targets;
  // Half 50 × 31, clouds 67 × 41, six levels (32 ≤ 50 < 64).
  EXPECT_EQ(targets.sizes, (TargetSizes{100, 61, 50, 31, 67, 41, 6}));
  for (std::size_t i = 0; i < kTargetCount; ++i) {
    const Row& row = kTable[i];
    SCOPED_TRACE(fmt::format("{} ({})", row.label, i));
    const gpu::Texture& texture = targets.textures[i].texture;
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture.label(), row.label);
    EXPECT_EQ(texture.format(), row.format);
    const gpu::Extent3d size = row.size == Size::Full   ? gpu::Extent3d{100, 61, 1}
                               : row.size == Size::Half ? gpu::Extent3d{50, 31, 1}
                                                        : gpu::Extent3d{67, 41, 1};
    EXPECT_EQ(texture.size(), size);
    EXPECT_EQ(texture.mip_level_count(), row.levels ? 6u : 1u);
    EXPECT_EQ(texture.usage(), row.usage);
    EXPECT_EQ(texture.dimension(), gpu::TextureDimension::D2);
    ASSERT_TRUE(targets.textures[i].view);
    EXPECT_EQ(targets.textures[i].view.size(), size);
  }
  // The two gathered occlusion targets are two textures.
  EXPECT_FALSE(targets[TargetId::OcclusionGathered0].texture ==
               targets[TargetId::OcclusionGathered1].texture);

  ASSERT_EQ(targets.pyramid_levels.size(), 6u);
  for (std::uint32_t level = 0; level < 6; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(targets.pyramid_levels[level].size(),
              (gpu::Extent3d{std::max(50u >> level, 1u), std::max(31u >> level, 1u), 1}));
  }
  ASSERT_TRUE(targets.water_clamp && targets.water_repeat);
  EXPECT_EQ(targets.water_clamp.label(), "water clamp");
  EXPECT_EQ(targets.water_repeat.label(), "water repeat");
  const gpu::Texture& no_depth = targets.no_water_depth.texture;
  ASSERT_TRUE(no_depth && targets.no_water_depth.view);
  EXPECT_EQ(no_depth.label(), "no water depth");
  EXPECT_EQ(no_depth.format(), TextureFormat::Depth32Float);
  EXPECT_EQ(no_depth.size(), (gpu::Extent3d{1, 1, 1}));
  EXPECT_EQ(no_depth.usage(), T);
}

TEST_F(TargetsOnTheDevice, OneByOneHasOneLevelAndOneTile) {
  make_clusters();
  ASSERT_TRUE(at(1, 1).has_value());
  const Targets& targets = *slice_.targets;
  EXPECT_EQ(targets.sizes, (TargetSizes{1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(targets[TargetId::DepthPyramid].texture.mip_level_count(), 1u);
  EXPECT_EQ(targets.pyramid_levels.size(), 1u);
  EXPECT_EQ(targets[TargetId::Clouds].texture.size(), (gpu::Extent3d{1, 1, 1}));
  EXPECT_EQ(targets[TargetId::AmbientOcclusion].texture.size(), (gpu::Extent3d{1, 1, 1}));
  EXPECT_EQ(cluster_tiles(1, 1), 1u);
  EXPECT_EQ(slice_.clusters.capacity, kClusterTileCapacity);
}

TEST_F(TargetsOnTheDevice, MadeOncePerSizeAndRemadeWholeWithTheHistoriesRestarted) {
  make_clusters();
  ASSERT_TRUE(at(64, 48).has_value());
  const Targets first = *slice_.targets;
  slice_.cloud_history_frames = 7;
  slice_.occlusion_history_frames = 9;

  // A second frame at the same size makes nothing.
  ASSERT_TRUE(at(64, 48).has_value());
  for (std::size_t i = 0; i < kTargetCount; ++i) {
    EXPECT_TRUE(slice_.targets->textures[i].texture == first.textures[i].texture) << i;
  }
  EXPECT_TRUE(slice_.targets->no_water_depth.texture == first.no_water_depth.texture);
  EXPECT_EQ(slice_.cloud_history_frames, 7u);
  EXPECT_EQ(slice_.occlusion_history_frames, 9u);

  // A third at a new size remakes every one, histories among them, and restarts the counts.
  ASSERT_TRUE(at(65, 48).has_value());
  const Targets& second = *slice_.targets;
  EXPECT_EQ(second.sizes.width, 65u);
  for (std::size_t i = 0; i < kTargetCount; ++i) {
    EXPECT_FALSE(second.textures[i].texture == first.textures[i].texture) << i;
  }
  for (std::size_t level = 0; level < second.pyramid_levels.size(); ++level) {
    EXPECT_FALSE(second.pyramid_levels[level] == first.pyramid_levels[level]) << level;
  }
  EXPECT_FALSE(second.no_water_depth.texture == first.no_water_depth.texture);
  EXPECT_EQ(second[TargetId::Hdr].texture.size(), (gpu::Extent3d{65, 48, 1}));
  EXPECT_EQ(slice_.cloud_history_frames, 0u);
  EXPECT_EQ(slice_.occlusion_history_frames, 0u);
}

TEST_F(TargetsOnTheDevice, TheClusterBuffersOnlyGrow) {
  make_clusters();
  const ClusterBuffers built = slice_.clusters;
  EXPECT_EQ(built.capacity, 2304u);
  EXPECT_EQ(built.counts.label(), "cluster counts");
  EXPECT_EQ(built.lamps.label(), "cluster lamps");
  EXPECT_EQ(built.counts.size(), 96u * 2304);
  EXPECT_EQ(built.lamps.size(), 4608u * 2304);
  EXPECT_EQ(built.counts.usage(), gpu::BufferUsage::Storage | gpu::BufferUsage::CopySrc);
  EXPECT_EQ(built.lamps.usage(), gpu::BufferUsage::Storage | gpu::BufferUsage::CopySrc);

  // 64 × 36 tiles fit.
  ASSERT_TRUE(at(4096, 2304).has_value());
  EXPECT_TRUE(slice_.clusters.counts == built.counts);
  EXPECT_TRUE(slice_.clusters.lamps == built.lamps);
  EXPECT_EQ(slice_.clusters.capacity, 2304u);

  // One pixel wider needs 65 × 36.
  ASSERT_TRUE(at(4097, 2304).has_value());
  const ClusterBuffers grown = slice_.clusters;
  EXPECT_FALSE(grown.counts == built.counts);
  EXPECT_FALSE(grown.lamps == built.lamps);
  EXPECT_EQ(grown.capacity, 2340u);
  EXPECT_EQ(grown.counts.size(), 96u * 2340);
  EXPECT_EQ(grown.lamps.size(), 4608u * 2340);
  EXPECT_EQ(grown.counts.label(), "cluster counts");

  // Smaller again: the larger buffers stay.
  ASSERT_TRUE(at(1280, 720).has_value());
  EXPECT_TRUE(slice_.clusters.counts == grown.counts);
  EXPECT_TRUE(slice_.clusters.lamps == grown.lamps);
  EXPECT_EQ(slice_.clusters.capacity, 2340u);
}

// Layouts as the passes might declare them, each matching what its group binds, so that the
// device checks every entry's kind.
gpu::BindGroupLayout layout_of(const Gpu& gpu, std::string label,
                               std::vector<gpu::BindingType> types) {
  gpu::BindGroupLayoutDescriptor descriptor;
  descriptor.label = std::move(label);
  for (std::uint32_t binding = 0; binding < types.size(); ++binding) {
    descriptor.entries.push_back({binding, gpu::ShaderStage::Compute | gpu::ShaderStage::Fragment,
                                  types[binding], std::nullopt});
  }
  auto layout = gpu.device.create_bind_group_layout(descriptor);
  EXPECT_TRUE(layout.has_value()) << descriptor.label;
  return layout ? *layout : gpu::BindGroupLayout{};
}

TEST_F(TargetsOnTheDevice, EachPassesGroupIsMadeOnceItsLayoutExists) {
  using gpu::BufferBindingType;
  using gpu::TextureSampleType;
  const auto sampled = [](TextureSampleType type,
                          gpu::TextureViewDimension dimension = gpu::TextureViewDimension::D2) {
    return gpu::BindingType{gpu::TextureBindingLayout{type, dimension, false}};
  };
  const gpu::BindingType floats = sampled(TextureSampleType::Float);
  const gpu::BindingType unfiltered = sampled(TextureSampleType::UnfilterableFloat);
  const gpu::BindingType depth = sampled(TextureSampleType::Depth);
  const gpu::BindingType words = sampled(TextureSampleType::Uint);
  const gpu::BindingType sampler = gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering};
  const auto storage = [](TextureFormat format) {
    return gpu::BindingType{gpu::StorageTextureBindingLayout{
        gpu::StorageTextureAccess::WriteOnly, format, gpu::TextureViewDimension::D2}};
  };
  const auto buffer = [](BufferBindingType type) {
    return gpu::BindingType{gpu::BufferBindingLayout{type, 0}};
  };
  const gpu::BindingType read_only = buffer(BufferBindingType::ReadOnlyStorage);
  const gpu::BindingType read_write = buffer(BufferBindingType::Storage);
  const gpu::BindingType uniform = buffer(BufferBindingType::Uniform);

  // Without layouts and inputs no group is made, and the targets are.
  make_clusters();
  ASSERT_TRUE(at(80, 50).has_value());
  {
    const Targets& none = *slice_.targets;
    EXPECT_FALSE(slice_.clusters.group);
    EXPECT_FALSE(none.clouds || none.cloud_history[0] || none.cloud_history[1]);
    EXPECT_FALSE(none.lighting || none.tonemap || none.pyramid_first || none.cull_pyramid);
    EXPECT_TRUE(none.pyramid_down.empty());
    EXPECT_FALSE(none.gtao || none.ao_gather[0] || none.ao_gather[1] || none.water_merge);
    EXPECT_FALSE(none.oit);
    EXPECT_TRUE(std::none_of(none.water.begin(), none.water.end(),
                             [](const gpu::BindGroup& g) { return static_cast<bool>(g); }));
  }

  const Gpu& g = gpu();
  layouts_.clusters = layout_of(g, "clusters", {read_only, read_write, read_write});
  layouts_.clouds = layout_of(
      g, "clouds",
      {depth, storage(TextureFormat::Rgba16Float),
       sampled(TextureSampleType::Float, gpu::TextureViewDimension::D3), sampler, floats});
  layouts_.cloud_history =
      layout_of(g, "cloud history", {floats, floats, sampler, storage(TextureFormat::Rgba16Float)});
  layouts_.lighting =
      layout_of(g, "lighting", {floats, floats, floats, depth, floats, floats, words});
  layouts_.tonemap =
      layout_of(g, "tonemap", {floats, floats, sampler, read_only, depth, words, floats});
  layouts_.pyramid_first =
      layout_of(g, "pyramid level 0", {depth, storage(TextureFormat::R32Float)});
  layouts_.pyramid = layout_of(g, "pyramid level", {unfiltered, storage(TextureFormat::R32Float)});
  layouts_.cull_pyramid = layout_of(g, "cull pyramid", {unfiltered});
  layouts_.gtao = layout_of(g, "gtao", {depth, storage(TextureFormat::Rgba16Float), uniform});
  layouts_.ao_gather =
      layout_of(g, "ao gather",
                {floats, floats, floats, depth, storage(TextureFormat::Rgba16Float), uniform});
  layouts_.water_merge = layout_of(g, "water merge", {depth});
  layouts_.oit = layout_of(g, "oit", {floats, floats, floats});
  layouts_.water = layout_of(g, "water",
                             {floats, sampler, floats, depth, floats, sampler, read_only, words,
                              read_only, read_only, depth, read_only});

  const auto texture = [&](const char* label, gpu::TextureDimension dimension) {
    gpu::TextureDescriptor descriptor;
    descriptor.label = label;
    descriptor.size = {4, 4, dimension == gpu::TextureDimension::D3 ? 4u : 1u};
    descriptor.dimension = dimension;
    descriptor.format = TextureFormat::Rgba16Float;
    descriptor.usage = T;
    auto made = g.device.create_texture(descriptor);
    EXPECT_TRUE(made.has_value());
    return made ? *made->create_view() : gpu::TextureView{};
  };
  const auto buffer_of = [&](const char* label) {
    auto made = g.device.create_buffer(
        {label, 256, gpu::BufferUsage::Storage | gpu::BufferUsage::Uniform, false});
    EXPECT_TRUE(made.has_value());
    return made ? *made : gpu::Buffer{};
  };
  gpu::SamplerDescriptor linear;
  linear.label = "test linear";
  linear.mag_filter = gpu::FilterMode::Linear;
  linear.min_filter = gpu::FilterMode::Linear;
  const auto sampler_made = g.device.create_sampler(linear);
  ASSERT_TRUE(sampler_made.has_value());
  inputs_.frame_lamps = buffer_of("frame lamps");
  inputs_.cloud_detail = texture("cloud detail", gpu::TextureDimension::D3);
  inputs_.cloud_sampler = *sampler_made;
  inputs_.cloud_shadows = texture("cloud shadows", gpu::TextureDimension::D2);
  inputs_.bloom = texture("bloom", gpu::TextureDimension::D2);
  inputs_.post_sampler = *sampler_made;
  inputs_.exposure = buffer_of("exposure");
  inputs_.ao_params = buffer_of("ao params");
  inputs_.water_heights = {texture("heights a", gpu::TextureDimension::D2),
                           texture("heights b", gpu::TextureDimension::D2)};
  inputs_.water_buffers = {buffer_of("looks"), buffer_of("waves"), buffer_of("nodes"),
                           buffer_of("shore gain")};
  ASSERT_FALSE(HasFailure());

  // The cluster group comes with the buffers, here those construction makes.
  make_clusters();
  EXPECT_TRUE(slice_.clusters.group);
  ASSERT_TRUE(at(81, 50).has_value());
  const Targets& all = *slice_.targets;
  EXPECT_TRUE(all.clouds);
  EXPECT_TRUE(all.cloud_history[0] && all.cloud_history[1]);
  EXPECT_FALSE(all.cloud_history[0] == all.cloud_history[1]);
  EXPECT_TRUE(all.lighting);
  EXPECT_TRUE(all.tonemap);
  EXPECT_TRUE(all.pyramid_first);
  // Half 41 × 25: six levels, five of them made from the one above.
  ASSERT_EQ(all.sizes.pyramid_levels, 6u);
  EXPECT_EQ(all.pyramid_down.size(), 5u);
  EXPECT_TRUE(std::all_of(all.pyramid_down.begin(), all.pyramid_down.end(),
                          [](const gpu::BindGroup& group) { return static_cast<bool>(group); }));
  EXPECT_TRUE(all.cull_pyramid);
  EXPECT_TRUE(all.gtao && all.ao_gather[0] && all.ao_gather[1]);
  EXPECT_TRUE(all.water_merge);
  EXPECT_TRUE(all.oit);
  for (const gpu::BindGroup& water : all.water) {
    EXPECT_TRUE(water);
  }
  EXPECT_EQ(all.clouds.label(), "clouds");
  EXPECT_EQ(all.water[3].label(), "water");

  // Grown past the capacity, the cluster group is made anew over the new buffers.
  const gpu::BindGroup cluster_group = slice_.clusters.group;
  ASSERT_TRUE(at(4097, 64 * 36).has_value());
  EXPECT_TRUE(slice_.clusters.group);
  EXPECT_FALSE(slice_.clusters.group == cluster_group);
}

}  // namespace
}  // namespace ostrel::engine
