// Recording the world frame's 56 passes, empty, through the frame graph's recorder (its order
// check, its timestamps and its kept descriptors) next to recording the same passes with the
// same timestamps straight on the GPU layer's encoder in the same run. Goal: within 1.2 times,
// and the recorder allocating nothing of its own in a frame without a skipped pass (its
// allocations per frame no more than the straight recording's, which are the GPU layer's).
//
// The scene store's upload of 10,000 dirty static slots and 30,000 moving dynamic instances
// next to a plain copy of the same bytes into a mapped buffer; goal: within 3 times. A
// relayout of 65,536 used meshes next to a stable sort of as many (kind, mesh) pairs; goal:
// within 5 times.
//
// The material table's upload of 65,536 new material records (packed and sent in one write)
// next to a plain copy of the same 5,242,880 bytes into a mapped buffer.
//
// The interface overlay: 20,000 triangles pushed in 400 batches and the frame finished (the
// vertex upload, the bind groups, the rounds and the recording of its pass), the GPU
// submission left out, next to copying the same vertex bytes into a mapped buffer; goal:
// within 3 times.
//
// The mesh passes' bucket drawing: 10,000 and 60,000 buckets in runs of one pipeline kind,
// recorded as one multi-draw indirect call per run next to one indirect draw per bucket in the
// same run; goal: at least 10 times faster at 60,000.
//
// The facade's processor work of a frame (the walk, 1,000 world lamps and 1,024 flames
// gathered round the eye, the caches, the frame record), the uploads and the GPU left out,
// next to copying the same lamp and flame bytes the record carries.

#include "counting_allocator.hpp"

#include <ostrel/engine/engine.hpp>
#include <ostrel/engine/render/renderer.hpp>

#include <ostrel/engine/render/gpu.hpp>
#include <ostrel/engine/render/graph.hpp>
#include <ostrel/engine/render/overlay.hpp>
#include <ostrel/engine/store/materials.hpp>
#include <ostrel/engine/store/scene.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace ostrel;
using engine::PassKind;

template <class T, class E>
T must(std::expected<T, E> value, const char* what) {
  if (!value) {
    std::fprintf(stderr, "engine benchmark: %s failed\n", what);
    std::exit(1);
  }
  return *std::move(value);
}

template <class E>
void must(std::expected<void, E> value, const char* what) {
  if (!value) {
    std::fprintf(stderr, "engine benchmark: %s failed\n", what);
    std::exit(1);
  }
}

struct Bench {
  engine::Gpu gpu;
  engine::GraphDecl decl;
  std::optional<engine::FrameGraph> graph;
  gpu::QuerySet queries;
  std::optional<gpu::RenderPassColorAttachment> colour;

  Bench() {
    gpu = must(engine::Gpu::headless(), "the engine's device");
    decl = engine::graph_decl();
    graph.emplace(must(engine::FrameGraph::create(gpu, decl), "the frame graph"));
    if (!graph->timed()) {
      std::fprintf(stderr, "engine benchmark: the device has no timestamp queries\n");
      std::exit(1);
    }
    queries = must(gpu.device.create_query_set({"straight timestamps", gpu::QueryType::Timestamp,
                                                engine::timestamp_queries(decl.passes.size())}),
                   "the query set");
    const gpu::Texture texture =
        must(gpu.device.create_texture({"target",
                                        {4, 4, 1},
                                        1,
                                        1,
                                        gpu::TextureDimension::D2,
                                        gpu::TextureFormat::Rgba8Unorm,
                                        gpu::TextureUsage::RenderAttachment}),
             "the target");
    colour = gpu::RenderPassColorAttachment{must(texture.create_view(), "the target view"),
                                            gpu::LoadOp::Clear,
                                            gpu::StoreOp::Store,
                                            {}};
  }
};

Bench& bench() {
  static Bench instance;
  return instance;
}

void record_with_recorder(Bench& b) {
  engine::FrameRecorder recorder = b.graph->begin(b.gpu.device.create_command_encoder("frame"));
  for (const engine::PassDecl& pass : b.decl.passes) {
    if (pass.kind == PassKind::Compute) {
      recorder.compute(pass.name).end();
    } else {
      recorder.render(pass.name, std::span(&b.colour, 1)).end();
    }
  }
  auto commands = std::move(recorder).finish().finish();
  benchmark::DoNotOptimize(commands);
}

// The same passes and timestamps, with descriptors kept from pass to pass as frugally as the
// caller of the GPU layer can.
void record_straight(Bench& b, gpu::RenderPassDescriptor& render,
                     gpu::ComputePassDescriptor& compute) {
  gpu::CommandEncoder encoder = b.gpu.device.create_command_encoder("frame");
  std::uint32_t query = 0;
  for (const engine::PassDecl& pass : b.decl.passes) {
    const gpu::PassTimestampWrites stamps{b.queries, query, query + 1};
    query += 2;
    if (pass.kind == PassKind::Compute) {
      compute.label.assign(pass.name);
      compute.timestamp_writes = stamps;
      encoder.begin_compute_pass(compute).end();
    } else {
      render.label.assign(pass.name);
      render.color_attachments.assign(1, b.colour);
      render.timestamp_writes = stamps;
      encoder.begin_render_pass(render).end();
    }
  }
  auto commands = encoder.finish();
  benchmark::DoNotOptimize(commands);
}

std::uint64_t allocations_of_one_frame(void (*record)(Bench&)) {
  Bench& b = bench();
  record(b);
  const std::uint64_t before = allocations.load();
  record(b);
  return allocations.load() - before;
}

void straight_frame(Bench& b) {
  static gpu::RenderPassDescriptor render;
  static gpu::ComputePassDescriptor compute;
  record_straight(b, render, compute);
}

void BM_RecordFrameThroughRecorder(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    record_with_recorder(b);
  }
  const std::uint64_t mine = allocations_of_one_frame(record_with_recorder);
  const std::uint64_t straight = allocations_of_one_frame(straight_frame);
  state.counters["allocations per frame"] = static_cast<double>(mine);
  state.counters["beyond straight recording"] =
      static_cast<double>(mine > straight ? mine - straight : 0);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(b.decl.passes.size()));
}
BENCHMARK(BM_RecordFrameThroughRecorder)->Unit(benchmark::kMicrosecond);

void BM_RecordFrameStraightOnTheEncoder(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    straight_frame(b);
  }
  state.counters["allocations per frame"] =
      static_cast<double>(allocations_of_one_frame(straight_frame));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(b.decl.passes.size()));
}
BENCHMARK(BM_RecordFrameStraightOnTheEncoder)->Unit(benchmark::kMicrosecond);

// --- the scene store ----------------------------------------------------------------------

constexpr std::uint32_t kStatics = 20000;
constexpr std::uint32_t kDirtyStatics = 10000;
constexpr std::uint32_t kDynamics = 30000;
constexpr std::uint32_t kLaidOutMeshes = 65536;

// Lets the GPU take the queue's writes, so that its staging room comes free again.
void drain(engine::Gpu& gpu) {
  must(gpu.queue.submit(std::span<const gpu::CommandBuffer>{}), "a submission");
  must(gpu.device.poll(gpu::PollType::Wait), "a wait");
}

struct UploadBench {
  engine::Scene scene;
  // Every other static slot, and every dynamic one.
  std::vector<std::uint32_t> moving;
  std::uint64_t bytes = 0;
  bool flip = false;

  UploadBench() : scene(must(engine::Scene::create(bench().gpu, counts()), "the upload's scene")) {
    engine::Instance instance;
    for (std::uint32_t i = 0; i < kStatics; ++i) {
      instance.transform[3] = {static_cast<float>(i), 0, 0};
      must(scene.add_instance(instance), "a static instance");
    }
    for (std::uint32_t j = 0; j < kDynamics; ++j) {
      instance.transform[3] = {0, static_cast<float>(j), 0};
      must(scene.add_dynamic(instance), "a dynamic instance");
    }
    for (std::uint32_t i = 0; i < kDirtyStatics; ++i) {
      moving.push_back(2 * i);
    }
    for (std::uint32_t j = 0; j < kDynamics; ++j) {
      moving.push_back(scene.dynamic_base() + j);
    }
    must(scene.upload(bench().gpu.queue), "the first upload");
    drain(bench().gpu);
    // What one frame of the benchmark writes.
    engine::WriteLog log;
    scene.set_write_log(&log);
    move();
    must(scene.upload(bench().gpu.queue), "a measured upload");
    scene.set_write_log(nullptr);
    for (const engine::WriteNote& note : log) {
      bytes += note.bytes.size();
    }
    drain(bench().gpu);
  }

  static engine::PoolCounts counts() {
    engine::PoolCounts counts;
    counts.instances = kStatics + kDynamics;
    counts.dynamic_instances = kDynamics;
    counts.visible_entries = 16384;
    counts.mesh_entries = 1;
    return counts;
  }

  void move() {
    flip = !flip;
    engine::Transform transform{1.0f};
    for (const std::uint32_t index : moving) {
      transform[3] = {flip ? 1.0f : 2.0f, static_cast<float>(index), 0};
      scene.set_transform(index, transform);
    }
  }
};

void BM_SceneUpload(benchmark::State& state) {
  static UploadBench b;
  for (auto _ : state) {
    state.PauseTiming();
    b.move();
    state.ResumeTiming();
    must(b.scene.upload(bench().gpu.queue), "an upload");
    state.PauseTiming();
    drain(bench().gpu);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(b.bytes));
}
BENCHMARK(BM_SceneUpload)->Unit(benchmark::kMillisecond);

void BM_SceneUploadReferenceCopy(benchmark::State& state) {
  static UploadBench b;
  static gpu::Buffer mapped = must(
      bench().gpu.device.create_buffer(
          {"mapped copy", b.bytes, gpu::BufferUsage::MapWrite | gpu::BufferUsage::CopySrc, true}),
      "the mapped buffer");
  static const std::vector<std::byte> source(b.bytes, std::byte{0x5A});
  const std::span<std::byte> target = must(mapped.mapped_range(0, b.bytes), "the mapped range");
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(b.bytes));
}
BENCHMARK(BM_SceneUploadReferenceCopy)->Unit(benchmark::kMillisecond);

engine::PipelineKind kind_of(std::uint32_t id) {
  // A spread of every kind, as a world's meshes have them.
  return static_cast<engine::PipelineKind>((id * 2654435761u >> 16) % 8);
}

struct LayoutBench {
  engine::Scene scene;

  LayoutBench() : scene(must(engine::Scene::create(bench().gpu, counts()), "the layout's scene")) {
    engine::MeshData data;
    data.submeshes.push_back({std::nullopt, 0, 3, 0, engine::Sides::One});
    engine::Instance instance;
    for (std::uint32_t id = 0; id < kLaidOutMeshes; ++id) {
      const std::optional<engine::DrawMaterial> material[] = {
          engine::DrawMaterial{id % 65536, kind_of(id)}};
      instance.mesh =
          must(scene.add_mesh(bench().gpu.queue, data, engine::MeshDraws::per_submesh(material)),
               "a mesh");
      must(scene.add_instance(instance), "an instance");
    }
    must(scene.upload(bench().gpu.queue), "the first upload");
    drain(bench().gpu);
  }

  static engine::PoolCounts counts() {
    engine::PoolCounts counts;
    counts.instances = kLaidOutMeshes;
    counts.visible_entries = 16384 + 8 * std::uint64_t{kLaidOutMeshes};
    counts.buckets = kLaidOutMeshes;
    counts.mesh_entries = kLaidOutMeshes;
    return counts;
  }
};

void BM_SceneRelayout(benchmark::State& state) {
  static LayoutBench b;
  for (auto _ : state) {
    b.scene.want_relayout();
    must(b.scene.upload(bench().gpu.queue), "a relayout");
    state.PauseTiming();
    drain(bench().gpu);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLaidOutMeshes);
}
BENCHMARK(BM_SceneRelayout)->Unit(benchmark::kMillisecond);

void BM_SceneRelayoutReferenceSort(benchmark::State& state) {
  std::vector<std::pair<std::uint8_t, std::uint32_t>> pairs;
  for (std::uint32_t id = 0; id < kLaidOutMeshes; ++id) {
    pairs.emplace_back(static_cast<std::uint8_t>(kind_of(id)), id);
  }
  std::vector<std::pair<std::uint8_t, std::uint32_t>> sorted;
  for (auto _ : state) {
    state.PauseTiming();
    sorted = pairs;
    state.ResumeTiming();
    std::stable_sort(sorted.begin(), sorted.end());
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * kLaidOutMeshes);
}
BENCHMARK(BM_SceneRelayoutReferenceSort)->Unit(benchmark::kMillisecond);

}  // namespace

void BM_MaterialUpload(benchmark::State& state) {
  engine::MaterialRecord record;
  record.base_color = {0.5f, 0.25f, 0.125f, 1.0f};
  record.flags = 256;  // a base picture
  for (auto _ : state) {
    state.PauseTiming();
    auto table = must(engine::MaterialTable::create(bench().gpu), "the material table");
    must(table.upload(bench().gpu), "the first upload");
    for (std::uint32_t k = 0; k < engine::kMaterialSlots; ++k) {
      record.tex_base = k;
      must(table.add_material(record), "a material");
    }
    drain(bench().gpu);
    state.ResumeTiming();
    must(table.upload(bench().gpu), "the upload");
    state.PauseTiming();
    drain(bench().gpu);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(engine::kMaterialsBytes));
}
BENCHMARK(BM_MaterialUpload)->Unit(benchmark::kMillisecond);

void BM_MaterialUploadReferenceCopy(benchmark::State& state) {
  static gpu::Buffer mapped =
      must(bench().gpu.device.create_buffer({"mapped copy", engine::kMaterialsBytes,
                                             gpu::BufferUsage::MapWrite | gpu::BufferUsage::CopySrc,
                                             true}),
           "the mapped buffer");
  static const std::vector<std::byte> source(engine::kMaterialsBytes, std::byte{0x5A});
  const std::span<std::byte> target =
      must(mapped.mapped_range(0, engine::kMaterialsBytes), "the mapped range");
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(engine::kMaterialsBytes));
}
BENCHMARK(BM_MaterialUploadReferenceCopy)->Unit(benchmark::kMillisecond);

// --- the interface overlay ------------------------------------------------------------------

constexpr std::size_t kOverlayTriangles = 20000;
constexpr std::size_t kOverlayBatches = 400;

struct OverlayBench {
  engine::Overlay overlay;
  // One push per batch, each of its own picture after the one before.
  std::vector<std::vector<engine::overlay::Vertex>> pushes;
  std::uint64_t bytes = 0;

  OverlayBench() : overlay(must(engine::Overlay::create(bench().gpu), "the overlay")) {
    const std::vector<std::vector<std::byte>> texel(1, std::vector<std::byte>(4, std::byte{0xFF}));
    for (std::uint64_t key = 1; key <= 2; ++key) {
      must(overlay.upload(bench().gpu, key, 1, 1, texel), "a picture");
    }
    const std::size_t per_batch = kOverlayTriangles / kOverlayBatches;
    for (std::size_t b = 0; b < kOverlayBatches; ++b) {
      std::vector<engine::overlay::Vertex> vertices;
      for (std::size_t t = 0; t < per_batch; ++t) {
        const float x = -1.0f + 2.0f * static_cast<float>(t) / static_cast<float>(per_batch);
        const float y = -1.0f + 2.0f * static_cast<float>(b) / static_cast<float>(kOverlayBatches);
        vertices.push_back({0, 0, x, y, 0, 0x80FFFFFF});
        vertices.push_back({1, 0, x + 0.04f, y, 0, 0x80FFFFFF});
        vertices.push_back({0, 1, x, y + 0.005f, 0, 0x80FFFFFF});
      }
      bytes += vertices.size() * sizeof(engine::overlay::Vertex);
      pushes.push_back(std::move(vertices));
    }
    // The first frame makes the picture, the vertex buffer and the bind groups, and the
    // software driver compiles its draw code on first use.
    submit(record());
  }

  engine::Overlay::Recorded record() {
    overlay.begin();
    for (std::size_t i = 0; i < pushes.size(); ++i) {
      overlay.push(1 + i % 2, engine::overlay::Blend::Image, {}, pushes[i]);
    }
    return must(overlay.record_layered(bench().gpu, 1280, 720, engine::Layering::Layered),
                "the overlay's frame");
  }

  static void submit(const engine::Overlay::Recorded& recorded) {
    must(gpu::Queue(bench().gpu.queue).submit(recorded.commands), "the overlay's submission");
    must(bench().gpu.device.poll(gpu::PollType::Wait), "a wait");
  }
};

OverlayBench& overlay_bench() {
  static OverlayBench b;
  return b;
}

void BM_OverlayPushAndFinish(benchmark::State& state) {
  OverlayBench& b = overlay_bench();
  for (auto _ : state) {
    const engine::Overlay::Recorded recorded = b.record();
    state.PauseTiming();
    OverlayBench::submit(recorded);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(b.bytes));
}
BENCHMARK(BM_OverlayPushAndFinish)->Unit(benchmark::kMillisecond);

void BM_OverlayReferenceCopy(benchmark::State& state) {
  OverlayBench& b = overlay_bench();
  static gpu::Buffer mapped = must(
      bench().gpu.device.create_buffer(
          {"mapped copy", b.bytes, gpu::BufferUsage::MapWrite | gpu::BufferUsage::CopySrc, true}),
      "the mapped buffer");
  const std::span<std::byte> target = must(mapped.mapped_range(0, b.bytes), "the mapped range");
  for (auto _ : state) {
    std::size_t at = 0;
    for (const auto& vertices : b.pushes) {
      const std::size_t size = vertices.size() * sizeof(engine::overlay::Vertex);
      std::memcpy(target.data() + at, vertices.data(), size);
      at += size;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(b.bytes));
}
BENCHMARK(BM_OverlayReferenceCopy)->Unit(benchmark::kMillisecond);

// --- mesh bucket drawing ------------------------------------------------------------------------

struct BucketBench {
  gpu::RenderPipeline pipeline;
  gpu::Buffer indirect;
  gpu::Buffer indices;
  std::vector<engine::Bucket> buckets;
  std::optional<gpu::RenderPassColorAttachment> colour;

  BucketBench() {
    Bench& b = bench();
    const engine::Gpu& g = b.gpu;
    const gpu::ShaderModule module =
        must(g.shader("buckets",
                      "@vertex\nfn vs(@builtin(vertex_index) i: u32) -> "
                      "@builtin(position) vec4<f32> {\n  return vec4<f32>(0.0);\n}\n"
                      "@fragment\nfn fs() -> @location(0) vec4<f32> {\n"
                      "  return vec4<f32>(0.0);\n}\n"),
             "the shader");
    gpu::RenderPipelineDescriptor descriptor;
    descriptor.label = "buckets";
    descriptor.layout = must(g.device.create_pipeline_layout({"buckets", {}}), "the layout");
    descriptor.vertex.module = module;
    descriptor.vertex.entry_point = "vs";
    gpu::FragmentState fragment;
    fragment.module = module;
    fragment.entry_point = "fs";
    fragment.targets.push_back(
        gpu::ColorTargetState{gpu::TextureFormat::Rgba8Unorm, std::nullopt, gpu::ColorWrite::All});
    descriptor.fragment = std::move(fragment);
    pipeline = must(g.render_pipeline(std::move(descriptor)), "the pipeline");
    indirect = must(g.device.create_buffer({"draw arguments", 60000 * engine::kDrawArgsBytes,
                                            gpu::BufferUsage::Indirect, false}),
                    "the indirect buffer");
    indices = must(g.device.create_buffer({"indices", 1024, gpu::BufferUsage::Index, false}),
                   "the indices");
    // Runs of 50 buckets of one kind, as meshes of one kind lie together in the layout.
    for (std::uint32_t i = 0; i < 60000; ++i) {
      engine::Bucket bucket;
      bucket.mesh = i;
      bucket.draw.kind =
          (i / 50) % 2 == 0 ? engine::PipelineKind::OneSided : engine::PipelineKind::TwoSided;
      buckets.push_back(bucket);
    }
    colour = b.colour;
  }
};

BucketBench& bucket_bench() {
  static BucketBench instance;
  return instance;
}

template <class Draw>
void record_buckets(benchmark::State& state, Draw draw) {
  BucketBench& b = bucket_bench();
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::span<const engine::Bucket> buckets(b.buckets.data(), count);
  const std::vector<std::uint32_t> levels(count, 0);
  gpu::RenderPassDescriptor render;
  render.label = "gbuffer";
  render.color_attachments.assign(1, b.colour);
  for (auto _ : state) {
    gpu::CommandEncoder encoder = bench().gpu.device.create_command_encoder("buckets");
    gpu::RenderPassEncoder pass = encoder.begin_render_pass(render);
    pass.set_index_buffer(b.indices, gpu::IndexFormat::Uint32);
    draw(pass, buckets, levels);
    pass.end();
    auto commands = encoder.finish();
    benchmark::DoNotOptimize(commands);
  }
}

void BM_BucketsAsMultiDrawRuns(benchmark::State& state) {
  BucketBench& b = bucket_bench();
  record_buckets(state, [&](gpu::RenderPassEncoder& pass, std::span<const engine::Bucket> buckets,
                            std::span<const std::uint32_t> levels) {
    for (const engine::BucketRun& run : engine::bucket_runs(buckets, levels, false)) {
      pass.set_pipeline(b.pipeline);
      pass.multi_draw_indexed_indirect(b.indirect, std::uint64_t{run.first} * 20, run.count);
    }
  });
}
BENCHMARK(BM_BucketsAsMultiDrawRuns)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);

void BM_BucketsAsSingleDraws(benchmark::State& state) {
  BucketBench& b = bucket_bench();
  record_buckets(state, [&](gpu::RenderPassEncoder& pass, std::span<const engine::Bucket> buckets,
                            std::span<const std::uint32_t> /*levels*/) {
    std::optional<engine::PipelineKind> set;
    for (std::uint32_t i = 0; i < buckets.size(); ++i) {
      if (engine::see_through(buckets[i].draw.kind)) {
        continue;
      }
      if (set != buckets[i].draw.kind) {
        pass.set_pipeline(b.pipeline);
        set = buckets[i].draw.kind;
      }
      pass.draw_indexed_indirect(b.indirect, std::uint64_t{i} * 20);
    }
  });
}
BENCHMARK(BM_BucketsAsSingleDraws)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);

// --- the facade's gathering ----------------------------------------------------------------------

struct GatherBench {
  std::optional<engine::Engine> engine;
  engine::Camera camera;

  GatherBench() {
    engine::PoolCounts counts;
    counts.vertices = 4096;
    counts.indices = 4096;
    counts.instances = 64;
    counts.visible_entries = 4096;
    counts.buckets = 64;
    counts.mesh_entries = 64;
    counts.terrain_cells = 8;
    counts.cut_volumes = 8;
    counts.cut_lists = 8;
    counts.cell_rectangles = 8;
    counts.dynamic_instances = 8;
    engine.emplace(
        must(engine::Engine::create(bench().gpu, counts, gpu::TextureFormat::Rgba8UnormSrgb, {1}),
             "the engine"));
    camera.position = {0.0F, 0.0F, 2.0F};
    camera.far = 2000.0F;
    for (int i = 0; i < 1000; ++i) {
      engine::Lamp lamp;
      lamp.position = {static_cast<float>(i % 40) * 5.0F - 100.0F,
                       static_cast<float>(i / 40) * 8.0F, 2.0F};
      lamp.drawn = lamp.position;
      engine->lamps.push_back(lamp);
    }
    for (int i = 0; i < 1024; ++i) {
      engine::Flame flame;
      flame.base = {static_cast<float>(i % 32) * 4.0F - 64.0F, static_cast<float>(i / 32) * 6.0F,
                    1.0F};
      engine->flames.push_back(flame);
    }
  }
};

GatherBench& gather_bench() {
  static GatherBench instance;
  return instance;
}

void BM_FacadeGathersAFrame(benchmark::State& state) {
  GatherBench& b = gather_bench();
  const engine::SkyLight sky;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto gathered = b.engine->gather(b.camera, sky, 1920, 1080);
    bytes = gathered->lamps.size() + gathered->flames.size();
    benchmark::DoNotOptimize(gathered);
  }
  // The queue's writes of the cell rectangles are let go between runs.
  drain(bench().gpu);
  state.counters["record bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FacadeGathersAFrame)->Unit(benchmark::kMicrosecond);

void BM_FacadeReferenceCopy(benchmark::State& state) {
  GatherBench& b = gather_bench();
  const auto gathered = b.engine->gather(b.camera, engine::SkyLight{}, 1920, 1080);
  drain(bench().gpu);
  const std::vector<std::byte> lamps = gathered->lamps;
  const std::vector<std::byte> flames = gathered->flames;
  for (auto _ : state) {
    std::vector<std::byte> copy(lamps.size() + flames.size());
    std::memcpy(copy.data(), lamps.data(), lamps.size());
    std::memcpy(copy.data() + lamps.size(), flames.data(), flames.size());
    engine::RenderInputs record = gathered->inputs;
    benchmark::DoNotOptimize(copy);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_FacadeReferenceCopy)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
