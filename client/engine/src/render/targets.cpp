#include <ostrel/engine/render/targets.hpp>

#include <ostrel/engine/render/gpu.hpp>

#include <ostrel/gpu/descriptors.hpp>

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <string>

namespace ostrel::engine {

namespace {

using gpu::TextureFormat;
using gpu::TextureUsage;

constexpr TextureUsage R = TextureUsage::RenderAttachment;
constexpr TextureUsage T = TextureUsage::TextureBinding;
constexpr TextureUsage S = TextureUsage::StorageBinding;
constexpr TextureUsage CS = TextureUsage::CopySrc;
constexpr TextureUsage CD = TextureUsage::CopyDst;

constexpr TargetScale kFull = TargetScale::Full;
constexpr TargetScale kHalf = TargetScale::Half;
constexpr TargetScale kCloud = TargetScale::Cloud;

const std::array<TargetSpec, kTargetCount> kSpecs{{
    {"albedo", TextureFormat::Rgba8UnormSrgb, kFull, false, R | T | CS},
    {"normal", TextureFormat::Rg16Float, kFull, false, R | T | CS},
    {"surface", TextureFormat::Rgba8Unorm, kFull, false, R | T | CS},
    {"motion", TextureFormat::Rg16Float, kFull, false, R | T | CS},
    {"ids", TextureFormat::R32Uint, kFull, false, R | T | CS},
    {"depth", TextureFormat::Depth32Float, kFull, false, R | T | CS},
    {"hdr", TextureFormat::Rgba16Float, kFull, false, R | T | CS},
    {"objects", TextureFormat::R32Uint, kFull, false, R | T | CS},
    {"clouds", TextureFormat::Rgba16Float, kCloud, false, S | T},
    {"clouds marched", TextureFormat::Rgba16Float, kCloud, false, S | T},
    {"clouds history", TextureFormat::Rgba16Float, kCloud, false, S | T},
    {"depth pyramid", TextureFormat::R32Float, kHalf, true, S | T},
    {"lamp shadows", TextureFormat::Rgba8Unorm, kHalf, false, S | T},
    {"ambient occlusion", TextureFormat::Rgba8Unorm, kHalf, false, S | T},
    {"ambient occlusion search", TextureFormat::Rgba16Float, kHalf, false, S | T},
    {"ambient occlusion gathered", TextureFormat::Rgba16Float, kHalf, false, S | T},
    {"ambient occlusion gathered", TextureFormat::Rgba16Float, kHalf, false, S | T},
    {"scene before the water", TextureFormat::Rgba16Float, kFull, false, T | CD},
    {"depth behind the ice", TextureFormat::Depth32Float, kFull, false, R | T | CD},
    {"oit sum", TextureFormat::Rgba16Float, kFull, false, R | T},
    {"oit revealage", TextureFormat::R16Float, kFull, false, R | T},
    {"oit additive", TextureFormat::Rgba16Float, kFull, false, R | T},
    {"tone mapped", TextureFormat::Rgba16Float, kFull, false, R | T | CS},
    {"last frame's materials", TextureFormat::R32Uint, kFull, false, T | CD},
    {"reactive mask", TextureFormat::R8Unorm, kFull, false, R | T},
}};

std::uint32_t ceil_div(std::uint64_t value, std::uint64_t by) {
  return static_cast<std::uint32_t>((value + by - 1) / by);
}

gpu::BufferBinding whole(const gpu::Buffer& buffer) {
  return {buffer, 0, std::nullopt};
}

// A group over the layout, or none while the layout does not exist.
std::expected<gpu::BindGroup, EngineError> group(
    const Gpu& gpu, const gpu::BindGroupLayout& layout, std::string label,
    std::initializer_list<gpu::BindGroupEntry> entries) {
  if (!layout) {
    return gpu::BindGroup{};
  }
  const std::vector<gpu::BindGroupEntry> list(entries);
  return device_result(gpu.device.create_bind_group({std::move(label), layout, list}));
}

std::expected<Target, EngineError> make_target(const Gpu& gpu, const TargetSpec& spec,
                                               const TargetSizes& sizes) {
  gpu::TextureDescriptor descriptor;
  descriptor.label = std::string(spec.label);
  switch (spec.scale) {
    case TargetScale::Full:
      descriptor.size = {sizes.width, sizes.height, 1};
      break;
    case TargetScale::Half:
      descriptor.size = {sizes.half_width, sizes.half_height, 1};
      break;
    case TargetScale::Cloud:
      descriptor.size = {sizes.cloud_width, sizes.cloud_height, 1};
      break;
  }
  descriptor.mip_level_count = spec.pyramid ? sizes.pyramid_levels : 1;
  descriptor.format = spec.format;
  descriptor.usage = spec.usage;
  Target target;
  target.texture = OSTREL_TRY(device_result(gpu.device.create_texture(descriptor)));
  target.view = OSTREL_TRY(device_result(target.texture.create_view()));
  return target;
}

// Makes the targets of the listed ids.
std::expected<void, EngineError> make_targets(Targets& targets, const Gpu& gpu,
                                              std::initializer_list<TargetId> ids) {
  for (const TargetId id : ids) {
    const auto index = static_cast<std::size_t>(id);
    targets.textures[index] = OSTREL_TRY(make_target(gpu, kSpecs[index], targets.sizes));
  }
  return {};
}

std::expected<void, EngineError> grow_clusters(ClusterBuffers& clusters, const Gpu& gpu,
                                               std::uint32_t tiles, const TargetLayouts& layouts,
                                               const TargetInputs& inputs) {
  const auto usage = gpu::BufferUsage::Storage | gpu::BufferUsage::CopySrc;
  ClusterBuffers grown;
  grown.counts = OSTREL_TRY(device_result(
      gpu.device.create_buffer({"cluster counts", kClusterCountBytes * tiles, usage, false})));
  grown.lamps = OSTREL_TRY(device_result(
      gpu.device.create_buffer({"cluster lamps", kClusterLampBytes * tiles, usage, false})));
  grown.capacity = tiles;
  if (inputs.frame_lamps) {
    grown.group = OSTREL_TRY(
        group(gpu, layouts.clusters, "clusters",
              {{0, whole(inputs.frame_lamps)}, {1, whole(grown.counts)}, {2, whole(grown.lamps)}}));
  }
  clusters = std::move(grown);
  return {};
}

}  // namespace

TargetSizes target_sizes(std::uint32_t width, std::uint32_t height) {
  TargetSizes sizes;
  sizes.width = width;
  sizes.height = height;
  sizes.half_width = std::max(ceil_div(width, 2), 1u);
  sizes.half_height = std::max(ceil_div(height, 2), 1u);
  sizes.cloud_width = std::max(ceil_div(std::uint64_t{width} * 2, 3), 1u);
  sizes.cloud_height = std::max(ceil_div(std::uint64_t{height} * 2, 3), 1u);
  sizes.pyramid_levels =
      static_cast<std::uint32_t>(std::bit_width(std::max(sizes.half_width, sizes.half_height)));
  return sizes;
}

const std::array<TargetSpec, kTargetCount>& target_specs() {
  return kSpecs;
}

std::uint32_t cluster_tiles(std::uint32_t width, std::uint32_t height) {
  return ceil_div(width, 64) * ceil_div(height, 64);
}

std::expected<ClusterBuffers, EngineError> cluster_buffers(const Gpu& gpu,
                                                           const TargetLayouts& layouts,
                                                           const TargetInputs& inputs) {
  ClusterBuffers clusters;
  OSTREL_TRY_VOID(grow_clusters(clusters, gpu, kClusterTileCapacity, layouts, inputs));
  return clusters;
}

namespace renderer {

std::expected<void, EngineError> targets(RenderTargets& slice, const Gpu& gpu, std::uint32_t width,
                                         std::uint32_t height, const TargetLayouts& layouts,
                                         const TargetInputs& inputs) {
  // 1. Nothing to do at the kept size.
  if (slice.targets && slice.targets->sizes.width == width &&
      slice.targets->sizes.height == height) {
    return {};
  }
  // 2. The cluster buffers only grow.
  const std::uint32_t tiles = cluster_tiles(width, height);
  if (tiles > slice.clusters.capacity) {
    OSTREL_TRY_VOID(grow_clusters(slice.clusters, gpu, tiles, layouts, inputs));
  }

  Targets t;
  t.sizes = target_sizes(width, height);
  auto view = [&t](TargetId id) -> const gpu::TextureView& { return t[id].view; };

  // 3. The G-buffer and scene targets.
  OSTREL_TRY_VOID(
      make_targets(t, gpu,
                   {TargetId::Albedo, TargetId::Normal, TargetId::Surface, TargetId::Motion,
                    TargetId::Ids, TargetId::Depth, TargetId::Hdr, TargetId::Objects}));

  // 4. The clouds, with the march's group and the two history groups.
  OSTREL_TRY_VOID(
      make_targets(t, gpu, {TargetId::Clouds, TargetId::CloudsMarched, TargetId::CloudsHistory}));
  if (inputs.cloud_detail && inputs.cloud_sampler && inputs.cloud_shadows) {
    t.clouds = OSTREL_TRY(group(gpu, layouts.clouds, "clouds",
                                {{0, view(TargetId::Depth)},
                                 {1, view(TargetId::CloudsMarched)},
                                 {2, inputs.cloud_detail},
                                 {3, inputs.cloud_sampler},
                                 {4, inputs.cloud_shadows}}));
  }
  if (inputs.cloud_sampler) {
    t.cloud_history[0] = OSTREL_TRY(group(gpu, layouts.cloud_history, "cloud history",
                                          {{0, view(TargetId::CloudsMarched)},
                                           {1, view(TargetId::CloudsHistory)},
                                           {2, inputs.cloud_sampler},
                                           {3, view(TargetId::Clouds)}}));
    t.cloud_history[1] = OSTREL_TRY(group(gpu, layouts.cloud_history, "cloud history",
                                          {{0, view(TargetId::Clouds)},
                                           {1, view(TargetId::Clouds)},
                                           {2, inputs.cloud_sampler},
                                           {3, view(TargetId::CloudsHistory)}}));
  }
  slice.cloud_history_frames = 0;

  // 5. The lighting's and the tone map's groups, once their parts exist.
  if (inputs.cloud_shadows) {
    t.lighting = OSTREL_TRY(group(gpu, layouts.lighting, "lighting",
                                  {{0, view(TargetId::Albedo)},
                                   {1, view(TargetId::Normal)},
                                   {2, view(TargetId::Surface)},
                                   {3, view(TargetId::Depth)},
                                   {4, view(TargetId::Clouds)},
                                   {5, inputs.cloud_shadows},
                                   {6, view(TargetId::Ids)}}));
  }
  if (inputs.bloom && inputs.post_sampler && inputs.exposure) {
    t.tonemap = OSTREL_TRY(group(gpu, layouts.tonemap, "tonemap",
                                 {{0, view(TargetId::Hdr)},
                                  {1, inputs.bloom},
                                  {2, inputs.post_sampler},
                                  {3, whole(inputs.exposure)},
                                  {4, view(TargetId::Depth)},
                                  {5, view(TargetId::Objects)},
                                  {6, view(TargetId::Surface)}}));
  }

  // 6. The depth pyramid, a view per level and its groups.
  OSTREL_TRY_VOID(make_targets(t, gpu, {TargetId::DepthPyramid}));
  const gpu::Texture& pyramid = t[TargetId::DepthPyramid].texture;
  for (std::uint32_t level = 0; level < t.sizes.pyramid_levels; ++level) {
    gpu::TextureViewDescriptor level_view;
    level_view.label = fmt::format("depth pyramid level {}", level);
    level_view.base_mip_level = level;
    level_view.mip_level_count = 1;
    t.pyramid_levels.push_back(OSTREL_TRY(device_result(pyramid.create_view(level_view))));
  }
  t.pyramid_first = OSTREL_TRY(group(gpu, layouts.pyramid_first, "pyramid level 0",
                                     {{0, view(TargetId::Depth)}, {1, t.pyramid_levels[0]}}));
  if (layouts.pyramid) {
    for (std::uint32_t level = 1; level < t.sizes.pyramid_levels; ++level) {
      t.pyramid_down.push_back(
          OSTREL_TRY(group(gpu, layouts.pyramid, "pyramid level",
                           {{0, t.pyramid_levels[level - 1]}, {1, t.pyramid_levels[level]}})));
    }
  }
  t.cull_pyramid = OSTREL_TRY(
      group(gpu, layouts.cull_pyramid, "cull pyramid", {{0, view(TargetId::DepthPyramid)}}));

  // 7. The lamp shadows and the occlusion, with its groups; the occlusion restarts.
  OSTREL_TRY_VOID(
      make_targets(t, gpu,
                   {TargetId::LampShadows, TargetId::AmbientOcclusion, TargetId::OcclusionSearch,
                    TargetId::OcclusionGathered0, TargetId::OcclusionGathered1}));
  if (inputs.ao_params) {
    t.gtao = OSTREL_TRY(group(gpu, layouts.gtao, "gtao",
                              {{0, view(TargetId::Depth)},
                               {1, view(TargetId::OcclusionSearch)},
                               {2, whole(inputs.ao_params)}}));
    const std::array<TargetId, 2> gathered{TargetId::OcclusionGathered0,
                                           TargetId::OcclusionGathered1};
    for (std::size_t k = 0; k < 2; ++k) {
      t.ao_gather[k] = OSTREL_TRY(group(gpu, layouts.ao_gather, "ao gather",
                                        {{0, view(TargetId::OcclusionSearch)},
                                         {1, view(gathered[1 - k])},
                                         {2, view(TargetId::Motion)},
                                         {3, view(TargetId::Depth)},
                                         {4, view(gathered[k])},
                                         {5, whole(inputs.ao_params)}}));
    }
  }
  slice.occlusion_history_frames = 0;

  // 8. The copies the water and the see-through passes read.
  OSTREL_TRY_VOID(make_targets(t, gpu, {TargetId::SceneBeforeWater, TargetId::DepthBehindIce}));
  t.water_merge = OSTREL_TRY(
      group(gpu, layouts.water_merge, "water merge", {{0, view(TargetId::DepthBehindIce)}}));

  // 9. The weighted transparency.
  OSTREL_TRY_VOID(
      make_targets(t, gpu, {TargetId::OitSum, TargetId::OitRevealage, TargetId::OitAdditive}));
  t.oit = OSTREL_TRY(group(gpu, layouts.oit, "oit",
                           {{0, view(TargetId::OitSum)},
                            {1, view(TargetId::OitRevealage)},
                            {2, view(TargetId::OitAdditive)}}));

  // 10. The water's samplers, "no water depth" and its four groups.
  gpu::SamplerDescriptor clamp;
  clamp.label = "water clamp";
  clamp.mag_filter = gpu::FilterMode::Linear;
  clamp.min_filter = gpu::FilterMode::Linear;
  t.water_clamp = OSTREL_TRY(device_result(gpu.device.create_sampler(clamp)));
  gpu::SamplerDescriptor repeat = clamp;
  repeat.label = "water repeat";
  repeat.address_mode_u = gpu::AddressMode::Repeat;
  repeat.address_mode_v = gpu::AddressMode::Repeat;
  t.water_repeat = OSTREL_TRY(device_result(gpu.device.create_sampler(repeat)));
  gpu::TextureDescriptor no_depth;
  no_depth.label = "no water depth";
  no_depth.format = TextureFormat::Depth32Float;
  no_depth.usage = T;
  t.no_water_depth.texture = OSTREL_TRY(device_result(gpu.device.create_texture(no_depth)));
  t.no_water_depth.view = OSTREL_TRY(device_result(t.no_water_depth.texture.create_view()));
  const bool water_inputs =
      inputs.water_heights[0] && inputs.water_heights[1] &&
      std::all_of(inputs.water_buffers.begin(), inputs.water_buffers.end(),
                  [](const gpu::Buffer& buffer) { return static_cast<bool>(buffer); });
  if (water_inputs) {
    const std::array<const gpu::TextureView*, 2> depths{&view(TargetId::DepthBehindIce),
                                                        &t.no_water_depth.view};
    for (std::size_t d = 0; d < 2; ++d) {
      for (std::size_t k = 0; k < 2; ++k) {
        t.water[2 * d + k] = OSTREL_TRY(group(gpu, layouts.water, "water",
                                              {{0, view(TargetId::SceneBeforeWater)},
                                               {1, t.water_clamp},
                                               {2, view(TargetId::Surface)},
                                               {3, view(TargetId::Depth)},
                                               {4, inputs.water_heights[k]},
                                               {5, t.water_repeat},
                                               {6, whole(inputs.water_buffers[0])},
                                               {7, view(TargetId::Ids)},
                                               {8, whole(inputs.water_buffers[1])},
                                               {9, whole(inputs.water_buffers[2])},
                                               {10, *depths[d]},
                                               {11, whole(inputs.water_buffers[3])}}));
      }
    }
  }

  // 11. What the tone map and the temporal stage write and keep.
  OSTREL_TRY_VOID(make_targets(
      t, gpu, {TargetId::ToneMapped, TargetId::LastMaterials, TargetId::ReactiveMask}));

  // 12. The old targets go.
  slice.targets = std::move(t);
  return {};
}

}  // namespace renderer

}  // namespace ostrel::engine
