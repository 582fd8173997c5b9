#include "state.hpp"

namespace ostrel::gpu::detail {

std::string_view result_name(VkResult result) {
  switch (result) {
    case VK_SUCCESS:
      return "VK_SUCCESS";
    case VK_NOT_READY:
      return "VK_NOT_READY";
    case VK_TIMEOUT:
      return "VK_TIMEOUT";
    case VK_INCOMPLETE:
      return "VK_INCOMPLETE";
    case VK_SUBOPTIMAL_KHR:
      return "VK_SUBOPTIMAL_KHR";
    case VK_ERROR_OUT_OF_HOST_MEMORY:
      return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
      return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED:
      return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST:
      return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_MEMORY_MAP_FAILED:
      return "VK_ERROR_MEMORY_MAP_FAILED";
    case VK_ERROR_LAYER_NOT_PRESENT:
      return "VK_ERROR_LAYER_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT:
      return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_FEATURE_NOT_PRESENT:
      return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER:
      return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_TOO_MANY_OBJECTS:
      return "VK_ERROR_TOO_MANY_OBJECTS";
    case VK_ERROR_FORMAT_NOT_SUPPORTED:
      return "VK_ERROR_FORMAT_NOT_SUPPORTED";
    case VK_ERROR_FRAGMENTED_POOL:
      return "VK_ERROR_FRAGMENTED_POOL";
    case VK_ERROR_OUT_OF_POOL_MEMORY:
      return "VK_ERROR_OUT_OF_POOL_MEMORY";
    case VK_ERROR_SURFACE_LOST_KHR:
      return "VK_ERROR_SURFACE_LOST_KHR";
    case VK_ERROR_NATIVE_WINDOW_IN_USE_KHR:
      return "VK_ERROR_NATIVE_WINDOW_IN_USE_KHR";
    case VK_ERROR_OUT_OF_DATE_KHR:
      return "VK_ERROR_OUT_OF_DATE_KHR";
    default:
      return "an unnamed VkResult";
  }
}

namespace {
constexpr VkFormat kVkFormats[] = {
    VK_FORMAT_R8_UNORM,
    VK_FORMAT_R16_SFLOAT,
    VK_FORMAT_R32_SFLOAT,
    VK_FORMAT_R32_UINT,
    VK_FORMAT_R16G16_SFLOAT,
    VK_FORMAT_R8G8B8A8_UNORM,
    VK_FORMAT_R8G8B8A8_SRGB,
    VK_FORMAT_B8G8R8A8_UNORM,
    VK_FORMAT_B8G8R8A8_SRGB,
    VK_FORMAT_R16G16B16A16_SFLOAT,
    VK_FORMAT_R32G32B32A32_UINT,
    VK_FORMAT_R32G32B32A32_SFLOAT,
    VK_FORMAT_D32_SFLOAT,
    VK_FORMAT_BC1_RGBA_UNORM_BLOCK,
    VK_FORMAT_BC1_RGBA_SRGB_BLOCK,
    VK_FORMAT_BC2_UNORM_BLOCK,
    VK_FORMAT_BC2_SRGB_BLOCK,
    VK_FORMAT_BC3_UNORM_BLOCK,
    VK_FORMAT_BC3_SRGB_BLOCK,
    VK_FORMAT_BC4_UNORM_BLOCK,
    VK_FORMAT_BC5_UNORM_BLOCK,
    VK_FORMAT_BC7_UNORM_BLOCK,
    VK_FORMAT_BC7_SRGB_BLOCK,
};
static_assert(std::size(kVkFormats) ==
              static_cast<std::size_t>(TextureFormat::Bc7RgbaUnormSrgb) + 1);
}  // namespace

VkFormat vk_format(TextureFormat format) {
  return kVkFormats[static_cast<std::size_t>(format)];
}

std::optional<TextureFormat> from_vk_format(VkFormat format) {
  for (std::size_t i = 0; i < std::size(kVkFormats); ++i) {
    if (kVkFormats[i] == format) {
      return static_cast<TextureFormat>(i);
    }
  }
  return std::nullopt;
}

VkCompareOp vk_compare(CompareFunction function) {
  switch (function) {
    case CompareFunction::Never:
      return VK_COMPARE_OP_NEVER;
    case CompareFunction::Less:
      return VK_COMPARE_OP_LESS;
    case CompareFunction::Equal:
      return VK_COMPARE_OP_EQUAL;
    case CompareFunction::LessEqual:
      return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CompareFunction::Greater:
      return VK_COMPARE_OP_GREATER;
    case CompareFunction::NotEqual:
      return VK_COMPARE_OP_NOT_EQUAL;
    case CompareFunction::GreaterEqual:
      return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case CompareFunction::Always:
      return VK_COMPARE_OP_ALWAYS;
  }
  return VK_COMPARE_OP_ALWAYS;
}

VkImageAspectFlags aspect_of(TextureFormat format) {
  return format_info(format).depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

VkBufferUsageFlags vk_buffer_usage(BufferUsage usage, bool ray_queries) {
  VkBufferUsageFlags flags = 0;
  if (any(usage, BufferUsage::CopySrc | BufferUsage::MapWrite)) {
    flags |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  }
  if (any(usage, BufferUsage::CopyDst | BufferUsage::MapRead | BufferUsage::QueryResolve)) {
    flags |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  }
  // Clears are transfer writes.
  flags |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (any(usage, BufferUsage::Index)) {
    flags |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  }
  if (any(usage, BufferUsage::Vertex)) {
    flags |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  }
  if (any(usage, BufferUsage::Uniform)) {
    flags |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  }
  if (any(usage, BufferUsage::Storage)) {
    flags |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
  }
  if (any(usage, BufferUsage::Indirect)) {
    flags |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
  }
  // The geometry of acceleration structures lives in the shared vertex, index and storage
  // buffers, which the builds read by address.
  if (ray_queries && any(usage, BufferUsage::Storage | BufferUsage::Vertex | BufferUsage::Index)) {
    flags |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR |
             VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
  }
  return flags;
}

VkImageUsageFlags vk_image_usage(TextureUsage usage, TextureFormat format) {
  // Every texture is cleared when it is made.
  VkImageUsageFlags flags = format_info(format).compressed ? 0 : VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (any(usage, TextureUsage::CopySrc)) {
    flags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  }
  if (any(usage, TextureUsage::CopyDst)) {
    flags |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  }
  if (any(usage, TextureUsage::TextureBinding)) {
    flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
  }
  if (any(usage, TextureUsage::StorageBinding)) {
    flags |= VK_IMAGE_USAGE_STORAGE_BIT;
  }
  if (any(usage, TextureUsage::RenderAttachment)) {
    flags |= format_info(format).depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                                       : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  }
  return flags;
}

}  // namespace ostrel::gpu::detail
