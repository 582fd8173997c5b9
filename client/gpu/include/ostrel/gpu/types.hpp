#pragma once

// The plain values of the GPU interface, in WebGPU's terms: usages, stages, the adapter's
// description, the feature set and the limits.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace ostrel::gpu {

// Bit sets over a flag enumeration: `BufferUsage::Vertex | BufferUsage::CopyDst`.
template <class E>
concept FlagEnum = requires { E::kFlagEnum; };

template <FlagEnum E>
constexpr E operator|(E a, E b) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}
template <FlagEnum E>
constexpr E operator&(E a, E b) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(a) & static_cast<U>(b));
}
template <FlagEnum E>
constexpr E& operator|=(E& a, E b) {
  return a = a | b;
}
template <FlagEnum E>
constexpr bool any(E set, E flags) {
  using U = std::underlying_type_t<E>;
  return (static_cast<U>(set) & static_cast<U>(flags)) != 0;
}
template <FlagEnum E>
constexpr bool all(E set, E flags) {
  using U = std::underlying_type_t<E>;
  return (static_cast<U>(set) & static_cast<U>(flags)) == static_cast<U>(flags);
}

enum class BufferUsage : std::uint32_t {
  None = 0,
  MapRead = 1u << 0,
  MapWrite = 1u << 1,
  CopySrc = 1u << 2,
  CopyDst = 1u << 3,
  Index = 1u << 4,
  Vertex = 1u << 5,
  Uniform = 1u << 6,
  Storage = 1u << 7,
  Indirect = 1u << 8,
  QueryResolve = 1u << 9,
  kFlagEnum = 0,
};

enum class TextureUsage : std::uint32_t {
  None = 0,
  CopySrc = 1u << 0,
  CopyDst = 1u << 1,
  TextureBinding = 1u << 2,
  StorageBinding = 1u << 3,
  RenderAttachment = 1u << 4,
  kFlagEnum = 0,
};

enum class ShaderStage : std::uint32_t {
  None = 0,
  Vertex = 1u << 0,
  Fragment = 1u << 1,
  Compute = 1u << 2,
  kFlagEnum = 0,
};

enum class ColorWrite : std::uint32_t {
  None = 0,
  Red = 1u << 0,
  Green = 1u << 1,
  Blue = 1u << 2,
  Alpha = 1u << 3,
  All = 15,
  kFlagEnum = 0,
};

enum class MapMode : std::uint8_t { Read, Write };

enum class CompareFunction : std::uint8_t {
  Never,
  Less,
  Equal,
  LessEqual,
  Greater,
  NotEqual,
  GreaterEqual,
  Always,
};

enum class AdapterType : std::uint8_t { Discrete, Integrated, Virtual, Software, Other };
std::string_view adapter_type_name(AdapterType type);

// The native API under the layer: Vulkan, or Vulkan over Metal (MoltenVK), where no
// pipeline cache file is named.
enum class Backend : std::uint8_t { Vulkan, Metal };
std::string_view backend_name(Backend backend);

struct AdapterInfo {
  std::string name;
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
  AdapterType type = AdapterType::Other;
  std::string driver;
  std::string driver_info;
  Backend backend = Backend::Vulkan;
};

// The features of an adapter or a device: WebGPU's, then the native ones the renderer needs.
enum class Feature : std::uint32_t {
  None = 0,
  TextureCompressionBc = 1u << 0,
  IndirectFirstInstance = 1u << 1,
  TimestampQuery = 1u << 2,
  Float32Filterable = 1u << 3,
  DepthClipControl = 1u << 4,
  // Native: arrays of sampled textures in one binding.
  TextureBindingArray = 1u << 8,
  // Native: non-uniform indexing of sampled-texture and storage-buffer arrays.
  NonUniformIndexing = 1u << 9,
  // Native: binding arrays with unbound elements (update-after-bind).
  PartiallyBoundBindingArray = 1u << 10,
  // Native: several indirect draws from consecutive argument records in one call.
  MultiDrawIndirect = 1u << 11,
  // Native: acceleration structures and ray queries in shaders. Experimental: a device asks
  // for it only with the experimental-features switch on.
  RayQuery = 1u << 12,
  // Native: pipeline caches that keep compiled pipelines between runs.
  PipelineCache = 1u << 13,
  kFlagEnum = 0,
};

// Every feature by its name, in the order of the enumeration.
std::string_view feature_name(Feature single);
// The set as "{texture-compression-bc, ray-query}"; "{}" for none.
std::string features_text(Feature set);

// The limits of an adapter or a device, WebGPU's names in the house's spelling, plus the
// native binding-array limit (the update-after-bind sampled images of one stage).
struct Limits {
  std::uint32_t max_texture_dimension_1d = 0;
  std::uint32_t max_texture_dimension_2d = 0;
  std::uint32_t max_texture_dimension_3d = 0;
  std::uint32_t max_texture_array_layers = 0;
  std::uint32_t max_bind_groups = 0;
  std::uint32_t max_bindings_per_bind_group = 0;
  std::uint32_t max_sampled_textures_per_shader_stage = 0;
  std::uint32_t max_samplers_per_shader_stage = 0;
  std::uint32_t max_storage_buffers_per_shader_stage = 0;
  std::uint32_t max_storage_textures_per_shader_stage = 0;
  std::uint32_t max_uniform_buffers_per_shader_stage = 0;
  std::uint64_t max_uniform_buffer_binding_size = 0;
  std::uint64_t max_storage_buffer_binding_size = 0;
  std::uint32_t min_uniform_buffer_offset_alignment = 0;
  std::uint32_t min_storage_buffer_offset_alignment = 0;
  std::uint32_t max_vertex_buffers = 0;
  std::uint64_t max_buffer_size = 0;
  std::uint32_t max_vertex_attributes = 0;
  std::uint32_t max_vertex_buffer_array_stride = 0;
  std::uint32_t max_color_attachments = 0;
  std::uint32_t max_compute_workgroup_storage_size = 0;
  std::uint32_t max_compute_invocations_per_workgroup = 0;
  std::uint32_t max_compute_workgroup_size_x = 0;
  std::uint32_t max_compute_workgroup_size_y = 0;
  std::uint32_t max_compute_workgroup_size_z = 0;
  std::uint32_t max_compute_workgroups_per_dimension = 0;
  std::uint32_t max_binding_array_elements_per_shader_stage = 0;
  friend bool operator==(const Limits&, const Limits&) = default;
};

// The first limit of `wanted` that `offered` does not allow ("max_bind_groups 8 over 4"),
// empty when every one fits. Maximums must not be larger, alignments not smaller.
std::string limits_over(const Limits& wanted, const Limits& offered);

// WebGPU's experimental-features switch: ray queries are offered only with it on.
enum class ExperimentalFeatures : std::uint8_t { Off, On };

enum class PowerPreference : std::uint8_t { None, LowPower, HighPerformance };

}  // namespace ostrel::gpu
