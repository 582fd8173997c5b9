#include <ostrel/gpu/descriptors.hpp>
#include <ostrel/gpu/device.hpp>
#include <ostrel/gpu/types.hpp>

#include <fmt/format.h>

#include <array>
#include <utility>

namespace ostrel::gpu {

std::string_view adapter_type_name(AdapterType type) {
  switch (type) {
    case AdapterType::Discrete:
      return "discrete";
    case AdapterType::Integrated:
      return "integrated";
    case AdapterType::Virtual:
      return "virtual";
    case AdapterType::Software:
      return "software";
    case AdapterType::Other:
      return "other";
  }
  return "other";
}

std::string_view backend_name(Backend backend) {
  return backend == Backend::Metal ? "Metal" : "Vulkan";
}

namespace {
constexpr std::array<std::pair<Feature, std::string_view>, 11> kFeatureNames{{
    {Feature::TextureCompressionBc, "texture-compression-bc"},
    {Feature::IndirectFirstInstance, "indirect-first-instance"},
    {Feature::TimestampQuery, "timestamp-query"},
    {Feature::Float32Filterable, "float32-filterable"},
    {Feature::DepthClipControl, "depth-clip-control"},
    {Feature::TextureBindingArray, "texture-binding-array"},
    {Feature::NonUniformIndexing, "sampled-texture-and-storage-buffer-array-non-uniform-indexing"},
    {Feature::PartiallyBoundBindingArray, "partially-bound-binding-array"},
    {Feature::MultiDrawIndirect, "multi-draw-indirect"},
    {Feature::RayQuery, "ray-query"},
    {Feature::PipelineCache, "pipeline-cache"},
}};
}  // namespace

std::string_view feature_name(Feature single) {
  for (const auto& [feature, name] : kFeatureNames) {
    if (feature == single) {
      return name;
    }
  }
  return "unknown";
}

std::string features_text(Feature set) {
  std::string text = "{";
  for (const auto& [feature, name] : kFeatureNames) {
    if (any(set, feature)) {
      if (text.size() > 1) {
        text += ", ";
      }
      text += name;
    }
  }
  return text + "}";
}

std::string limits_over(const Limits& wanted, const Limits& offered) {
  std::string over;
  const auto most = [&](std::string_view name, std::uint64_t want, std::uint64_t offer) {
    if (over.empty() && want > offer) {
      over = fmt::format("{} {} over {}", name, want, offer);
    }
  };
  const auto least = [&](std::string_view name, std::uint64_t want, std::uint64_t offer) {
    if (over.empty() && want < offer) {
      over = fmt::format("{} {} under {}", name, want, offer);
    }
  };
  most("max_texture_dimension_1d", wanted.max_texture_dimension_1d,
       offered.max_texture_dimension_1d);
  most("max_texture_dimension_2d", wanted.max_texture_dimension_2d,
       offered.max_texture_dimension_2d);
  most("max_texture_dimension_3d", wanted.max_texture_dimension_3d,
       offered.max_texture_dimension_3d);
  most("max_texture_array_layers", wanted.max_texture_array_layers,
       offered.max_texture_array_layers);
  most("max_bind_groups", wanted.max_bind_groups, offered.max_bind_groups);
  most("max_bindings_per_bind_group", wanted.max_bindings_per_bind_group,
       offered.max_bindings_per_bind_group);
  most("max_sampled_textures_per_shader_stage", wanted.max_sampled_textures_per_shader_stage,
       offered.max_sampled_textures_per_shader_stage);
  most("max_samplers_per_shader_stage", wanted.max_samplers_per_shader_stage,
       offered.max_samplers_per_shader_stage);
  most("max_storage_buffers_per_shader_stage", wanted.max_storage_buffers_per_shader_stage,
       offered.max_storage_buffers_per_shader_stage);
  most("max_storage_textures_per_shader_stage", wanted.max_storage_textures_per_shader_stage,
       offered.max_storage_textures_per_shader_stage);
  most("max_uniform_buffers_per_shader_stage", wanted.max_uniform_buffers_per_shader_stage,
       offered.max_uniform_buffers_per_shader_stage);
  most("max_uniform_buffer_binding_size", wanted.max_uniform_buffer_binding_size,
       offered.max_uniform_buffer_binding_size);
  most("max_storage_buffer_binding_size", wanted.max_storage_buffer_binding_size,
       offered.max_storage_buffer_binding_size);
  least("min_uniform_buffer_offset_alignment", wanted.min_uniform_buffer_offset_alignment,
        offered.min_uniform_buffer_offset_alignment);
  least("min_storage_buffer_offset_alignment", wanted.min_storage_buffer_offset_alignment,
        offered.min_storage_buffer_offset_alignment);
  most("max_vertex_buffers", wanted.max_vertex_buffers, offered.max_vertex_buffers);
  most("max_buffer_size", wanted.max_buffer_size, offered.max_buffer_size);
  most("max_vertex_attributes", wanted.max_vertex_attributes, offered.max_vertex_attributes);
  most("max_vertex_buffer_array_stride", wanted.max_vertex_buffer_array_stride,
       offered.max_vertex_buffer_array_stride);
  most("max_color_attachments", wanted.max_color_attachments, offered.max_color_attachments);
  most("max_compute_workgroup_storage_size", wanted.max_compute_workgroup_storage_size,
       offered.max_compute_workgroup_storage_size);
  most("max_compute_invocations_per_workgroup", wanted.max_compute_invocations_per_workgroup,
       offered.max_compute_invocations_per_workgroup);
  most("max_compute_workgroup_size_x", wanted.max_compute_workgroup_size_x,
       offered.max_compute_workgroup_size_x);
  most("max_compute_workgroup_size_y", wanted.max_compute_workgroup_size_y,
       offered.max_compute_workgroup_size_y);
  most("max_compute_workgroup_size_z", wanted.max_compute_workgroup_size_z,
       offered.max_compute_workgroup_size_z);
  most("max_compute_workgroups_per_dimension", wanted.max_compute_workgroups_per_dimension,
       offered.max_compute_workgroups_per_dimension);
  most("max_binding_array_elements_per_shader_stage",
       wanted.max_binding_array_elements_per_shader_stage,
       offered.max_binding_array_elements_per_shader_stage);
  return over;
}

std::uint32_t vertex_format_size(VertexFormat format) {
  switch (format) {
    case VertexFormat::Uint8x4:
    case VertexFormat::Unorm8x4:
    case VertexFormat::Uint16x2:
    case VertexFormat::Float16x2:
    case VertexFormat::Float32:
    case VertexFormat::Uint32:
    case VertexFormat::Sint32:
      return 4;
    case VertexFormat::Uint16x4:
    case VertexFormat::Float16x4:
    case VertexFormat::Float32x2:
    case VertexFormat::Uint32x2:
      return 8;
    case VertexFormat::Float32x3:
    case VertexFormat::Uint32x3:
      return 12;
    case VertexFormat::Float32x4:
    case VertexFormat::Uint32x4:
      return 16;
  }
  return 4;
}

std::string_view surface_status_name(SurfaceStatus status) {
  switch (status) {
    case SurfaceStatus::Optimal:
      return "optimal";
    case SurfaceStatus::Suboptimal:
      return "suboptimal";
    case SurfaceStatus::Timeout:
      return "timeout";
    case SurfaceStatus::Outdated:
      return "outdated";
    case SurfaceStatus::Lost:
      return "lost";
    case SurfaceStatus::Occluded:
      return "occluded";
  }
  return "lost";
}

}  // namespace ostrel::gpu
