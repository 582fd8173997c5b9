#include <ostrel/gpu/device.hpp>

#include "state.hpp"

#include <fmt/format.h>

#include <cstring>

namespace ostrel::gpu {

using detail::Access;

namespace detail {
AccelerationStructure::~AccelerationStructure() {
  if (structure != VK_NULL_HANDLE) {
    core->fn.destroy_acceleration_structure(core->device, structure, nullptr);
  }
}
}  // namespace detail

namespace {

VkBuildAccelerationStructureFlagsKHR build_flags(AccelerationStructureFlags flags) {
  VkBuildAccelerationStructureFlagsKHR out = 0;
  if (any(flags, AccelerationStructureFlags::AllowUpdate)) {
    out |= VK_BUILD_ACCELERATION_STRUCTURE_ALLOW_UPDATE_BIT_KHR;
  }
  if (any(flags, AccelerationStructureFlags::PreferFastTrace)) {
    out |= VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR;
  }
  if (any(flags, AccelerationStructureFlags::PreferFastBuild)) {
    out |= VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR;
  }
  return out;
}

// A buffer of the layer's own: acceleration-structure storage, scratch or instances.
std::expected<std::shared_ptr<detail::BufferState>, GpuError> own_buffer(
    const std::shared_ptr<detail::Core>& core, std::string label, std::uint64_t size,
    VkBufferUsageFlags usage, bool host) {
  auto state = std::make_shared<detail::BufferState>();
  state->core = core;
  state->label = std::move(label);
  state->size = size;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = std::max<std::uint64_t>(size, 4);
  info.usage = usage | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
  OSTREL_TRY_VOID(
      core->check("vkCreateBuffer", vkCreateBuffer(core->device, &info, nullptr, &state->buffer)));
  VkMemoryRequirements requirements{};
  vkGetBufferMemoryRequirements(core->device, state->buffer, &requirements);
  const VkMemoryPropertyFlags visible =
      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  const VkMemoryPropertyFlags local = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  auto memory = core->allocate(requirements, host ? visible : local,
                               host ? visible : VkMemoryPropertyFlags{0}, true);
  if (!memory) {
    return std::unexpected(memory.error());
  }
  state->memory = *memory;
  vkBindBufferMemory(core->device, state->buffer, state->memory, 0);
  if (host) {
    void* mapped = nullptr;
    OSTREL_TRY_VOID(core->check(
        "vkMapMemory", vkMapMemory(core->device, state->memory, 0, VK_WHOLE_SIZE, 0, &mapped)));
    state->host = static_cast<std::byte*>(mapped);
  }
  VkBufferDeviceAddressInfo where{VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
  where.buffer = state->buffer;
  state->address = vkGetBufferDeviceAddress(core->device, &where);
  return state;
}

std::expected<void, GpuError> make_structure(
    const std::shared_ptr<detail::Core>& core, detail::AccelerationStructure& structure,
    VkAccelerationStructureTypeKHR type, const VkAccelerationStructureBuildGeometryInfoKHR& build,
    const std::vector<std::uint32_t>& primitives) {
  VkAccelerationStructureBuildSizesInfoKHR sizes{
      VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
  core->fn.acceleration_structure_build_sizes(core->device,
                                              VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR,
                                              &build, primitives.data(), &sizes);
  structure.build_scratch = sizes.buildScratchSize;
  structure.update_scratch = sizes.updateScratchSize;
  structure.storage =
      OSTREL_TRY(own_buffer(core, structure.label, sizes.accelerationStructureSize,
                            VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR, false));
  VkAccelerationStructureCreateInfoKHR create{
      VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_CREATE_INFO_KHR};
  create.buffer = structure.storage->buffer;
  create.size = sizes.accelerationStructureSize;
  create.type = type;
  OSTREL_TRY_VOID(core->check("vkCreateAccelerationStructureKHR",
                              core->fn.create_acceleration_structure(core->device, &create, nullptr,
                                                                     &structure.structure)));
  VkAccelerationStructureDeviceAddressInfoKHR where{
      VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_DEVICE_ADDRESS_INFO_KHR};
  where.accelerationStructure = structure.structure;
  structure.address = core->fn.acceleration_structure_address(core->device, &where);
  return {};
}

VkAccelerationStructureGeometryKHR triangles(VertexFormat vertex_format, std::uint32_t vertex_count,
                                             std::optional<IndexFormat> index_format) {
  VkAccelerationStructureGeometryKHR geometry{
      VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
  geometry.geometryType = VK_GEOMETRY_TYPE_TRIANGLES_KHR;
  auto& data = geometry.geometry.triangles;
  data.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_TRIANGLES_DATA_KHR;
  data.vertexFormat = detail::vk_vertex_format(vertex_format);
  data.vertexStride = vertex_format_size(vertex_format);
  data.maxVertex = vertex_count == 0 ? 0 : vertex_count - 1;
  data.indexType = !index_format                          ? VK_INDEX_TYPE_NONE_KHR
                   : *index_format == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16
                                                          : VK_INDEX_TYPE_UINT32;
  return geometry;
}

std::expected<void, GpuError> need_rays(detail::Core& core, std::string_view what) {
  if (!any(core.features, Feature::RayQuery)) {
    return core.fail({GpuError::Kind::NotOffered, fmt::format("{} needs ray-query", what)});
  }
  return {};
}

}  // namespace

std::expected<Blas, GpuError> Device::create_blas(const BlasDescriptor& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  OSTREL_TRY_VOID(need_rays(core, fmt::format("acceleration structure \"{}\"", descriptor.label)));
  if (descriptor.geometries.empty()) {
    return core.invalid(
        fmt::format("acceleration structure \"{}\" has no geometry", descriptor.label));
  }
  std::vector<VkAccelerationStructureGeometryKHR> geometries;
  std::vector<std::uint32_t> primitives;
  for (const BlasGeometrySize& size : descriptor.geometries) {
    geometries.push_back(triangles(size.vertex_format, size.vertex_count, size.index_format));
    primitives.push_back((size.index_format ? size.index_count : size.vertex_count) / 3);
  }
  VkAccelerationStructureBuildGeometryInfoKHR build{
      VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
  build.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
  build.flags = build_flags(descriptor.flags);
  build.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
  build.geometryCount = static_cast<std::uint32_t>(geometries.size());
  build.pGeometries = geometries.data();
  auto state = std::make_shared<detail::BlasState>();
  state->core = state_->core;
  state->label = descriptor.label;
  state->flags = descriptor.flags;
  state->geometries = descriptor.geometries;
  OSTREL_TRY_VOID(make_structure(
      state_->core, *state, VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR, build, primitives));
  return Access::make<Blas>(std::move(state));
}

std::expected<Tlas, GpuError> Device::create_tlas(const TlasDescriptor& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  OSTREL_TRY_VOID(need_rays(core, fmt::format("acceleration structure \"{}\"", descriptor.label)));
  if (descriptor.max_instances == 0) {
    return core.invalid(
        fmt::format("acceleration structure \"{}\" holds no instances", descriptor.label));
  }
  VkAccelerationStructureGeometryKHR geometry{
      VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
  geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
  geometry.geometry.instances.sType =
      VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR;
  VkAccelerationStructureBuildGeometryInfoKHR build{
      VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
  build.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
  build.flags = build_flags(descriptor.flags);
  build.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
  build.geometryCount = 1;
  build.pGeometries = &geometry;
  auto state = std::make_shared<detail::TlasState>();
  state->core = state_->core;
  state->label = descriptor.label;
  state->flags = descriptor.flags;
  state->max_instances = descriptor.max_instances;
  OSTREL_TRY_VOID(make_structure(state_->core, *state, VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR,
                                 build, {descriptor.max_instances}));
  return Access::make<Tlas>(std::move(state));
}

std::uint32_t Tlas::max_instances() const {
  return state_->max_instances;
}

void CommandEncoder::build_acceleration_structures(std::span<const BlasBuildEntry> blas,
                                                   std::span<const TlasBuildEntry> tlas,
                                                   BuildMode mode) {
  detail::EncoderState& encoder = *state_;
  if (encoder.buffer == VK_NULL_HANDLE || encoder.finished || encoder.pass_open) {
    encoder.invalid("acceleration structures are built outside passes of an unfinished encoder");
    return;
  }
  detail::Core& core = *encoder.core;
  if (!need_rays(core, "an acceleration-structure build")) {
    return;
  }
  const bool update = mode == BuildMode::Update;
  const auto scratch_for =
      [&](detail::AccelerationStructure& structure) -> std::optional<std::uint64_t> {
    const std::uint64_t size = update ? structure.update_scratch : structure.build_scratch;
    auto scratch =
        own_buffer(encoder.core, "acceleration structure scratch", size + core.scratch_alignment,
                   VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, false);
    if (!scratch) {
      encoder.fail(scratch.error());
      return std::nullopt;
    }
    encoder.keep(*scratch);
    const std::uint64_t alignment = core.scratch_alignment;
    return ((*scratch)->address + alignment - 1) / alignment * alignment;
  };
  const auto updatable = [&](const detail::AccelerationStructure& structure) {
    if (update &&
        (!structure.built || !any(structure.flags, AccelerationStructureFlags::AllowUpdate))) {
      encoder.invalid(
          fmt::format("acceleration structure \"{}\" is updated but was not built to allow it",
                      structure.label));
      return false;
    }
    return true;
  };

  encoder.barrier();
  for (const BlasBuildEntry& entry : blas) {
    const auto& structure = Access::state(entry.blas);
    if (!structure || !updatable(*structure)) {
      if (!structure) {
        encoder.invalid("a build names no bottom-level acceleration structure");
      }
      return;
    }
    if (entry.geometries.size() != structure->geometries.size()) {
      encoder.invalid(fmt::format(
          "acceleration structure \"{}\" was made for {} geometries and is built from {}",
          structure->label, structure->geometries.size(), entry.geometries.size()));
      return;
    }
    std::vector<VkAccelerationStructureGeometryKHR> geometries;
    std::vector<VkAccelerationStructureBuildRangeInfoKHR> ranges;
    for (std::size_t i = 0; i < entry.geometries.size(); ++i) {
      const BlasTriangleGeometry& source = entry.geometries[i];
      const BlasGeometrySize& made = structure->geometries[i];
      const auto& vertices = Access::state(source.vertex_buffer);
      const auto& indices = Access::state(source.index_buffer);
      const bool indexed = static_cast<bool>(indices);
      if (!vertices || vertices->address == 0 || (indexed && indices->address == 0)) {
        encoder.invalid(fmt::format(
            "the geometry of \"{}\" lies in buffers without vertex, index or storage usage",
            structure->label));
        return;
      }
      if (source.vertex_count > made.vertex_count || indexed != made.index_format.has_value() ||
          (indexed &&
           (source.index_count > made.index_count || source.index_format != *made.index_format)) ||
          source.vertex_format != made.vertex_format) {
        encoder.invalid(
            fmt::format("geometry {} of \"{}\" is larger than, or unlike, the one it was made for",
                        i, structure->label));
        return;
      }
      const std::uint64_t vertex_end =
          source.first_vertex_offset +
          source.vertex_stride * (source.vertex_count == 0 ? 0 : source.vertex_count - 1) +
          vertex_format_size(source.vertex_format);
      const std::uint32_t index_size = source.index_format == IndexFormat::Uint16 ? 2 : 4;
      if (vertex_end > vertices->size ||
          (indexed && source.first_index_offset + std::uint64_t{source.index_count} * index_size >
                          indices->size)) {
        encoder.invalid(fmt::format("the geometry of \"{}\" runs past the end of its buffers",
                                    structure->label));
        return;
      }
      VkAccelerationStructureGeometryKHR geometry =
          triangles(source.vertex_format, source.vertex_count,
                    indexed ? std::optional(source.index_format) : std::nullopt);
      auto& data = geometry.geometry.triangles;
      data.vertexData.deviceAddress = vertices->address + source.first_vertex_offset;
      data.vertexStride = source.vertex_stride;
      if (indexed) {
        data.indexData.deviceAddress = indices->address + source.first_index_offset;
      }
      geometry.flags = source.opaque ? VK_GEOMETRY_OPAQUE_BIT_KHR : 0;
      geometries.push_back(geometry);
      ranges.push_back({(indexed ? source.index_count : source.vertex_count) / 3, 0, 0, 0});
      encoder.keep(vertices);
      if (indexed) {
        encoder.keep(indices);
      }
    }
    const auto scratch = scratch_for(*structure);
    if (!scratch) {
      return;
    }
    VkAccelerationStructureBuildGeometryInfoKHR build{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    build.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    build.flags = build_flags(structure->flags);
    build.mode = update ? VK_BUILD_ACCELERATION_STRUCTURE_MODE_UPDATE_KHR
                        : VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    build.srcAccelerationStructure = update ? structure->structure : VK_NULL_HANDLE;
    build.dstAccelerationStructure = structure->structure;
    build.geometryCount = static_cast<std::uint32_t>(geometries.size());
    build.pGeometries = geometries.data();
    build.scratchData.deviceAddress = *scratch;
    const VkAccelerationStructureBuildRangeInfoKHR* range_list = ranges.data();
    core.fn.build_acceleration_structures(encoder.buffer, 1, &build, &range_list);
    structure->built = true;
    encoder.keep(structure);
  }
  if (!blas.empty() && !tlas.empty()) {
    // The top levels read the bottom levels just built.
    detail::global_barrier(core, encoder.buffer);
  }
  for (const TlasBuildEntry& entry : tlas) {
    const auto& structure = Access::state(entry.tlas);
    if (!structure || !updatable(*structure)) {
      if (!structure) {
        encoder.invalid("a build names no top-level acceleration structure");
      }
      return;
    }
    if (entry.instances.size() > structure->max_instances) {
      encoder.invalid(fmt::format("{} instances for acceleration structure \"{}\" of {}",
                                  entry.instances.size(), structure->label,
                                  structure->max_instances));
      return;
    }
    std::vector<std::shared_ptr<detail::BlasState>> instanced;
    std::vector<VkAccelerationStructureInstanceKHR> records;
    for (const TlasInstance& instance : entry.instances) {
      const auto& bottom = Access::state(instance.blas);
      if (!bottom || !bottom->built) {
        encoder.invalid(fmt::format(
            "an instance of \"{}\" names a bottom level that was never built", structure->label));
        return;
      }
      if (instance.custom_data >= (1u << 24)) {
        encoder.invalid(
            fmt::format("the custom data {:#x} of an instance of \"{}\" is over 24 bits",
                        instance.custom_data, structure->label));
        return;
      }
      VkAccelerationStructureInstanceKHR record{};
      std::memcpy(record.transform.matrix, instance.transform.data(),
                  sizeof(record.transform.matrix));
      record.instanceCustomIndex = instance.custom_data;
      record.mask = instance.mask;
      record.instanceShaderBindingTableRecordOffset = 0;
      record.flags = instance.flags;
      record.accelerationStructureReference = bottom->address;
      records.push_back(record);
      instanced.push_back(bottom);
    }
    auto instances = own_buffer(
        encoder.core, "acceleration structure instances",
        std::max<std::size_t>(records.size(), 1) * sizeof(VkAccelerationStructureInstanceKHR),
        VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR, true);
    if (!instances) {
      encoder.fail(instances.error());
      return;
    }
    if (!records.empty()) {
      std::memcpy((*instances)->host, records.data(),
                  records.size() * sizeof(VkAccelerationStructureInstanceKHR));
    }
    encoder.keep(*instances);
    const auto scratch = scratch_for(*structure);
    if (!scratch) {
      return;
    }
    VkAccelerationStructureGeometryKHR geometry{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances.sType =
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR;
    geometry.geometry.instances.data.deviceAddress = (*instances)->address;
    VkAccelerationStructureBuildGeometryInfoKHR build{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    build.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    build.flags = build_flags(structure->flags);
    build.mode = update ? VK_BUILD_ACCELERATION_STRUCTURE_MODE_UPDATE_KHR
                        : VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    build.srcAccelerationStructure = update ? structure->structure : VK_NULL_HANDLE;
    build.dstAccelerationStructure = structure->structure;
    build.geometryCount = 1;
    build.pGeometries = &geometry;
    build.scratchData.deviceAddress = *scratch;
    const VkAccelerationStructureBuildRangeInfoKHR range{static_cast<std::uint32_t>(records.size()),
                                                         0, 0, 0};
    const VkAccelerationStructureBuildRangeInfoKHR* range_list = &range;
    core.fn.build_acceleration_structures(encoder.buffer, 1, &build, &range_list);
    structure->built = true;
    {
      // The bottom levels of the previous build stay alive with this encoder, since older
      // submissions may still trace them.
      std::lock_guard lock(structure->instances_mutex);
      for (auto& previous : structure->instanced) {
        encoder.keep(std::move(previous));
      }
      structure->instanced = std::move(instanced);
    }
    encoder.keep(structure);
  }
  encoder.barrier_due = true;
}

}  // namespace ostrel::gpu
