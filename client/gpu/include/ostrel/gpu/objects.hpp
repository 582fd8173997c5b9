#pragma once

// The GPU objects that commands and bind groups refer to, as WebGPU names them. Every object
// is a reference-counted handle: copies share the object, any thread may hold and use them,
// and the object is destroyed once the last handle is gone and every submission that used it
// has finished on the GPU. A default-made handle holds nothing and is false.

#include <ostrel/gpu/error.hpp>
#include <ostrel/gpu/format.hpp>
#include <ostrel/gpu/types.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrel::gpu {

namespace detail {
struct BufferState;
struct TextureState;
struct TextureViewState;
struct SamplerState;
struct BindGroupLayoutState;
struct BindGroupState;
struct PipelineLayoutState;
struct ShaderModuleState;
struct RenderPipelineState;
struct ComputePipelineState;
struct QuerySetState;
struct PipelineCacheState;
struct BlasState;
struct TlasState;
struct CommandBufferState;

// How the implementation reaches a handle's state, and makes a handle from one.
struct Access {
  template <class Handle>
  static const auto& state(const Handle& handle) {
    return handle.state_;
  }
  template <class Encoder>
  static const auto& pass(const Encoder& encoder) {
    return encoder.pass_;
  }
  template <class Handle, class State>
  static Handle make(std::shared_ptr<State> state) {
    Handle handle;
    handle.state_ = std::move(state);
    return handle;
  }
};
}  // namespace detail

#define OSTREL_GPU_HANDLE(Name)                          \
 public:                                                 \
  Name() = default;                                      \
  explicit operator bool() const {                       \
    return state_ != nullptr;                            \
  }                                                      \
  friend bool operator==(const Name& a, const Name& b) { \
    return a.state_ == b.state_;                         \
  }                                                      \
  const std::string& label() const;                      \
                                                         \
 private:                                                \
  friend struct detail::Access;                          \
  std::shared_ptr<detail::Name##State> state_;           \
                                                         \
 public:

using MapCallback = std::function<void(std::expected<void, GpuError>)>;

class Buffer {
  OSTREL_GPU_HANDLE(Buffer)
  std::uint64_t size() const;
  BufferUsage usage() const;

  // WebGPU's mapAsync: the callback runs inside a later `Device::poll`, once every submission
  // made before this call has finished, never inside this call. The buffer needs MapRead
  // for reading or MapWrite for writing; `size` 0 maps to the end.
  void map_async(MapMode mode, std::uint64_t offset, std::uint64_t size, MapCallback callback);
  // The mapped bytes of a range inside the mapped one.
  std::expected<std::span<std::byte>, GpuError> mapped_range(std::uint64_t offset = 0,
                                                             std::uint64_t size = 0);
  void unmap();

  // The buffer's GPU address, for storage buffers larger than one binding may be (the layer
  // exposes the address and the range so that shaders reach them by address); 0 for a buffer
  // without storage usage.
  std::uint64_t device_address() const;
};

enum class TextureDimension : std::uint8_t { D1, D2, D3 };
enum class TextureViewDimension : std::uint8_t { D1, D2, D2Array, Cube, CubeArray, D3 };
enum class TextureAspect : std::uint8_t { All, DepthOnly };

struct Extent3d {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  // Layers of a 1D or 2D texture, depth of a 3D one.
  std::uint32_t depth_or_array_layers = 1;
  friend bool operator==(const Extent3d&, const Extent3d&) = default;
};

struct TextureViewDescriptor;
class TextureView;

class Texture {
  OSTREL_GPU_HANDLE(Texture)
  Extent3d size() const;
  TextureFormat format() const;
  TextureUsage usage() const;
  TextureDimension dimension() const;
  std::uint32_t mip_level_count() const;

  std::expected<TextureView, GpuError> create_view(const TextureViewDescriptor& descriptor) const;
  // The view of the whole texture with its own format and dimension.
  std::expected<TextureView, GpuError> create_view() const;
};

struct TextureViewDescriptor {
  std::string label;
  std::optional<TextureFormat> format;            // the texture's when not given
  std::optional<TextureViewDimension> dimension;  // from the texture when not given
  TextureAspect aspect = TextureAspect::All;
  std::uint32_t base_mip_level = 0;
  std::uint32_t mip_level_count = 0;  // 0: to the last
  std::uint32_t base_array_layer = 0;
  std::uint32_t array_layer_count = 0;  // 0: to the last
};

class TextureView {
  OSTREL_GPU_HANDLE(TextureView)
  Texture texture() const;
  TextureFormat format() const;
  TextureViewDimension dimension() const;
  // The size of the view's first mip level.
  Extent3d size() const;
};

class Sampler {
  OSTREL_GPU_HANDLE(Sampler)
  bool compares() const;
};

class BindGroupLayout {
  OSTREL_GPU_HANDLE(BindGroupLayout)
};

class BindGroup {
  OSTREL_GPU_HANDLE(BindGroup)
  BindGroupLayout layout() const;
};

class PipelineLayout {
  OSTREL_GPU_HANDLE(PipelineLayout)
};

class ShaderModule {
  OSTREL_GPU_HANDLE(ShaderModule)
};

class RenderPipeline {
  OSTREL_GPU_HANDLE(RenderPipeline)
};

class ComputePipeline {
  OSTREL_GPU_HANDLE(ComputePipeline)
};

enum class QueryType : std::uint8_t { Timestamp };

class QuerySet {
  OSTREL_GPU_HANDLE(QuerySet)
  QueryType type() const;
  std::uint32_t count() const;
};

class PipelineCache {
  OSTREL_GPU_HANDLE(PipelineCache)
  // The cache's data as the driver writes it, to be handed back on a later run.
  std::expected<std::vector<std::uint8_t>, GpuError> data() const;
};

// A bottom-level acceleration structure: triangles of one or more geometries.
class Blas {
  OSTREL_GPU_HANDLE(Blas)
};

// A top-level acceleration structure: instances of bottom-level ones.
class Tlas {
  OSTREL_GPU_HANDLE(Tlas)
  std::uint32_t max_instances() const;
};

// A finished command encoder, submitted once.
class CommandBuffer {
  OSTREL_GPU_HANDLE(CommandBuffer)
};

#undef OSTREL_GPU_HANDLE

}  // namespace ostrel::gpu
