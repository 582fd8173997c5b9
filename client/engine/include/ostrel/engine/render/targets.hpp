#pragma once

// The renderer's size-dependent targets: 25 textures over the render size (the G-buffer and
// scene targets at full size, the clouds at two thirds, the depth pyramid, occlusion and lamp
// shadows at half size), a view of each and of every pyramid level, the water's samplers and
// "no water depth", the lamp clusters' buffers (which only grow), and the bind groups of the
// passes that read them. They are made by the first frame and again only when the render size
// changes; a remake discards every history and restarts the clouds' and the occlusion's
// history counts.
//
// A pass's bind group is made here once its layout exists (`TargetLayouts`, an empty handle
// while the pass is not built) together with what it binds besides the targets
// (`TargetInputs`).

#include <ostrel/engine/render/error.hpp>

#include <ostrel/gpu/objects.hpp>
#include <ostrel/gpu/types.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrel::engine {

struct Gpu;

struct TargetSizes {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // ceil(W / 2) × ceil(H / 2), each at least 1.
  std::uint32_t half_width = 0;
  std::uint32_t half_height = 0;
  // ceil(2W / 3) × ceil(2H / 3), each at least 1.
  std::uint32_t cloud_width = 0;
  std::uint32_t cloud_height = 0;
  // floor(log2(max(half width, half height))) + 1.
  std::uint32_t pyramid_levels = 0;
  friend bool operator==(const TargetSizes&, const TargetSizes&) = default;
};
TargetSizes target_sizes(std::uint32_t width, std::uint32_t height);

enum class TargetId : std::uint8_t {
  Albedo,
  Normal,
  Surface,
  Motion,
  Ids,
  Depth,
  Hdr,
  Objects,
  Clouds,
  CloudsMarched,
  CloudsHistory,
  DepthPyramid,
  LampShadows,
  AmbientOcclusion,
  OcclusionSearch,
  OcclusionGathered0,
  OcclusionGathered1,
  SceneBeforeWater,
  DepthBehindIce,
  OitSum,
  OitRevealage,
  OitAdditive,
  ToneMapped,
  LastMaterials,
  ReactiveMask,
};
inline constexpr std::size_t kTargetCount = 25;

enum class TargetScale : std::uint8_t { Full, Half, Cloud };

struct TargetSpec {
  std::string_view label;
  gpu::TextureFormat format;
  TargetScale scale;
  // The depth pyramid has a level per halving; every other target one.
  bool pyramid;
  gpu::TextureUsage usage;
};
// Every target in `TargetId` order.
const std::array<TargetSpec, kTargetCount>& target_specs();

struct Target {
  gpu::Texture texture;
  gpu::TextureView view;
};

struct Targets {
  TargetSizes sizes;
  std::array<Target, kTargetCount> textures;
  // One view per level of the depth pyramid.
  std::vector<gpu::TextureView> pyramid_levels;
  gpu::Sampler water_clamp;
  gpu::Sampler water_repeat;
  // 1 × 1 Depth32Float, texture binding only: the depth behind the ice where the water is drawn
  // without it.
  Target no_water_depth;

  // The passes' groups; empty while the pass's layout does not exist.
  gpu::BindGroup clouds;
  std::array<gpu::BindGroup, 2> cloud_history;
  gpu::BindGroup lighting;
  gpu::BindGroup tonemap;
  gpu::BindGroup pyramid_first;
  // Level i (from 1) at index i − 1.
  std::vector<gpu::BindGroup> pyramid_down;
  gpu::BindGroup cull_pyramid;
  gpu::BindGroup gtao;
  // Group k writes gathered target k and reads gathered target 1 − k.
  std::array<gpu::BindGroup, 2> ao_gather;
  gpu::BindGroup water_merge;
  gpu::BindGroup oit;
  // Index 2 × depth + k: depth 0 with "depth behind the ice", 1 with "no water depth"; k the
  // water simulation's height field.
  std::array<gpu::BindGroup, 4> water;

  const Target& operator[](TargetId id) const { return textures[static_cast<std::size_t>(id)]; }
};

// The layouts of the passes whose groups the targets make; an empty handle: not built yet.
struct TargetLayouts {
  gpu::BindGroupLayout clusters;
  gpu::BindGroupLayout clouds;
  gpu::BindGroupLayout cloud_history;
  gpu::BindGroupLayout lighting;
  gpu::BindGroupLayout tonemap;
  gpu::BindGroupLayout pyramid_first;
  gpu::BindGroupLayout pyramid;
  gpu::BindGroupLayout cull_pyramid;
  gpu::BindGroupLayout gtao;
  gpu::BindGroupLayout ao_gather;
  gpu::BindGroupLayout water_merge;
  gpu::BindGroupLayout oit;
  gpu::BindGroupLayout water;
};

// What those groups bind besides the targets, from the parts that own it.
struct TargetInputs {
  // The clusters' binding 0.
  gpu::Buffer frame_lamps;
  // The clouds' detail volume, its sampler (also the cloud history's) and their shadow map.
  gpu::TextureView cloud_detail;
  gpu::Sampler cloud_sampler;
  gpu::TextureView cloud_shadows;
  // The post-processing's bloom, its linear sampler and its exposure state.
  gpu::TextureView bloom;
  gpu::Sampler post_sampler;
  gpu::Buffer exposure;
  gpu::Buffer ao_params;
  // The water simulation's two height fields and its looks, waves, nodes and shore-gain
  // buffers (water bindings 6, 8, 9 and 11).
  std::array<gpu::TextureView, 2> water_heights;
  std::array<gpu::Buffer, 4> water_buffers;
};

inline constexpr std::uint32_t kClusterTileCapacity = 2304;
inline constexpr std::uint64_t kClusterCountBytes = 96;
inline constexpr std::uint64_t kClusterLampBytes = 4608;

struct ClusterBuffers {
  gpu::Buffer counts;
  gpu::Buffer lamps;
  std::uint32_t capacity = 0;
  // "clusters": 0 the frame lamps, 1 the counts, 2 the lamps; empty without its layout.
  gpu::BindGroup group;
};

// The renderer's slice of them: at most one set of targets (none until a frame is rendered),
// the cluster buffers and the history counts the remake restarts.
struct RenderTargets {
  std::optional<Targets> targets;
  ClusterBuffers clusters;
  std::uint32_t cloud_history_frames = 0;
  std::uint32_t occlusion_history_frames = 0;
};

// 64-pixel tiles across times down.
std::uint32_t cluster_tiles(std::uint32_t width, std::uint32_t height);

// The cluster buffers as construction makes them, for 2,304 tiles.
std::expected<ClusterBuffers, EngineError> cluster_buffers(const Gpu& gpu,
                                                           const TargetLayouts& layouts,
                                                           const TargetInputs& inputs);

namespace renderer {

// Makes the targets for a render size when none exist or their size differs: grows the cluster
// buffers past their capacity, makes every texture, view, sampler and group in order, restarts
// the histories and drops the old targets; at the kept size it does nothing.
std::expected<void, EngineError> targets(RenderTargets& slice, const Gpu& gpu, std::uint32_t width,
                                         std::uint32_t height, const TargetLayouts& layouts,
                                         const TargetInputs& inputs);

}  // namespace renderer

}  // namespace ostrel::engine
