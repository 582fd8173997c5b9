#include <ostrel/engine/render/renderer.hpp>

#include <ostrel/engine/render/gpu.hpp>
#include <ostrel/engine/render/jobs.hpp>
#include <ostrel/engine/store/materials.hpp>
#include <ostrel/engine/store/scene.hpp>

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace ostrel::engine {

namespace {

using gpu::BufferUsage;
constexpr BufferUsage kUniform = BufferUsage::Uniform;
constexpr BufferUsage kStorage = BufferUsage::Storage;
constexpr BufferUsage kCopyDst = BufferUsage::CopyDst;
constexpr BufferUsage kCopySrc = BufferUsage::CopySrc;

const std::array<RendererBufferSpec, kRendererBuffers> kBufferSpecs{{
    {"frame", kFrameBufferBytes, kUniform | kCopyDst},
    {"no far terrain", kNoFarTerrainBytes, kUniform},
    {"particles", kParticleBytes, kStorage | kCopyDst},
    {"cull params", 336, kUniform | kCopyDst},
    {"cull stats", 16, kStorage | kCopyDst | kCopySrc},
    {"shadow cull params", 2560, kUniform | kCopyDst},
    {"frame lamps", 131072, kStorage | kCopyDst},
    {"frame flames", kFlameBytes, kStorage | kCopyDst},
    {"frame falls", kFrameFallsBytes, kStorage | kCopyDst},
    {"frame jets", kJetBytes, kStorage | kCopyDst},
    {"cluster counts", kClusterCountBytes* kClusterTileCapacity, kStorage | kCopySrc},
    {"cluster lamps", kClusterLampBytes* kClusterTileCapacity, kStorage | kCopySrc},
    {"ao params", 16, kUniform | kCopyDst},
    {"probes", 655360, kStorage},
    {"probe grid", 48, kUniform | kCopyDst},
    {"probe lamps", 2048, kStorage | kCopyDst},
    {"lamp ray slots", 16, kUniform | kCopyDst},
    {"webs stir", 272, kUniform | kCopyDst},
}};

constexpr std::size_t index(RendererBuffer buffer) {
  return static_cast<std::size_t>(buffer);
}

// --- the pipelines of the passes -------------------------------------------------------------

enum class JobKind : std::uint8_t { Render, Compute };

// One pipeline job: its label and entry points, as the pass that owns it names them.
struct PipelineJob {
  std::string_view label;
  JobKind kind = JobKind::Render;
  std::string_view vertex;
  std::string_view fragment;
};

// Every pipeline of the world frame in the order construction starts them. The passes that
// draw nothing yet get a trivial pipeline over these entry points, which the pass replaces.
const std::vector<PipelineJob>& pipeline_jobs() {
  static const std::vector<PipelineJob> jobs{
      {"hiz_first", JobKind::Compute, "main", {}},
      {"hiz_down", JobKind::Compute, "main", {}},
      {"cull", JobKind::Compute, "main", {}},
      {"pick", JobKind::Compute, "main", {}},
      {"mesh", JobKind::Render, "vs_main", "fs_object"},
      {"mesh", JobKind::Render, "vs_main", "fs_object"},
      {"mesh", JobKind::Render, "vs_main", "fs_object"},
      {"shadow casters", JobKind::Render, "vs_shadow", "fs_shadow"},
      {"shadow casters", JobKind::Render, "vs_shadow", "fs_shadow"},
      {"shelter", JobKind::Render, "vs_shelter", "fs_shadow"},
      {"clusters", JobKind::Compute, "main", {}},
      {"ao gather", JobKind::Compute, "main", {}},
      {"ao blur", JobKind::Compute, "main", {}},
      {"gtao", JobKind::Compute, "main", {}},
      {"update", JobKind::Compute, "main", {}},
      {"translucent", JobKind::Render, "vs_main", "fs_translucent"},
      {"additive", JobKind::Render, "vs_main", "fs_translucent"},
      {"translucent oit", JobKind::Render, "vs_main", "fs_translucent_oit"},
      {"additive oit", JobKind::Render, "vs_main", "fs_translucent_oit"},
      {"particles", JobKind::Render, "vs_particle", "fs_particle"},
      {"particles additive", JobKind::Render, "vs_particle", "fs_particle"},
      {"particles oit", JobKind::Render, "vs_particle", "fs_particle_oit"},
      {"particles additive oit", JobKind::Render, "vs_particle", "fs_particle_oit"},
      {"webs", JobKind::Render, "vs_web", "fs_web"},
      {"webs oit", JobKind::Render, "vs_web", "fs_web_oit"},
      {"flames", JobKind::Render, "vs_flame", "fs_flame"},
      {"flames oit", JobKind::Render, "vs_flame", "fs_flame_oit"},
      {"falls", JobKind::Render, "vs_fall", "fs_fall"},
      {"falls oit", JobKind::Render, "vs_fall", "fs_fall_oit"},
      {"bolts", JobKind::Render, "vs_bolt", "fs_bolt"},
      {"bolts oit", JobKind::Render, "vs_bolt", "fs_bolt_oit"},
      {"faded depth", JobKind::Render, "vs_main", "fs_faded_depth"},
      {"faded depth two-sided", JobKind::Render, "vs_main", "fs_faded_depth"},
      {"faded", JobKind::Render, "vs_main", "fs_faded"},
      {"faded two-sided", JobKind::Render, "vs_main", "fs_faded"},
      {"translucent objects", JobKind::Render, "vs_main", "fs_translucent_object"},
      {"ice", JobKind::Render, "vs_main", "fs_ice"},
      {"see-through ice", JobKind::Render, "vs_main", "fs_ice"},
      {"pool", JobKind::Render, "vs_main", "fs_pool"},
      {"blobs", JobKind::Render, "vs_blob", "fs_blob"},
      {"haze", JobKind::Render, "vs_haze", "fs_haze"},
      {"jets", JobKind::Render, "vs_jet", "fs_jet"},
      {"puffs", JobKind::Render, "vs_puff", "fs_puff"},
      {"ground depth", JobKind::Render, "vs_depth", "fs_depth"},
      {"trace", JobKind::Compute, "main", {}},
      {"lighting", JobKind::Render, "vs_fullscreen", "fs_lighting"},
      {"tonemap", JobKind::Render, "vs_fullscreen", "fs_tonemap"},
      {"oit", JobKind::Render, "vs_fullscreen", "fs_oit"},
      {"sky motion", JobKind::Render, "vs_sky_motion", "fs_sky_motion"},
      {"cover draws", JobKind::Render, "vs_cover", "fs_cover"},
      {"grass", JobKind::Render, "vs_blade", "fs_blade"},
      {"flowers", JobKind::Render, "vs_flower", "fs_flower"},
      {"stones", JobKind::Render, "vs_stone", "fs_stone"},
      {"water depth", JobKind::Render, "vs_water", "fs_water_depth"},
      {"water", JobKind::Render, "vs_fullscreen", "fs_water"},
      {"water merge", JobKind::Render, "vs_fullscreen", "fs_water_merge"},
      {"far water", JobKind::Render, "vs_fullscreen", "fs_far_water"},
      {"puddles", JobKind::Render, "vs_fullscreen", "fs_puddles"},
  };
  return jobs;
}

// The trivial text that declares every entry point the jobs name: vertices at the origin,
// fragments of zero, compute kernels doing nothing.
std::string stand_in_source() {
  std::vector<std::string_view> vertex;
  std::vector<std::string_view> fragment;
  for (const PipelineJob& job : pipeline_jobs()) {
    if (job.kind != JobKind::Render) {
      continue;
    }
    if (std::find(vertex.begin(), vertex.end(), job.vertex) == vertex.end()) {
      vertex.push_back(job.vertex);
    }
    if (std::find(fragment.begin(), fragment.end(), job.fragment) == fragment.end()) {
      fragment.push_back(job.fragment);
    }
  }
  std::string text;
  for (const std::string_view name : vertex) {
    text += fmt::format(
        "@vertex\nfn {}(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {{\n"
        "  return vec4<f32>(0.0, 0.0, 0.0, 1.0);\n}}\n",
        name);
  }
  for (const std::string_view name : fragment) {
    text += fmt::format(
        "@fragment\nfn {}() -> @location(0) vec4<f32> {{\n  return vec4<f32>(0.0);\n}}\n", name);
  }
  text += "@compute @workgroup_size(1)\nfn main() {\n}\n";
  return text;
}

std::expected<gpu::RenderPipeline, EngineError> stand_in_render(const Gpu& gpu,
                                                                const gpu::ShaderModule& module,
                                                                const gpu::PipelineLayout& layout,
                                                                const PipelineJob& job) {
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = std::string(job.label);
  descriptor.layout = layout;
  descriptor.vertex.module = module;
  descriptor.vertex.entry_point = std::string(job.vertex);
  descriptor.primitive.topology = gpu::PrimitiveTopology::TriangleList;
  descriptor.primitive.cull_mode = gpu::CullMode::None;
  gpu::FragmentState fragment;
  fragment.module = module;
  fragment.entry_point = std::string(job.fragment);
  fragment.targets.push_back(
      gpu::ColorTargetState{gpu::TextureFormat::Rgba16Float, std::nullopt, gpu::ColorWrite::All});
  descriptor.fragment = std::move(fragment);
  return gpu.render_pipeline(std::move(descriptor));
}

std::expected<gpu::ComputePipeline, EngineError> stand_in_compute(const Gpu& gpu,
                                                                  const gpu::ShaderModule& module,
                                                                  const gpu::PipelineLayout& layout,
                                                                  const PipelineJob& job) {
  gpu::ComputePipelineDescriptor descriptor;
  descriptor.label = std::string(job.label);
  descriptor.layout = layout;
  descriptor.module = module;
  descriptor.entry_point = std::string(job.vertex);
  return gpu.compute_pipeline(std::move(descriptor));
}

// The pipelines of every job, made on the pool and waited for in the order they were started.
std::expected<PassPipelines, EngineError> make_pipelines(Jobs& jobs, const Gpu& gpu,
                                                         const gpu::PipelineLayout& mesh,
                                                         const gpu::PipelineLayout& plain) {
  const gpu::ShaderModule module = OSTREL_TRY(std::move(jobs.run([gpu, text = stand_in_source()] {
                                                return gpu.shader("passes not drawn yet", text);
                                              })).wait());
  using Made = std::variant<gpu::RenderPipeline, gpu::ComputePipeline>;
  std::vector<Pending<Made>> pending;
  for (const PipelineJob& job : pipeline_jobs()) {
    const gpu::PipelineLayout& layout = job.label == std::string_view("mesh") ? mesh : plain;
    pending.push_back(jobs.run([gpu, module, layout, job]() -> std::expected<Made, EngineError> {
      if (job.kind == JobKind::Compute) {
        return Made(OSTREL_TRY(stand_in_compute(gpu, module, layout, job)));
      }
      return Made(OSTREL_TRY(stand_in_render(gpu, module, layout, job)));
    }));
  }
  PassPipelines out;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    // The pipeline is taken from inside the result rather than moved out of it first: g++ 12
    // at -O3 takes a moved-out variant of pipelines for a read of unset memory.
    std::expected<Made, EngineError> made = std::move(pending[i]).wait();
    if (!made) {
      return std::unexpected(std::move(made.error()));
    }
    out.labels.push_back(pipeline_jobs()[i].label);
    if (auto* render = std::get_if<gpu::RenderPipeline>(&*made)) {
      out.render.push_back(std::move(*render));
    } else {
      out.compute.push_back(std::get<gpu::ComputePipeline>(std::move(*made)));
    }
  }
  return out;
}

std::expected<gpu::BindGroupLayout, EngineError> make_scene_layout(const Gpu& gpu) {
  gpu::BindGroupLayoutDescriptor descriptor;
  descriptor.label = "scene";
  for (std::uint32_t binding = 0; binding < 6; ++binding) {
    descriptor.entries.push_back(
        {binding, gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment,
         gpu::BufferBindingLayout{gpu::BufferBindingType::ReadOnlyStorage, 0}, std::nullopt});
  }
  return device_result(gpu.device.create_bind_group_layout(descriptor));
}

std::expected<gpu::BindGroup, EngineError> make_scene_group(const Gpu& gpu,
                                                            const gpu::BindGroupLayout& layout,
                                                            const Scene& scene,
                                                            const gpu::Buffer& particles) {
  const std::array<gpu::Buffer, 6> bound{scene.instance_pool().buffer, scene.buffers().visible,
                                         scene.terrain_cells().buffer, scene.cut_volumes().buffer,
                                         scene.cut_lists().buffer,     particles};
  std::vector<gpu::BindGroupEntry> entries;
  for (std::uint32_t binding = 0; binding < bound.size(); ++binding) {
    entries.push_back({binding, gpu::BufferBinding{bound[binding], 0, std::nullopt}});
  }
  return device_result(gpu.device.create_bind_group({"scene", layout, entries}));
}

}  // namespace

const std::array<RendererBufferSpec, kRendererBuffers>& renderer_buffer_specs() {
  return kBufferSpecs;
}

float FrameStages::scale(float fixed_or_last, double /*gpu_ms*/) {
  return fixed_or_last;
}

bool FrameStages::jitters(std::uint32_t /*render_width*/, std::uint32_t /*render_height*/,
                          std::uint32_t /*output_width*/, std::uint32_t /*output_height*/) {
  return false;
}

void FrameStages::record(FrameRecorder& recorder, const GraphDecl& decl,
                         const gpu::TextureView& output) {
  const std::array<std::optional<gpu::RenderPassColorAttachment>, 1> colour{
      gpu::RenderPassColorAttachment{output, gpu::LoadOp::Clear, gpu::StoreOp::Store, {}}};
  recorder.render("resolve", colour).end();
  const std::array<std::optional<gpu::RenderPassColorAttachment>, 1> keep{
      gpu::RenderPassColorAttachment{output, gpu::LoadOp::Load, gpu::StoreOp::Store, {}}};
  const std::vector<PassDecl>& passes = decl.passes;
  for (std::size_t i = recorder.next(); i < passes.size(); ++i) {
    if (passes[i].name == std::string_view("composite")) {
      recorder.render("composite", keep).end();
    } else {
      recorder.skip(passes[i].name, passes[i].kind);
    }
  }
}

std::vector<BucketRun> bucket_runs(std::span<const Bucket> buckets,
                                   std::span<const std::uint32_t> mesh_levels,
                                   bool has_alternative) {
  std::vector<BucketRun> runs;
  bool open = false;
  for (std::uint32_t i = 0; i < buckets.size(); ++i) {
    const Bucket& bucket = buckets[i];
    if (see_through(bucket.draw.kind)) {
      open = false;
      continue;
    }
    const bool alternative = has_alternative && bucket.mesh < mesh_levels.size() &&
                             mesh_levels[bucket.mesh] <= kMostSlimLevel;
    if (open && runs.back().kind == bucket.draw.kind && runs.back().alternative == alternative) {
      ++runs.back().count;
      continue;
    }
    runs.push_back({bucket.draw.kind, alternative, i, 1});
    open = true;
  }
  return runs;
}

namespace renderer {

glm::mat4 to_glm(const Mat4& m) {
  glm::mat4 out;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      out[c][r] = at(m, r, c);
    }
  }
  return out;
}

float day_share_change(float from, float to) {
  const float d = std::fabs(to - from);
  return std::min(d, 1.0F - d);
}

float clamp_scale(float scale) {
  if (std::isnan(scale)) {
    return 1.0F;
  }
  return std::clamp(scale, 0.1F, 1.0F);
}

std::uint32_t render_side(std::uint32_t output, float scale) {
  const double side = std::round(static_cast<double>(output) * static_cast<double>(scale));
  return static_cast<std::uint32_t>(
      std::clamp(side, 1.0, static_cast<double>(std::max(output, 1u))));
}

}  // namespace renderer

Renderer::Renderer(FrameGraph graph)
    : stages(std::make_unique<FrameStages>()), graph_(std::move(graph)) {}
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
Renderer::~Renderer() = default;

std::expected<Renderer, EngineError> Renderer::create(const Gpu& gpu, const Scene& scene,
                                                      const MaterialTable& materials,
                                                      gpu::TextureFormat output_format,
                                                      RendererOptions options) {
  // 1. The pool and the frame graph.
  Jobs jobs =
      options.pipeline_threads ? Jobs::with_threads(*options.pipeline_threads) : Jobs::create();
  Renderer out(OSTREL_TRY(FrameGraph::create(gpu, graph_decl())));
  out.output_format_ = output_format;
  // 2 and 5. The frame's layout, buffer, stand-ins and the empty land.
  out.frame_ = OSTREL_TRY(frame_resources(gpu));
  out.land_ = OSTREL_TRY(land_slice(gpu));
  out.buffers_[index(RendererBuffer::Frame)] = out.frame_.frame;
  out.buffers_[index(RendererBuffer::NoFarTerrain)] = out.frame_.no_far.params;
  // 6 to 12. The buffers of the table the frame's own parts do not make.
  for (std::size_t i = 0; i < kRendererBuffers; ++i) {
    const RendererBufferSpec& spec = kBufferSpecs[i];
    const auto id = static_cast<RendererBuffer>(i);
    if (id == RendererBuffer::Frame || id == RendererBuffer::NoFarTerrain ||
        id == RendererBuffer::ClusterCounts || id == RendererBuffer::ClusterLamps) {
      continue;
    }
    out.buffers_[i] = OSTREL_TRY(device_result(
        gpu.device.create_buffer({std::string(spec.label), spec.size, spec.usage, false})));
  }
  out.falls_capacity_ = kFrameFallsBytes / kFallRecordBytes;
  out.scene_layout_ = OSTREL_TRY(make_scene_layout(gpu));
  out.scene_group_ = OSTREL_TRY(make_scene_group(gpu, out.scene_layout_, scene,
                                                 out.buffers_[index(RendererBuffer::Particles)]));
  TargetInputs inputs;
  inputs.frame_lamps = out.buffers_[index(RendererBuffer::FrameLamps)];
  out.targets_.clusters = OSTREL_TRY(cluster_buffers(gpu, out.target_layouts_, inputs));

  gpu::TextureDescriptor atlas;
  atlas.label = "shadow atlas";
  atlas.size = {kShadowAtlasSide, kShadowAtlasSide, 1};
  atlas.format = gpu::TextureFormat::Depth32Float;
  atlas.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding;
  out.shadow_atlas_ = OSTREL_TRY(device_result(gpu.device.create_texture(atlas)));
  out.shadow_atlas_view_ = OSTREL_TRY(device_result(out.shadow_atlas_.create_view()));
  gpu::SamplerDescriptor compare;
  compare.label = "shadow compare";
  compare.mag_filter = gpu::FilterMode::Linear;
  compare.min_filter = gpu::FilterMode::Linear;
  compare.compare = gpu::CompareFunction::Less;
  out.shadow_compare_ = OSTREL_TRY(device_result(gpu.device.create_sampler(compare)));

  // 8. The mesh layout (frame, scene, materials) and one plain layout for the rest.
  out.mesh_layout_ = OSTREL_TRY(device_result(gpu.device.create_pipeline_layout(
      {"mesh", {out.frame_.layout, out.scene_layout_, materials.layout()}})));
  const gpu::PipelineLayout plain =
      OSTREL_TRY(device_result(gpu.device.create_pipeline_layout({"pass", {out.frame_.layout}})));
  // 15 and 16. The frame group, then every pipeline in order.
  out.frame_group_ = OSTREL_TRY(frame_group(gpu, out.frame_, out.land_));
  out.pipelines_ = OSTREL_TRY(make_pipelines(jobs, gpu, out.mesh_layout_, plain));
  return out;
}

std::array<gpu::Buffer, kRendererBuffers> Renderer::buffers() const {
  std::array<gpu::Buffer, kRendererBuffers> out = buffers_;
  out[index(RendererBuffer::ClusterCounts)] = targets_.clusters.counts;
  out[index(RendererBuffer::ClusterLamps)] = targets_.clusters.lamps;
  out[index(RendererBuffer::FrameFalls)] = buffers_[index(RendererBuffer::FrameFalls)];
  return out;
}

std::expected<void, EngineError> Renderer::set_land(const Gpu& gpu, const LandField& field) {
  return engine::set_land(land_, gpu, field, frame_, frame_group_, water_, nullptr);
}

void Renderer::reset_position_caches() {
  history_ = FrameHistory{};
}

}  // namespace ostrel::engine
