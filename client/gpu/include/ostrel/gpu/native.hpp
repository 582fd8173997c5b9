#pragma once

// The Vulkan objects under the GPU interface, for the layer's benchmarks and tests that
// measure it against raw Vulkan calls. The renderer never includes this header.

#include <ostrel/gpu/device.hpp>

#include <vulkan/vulkan.h>

namespace ostrel::gpu::native {

struct DeviceHandles {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical_device = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
};

DeviceHandles handles(const Device& device);
VkBuffer buffer(const Buffer& buffer);
VkImageView image_view(const TextureView& view);
VkDescriptorSetLayout descriptor_set_layout(const BindGroupLayout& layout);
VkPipeline pipeline(const RenderPipeline& pipeline);
VkPipelineLayout pipeline_layout(const PipelineLayout& layout);
// The command buffer being recorded inside an open render pass.
VkCommandBuffer command_buffer(const RenderPassEncoder& pass);

}  // namespace ostrel::gpu::native
