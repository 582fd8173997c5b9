#include <ostrel/gpu/device.hpp>
#include <ostrel/gpu/native.hpp>

#include "state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace ostrel::gpu {

using detail::Access;

namespace detail {

EncoderState::~EncoderState() {
  if (buffer != VK_NULL_HANDLE && pool != nullptr) {
    std::lock_guard lock(pool->mutex);
    pool->finished.push_back(buffer);
  }
}

void EncoderState::fail(GpuError failure) {
  core->report(failure);
  if (!error) {
    error = std::move(failure);
  }
}

void EncoderState::barrier() {
  if (barrier_due) {
    global_barrier(*core, buffer);
    barrier_due = false;
  }
}

}  // namespace detail

namespace {

// The encoder can take a command outside a pass: it exists, has no pass open and is not
// finished.
bool outside_pass(detail::EncoderState& encoder, std::string_view what) {
  if (encoder.buffer == VK_NULL_HANDLE) {
    return false;
  }
  if (encoder.finished) {
    encoder.invalid(fmt::format("{} on encoder \"{}\" after it finished", what, encoder.label));
    return false;
  }
  if (encoder.pass_open) {
    encoder.invalid(fmt::format("{} on encoder \"{}\" while a pass is open", what, encoder.label));
    return false;
  }
  return true;
}

// Checks the timestamp writes of a pass and resets their queries (outside the pass).
bool prepare_timestamps(detail::EncoderState& encoder,
                        const std::optional<PassTimestampWrites>& writes) {
  if (!writes) {
    return true;
  }
  const auto& set = Access::state(writes->query_set);
  if (!set || set->type != QueryType::Timestamp) {
    encoder.invalid("a pass writes timestamps into no timestamp query set");
    return false;
  }
  for (const auto& index :
       {writes->beginning_of_pass_write_index, writes->end_of_pass_write_index}) {
    if (index && *index >= set->count) {
      encoder.invalid(fmt::format("timestamp {} lies outside query set \"{}\" of {}", *index,
                                  set->label, set->count));
      return false;
    }
  }
  if (writes->beginning_of_pass_write_index == writes->end_of_pass_write_index &&
      writes->beginning_of_pass_write_index) {
    encoder.invalid("a pass writes its beginning and end timestamps into one query");
    return false;
  }
  for (const auto& index :
       {writes->beginning_of_pass_write_index, writes->end_of_pass_write_index}) {
    if (index) {
      vkCmdResetQueryPool(encoder.buffer, set->pool, *index, 1);
      std::lock_guard lock(set->written_mutex);
      set->written[*index] = true;
    }
  }
  encoder.keep(set);
  return true;
}

void write_timestamp(detail::EncoderState& encoder,
                     const std::optional<PassTimestampWrites>& writes, bool beginning) {
  if (!writes) {
    return;
  }
  const auto& index =
      beginning ? writes->beginning_of_pass_write_index : writes->end_of_pass_write_index;
  if (index) {
    encoder.core->fn.write_timestamp2(encoder.buffer,
                                      beginning ? VK_PIPELINE_STAGE_2_TOP_OF_PIPE_BIT_KHR
                                                : VK_PIPELINE_STAGE_2_BOTTOM_OF_PIPE_BIT_KHR,
                                      Access::state(writes->query_set)->pool, *index);
  }
}

void begin_label(detail::EncoderState& encoder, const std::string& label) {
  if (encoder.core->fn.begin_label != nullptr && !label.empty()) {
    VkDebugUtilsLabelEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT};
    info.pLabelName = label.c_str();
    encoder.core->fn.begin_label(encoder.buffer, &info);
  }
}

void end_label(detail::EncoderState& encoder, const std::string& label) {
  if (encoder.core->fn.end_label != nullptr && !label.empty()) {
    encoder.core->fn.end_label(encoder.buffer);
  }
}

}  // namespace

CommandEncoder Device::create_command_encoder(std::string_view label) const {
  auto state = std::make_shared<detail::EncoderState>();
  state->core = state_->core;
  state->label = std::string(label);
  auto buffer = state_->core->command_buffer();
  if (!buffer) {
    state->error = buffer.error();
    return Access::make<CommandEncoder>(std::move(state));
  }
  state->pool = buffer->first;
  state->buffer = buffer->second;
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(state->buffer, &begin);
  state_->core->name(VK_OBJECT_TYPE_COMMAND_BUFFER, reinterpret_cast<std::uint64_t>(state->buffer),
                     state->label);
  return Access::make<CommandEncoder>(std::move(state));
}

// --- render passes ------------------------------------------------------------------------

struct RenderPassEncoder::Pass {
  std::shared_ptr<detail::EncoderState> encoder;
  std::string label;
  std::optional<PassTimestampWrites> timestamps;
  std::vector<std::optional<TextureFormat>> color_formats;
  std::optional<TextureFormat> depth_format;
  bool depth_read_only = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<detail::RenderPipelineState> pipeline;
  std::array<std::shared_ptr<detail::BindGroupState>, 4> groups;
  std::uint32_t vertex_buffers = 0;  // bits of the slots that are set
  bool index_buffer = false;
  bool ended = false;

  detail::EncoderState& state() { return *encoder; }
  // The WebGPU conditions of a draw that Vulkan leaves undefined; a draw that fails them is
  // not recorded.
  bool ready(bool indexed);
  bool indirect(const Buffer& buffer, std::uint64_t offset, std::uint64_t record,
                std::uint32_t count);
};

bool RenderPassEncoder::Pass::ready(bool indexed) {
  if (ended) {
    state().invalid(fmt::format("a draw in render pass \"{}\" after it ended", label));
    return false;
  }
  if (!pipeline) {
    state().invalid(fmt::format("a draw in render pass \"{}\" has no pipeline set", label));
    return false;
  }
  if (!detail::kWebGpuChecks) {
    return true;
  }
  const auto& layout_groups = pipeline->layout->groups;
  for (std::size_t group = 0; group < layout_groups.size(); ++group) {
    if (!groups[group] || groups[group]->layout != layout_groups[group]) {
      state().invalid(fmt::format(
          "a draw in render pass \"{}\" with pipeline \"{}\" has no fitting bind group {}", label,
          pipeline->label, group));
      return false;
    }
  }
  const std::uint32_t needed =
      pipeline->vertex_buffers >= 32 ? ~0u : (1u << pipeline->vertex_buffers) - 1;
  if ((vertex_buffers & needed) != needed) {
    state().invalid(
        fmt::format("a draw in render pass \"{}\" lacks a vertex buffer of pipeline \"{}\"", label,
                    pipeline->label));
    return false;
  }
  if (indexed && !index_buffer) {
    state().invalid(
        fmt::format("an indexed draw in render pass \"{}\" has no index buffer", label));
    return false;
  }
  return true;
}

bool RenderPassEncoder::Pass::indirect(const Buffer& buffer, std::uint64_t offset,
                                       std::uint64_t record, std::uint32_t count) {
  const auto& arguments = Access::state(buffer);
  if (!arguments || !any(arguments->usage, BufferUsage::Indirect)) {
    state().invalid(fmt::format(
        "an indirect draw in render pass \"{}\" reads a buffer without indirect usage", label));
    return false;
  }
  if (offset % 4 != 0 || offset > arguments->size || record * count > arguments->size - offset) {
    state().invalid(fmt::format("{} indirect records at {} run past the end of buffer \"{}\"",
                                count, offset, arguments->label));
    return false;
  }
  state().keep(arguments);
  return true;
}

RenderPassEncoder::RenderPassEncoder(RenderPassEncoder&&) noexcept = default;
RenderPassEncoder& RenderPassEncoder::operator=(RenderPassEncoder&& other) noexcept {
  if (this != &other) {
    end();
    pass_ = std::move(other.pass_);
  }
  return *this;
}
RenderPassEncoder::~RenderPassEncoder() {
  end();
}

RenderPassEncoder CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) {
  RenderPassEncoder result;
  detail::EncoderState& encoder = *state_;
  if (!outside_pass(encoder, fmt::format("render pass \"{}\"", descriptor.label))) {
    return result;
  }
  auto pass = std::make_unique<RenderPassEncoder::Pass>();
  pass->encoder = state_;
  pass->label = descriptor.label;
  pass->timestamps = descriptor.timestamp_writes;

  std::vector<VkRenderingAttachmentInfoKHR> colors;
  std::optional<Extent3d> size;
  const auto attachment_view =
      [&](const TextureView& handle,
          std::string_view role) -> std::shared_ptr<detail::TextureViewState> {
    const auto& view = Access::state(handle);
    if (!view) {
      encoder.invalid(
          fmt::format("the {} of render pass \"{}\" has no view", role, descriptor.label));
      return nullptr;
    }
    if (!any(view->texture->usage, TextureUsage::RenderAttachment)) {
      encoder.invalid(fmt::format(
          "render pass \"{}\" draws into texture \"{}\" without render-attachment usage",
          descriptor.label, view->texture->label));
      return nullptr;
    }
    if (view->mip_count != 1 || view->layer_count != 1) {
      encoder.invalid(fmt::format("the {} of render pass \"{}\" is not one mip level and layer",
                                  role, descriptor.label));
      return nullptr;
    }
    const Extent3d extent = TextureView(handle).size();
    if (size && (size->width != extent.width || size->height != extent.height)) {
      encoder.invalid(
          fmt::format("the attachments of render pass \"{}\" differ in size ({}x{} and {}x{})",
                      descriptor.label, size->width, size->height, extent.width, extent.height));
      return nullptr;
    }
    size = extent;
    encoder.keep(view);
    return view;
  };
  if (descriptor.color_attachments.size() > encoder.core->limits.max_color_attachments) {
    encoder.invalid(fmt::format("render pass \"{}\" has {} colour attachments", descriptor.label,
                                descriptor.color_attachments.size()));
    return result;
  }
  for (const auto& attachment : descriptor.color_attachments) {
    VkRenderingAttachmentInfoKHR info{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO_KHR};
    if (!attachment) {
      colors.push_back(info);
      pass->color_formats.push_back(std::nullopt);
      continue;
    }
    const auto view = attachment_view(attachment->view, "colour attachment");
    if (!view) {
      return result;
    }
    if (format_info(view->format).depth) {
      encoder.invalid(
          fmt::format("render pass \"{}\" has depth texture \"{}\" as a colour attachment",
                      descriptor.label, view->texture->label));
      return result;
    }
    info.imageView = view->view;
    info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    info.loadOp = attachment->load_op == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR
                                                       : VK_ATTACHMENT_LOAD_OP_LOAD;
    info.storeOp = attachment->store_op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE
                                                          : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    const Color& c = attachment->clear_value;
    const TextureSampleType type = format_info(view->format).sample_type;
    if (type == TextureSampleType::Uint) {
      info.clearValue.color.uint32[0] = static_cast<std::uint32_t>(c.r);
      info.clearValue.color.uint32[1] = static_cast<std::uint32_t>(c.g);
      info.clearValue.color.uint32[2] = static_cast<std::uint32_t>(c.b);
      info.clearValue.color.uint32[3] = static_cast<std::uint32_t>(c.a);
    } else {
      info.clearValue.color.float32[0] = static_cast<float>(c.r);
      info.clearValue.color.float32[1] = static_cast<float>(c.g);
      info.clearValue.color.float32[2] = static_cast<float>(c.b);
      info.clearValue.color.float32[3] = static_cast<float>(c.a);
    }
    colors.push_back(info);
    pass->color_formats.push_back(view->format);
  }
  VkRenderingAttachmentInfoKHR depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO_KHR};
  if (descriptor.depth_stencil_attachment) {
    const RenderPassDepthStencilAttachment& attachment = *descriptor.depth_stencil_attachment;
    const auto view = attachment_view(attachment.view, "depth attachment");
    if (!view) {
      return result;
    }
    if (!format_info(view->format).depth) {
      encoder.invalid(
          fmt::format("render pass \"{}\" has colour texture \"{}\" as its depth attachment",
                      descriptor.label, view->texture->label));
      return result;
    }
    depth.imageView = view->view;
    depth.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    if (attachment.depth_read_only) {
      // Read-only depth neither clears nor stores, so the pass may sample it too.
      depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
      depth.storeOp = VK_ATTACHMENT_STORE_OP_NONE_KHR;
    } else {
      depth.loadOp = attachment.depth_load_op == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR
                                                               : VK_ATTACHMENT_LOAD_OP_LOAD;
      depth.storeOp = attachment.depth_store_op == StoreOp::Store
                          ? VK_ATTACHMENT_STORE_OP_STORE
                          : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    }
    depth.clearValue.depthStencil.depth = attachment.depth_clear_value;
    pass->depth_format = view->format;
    pass->depth_read_only = attachment.depth_read_only;
  }
  if (!size) {
    encoder.invalid(fmt::format("render pass \"{}\" has no attachment", descriptor.label));
    return result;
  }
  if (!prepare_timestamps(encoder, descriptor.timestamp_writes)) {
    return result;
  }
  pass->width = size->width;
  pass->height = size->height;
  encoder.barrier();
  begin_label(encoder, descriptor.label);
  VkRenderingInfoKHR rendering{VK_STRUCTURE_TYPE_RENDERING_INFO_KHR};
  rendering.renderArea = {{0, 0}, {size->width, size->height}};
  rendering.layerCount = 1;
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(colors.size());
  rendering.pColorAttachments = colors.data();
  rendering.pDepthAttachment = descriptor.depth_stencil_attachment ? &depth : nullptr;
  encoder.core->fn.begin_rendering(encoder.buffer, &rendering);
  encoder.pass_open = true;
  write_timestamp(encoder, pass->timestamps, true);
  // WebGPU's default viewport and scissor: the whole attachment, y pointing up.
  const VkViewport viewport{0.0f,
                            static_cast<float>(size->height),
                            static_cast<float>(size->width),
                            -static_cast<float>(size->height),
                            0.0f,
                            1.0f};
  vkCmdSetViewport(encoder.buffer, 0, 1, &viewport);
  const VkRect2D scissor{{0, 0}, {size->width, size->height}};
  vkCmdSetScissor(encoder.buffer, 0, 1, &scissor);
  const float blend[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  vkCmdSetBlendConstants(encoder.buffer, blend);
  result.pass_ = std::move(pass);
  return result;
}

void RenderPassEncoder::set_pipeline(const RenderPipeline& pipeline) {
  if (!pass_ || pass_->ended) {
    return;
  }
  const auto& state = Access::state(pipeline);
  if (!state) {
    pass_->state().invalid(fmt::format("render pass \"{}\" was given no pipeline", pass_->label));
    return;
  }
  if (detail::kWebGpuChecks) {
    if (state->color_formats != pass_->color_formats ||
        state->depth_format != pass_->depth_format) {
      pass_->state().invalid(
          fmt::format("pipeline \"{}\" does not draw into the attachments of render pass \"{}\"",
                      state->label, pass_->label));
      return;
    }
    if (state->depth_write && pass_->depth_read_only) {
      pass_->state().invalid(
          fmt::format("pipeline \"{}\" writes the read-only depth of render pass \"{}\"",
                      state->label, pass_->label));
      return;
    }
  }
  vkCmdBindPipeline(pass_->encoder->buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, state->pipeline);
  pass_->pipeline = state;
  pass_->state().keep(state);
}

void RenderPassEncoder::set_bind_group(std::uint32_t index, const BindGroup& group) {
  if (!pass_ || pass_->ended) {
    return;
  }
  const auto& state = Access::state(group);
  if (!state || index >= pass_->groups.size() ||
      index >= pass_->encoder->core->limits.max_bind_groups) {
    pass_->state().invalid(
        fmt::format("render pass \"{}\" sets no bind group at {}", pass_->label, index));
    return;
  }
  if (!pass_->pipeline) {
    pass_->state().invalid(fmt::format("render pass \"{}\" sets bind group {} before a pipeline",
                                       pass_->label, index));
    return;
  }
  const auto& groups = pass_->pipeline->layout->groups;
  if (index >= groups.size() || groups[index] != state->layout) {
    pass_->state().invalid(fmt::format("bind group \"{}\" does not fit group {} of pipeline \"{}\"",
                                       state->label, index, pass_->pipeline->label));
    return;
  }
  vkCmdBindDescriptorSets(pass_->encoder->buffer, VK_PIPELINE_BIND_POINT_GRAPHICS,
                          pass_->pipeline->layout->layout, index, 1, &state->set, 0, nullptr);
  pass_->groups[index] = state;
  pass_->state().keep(state);
}

void RenderPassEncoder::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer,
                                          std::uint64_t offset, std::uint64_t size) {
  if (!pass_ || pass_->ended) {
    return;
  }
  const auto& state = Access::state(buffer);
  if (!state || !any(state->usage, BufferUsage::Vertex) || slot >= 32) {
    pass_->state().invalid(fmt::format(
        "render pass \"{}\" sets vertex buffer {} without vertex usage", pass_->label, slot));
    return;
  }
  if (offset > state->size || (size != 0 && size > state->size - offset)) {
    pass_->state().invalid(
        fmt::format("vertex buffer {} of render pass \"{}\" lies outside buffer \"{}\"", slot,
                    pass_->label, state->label));
    return;
  }
  const VkDeviceSize at = offset;
  vkCmdBindVertexBuffers(pass_->encoder->buffer, slot, 1, &state->buffer, &at);
  pass_->vertex_buffers |= 1u << slot;
  pass_->state().keep(state);
}

void RenderPassEncoder::set_index_buffer(const Buffer& buffer, IndexFormat format,
                                         std::uint64_t offset, std::uint64_t size) {
  if (!pass_ || pass_->ended) {
    return;
  }
  const auto& state = Access::state(buffer);
  if (!state || !any(state->usage, BufferUsage::Index)) {
    pass_->state().invalid(
        fmt::format("render pass \"{}\" sets an index buffer without index usage", pass_->label));
    return;
  }
  if (offset > state->size || (size != 0 && size > state->size - offset) ||
      offset % (format == IndexFormat::Uint16 ? 2 : 4) != 0) {
    pass_->state().invalid(
        fmt::format("the index buffer of render pass \"{}\" lies outside buffer \"{}\"",
                    pass_->label, state->label));
    return;
  }
  vkCmdBindIndexBuffer(pass_->encoder->buffer, state->buffer, offset,
                       format == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
  pass_->index_buffer = true;
  pass_->state().keep(state);
}

void RenderPassEncoder::set_viewport(float x, float y, float width, float height, float min_depth,
                                     float max_depth) {
  if (!pass_ || pass_->ended) {
    return;
  }
  if (width <= 0.0f || height <= 0.0f || min_depth < 0.0f || max_depth > 1.0f ||
      min_depth > max_depth) {
    pass_->state().invalid(fmt::format("render pass \"{}\" sets a bad viewport", pass_->label));
    return;
  }
  const VkViewport viewport{x, y + height, width, -height, min_depth, max_depth};
  vkCmdSetViewport(pass_->encoder->buffer, 0, 1, &viewport);
}

void RenderPassEncoder::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                         std::uint32_t height) {
  if (!pass_ || pass_->ended) {
    return;
  }
  if (std::uint64_t{x} + width > pass_->width || std::uint64_t{y} + height > pass_->height) {
    pass_->state().invalid(fmt::format(
        "the scissor of render pass \"{}\" reaches outside its attachments", pass_->label));
    return;
  }
  const VkRect2D scissor{{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)},
                         {width, height}};
  vkCmdSetScissor(pass_->encoder->buffer, 0, 1, &scissor);
}

void RenderPassEncoder::set_blend_constant(const Color& color) {
  if (!pass_ || pass_->ended) {
    return;
  }
  const float constants[4] = {static_cast<float>(color.r), static_cast<float>(color.g),
                              static_cast<float>(color.b), static_cast<float>(color.a)};
  vkCmdSetBlendConstants(pass_->encoder->buffer, constants);
}

void RenderPassEncoder::draw(std::uint32_t vertex_count, std::uint32_t instance_count,
                             std::uint32_t first_vertex, std::uint32_t first_instance) {
  if (pass_ && pass_->ready(false)) {
    vkCmdDraw(pass_->encoder->buffer, vertex_count, instance_count, first_vertex, first_instance);
  }
}

void RenderPassEncoder::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count,
                                     std::uint32_t first_index, std::int32_t base_vertex,
                                     std::uint32_t first_instance) {
  if (pass_ && pass_->ready(true)) {
    vkCmdDrawIndexed(pass_->encoder->buffer, index_count, instance_count, first_index, base_vertex,
                     first_instance);
  }
}

void RenderPassEncoder::draw_indirect(const Buffer& buffer, std::uint64_t offset) {
  multi_draw_indirect(buffer, offset, 1);
}

void RenderPassEncoder::draw_indexed_indirect(const Buffer& buffer, std::uint64_t offset) {
  multi_draw_indexed_indirect(buffer, offset, 1);
}

void RenderPassEncoder::multi_draw_indirect(const Buffer& buffer, std::uint64_t offset,
                                            std::uint32_t count) {
  constexpr std::uint32_t kRecord = sizeof(DrawIndirectArgs);
  if (!pass_ || !pass_->ready(false) || !pass_->indirect(buffer, offset, kRecord, count) ||
      count == 0) {
    return;
  }
  const VkBuffer arguments = Access::state(buffer)->buffer;
  if (count > 1 && !any(pass_->encoder->core->features, Feature::MultiDrawIndirect)) {
    for (std::uint32_t i = 0; i < count; ++i) {
      vkCmdDrawIndirect(pass_->encoder->buffer, arguments, offset + std::uint64_t{i} * kRecord, 1,
                        kRecord);
    }
    return;
  }
  vkCmdDrawIndirect(pass_->encoder->buffer, arguments, offset, count, kRecord);
}

void RenderPassEncoder::multi_draw_indexed_indirect(const Buffer& buffer, std::uint64_t offset,
                                                    std::uint32_t count) {
  constexpr std::uint32_t kRecord = sizeof(DrawIndexedIndirectArgs);
  if (!pass_ || !pass_->ready(true) || !pass_->indirect(buffer, offset, kRecord, count) ||
      count == 0) {
    return;
  }
  const VkBuffer arguments = Access::state(buffer)->buffer;
  if (count > 1 && !any(pass_->encoder->core->features, Feature::MultiDrawIndirect)) {
    for (std::uint32_t i = 0; i < count; ++i) {
      vkCmdDrawIndexedIndirect(pass_->encoder->buffer, arguments,
                               offset + std::uint64_t{i} * kRecord, 1, kRecord);
    }
    return;
  }
  vkCmdDrawIndexedIndirect(pass_->encoder->buffer, arguments, offset, count, kRecord);
}

void RenderPassEncoder::end() {
  if (!pass_ || pass_->ended) {
    return;
  }
  detail::EncoderState& encoder = pass_->state();
  write_timestamp(encoder, pass_->timestamps, false);
  encoder.core->fn.end_rendering(encoder.buffer);
  end_label(encoder, pass_->label);
  encoder.pass_open = false;
  encoder.barrier_due = true;
  pass_->ended = true;
}

// --- compute passes -----------------------------------------------------------------------

struct ComputePassEncoder::Pass {
  std::shared_ptr<detail::EncoderState> encoder;
  std::string label;
  std::optional<PassTimestampWrites> timestamps;
  std::shared_ptr<detail::ComputePipelineState> pipeline;
  std::array<std::shared_ptr<detail::BindGroupState>, 4> groups;
  bool dispatched = false;
  bool ended = false;

  detail::EncoderState& state() { return *encoder; }
  bool ready();
};

bool ComputePassEncoder::Pass::ready() {
  if (ended) {
    state().invalid(fmt::format("a dispatch in compute pass \"{}\" after it ended", label));
    return false;
  }
  if (!pipeline) {
    state().invalid(fmt::format("a dispatch in compute pass \"{}\" has no pipeline set", label));
    return false;
  }
  const auto& layout_groups = pipeline->layout->groups;
  for (std::size_t group = 0; detail::kWebGpuChecks && group < layout_groups.size(); ++group) {
    if (!groups[group] || groups[group]->layout != layout_groups[group]) {
      state().invalid(fmt::format(
          "a dispatch in compute pass \"{}\" with pipeline \"{}\" has no fitting bind group {}",
          label, pipeline->label, group));
      return false;
    }
  }
  // Each dispatch reads what the one before it wrote.
  if (dispatched) {
    detail::global_barrier(*encoder->core, encoder->buffer);
  }
  dispatched = true;
  return true;
}

ComputePassEncoder::ComputePassEncoder(ComputePassEncoder&&) noexcept = default;
ComputePassEncoder& ComputePassEncoder::operator=(ComputePassEncoder&& other) noexcept {
  if (this != &other) {
    end();
    pass_ = std::move(other.pass_);
  }
  return *this;
}
ComputePassEncoder::~ComputePassEncoder() {
  end();
}

ComputePassEncoder CommandEncoder::begin_compute_pass(const ComputePassDescriptor& descriptor) {
  ComputePassEncoder result;
  detail::EncoderState& encoder = *state_;
  if (!outside_pass(encoder, fmt::format("compute pass \"{}\"", descriptor.label)) ||
      !prepare_timestamps(encoder, descriptor.timestamp_writes)) {
    return result;
  }
  auto pass = std::make_unique<ComputePassEncoder::Pass>();
  pass->encoder = state_;
  pass->label = descriptor.label;
  pass->timestamps = descriptor.timestamp_writes;
  encoder.barrier();
  begin_label(encoder, descriptor.label);
  encoder.pass_open = true;
  write_timestamp(encoder, pass->timestamps, true);
  result.pass_ = std::move(pass);
  return result;
}

void ComputePassEncoder::set_pipeline(const ComputePipeline& pipeline) {
  if (!pass_ || pass_->ended) {
    return;
  }
  const auto& state = Access::state(pipeline);
  if (!state) {
    pass_->state().invalid(fmt::format("compute pass \"{}\" was given no pipeline", pass_->label));
    return;
  }
  vkCmdBindPipeline(pass_->encoder->buffer, VK_PIPELINE_BIND_POINT_COMPUTE, state->pipeline);
  pass_->pipeline = state;
  pass_->state().keep(state);
}

void ComputePassEncoder::set_bind_group(std::uint32_t index, const BindGroup& group) {
  if (!pass_ || pass_->ended) {
    return;
  }
  const auto& state = Access::state(group);
  if (!state || !pass_->pipeline || index >= pass_->pipeline->layout->groups.size() ||
      pass_->pipeline->layout->groups[index] != state->layout) {
    pass_->state().invalid(fmt::format(
        "compute pass \"{}\": bind group {} does not fit its pipeline", pass_->label, index));
    return;
  }
  vkCmdBindDescriptorSets(pass_->encoder->buffer, VK_PIPELINE_BIND_POINT_COMPUTE,
                          pass_->pipeline->layout->layout, index, 1, &state->set, 0, nullptr);
  pass_->groups[index] = state;
  pass_->state().keep(state);
}

void ComputePassEncoder::dispatch_workgroups(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  if (!pass_) {
    return;
  }
  const std::uint32_t most = pass_->encoder->core->limits.max_compute_workgroups_per_dimension;
  if (x > most || y > most || z > most) {
    pass_->state().invalid(fmt::format("compute pass \"{}\" dispatches {}x{}x{} groups, over {}",
                                       pass_->label, x, y, z, most));
    return;
  }
  if (pass_->ready()) {
    vkCmdDispatch(pass_->encoder->buffer, x, y, z);
  }
}

void ComputePassEncoder::dispatch_workgroups_indirect(const Buffer& buffer, std::uint64_t offset) {
  if (!pass_) {
    return;
  }
  const auto& arguments = Access::state(buffer);
  if (!arguments || !any(arguments->usage, BufferUsage::Indirect) || offset % 4 != 0 ||
      offset > arguments->size || arguments->size - offset < 12) {
    pass_->state().invalid(fmt::format(
        "an indirect dispatch in compute pass \"{}\" reads no indirect record", pass_->label));
    return;
  }
  if (pass_->ready()) {
    vkCmdDispatchIndirect(pass_->encoder->buffer, arguments->buffer, offset);
    pass_->state().keep(arguments);
  }
}

void ComputePassEncoder::end() {
  if (!pass_ || pass_->ended) {
    return;
  }
  detail::EncoderState& encoder = pass_->state();
  write_timestamp(encoder, pass_->timestamps, false);
  end_label(encoder, pass_->label);
  encoder.pass_open = false;
  encoder.barrier_due = true;
  pass_->ended = true;
}

// --- copies -------------------------------------------------------------------------------

void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                                           const Buffer& destination,
                                           std::uint64_t destination_offset, std::uint64_t size) {
  detail::EncoderState& encoder = *state_;
  if (!outside_pass(encoder, "a buffer copy")) {
    return;
  }
  const auto& from = Access::state(source);
  const auto& to = Access::state(destination);
  if (!from || !to || !any(from->usage, BufferUsage::CopySrc) ||
      !any(to->usage, BufferUsage::CopyDst)) {
    encoder.invalid("a buffer copy needs copy-src on its source and copy-dst on its destination");
    return;
  }
  if (size % 4 != 0 || source_offset % 4 != 0 || destination_offset % 4 != 0 ||
      source_offset > from->size || size > from->size - source_offset ||
      destination_offset > to->size || size > to->size - destination_offset || (from == to)) {
    encoder.invalid(
        fmt::format("the copy of {} bytes from \"{}\" at {} to \"{}\" at {} does not fit", size,
                    from->label, source_offset, to->label, destination_offset));
    return;
  }
  if (size == 0) {
    return;
  }
  encoder.barrier();
  const VkBufferCopy region{source_offset, destination_offset, size};
  vkCmdCopyBuffer(encoder.buffer, from->buffer, to->buffer, 1, &region);
  encoder.barrier_due = true;
  encoder.keep(from);
  encoder.keep(to);
}

namespace {

// The Vulkan region of a copy between a buffer and a texture, or nothing (and the error
// recorded) when the copy breaks a rule.
std::optional<VkBufferImageCopy> texel_region(detail::EncoderState& encoder,
                                              const detail::BufferState& buffer,
                                              const TexelCopyBufferLayout& layout,
                                              const detail::TextureState& texture,
                                              const TexelCopyTextureInfo& info,
                                              const Extent3d& size) {
  const FormatInfo& format = format_info(texture.format);
  const std::uint32_t mip_width = std::max(1u, texture.size.width >> info.mip_level);
  const std::uint32_t mip_height = std::max(1u, texture.size.height >> info.mip_level);
  const bool three_d = texture.dimension == TextureDimension::D3;
  const std::uint32_t depth =
      three_d ? std::max(1u, texture.size.depth_or_array_layers >> info.mip_level)
              : texture.size.depth_or_array_layers;
  if (info.mip_level >= texture.mips || std::uint64_t{info.origin.x} + size.width > mip_width ||
      std::uint64_t{info.origin.y} + size.height > mip_height ||
      std::uint64_t{info.origin.z} + size.depth_or_array_layers > depth) {
    encoder.invalid(fmt::format("the copy of {}x{}x{} at mip {} lies outside texture \"{}\"",
                                size.width, size.height, size.depth_or_array_layers, info.mip_level,
                                texture.label));
    return std::nullopt;
  }
  if (size.width % format.block_width != 0 || size.height % format.block_height != 0 ||
      info.origin.x % format.block_width != 0 || info.origin.y % format.block_height != 0) {
    encoder.invalid(fmt::format("the copy of texture \"{}\" is not whole {} blocks", texture.label,
                                format.name));
    return std::nullopt;
  }
  const std::uint64_t row_bytes =
      std::uint64_t{size.width / format.block_width} * format.block_bytes;
  const std::uint32_t rows = size.height / format.block_height;
  const std::uint32_t rows_per_image = layout.rows_per_image == 0 ? rows : layout.rows_per_image;
  if (layout.bytes_per_row % 256 != 0 || layout.bytes_per_row < row_bytes ||
      rows_per_image < rows || layout.offset % format.block_bytes != 0 ||
      layout.bytes_per_row % format.block_bytes != 0) {
    encoder.invalid(
        fmt::format("a texture copy's rows of {} bytes are not a multiple of 256 that holds {}",
                    layout.bytes_per_row, row_bytes));
    return std::nullopt;
  }
  const std::uint64_t layers = size.depth_or_array_layers;
  const std::uint64_t needed =
      layers == 0 || rows == 0
          ? 0
          : layout.offset + std::uint64_t{layout.bytes_per_row} * rows_per_image * (layers - 1) +
                std::uint64_t{layout.bytes_per_row} * (rows - 1) + row_bytes;
  if (needed > buffer.size) {
    encoder.invalid(fmt::format("the copy needs {} bytes of buffer \"{}\", which has {}", needed,
                                buffer.label, buffer.size));
    return std::nullopt;
  }
  VkBufferImageCopy region{};
  region.bufferOffset = layout.offset;
  region.bufferRowLength = layout.bytes_per_row / format.block_bytes * format.block_width;
  region.bufferImageHeight = rows_per_image * format.block_height;
  region.imageSubresource.aspectMask = detail::aspect_of(texture.format);
  region.imageSubresource.mipLevel = info.mip_level;
  region.imageSubresource.baseArrayLayer = three_d ? 0 : info.origin.z;
  region.imageSubresource.layerCount = three_d ? 1 : size.depth_or_array_layers;
  region.imageOffset = {static_cast<std::int32_t>(info.origin.x),
                        static_cast<std::int32_t>(info.origin.y),
                        static_cast<std::int32_t>(three_d ? info.origin.z : 0)};
  region.imageExtent = {size.width, size.height, three_d ? size.depth_or_array_layers : 1};
  return region;
}

}  // namespace

void CommandEncoder::copy_buffer_to_texture(const TexelCopyBufferInfo& source,
                                            const TexelCopyTextureInfo& destination,
                                            const Extent3d& size) {
  detail::EncoderState& encoder = *state_;
  if (!outside_pass(encoder, "a buffer-to-texture copy")) {
    return;
  }
  const auto& from = Access::state(source.buffer);
  const auto& to = Access::state(destination.texture);
  if (!from || !to || !any(from->usage, BufferUsage::CopySrc) ||
      !any(to->usage, TextureUsage::CopyDst)) {
    encoder.invalid(
        "a buffer-to-texture copy needs copy-src on the buffer and copy-dst on the texture");
    return;
  }
  const auto region = texel_region(encoder, *from, source.layout, *to, destination, size);
  if (!region) {
    return;
  }
  encoder.barrier();
  vkCmdCopyBufferToImage(encoder.buffer, from->buffer, to->image, VK_IMAGE_LAYOUT_GENERAL, 1,
                         &*region);
  encoder.barrier_due = true;
  encoder.keep(from);
  encoder.keep(to);
}

void CommandEncoder::copy_texture_to_buffer(const TexelCopyTextureInfo& source,
                                            const TexelCopyBufferInfo& destination,
                                            const Extent3d& size) {
  detail::EncoderState& encoder = *state_;
  if (!outside_pass(encoder, "a texture-to-buffer copy")) {
    return;
  }
  const auto& from = Access::state(source.texture);
  const auto& to = Access::state(destination.buffer);
  if (!from || !to || !any(from->usage, TextureUsage::CopySrc) ||
      !any(to->usage, BufferUsage::CopyDst)) {
    encoder.invalid(
        "a texture-to-buffer copy needs copy-src on the texture and copy-dst on the buffer");
    return;
  }
  const auto region = texel_region(encoder, *to, destination.layout, *from, source, size);
  if (!region) {
    return;
  }
  encoder.barrier();
  vkCmdCopyImageToBuffer(encoder.buffer, from->image, VK_IMAGE_LAYOUT_GENERAL, to->buffer, 1,
                         &*region);
  encoder.barrier_due = true;
  encoder.keep(from);
  encoder.keep(to);
}

void CommandEncoder::copy_texture_to_texture(const TexelCopyTextureInfo& source,
                                             const TexelCopyTextureInfo& destination,
                                             const Extent3d& size) {
  detail::EncoderState& encoder = *state_;
  if (!outside_pass(encoder, "a texture copy")) {
    return;
  }
  const auto& from = Access::state(source.texture);
  const auto& to = Access::state(destination.texture);
  if (!from || !to || !any(from->usage, TextureUsage::CopySrc) ||
      !any(to->usage, TextureUsage::CopyDst) || from->format != to->format) {
    encoder.invalid("a texture copy needs copy-src and copy-dst on textures of one format");
    return;
  }
  const auto fits = [&](const detail::TextureState& texture, const TexelCopyTextureInfo& info) {
    const std::uint32_t width = std::max(1u, texture.size.width >> info.mip_level);
    const std::uint32_t height = std::max(1u, texture.size.height >> info.mip_level);
    return info.mip_level < texture.mips && std::uint64_t{info.origin.x} + size.width <= width &&
           std::uint64_t{info.origin.y} + size.height <= height;
  };
  if (!fits(*from, source) || !fits(*to, destination)) {
    encoder.invalid(fmt::format("the copy of {}x{} from \"{}\" to \"{}\" lies outside them",
                                size.width, size.height, from->label, to->label));
    return;
  }
  VkImageCopy region{};
  const VkImageAspectFlags aspect = detail::aspect_of(from->format);
  const bool three_d = from->dimension == TextureDimension::D3;
  region.srcSubresource = {aspect, source.mip_level, three_d ? 0 : source.origin.z,
                           three_d ? 1 : size.depth_or_array_layers};
  region.srcOffset = {static_cast<std::int32_t>(source.origin.x),
                      static_cast<std::int32_t>(source.origin.y),
                      static_cast<std::int32_t>(three_d ? source.origin.z : 0)};
  region.dstSubresource = {aspect, destination.mip_level, three_d ? 0 : destination.origin.z,
                           three_d ? 1 : size.depth_or_array_layers};
  region.dstOffset = {static_cast<std::int32_t>(destination.origin.x),
                      static_cast<std::int32_t>(destination.origin.y),
                      static_cast<std::int32_t>(three_d ? destination.origin.z : 0)};
  region.extent = {size.width, size.height, three_d ? size.depth_or_array_layers : 1};
  encoder.barrier();
  vkCmdCopyImage(encoder.buffer, from->image, VK_IMAGE_LAYOUT_GENERAL, to->image,
                 VK_IMAGE_LAYOUT_GENERAL, 1, &region);
  encoder.barrier_due = true;
  encoder.keep(from);
  encoder.keep(to);
}

void CommandEncoder::clear_buffer(const Buffer& buffer, std::uint64_t offset, std::uint64_t size) {
  detail::EncoderState& encoder = *state_;
  if (!outside_pass(encoder, "a buffer clear")) {
    return;
  }
  const auto& target = Access::state(buffer);
  if (!target || !any(target->usage, BufferUsage::CopyDst)) {
    encoder.invalid("a buffer clear needs copy-dst usage");
    return;
  }
  if (size == 0 && offset <= target->size) {
    size = target->size - offset;
  }
  if (offset % 4 != 0 || size % 4 != 0 || offset > target->size || size > target->size - offset) {
    encoder.invalid(fmt::format("the clear of {} bytes at {} does not fit buffer \"{}\"", size,
                                offset, target->label));
    return;
  }
  if (size == 0) {
    return;
  }
  encoder.barrier();
  vkCmdFillBuffer(encoder.buffer, target->buffer, offset, size, 0);
  encoder.barrier_due = true;
  encoder.keep(target);
}

void CommandEncoder::resolve_query_set(const QuerySet& set, std::uint32_t first,
                                       std::uint32_t count, const Buffer& destination,
                                       std::uint64_t offset) {
  detail::EncoderState& encoder = *state_;
  if (!outside_pass(encoder, "a query resolve")) {
    return;
  }
  const auto& queries = Access::state(set);
  const auto& target = Access::state(destination);
  if (!queries || !target || !any(target->usage, BufferUsage::QueryResolve)) {
    encoder.invalid("a query resolve needs a query set and a buffer with query-resolve usage");
    return;
  }
  if (first > queries->count || count > queries->count - first || offset % 256 != 0 ||
      offset > target->size || std::uint64_t{count} * 8 > target->size - offset) {
    encoder.invalid(
        fmt::format("the resolve of queries {}+{} into buffer \"{}\" at {} does not fit", first,
                    count, target->label, offset));
    return;
  }
  if (count == 0) {
    return;
  }
  encoder.barrier();
  // Queries no pass has written resolve to zero; waiting on them would never end.
  vkCmdFillBuffer(encoder.buffer, target->buffer, offset, std::uint64_t{count} * 8, 0);
  detail::global_barrier(*encoder.core, encoder.buffer);
  std::vector<bool> written;
  {
    std::lock_guard lock(queries->written_mutex);
    written = queries->written;
  }
  std::uint32_t at = first;
  while (at < first + count) {
    if (!written[at]) {
      ++at;
      continue;
    }
    std::uint32_t end = at;
    while (end < first + count && written[end]) {
      ++end;
    }
    vkCmdCopyQueryPoolResults(encoder.buffer, queries->pool, at, end - at, target->buffer,
                              offset + std::uint64_t{at - first} * 8, 8,
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
    at = end;
  }
  encoder.barrier_due = true;
  encoder.keep(queries);
  encoder.keep(target);
}

std::expected<CommandBuffer, GpuError> CommandEncoder::finish() {
  detail::EncoderState& encoder = *state_;
  if (encoder.buffer == VK_NULL_HANDLE) {
    return std::unexpected(encoder.error.value_or(validation_error("the encoder records nothing")));
  }
  if (encoder.finished) {
    encoder.invalid(fmt::format("encoder \"{}\" finished twice", encoder.label));
    return std::unexpected(*encoder.error);
  }
  if (encoder.pass_open) {
    encoder.invalid(fmt::format("encoder \"{}\" finished with a pass open", encoder.label));
  }
  encoder.finished = true;
  if (encoder.error) {
    return std::unexpected(*encoder.error);
  }
  // What the GPU wrote becomes visible to the host once the submission's fence has passed.
  VkMemoryBarrier2KHR host{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2_KHR};
  host.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT_KHR;
  host.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT_KHR;
  host.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT_KHR;
  host.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT_KHR;
  VkDependencyInfoKHR dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO_KHR};
  dependency.memoryBarrierCount = 1;
  dependency.pMemoryBarriers = &host;
  encoder.core->fn.pipeline_barrier2(encoder.buffer, &dependency);
  if (auto ended = encoder.core->check("vkEndCommandBuffer", vkEndCommandBuffer(encoder.buffer));
      !ended) {
    return std::unexpected(ended.error());
  }
  auto state = std::make_shared<detail::CommandBufferState>();
  state->core = encoder.core;
  state->pool = encoder.pool;
  state->buffer = encoder.buffer;
  state->label = encoder.label;
  state->refs = std::move(encoder.refs);
  encoder.buffer = VK_NULL_HANDLE;
  return Access::make<CommandBuffer>(std::move(state));
}

namespace native {

VkCommandBuffer command_buffer(const RenderPassEncoder& pass) {
  const auto& open = Access::pass(pass);
  return open ? open->encoder->buffer : VK_NULL_HANDLE;
}

}  // namespace native

}  // namespace ostrel::gpu
