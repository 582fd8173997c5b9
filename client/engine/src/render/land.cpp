#include <ostrel/engine/render/land.hpp>

#include <ostrel/engine/environment/cover.hpp>
#include <ostrel/engine/environment/water.hpp>
#include <ostrel/engine/render/frame_group.hpp>
#include <ostrel/engine/render/gpu.hpp>

#include <ostrel/gpu/descriptors.hpp>

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <limits>
#include <string>

namespace ostrel::engine {

namespace {

std::expected<gpu::Texture, EngineError> field_texture(const Gpu& gpu, std::string label,
                                                       gpu::TextureFormat format,
                                                       std::uint32_t texel_bytes,
                                                       std::uint32_t width, std::uint32_t height,
                                                       std::span<const std::uint8_t> texels) {
  const std::uint64_t row = std::uint64_t{width} * texel_bytes;
  const std::uint64_t needed = row * height;
  if (texels.size() < needed) {
    return std::unexpected(
        EngineError::device(fmt::format("the {} holds {} bytes where {} × {} texels need {}", label,
                                        texels.size(), width, height, needed)));
  }
  gpu::TextureDescriptor descriptor;
  descriptor.label = label;
  descriptor.size = {width, height, 1};
  descriptor.format = format;
  descriptor.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst;
  const gpu::Texture texture = OSTREL_TRY(device_result(gpu.device.create_texture(descriptor)));
  const auto bytes = std::as_bytes(texels.first(static_cast<std::size_t>(needed)));
  OSTREL_TRY_VOID(device_result(
      label, gpu::Queue(gpu.queue).write_texture({texture, 0, {}}, bytes,
                                                 {0, static_cast<std::uint32_t>(row), height},
                                                 gpu::Extent3d{width, height, 1})));
  return texture;
}

std::expected<gpu::Texture, EngineError> empty_shore(const Gpu& gpu) {
  const std::array<std::uint8_t, kShoreTexelBytes> zeros{};
  return renderer::shore_texture(gpu, 1, 1, zeros);
}

}  // namespace

namespace renderer {

std::expected<gpu::Texture, EngineError> land_texture(const Gpu& gpu, std::uint32_t width,
                                                      std::uint32_t height,
                                                      std::span<const std::uint8_t> texels) {
  return field_texture(gpu, "land field", gpu::TextureFormat::Rgba32Uint, kLandTexelBytes, width,
                       height, texels);
}

std::expected<gpu::Texture, EngineError> shore_texture(const Gpu& gpu, std::uint32_t width,
                                                       std::uint32_t height,
                                                       std::span<const std::uint8_t> texels) {
  return field_texture(gpu, "shore field", gpu::TextureFormat::Rgba16Float, kShoreTexelBytes, width,
                       height, texels);
}

std::uint32_t texture_side(std::uint64_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    return 1;
  }
  return static_cast<std::uint32_t>(size);
}

}  // namespace renderer

std::expected<LandSlice, EngineError> land_slice(const Gpu& gpu) {
  LandSlice slice;
  const std::array<std::uint8_t, kLandTexelBytes> zeros{};
  slice.land = OSTREL_TRY(renderer::land_texture(gpu, 1, 1, zeros));
  slice.shore = OSTREL_TRY(empty_shore(gpu));
  return slice;
}

std::expected<void, EngineError> set_land(LandSlice& slice, const Gpu& gpu, const LandField& field,
                                          const FrameResources& frame, gpu::BindGroup& frame_group,
                                          WaterGpu& water, Cover* cover) {
  const std::uint32_t width = renderer::texture_side(field.columns);
  const std::uint32_t height = renderer::texture_side(field.rows);
  // Everything is made before anything is replaced, so a failure leaves the slice as it was.
  const gpu::Texture land = OSTREL_TRY(renderer::land_texture(gpu, width, height, field.texels()));
  gpu::Texture shore = slice.shore;
  std::shared_ptr<const ShoreField> kept = slice.kept_shore;
  if (field.shore) {
    if (field.shore != slice.kept_shore) {
      shore = OSTREL_TRY(renderer::shore_texture(gpu, renderer::texture_side(field.shore->width),
                                                 renderer::texture_side(field.shore->height),
                                                 field.shore->texels()));
      kept = field.shore;
    }
  } else if (slice.kept_shore) {
    shore = OSTREL_TRY(empty_shore(gpu));
    kept = nullptr;
  }

  LandSlice next;
  next.land = land;
  next.shore = shore;
  next.kept_shore = kept;
  next.frame_land = {field.origin[0], field.origin[1], static_cast<float>(width),
                     static_cast<float>(height)};
  frame_group = OSTREL_TRY(engine::frame_group(gpu, frame, next));

  water.set_field(field);
  if (cover != nullptr) {
    cover->set_footprints(gpu, field);
  }
  next.field = field;
  slice = std::move(next);
  return {};
}

}  // namespace ostrel::engine
