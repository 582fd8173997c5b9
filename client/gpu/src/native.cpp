#include <ostrel/gpu/native.hpp>

#include "state.hpp"

namespace ostrel::gpu::native {

using detail::Access;

DeviceHandles handles(const Device& device) {
  const auto& state = Access::state(device);
  return {state->core->adapter->instance->instance, state->core->adapter->physical,
          state->core->device, state->queue->family};
}
VkBuffer buffer(const Buffer& buffer) {
  return Access::state(buffer)->buffer;
}
VkImageView image_view(const TextureView& view) {
  return Access::state(view)->view;
}
VkDescriptorSetLayout descriptor_set_layout(const BindGroupLayout& layout) {
  return Access::state(layout)->layout;
}
VkPipeline pipeline(const RenderPipeline& pipeline) {
  return Access::state(pipeline)->pipeline;
}
VkPipelineLayout pipeline_layout(const PipelineLayout& layout) {
  return Access::state(layout)->layout;
}

}  // namespace ostrel::gpu::native
