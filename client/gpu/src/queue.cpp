#include <ostrel/gpu/device.hpp>

#include "state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace ostrel::gpu {

using detail::Access;

namespace detail {

namespace {
// A staging chunk holds the bytes of many small writes; a larger write gets one of its own.
constexpr std::uint64_t kStagingChunk = 4u << 20;
}  // namespace

void image_barrier(const Core& core, VkCommandBuffer buffer, const LayoutChange& change) {
  VkImageMemoryBarrier2KHR barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2_KHR};
  barrier.srcStageMask = change.src_stages;
  barrier.srcAccessMask = change.src_access;
  barrier.dstStageMask = change.dst_stages;
  barrier.dstAccessMask = change.dst_access;
  barrier.oldLayout = change.from;
  barrier.newLayout = change.to;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = change.image;
  barrier.subresourceRange = change.range;
  VkDependencyInfoKHR dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO_KHR};
  dependency.imageMemoryBarrierCount = 1;
  dependency.pImageMemoryBarriers = &barrier;
  core.fn.pipeline_barrier2(buffer, &dependency);
}

QueueState::~QueueState() {
  std::vector<InFlight> done;
  {
    std::lock_guard lock(mutex);
    if (pending != VK_NULL_HANDLE) {
      vkEndCommandBuffer(pending);
      free_own_buffers.push_back(pending);
      pending = VK_NULL_HANDLE;
    }
    // At the end a lost device has nothing left to wait for; what it held goes all the same.
    if (auto waited = retire(done, true); !waited) {
      done.clear();
    }
  }
  done.clear();
  pending_refs.clear();
  maps.clear();
  VkDevice device = core->device;
  for (VkFence fence : free_fences) {
    vkDestroyFence(device, fence, nullptr);
  }
  for (VkSemaphore semaphore : free_semaphores) {
    vkDestroySemaphore(device, semaphore, nullptr);
  }
  for (const Acquired& wait : acquired) {
    vkDestroySemaphore(device, wait.semaphore, nullptr);
  }
  for (StagingChunk& chunk : staging) {
    vkDestroyBuffer(device, chunk.buffer, nullptr);
    vkFreeMemory(device, chunk.memory, nullptr);
  }
  if (own_pool != VK_NULL_HANDLE) {
    vkDestroyCommandPool(device, own_pool, nullptr);
  }
}

std::expected<VkCommandBuffer, GpuError> QueueState::pending_buffer() {
  if (pending != VK_NULL_HANDLE) {
    return pending;
  }
  VkCommandBuffer buffer = VK_NULL_HANDLE;
  if (!free_own_buffers.empty()) {
    buffer = free_own_buffers.back();
    free_own_buffers.pop_back();
    vkResetCommandBuffer(buffer, 0);
  } else {
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = own_pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    OSTREL_TRY_VOID(core->check("vkAllocateCommandBuffers",
                                vkAllocateCommandBuffers(core->device, &info, &buffer)));
  }
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  OSTREL_TRY_VOID(core->check("vkBeginCommandBuffer", vkBeginCommandBuffer(buffer, &begin)));
  // What the queue writes now must not overtake what earlier submissions still read.
  global_barrier(*core, buffer);
  pending = buffer;
  return buffer;
}

std::expected<std::pair<std::size_t, std::uint64_t>, GpuError> QueueState::reserve(
    std::uint64_t size, std::uint64_t alignment) {
  const auto fits = [&](const StagingChunk& chunk) {
    const std::uint64_t start = (chunk.used + alignment - 1) / alignment * alignment;
    return start + size <= chunk.size;
  };
  std::size_t found = staging.size();
  if (staging_current < staging.size()) {
    StagingChunk& current = staging[staging_current];
    if (current.free_after(completed_serial)) {
      current.used = 0;
    }
    if (fits(current)) {
      found = staging_current;
    }
  }
  if (found == staging.size()) {
    for (std::size_t i = 0; i < staging.size(); ++i) {
      if (staging[i].free_after(completed_serial) && staging[i].size >= size) {
        staging[i].used = 0;
        staging_current = i;
        found = i;
        break;
      }
    }
  }
  if (found == staging.size()) {
    StagingChunk fresh;
    fresh.size = std::max(kStagingChunk, size);
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = fresh.size;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    OSTREL_TRY_VOID(
        core->check("vkCreateBuffer", vkCreateBuffer(core->device, &info, nullptr, &fresh.buffer)));
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(core->device, fresh.buffer, &requirements);
    const auto memory = core->allocate(
        requirements, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, false);
    if (!memory) {
      vkDestroyBuffer(core->device, fresh.buffer, nullptr);
      return std::unexpected(memory.error());
    }
    fresh.memory = *memory;
    vkBindBufferMemory(core->device, fresh.buffer, fresh.memory, 0);
    void* host = nullptr;
    if (auto mapped = core->check(
            "vkMapMemory", vkMapMemory(core->device, fresh.memory, 0, VK_WHOLE_SIZE, 0, &host));
        !mapped) {
      vkDestroyBuffer(core->device, fresh.buffer, nullptr);
      vkFreeMemory(core->device, fresh.memory, nullptr);
      return std::unexpected(mapped.error());
    }
    fresh.host = static_cast<std::byte*>(host);
    staging.push_back(fresh);
    staging_current = staging.size() - 1;
    found = staging_current;
  }
  StagingChunk& chunk = staging[found];
  const std::uint64_t start = (chunk.used + alignment - 1) / alignment * alignment;
  chunk.used = start + size;
  chunk.busy_until = next_serial;
  return std::pair{found, start};
}

std::expected<std::pair<VkBuffer, std::uint64_t>, GpuError> QueueState::stage(
    std::span<const std::byte> data, std::uint64_t alignment) {
  const auto [chunk, start] = OSTREL_TRY(reserve(data.size(), alignment));
  if (!data.empty()) {
    std::memcpy(staging[chunk].host + start, data.data(), data.size());
  }
  return std::pair{staging[chunk].buffer, start};
}

std::expected<VkFence, GpuError> QueueState::fence() {
  if (!free_fences.empty()) {
    VkFence fence = free_fences.back();
    free_fences.pop_back();
    return fence;
  }
  VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  VkFence fence = VK_NULL_HANDLE;
  OSTREL_TRY_VOID(
      core->check("vkCreateFence", vkCreateFence(core->device, &info, nullptr, &fence)));
  return fence;
}

std::expected<VkSemaphore, GpuError> QueueState::semaphore() {
  if (!free_semaphores.empty()) {
    VkSemaphore semaphore = free_semaphores.back();
    free_semaphores.pop_back();
    return semaphore;
  }
  VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  VkSemaphore semaphore = VK_NULL_HANDLE;
  OSTREL_TRY_VOID(core->check("vkCreateSemaphore",
                              vkCreateSemaphore(core->device, &info, nullptr, &semaphore)));
  return semaphore;
}

std::expected<std::uint64_t, GpuError> QueueState::submit_locked(
    std::vector<std::shared_ptr<CommandBufferState>> buffers, std::vector<VkSemaphore> signal) {
  OSTREL_TRY_VOID(core->alive());
  InFlight flight;
  std::vector<VkCommandBuffer> handles;
  std::vector<VkSemaphore> waits;
  std::vector<VkPipelineStageFlags> wait_stages;
  for (const Acquired& wait : acquired) {
    waits.push_back(wait.semaphore);
    wait_stages.push_back(VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    flight.semaphores.push_back(wait.semaphore);
  }
  if (pending != VK_NULL_HANDLE) {
    OSTREL_TRY_VOID(core->check("vkEndCommandBuffer", vkEndCommandBuffer(pending)));
    handles.push_back(pending);
    flight.own_buffers.push_back(pending);
  }
  for (const auto& buffer : buffers) {
    handles.push_back(buffer->buffer);
  }
  const VkFence fence = OSTREL_TRY(this->fence());

  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.waitSemaphoreCount = static_cast<std::uint32_t>(waits.size());
  submit.pWaitSemaphores = waits.data();
  submit.pWaitDstStageMask = wait_stages.data();
  submit.commandBufferCount = static_cast<std::uint32_t>(handles.size());
  submit.pCommandBuffers = handles.data();
  submit.signalSemaphoreCount = static_cast<std::uint32_t>(signal.size());
  submit.pSignalSemaphores = signal.data();
  const VkResult result = vkQueueSubmit(queue, 1, &submit, fence);
  if (result != VK_SUCCESS) {
    free_fences.push_back(fence);
    return core->fail(core->vulkan_error("vkQueueSubmit", result));
  }
  pending = VK_NULL_HANDLE;
  acquired.clear();
  flight.serial = next_serial++;
  flight.fence = fence;
  flight.buffers = std::move(buffers);
  flight.refs = std::move(pending_refs);
  pending_refs.clear();
  in_flight.push_back(std::move(flight));
  return in_flight.back().serial;
}

std::expected<void, GpuError> QueueState::retire(std::vector<InFlight>& done, bool wait_all) {
  std::expected<void, GpuError> outcome;
  if (wait_all && !in_flight.empty()) {
    // Submissions on one queue finish in order, so the newest fence covers them all.
    const VkFence last = in_flight.back().fence;
    const VkResult result = vkWaitForFences(core->device, 1, &last, VK_TRUE, UINT64_MAX);
    if (result != VK_SUCCESS) {
      outcome = std::unexpected(core->vulkan_error("vkWaitForFences", result));
    }
  }
  while (!in_flight.empty()) {
    InFlight& front = in_flight.front();
    const VkResult status = vkGetFenceStatus(core->device, front.fence);
    if (status == VK_NOT_READY) {
      break;
    }
    if (status != VK_SUCCESS) {
      outcome = std::unexpected(core->vulkan_error("vkGetFenceStatus", status));
      if (!core->lost.load()) {
        break;
      }
      // A lost device finishes nothing more: what it held is let go all the same.
    }
    vkResetFences(core->device, 1, &front.fence);
    free_fences.push_back(front.fence);
    for (VkCommandBuffer own : front.own_buffers) {
      free_own_buffers.push_back(own);
    }
    for (VkSemaphore semaphore : front.semaphores) {
      free_semaphores.push_back(semaphore);
    }
    completed_serial = front.serial;
    done.push_back(std::move(front));
    in_flight.pop_front();
  }
  return outcome;
}

}  // namespace detail

StagedWrite::StagedWrite(StagedWrite&& other) noexcept
    : queue_(std::move(other.queue_)),
      target_(std::move(other.target_)),
      offset_(other.offset_),
      chunk_(other.chunk_),
      at_(other.at_),
      bytes_(std::exchange(other.bytes_, {})) {}

StagedWrite& StagedWrite::operator=(StagedWrite&& other) noexcept {
  if (this != &other) {
    release();
    queue_ = std::move(other.queue_);
    target_ = std::move(other.target_);
    offset_ = other.offset_;
    chunk_ = other.chunk_;
    at_ = other.at_;
    bytes_ = std::exchange(other.bytes_, {});
  }
  return *this;
}

StagedWrite::~StagedWrite() {
  release();
}

void StagedWrite::release() {
  if (queue_ == nullptr) {
    return;
  }
  {
    std::lock_guard lock(queue_->mutex);
    --queue_->staging[chunk_].open;
  }
  queue_.reset();
  target_.reset();
  bytes_ = {};
}

std::expected<void, GpuError> StagedWrite::finish() {
  if (queue_ == nullptr) {
    return {};
  }
  detail::QueueState& queue = *queue_;
  std::expected<void, GpuError> outcome;
  {
    std::lock_guard lock(queue.mutex);
    detail::StagingChunk& chunk = queue.staging[chunk_];
    --chunk.open;
    // Read by the next submission, whatever was submitted while the bytes were filled.
    chunk.busy_until = queue.next_serial;
    if (auto commands = queue.pending_buffer(); !commands) {
      outcome = std::unexpected(commands.error());
    } else {
      const VkBufferCopy region{at_, offset_, bytes_.size()};
      vkCmdCopyBuffer(*commands, chunk.buffer, target_->buffer, 1, &region);
      global_barrier(*queue.core, *commands);
      queue.pending_refs.push_back(target_);
    }
  }
  queue_.reset();
  target_.reset();
  bytes_ = {};
  return outcome;
}

std::expected<StagedWrite, GpuError> Queue::write_buffer_with(const Buffer& buffer,
                                                              std::uint64_t offset,
                                                              std::uint64_t size) {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  const auto& target = Access::state(buffer);
  if (!target) {
    return core.invalid("write_buffer was given no buffer");
  }
  if (!any(target->usage, BufferUsage::CopyDst)) {
    return core.invalid(
        fmt::format("buffer \"{}\" is written by the queue without copy-dst usage", target->label));
  }
  if (offset % 4 != 0 || size % 4 != 0) {
    return core.invalid(fmt::format(
        "queue writes start and end on 4-byte boundaries (offset {}, {} bytes)", offset, size));
  }
  if (offset > target->size || size > target->size - offset) {
    return core.invalid(
        fmt::format("{} bytes at offset {} run past the end of buffer \"{}\" ({} bytes)", size,
                    offset, target->label, target->size));
  }
  StagedWrite staged;
  if (size == 0) {
    return staged;
  }
  std::lock_guard lock(state_->mutex);
  const auto [chunk, at] = OSTREL_TRY(state_->reserve(size, 4));
  ++state_->staging[chunk].open;
  staged.queue_ = state_;
  staged.target_ = target;
  staged.offset_ = offset;
  staged.chunk_ = chunk;
  staged.at_ = at;
  staged.bytes_ = {state_->staging[chunk].host + at, static_cast<std::size_t>(size)};
  return staged;
}

std::expected<void, GpuError> Queue::write_buffer(const Buffer& buffer, std::uint64_t offset,
                                                  std::span<const std::byte> data) {
  StagedWrite staged = OSTREL_TRY(write_buffer_with(buffer, offset, data.size()));
  if (!data.empty()) {
    std::memcpy(staged.bytes().data(), data.data(), data.size());
  }
  return staged.finish();
}

std::expected<void, GpuError> Queue::write_texture(const TexelCopyTextureInfo& destination,
                                                   std::span<const std::byte> data,
                                                   const TexelCopyBufferLayout& layout,
                                                   const Extent3d& size) {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  const auto& texture = Access::state(destination.texture);
  if (!texture) {
    return core.invalid("write_texture was given no texture");
  }
  if (!any(texture->usage, TextureUsage::CopyDst)) {
    return core.invalid(fmt::format("texture \"{}\" is written by the queue without copy-dst usage",
                                    texture->label));
  }
  const FormatInfo& info = format_info(texture->format);
  const std::uint32_t shift = std::min(destination.mip_level, 31u);
  const std::uint32_t mip_width = std::max(1u, texture->size.width >> shift);
  const std::uint32_t mip_height = std::max(1u, texture->size.height >> shift);
  // A write that reaches the level's right or bottom edge may end in part of a block there (a
  // 5 x 3 level of 4 x 4 blocks), as Vulkan allows; anywhere else it is whole blocks.
  const bool whole_across = size.width % info.block_width == 0 ||
                            std::uint64_t{destination.origin.x} + size.width == mip_width;
  const bool whole_down = size.height % info.block_height == 0 ||
                          std::uint64_t{destination.origin.y} + size.height == mip_height;
  if (!whole_across || !whole_down) {
    return core.invalid(
        fmt::format("a {}x{} write is not whole blocks of {}", size.width, size.height, info.name));
  }
  const std::uint64_t row_bytes =
      std::uint64_t{(size.width + info.block_width - 1) / info.block_width} * info.block_bytes;
  const std::uint32_t rows = (size.height + info.block_height - 1) / info.block_height;
  const std::uint32_t layers = size.depth_or_array_layers;
  const std::uint64_t stride = layout.bytes_per_row == 0 ? row_bytes : layout.bytes_per_row;
  const std::uint64_t rows_per_image = layout.rows_per_image == 0 ? rows : layout.rows_per_image;
  if (stride < row_bytes || rows_per_image < rows) {
    return core.invalid(
        fmt::format("rows of {} bytes are shorter than the {} bytes of a row", stride, row_bytes));
  }
  const std::uint64_t needed = rows == 0 || layers == 0
                                   ? 0
                                   : layout.offset + stride * rows_per_image * (layers - 1) +
                                         stride * (rows - 1) + row_bytes;
  if (needed > data.size()) {
    return core.invalid(
        fmt::format("the write needs {} bytes and was given {}", needed, data.size()));
  }
  if (destination.mip_level >= texture->mips || destination.origin.x + size.width > mip_width ||
      destination.origin.y + size.height > mip_height) {
    return core.invalid(
        fmt::format("the write of {}x{} at ({}, {}) of mip {} lies outside texture \"{}\"",
                    size.width, size.height, destination.origin.x, destination.origin.y,
                    destination.mip_level, texture->label));
  }
  if (needed == 0) {
    return {};
  }
  // Packed tightly into the staging ring, row by row.
  std::vector<std::byte> packed(row_bytes * rows * layers);
  for (std::uint32_t layer = 0; layer < layers; ++layer) {
    for (std::uint32_t row = 0; row < rows; ++row) {
      const std::uint64_t from = layout.offset + stride * rows_per_image * layer + stride * row;
      std::memcpy(packed.data() + row_bytes * (std::uint64_t{rows} * layer + row),
                  data.data() + from, row_bytes);
    }
  }
  std::lock_guard lock(state_->mutex);
  const auto [staging, at] =
      OSTREL_TRY(state_->stage(packed, info.block_bytes < 4 ? 4 : info.block_bytes));
  const VkCommandBuffer commands = OSTREL_TRY(state_->pending_buffer());
  VkBufferImageCopy region{};
  region.bufferOffset = at;
  region.imageSubresource.aspectMask = detail::aspect_of(texture->format);
  region.imageSubresource.mipLevel = destination.mip_level;
  const bool three_d = texture->dimension == TextureDimension::D3;
  region.imageSubresource.baseArrayLayer = three_d ? 0 : destination.origin.z;
  region.imageSubresource.layerCount = three_d ? 1 : layers;
  region.imageOffset = {static_cast<std::int32_t>(destination.origin.x),
                        static_cast<std::int32_t>(destination.origin.y),
                        static_cast<std::int32_t>(three_d ? destination.origin.z : 0)};
  region.imageExtent = {size.width, size.height, three_d ? layers : 1};
  vkCmdCopyBufferToImage(commands, staging, texture->image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
  global_barrier(core, commands);
  state_->pending_refs.push_back(texture);
  return {};
}

std::expected<SubmissionIndex, GpuError> Queue::submit(std::span<const CommandBuffer> buffers) {
  detail::Core& core = *state_->core;
  std::vector<std::shared_ptr<detail::CommandBufferState>> states;
  for (const CommandBuffer& buffer : buffers) {
    const auto& state = Access::state(buffer);
    if (!state) {
      return core.invalid("submit was given an empty command buffer");
    }
    if (state->core != state_->core) {
      return core.invalid(
          fmt::format("command buffer \"{}\" was recorded on another device", state->label));
    }
    if (state->submitted.exchange(true)) {
      return core.invalid(fmt::format("command buffer \"{}\" was submitted before", state->label));
    }
    states.push_back(state);
  }
  std::lock_guard lock(state_->mutex);
  return state_->submit_locked(std::move(states), {});
}

void Queue::on_submitted_work_done(WorkDoneCallback callback) {
  std::lock_guard lock(state_->mutex);
  state_->work_done.push_back({state_->last_submitted(), std::move(callback)});
}

float Queue::timestamp_period() const {
  return state_->timestamp_period;
}

std::expected<PollStatus, GpuError> Device::poll(PollType type) const {
  detail::QueueState& queue = *state_->queue;
  std::vector<detail::QueueState::InFlight> done;
  std::vector<detail::QueueState::WorkDone> due_work;
  std::vector<detail::QueueState::MapRequest> due_maps;
  std::expected<void, GpuError> outcome;
  PollStatus status;
  {
    std::lock_guard lock(queue.mutex);
    outcome = queue.retire(done, type == PollType::Wait);
    const std::uint64_t completed = queue.completed_serial;
    const auto split = [&](auto& pending, auto& due) {
      auto keep = std::stable_partition(pending.begin(), pending.end(),
                                        [&](const auto& item) { return item.serial > completed; });
      std::move(keep, pending.end(), std::back_inserter(due));
      pending.erase(keep, pending.end());
    };
    split(queue.work_done, due_work);
    split(queue.maps, due_maps);
    status.queue_empty = queue.in_flight.empty();
  }
  // Callbacks run with no lock held, so that they may call into the layer.
  const bool lost = state_->core->lost.load();
  for (auto& request : due_maps) {
    bool cancelled = false;
    {
      std::lock_guard lock(request.buffer->map_mutex);
      if (request.buffer->map_state == detail::BufferState::MapState::Pending) {
        request.buffer->map_state =
            lost ? detail::BufferState::MapState::Unmapped : detail::BufferState::MapState::Mapped;
      } else {
        cancelled = true;
      }
    }
    if (lost) {
      request.callback(std::unexpected(
          GpuError{GpuError::Kind::DeviceLost, "the buffer cannot be mapped on a lost device"}));
    } else if (cancelled) {
      request.callback(std::unexpected(validation_error(fmt::format(
          "the map of buffer \"{}\" was cancelled by an unmap", request.buffer->label))));
    } else {
      request.callback({});
    }
  }
  for (auto& work : due_work) {
    work.callback();
  }
  done.clear();
  if (!outcome) {
    return std::unexpected(outcome.error());
  }
  if (lost) {
    return std::unexpected(GpuError{GpuError::Kind::DeviceLost, "the device was lost before"});
  }
  return status;
}

}  // namespace ostrel::gpu
