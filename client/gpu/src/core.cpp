#include <ostrel/gpu/log_targets.hpp>

#include "state.hpp"

#include <ostrel/primitives/log.hpp>

#include <fmt/format.h>

namespace ostrel::gpu::detail {

namespace log = primitives::log;

Core::~Core() {
  for (auto& [thread, pool] : pools) {
    vkDestroyCommandPool(device, pool->pool, nullptr);
  }
  if (device != VK_NULL_HANDLE) {
    vkDestroyDevice(device, nullptr);
  }
}

GpuError Core::report(GpuError error) {
  if (error.kind == GpuError::Kind::DeviceLost) {
    return error;
  }
  UncapturedErrorCallback callback;
  {
    std::lock_guard lock(errors_mutex);
    const auto stack = scopes.find(std::this_thread::get_id());
    if (stack != scopes.end()) {
      for (auto scope = stack->second.rbegin(); scope != stack->second.rend(); ++scope) {
        if (captures(scope->filter, error)) {
          if (!scope->error) {
            scope->error = error;
          }
          return error;
        }
      }
    }
    callback = uncaptured;
  }
  if (callback) {
    callback(error);
  } else {
    log::error(log_targets::kGpu, "uncaptured gpu error on device {}: {}", label, error.message());
  }
  return error;
}

GpuError Core::vulkan_error(std::string_view call, VkResult result) {
  const std::string detail = fmt::format("{} answered {}", call, result_name(result));
  switch (result) {
    case VK_ERROR_DEVICE_LOST:
      mark_lost(detail);
      return {GpuError::Kind::DeviceLost, detail};
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
    case VK_ERROR_OUT_OF_POOL_MEMORY:
    case VK_ERROR_FRAGMENTED_POOL:
    case VK_ERROR_TOO_MANY_OBJECTS:
      return {GpuError::Kind::OutOfMemory, detail};
    case VK_ERROR_FORMAT_NOT_SUPPORTED:
    case VK_ERROR_FEATURE_NOT_PRESENT:
    case VK_ERROR_EXTENSION_NOT_PRESENT:
      return {GpuError::Kind::NotOffered, detail};
    default:
      return {GpuError::Kind::Internal, detail};
  }
}

std::expected<void, GpuError> Core::check(std::string_view call, VkResult result) {
  if (result == VK_SUCCESS) {
    return {};
  }
  return fail(vulkan_error(call, result));
}

std::expected<void, GpuError> Core::alive() const {
  if (lost.load(std::memory_order_acquire)) {
    return std::unexpected(GpuError{GpuError::Kind::DeviceLost, "the device was lost before"});
  }
  return {};
}

void Core::mark_lost(std::string detail) {
  if (lost.exchange(true)) {
    return;
  }
  DeviceLostCallback callback;
  {
    std::lock_guard lock(errors_mutex);
    lost_detail = detail;
    callback = lost_callback;
  }
  log::error(log_targets::kGpu, "the gpu device {} was lost: {}", label, detail);
  if (callback && !lost_reported.exchange(true)) {
    callback(DeviceLostReason::Unknown, detail);
  }
}

std::optional<std::uint32_t> Core::memory_type(std::uint32_t bits,
                                               VkMemoryPropertyFlags wanted) const {
  const VkPhysicalDeviceMemoryProperties& memory = adapter->memory;
  for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
    if ((bits & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) {
      return i;
    }
  }
  return std::nullopt;
}

std::expected<VkDeviceMemory, GpuError> Core::allocate(const VkMemoryRequirements& requirements,
                                                       VkMemoryPropertyFlags wanted,
                                                       VkMemoryPropertyFlags fallback,
                                                       bool device_address) {
  auto type = memory_type(requirements.memoryTypeBits, wanted);
  if (!type) {
    type = memory_type(requirements.memoryTypeBits, fallback);
  }
  if (!type) {
    return fail({GpuError::Kind::OutOfMemory, "no memory type fits the object"});
  }
  VkMemoryAllocateFlagsInfo flags{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO};
  flags.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
  VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  info.pNext = device_address ? &flags : nullptr;
  info.allocationSize = requirements.size;
  info.memoryTypeIndex = *type;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  OSTREL_TRY_VOID(check("vkAllocateMemory", vkAllocateMemory(device, &info, nullptr, &memory)));
  return memory;
}

void Core::name(VkObjectType type, std::uint64_t handle, const std::string& text) const {
  if (fn.set_object_name == nullptr || text.empty()) {
    return;
  }
  VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
  info.objectType = type;
  info.objectHandle = handle;
  info.pObjectName = text.c_str();
  fn.set_object_name(device, &info);
}

std::expected<std::pair<CommandPool*, VkCommandBuffer>, GpuError> Core::command_buffer() {
  OSTREL_TRY_VOID(alive());
  CommandPool* pool = nullptr;
  {
    std::lock_guard lock(pools_mutex);
    auto& slot = pools[std::this_thread::get_id()];
    if (!slot) {
      VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
      info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
      info.queueFamilyIndex = adapter->queue_family;
      VkCommandPool handle = VK_NULL_HANDLE;
      OSTREL_TRY_VOID(
          check("vkCreateCommandPool", vkCreateCommandPool(device, &info, nullptr, &handle)));
      slot = std::make_unique<CommandPool>();
      slot->pool = handle;
    }
    pool = slot.get();
  }
  std::lock_guard lock(pool->mutex);
  if (!pool->finished.empty()) {
    vkFreeCommandBuffers(device, pool->pool, static_cast<std::uint32_t>(pool->finished.size()),
                         pool->finished.data());
    pool->finished.clear();
  }
  VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  info.commandPool = pool->pool;
  info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  info.commandBufferCount = 1;
  VkCommandBuffer buffer = VK_NULL_HANDLE;
  OSTREL_TRY_VOID(
      check("vkAllocateCommandBuffers", vkAllocateCommandBuffers(device, &info, &buffer)));
  return std::pair{pool, buffer};
}

void global_barrier(const Core& core, VkCommandBuffer buffer) {
  VkMemoryBarrier2KHR barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2_KHR};
  barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT_KHR;
  barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT_KHR;
  barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT_KHR;
  barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT_KHR | VK_ACCESS_2_MEMORY_WRITE_BIT_KHR;
  VkDependencyInfoKHR dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO_KHR};
  dependency.memoryBarrierCount = 1;
  dependency.pMemoryBarriers = &barrier;
  core.fn.pipeline_barrier2(buffer, &dependency);
}

}  // namespace ostrel::gpu::detail
