#include <ostrel/engine/render/read_texture.hpp>

#include <ostrel/engine/render/gpu.hpp>

#include <ostrel/gpu/device.hpp>

#include <memory>
#include <optional>

namespace ostrel::engine {

std::vector<std::byte> unpad_rows(std::span<const std::byte> padded, std::uint64_t pitch,
                                  std::uint64_t row_bytes, std::uint64_t rows) {
  std::vector<std::byte> out;
  if (rows == 0 || pitch < row_bytes || padded.size() < (rows - 1) * pitch + row_bytes) {
    return out;
  }
  out.reserve(row_bytes * rows);
  for (std::uint64_t row = 0; row < rows; ++row) {
    const auto first = padded.begin() + static_cast<std::ptrdiff_t>(row * pitch);
    out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(row_bytes));
  }
  return out;
}

std::vector<std::byte> read_texture(const Gpu& gpu, const gpu::Texture& texture,
                                    std::uint32_t bytes_per_pixel) {
  const gpu::Extent3d size = texture.size();
  const std::uint64_t unpadded = std::uint64_t{size.width} * bytes_per_pixel;
  const std::uint64_t padded = padded_row_bytes(unpadded);
  auto buffer =
      gpu.device.create_buffer({"texture readback", padded * size.height,
                                gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst, false});
  if (!buffer) {
    return {};
  }
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("texture readback");
  encoder.copy_texture_to_buffer({texture, 0, {}},
                                 {*buffer, {0, static_cast<std::uint32_t>(padded), size.height}},
                                 {size.width, size.height, 1});
  auto commands = encoder.finish();
  if (!commands) {
    return {};
  }
  gpu::Queue queue = gpu.queue;
  if (!queue.submit(*commands)) {
    return {};
  }
  auto mapped = std::make_shared<std::optional<bool>>();
  buffer->map_async(gpu::MapMode::Read, 0, 0, [mapped](std::expected<void, gpu::GpuError> result) {
    *mapped = result.has_value();
  });
  // The waiting poll runs the mapping's callback once the copy has finished.
  if (!gpu.device.poll(gpu::PollType::Wait) || !mapped->has_value() || !**mapped) {
    return {};
  }
  std::vector<std::byte> out;
  if (auto range = buffer->mapped_range()) {
    out = unpad_rows(*range, padded, unpadded, size.height);
  }
  buffer->unmap();
  return out;
}

}  // namespace ostrel::engine
