#include <ostrel/engine/render/frame_group.hpp>

#include <ostrel/engine/render/gpu.hpp>

#include <ostrel/gpu/descriptors.hpp>

#include <ostrel/primitives/try.hpp>

#include <array>
#include <bit>

namespace ostrel::engine {

namespace {

constexpr gpu::ShaderStage kEveryStage =
    gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment | gpu::ShaderStage::Compute;

gpu::BindGroupLayoutEntry entry(std::uint32_t binding, gpu::BindingType type) {
  return {binding, kEveryStage, std::move(type), std::nullopt};
}

gpu::TextureBindingLayout texture(gpu::TextureSampleType type) {
  return {type, gpu::TextureViewDimension::D2, false};
}

gpu::BufferBinding whole(const gpu::Buffer& buffer) {
  return {buffer, 0, std::nullopt};
}

}  // namespace

std::expected<gpu::BindGroupLayout, EngineError> frame_layout(const Gpu& gpu) {
  using gpu::BufferBindingType;
  using gpu::TextureSampleType;
  gpu::BindGroupLayoutDescriptor descriptor;
  descriptor.label = "frame";
  descriptor.entries = {
      entry(0, gpu::BufferBindingLayout{BufferBindingType::Uniform, kFrameBufferBytes}),
      entry(1, gpu::BufferBindingLayout{BufferBindingType::ReadOnlyStorage, kExposureBytes}),
      entry(2, texture(TextureSampleType::Float)),
      entry(3, texture(TextureSampleType::Float)),
      entry(4, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}),
      entry(5, gpu::BufferBindingLayout{BufferBindingType::Uniform, kAirBytes}),
      entry(6, texture(TextureSampleType::Uint)),
      entry(7, texture(TextureSampleType::Uint)),
      entry(8, gpu::BufferBindingLayout{BufferBindingType::Uniform, 48}),
      entry(9, texture(TextureSampleType::Float)),
  };
  return device_result(gpu.device.create_bind_group_layout(descriptor));
}

std::expected<gpu::Buffer, EngineError> frame_buffer(const Gpu& gpu) {
  return device_result(gpu.device.create_buffer(
      {"frame", kFrameBufferBytes, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false}));
}

std::expected<FarFallback, EngineError> far_fallback(const Gpu& gpu) {
  FarFallback fallback;
  fallback.params = OSTREL_TRY(device_result(gpu.device.create_buffer(
      {"no far terrain", kNoFarTerrainBytes, gpu::BufferUsage::Uniform, false})));
  gpu::TextureDescriptor water;
  water.label = "no far water";
  water.format = gpu::TextureFormat::Rgba32Uint;
  water.usage = gpu::TextureUsage::TextureBinding;
  // Textures start zeroed.
  const gpu::Texture texture = OSTREL_TRY(device_result(gpu.device.create_texture(water)));
  fallback.water = OSTREL_TRY(device_result(texture.create_view()));
  return fallback;
}

std::expected<gpu::Buffer, EngineError> exposure_stand_in(const Gpu& gpu) {
  const gpu::Buffer buffer = OSTREL_TRY(device_result(gpu.device.create_buffer(
      {"exposure", kExposureBytes, gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst, false})));
  const std::array<float, 4> exposure{1.0F, 0.0F, 1.0F, 0.0F};
  std::array<std::byte, kExposureBytes> bytes{};
  for (std::size_t i = 0; i < exposure.size(); ++i) {
    const auto word = std::bit_cast<std::uint32_t>(exposure[i]);
    for (std::size_t k = 0; k < 4; ++k) {
      bytes[i * 4 + k] = static_cast<std::byte>(word >> (8 * k));
    }
  }
  OSTREL_TRY_VOID(
      device_result("the exposure stand-in", gpu::Queue(gpu.queue).write_buffer(buffer, 0, bytes)));
  return buffer;
}

std::expected<FrameResources, EngineError> frame_resources(const Gpu& gpu) {
  FrameResources frame;
  frame.layout = OSTREL_TRY(frame_layout(gpu));
  frame.frame = OSTREL_TRY(frame_buffer(gpu));
  frame.exposure = OSTREL_TRY(exposure_stand_in(gpu));
  frame.atmosphere = OSTREL_TRY(atmosphere_stand_in(gpu));
  frame.no_far = OSTREL_TRY(far_fallback(gpu));
  return frame;
}

std::expected<gpu::BindGroup, EngineError> frame_group(const Gpu& gpu, const FrameResources& frame,
                                                       const LandSlice& land) {
  const gpu::TextureView land_view = OSTREL_TRY(device_result(land.land.create_view()));
  const gpu::TextureView shore_view = OSTREL_TRY(device_result(land.shore.create_view()));
  const gpu::TextureView& far_water = frame.far ? frame.far->water : frame.no_far.water;
  const gpu::Buffer& far_params = frame.far ? frame.far->params : frame.no_far.params;
  const AtmosphereBindings& air = frame.atmosphere;
  const std::array<gpu::BindGroupEntry, 10> entries{{
      {0, whole(frame.frame)},
      {1, whole(frame.exposure)},
      {2, air.sky_view},
      {3, air.transmittance},
      {4, air.sampler},
      {5, whole(air.air)},
      {6, land_view},
      {7, far_water},
      {8, whole(far_params)},
      {9, shore_view},
  }};
  return device_result(gpu.device.create_bind_group({"frame", frame.layout, entries}));
}

std::expected<bool, EngineError> draw_far_terrain(FrameResources& frame, gpu::BindGroup& group,
                                                  const Gpu& gpu, const LandSlice& land,
                                                  std::shared_ptr<const FarTerrain> far) {
  if (far == frame.far) {
    return false;
  }
  frame.far = std::move(far);
  group = OSTREL_TRY(frame_group(gpu, frame, land));
  return true;
}

}  // namespace ostrel::engine
