// Recording the world frame's 56 passes, empty, through the frame graph's recorder (its order
// check, its timestamps and its kept descriptors) next to recording the same passes with the
// same timestamps straight on the GPU layer's encoder in the same run. Goal: within 1.2 times,
// and the recorder allocating nothing of its own in a frame without a skipped pass (its
// allocations per frame no more than the straight recording's, which are the GPU layer's).

#include "counting_allocator.hpp"

#include <ostrel/engine/render/gpu.hpp>
#include <ostrel/engine/render/graph.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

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

}  // namespace

BENCHMARK_MAIN();
