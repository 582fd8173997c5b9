#include <ostrel/engine/environment/atmosphere.hpp>

#include <ostrel/engine/render/gpu.hpp>

#include <ostrel/gpu/descriptors.hpp>

#include <ostrel/primitives/try.hpp>

#include <string>

namespace ostrel::engine {

namespace {

std::expected<gpu::TextureView, EngineError> zero_table(const Gpu& gpu, std::string label) {
  gpu::TextureDescriptor descriptor;
  descriptor.label = std::move(label);
  descriptor.format = gpu::TextureFormat::Rgba16Float;
  descriptor.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::StorageBinding;
  // Textures start zeroed.
  auto texture = OSTREL_TRY(device_result(gpu.device.create_texture(descriptor)));
  return device_result(texture.create_view());
}

}  // namespace

std::expected<AtmosphereBindings, EngineError> atmosphere_stand_in(const Gpu& gpu) {
  AtmosphereBindings air;
  air.air = OSTREL_TRY(device_result(gpu.device.create_buffer(
      {"air", kAirBytes, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false})));
  gpu::SamplerDescriptor sampler;
  sampler.label = "air";
  sampler.mag_filter = gpu::FilterMode::Linear;
  sampler.min_filter = gpu::FilterMode::Linear;
  air.sampler = OSTREL_TRY(device_result(gpu.device.create_sampler(sampler)));
  air.transmittance = OSTREL_TRY(zero_table(gpu, "transmittance table"));
  air.sky_view = OSTREL_TRY(zero_table(gpu, "sky-view table"));
  return air;
}

}  // namespace ostrel::engine
