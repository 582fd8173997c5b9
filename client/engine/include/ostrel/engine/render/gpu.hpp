#pragma once

// The renderer's handle on the graphics hardware: the GPU instance, the chosen adapter, the
// opened device and its queue, the features and limits the device was opened with, and the
// shared pipeline cache. Opened once by the renderer's owner, for a window or without one, and
// then copied freely: a copy shares the instance, adapter, device, queue, cache and cache file,
// and copies the feature set, the limits and the start record. Every shader module and
// pipeline of the program is made through a `Gpu`, so that all of them go through the one
// pipeline cache and are counted in the calling thread's frame work.
//
// Threads: opening blocks the calling thread while the adapter and the device are asked for.
// Afterwards copies are used from any thread at once.

#include <ostrel/engine/render/error.hpp>
#include <ostrel/engine/render/pipeline_cache.hpp>

#include <ostrel/gpu/device.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SDL_Window;

namespace ostrel::engine {

// What the engine cannot run without.
inline constexpr gpu::Feature kRequiredFeatures =
    gpu::Feature::TextureBindingArray | gpu::Feature::NonUniformIndexing |
    gpu::Feature::PartiallyBoundBindingArray | gpu::Feature::TextureCompressionBc |
    gpu::Feature::IndirectFirstInstance;
// The elements of one binding array per shader stage: the material table's texture slots.
inline constexpr std::uint32_t kBindingArrayElements = 16384;

// What the choice of an adapter reads of it, so that the choice can be tested without the
// adapters themselves.
struct AdapterDescription {
  std::string name;
  gpu::AdapterType type = gpu::AdapterType::Other;
  gpu::Feature features = gpu::Feature::None;
  std::uint32_t binding_array_elements = 0;
  // The GPU layer's own reason it cannot open a device on the adapter, empty when it can.
  std::string unusable;
  // Whether it can present to the window's surface (read only when there is one).
  bool presents = false;
};

AdapterDescription describe(const gpu::Adapter& adapter, const gpu::Surface& surface);

// Why the adapter cannot run the engine, empty when it can: the GPU layer's own reason first,
// then "it lacks {features}" (the limit is not looked at then), then "it binds {n} textures in
// an array where the engine needs 16384".
std::string unsuitability(const AdapterDescription& adapter);

// Which adapter to open: the preferred one, or one of the listed ones.
struct AdapterChoice {
  bool preferred = true;
  std::size_t listed = 0;
  friend bool operator==(const AdapterChoice&, const AdapterChoice&) = default;
};

// The preferred adapter when it is suitable; otherwise, of the listed adapters that are
// suitable and (with a surface) can present, discrete GPUs first, integrated ones second,
// every other type last, each rank in listed order. Fails with "the adapter {} cannot run the
// engine ({}), nor can any other", naming the preferred adapter and its reason.
std::expected<AdapterChoice, EngineError> choose_adapter(const AdapterDescription& preferred,
                                                         std::span<const AdapterDescription> listed,
                                                         bool with_surface);

// The graphics-device error of a failed GPU call: "{what}: {the GPU layer's detail}".
EngineError device_error(std::string_view what, const gpu::GpuError& error);

template <class T>
std::expected<T, EngineError> device_result(std::string_view what,
                                            std::expected<T, gpu::GpuError> result) {
  if (!result) {
    return std::unexpected(device_error(what, result.error()));
  }
  return *std::move(result);
}

// The same for an object whose failure the GPU layer words with the object's own label
// ("compute pipeline \"hiz\": ..."): its detail as it is.
template <class T>
std::expected<T, EngineError> device_result(std::expected<T, gpu::GpuError> result) {
  if (!result) {
    return std::unexpected(EngineError::device(std::move(result).error().detail));
  }
  return *std::move(result);
}

// True when OSTREL_NO_RAY_QUERIES is set to a non-empty value other than "0".
bool ray_queries_turned_off();

// The features to ask the chosen adapter for: the required ones, and ray queries (unless
// turned off), the pipeline cache and timestamps where it offers them.
gpu::Feature features_to_request(gpu::Feature offered, bool ray_queries_off);

struct WindowGpu;

struct Gpu {
  gpu::Instance instance;
  gpu::Adapter adapter;
  gpu::Device device;
  gpu::Queue queue;
  // Exactly the features the device was opened with.
  gpu::Feature features = gpu::Feature::None;
  // The chosen adapter's own limits, all of them.
  gpu::Limits limits;
  // The device's pipeline cache; empty when there is none.
  gpu::PipelineCache pipeline_cache;
  // The file the cache is saved to: only with a cache and a file name.
  std::shared_ptr<const std::filesystem::path> cache_file;
  pipeline_cache::Start start = pipeline_cache::NoCache{};

  // A device for the window's surface; the surface comes back beside it, not configured.
  static std::expected<WindowGpu, EngineError> for_window(SDL_Window* window);
  static std::expected<Gpu, EngineError> headless();
  // Chooses the adapter on the instance (compatible with the surface when one is given) and
  // opens the device labelled "engine" with the adapter's own limits.
  static std::expected<Gpu, EngineError> pick(const gpu::Instance& instance,
                                              const gpu::Surface& surface);

  bool has(gpu::Feature feature) const { return gpu::all(features, feature); }

  // A shader module from a WGSL text, counted on the calling thread with its time. A text the
  // WGSL front end refuses fails with its sentence (label, line and column).
  std::expected<gpu::ShaderModule, EngineError> shader(std::string_view label,
                                                       std::string_view source) const;
  // The pipeline, made through the shared cache (or none) whatever cache the description
  // names, counted on the calling thread with its time.
  std::expected<gpu::RenderPipeline, EngineError> render_pipeline(
      gpu::RenderPipelineDescriptor descriptor) const;
  std::expected<gpu::ComputePipeline, EngineError> compute_pipeline(
      gpu::ComputePipelineDescriptor descriptor) const;

  // Blocks until everything submitted to the queue has finished; the poll's result is not
  // reported.
  void wait() const;

  // Saves the cache to its file: the path and what the save gave (the bytes written, 0 when
  // the cache had no data), or nothing without a cache or a file.
  using SaveOutcome =
      std::pair<std::filesystem::path, std::expected<std::uint64_t, std::error_code>>;
  std::optional<SaveOutcome> save_pipeline_cache() const;
};

struct WindowGpu {
  Gpu gpu;
  gpu::Surface surface;
};

}  // namespace ostrel::engine
