// The engine's GPU device: the choice of an adapter as a table over adapter descriptions, and
// the real device on the software driver under the validation layer.

#include "engine_test.hpp"

#include <ostrel/engine/render/environment.hpp>
#include <ostrel/engine/render/frame_work.hpp>
#include <ostrel/engine/render/gpu.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

using gpu::AdapterType;
using gpu::Feature;

AdapterDescription adapter(std::string name, AdapterType type, Feature features = kRequiredFeatures,
                           std::uint32_t elements = 16384, bool presents = true) {
  return {std::move(name), type, features, elements, {}, presents};
}

Feature without(Feature set, Feature removed) {
  return static_cast<Feature>(static_cast<std::uint32_t>(set) &
                              ~static_cast<std::uint32_t>(removed));
}

TEST(AdapterSuitability, ReadsTheFeaturesBeforeTheBindingArrayLimit) {
  struct Case {
    const char* what;
    AdapterDescription adapter;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"every feature and 16,384 elements", adapter("a", AdapterType::Discrete), ""},
      {"more than the engine needs",
       adapter("a", AdapterType::Discrete, kRequiredFeatures | Feature::RayQuery, 500'000), ""},
      {"one element short", adapter("a", AdapterType::Discrete, kRequiredFeatures, 16383),
       "it binds 16383 textures in an array where the engine needs 16384"},
      {"no binding arrays at all", adapter("a", AdapterType::Discrete, kRequiredFeatures, 0),
       "it binds 0 textures in an array where the engine needs 16384"},
      {"a missing feature and a low limit",
       adapter("a", AdapterType::Discrete,
               without(kRequiredFeatures, Feature::TextureCompressionBc), 1000),
       "it lacks {texture-compression-bc}"},
      {"two missing features",
       adapter("a", AdapterType::Discrete,
               without(kRequiredFeatures,
                       Feature::IndirectFirstInstance | Feature::NonUniformIndexing)),
       "it lacks {indirect-first-instance, "
       "sampled-texture-and-storage-buffer-array-non-uniform-indexing}"},
      {"nothing offered", adapter("a", AdapterType::Other, Feature::None, 0),
       "it lacks {texture-compression-bc, indirect-first-instance, texture-binding-array, "
       "sampled-texture-and-storage-buffer-array-non-uniform-indexing, "
       "partially-bound-binding-array}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unsuitability(c.adapter), c.reason) << c.what;
  }
  // The GPU layer's own reason comes first: no device opens on that adapter at all.
  AdapterDescription old = adapter("old", AdapterType::Integrated, Feature::None, 0);
  old.unusable = "it offers Vulkan 1.1, not 1.2";
  EXPECT_EQ(unsuitability(old), "it offers Vulkan 1.1, not 1.2");
}

TEST(AdapterChoice, FallsBackToTheBestRankedSuitableAdapter) {
  const AdapterDescription good = adapter("preferred", AdapterType::Integrated);
  const AdapterDescription short_array =
      adapter("preferred", AdapterType::Discrete, kRequiredFeatures, 16383);
  const AdapterDescription integrated = adapter("integrated", AdapterType::Integrated);
  const AdapterDescription discrete = adapter("discrete", AdapterType::Discrete);
  const AdapterDescription second_discrete = adapter("discrete 2", AdapterType::Discrete);
  const AdapterDescription software = adapter("software", AdapterType::Software);
  const AdapterDescription no_present =
      adapter("no present", AdapterType::Discrete, kRequiredFeatures, 16384, false);
  const AdapterDescription unsuitable =
      adapter("unsuitable", AdapterType::Discrete, kRequiredFeatures, 8);

  struct Case {
    const char* what;
    AdapterDescription preferred;
    std::vector<AdapterDescription> listed;
    bool surface;
    AdapterChoice chosen;
  };
  const std::vector<Case> cases = {
      {"a suitable preferred adapter is kept", good, {discrete, integrated}, false, {true, 0}},
      {"a discrete GPU listed after an integrated one",
       short_array,
       {short_array, integrated, discrete},
       false,
       {false, 2}},
      {"two suitable discrete GPUs: the first listed",
       short_array,
       {software, second_discrete, discrete},
       false,
       {false, 1}},
      {"integrated before every other type",
       short_array,
       {software, unsuitable, integrated},
       false,
       {false, 2}},
      {"an adapter that cannot present is left out with a surface",
       short_array,
       {no_present, integrated},
       true,
       {false, 1}},
      {"and kept without one", short_array, {no_present, integrated}, false, {false, 0}},
  };
  for (const Case& c : cases) {
    const auto chosen = choose_adapter(c.preferred, c.listed, c.surface);
    ASSERT_TRUE(chosen.has_value()) << c.what << ": " << chosen.error().display();
    EXPECT_EQ(*chosen, c.chosen) << c.what;
  }
}

TEST(AdapterChoice, NoSuitableAdapterNamesThePreferredOneAndItsReason) {
  const AdapterDescription preferred =
      adapter("llvmpipe", AdapterType::Software, kRequiredFeatures, 1000);
  const std::vector<AdapterDescription> listed = {
      preferred, adapter("old", AdapterType::Discrete, Feature::TextureCompressionBc),
      adapter("no present", AdapterType::Integrated, kRequiredFeatures, 16384, false)};
  const auto chosen = choose_adapter(preferred, listed, true);
  ASSERT_FALSE(chosen.has_value());
  EXPECT_EQ(chosen.error().display(),
            "graphics device: the adapter llvmpipe cannot run the engine (it binds 1000 textures "
            "in an array where the engine needs 16384), nor can any other");
}

TEST(EnvironmentSwitch, IsOnForEveryNonEmptyValueButZero) {
  const std::vector<std::pair<std::optional<std::string_view>, bool>> cases = {
      {std::nullopt, false}, {"", false},     {"0", false}, {"1", true},
      {"00", true},          {"false", true}, {" ", true},  {"off", true},
  };
  for (const auto& [value, on] : cases) {
    EXPECT_EQ(switch_on(value), on) << (value ? *value : "unset");
  }
}

TEST(DeviceFeatures, AsksForTheOptionalFeaturesOnlyWhereOffered) {
  const Feature everything = kRequiredFeatures | Feature::RayQuery | Feature::PipelineCache |
                             Feature::TimestampQuery | Feature::MultiDrawIndirect;
  EXPECT_EQ(features_to_request(everything, false), kRequiredFeatures | Feature::RayQuery |
                                                        Feature::PipelineCache |
                                                        Feature::TimestampQuery);
  EXPECT_EQ(features_to_request(everything, true),
            kRequiredFeatures | Feature::PipelineCache | Feature::TimestampQuery);
  EXPECT_EQ(features_to_request(kRequiredFeatures, false), kRequiredFeatures);
}

using Device = testing::EngineTest;

TEST_F(Device, OpensOnTheSoftwareDriverWithEverythingTheEngineAsksFor) {
  EXPECT_EQ(gpu().device.label(), "engine");
  EXPECT_TRUE(gpu().has(kRequiredFeatures));
  EXPECT_TRUE(gpu().has(Feature::RayQuery));
  EXPECT_TRUE(gpu().has(Feature::TimestampQuery));
  EXPECT_TRUE(gpu().has(Feature::PipelineCache));
  EXPECT_TRUE(gpu::all(gpu().device.features(), gpu().features));
  EXPECT_EQ(gpu().limits, gpu().adapter.limits());
  EXPECT_EQ(gpu().device.limits(), gpu().adapter.limits());
  EXPECT_GE(gpu().limits.max_binding_array_elements_per_shader_stage, kBindingArrayElements);
  EXPECT_TRUE(gpu().queue);
  // The cache folder was set before the device opened, so the cache has its file.
  ASSERT_TRUE(gpu().pipeline_cache);
  ASSERT_TRUE(gpu().cache_file);
  EXPECT_EQ(gpu().cache_file->parent_path(), testing::cache_folder());
}

TEST_F(Device, CopiesShareTheDeviceAndTheCacheFile) {
  Gpu copy = gpu();
  EXPECT_EQ(copy.device, gpu().device);
  EXPECT_EQ(copy.pipeline_cache, gpu().pipeline_cache);
  EXPECT_EQ(copy.cache_file.get(), gpu().cache_file.get());
  copy.features = Feature::None;
  EXPECT_NE(gpu().features, Feature::None);
}

TEST_F(Device, RayQueriesAreLeftOutOnlyWhenTurnedOff) {
  testing::EnvironmentVariable variable("OSTREL_NO_RAY_QUERIES");
  struct Case {
    std::optional<std::string_view> value;
    bool rays;
  };
  const std::vector<Case> cases = {{std::nullopt, true}, {"", true},    {"0", true},
                                   {"1", false},         {"00", false}, {"false", false}};
  for (const Case& c : cases) {
    variable.set(c.value);
    EXPECT_EQ(ray_queries_turned_off(), !c.rays) << c.value.value_or("unset");
    auto opened = Gpu::headless();
    ASSERT_TRUE(opened.has_value()) << opened.error().display();
    EXPECT_EQ(opened->has(Feature::RayQuery), c.rays) << c.value.value_or("unset");
    EXPECT_EQ(gpu::any(opened->device.features(), Feature::RayQuery), c.rays)
        << c.value.value_or("unset");
    EXPECT_TRUE(opened->has(kRequiredFeatures | Feature::TimestampQuery));
  }
}

// A compute kernel and a point drawn white, in one text.
constexpr std::string_view kShaders = R"(
var<workgroup> value: u32;

@compute @workgroup_size(1)
fn seven() {
  value = 7u;
}

@vertex
fn point() -> @builtin(position) vec4<f32> {
  return vec4<f32>(0.0, 0.0, 0.0, 1.0);
}

@fragment
fn white() -> @location(0) vec4<f32> {
  return vec4<f32>(1.0, 1.0, 1.0, 1.0);
}
)";

TEST_F(Device, PipelinesAreMadeThroughTheSharedCacheAndCounted) {
  frame_work::take();
  auto module = gpu().shader("seven and white", kShaders);
  ASSERT_TRUE(module.has_value()) << module.error().display();
  auto layout = gpu().device.create_pipeline_layout({"seven", {}});
  ASSERT_TRUE(layout.has_value());

  // A cache the description names itself, here one of another device, is replaced by the
  // shared one: made with its own, the pipeline would name a cache of a foreign device, which
  // the validation layer reports (and the fixture's watch fails the test on).
  auto other_device = gpu().adapter.request_device(
      {"other", Feature::None, std::nullopt, gpu::ExperimentalFeatures::Off});
  ASSERT_TRUE(other_device.has_value());
  auto other_cache = other_device->create_pipeline_cache({"other", {}, true});
  ASSERT_TRUE(other_cache.has_value());
  gpu::ComputePipelineDescriptor descriptor;
  descriptor.label = "seven";
  descriptor.layout = *layout;
  descriptor.module = *module;
  descriptor.entry_point = "seven";
  descriptor.cache = *other_cache;
  auto pipeline = gpu().compute_pipeline(descriptor);
  ASSERT_TRUE(pipeline.has_value()) << pipeline.error().display();

  gpu::RenderPipelineDescriptor drawing;
  drawing.label = "white";
  drawing.layout = *layout;
  drawing.vertex.module = *module;
  drawing.vertex.entry_point = "point";
  drawing.fragment = gpu::FragmentState{*module, "white", {}, {gpu::ColorTargetState{}}};
  drawing.cache = *other_cache;
  auto drawn = gpu().render_pipeline(drawing);
  ASSERT_TRUE(drawn.has_value()) << drawn.error().display();

  const FrameWork work = frame_work::take();
  EXPECT_EQ(work.shaders, 1u);
  EXPECT_EQ(work.pipelines, 2u);
  EXPECT_GE(work.compile_ms, 0.0f);
  EXPECT_EQ(frame_work::take(), FrameWork{});
}

TEST_F(Device, ARefusedShaderTextFailsWithTheFrontEndsSentence) {
  frame_work::take();
  gpu().device.push_error_scope(gpu::ErrorFilter::Validation);
  const auto module = gpu().shader("ripple steps", "fn f() -> f32 {\n  return tile_heights;\n}\n");
  const auto scope = gpu().device.pop_error_scope();
  ASSERT_FALSE(module.has_value());
  EXPECT_EQ(module.error().display(),
            "graphics device: WGSL shader module ripple steps: line 2, column 10: tile_heights is "
            "not declared");
  ASSERT_TRUE(scope.has_value() && scope->has_value());
  // It was asked for, so it counts.
  EXPECT_EQ(frame_work::take().shaders, 1u);
}

TEST_F(Device, ACacheIsSavedOnlyWithACacheAndAFile) {
  Gpu no_cache = gpu();
  no_cache.pipeline_cache = {};
  EXPECT_FALSE(no_cache.save_pipeline_cache().has_value());
  Gpu no_file = gpu();
  no_file.cache_file.reset();
  EXPECT_FALSE(no_file.save_pipeline_cache().has_value());
  EXPECT_FALSE(std::filesystem::exists(*gpu().cache_file));

  const auto saved = gpu().save_pipeline_cache();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->first, *gpu().cache_file);
  ASSERT_TRUE(saved->second.has_value()) << saved->second.error().message();
  EXPECT_EQ(*saved->second, std::filesystem::file_size(*gpu().cache_file));
  std::filesystem::remove(*gpu().cache_file);
}

}  // namespace
}  // namespace ostrel::engine
