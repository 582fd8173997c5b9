// Recording cost of the GPU layer against raw Vulkan in the same run: 60,000 indexed
// indirect draws recorded one by one and as multi-draw runs of 64, next to as many raw
// vkCmdDrawIndexed calls (goal: within 1.5 times); remaking the 16,384-texture bind group next
// to writing 16,384 descriptors into an existing set (goal: within 2 times).

#include <ostrel/gpu/device.hpp>
#include <ostrel/gpu/native.hpp>

#include "glsl.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace ostrel::gpu;

constexpr std::uint32_t kDraws = 60'000;
constexpr std::uint32_t kRun = 64;
constexpr std::uint32_t kSlots = 16384;

[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "gpu benchmark: %s\n", what);
  std::exit(1);
}

template <class T>
T must(std::expected<T, GpuError> value, const char* what) {
  if (!value) {
    std::fprintf(stderr, "gpu benchmark: %s: %s\n", what, value.error().message().c_str());
    std::exit(1);
  }
  return *std::move(value);
}

// A device without the validation layer: the layer's own cost is what is measured.
struct Bench {
  Instance instance;
  Device device;
  RenderPipeline pipeline;
  Buffer vertices;
  Buffer indices;
  Buffer arguments;
  TextureView target;
  BindGroupLayout layout;
  std::vector<TextureView> views;
  std::vector<Texture> textures;

  Bench() {
    instance = must(Instance::create({}), "instance");
    const Adapter adapter = must(instance.request_adapter({}), "adapter");
    DeviceDescriptor descriptor{
        "bench",
        Feature::MultiDrawIndirect | Feature::IndirectFirstInstance | Feature::TextureBindingArray |
            Feature::PartiallyBoundBindingArray | Feature::NonUniformIndexing,
        std::nullopt, ExperimentalFeatures::Off};
    device = must(adapter.request_device(descriptor), "device");
    const char* vertex_source =
        "#version 460\nlayout(location=0) in vec3 p;\nvoid main(){gl_Position=vec4(p,1);}\n";
    const char* fragment_source =
        "#version 460\nlayout(location=0) out vec4 c;\nvoid main(){c=vec4(1);}\n";
    const auto vertex_words =
        ostrel::gpu::testing::compile_glsl(vertex_source, ostrel::gpu::testing::Stage::Vertex);
    const auto fragment_words =
        ostrel::gpu::testing::compile_glsl(fragment_source, ostrel::gpu::testing::Stage::Fragment);
    if (vertex_words.empty() || fragment_words.empty()) {
      give_up("the shaders do not compile");
    }
    RenderPipelineDescriptor pipeline_descriptor;
    pipeline_descriptor.layout = must(device.create_pipeline_layout({"bench", {}}), "layout");
    pipeline_descriptor.vertex.module =
        must(device.create_shader_module({"v", vertex_words}), "vertex");
    pipeline_descriptor.vertex.buffers.push_back(
        {12, VertexStepMode::Vertex, {{VertexFormat::Float32x3, 0, 0}}});
    FragmentState fragment;
    fragment.module = must(device.create_shader_module({"f", fragment_words}), "fragment");
    fragment.targets.push_back(
        ColorTargetState{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All});
    pipeline_descriptor.fragment = fragment;
    pipeline = must(device.create_render_pipeline(pipeline_descriptor), "pipeline");
    vertices = must(device.create_buffer({"vertices", 36, BufferUsage::Vertex, false}), "vertices");
    indices = must(device.create_buffer({"indices", 12, BufferUsage::Index, false}), "indices");
    arguments = must(device.create_buffer({"arguments", kDraws * sizeof(DrawIndexedIndirectArgs),
                                           BufferUsage::Indirect, false}),
                     "arguments");
    const Texture texture = must(device.create_texture({"target",
                                                        {1, 1, 1},
                                                        1,
                                                        1,
                                                        TextureDimension::D2,
                                                        TextureFormat::Rgba8Unorm,
                                                        TextureUsage::RenderAttachment}),
                                 "target");
    target = must(texture.create_view(), "target view");

    BindGroupLayoutDescriptor layout_descriptor{"material textures", {}};
    layout_descriptor.entries.push_back({0, ShaderStage::Fragment, TextureBindingLayout{}, kSlots});
    layout = must(device.create_bind_group_layout(layout_descriptor), "texture array layout");
    for (std::uint32_t t = 0; t < kSlots / 2048; ++t) {
      textures.push_back(must(device.create_texture({"slots",
                                                     {1, 1, 2048},
                                                     1,
                                                     1,
                                                     TextureDimension::D2,
                                                     TextureFormat::Rgba8Unorm,
                                                     TextureUsage::TextureBinding}),
                              "slots"));
      for (std::uint32_t layer = 0; layer < 2048; ++layer) {
        TextureViewDescriptor view;
        view.dimension = TextureViewDimension::D2;
        view.base_array_layer = layer;
        view.array_layer_count = 1;
        views.push_back(must(textures.back().create_view(view), "slot view"));
      }
    }
  }

  RenderPassDescriptor pass() const {
    RenderPassDescriptor descriptor;
    descriptor.color_attachments.push_back(
        RenderPassColorAttachment{target, LoadOp::Clear, StoreOp::Store, {}});
    return descriptor;
  }
};

Bench& bench() {
  static Bench instance;
  return instance;
}

enum class Recording { Singly, MultiDraw, Raw };

void record(benchmark::State& state, Recording how) {
  Bench& b = bench();
  for (auto _ : state) {
    CommandEncoder encoder = b.device.create_command_encoder("bench");
    {
      RenderPassEncoder pass = encoder.begin_render_pass(b.pass());
      pass.set_pipeline(b.pipeline);
      pass.set_vertex_buffer(0, b.vertices);
      pass.set_index_buffer(b.indices, IndexFormat::Uint32);
      switch (how) {
        case Recording::Singly:
          for (std::uint32_t i = 0; i < kDraws; ++i) {
            pass.draw_indexed_indirect(b.arguments,
                                       std::uint64_t{i} * sizeof(DrawIndexedIndirectArgs));
          }
          break;
        case Recording::MultiDraw:
          for (std::uint32_t i = 0; i < kDraws; i += kRun) {
            pass.multi_draw_indexed_indirect(b.arguments,
                                             std::uint64_t{i} * sizeof(DrawIndexedIndirectArgs),
                                             std::min(kRun, kDraws - i));
          }
          break;
        case Recording::Raw: {
          const VkCommandBuffer raw = native::command_buffer(pass);
          for (std::uint32_t i = 0; i < kDraws; ++i) {
            vkCmdDrawIndexed(raw, 3, 1, 0, 0, i);
          }
          break;
        }
      }
    }
    auto commands = encoder.finish();
    benchmark::DoNotOptimize(commands);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_RecordIndexedIndirectSingly(benchmark::State& state) {
  record(state, Recording::Singly);
}
void BM_RecordMultiDrawRunsOf64(benchmark::State& state) {
  record(state, Recording::MultiDraw);
}
void BM_RecordRawDrawIndexed(benchmark::State& state) {
  record(state, Recording::Raw);
}
BENCHMARK(BM_RecordIndexedIndirectSingly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMultiDrawRunsOf64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordRawDrawIndexed)->Unit(benchmark::kMillisecond);

void BM_RemakeTextureArrayGroup(benchmark::State& state) {
  Bench& b = bench();
  const BindGroupEntry entries[] = {{0, TextureViewArray{b.views}}};
  for (auto _ : state) {
    auto group = b.device.create_bind_group({"material textures", b.layout, entries});
    benchmark::DoNotOptimize(group);
  }
  state.SetItemsProcessed(state.iterations() * kSlots);
}
BENCHMARK(BM_RemakeTextureArrayGroup)->Unit(benchmark::kMillisecond);

// The reference: the same 16,384 descriptors written into one set that already exists.
void BM_WriteDescriptorsIntoASet(benchmark::State& state) {
  Bench& b = bench();
  const native::DeviceHandles handles = native::handles(b.device);
  const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kSlots};
  VkDescriptorPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                       nullptr,
                                       VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT,
                                       1,
                                       1,
                                       &size};
  VkDescriptorPool pool = VK_NULL_HANDLE;
  vkCreateDescriptorPool(handles.device, &pool_info, nullptr, &pool);
  const VkDescriptorSetLayout layout = native::descriptor_set_layout(b.layout);
  VkDescriptorSetAllocateInfo allocate{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO, nullptr,
                                       pool, 1, &layout};
  VkDescriptorSet set = VK_NULL_HANDLE;
  vkAllocateDescriptorSets(handles.device, &allocate, &set);
  for (auto _ : state) {
    std::vector<VkDescriptorImageInfo> images(kSlots);
    for (std::uint32_t i = 0; i < kSlots; ++i) {
      images[i] = {VK_NULL_HANDLE, native::image_view(b.views[i]), VK_IMAGE_LAYOUT_GENERAL};
    }
    VkWriteDescriptorSet write{
        VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET, nullptr,       set,     0,      0, kSlots,
        VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,       images.data(), nullptr, nullptr};
    vkUpdateDescriptorSets(handles.device, 1, &write, 0, nullptr);
    benchmark::ClobberMemory();
  }
  vkDestroyDescriptorPool(handles.device, pool, nullptr);
  state.SetItemsProcessed(state.iterations() * kSlots);
}
BENCHMARK(BM_WriteDescriptorsIntoASet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
