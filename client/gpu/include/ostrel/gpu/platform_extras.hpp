#pragma once

// What only the Metal platform offers beside the GPU interface: the Metal device, command
// queue and textures under the Vulkan objects (for the platform's temporal scaler) and the
// display's extended-range headroom. On every other platform each answers that it is not
// offered.

#include <ostrel/gpu/device.hpp>
#include <ostrel/gpu/error.hpp>

#include <expected>
#include <memory>

namespace ostrel::gpu {

// Opaque Metal objects (id<MTLDevice>, id<MTLCommandQueue>, id<MTLTexture>).
struct MetalObjects {
  void* device = nullptr;
  void* command_queue = nullptr;
};

class PlatformExtras {
 public:
  virtual ~PlatformExtras() = default;
  virtual std::expected<MetalObjects, GpuError> metal_objects(const Device& device) const = 0;
  virtual std::expected<void*, GpuError> metal_texture(const Texture& texture) const = 0;
  // How far above SDR white the display shows (1 for none).
  virtual std::expected<float, GpuError> extended_range_headroom() const = 0;
};

// This platform's extras.
std::unique_ptr<PlatformExtras> platform_extras();

}  // namespace ostrel::gpu
