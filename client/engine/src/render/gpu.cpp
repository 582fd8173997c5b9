#include <ostrel/engine/render/environment.hpp>
#include <ostrel/engine/render/frame_work.hpp>
#include <ostrel/engine/render/gpu.hpp>

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace ostrel::engine {

namespace {

constexpr const char* kNoRayQueries = "OSTREL_NO_RAY_QUERIES";

gpu::Feature without(gpu::Feature set, gpu::Feature removed) {
  return static_cast<gpu::Feature>(static_cast<std::uint32_t>(set) &
                                   ~static_cast<std::uint32_t>(removed));
}

int rank(gpu::AdapterType type) {
  switch (type) {
    case gpu::AdapterType::Discrete:
      return 0;
    case gpu::AdapterType::Integrated:
      return 1;
    default:
      return 2;
  }
}

// Adds one made object and its time to the calling thread's tally.
void count(std::uint32_t FrameWork::* counter, frame_work::Clock::time_point started) {
  FrameWork& work = frame_work::current();
  work.*counter += 1;
  work.compile_ms += frame_work::ms_since(started);
}

// A pipeline made through the shared cache (or none), whatever cache the description names.
template <class Descriptor, class Create>
auto pipeline_through_cache(const Gpu& gpu, Descriptor descriptor, Create create) {
  const auto started = frame_work::Clock::now();
  descriptor.cache = gpu.pipeline_cache;
  auto made = create(descriptor);
  count(&FrameWork::pipelines, started);
  return device_result(std::move(made));
}

}  // namespace

EngineError device_error(std::string_view what, const gpu::GpuError& error) {
  return EngineError::device(fmt::format("{}: {}", what, error.detail));
}

AdapterDescription describe(const gpu::Adapter& adapter, const gpu::Surface& surface) {
  return {adapter.info().name,       adapter.info().type,
          adapter.features(),        adapter.limits().max_binding_array_elements_per_shader_stage,
          adapter.unusable_reason(), surface && adapter.can_present(surface)};
}

std::string unsuitability(const AdapterDescription& adapter) {
  if (!adapter.unusable.empty()) {
    return adapter.unusable;
  }
  const gpu::Feature missing = without(kRequiredFeatures, adapter.features);
  if (missing != gpu::Feature::None) {
    return fmt::format("it lacks {}", gpu::features_text(missing));
  }
  if (adapter.binding_array_elements < kBindingArrayElements) {
    return fmt::format("it binds {} textures in an array where the engine needs {}",
                       adapter.binding_array_elements, kBindingArrayElements);
  }
  return {};
}

std::expected<AdapterChoice, EngineError> choose_adapter(const AdapterDescription& preferred,
                                                         std::span<const AdapterDescription> listed,
                                                         bool with_surface) {
  const std::string reason = unsuitability(preferred);
  if (reason.empty()) {
    return AdapterChoice{};
  }
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (unsuitability(listed[i]).empty() && (!with_surface || listed[i].presents)) {
      candidates.push_back(i);
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
    return rank(listed[a].type) < rank(listed[b].type);
  });
  if (candidates.empty()) {
    return std::unexpected(EngineError::device(fmt::format(
        "the adapter {} cannot run the engine ({}), nor can any other", preferred.name, reason)));
  }
  return AdapterChoice{false, candidates.front()};
}

bool ray_queries_turned_off() {
  return switch_on(environment_value(kNoRayQueries));
}

gpu::Feature features_to_request(gpu::Feature offered, bool ray_queries_off) {
  gpu::Feature features = kRequiredFeatures;
  if (gpu::any(offered, gpu::Feature::RayQuery) && !ray_queries_off) {
    features |= gpu::Feature::RayQuery;
  }
  for (const gpu::Feature optional : {gpu::Feature::PipelineCache, gpu::Feature::TimestampQuery}) {
    if (gpu::any(offered, optional)) {
      features |= optional;
    }
  }
  return features;
}

std::expected<WindowGpu, EngineError> Gpu::for_window(SDL_Window* window) {
  gpu::InstanceDescriptor descriptor;
  descriptor.surfaces = true;
  auto instance = gpu::Instance::create(descriptor);
  if (!instance) {
    return std::unexpected(device_error("no surface", instance.error()));
  }
  auto surface = instance->create_surface(window);
  if (!surface) {
    return std::unexpected(device_error("no surface", surface.error()));
  }
  auto picked = OSTREL_TRY(pick(*instance, *surface));
  return WindowGpu{std::move(picked), *std::move(surface)};
}

std::expected<Gpu, EngineError> Gpu::headless() {
  auto instance = gpu::Instance::create({});
  if (!instance) {
    return std::unexpected(device_error("no GPU adapter", instance.error()));
  }
  return pick(*instance, {});
}

std::expected<Gpu, EngineError> Gpu::pick(const gpu::Instance& instance,
                                          const gpu::Surface& surface) {
  auto requested =
      instance.request_adapter({gpu::PowerPreference::HighPerformance, false, surface});
  if (!requested) {
    return std::unexpected(device_error("no GPU adapter", requested.error()));
  }
  gpu::Adapter chosen = *requested;
  const AdapterDescription first = describe(chosen, surface);
  if (!unsuitability(first).empty()) {
    const std::vector<gpu::Adapter> adapters = instance.enumerate_adapters();
    std::vector<AdapterDescription> listed;
    for (const gpu::Adapter& adapter : adapters) {
      listed.push_back(describe(adapter, surface));
    }
    const AdapterChoice choice = OSTREL_TRY(choose_adapter(first, listed, bool(surface)));
    chosen = adapters[choice.listed];
  }

  const gpu::Feature features = features_to_request(chosen.features(), ray_queries_turned_off());
  gpu::DeviceDescriptor descriptor;
  descriptor.label = "engine";
  descriptor.required_features = features;
  descriptor.required_limits = chosen.limits();
  descriptor.experimental_features = gpu::any(features, gpu::Feature::RayQuery)
                                         ? gpu::ExperimentalFeatures::On
                                         : gpu::ExperimentalFeatures::Off;
  auto device = chosen.request_device(descriptor);
  if (!device) {
    return std::unexpected(device_error("no GPU device", device.error()));
  }

  pipeline_cache::Made made = pipeline_cache::make(chosen, *device);
  Gpu opened;
  opened.instance = instance;
  opened.adapter = chosen;
  opened.queue = device->queue();
  opened.device = *std::move(device);
  opened.features = features;
  opened.limits = chosen.limits();
  opened.pipeline_cache = std::move(made.cache);
  if (opened.pipeline_cache && made.file) {
    opened.cache_file = std::make_shared<const std::filesystem::path>(*std::move(made.file));
  }
  opened.start = std::move(made.start);
  return opened;
}

std::expected<gpu::ShaderModule, EngineError> Gpu::shader(std::string_view label,
                                                          std::string_view source) const {
  const auto started = frame_work::Clock::now();
  auto module = device.create_shader_module(gpu::ShaderModuleWgsl{std::string(label), source, {}});
  count(&FrameWork::shaders, started);
  return device_result(std::move(module));
}

std::expected<gpu::RenderPipeline, EngineError> Gpu::render_pipeline(
    gpu::RenderPipelineDescriptor descriptor) const {
  return pipeline_through_cache(*this, std::move(descriptor), [&](const auto& made) {
    return device.create_render_pipeline(made);
  });
}

std::expected<gpu::ComputePipeline, EngineError> Gpu::compute_pipeline(
    gpu::ComputePipelineDescriptor descriptor) const {
  return pipeline_through_cache(*this, std::move(descriptor), [&](const auto& made) {
    return device.create_compute_pipeline(made);
  });
}

void Gpu::wait() const {
  // Nothing here needs the poll's result: a lost device has nothing left to wait for.
  [[maybe_unused]] const auto polled = device.poll(gpu::PollType::Wait);
}

std::optional<Gpu::SaveOutcome> Gpu::save_pipeline_cache() const {
  if (!pipeline_cache || !cache_file) {
    return std::nullopt;
  }
  return SaveOutcome{*cache_file, pipeline_cache::save(pipeline_cache, *cache_file)};
}

}  // namespace ostrel::engine
