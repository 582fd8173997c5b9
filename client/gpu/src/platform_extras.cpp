#include <ostrel/gpu/platform_extras.hpp>

namespace ostrel::gpu {

namespace {

// The platforms without Metal: nothing of it is offered.
class NoMetal final : public PlatformExtras {
 public:
  std::expected<MetalObjects, GpuError> metal_objects(const Device&) const override {
    return std::unexpected(
        GpuError{GpuError::Kind::NotOffered, "the Metal device and queue exist only on macOS"});
  }
  std::expected<void*, GpuError> metal_texture(const Texture&) const override {
    return std::unexpected(
        GpuError{GpuError::Kind::NotOffered, "Metal textures exist only on macOS"});
  }
  std::expected<float, GpuError> extended_range_headroom() const override {
    return std::unexpected(GpuError{GpuError::Kind::NotOffered,
                                    "the display's extended-range headroom is read only on macOS"});
  }
};

}  // namespace

std::unique_ptr<PlatformExtras> platform_extras() {
  return std::make_unique<NoMetal>();
}

}  // namespace ostrel::gpu
