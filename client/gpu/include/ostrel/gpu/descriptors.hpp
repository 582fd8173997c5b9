#pragma once

// What a device makes its objects from: WebGPU's descriptors, with the native additions
// (binding arrays, acceleration structures, pipeline caches).

#include <ostrel/gpu/objects.hpp>
#include <ostrel/wgsl/wgsl.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::gpu {

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  BufferUsage usage = BufferUsage::None;
  bool mapped_at_creation = false;
};

struct TextureDescriptor {
  std::string label;
  Extent3d size;
  std::uint32_t mip_level_count = 1;
  std::uint32_t sample_count = 1;
  TextureDimension dimension = TextureDimension::D2;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureUsage usage = TextureUsage::None;
};

enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : std::uint8_t { Nearest, Linear };

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.0f;
  float lod_max_clamp = 32.0f;
  std::optional<CompareFunction> compare;
  std::uint16_t max_anisotropy = 1;
};

// --- binding ------------------------------------------------------------------------------

enum class BufferBindingType : std::uint8_t { Uniform, Storage, ReadOnlyStorage };
enum class SamplerBindingType : std::uint8_t { Filtering, NonFiltering, Comparison };
enum class StorageTextureAccess : std::uint8_t { WriteOnly, ReadOnly, ReadWrite };

struct BufferBindingLayout {
  BufferBindingType type = BufferBindingType::Uniform;
  std::uint64_t min_binding_size = 0;
};
struct SamplerBindingLayout {
  SamplerBindingType type = SamplerBindingType::Filtering;
};
struct TextureBindingLayout {
  TextureSampleType sample_type = TextureSampleType::Float;
  TextureViewDimension view_dimension = TextureViewDimension::D2;
  bool multisampled = false;
};
struct StorageTextureBindingLayout {
  StorageTextureAccess access = StorageTextureAccess::WriteOnly;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureViewDimension view_dimension = TextureViewDimension::D2;
};
struct AccelerationStructureBindingLayout {};

using BindingType = std::variant<BufferBindingLayout, SamplerBindingLayout, TextureBindingLayout,
                                 StorageTextureBindingLayout, AccelerationStructureBindingLayout>;

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  ShaderStage visibility = ShaderStage::None;
  BindingType type;
  // A binding array of this many elements, partially bound and update-after-bind (the
  // material table's 16,384 textures). Only sampled textures come in arrays; the count is
  // fixed, never variable.
  std::optional<std::uint32_t> count;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

struct BufferBinding {
  Buffer buffer;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> size;  // to the end when not given
};

// The elements of a binding array, from element 0; an empty view or a shorter list leaves
// the rest unbound.
struct TextureViewArray {
  std::span<const TextureView> views;
};

using BindingResource = std::variant<BufferBinding, Sampler, TextureView, TextureViewArray, Tlas>;

struct BindGroupEntry {
  std::uint32_t binding = 0;
  BindingResource resource;
};

struct BindGroupDescriptor {
  std::string label;
  BindGroupLayout layout;
  std::span<const BindGroupEntry> entries;
};

struct PipelineLayoutDescriptor {
  std::string label;
  // At most four groups.
  std::vector<BindGroupLayout> bind_group_layouts;
};

// --- shaders and pipelines ----------------------------------------------------------------

// A shader module from SPIR-V words.
struct ShaderModuleSpirv {
  std::string label;
  std::span<const std::uint32_t> words;
};

// A shader module from a WGSL text: the WGSL front end reads and checks it and compiles each
// entry point to SPIR-V of its own, which a pipeline finds by the entry point's WGSL name. A
// text the front end refuses is a validation error whose detail names the label, line and
// column ("ripple steps: line 12, column 7: tile_heights is not declared").
struct ShaderModuleWgsl {
  std::string label;
  std::string_view source;
  // Storage buffers read through their device address instead of a descriptor.
  wgsl::TranslateOptions options;
};

// A pipeline-overridable constant (a specialisation constant): by its numeric id ("3") or
// by its name in the module.
struct ConstantEntry {
  std::string key;
  double value = 0.0;
};

enum class VertexFormat : std::uint8_t {
  Uint8x4,
  Unorm8x4,
  Uint16x2,
  Uint16x4,
  Float16x2,
  Float16x4,
  Float32,
  Float32x2,
  Float32x3,
  Float32x4,
  Uint32,
  Uint32x2,
  Uint32x3,
  Uint32x4,
  Sint32,
};
std::uint32_t vertex_format_size(VertexFormat format);

enum class VertexStepMode : std::uint8_t { Vertex, Instance };

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32x3;
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
};

struct VertexBufferLayout {
  std::uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
  std::vector<VertexAttribute> attributes;
};

struct VertexState {
  ShaderModule module;
  std::string entry_point = "main";
  std::vector<ConstantEntry> constants;
  std::vector<VertexBufferLayout> buffers;
};

enum class PrimitiveTopology : std::uint8_t {
  PointList,
  LineList,
  LineStrip,
  TriangleList,
  TriangleStrip,
};
enum class IndexFormat : std::uint8_t { Uint16, Uint32 };
enum class FrontFace : std::uint8_t { Ccw, Cw };
enum class CullMode : std::uint8_t { None, Front, Back };

struct PrimitiveState {
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  FrontFace front_face = FrontFace::Ccw;
  CullMode cull_mode = CullMode::None;
  // Depth clamped instead of clipped (needs depth-clip-control).
  bool unclipped_depth = false;
};

struct DepthStencilState {
  TextureFormat format = TextureFormat::Depth32Float;
  bool depth_write_enabled = false;
  CompareFunction depth_compare = CompareFunction::Always;
  std::int32_t depth_bias = 0;
  float depth_bias_slope_scale = 0.0f;
  float depth_bias_clamp = 0.0f;
};

struct MultisampleState {
  std::uint32_t count = 1;
};

enum class BlendFactor : std::uint8_t {
  Zero,
  One,
  Src,
  OneMinusSrc,
  SrcAlpha,
  OneMinusSrcAlpha,
  Dst,
  OneMinusDst,
  DstAlpha,
  OneMinusDstAlpha,
  Constant,
  OneMinusConstant,
};
enum class BlendOperation : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };

struct BlendComponent {
  BlendOperation operation = BlendOperation::Add;
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
};

struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
};

struct ColorTargetState {
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend;
  ColorWrite write_mask = ColorWrite::All;
};

struct FragmentState {
  ShaderModule module;
  std::string entry_point = "main";
  std::vector<ConstantEntry> constants;
  // A target that is not given (nullopt) is not written.
  std::vector<std::optional<ColorTargetState>> targets;
};

struct RenderPipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  VertexState vertex;
  PrimitiveState primitive;
  std::optional<DepthStencilState> depth_stencil;
  MultisampleState multisample;
  std::optional<FragmentState> fragment;
  PipelineCache cache;  // none when empty
};

struct ComputePipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  ShaderModule module;
  std::string entry_point = "main";
  std::vector<ConstantEntry> constants;
  PipelineCache cache;
};

struct PipelineCacheDescriptor {
  std::string label;
  // Data a cache of this device gave before; empty for a new cache.
  std::span<const std::uint8_t> data;
  // With data this device cannot use: an empty cache (and the error reported) instead of a
  // failure.
  bool fallback = true;
};

struct QuerySetDescriptor {
  std::string label;
  QueryType type = QueryType::Timestamp;
  std::uint32_t count = 0;
};

// --- acceleration structures ----------------------------------------------------------------

enum class AccelerationStructureFlags : std::uint32_t {
  None = 0,
  AllowUpdate = 1u << 0,
  PreferFastTrace = 1u << 1,
  PreferFastBuild = 1u << 2,
  kFlagEnum = 0,
};

// The largest geometry a bottom-level structure will be built from.
struct BlasGeometrySize {
  VertexFormat vertex_format = VertexFormat::Float32x3;
  std::uint32_t vertex_count = 0;
  std::optional<IndexFormat> index_format;
  std::uint32_t index_count = 0;
};

struct BlasDescriptor {
  std::string label;
  AccelerationStructureFlags flags = AccelerationStructureFlags::PreferFastTrace;
  std::vector<BlasGeometrySize> geometries;
};

struct TlasDescriptor {
  std::string label;
  AccelerationStructureFlags flags = AccelerationStructureFlags::PreferFastTrace;
  std::uint32_t max_instances = 0;
};

// Triangles read from shared vertex and index buffers.
struct BlasTriangleGeometry {
  Buffer vertex_buffer;
  std::uint64_t first_vertex_offset = 0;  // bytes
  std::uint64_t vertex_stride = 12;
  VertexFormat vertex_format = VertexFormat::Float32x3;
  std::uint32_t vertex_count = 0;
  Buffer index_buffer;                   // empty: not indexed
  std::uint64_t first_index_offset = 0;  // bytes
  IndexFormat index_format = IndexFormat::Uint32;
  std::uint32_t index_count = 0;
  bool opaque = true;
};

struct BlasBuildEntry {
  Blas blas;
  std::vector<BlasTriangleGeometry> geometries;
};

struct TlasInstance {
  Blas blas;
  // Row-major 3 × 4 object-to-world transform.
  std::array<float, 12> transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  std::uint32_t custom_data = 0;  // 24 bits
  std::uint8_t mask = 0xFF;
  std::uint8_t flags = 0;  // Vulkan's instance flags (culling, opacity)
};

struct TlasBuildEntry {
  Tlas tlas;
  std::vector<TlasInstance> instances;
};

enum class BuildMode : std::uint8_t { Build, Update };

}  // namespace ostrel::gpu
