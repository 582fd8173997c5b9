#include <ostrel/gpu/device.hpp>
#include <ostrel/gpu/log_targets.hpp>

#include "state.hpp"

#include <ostrel/primitives/log.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace ostrel::gpu {

namespace log = primitives::log;
using detail::Access;

namespace detail {

InstanceState::~InstanceState() {
  if (messenger != VK_NULL_HANDLE) {
    const auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy != nullptr) {
      destroy(instance, messenger, nullptr);
    }
  }
  if (instance != VK_NULL_HANDLE) {
    vkDestroyInstance(instance, nullptr);
  }
}

bool AdapterState::has_extension(std::string_view name) const {
  return std::find(extensions.begin(), extensions.end(), name) != extensions.end();
}

void describe_adapter(AdapterState& adapter) {
  VkPhysicalDeviceDriverProperties driver{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
  VkPhysicalDeviceDescriptorIndexingProperties indexing{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_PROPERTIES, &driver};
  VkPhysicalDeviceMaintenance3Properties maintenance3{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES, &indexing};
  VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2,
                                         &maintenance3};
  vkGetPhysicalDeviceProperties2(adapter.physical, &properties);
  adapter.properties = properties.properties;
  vkGetPhysicalDeviceMemoryProperties(adapter.physical, &adapter.memory);

  std::uint32_t count = 0;
  vkEnumerateDeviceExtensionProperties(adapter.physical, nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> extensions(count);
  vkEnumerateDeviceExtensionProperties(adapter.physical, nullptr, &count, extensions.data());
  adapter.extensions.clear();
  for (const auto& extension : extensions) {
    adapter.extensions.emplace_back(extension.extensionName);
  }

  const VkPhysicalDeviceProperties& p = adapter.properties;
  AdapterInfo& info = adapter.info;
  info.name = p.deviceName;
  info.vendor = p.vendorID;
  info.device = p.deviceID;
  switch (p.deviceType) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      info.type = AdapterType::Discrete;
      break;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      info.type = AdapterType::Integrated;
      break;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
      info.type = AdapterType::Virtual;
      break;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      info.type = AdapterType::Software;
      break;
    default:
      info.type = AdapterType::Other;
  }
  info.driver = driver.driverName;
  info.driver_info = driver.driverInfo;
  info.backend =
      driver.driverID == VK_DRIVER_ID_MOLTENVK || adapter.has_extension("VK_KHR_portability_subset")
          ? Backend::Metal
          : Backend::Vulkan;

  VkPhysicalDeviceRayQueryFeaturesKHR ray_query{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_QUERY_FEATURES_KHR};
  VkPhysicalDeviceAccelerationStructureFeaturesKHR acceleration{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR};
  VkPhysicalDeviceDynamicRenderingFeaturesKHR dynamic_rendering{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES_KHR};
  VkPhysicalDeviceSynchronization2FeaturesKHR synchronization2{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SYNCHRONIZATION_2_FEATURES_KHR, &dynamic_rendering};
  const bool rays = adapter.has_extension(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME) &&
                    adapter.has_extension(VK_KHR_RAY_QUERY_EXTENSION_NAME) &&
                    adapter.has_extension(VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME);
  if (rays) {
    acceleration.pNext = &ray_query;
    dynamic_rendering.pNext = &acceleration;
  }
  VkPhysicalDeviceVulkan12Features vulkan12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES,
                                            &synchronization2};
  VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &vulkan12};
  vkGetPhysicalDeviceFeatures2(adapter.physical, &features);
  const VkPhysicalDeviceFeatures& core = features.features;

  Feature set = Feature::PipelineCache;
  if (core.textureCompressionBC) {
    set |= Feature::TextureCompressionBc;
  }
  if (core.drawIndirectFirstInstance) {
    set |= Feature::IndirectFirstInstance;
  }
  if (core.multiDrawIndirect) {
    set |= Feature::MultiDrawIndirect;
  }
  if (core.depthClamp) {
    set |= Feature::DepthClipControl;
  }
  if (p.limits.timestampComputeAndGraphics && p.limits.timestampPeriod > 0.0f) {
    set |= Feature::TimestampQuery;
  }
  VkFormatProperties r32{};
  vkGetPhysicalDeviceFormatProperties(adapter.physical, VK_FORMAT_R32_SFLOAT, &r32);
  if ((r32.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT) != 0) {
    set |= Feature::Float32Filterable;
  }
  if (vulkan12.descriptorIndexing && core.shaderSampledImageArrayDynamicIndexing) {
    set |= Feature::TextureBindingArray;
  }
  if (vulkan12.shaderSampledImageArrayNonUniformIndexing &&
      vulkan12.shaderStorageBufferArrayNonUniformIndexing) {
    set |= Feature::NonUniformIndexing;
  }
  if (vulkan12.descriptorBindingPartiallyBound &&
      vulkan12.descriptorBindingSampledImageUpdateAfterBind) {
    set |= Feature::PartiallyBoundBindingArray;
  }
  if (rays && acceleration.accelerationStructure && ray_query.rayQuery) {
    set |= Feature::RayQuery;
  }
  adapter.features = set;

  const VkPhysicalDeviceLimits& l = p.limits;
  Limits& limits = adapter.limits;
  limits.max_texture_dimension_1d = l.maxImageDimension1D;
  limits.max_texture_dimension_2d = l.maxImageDimension2D;
  limits.max_texture_dimension_3d = l.maxImageDimension3D;
  limits.max_texture_array_layers = l.maxImageArrayLayers;
  // A pipeline of the renderer takes at most four groups, as WebGPU's default.
  limits.max_bind_groups = std::min<std::uint32_t>(l.maxBoundDescriptorSets, 4);
  limits.max_bindings_per_bind_group = 1000;
  limits.max_sampled_textures_per_shader_stage = l.maxPerStageDescriptorSampledImages;
  limits.max_samplers_per_shader_stage = l.maxPerStageDescriptorSamplers;
  limits.max_storage_buffers_per_shader_stage = l.maxPerStageDescriptorStorageBuffers;
  limits.max_storage_textures_per_shader_stage = l.maxPerStageDescriptorStorageImages;
  limits.max_uniform_buffers_per_shader_stage = l.maxPerStageDescriptorUniformBuffers;
  limits.max_uniform_buffer_binding_size = l.maxUniformBufferRange;
  limits.max_storage_buffer_binding_size = l.maxStorageBufferRange;
  limits.min_uniform_buffer_offset_alignment =
      static_cast<std::uint32_t>(l.minUniformBufferOffsetAlignment);
  limits.min_storage_buffer_offset_alignment =
      static_cast<std::uint32_t>(l.minStorageBufferOffsetAlignment);
  limits.max_vertex_buffers = l.maxVertexInputBindings;
  limits.max_buffer_size = maintenance3.maxMemoryAllocationSize;
  limits.max_vertex_attributes = l.maxVertexInputAttributes;
  limits.max_vertex_buffer_array_stride = l.maxVertexInputBindingStride;
  limits.max_color_attachments = l.maxColorAttachments;
  limits.max_compute_workgroup_storage_size = l.maxComputeSharedMemorySize;
  limits.max_compute_invocations_per_workgroup = l.maxComputeWorkGroupInvocations;
  limits.max_compute_workgroup_size_x = l.maxComputeWorkGroupSize[0];
  limits.max_compute_workgroup_size_y = l.maxComputeWorkGroupSize[1];
  limits.max_compute_workgroup_size_z = l.maxComputeWorkGroupSize[2];
  limits.max_compute_workgroups_per_dimension =
      std::min({l.maxComputeWorkGroupCount[0], l.maxComputeWorkGroupCount[1],
                l.maxComputeWorkGroupCount[2]});
  limits.max_binding_array_elements_per_shader_stage =
      indexing.maxPerStageDescriptorUpdateAfterBindSampledImages;

  // What every device of the layer needs, whatever features it is asked for.
  std::uint32_t families = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(adapter.physical, &families, nullptr);
  std::vector<VkQueueFamilyProperties> family_properties(families);
  vkGetPhysicalDeviceQueueFamilyProperties(adapter.physical, &families, family_properties.data());
  std::optional<std::uint32_t> family;
  for (std::uint32_t i = 0; i < families; ++i) {
    const VkQueueFlags wanted = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
    if ((family_properties[i].queueFlags & wanted) == wanted) {
      family = i;
      break;
    }
  }
  adapter.unusable.clear();
  if (VK_API_VERSION_MAJOR(p.apiVersion) == 1 && VK_API_VERSION_MINOR(p.apiVersion) < 2) {
    adapter.unusable =
        fmt::format("it offers Vulkan {}.{}, not 1.2", VK_API_VERSION_MAJOR(p.apiVersion),
                    VK_API_VERSION_MINOR(p.apiVersion));
  } else if (!adapter.has_extension(VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME) ||
             !dynamic_rendering.dynamicRendering) {
    adapter.unusable = "it lacks VK_KHR_dynamic_rendering";
  } else if (!adapter.has_extension(VK_KHR_SYNCHRONIZATION_2_EXTENSION_NAME) ||
             !synchronization2.synchronization2) {
    adapter.unusable = "it lacks VK_KHR_synchronization2";
  } else if (!vulkan12.bufferDeviceAddress) {
    adapter.unusable = "it lacks buffer device addresses";
  } else if (!vulkan12.hostQueryReset) {
    adapter.unusable = "it lacks host query resets";
  } else if (!family) {
    adapter.unusable = "it has no queue for both graphics and compute";
  }
  adapter.queue_family = family.value_or(0);
}

namespace {

VKAPI_ATTR VkBool32 VKAPI_CALL on_debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                VkDebugUtilsMessageTypeFlagsEXT type,
                                                const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                void* user) {
  const auto* state = static_cast<const InstanceState*>(user);
  DebugMessage message;
  if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0) {
    message.severity = DebugMessage::Severity::Error;
  } else if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) != 0) {
    message.severity = DebugMessage::Severity::Warning;
  } else if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT) != 0) {
    message.severity = DebugMessage::Severity::Info;
  } else {
    message.severity = DebugMessage::Severity::Verbose;
  }
  message.type = (type & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) != 0
                     ? DebugMessage::Type::Validation
                 : (type & VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT) != 0
                     ? DebugMessage::Type::Performance
                     : DebugMessage::Type::General;
  message.id = data->pMessageIdName != nullptr ? data->pMessageIdName : "";
  message.text = data->pMessage != nullptr ? data->pMessage : "";
  if (state->hook) {
    state->hook(message);
  } else if (message.severity == DebugMessage::Severity::Error) {
    log::error(log_targets::kVulkan, "{}: {}", message.id, message.text);
  } else {
    log::warn(log_targets::kVulkan, "{}: {}", message.id, message.text);
  }
  return VK_FALSE;
}

std::vector<std::string> instance_extensions() {
  std::uint32_t count = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> properties(count);
  vkEnumerateInstanceExtensionProperties(nullptr, &count, properties.data());
  std::vector<std::string> names;
  for (const auto& property : properties) {
    names.emplace_back(property.extensionName);
  }
  return names;
}

bool has_layer(std::string_view name) {
  std::uint32_t count = 0;
  vkEnumerateInstanceLayerProperties(&count, nullptr);
  std::vector<VkLayerProperties> layers(count);
  vkEnumerateInstanceLayerProperties(&count, layers.data());
  return std::any_of(layers.begin(), layers.end(),
                     [&](const VkLayerProperties& layer) { return layer.layerName == name; });
}

}  // namespace
}  // namespace detail

std::expected<Instance, GpuError> Instance::create(const InstanceDescriptor& descriptor) {
  constexpr std::string_view kValidationLayer = "VK_LAYER_KHRONOS_validation";
  auto state = std::make_shared<detail::InstanceState>();
  state->hook = descriptor.debug_message_hook;

  std::vector<const char*> layers;
  if (descriptor.validation != Validation::Off) {
    if (!detail::has_layer(kValidationLayer)) {
      return std::unexpected(
          GpuError{GpuError::Kind::Unavailable, "the Khronos validation layer is not installed"});
    }
    layers.push_back(kValidationLayer.data());
  }
  const std::vector<std::string> available = detail::instance_extensions();
  const auto offered = [&](std::string_view name) {
    return std::find(available.begin(), available.end(), name) != available.end();
  };
  std::vector<const char*> extensions;
  // The validation layer brings debug utils of its own when the loader does not list it.
  if (offered(VK_EXT_DEBUG_UTILS_EXTENSION_NAME) || descriptor.validation != Validation::Off) {
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    state->debug_utils = true;
  }
  VkInstanceCreateFlags flags = 0;
  if (offered(VK_KHR_PORTABILITY_ENUMERATION_EXTENSION_NAME)) {
    extensions.push_back(VK_KHR_PORTABILITY_ENUMERATION_EXTENSION_NAME);
    flags |= VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR;
  }
  if (descriptor.surfaces) {
    if (!offered(VK_KHR_SURFACE_EXTENSION_NAME)) {
      return std::unexpected(
          GpuError{GpuError::Kind::NotOffered, "the Vulkan loader offers no surfaces"});
    }
    extensions.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
    for (const char* platform : {"VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
                                 "VK_KHR_wayland_surface", "VK_EXT_metal_surface"}) {
      if (offered(platform)) {
        extensions.push_back(platform);
      }
    }
    state->surfaces = true;
  }

  VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  application.pApplicationName = "ostrel";
  application.pEngineName = "ostrel";
  application.apiVersion = VK_API_VERSION_1_2;

  VkDebugUtilsMessengerCreateInfoEXT messenger{
      VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  messenger.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                              VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                          VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                          VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
  messenger.pfnUserCallback = detail::on_debug_message;
  messenger.pUserData = state.get();

  const VkValidationFeatureEnableEXT sync =
      VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT;
  VkValidationFeaturesEXT features{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
  features.enabledValidationFeatureCount = 1;
  features.pEnabledValidationFeatures = &sync;

  VkInstanceCreateInfo create{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  create.flags = flags;
  create.pApplicationInfo = &application;
  create.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
  create.ppEnabledLayerNames = layers.data();
  create.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  create.ppEnabledExtensionNames = extensions.data();
  // The messenger also sees what instance creation itself reports.
  const void* chain = state->debug_utils ? static_cast<const void*>(&messenger) : nullptr;
  if (descriptor.validation == Validation::WithSynchronisation) {
    features.pNext = chain;
    chain = &features;
  }
  create.pNext = chain;

  const VkResult result = vkCreateInstance(&create, nullptr, &state->instance);
  if (result != VK_SUCCESS) {
    state->instance = VK_NULL_HANDLE;
    return std::unexpected(
        GpuError{GpuError::Kind::Unavailable,
                 fmt::format("vkCreateInstance answered {}", detail::result_name(result))});
  }
  if (state->debug_utils) {
    const auto make = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(state->instance, "vkCreateDebugUtilsMessengerEXT"));
    if (make != nullptr) {
      make(state->instance, &messenger, nullptr, &state->messenger);
    }
  }
  return Access::make<Instance>(std::move(state));
}

std::vector<Adapter> Instance::enumerate_adapters() const {
  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(state_->instance, &count, nullptr);
  std::vector<VkPhysicalDevice> physical(count);
  vkEnumeratePhysicalDevices(state_->instance, &count, physical.data());
  physical.resize(count);
  std::vector<Adapter> adapters;
  for (VkPhysicalDevice device : physical) {
    auto adapter = std::make_shared<detail::AdapterState>();
    adapter->instance = state_;
    adapter->physical = device;
    detail::describe_adapter(*adapter);
    adapters.push_back(Access::make<Adapter>(std::move(adapter)));
  }
  return adapters;
}

std::expected<Adapter, GpuError> Instance::request_adapter(
    const RequestAdapterOptions& options) const {
  const auto rank = [&](const Adapter& adapter) {
    const AdapterType type = adapter.info().type;
    const bool low_power = options.power_preference == PowerPreference::LowPower;
    if (type == AdapterType::Discrete) {
      return low_power ? 1 : 0;
    }
    if (type == AdapterType::Integrated) {
      return low_power ? 0 : 1;
    }
    return 2;
  };
  std::vector<Adapter> candidates;
  for (Adapter& adapter : enumerate_adapters()) {
    if (!adapter.unusable_reason().empty()) {
      continue;
    }
    if (options.force_fallback_adapter && adapter.info().type != AdapterType::Software) {
      continue;
    }
    if (options.compatible_surface && !adapter.can_present(options.compatible_surface)) {
      continue;
    }
    candidates.push_back(std::move(adapter));
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const Adapter& a, const Adapter& b) { return rank(a) < rank(b); });
  if (candidates.empty()) {
    return std::unexpected(GpuError{GpuError::Kind::Unavailable,
                                    options.compatible_surface
                                        ? "no Vulkan 1.2 adapter can present to the surface"
                                        : "no Vulkan 1.2 adapter is usable"});
  }
  return candidates.front();
}

const AdapterInfo& Adapter::info() const {
  return state_->info;
}
Feature Adapter::features() const {
  return state_->features;
}
const Limits& Adapter::limits() const {
  return state_->limits;
}
const std::string& Adapter::unusable_reason() const {
  return state_->unusable;
}

bool Adapter::can_present(const Surface& surface) const {
  if (!surface) {
    return false;
  }
  VkBool32 supported = VK_FALSE;
  const VkResult result = vkGetPhysicalDeviceSurfaceSupportKHR(
      state_->physical, state_->queue_family, Access::state(surface)->surface, &supported);
  return result == VK_SUCCESS && supported == VK_TRUE;
}

}  // namespace ostrel::gpu
