// One world frame: the prologue, the passes in declared order and the submission.

#include <ostrel/engine/render/renderer.hpp>

#include <ostrel/engine/render/frame_values.hpp>
#include <ostrel/engine/render/gpu.hpp>
#include <ostrel/engine/store/materials.hpp>
#include <ostrel/engine/store/scene.hpp>

#include <ostrel/primitives/try.hpp>

#include <algorithm>
#include <cstring>

namespace ostrel::engine {

namespace {

constexpr std::size_t index(RendererBuffer buffer) {
  return static_cast<std::size_t>(buffer);
}

// Writes as much of the bytes as the buffer holds, in whole words.
std::expected<void, EngineError> write_some(gpu::Queue& queue, const gpu::Buffer& buffer,
                                            std::span<const std::byte> bytes,
                                            std::string_view what) {
  const std::uint64_t size = std::min<std::uint64_t>(bytes.size(), buffer.size()) / 4 * 4;
  if (size == 0) {
    return {};
  }
  return device_result(what, queue.write_buffer(buffer, 0, bytes.first(size)));
}

// The mesh passes, which draw the store's buckets.
bool draws_meshes(std::string_view pass) {
  return pass == "gbuffer";
}

}  // namespace

std::expected<void, EngineError> Renderer::prologue(const Gpu& gpu, Scene& scene,
                                                    const MaterialTable& materials,
                                                    const RenderInputs& inputs,
                                                    std::uint32_t output_width,
                                                    std::uint32_t output_height) {
  gpu::Queue queue = gpu.queue;
  // 1. The counts, and the histories after a jump of the day share round the day.
  lamps_written_ = falls_written_ = flames_written_ = jets_written_ = 0;
  const float day_share = inputs.sky.day_share;
  if (day_share_ && renderer::day_share_change(*day_share_, day_share) > renderer::kDayJump) {
    settle_ = renderer::kSettleFrames;
    ++history_restarts_;
    targets_.cloud_history_frames = 0;
    stages->restart_exposure();
  }
  if (settle_ > 0) {
    --settle_;
    stages->exposure_at_once();
  }
  day_share_ = day_share;
  // 2 and 3. Dynamic resolution and the render size.
  double gpu_ms = 0.0;
  if (!values.fixed_scale) {
    graph_.collect(gpu.device, CollectWait::No);
    gpu_ms = graph_.frame_ms();
  }
  render_scale_ = renderer::clamp_scale(values.fixed_scale ? *values.fixed_scale
                                                           : stages->scale(render_scale_, gpu_ms));
  const std::uint32_t width = renderer::render_side(output_width, render_scale_);
  const std::uint32_t height = renderer::render_side(output_height, render_scale_);
  const bool jitters = stages->jitters(width, height, output_width, output_height);
  // 4. Nothing is recorded before the material table has its group.
  if (!materials.bind_group()) {
    return std::unexpected(EngineError::device("the material table is not uploaded"));
  }
  render_width_ = width;
  render_height_ = height;
  // 7. The far terrain the frame group binds, and room for the frame's falls.
  OSTREL_TRY(draw_far_terrain(frame_, frame_group_, gpu, land_, inputs.far));
  const std::uint64_t falls = inputs.falls.size() / kFallRecordBytes;
  if (falls > falls_capacity_) {
    buffers_[index(RendererBuffer::FrameFalls)] = OSTREL_TRY(device_result(
        gpu.device.create_buffer({"frame falls", falls * kFallRecordBytes,
                                  gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst, false})));
    falls_capacity_ = falls;
    // The targets' groups bind the old buffer: they are made again.
    targets_.targets.reset();
  }
  // 8. The targets for the render size.
  TargetInputs target_inputs;
  target_inputs.frame_lamps = buffers_[index(RendererBuffer::FrameLamps)];
  OSTREL_TRY_VOID(renderer::targets(targets_, gpu, width, height, target_layouts_, target_inputs));
  // 10. Lamps, flames, falls and jets, each count the written size over its record.
  if (values.switches.lamps) {
    lamps_written_ =
        static_cast<std::uint32_t>(std::min<std::size_t>(inputs.lamp_count, renderer::kMostLamps));
    // The lamps, then the boxes of the rooms they light.
    const std::size_t boxes = std::min<std::size_t>(inputs.room_box_count, renderer::kMostLamps);
    OSTREL_TRY_VOID(
        write_some(queue, buffers_[index(RendererBuffer::FrameLamps)],
                   inputs.lamps.first(std::min<std::size_t>(
                       inputs.lamps.size(), (lamps_written_ + boxes) * kLampRecordBytes)),
                   "writing the frame lamps"));
  }
  OSTREL_TRY_VOID(write_some(queue, buffers_[index(RendererBuffer::FrameFlames)], inputs.flames,
                             "writing the frame flames"));
  flames_written_ =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(inputs.flames.size(), kFlameBytes) / 48);
  OSTREL_TRY_VOID(write_some(queue, buffers_[index(RendererBuffer::FrameFalls)], inputs.falls,
                             "writing the frame falls"));
  falls_written_ = static_cast<std::uint32_t>(falls);
  OSTREL_TRY_VOID(write_some(queue, buffers_[index(RendererBuffer::FrameJets)], inputs.jets,
                             "writing the frame jets"));
  // The cobweb silk's stir stays still until the silk exists.
  const std::array<std::byte, 272> stir{};
  OSTREL_TRY_VOID(
      write_some(queue, buffers_[index(RendererBuffer::WebsStir)], stir, "writing the webs' stir"));
  // 5, 9 and 11. The frame block.
  FrameSources sources;
  sources.camera = inputs.camera;
  sources.output_width = output_width;
  sources.output_height = output_height;
  sources.render_width = width;
  sources.render_height = height;
  sources.frame_count = frame_count_;
  sources.jitters = jitters;
  sources.clock = values.clock;
  sources.sky = inputs.sky;
  sources.indoor = inputs.indoor;
  sources.sealed = inputs.sealed;
  sources.outside_seen = inputs.outside_seen;
  sources.switches = values.switches;
  sources.settings = values.settings;
  sources.settings.visible_capacity = scene.pool_counts().visible_entries;
  sources.lamps = lamps_written_;
  sources.land = land_.frame_land;
  sources.feet = inputs.feet;
  sources.ambience = inputs.ambience;
  Frame frame = build_frame(sources, history_);
  // 12. The cull's frustum, the sorted lists and the particles.
  const float aspect =
      static_cast<float>(output_width) / static_cast<float>(std::max(output_height, 1u));
  const std::array<Vec4, 6> frustum = inputs.camera.frustum(aspect);
  std::array<std::byte, 336> cull{};
  std::memcpy(cull.data(), frustum.data(), sizeof(frustum));
  OSTREL_TRY_VOID(write_some(queue, buffers_[index(RendererBuffer::CullParams)], cull,
                             "writing the cull parameters"));
  std::array<glm::vec4, 6> planes;
  for (std::size_t i = 0; i < planes.size(); ++i) {
    planes[i] = {frustum[i][0], frustum[i][1], frustum[i][2], frustum[i][3]};
  }
  View view;
  view.eye = {inputs.camera.position.x, inputs.camera.position.y, inputs.camera.position.z};
  view.planes = planes;
  view.cell_rects = inputs.cell_rects;
  view.view_proj = renderer::to_glm(inputs.camera.view_projection(aspect));
  translucent_ = scene.sorted_translucent(view).size();
  faded_ = scene.sorted_faded(view, 16384).size();
  OSTREL_TRY_VOID(write_some(queue, buffers_[index(RendererBuffer::Particles)], inputs.particles,
                             "writing the particles"));
  // 13. The second write of the block with the switches known now.
  frame.switches[0] =
      second_switches(frame.switches[0], values.switches.ambient_occlusion, false, false);
  const auto bytes = frame_bytes(frame);
  OSTREL_TRY_VOID(
      device_result("writing the frame block", queue.write_buffer(frame_.frame, 0, bytes)));
  last_frame_ = frame;
  return {};
}

std::expected<void, EngineError> Renderer::render(
    const Gpu& gpu, Scene& scene, const MaterialTable& materials, const RenderInputs& inputs,
    const gpu::TextureView& output, std::uint32_t output_width, std::uint32_t output_height) {
  OSTREL_TRY_VOID(prologue(gpu, scene, materials, inputs, output_width, output_height));
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("world frame");
  encoder.clear_buffer(buffers_[index(RendererBuffer::CullStats)]);
  // The draw arguments start from their templates; the cull fills them once it runs.
  const std::uint64_t args = std::uint64_t{scene.buckets().size()} * kDrawArgsBytes;
  if (args > 0) {
    encoder.copy_buffer_to_buffer(scene.buffers().draw_args_template, 0, scene.buffers().draw_args,
                                  0, args);
  }
  FrameRecorder recorder = graph_.begin(std::move(encoder));
  record_passes(gpu, scene, materials, recorder, output);
  gpu::CommandEncoder finished = std::move(recorder).finish();
  const gpu::CommandBuffer commands =
      OSTREL_TRY(device_result("recording the world frame", finished.finish()));
  gpu::Queue queue = gpu.queue;
  OSTREL_TRY(device_result("submitting the world frame", queue.submit(commands)));
  graph_.submitted(queue);
  ++frame_count_;
  return {};
}

void Renderer::record_passes(const Gpu& /*gpu*/, const Scene& scene, const MaterialTable& materials,
                             FrameRecorder& recorder, const gpu::TextureView& output) {
  const Targets& targets = *targets_.targets;
  const gpu::TextureView& hdr = targets[TargetId::Hdr].view;
  bool cleared = false;
  for (const PassDecl& pass : graph_.decl().passes) {
    if (pass.name == std::string_view("resolve")) {
      break;
    }
    if ((pass.name == std::string_view("faded depth") || pass.name == std::string_view("faded")) &&
        faded_ == 0) {
      recorder.skip(pass.name, pass.kind);
      continue;
    }
    if (pass.kind == PassKind::Compute) {
      recorder.compute(pass.name).end();
      continue;
    }
    const std::array<std::optional<gpu::RenderPassColorAttachment>, 1> colour{
        gpu::RenderPassColorAttachment{
            hdr, cleared ? gpu::LoadOp::Load : gpu::LoadOp::Clear, gpu::StoreOp::Store, {}}};
    cleared = true;
    gpu::RenderPassEncoder encoder = recorder.render(pass.name, colour);
    if (draws_meshes(pass.name)) {
      draw_buckets(encoder, scene, materials);
    }
    encoder.end();
  }
  stages->record(recorder, graph_.decl(), output);
}

void Renderer::draw_buckets(gpu::RenderPassEncoder& pass, const Scene& scene,
                            const MaterialTable& materials) const {
  const std::span<const Bucket> buckets = scene.buckets();
  if (buckets.empty()) {
    return;
  }
  pass.set_vertex_buffer(0, scene.vertex_pool().buffer);
  pass.set_index_buffer(scene.index_pool().buffer, gpu::IndexFormat::Uint32);
  // The G-buffer's pipelines by kind; the slim list is the same until face detail exists.
  const std::vector<std::uint32_t> levels(scene.meshes().size(), 0);
  bool bound = false;
  for (const BucketRun& run : bucket_runs(buckets, levels, false)) {
    pass.set_pipeline(pipelines_.render[kind_value(run.kind)]);
    // The groups follow the first pipeline; every mesh pipeline shares their layout.
    if (!bound) {
      pass.set_bind_group(0, frame_group_);
      pass.set_bind_group(1, scene_group_);
      pass.set_bind_group(2, *materials.bind_group());
      bound = true;
    }
    pass.multi_draw_indexed_indirect(scene.buffers().draw_args,
                                     std::uint64_t{run.first} * kDrawArgsBytes, run.count);
  }
}

}  // namespace ostrel::engine
