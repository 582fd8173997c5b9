#include <ostrel/gpu/device.hpp>

#include "state.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <fmt/format.h>

#include <algorithm>

namespace ostrel::gpu {

using detail::Access;

namespace detail {

void SurfaceState::drop_swapchain() {
  if (swapchain == VK_NULL_HANDLE) {
    return;
  }
  // The images may still be read by submitted work: wait for it on the queue's fences.
  {
    std::vector<QueueState::InFlight> done;
    std::lock_guard lock(queue->mutex);
    // A lost device has nothing left to wait for.
    if (auto waited = queue->retire(done, true); !waited) {
      done.clear();
    }
  }
  images.clear();
  for (VkSemaphore semaphore : present_semaphores) {
    vkDestroySemaphore(core->device, semaphore, nullptr);
  }
  present_semaphores.clear();
  core->fn.destroy_swapchain(core->device, swapchain, nullptr);
  swapchain = VK_NULL_HANDLE;
  acquired.reset();
}

SurfaceState::~SurfaceState() {
  {
    std::lock_guard lock(mutex);
    drop_swapchain();
  }
  vkDestroySurfaceKHR(instance->instance, surface, nullptr);
}

}  // namespace detail

std::expected<Surface, GpuError> Instance::create_surface(SDL_Window* window) const {
  if (!state_->surfaces) {
    return std::unexpected(validation_error("the instance was made without surfaces"));
  }
  if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_VULKAN) == 0) {
    return std::unexpected(validation_error("a surface needs an SDL window made for Vulkan"));
  }
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (SDL_Vulkan_CreateSurface(window, state_->instance, &surface) != SDL_TRUE) {
    return std::unexpected(GpuError{GpuError::Kind::Unavailable,
                                    fmt::format("SDL made no Vulkan surface: {}", SDL_GetError())});
  }
  auto state = std::make_shared<detail::SurfaceState>();
  state->instance = state_;
  state->surface = surface;
  state->window = window;
  return Access::make<Surface>(std::move(state));
}

SurfaceCapabilities Surface::capabilities(const Adapter& adapter) const {
  SurfaceCapabilities capabilities;
  const VkPhysicalDevice physical = Access::state(adapter)->physical;
  std::uint32_t count = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, state_->surface, &count, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(count);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, state_->surface, &count, formats.data());
  for (const auto& format : formats) {
    if (format.colorSpace != VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
      continue;
    }
    if (const auto ours = detail::from_vk_format(format.format)) {
      if (std::find(capabilities.formats.begin(), capabilities.formats.end(), *ours) ==
          capabilities.formats.end()) {
        capabilities.formats.push_back(*ours);
      }
    }
  }
  count = 0;
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, state_->surface, &count, nullptr);
  std::vector<VkPresentModeKHR> modes(count);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, state_->surface, &count, modes.data());
  for (const VkPresentModeKHR mode : modes) {
    if (mode == VK_PRESENT_MODE_FIFO_KHR) {
      capabilities.present_modes.push_back(PresentMode::Fifo);
    } else if (mode == VK_PRESENT_MODE_IMMEDIATE_KHR) {
      capabilities.present_modes.push_back(PresentMode::Immediate);
    } else if (mode == VK_PRESENT_MODE_MAILBOX_KHR) {
      capabilities.present_modes.push_back(PresentMode::Mailbox);
    }
  }
  VkSurfaceCapabilitiesKHR surface{};
  if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, state_->surface, &surface) ==
      VK_SUCCESS) {
    capabilities.usages = TextureUsage::RenderAttachment;
    if ((surface.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) != 0) {
      capabilities.usages |= TextureUsage::CopyDst;
    }
    if ((surface.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0) {
      capabilities.usages |= TextureUsage::CopySrc;
    }
    if ((surface.supportedUsageFlags & VK_IMAGE_USAGE_SAMPLED_BIT) != 0) {
      capabilities.usages |= TextureUsage::TextureBinding;
    }
  }
  return capabilities;
}

std::expected<void, GpuError> Surface::configure(const Device& device,
                                                 const SurfaceConfiguration& configuration) const {
  const auto& device_state = Access::state(device);
  detail::Core& core = *device_state->core;
  OSTREL_TRY_VOID(core.alive());
  if (!core.swapchain) {
    return core.fail({GpuError::Kind::NotOffered, "the device was opened without surfaces"});
  }
  if (configuration.width == 0 || configuration.height == 0) {
    return core.invalid("a surface is configured to a size of zero");
  }
  VkSurfaceCapabilitiesKHR capabilities{};
  OSTREL_TRY_VOID(core.check("vkGetPhysicalDeviceSurfaceCapabilitiesKHR",
                             vkGetPhysicalDeviceSurfaceCapabilitiesKHR(
                                 core.adapter->physical, state_->surface, &capabilities)));
  std::lock_guard lock(state_->mutex);
  if (state_->core && state_->core != device_state->core) {
    state_->drop_swapchain();
  }
  state_->core = device_state->core;
  state_->queue = device_state->queue;
  const VkSwapchainKHR old = state_->swapchain;
  VkSwapchainCreateInfoKHR create{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  create.surface = state_->surface;
  create.minImageCount = std::max(capabilities.minImageCount, 2u);
  if (capabilities.maxImageCount != 0) {
    create.minImageCount = std::min(create.minImageCount, capabilities.maxImageCount);
  }
  create.imageFormat = detail::vk_format(configuration.format);
  create.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  create.imageExtent = {std::clamp(configuration.width, capabilities.minImageExtent.width,
                                   capabilities.maxImageExtent.width),
                        std::clamp(configuration.height, capabilities.minImageExtent.height,
                                   capabilities.maxImageExtent.height)};
  create.imageArrayLayers = 1;
  create.imageUsage = detail::vk_image_usage(configuration.usage, configuration.format);
  create.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  create.preTransform = capabilities.currentTransform;
  create.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  create.presentMode = configuration.present_mode == PresentMode::Fifo ? VK_PRESENT_MODE_FIFO_KHR
                       : configuration.present_mode == PresentMode::Immediate
                           ? VK_PRESENT_MODE_IMMEDIATE_KHR
                           : VK_PRESENT_MODE_MAILBOX_KHR;
  create.clipped = VK_TRUE;
  create.oldSwapchain = old;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  OSTREL_TRY_VOID(core.check("vkCreateSwapchainKHR",
                             core.fn.create_swapchain(core.device, &create, nullptr, &swapchain)));
  state_->drop_swapchain();
  state_->swapchain = swapchain;
  state_->configuration = configuration;
  state_->configuration.width = create.imageExtent.width;
  state_->configuration.height = create.imageExtent.height;
  state_->outdated = false;
  std::uint32_t count = 0;
  core.fn.swapchain_images(core.device, swapchain, &count, nullptr);
  std::vector<VkImage> images(count);
  core.fn.swapchain_images(core.device, swapchain, &count, images.data());
  for (VkImage image : images) {
    auto texture = std::make_shared<detail::TextureState>();
    texture->core = state_->core;
    texture->image = image;
    texture->label = "surface";
    texture->size = {create.imageExtent.width, create.imageExtent.height, 1};
    texture->format = configuration.format;
    texture->usage = configuration.usage;
    texture->surface = true;
    state_->images.push_back(std::move(texture));
    VkSemaphoreCreateInfo semaphore_info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VkSemaphore semaphore = VK_NULL_HANDLE;
    OSTREL_TRY_VOID(core.check(
        "vkCreateSemaphore", vkCreateSemaphore(core.device, &semaphore_info, nullptr, &semaphore)));
    state_->present_semaphores.push_back(semaphore);
  }
  return {};
}

std::expected<SurfaceTexture, GpuError> Surface::acquire(std::uint64_t timeout_ns) const {
  std::lock_guard lock(state_->mutex);
  if (!state_->core) {
    return std::unexpected(validation_error("the surface is acquired before it was configured"));
  }
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  if (state_->acquired) {
    return core.invalid("the surface's texture is acquired twice without a present");
  }
  int width = 0;
  int height = 0;
  SDL_Vulkan_GetDrawableSize(state_->window, &width, &height);
  if (width == 0 || height == 0 ||
      (SDL_GetWindowFlags(state_->window) & SDL_WINDOW_MINIMIZED) != 0) {
    return SurfaceTexture{SurfaceStatus::Occluded, {}};
  }
  if (state_->outdated || state_->swapchain == VK_NULL_HANDLE) {
    return SurfaceTexture{SurfaceStatus::Outdated, {}};
  }
  VkSemaphore semaphore = VK_NULL_HANDLE;
  {
    std::lock_guard queue_lock(state_->queue->mutex);
    semaphore = OSTREL_TRY(state_->queue->semaphore());
  }
  std::uint32_t index = 0;
  const VkResult result = core.fn.acquire_next_image(core.device, state_->swapchain, timeout_ns,
                                                     semaphore, VK_NULL_HANDLE, &index);
  const auto give_back = [&] {
    std::lock_guard queue_lock(state_->queue->mutex);
    state_->queue->free_semaphores.push_back(semaphore);
  };
  switch (result) {
    case VK_SUCCESS:
    case VK_SUBOPTIMAL_KHR:
      break;
    case VK_TIMEOUT:
    case VK_NOT_READY:
      give_back();
      return SurfaceTexture{SurfaceStatus::Timeout, {}};
    case VK_ERROR_OUT_OF_DATE_KHR:
      give_back();
      state_->outdated = true;
      return SurfaceTexture{SurfaceStatus::Outdated, {}};
    case VK_ERROR_SURFACE_LOST_KHR:
      give_back();
      return SurfaceTexture{SurfaceStatus::Lost, {}};
    default:
      give_back();
      return core.fail(core.vulkan_error("vkAcquireNextImageKHR", result));
  }
  state_->acquired = index;
  {
    // The image comes in undefined and is drawn into in the general layout; the next
    // submission waits for the presentation engine to let go of it.
    detail::QueueState& queue = *state_->queue;
    std::lock_guard queue_lock(queue.mutex);
    const VkCommandBuffer commands = OSTREL_TRY(queue.pending_buffer());
    const VkImage image = state_->images[index]->image;
    detail::image_barrier(
        core, commands,
        {.image = image,
         .range = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1},
         .from = VK_IMAGE_LAYOUT_UNDEFINED,
         .to = VK_IMAGE_LAYOUT_GENERAL,
         .src_stages = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT_KHR,
         .dst_stages = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT_KHR,
         .dst_access = VK_ACCESS_2_MEMORY_READ_BIT_KHR | VK_ACCESS_2_MEMORY_WRITE_BIT_KHR});
    queue.acquired.push_back({semaphore, image});
  }
  return SurfaceTexture{
      result == VK_SUBOPTIMAL_KHR ? SurfaceStatus::Suboptimal : SurfaceStatus::Optimal,
      Access::make<Texture>(state_->images[index])};
}

std::expected<void, GpuError> Surface::present() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->core || !state_->acquired) {
    return std::unexpected(validation_error("the surface presents with no texture acquired"));
  }
  detail::Core& core = *state_->core;
  const std::uint32_t index = *state_->acquired;
  state_->acquired.reset();
  detail::QueueState& queue = *state_->queue;
  std::lock_guard queue_lock(queue.mutex);
  // The image goes from the general layout to the one the presentation engine reads, in a
  // submission of its own that signals the present's semaphore.
  const VkCommandBuffer commands = OSTREL_TRY(queue.pending_buffer());
  // The transition chains into the semaphore the present waits for.
  detail::image_barrier(core, commands,
                        {.image = state_->images[index]->image,
                         .range = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1},
                         .from = VK_IMAGE_LAYOUT_GENERAL,
                         .to = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                         .src_stages = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT_KHR,
                         .src_access = VK_ACCESS_2_MEMORY_WRITE_BIT_KHR,
                         .dst_stages = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT_KHR});
  const VkSemaphore ready = state_->present_semaphores[index];
  OSTREL_TRY_VOID(queue.submit_locked({}, {ready}));
  VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
  present.waitSemaphoreCount = 1;
  present.pWaitSemaphores = &ready;
  present.swapchainCount = 1;
  present.pSwapchains = &state_->swapchain;
  present.pImageIndices = &index;
  const VkResult result = core.fn.queue_present(queue.queue, &present);
  if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR) {
    state_->outdated = result == VK_ERROR_OUT_OF_DATE_KHR;
    return {};
  }
  if (result == VK_ERROR_SURFACE_LOST_KHR) {
    return {};
  }
  return core.check("vkQueuePresentKHR", result);
}

}  // namespace ostrel::gpu
