#pragma once

// The world renderer inside the facade: every layout, buffer, pipeline and target of the world
// frame, the frame graph and the state one frame hands the next. `Renderer::create` builds all
// of it once, compiling the pipelines on the job pool and waiting for each before it returns;
// `Renderer::render` draws one world frame: the prologue works out and writes the frame's
// uniforms and lists, every declared pass is recorded in order through the frame graph's
// recorder into one command encoder, and the encoder is submitted once.
//
// The passes are opened and closed empty until the parts that draw them exist; each of those
// parts replaces its pass's trivial pipeline and fills its recording. The post-processing and
// temporal stages are reached through `FrameStages`, whose null form keeps the render scale
// where it is set and opens "resolve" and "composite" empty, skipping the interface blur.
//
// Threads: construction runs on the owning thread and uses the pool's threads for the
// pipelines; rendering runs entirely on the owning thread.

#include <ostrel/engine/environment/sky_light.hpp>
#include <ostrel/engine/environment/water.hpp>
#include <ostrel/engine/render/camera.hpp>
#include <ostrel/engine/render/error.hpp>
#include <ostrel/engine/render/frame_builder.hpp>
#include <ostrel/engine/render/frame_group.hpp>
#include <ostrel/engine/render/graph.hpp>
#include <ostrel/engine/render/land.hpp>
#include <ostrel/engine/render/targets.hpp>
#include <ostrel/engine/store/draw.hpp>
#include <ostrel/engine/store/upload.hpp>

#include <ostrel/gpu/objects.hpp>

#include <ostrel/primitives/space.hpp>
#include <ostrel/primitives/time.hpp>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ostrel::engine {

struct Gpu;
class Scene;
class MaterialTable;

// --- the buffers made at construction --------------------------------------------------------

enum class RendererBuffer : std::uint8_t {
  Frame,
  NoFarTerrain,
  Particles,
  CullParams,
  CullStats,
  ShadowCullParams,
  FrameLamps,
  FrameFlames,
  FrameFalls,
  FrameJets,
  ClusterCounts,
  ClusterLamps,
  AoParams,
  Probes,
  ProbeGrid,
  ProbeLamps,
  LampRaySlots,
  WebsStir,
};
inline constexpr std::size_t kRendererBuffers = 18;

struct RendererBufferSpec {
  std::string_view label;
  std::uint64_t size = 0;
  gpu::BufferUsage usage = gpu::BufferUsage::None;
};
// Every buffer in `RendererBuffer` order with its label, size in bytes and usage.
const std::array<RendererBufferSpec, kRendererBuffers>& renderer_buffer_specs();

inline constexpr std::uint64_t kLampRecordBytes = 64;
inline constexpr std::uint64_t kFallRecordBytes = 112;
inline constexpr std::uint64_t kFrameFallsBytes = 5217408;
inline constexpr std::uint64_t kParticleBytes = 1048576;
inline constexpr std::uint64_t kFlameBytes = 32768;
inline constexpr std::uint64_t kJetBytes = 32784;
inline constexpr std::uint32_t kShadowAtlasSide = 4096;

// --- what a frame is given -------------------------------------------------------------------

// The record the facade assembles for each frame (its lists are the facade's, lent for the
// call).
struct RenderInputs {
  std::span<const glm::vec4> cell_rects;
  // GPU lamp records, 64 bytes each; at most 1,024 are written. The room boxes the lamps light
  // follow them in the same array, 64 bytes each, at most 1,024 written.
  std::span<const std::byte> lamps;
  std::size_t lamp_count = 0;
  std::size_t room_box_count = 0;
  std::span<const std::byte> flames;
  std::span<const std::byte> falls;
  std::span<const std::byte> jets;
  std::span<const std::byte> particles;
  std::span<const primitives::Vec3> feet;
  std::shared_ptr<const FarTerrain> far;
  Camera camera;
  SkyLight sky;
  Rgb ambient{};
  Rgb indoor{};
  bool outside_seen = true;
  bool sealed = false;
  // The ambience the eye stands in, none without one.
  std::optional<AmbienceState> ambience;
};

// The values the facade sets before each frame.
struct RendererValues {
  primitives::ServerTime clock;
  RenderSwitches switches;
  FrameSettings settings;
  // The renderer's own far distance, the lamps' distance and the view-distance factor.
  float far_distance = 4896.0F;
  float lamp_distance = 300.0F;
  float view_distance = 1.0F;
  // A fixed render scale keeps dynamic resolution out; the picture from above uses 1.
  std::optional<float> fixed_scale;
  bool weather = true;
  float ground_under_eye = 0.0F;
  float snow_share = 0.0F;
};

// The post-processing's and the temporal stage's share of a frame. The null form is in force
// until those stages exist: the scale stays as set, nothing jitters, and the end of the frame
// opens "resolve" and "composite" empty on the output and skips the interface blur's rounds.
class FrameStages {
 public:
  virtual ~FrameStages() = default;
  // The dynamic-resolution scale after the last frame's GPU time (0 when none was measured).
  virtual float scale(float fixed_or_last, double gpu_ms);
  // Whether the temporal mode chosen for the sizes jitters.
  virtual bool jitters(std::uint32_t render_width, std::uint32_t render_height,
                       std::uint32_t output_width, std::uint32_t output_height);
  // The exposure history restarts; `at_once`: the exposure is taken at once this frame.
  virtual void restart_exposure() {}
  virtual void exposure_at_once() {}
  // Records the passes from "resolve" on.
  virtual void record(FrameRecorder& recorder, const GraphDecl& decl,
                      const gpu::TextureView& output);
};

// --- mesh bucket drawing ---------------------------------------------------------------------

// One multi-draw call: consecutive buckets drawn with one pipeline.
struct BucketRun {
  PipelineKind kind = PipelineKind::OneSided;
  // Drawn from the pass's alternative list.
  bool alternative = false;
  // The first bucket and how many follow it.
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  friend bool operator==(const BucketRun&, const BucketRun&) = default;
};

// The buckets of a pass as runs: buckets of kind 3 or more left out; the alternative list chosen
// for a bucket when the pass has one and the bucket's mesh lies inside the mesh table with its
// level at most 63; a new run where the kind or the list changes or a bucket is left out.
std::vector<BucketRun> bucket_runs(std::span<const Bucket> buckets,
                                   std::span<const std::uint32_t> mesh_levels,
                                   bool has_alternative);

inline constexpr std::uint32_t kMostSlimLevel = 63;

// --- the renderer ----------------------------------------------------------------------------

struct PassPipelines {
  // Per pipeline: its label, as the jobs made them, in the order they were waited for.
  std::vector<std::string_view> labels;
  std::vector<gpu::RenderPipeline> render;
  std::vector<gpu::ComputePipeline> compute;
};

// How many pipeline threads construction uses; none: the environment's count.
struct RendererOptions {
  std::optional<std::size_t> pipeline_threads;
};

class Renderer {
 public:
  static std::expected<Renderer, EngineError> create(const Gpu& gpu, const Scene& scene,
                                                     const MaterialTable& materials,
                                                     gpu::TextureFormat output_format,
                                                     RendererOptions options = {});

  Renderer(Renderer&&) noexcept;
  Renderer& operator=(Renderer&&) noexcept;
  ~Renderer();

  // One world frame into the output. Fails with "the material table is not uploaded" before
  // recording anything while the table has no bind group.
  std::expected<void, EngineError> render(const Gpu& gpu, Scene& scene,
                                          const MaterialTable& materials,
                                          const RenderInputs& inputs,
                                          const gpu::TextureView& output,
                                          std::uint32_t output_width, std::uint32_t output_height);

  // The land the frame reads; the frame group is made anew over it.
  std::expected<void, EngineError> set_land(const Gpu& gpu, const LandField& field);
  // Forgets what was worked out round the eye (the history of the matrices).
  void reset_position_caches();

  RendererValues values;
  // Replaced by the post-processing and temporal stages once they exist.
  std::unique_ptr<FrameStages> stages;

  const FrameGraph& graph() const { return graph_; }
  FrameGraph& graph() { return graph_; }
  // Every buffer of the table, in its order.
  std::array<gpu::Buffer, kRendererBuffers> buffers() const;
  const gpu::Texture& shadow_atlas() const { return shadow_atlas_; }
  const gpu::Sampler& shadow_compare() const { return shadow_compare_; }
  const gpu::BindGroupLayout& scene_layout() const { return scene_layout_; }
  const gpu::BindGroup& scene_group() const { return scene_group_; }
  const PassPipelines& pipelines() const { return pipelines_; }
  const RenderTargets& targets() const { return targets_; }
  // The counts this frame wrote.
  std::uint32_t lamps_written() const { return lamps_written_; }
  std::uint32_t falls_written() const { return falls_written_; }
  // Records the "frame falls" buffer holds.
  std::uint64_t falls_capacity() const { return falls_capacity_; }
  std::uint32_t settle_countdown() const { return settle_; }
  std::optional<float> last_day_share() const { return day_share_; }
  // Times the day-share jump restarted the histories.
  std::uint32_t history_restarts() const { return history_restarts_; }
  std::uint32_t render_width() const { return render_width_; }
  std::uint32_t render_height() const { return render_height_; }
  float render_scale() const { return render_scale_; }
  std::uint64_t frames() const { return frame_count_; }
  // The last frame's `Frame` block as written the second time.
  const Frame& last_frame() const { return last_frame_; }
  // The faded draws of the last frame.
  std::size_t faded_draws() const { return faded_; }

 private:
  explicit Renderer(FrameGraph graph);
  std::expected<void, EngineError> prologue(const Gpu& gpu, Scene& scene,
                                            const MaterialTable& materials,
                                            const RenderInputs& inputs, std::uint32_t output_width,
                                            std::uint32_t output_height);
  void record_passes(const Gpu& gpu, const Scene& scene, const MaterialTable& materials,
                     FrameRecorder& recorder, const gpu::TextureView& output);
  void draw_buckets(gpu::RenderPassEncoder& pass, const Scene& scene,
                    const MaterialTable& materials) const;

  FrameGraph graph_;
  FrameResources frame_;
  LandSlice land_;
  gpu::BindGroup frame_group_;
  gpu::BindGroupLayout scene_layout_;
  gpu::BindGroup scene_group_;
  std::array<gpu::Buffer, kRendererBuffers> buffers_;
  gpu::Texture shadow_atlas_;
  gpu::TextureView shadow_atlas_view_;
  gpu::Sampler shadow_compare_;
  gpu::PipelineLayout mesh_layout_;
  PassPipelines pipelines_;
  RenderTargets targets_;
  TargetLayouts target_layouts_;
  WaterGpu water_;
  FrameHistory history_;
  gpu::TextureFormat output_format_ = gpu::TextureFormat::Rgba8UnormSrgb;

  std::uint64_t frame_count_ = 0;
  std::optional<float> day_share_;
  std::uint32_t settle_ = 0;
  std::uint32_t history_restarts_ = 0;
  std::uint64_t falls_capacity_ = 0;
  std::uint32_t lamps_written_ = 0;
  std::uint32_t falls_written_ = 0;
  std::uint32_t flames_written_ = 0;
  std::uint32_t jets_written_ = 0;
  std::uint32_t render_width_ = 0;
  std::uint32_t render_height_ = 0;
  float render_scale_ = 1.0F;
  std::size_t faded_ = 0;
  std::size_t translucent_ = 0;
  Frame last_frame_{};
};

namespace renderer {

// The change of the day share measured round the day: min(|d|, 1 − |d|).
float day_share_change(float from, float to);
// A change of more than 0.01 restarts the histories.
inline constexpr float kDayJump = 0.01F;
inline constexpr std::uint32_t kSettleFrames = 12;

// The matrix as the scene store's views take it.
glm::mat4 to_glm(const Mat4& m);

// The scale held in 0.1 … 1.0 (not a number: 1).
float clamp_scale(float scale);
// round(output × scale), at least 1 and at most the output.
std::uint32_t render_side(std::uint32_t output, float scale);

}  // namespace renderer

}  // namespace ostrel::engine
