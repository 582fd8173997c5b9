#include <ostrel/gpu/device.hpp>

#include "state.hpp"

#include <fmt/format.h>

#include <cstring>

namespace ostrel::gpu {

using detail::Access;

namespace detail {

BufferState::~BufferState() {
  if (host != nullptr) {
    vkUnmapMemory(core->device, memory);
  }
  vkDestroyBuffer(core->device, buffer, nullptr);
  vkFreeMemory(core->device, memory, nullptr);
}

TextureState::~TextureState() {
  if (!surface) {
    vkDestroyImage(core->device, image, nullptr);
    vkFreeMemory(core->device, memory, nullptr);
  }
}

TextureViewState::~TextureViewState() {
  vkDestroyImageView(texture->core->device, view, nullptr);
}

SamplerState::~SamplerState() {
  vkDestroySampler(core->device, sampler, nullptr);
}

QuerySetState::~QuerySetState() {
  vkDestroyQueryPool(core->device, pool, nullptr);
}

CommandBufferState::~CommandBufferState() {
  std::lock_guard lock(pool->mutex);
  pool->finished.push_back(buffer);
}

}  // namespace detail

#define OSTREL_GPU_LABEL(Name)             \
  const std::string& Name::label() const { \
    return state_->label;                  \
  }
OSTREL_GPU_LABEL(Buffer)
OSTREL_GPU_LABEL(Texture)
OSTREL_GPU_LABEL(TextureView)
OSTREL_GPU_LABEL(Sampler)
OSTREL_GPU_LABEL(BindGroupLayout)
OSTREL_GPU_LABEL(BindGroup)
OSTREL_GPU_LABEL(PipelineLayout)
OSTREL_GPU_LABEL(ShaderModule)
OSTREL_GPU_LABEL(RenderPipeline)
OSTREL_GPU_LABEL(ComputePipeline)
OSTREL_GPU_LABEL(QuerySet)
OSTREL_GPU_LABEL(PipelineCache)
OSTREL_GPU_LABEL(Blas)
OSTREL_GPU_LABEL(Tlas)
OSTREL_GPU_LABEL(CommandBuffer)
#undef OSTREL_GPU_LABEL

// --- buffers ------------------------------------------------------------------------------

std::expected<Buffer, GpuError> Device::create_buffer(const BufferDescriptor& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  const BufferUsage usage = descriptor.usage;
  const std::string& label = descriptor.label;
  if (usage == BufferUsage::None) {
    return core.invalid(fmt::format("buffer \"{}\" has no usage", label));
  }
  if (any(usage, BufferUsage::MapRead) &&
      !all(BufferUsage::MapRead | BufferUsage::CopyDst, usage)) {
    return core.invalid(fmt::format("buffer \"{}\" may be map-read only beside copy-dst", label));
  }
  if (any(usage, BufferUsage::MapWrite) &&
      !all(BufferUsage::MapWrite | BufferUsage::CopySrc, usage)) {
    return core.invalid(
        fmt::format("buffer \"{}\" may be map-written only beside copy-src", label));
  }
  if (descriptor.size > core.limits.max_buffer_size) {
    return core.invalid(fmt::format("buffer \"{}\" of {} bytes is over the largest, {}", label,
                                    descriptor.size, core.limits.max_buffer_size));
  }
  if (descriptor.mapped_at_creation && descriptor.size % 4 != 0) {
    return core.invalid(
        fmt::format("buffer \"{}\" mapped at creation is not a multiple of 4 bytes", label));
  }
  auto state = std::make_shared<detail::BufferState>();
  state->core = state_->core;
  state->label = label;
  state->size = descriptor.size;
  state->usage = usage;
  const bool rays = any(core.features, Feature::RayQuery);
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  // Vulkan has no empty buffers; an empty one still takes four bytes.
  info.size = std::max<std::uint64_t>(descriptor.size, 4);
  info.usage = detail::vk_buffer_usage(usage, rays);
  OSTREL_TRY_VOID(
      core.check("vkCreateBuffer", vkCreateBuffer(core.device, &info, nullptr, &state->buffer)));
  VkMemoryRequirements requirements{};
  vkGetBufferMemoryRequirements(core.device, state->buffer, &requirements);
  const bool mappable =
      any(usage, BufferUsage::MapRead | BufferUsage::MapWrite) || descriptor.mapped_at_creation;
  const bool address = (info.usage & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT) != 0;
  VkMemoryPropertyFlags wanted = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  VkMemoryPropertyFlags fallback = 0;
  if (mappable) {
    wanted = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT |
             (any(usage, BufferUsage::MapRead) ? VK_MEMORY_PROPERTY_HOST_CACHED_BIT : 0);
    fallback = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  }
  auto memory = core.allocate(requirements, wanted, fallback, address);
  if (!memory) {
    vkDestroyBuffer(core.device, state->buffer, nullptr);
    state->buffer = VK_NULL_HANDLE;
    return std::unexpected(memory.error());
  }
  state->memory = *memory;
  OSTREL_TRY_VOID(core.check("vkBindBufferMemory",
                             vkBindBufferMemory(core.device, state->buffer, state->memory, 0)));
  if (mappable) {
    void* host = nullptr;
    OSTREL_TRY_VOID(core.check(
        "vkMapMemory", vkMapMemory(core.device, state->memory, 0, VK_WHOLE_SIZE, 0, &host)));
    state->host = static_cast<std::byte*>(host);
  }
  if (address) {
    VkBufferDeviceAddressInfo where{VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
    where.buffer = state->buffer;
    state->address = vkGetBufferDeviceAddress(core.device, &where);
  }
  // WebGPU's buffers start zeroed; Vulkan's memory holds whatever was there before.
  if (state->host != nullptr) {
    std::memset(state->host, 0, info.size);
  } else {
    detail::QueueState& queue = *state_->queue;
    std::lock_guard lock(queue.mutex);
    const VkCommandBuffer commands = OSTREL_TRY(queue.pending_buffer());
    vkCmdFillBuffer(commands, state->buffer, 0, VK_WHOLE_SIZE, 0);
    detail::global_barrier(core, commands);
    queue.pending_refs.push_back(state);
  }
  if (descriptor.mapped_at_creation) {
    state->map_state = detail::BufferState::MapState::Mapped;
    state->map_mode = MapMode::Write;
    state->map_offset = 0;
    state->map_size = descriptor.size;
  }
  core.name(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(state->buffer), label);
  return Access::make<Buffer>(std::move(state));
}

std::uint64_t Buffer::size() const {
  return state_->size;
}
BufferUsage Buffer::usage() const {
  return state_->usage;
}
std::uint64_t Buffer::device_address() const {
  return any(state_->usage, BufferUsage::Storage) ? state_->address : 0;
}

void Buffer::map_async(MapMode mode, std::uint64_t offset, std::uint64_t size,
                       MapCallback callback) {
  detail::Core& core = *state_->core;
  const auto refuse = [&](GpuError error) {
    // The refusal is reported now; the callback still runs only inside a poll.
    core.report(error);
    auto queue = core.queue_state();
    if (!queue) {
      return;
    }
    std::lock_guard lock(queue->mutex);
    queue->work_done.push_back(
        {queue->last_submitted(), [callback, error] { callback(std::unexpected(error)); }});
  };
  if (auto alive = core.alive(); !alive) {
    refuse(alive.error());
    return;
  }
  const BufferUsage needed = mode == MapMode::Read ? BufferUsage::MapRead : BufferUsage::MapWrite;
  if (!any(state_->usage, needed)) {
    refuse(validation_error(fmt::format(
        "buffer \"{}\" is mapped for {} without map-{} usage", state_->label,
        mode == MapMode::Read ? "reading" : "writing", mode == MapMode::Read ? "read" : "write")));
    return;
  }
  if (size == 0) {
    size = offset <= state_->size ? state_->size - offset : 0;
  }
  if (offset % 8 != 0 || size % 4 != 0 || offset > state_->size || size > state_->size - offset) {
    refuse(validation_error(
        fmt::format("the map of {} bytes at {} does not fit buffer \"{}\" ({} bytes)", size, offset,
                    state_->label, state_->size)));
    return;
  }
  {
    std::lock_guard lock(state_->map_mutex);
    if (state_->map_state != detail::BufferState::MapState::Unmapped) {
      refuse(validation_error(fmt::format("buffer \"{}\" is mapped already", state_->label)));
      return;
    }
    state_->map_state = detail::BufferState::MapState::Pending;
    state_->map_mode = mode;
    state_->map_offset = offset;
    state_->map_size = size;
  }
  auto queue = core.queue_state();
  if (!queue) {
    return;
  }
  std::lock_guard lock(queue->mutex);
  queue->maps.push_back({state_, queue->last_submitted(), std::move(callback)});
}

std::expected<std::span<std::byte>, GpuError> Buffer::mapped_range(std::uint64_t offset,
                                                                   std::uint64_t size) {
  detail::Core& core = *state_->core;
  std::lock_guard lock(state_->map_mutex);
  if (state_->map_state != detail::BufferState::MapState::Mapped) {
    return core.invalid(fmt::format("buffer \"{}\" is not mapped", state_->label));
  }
  if (size == 0) {
    size = state_->map_offset + state_->map_size >= offset
               ? state_->map_offset + state_->map_size - offset
               : 0;
  }
  if (offset < state_->map_offset || offset + size > state_->map_offset + state_->map_size) {
    return core.invalid(fmt::format("bytes {} to {} lie outside the mapped range of buffer \"{}\"",
                                    offset, offset + size, state_->label));
  }
  return std::span(state_->host + offset, size);
}

void Buffer::unmap() {
  std::lock_guard lock(state_->map_mutex);
  // The memory stays mapped underneath; only WebGPU's state changes. A map still pending is
  // cancelled: its callback answers so in the poll that would have finished it.
  state_->map_state = detail::BufferState::MapState::Unmapped;
}

// --- textures -----------------------------------------------------------------------------

std::expected<Texture, GpuError> Device::create_texture(const TextureDescriptor& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  const FormatInfo& info = format_info(descriptor.format);
  const Extent3d& size = descriptor.size;
  const std::string& label = descriptor.label;
  if (descriptor.usage == TextureUsage::None) {
    return core.invalid(fmt::format("texture \"{}\" has no usage", label));
  }
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) {
    return core.invalid(fmt::format("texture \"{}\" is empty ({}x{}x{})", label, size.width,
                                    size.height, size.depth_or_array_layers));
  }
  if (info.compressed && !any(core.features, Feature::TextureCompressionBc)) {
    return core.fail(
        {GpuError::Kind::NotOffered,
         fmt::format("texture \"{}\" is {} without texture-compression-bc", label, info.name)});
  }
  // A compressed texture may be of any size, as Vulkan allows: the game's pictures include
  // block pictures of 5 x 3 texels, whose last blocks are partly outside the picture. Writes
  // and copies still move whole blocks (a part block only at the level's edge).
  if (any(descriptor.usage, TextureUsage::RenderAttachment) && !info.renderable) {
    return core.invalid(
        fmt::format("texture \"{}\" of {} cannot be an attachment", label, info.name));
  }
  if (any(descriptor.usage, TextureUsage::StorageBinding) && !info.storage) {
    return core.invalid(
        fmt::format("texture \"{}\" of {} cannot be a storage texture", label, info.name));
  }
  std::uint32_t largest = std::max(size.width, size.height);
  if (descriptor.dimension == TextureDimension::D3) {
    largest = std::max(largest, size.depth_or_array_layers);
  }
  std::uint32_t most_mips = 1;
  while ((largest >> most_mips) > 0) {
    ++most_mips;
  }
  if (descriptor.mip_level_count == 0 || descriptor.mip_level_count > most_mips) {
    return core.invalid(fmt::format("texture \"{}\" of {}x{} cannot have {} mip levels", label,
                                    size.width, size.height, descriptor.mip_level_count));
  }
  const bool three_d = descriptor.dimension == TextureDimension::D3;
  VkImageCreateInfo create{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  create.imageType = three_d                                        ? VK_IMAGE_TYPE_3D
                     : descriptor.dimension == TextureDimension::D1 ? VK_IMAGE_TYPE_1D
                                                                    : VK_IMAGE_TYPE_2D;
  create.format = detail::vk_format(descriptor.format);
  create.extent = {size.width, size.height, three_d ? size.depth_or_array_layers : 1};
  create.mipLevels = descriptor.mip_level_count;
  create.arrayLayers = three_d ? 1 : size.depth_or_array_layers;
  create.samples = static_cast<VkSampleCountFlagBits>(descriptor.sample_count);
  create.tiling = VK_IMAGE_TILING_OPTIMAL;
  create.usage = detail::vk_image_usage(descriptor.usage, descriptor.format);
  create.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  create.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (!three_d && size.width == size.height && size.depth_or_array_layers % 6 == 0) {
    create.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
  }
  VkImageFormatProperties supported{};
  if (vkGetPhysicalDeviceImageFormatProperties(core.adapter->physical, create.format,
                                               create.imageType, create.tiling, create.usage,
                                               create.flags, &supported) != VK_SUCCESS ||
      (supported.sampleCounts & create.samples) == 0) {
    return core.fail({GpuError::Kind::NotOffered,
                      fmt::format("texture \"{}\": the device has no {} texture with these usages",
                                  label, info.name)});
  }
  auto state = std::make_shared<detail::TextureState>();
  state->core = state_->core;
  state->label = label;
  state->size = size;
  state->format = descriptor.format;
  state->usage = descriptor.usage;
  state->dimension = descriptor.dimension;
  state->mips = descriptor.mip_level_count;
  state->samples = descriptor.sample_count;
  OSTREL_TRY_VOID(
      core.check("vkCreateImage", vkCreateImage(core.device, &create, nullptr, &state->image)));
  VkMemoryRequirements requirements{};
  vkGetImageMemoryRequirements(core.device, state->image, &requirements);
  auto memory = core.allocate(requirements, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0, false);
  if (!memory) {
    vkDestroyImage(core.device, state->image, nullptr);
    state->image = VK_NULL_HANDLE;
    return std::unexpected(memory.error());
  }
  state->memory = *memory;
  OSTREL_TRY_VOID(core.check("vkBindImageMemory",
                             vkBindImageMemory(core.device, state->image, state->memory, 0)));
  core.name(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(state->image), label);

  // Every texture lives in the general layout from its first use on.
  detail::QueueState& queue = *state_->queue;
  std::lock_guard lock(queue.mutex);
  const VkCommandBuffer commands = OSTREL_TRY(queue.pending_buffer());
  const VkImageSubresourceRange range{detail::aspect_of(descriptor.format), 0,
                                      VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  detail::image_barrier(
      core, commands,
      {.image = state->image,
       .range = range,
       .from = VK_IMAGE_LAYOUT_UNDEFINED,
       .to = VK_IMAGE_LAYOUT_GENERAL,
       .src_stages = VK_PIPELINE_STAGE_2_NONE_KHR,
       .dst_stages = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT_KHR,
       .dst_access = VK_ACCESS_2_MEMORY_READ_BIT_KHR | VK_ACCESS_2_MEMORY_WRITE_BIT_KHR});
  // WebGPU's textures start zeroed too (block-compressed ones are always written whole).
  if (info.depth) {
    const VkClearDepthStencilValue zero{0.0f, 0};
    vkCmdClearDepthStencilImage(commands, state->image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
  } else if (!info.compressed) {
    const VkClearColorValue zero{};
    vkCmdClearColorImage(commands, state->image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
  }
  detail::global_barrier(core, commands);
  queue.pending_refs.push_back(state);
  return Access::make<Texture>(std::move(state));
}

Extent3d Texture::size() const {
  return state_->size;
}
TextureFormat Texture::format() const {
  return state_->format;
}
TextureUsage Texture::usage() const {
  return state_->usage;
}
TextureDimension Texture::dimension() const {
  return state_->dimension;
}
std::uint32_t Texture::mip_level_count() const {
  return state_->mips;
}

std::expected<TextureView, GpuError> Texture::create_view() const {
  return create_view(TextureViewDescriptor{});
}

std::expected<TextureView, GpuError> Texture::create_view(
    const TextureViewDescriptor& descriptor) const {
  const detail::TextureState& texture = *state_;
  detail::Core& core = *texture.core;
  OSTREL_TRY_VOID(core.alive());
  const std::uint32_t layers =
      texture.dimension == TextureDimension::D3 ? 1 : texture.size.depth_or_array_layers;
  const TextureFormat format = descriptor.format.value_or(texture.format);
  if (format != texture.format) {
    return core.invalid(fmt::format("a view of texture \"{}\" ({}) cannot be {}", texture.label,
                                    format_name(texture.format), format_name(format)));
  }
  TextureViewDimension dimension = TextureViewDimension::D2;
  if (descriptor.dimension) {
    dimension = *descriptor.dimension;
  } else if (texture.dimension == TextureDimension::D3) {
    dimension = TextureViewDimension::D3;
  } else if (texture.dimension == TextureDimension::D1) {
    dimension = TextureViewDimension::D1;
  } else {
    const std::uint32_t left = descriptor.array_layer_count != 0
                                   ? descriptor.array_layer_count
                                   : layers - std::min(layers, descriptor.base_array_layer);
    dimension = left > 1 ? TextureViewDimension::D2Array : TextureViewDimension::D2;
  }
  const std::uint32_t base_mip = descriptor.base_mip_level;
  const std::uint32_t mip_count = descriptor.mip_level_count != 0
                                      ? descriptor.mip_level_count
                                      : texture.mips - std::min(texture.mips, base_mip);
  const std::uint32_t base_layer = descriptor.base_array_layer;
  std::uint32_t layer_count = descriptor.array_layer_count != 0
                                  ? descriptor.array_layer_count
                                  : layers - std::min(layers, base_layer);
  if (dimension == TextureViewDimension::D2 || dimension == TextureViewDimension::D3 ||
      dimension == TextureViewDimension::D1) {
    if (descriptor.array_layer_count == 0) {
      layer_count = 1;
    }
  }
  if (mip_count == 0 || base_mip + mip_count > texture.mips || layer_count == 0 ||
      base_layer + layer_count > layers) {
    return core.invalid(fmt::format(
        "the view of mips {}+{} and layers {}+{} lies outside texture \"{}\" ({} mips, {} layers)",
        base_mip, mip_count, base_layer, layer_count, texture.label, texture.mips, layers));
  }
  const bool flat = dimension == TextureViewDimension::D2 || dimension == TextureViewDimension::D1;
  if ((flat && layer_count != 1) ||
      (dimension == TextureViewDimension::D3) != (texture.dimension == TextureDimension::D3) ||
      (dimension == TextureViewDimension::Cube && layer_count != 6) ||
      (dimension == TextureViewDimension::CubeArray && layer_count % 6 != 0)) {
    return core.invalid(
        fmt::format("texture \"{}\" has no such view ({} layers)", texture.label, layer_count));
  }
  VkImageViewCreateInfo create{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  create.image = texture.image;
  switch (dimension) {
    case TextureViewDimension::D1:
      create.viewType = VK_IMAGE_VIEW_TYPE_1D;
      break;
    case TextureViewDimension::D2:
      create.viewType = VK_IMAGE_VIEW_TYPE_2D;
      break;
    case TextureViewDimension::D2Array:
      create.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
      break;
    case TextureViewDimension::Cube:
      create.viewType = VK_IMAGE_VIEW_TYPE_CUBE;
      break;
    case TextureViewDimension::CubeArray:
      create.viewType = VK_IMAGE_VIEW_TYPE_CUBE_ARRAY;
      break;
    case TextureViewDimension::D3:
      create.viewType = VK_IMAGE_VIEW_TYPE_3D;
      break;
  }
  create.format = detail::vk_format(format);
  create.subresourceRange = {detail::aspect_of(format), base_mip, mip_count, base_layer,
                             layer_count};
  auto state = std::make_shared<detail::TextureViewState>();
  state->texture = state_;
  state->label = descriptor.label.empty() ? texture.label : descriptor.label;
  state->format = format;
  state->dimension = dimension;
  state->base_mip = base_mip;
  state->mip_count = mip_count;
  state->base_layer = base_layer;
  state->layer_count = layer_count;
  OSTREL_TRY_VOID(core.check("vkCreateImageView",
                             vkCreateImageView(core.device, &create, nullptr, &state->view)));
  return Access::make<TextureView>(std::move(state));
}

Texture TextureView::texture() const {
  return Access::make<Texture>(state_->texture);
}
TextureFormat TextureView::format() const {
  return state_->format;
}
TextureViewDimension TextureView::dimension() const {
  return state_->dimension;
}
Extent3d TextureView::size() const {
  const Extent3d whole = state_->texture->size;
  const std::uint32_t mip = state_->base_mip;
  return {std::max(1u, whole.width >> mip), std::max(1u, whole.height >> mip),
          state_->texture->dimension == TextureDimension::D3
              ? std::max(1u, whole.depth_or_array_layers >> mip)
              : state_->layer_count};
}

// --- samplers and queries -----------------------------------------------------------------

namespace {
VkSamplerAddressMode address_mode(AddressMode mode) {
  switch (mode) {
    case AddressMode::ClampToEdge:
      return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case AddressMode::Repeat:
      return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::MirrorRepeat:
      return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
  }
  return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}
VkFilter filter(FilterMode mode) {
  return mode == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}
}  // namespace

std::expected<Sampler, GpuError> Device::create_sampler(const SamplerDescriptor& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  if (descriptor.lod_min_clamp < 0.0f || descriptor.lod_max_clamp < descriptor.lod_min_clamp ||
      descriptor.max_anisotropy == 0) {
    return core.invalid(fmt::format("sampler \"{}\" has a bad level-of-detail range or anisotropy",
                                    descriptor.label));
  }
  VkSamplerCreateInfo create{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  create.magFilter = filter(descriptor.mag_filter);
  create.minFilter = filter(descriptor.min_filter);
  create.mipmapMode = descriptor.mipmap_filter == FilterMode::Linear
                          ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                          : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  create.addressModeU = address_mode(descriptor.address_mode_u);
  create.addressModeV = address_mode(descriptor.address_mode_v);
  create.addressModeW = address_mode(descriptor.address_mode_w);
  create.minLod = descriptor.lod_min_clamp;
  create.maxLod = descriptor.lod_max_clamp;
  const float anisotropy = std::min<float>(descriptor.max_anisotropy,
                                           core.adapter->properties.limits.maxSamplerAnisotropy);
  create.anisotropyEnable = descriptor.max_anisotropy > 1 ? VK_TRUE : VK_FALSE;
  create.maxAnisotropy = anisotropy;
  create.compareEnable = descriptor.compare ? VK_TRUE : VK_FALSE;
  create.compareOp = detail::vk_compare(descriptor.compare.value_or(CompareFunction::Always));
  auto state = std::make_shared<detail::SamplerState>();
  state->core = state_->core;
  state->label = descriptor.label;
  state->compare = descriptor.compare.has_value();
  OSTREL_TRY_VOID(core.check("vkCreateSampler",
                             vkCreateSampler(core.device, &create, nullptr, &state->sampler)));
  return Access::make<Sampler>(std::move(state));
}

bool Sampler::compares() const {
  return state_->compare;
}

std::expected<QuerySet, GpuError> Device::create_query_set(
    const QuerySetDescriptor& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  if (!any(core.features, Feature::TimestampQuery)) {
    return core.fail({GpuError::Kind::NotOffered,
                      fmt::format("query set \"{}\" needs timestamp-query", descriptor.label)});
  }
  if (descriptor.count == 0 || descriptor.count > 4096) {
    return core.invalid(fmt::format("query set \"{}\" of {} queries is not 1 to 4096",
                                    descriptor.label, descriptor.count));
  }
  VkQueryPoolCreateInfo create{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
  create.queryType = VK_QUERY_TYPE_TIMESTAMP;
  create.queryCount = descriptor.count;
  auto state = std::make_shared<detail::QuerySetState>();
  state->core = state_->core;
  state->label = descriptor.label;
  state->type = descriptor.type;
  state->count = descriptor.count;
  state->written.assign(descriptor.count, false);
  OSTREL_TRY_VOID(core.check("vkCreateQueryPool",
                             vkCreateQueryPool(core.device, &create, nullptr, &state->pool)));
  vkResetQueryPool(core.device, state->pool, 0, descriptor.count);
  return Access::make<QuerySet>(std::move(state));
}

QueryType QuerySet::type() const {
  return state_->type;
}
std::uint32_t QuerySet::count() const {
  return state_->count;
}

}  // namespace ostrel::gpu
