#include <ostrel/gpu/device.hpp>
#include <ostrel/gpu/log_targets.hpp>

#include "state.hpp"

#include <ostrel/primitives/log.hpp>

#include <fmt/format.h>

namespace ostrel::gpu {

namespace log = primitives::log;
using detail::Access;

namespace {

template <class F>
void load(VkDevice device, F& slot, const char* name) {
  slot = reinterpret_cast<F>(vkGetDeviceProcAddr(device, name));
}

}  // namespace

std::expected<Device, GpuError> Adapter::request_device(const DeviceDescriptor& descriptor) const {
  const detail::AdapterState& adapter = *state_;
  const auto unavailable = [](std::string detail) {
    return std::unexpected(GpuError{GpuError::Kind::Unavailable, std::move(detail)});
  };
  if (!adapter.unusable.empty()) {
    return unavailable(fmt::format("the adapter {} cannot open a device: {}", adapter.info.name,
                                   adapter.unusable));
  }
  const Feature missing =
      static_cast<Feature>(static_cast<std::uint32_t>(descriptor.required_features) &
                           ~static_cast<std::uint32_t>(adapter.features));
  if (missing != Feature::None) {
    return std::unexpected(GpuError{
        GpuError::Kind::NotOffered,
        fmt::format("the adapter {} lacks {}", adapter.info.name, features_text(missing))});
  }
  const bool rays = any(descriptor.required_features, Feature::RayQuery);
  if (rays && descriptor.experimental_features != ExperimentalFeatures::On) {
    return std::unexpected(
        validation_error("ray queries are experimental and need the experimental-features switch"));
  }
  const Limits limits = descriptor.required_limits.value_or(adapter.limits);
  if (const std::string over = limits_over(limits, adapter.limits); !over.empty()) {
    return std::unexpected(
        GpuError{GpuError::Kind::NotOffered,
                 fmt::format("the adapter {} does not allow {}", adapter.info.name, over)});
  }

  std::vector<const char*> extensions{VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME,
                                      VK_KHR_SYNCHRONIZATION_2_EXTENSION_NAME};
  const bool swapchain =
      adapter.instance->surfaces && adapter.has_extension(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  if (swapchain) {
    extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  }
  if (adapter.has_extension("VK_KHR_portability_subset")) {
    extensions.push_back("VK_KHR_portability_subset");
  }
  if (rays) {
    extensions.push_back(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME);
    extensions.push_back(VK_KHR_RAY_QUERY_EXTENSION_NAME);
    extensions.push_back(VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME);
  }

  // What the adapter offers, read again so that only offered features are switched on.
  VkPhysicalDeviceVulkan12Features offered12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  VkPhysicalDeviceVulkan11Features offered11{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES,
                                             &offered12};
  VkPhysicalDeviceFeatures2 offered{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &offered11};
  vkGetPhysicalDeviceFeatures2(adapter.physical, &offered);
  const VkPhysicalDeviceFeatures& has = offered.features;

  VkPhysicalDeviceFeatures core{};
  core.textureCompressionBC = any(descriptor.required_features, Feature::TextureCompressionBc);
  core.drawIndirectFirstInstance =
      any(descriptor.required_features, Feature::IndirectFirstInstance);
  core.multiDrawIndirect = any(descriptor.required_features, Feature::MultiDrawIndirect);
  core.depthClamp = any(descriptor.required_features, Feature::DepthClipControl);
  core.shaderSampledImageArrayDynamicIndexing =
      any(descriptor.required_features, Feature::TextureBindingArray);
  // Shader abilities the renderer's kernels lean on, switched on where offered.
  core.independentBlend = has.independentBlend;
  core.imageCubeArray = has.imageCubeArray;
  core.samplerAnisotropy = has.samplerAnisotropy;
  core.depthBiasClamp = has.depthBiasClamp;
  core.fragmentStoresAndAtomics = has.fragmentStoresAndAtomics;
  core.vertexPipelineStoresAndAtomics = has.vertexPipelineStoresAndAtomics;
  core.shaderStorageImageWriteWithoutFormat = has.shaderStorageImageWriteWithoutFormat;
  core.shaderStorageImageReadWithoutFormat = has.shaderStorageImageReadWithoutFormat;
  core.shaderInt16 = has.shaderInt16;
  core.shaderInt64 = has.shaderInt64;
  core.shaderStorageBufferArrayDynamicIndexing = has.shaderStorageBufferArrayDynamicIndexing;

  VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  v12.bufferDeviceAddress = VK_TRUE;
  v12.hostQueryReset = VK_TRUE;
  v12.scalarBlockLayout = offered12.scalarBlockLayout;
  v12.uniformBufferStandardLayout = offered12.uniformBufferStandardLayout;
  v12.shaderFloat16 = offered12.shaderFloat16;
  v12.shaderInt8 = offered12.shaderInt8;
  v12.storageBuffer8BitAccess = offered12.storageBuffer8BitAccess;
  v12.timelineSemaphore = offered12.timelineSemaphore;
  v12.vulkanMemoryModel = offered12.vulkanMemoryModel;
  // The barriers of workgroup memory that the shader compiler writes use the device scope,
  // which a device with the memory model takes only with this.
  v12.vulkanMemoryModelDeviceScope = offered12.vulkanMemoryModelDeviceScope;
  if (any(descriptor.required_features, Feature::TextureBindingArray)) {
    v12.descriptorIndexing = VK_TRUE;
    v12.runtimeDescriptorArray = offered12.runtimeDescriptorArray;
  }
  if (any(descriptor.required_features, Feature::NonUniformIndexing)) {
    v12.shaderSampledImageArrayNonUniformIndexing = VK_TRUE;
    v12.shaderStorageBufferArrayNonUniformIndexing = VK_TRUE;
  }
  if (any(descriptor.required_features, Feature::PartiallyBoundBindingArray)) {
    v12.descriptorBindingPartiallyBound = VK_TRUE;
    v12.descriptorBindingSampledImageUpdateAfterBind = VK_TRUE;
  }
  VkPhysicalDeviceVulkan11Features v11{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES, &v12};
  v11.storageBuffer16BitAccess = offered11.storageBuffer16BitAccess;
  v11.shaderDrawParameters = offered11.shaderDrawParameters;
  VkPhysicalDeviceDynamicRenderingFeaturesKHR dynamic_rendering{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES_KHR, &v11};
  dynamic_rendering.dynamicRendering = VK_TRUE;
  VkPhysicalDeviceSynchronization2FeaturesKHR synchronization2{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SYNCHRONIZATION_2_FEATURES_KHR, &dynamic_rendering};
  synchronization2.synchronization2 = VK_TRUE;
  VkPhysicalDeviceAccelerationStructureFeaturesKHR acceleration{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR, &synchronization2};
  acceleration.accelerationStructure = VK_TRUE;
  VkPhysicalDeviceRayQueryFeaturesKHR ray_query{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_QUERY_FEATURES_KHR, &acceleration};
  ray_query.rayQuery = VK_TRUE;

  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queue_info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue_info.queueFamilyIndex = adapter.queue_family;
  queue_info.queueCount = 1;
  queue_info.pQueuePriorities = &priority;

  VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  features.features = core;
  features.pNext = rays ? static_cast<void*>(&ray_query) : static_cast<void*>(&synchronization2);

  VkDeviceCreateInfo create{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, &features};
  create.queueCreateInfoCount = 1;
  create.pQueueCreateInfos = &queue_info;
  create.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  create.ppEnabledExtensionNames = extensions.data();

  auto core_state = std::make_shared<detail::Core>();
  core_state->adapter = state_;
  core_state->label = descriptor.label;
  core_state->features = descriptor.required_features | Feature::PipelineCache;
  core_state->limits = limits;
  core_state->swapchain = swapchain;
  const VkResult result = vkCreateDevice(adapter.physical, &create, nullptr, &core_state->device);
  if (result != VK_SUCCESS) {
    core_state->device = VK_NULL_HANDLE;
    return unavailable(fmt::format("vkCreateDevice answered {}", detail::result_name(result)));
  }
  detail::Dispatch& fn = core_state->fn;
  VkDevice device = core_state->device;
  load(device, fn.begin_rendering, "vkCmdBeginRenderingKHR");
  load(device, fn.end_rendering, "vkCmdEndRenderingKHR");
  load(device, fn.pipeline_barrier2, "vkCmdPipelineBarrier2KHR");
  load(device, fn.write_timestamp2, "vkCmdWriteTimestamp2KHR");
  if (rays) {
    load(device, fn.create_acceleration_structure, "vkCreateAccelerationStructureKHR");
    load(device, fn.destroy_acceleration_structure, "vkDestroyAccelerationStructureKHR");
    load(device, fn.acceleration_structure_build_sizes, "vkGetAccelerationStructureBuildSizesKHR");
    load(device, fn.build_acceleration_structures, "vkCmdBuildAccelerationStructuresKHR");
    load(device, fn.acceleration_structure_address, "vkGetAccelerationStructureDeviceAddressKHR");
    VkPhysicalDeviceAccelerationStructurePropertiesKHR properties{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_PROPERTIES_KHR};
    VkPhysicalDeviceProperties2 all{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &properties};
    vkGetPhysicalDeviceProperties2(adapter.physical, &all);
    core_state->scratch_alignment =
        std::max<std::uint64_t>(properties.minAccelerationStructureScratchOffsetAlignment, 1);
  }
  if (adapter.instance->debug_utils) {
    fn.set_object_name = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
        vkGetInstanceProcAddr(adapter.instance->instance, "vkSetDebugUtilsObjectNameEXT"));
    fn.begin_label = reinterpret_cast<PFN_vkCmdBeginDebugUtilsLabelEXT>(
        vkGetInstanceProcAddr(adapter.instance->instance, "vkCmdBeginDebugUtilsLabelEXT"));
    fn.end_label = reinterpret_cast<PFN_vkCmdEndDebugUtilsLabelEXT>(
        vkGetInstanceProcAddr(adapter.instance->instance, "vkCmdEndDebugUtilsLabelEXT"));
  }
  if (swapchain) {
    load(device, fn.create_swapchain, "vkCreateSwapchainKHR");
    load(device, fn.destroy_swapchain, "vkDestroySwapchainKHR");
    load(device, fn.swapchain_images, "vkGetSwapchainImagesKHR");
    load(device, fn.acquire_next_image, "vkAcquireNextImageKHR");
    load(device, fn.queue_present, "vkQueuePresentKHR");
  }
  core_state->name(VK_OBJECT_TYPE_DEVICE, reinterpret_cast<std::uint64_t>(device),
                   descriptor.label);

  auto queue = std::make_shared<detail::QueueState>();
  queue->core = core_state;
  queue->family = adapter.queue_family;
  queue->timestamp_period = adapter.properties.limits.timestampPeriod;
  vkGetDeviceQueue(device, adapter.queue_family, 0, &queue->queue);
  VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool.queueFamilyIndex = adapter.queue_family;
  OSTREL_TRY_VOID(core_state->check("vkCreateCommandPool",
                                    vkCreateCommandPool(device, &pool, nullptr, &queue->own_pool)));
  core_state->queue = queue;

  auto state = std::make_shared<detail::DeviceState>();
  state->core = std::move(core_state);
  state->queue = std::move(queue);
  log::info(log_targets::kGpu, "opened gpu device {} on {} ({}, {}) with {}", descriptor.label,
            adapter.info.name, adapter.info.driver, adapter.info.driver_info,
            features_text(state->core->features));
  return Access::make<Device>(std::move(state));
}

const std::string& Device::label() const {
  return state_->core->label;
}
Feature Device::features() const {
  return state_->core->features;
}
const Limits& Device::limits() const {
  return state_->core->limits;
}
const AdapterInfo& Device::adapter_info() const {
  return state_->core->adapter->info;
}
Queue Device::queue() const {
  return Access::make<Queue>(state_->queue);
}

void Device::push_error_scope(ErrorFilter filter) const {
  detail::Core& core = *state_->core;
  std::lock_guard lock(core.errors_mutex);
  core.scopes[std::this_thread::get_id()].push_back({filter, std::nullopt});
}

std::expected<std::optional<GpuError>, GpuError> Device::pop_error_scope() const {
  detail::Core& core = *state_->core;
  std::lock_guard lock(core.errors_mutex);
  const auto stack = core.scopes.find(std::this_thread::get_id());
  if (stack == core.scopes.end() || stack->second.empty()) {
    return std::unexpected(validation_error("no error scope is open on this thread"));
  }
  std::optional<GpuError> error = std::move(stack->second.back().error);
  stack->second.pop_back();
  if (stack->second.empty()) {
    core.scopes.erase(stack);
  }
  return error;
}

void Device::set_uncaptured_error_callback(UncapturedErrorCallback callback) const {
  detail::Core& core = *state_->core;
  std::lock_guard lock(core.errors_mutex);
  core.uncaptured = std::move(callback);
}

bool Device::set_device_lost_callback(DeviceLostCallback callback) const {
  detail::Core& core = *state_->core;
  bool call_now = false;
  std::string detail;
  {
    std::lock_guard lock(core.errors_mutex);
    if (core.lost_callback_set || !callback) {
      return false;
    }
    core.lost_callback = callback;
    core.lost_callback_set = true;
    call_now = core.lost.load();
    detail = core.lost_detail;
  }
  // A device lost before the callback was set still reports its loss, once.
  if (call_now && !core.lost_reported.exchange(true)) {
    callback(DeviceLostReason::Unknown, detail);
  }
  return true;
}

bool Device::is_lost() const {
  return state_->core->lost.load();
}

void Device::force_loss_for_testing() const {
  state_->core->mark_lost("the loss was forced for a test");
}

}  // namespace ostrel::gpu
