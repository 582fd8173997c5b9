#pragma once

// The GPU interface: instance, adapter, device, queue, surface and command recording, in
// WebGPU's terms and with WebGPU's ordering rules, over Vulkan 1.2 with dynamic rendering,
// synchronisation2, descriptor indexing and buffer device addresses (and, where offered,
// acceleration structures with ray queries).
//
// Threads: every handle may be shared between threads and used from any of them, except a
// command encoder and its passes, which one thread records at a time. Callbacks (a buffer
// mapped, submitted work done) run only inside `Device::poll`, on the thread that polls.
// Submission, presentation and waits are serialised by one queue lock, so one thread may
// present while another submits.
//
// Synchronisation is kept simple because the renderer's frame graph serialises its passes:
// every texture that is not an attachment stays in the general layout, and one global memory
// barrier stands at every pass boundary, between the dispatches of a compute pass and around
// copies.

#include <ostrel/gpu/descriptors.hpp>
#include <ostrel/gpu/error.hpp>
#include <ostrel/gpu/objects.hpp>
#include <ostrel/gpu/types.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace ostrel::gpu {

namespace detail {
struct InstanceState;
struct AdapterState;
struct DeviceState;
struct QueueState;
struct SurfaceState;
struct EncoderState;
}  // namespace detail

// --- recording ----------------------------------------------------------------------------

enum class LoadOp : std::uint8_t { Load, Clear };
enum class StoreOp : std::uint8_t { Store, Discard };

struct Color {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double a = 0.0;
};

struct RenderPassColorAttachment {
  TextureView view;
  LoadOp load_op = LoadOp::Clear;
  StoreOp store_op = StoreOp::Store;
  Color clear_value;
};

struct RenderPassDepthStencilAttachment {
  TextureView view;
  LoadOp depth_load_op = LoadOp::Clear;
  StoreOp depth_store_op = StoreOp::Store;
  float depth_clear_value = 0.0f;
  // Depth tests without writes, so that the same pass may also sample the depth texture.
  bool depth_read_only = false;
};

// WebGPU's timestamp writes: one query at the pass's beginning, one at its end.
struct PassTimestampWrites {
  QuerySet query_set;
  std::optional<std::uint32_t> beginning_of_pass_write_index;
  std::optional<std::uint32_t> end_of_pass_write_index;
};

struct RenderPassDescriptor {
  std::string label;
  std::vector<std::optional<RenderPassColorAttachment>> color_attachments;
  std::optional<RenderPassDepthStencilAttachment> depth_stencil_attachment;
  std::optional<PassTimestampWrites> timestamp_writes;
};

struct ComputePassDescriptor {
  std::string label;
  std::optional<PassTimestampWrites> timestamp_writes;
};

struct Origin3d {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t z = 0;  // the first layer of a 2D array
};

struct TexelCopyBufferLayout {
  std::uint64_t offset = 0;
  std::uint32_t bytes_per_row = 0;   // of block rows; a multiple of 256 in buffer copies
  std::uint32_t rows_per_image = 0;  // block rows of one layer; 0 when there is one
};

struct TexelCopyBufferInfo {
  Buffer buffer;
  TexelCopyBufferLayout layout;
};

struct TexelCopyTextureInfo {
  Texture texture;
  std::uint32_t mip_level = 0;
  Origin3d origin;
};

// The arguments of one indirect draw, as they lie in an indirect buffer.
struct DrawIndirectArgs {
  std::uint32_t vertex_count = 0;
  std::uint32_t instance_count = 0;
  std::uint32_t first_vertex = 0;
  std::uint32_t first_instance = 0;
};
struct DrawIndexedIndirectArgs {
  std::uint32_t index_count = 0;
  std::uint32_t instance_count = 0;
  std::uint32_t first_index = 0;
  std::int32_t base_vertex = 0;
  std::uint32_t first_instance = 0;
};

class CommandEncoder;

// An open render pass. Ended by `end` or when it goes away; its encoder takes nothing else
// while it is open.
class RenderPassEncoder {
 public:
  RenderPassEncoder() = default;
  RenderPassEncoder(RenderPassEncoder&&) noexcept;
  RenderPassEncoder& operator=(RenderPassEncoder&&) noexcept;
  ~RenderPassEncoder();

  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group);
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0,
                         std::uint64_t size = 0);
  void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0,
                        std::uint64_t size = 0);
  void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth);
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                        std::uint32_t height);
  void set_blend_constant(const Color& color);

  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1,
            std::uint32_t first_vertex = 0, std::uint32_t first_instance = 0);
  void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1,
                    std::uint32_t first_index = 0, std::int32_t base_vertex = 0,
                    std::uint32_t first_instance = 0);
  void draw_indirect(const Buffer& buffer, std::uint64_t offset);
  void draw_indexed_indirect(const Buffer& buffer, std::uint64_t offset);
  // `count` consecutive argument records from `offset` in one call.
  void multi_draw_indirect(const Buffer& buffer, std::uint64_t offset, std::uint32_t count);
  void multi_draw_indexed_indirect(const Buffer& buffer, std::uint64_t offset, std::uint32_t count);

  void end();

 private:
  friend class CommandEncoder;
  friend struct detail::Access;
  struct Pass;
  std::unique_ptr<Pass> pass_;
};

class ComputePassEncoder {
 public:
  ComputePassEncoder() = default;
  ComputePassEncoder(ComputePassEncoder&&) noexcept;
  ComputePassEncoder& operator=(ComputePassEncoder&&) noexcept;
  ~ComputePassEncoder();

  void set_pipeline(const ComputePipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group);
  // Each dispatch after the first sees what the ones before it wrote.
  void dispatch_workgroups(std::uint32_t x, std::uint32_t y = 1, std::uint32_t z = 1);
  void dispatch_workgroups_indirect(const Buffer& buffer, std::uint64_t offset);

  void end();

 private:
  friend class CommandEncoder;
  struct Pass;
  std::unique_ptr<Pass> pass_;
};

class CommandEncoder {
 public:
  CommandEncoder() = default;
  explicit operator bool() const { return state_ != nullptr; }

  RenderPassEncoder begin_render_pass(const RenderPassDescriptor& descriptor);
  ComputePassEncoder begin_compute_pass(const ComputePassDescriptor& descriptor = {});

  void copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                             const Buffer& destination, std::uint64_t destination_offset,
                             std::uint64_t size);
  void copy_buffer_to_texture(const TexelCopyBufferInfo& source,
                              const TexelCopyTextureInfo& destination, const Extent3d& size);
  void copy_texture_to_buffer(const TexelCopyTextureInfo& source,
                              const TexelCopyBufferInfo& destination, const Extent3d& size);
  void copy_texture_to_texture(const TexelCopyTextureInfo& source,
                               const TexelCopyTextureInfo& destination, const Extent3d& size);
  // Zeroes `size` bytes (0: to the end).
  void clear_buffer(const Buffer& buffer, std::uint64_t offset = 0, std::uint64_t size = 0);
  // 64-bit results of queries [first, first + count) into the buffer from `offset` (a
  // multiple of 256).
  void resolve_query_set(const QuerySet& set, std::uint32_t first, std::uint32_t count,
                         const Buffer& destination, std::uint64_t offset);
  // Builds (or updates, with `mode` Update and structures made to allow it) the bottom
  // levels first, then the top levels. The layer makes the scratch and instance buffers.
  void build_acceleration_structures(std::span<const BlasBuildEntry> blas,
                                     std::span<const TlasBuildEntry> tlas,
                                     BuildMode mode = BuildMode::Build);

  // The recorded commands, or the first error of the recording (which was also reported to
  // the device when it happened).
  std::expected<CommandBuffer, GpuError> finish();

 private:
  friend struct detail::Access;
  std::shared_ptr<detail::EncoderState> state_;
};

// --- queue and device ---------------------------------------------------------------------

using SubmissionIndex = std::uint64_t;
using WorkDoneCallback = std::function<void()>;

// A queue write whose bytes the caller puts straight into the queue's staging memory, instead
// of handing them over to be copied there. `bytes` is filled first; `finish` then records the
// copy into the buffer, as `Queue::write_buffer` does at its call. A write dropped unfinished
// writes nothing and gives its room back. Move-only; one thread fills and finishes it.
class StagedWrite {
 public:
  StagedWrite() = default;
  StagedWrite(StagedWrite&& other) noexcept;
  StagedWrite& operator=(StagedWrite&& other) noexcept;
  StagedWrite(const StagedWrite&) = delete;
  StagedWrite& operator=(const StagedWrite&) = delete;
  ~StagedWrite();

  // The room for the write's bytes; empty for a write of none and once finished.
  std::span<std::byte> bytes() const { return bytes_; }
  // Hands the write to the queue: the bytes are seen by every command buffer submitted after
  // this call and by none submitted before it. A second finish does nothing.
  std::expected<void, GpuError> finish();

 private:
  friend class Queue;
  void release();

  std::shared_ptr<detail::QueueState> queue_;
  std::shared_ptr<detail::BufferState> target_;
  std::uint64_t offset_ = 0;
  std::size_t chunk_ = 0;
  std::uint64_t at_ = 0;
  std::span<std::byte> bytes_;
};

class Queue {
 public:
  Queue() = default;
  explicit operator bool() const { return state_ != nullptr; }

  // WebGPU's writeBuffer: the bytes are seen by every command buffer submitted after this
  // call and by none submitted before it. Offset and size are multiples of 4.
  std::expected<void, GpuError> write_buffer(const Buffer& buffer, std::uint64_t offset,
                                             std::span<const std::byte> data);
  // The same write, checked the same way now, with `size` bytes of staging memory for the
  // caller to fill before `StagedWrite::finish`.
  std::expected<StagedWrite, GpuError> write_buffer_with(const Buffer& buffer, std::uint64_t offset,
                                                         std::uint64_t size);
  std::expected<void, GpuError> write_texture(const TexelCopyTextureInfo& destination,
                                              std::span<const std::byte> data,
                                              const TexelCopyBufferLayout& layout,
                                              const Extent3d& size);
  std::expected<SubmissionIndex, GpuError> submit(std::span<const CommandBuffer> buffers);
  std::expected<SubmissionIndex, GpuError> submit(const CommandBuffer& buffer) {
    return submit(std::span(&buffer, 1));
  }
  // Runs inside a later poll once everything submitted before this call has finished.
  void on_submitted_work_done(WorkDoneCallback callback);
  // Nanoseconds per timestamp tick.
  float timestamp_period() const;

 private:
  friend struct detail::Access;
  std::shared_ptr<detail::QueueState> state_;
};

enum class PollType : std::uint8_t { Poll, Wait };

struct PollStatus {
  // No submission is still running.
  bool queue_empty = false;
};

using UncapturedErrorCallback = std::function<void(const GpuError&)>;
enum class DeviceLostReason : std::uint8_t { Unknown, Destroyed };
using DeviceLostCallback = std::function<void(DeviceLostReason, std::string_view)>;

class Device {
 public:
  Device() = default;
  explicit operator bool() const { return state_ != nullptr; }
  friend bool operator==(const Device& a, const Device& b) { return a.state_ == b.state_; }

  const std::string& label() const;
  Feature features() const;
  const Limits& limits() const;
  const AdapterInfo& adapter_info() const;
  Queue queue() const;

  std::expected<Buffer, GpuError> create_buffer(const BufferDescriptor& descriptor) const;
  std::expected<Texture, GpuError> create_texture(const TextureDescriptor& descriptor) const;
  std::expected<Sampler, GpuError> create_sampler(const SamplerDescriptor& descriptor) const;
  std::expected<BindGroupLayout, GpuError> create_bind_group_layout(
      const BindGroupLayoutDescriptor& descriptor) const;
  // Bind groups are immutable: the texture array is remade while textures stream in, and
  // the old group is freed once the submissions that used it have finished.
  std::expected<BindGroup, GpuError> create_bind_group(const BindGroupDescriptor& descriptor) const;
  std::expected<PipelineLayout, GpuError> create_pipeline_layout(
      const PipelineLayoutDescriptor& descriptor) const;
  std::expected<ShaderModule, GpuError> create_shader_module(
      const ShaderModuleSpirv& descriptor) const;
  std::expected<ShaderModule, GpuError> create_shader_module(
      const ShaderModuleWgsl& descriptor) const;
  std::expected<RenderPipeline, GpuError> create_render_pipeline(
      const RenderPipelineDescriptor& descriptor) const;
  std::expected<ComputePipeline, GpuError> create_compute_pipeline(
      const ComputePipelineDescriptor& descriptor) const;
  std::expected<QuerySet, GpuError> create_query_set(const QuerySetDescriptor& descriptor) const;
  // Needs the pipeline-cache feature. Data this device cannot use is reported (as a
  // validation error); with `fallback` the result is then an empty cache, otherwise the error.
  std::expected<PipelineCache, GpuError> create_pipeline_cache(
      const PipelineCacheDescriptor& descriptor) const;
  std::expected<Blas, GpuError> create_blas(const BlasDescriptor& descriptor) const;
  std::expected<Tlas, GpuError> create_tlas(const TlasDescriptor& descriptor) const;
  CommandEncoder create_command_encoder(std::string_view label = {}) const;

  // WebGPU's error scopes, one stack per thread: an error is taken by the innermost scope of
  // the calling thread whose filter matches, and only the first error of a scope is kept.
  void push_error_scope(ErrorFilter filter) const;
  // The scope's first error, if any; a validation error when no scope is open.
  std::expected<std::optional<GpuError>, GpuError> pop_error_scope() const;
  // Where errors no scope takes go (the renderer's owner installs it); until then they are
  // logged. May run on any thread.
  void set_uncaptured_error_callback(UncapturedErrorCallback callback) const;
  // Called once when the device is lost for any reason but its destruction. Set once: false
  // when a callback is already set.
  bool set_device_lost_callback(DeviceLostCallback callback) const;
  bool is_lost() const;
  // Marks the device lost as a driver reset would; for tests of what follows a loss.
  void force_loss_for_testing() const;

  // Finishes what the GPU has finished and runs the callbacks that are due. Waiting blocks
  // until every submission so far has finished (on fences, never by idling the device).
  std::expected<PollStatus, GpuError> poll(PollType type = PollType::Poll) const;

 private:
  friend struct detail::Access;
  std::shared_ptr<detail::DeviceState> state_;
};

// --- instance, adapter, surface -----------------------------------------------------------

struct DeviceDescriptor {
  std::string label;
  Feature required_features = Feature::None;
  // The adapter's own limits when not given.
  std::optional<Limits> required_limits;
  ExperimentalFeatures experimental_features = ExperimentalFeatures::Off;
};

class Surface;

class Adapter {
 public:
  Adapter() = default;
  explicit operator bool() const { return state_ != nullptr; }

  const AdapterInfo& info() const;
  Feature features() const;
  const Limits& limits() const;
  // The adapter's own reason it cannot open a device at all ("it lacks
  // VK_KHR_dynamic_rendering"), empty when it can.
  const std::string& unusable_reason() const;
  bool can_present(const Surface& surface) const;
  std::expected<Device, GpuError> request_device(const DeviceDescriptor& descriptor) const;

 private:
  friend struct detail::Access;
  std::shared_ptr<detail::AdapterState> state_;
};

enum class PresentMode : std::uint8_t { Fifo, Immediate, Mailbox };

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;
  std::vector<PresentMode> present_modes;
  TextureUsage usages = TextureUsage::None;
};

struct SurfaceConfiguration {
  TextureFormat format = TextureFormat::Bgra8UnormSrgb;
  TextureUsage usage = TextureUsage::RenderAttachment;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PresentMode present_mode = PresentMode::Fifo;
};

// What an acquire answered, as WebGPU's surface texture statuses.
enum class SurfaceStatus : std::uint8_t {
  Optimal,
  Suboptimal,
  Timeout,
  Outdated,  // configure again with the window's new size
  Lost,      // make the surface again
  Occluded,  // the window shows nothing (minimised, zero size): skip the frame
};
std::string_view surface_status_name(SurfaceStatus status);

struct SurfaceTexture {
  SurfaceStatus status = SurfaceStatus::Lost;
  Texture texture;  // present for Optimal and Suboptimal
};

class Surface {
 public:
  Surface() = default;
  explicit operator bool() const { return state_ != nullptr; }

  SurfaceCapabilities capabilities(const Adapter& adapter) const;
  std::expected<void, GpuError> configure(const Device& device,
                                          const SurfaceConfiguration& configuration) const;
  // The next texture to draw into, waiting at most `timeout_ns` for one.
  std::expected<SurfaceTexture, GpuError> acquire(std::uint64_t timeout_ns) const;
  // Shows the acquired texture once the work submitted before this call has finished.
  std::expected<void, GpuError> present() const;

 private:
  friend struct detail::Access;
  std::shared_ptr<detail::SurfaceState> state_;
};

// The Khronos validation layer (and its synchronisation validation), for tests and debug
// runs.
enum class Validation : std::uint8_t { Off, On, WithSynchronisation };

struct DebugMessage {
  enum class Severity : std::uint8_t { Verbose, Info, Warning, Error };
  // A broken rule, a performance hint, or anything else.
  enum class Type : std::uint8_t { General, Validation, Performance };
  Severity severity = Severity::Info;
  Type type = Type::General;
  std::string id;  // the layer's message name
  std::string text;
};
using DebugMessageHook = std::function<void(const DebugMessage&)>;

struct InstanceDescriptor {
  Validation validation = Validation::Off;
  // Gets the layer's and the driver's warnings and errors; without one they are logged.
  DebugMessageHook debug_message_hook;
  // Surfaces of windows (the platform's window-system extensions).
  bool surfaces = false;
};

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::HighPerformance;
  bool force_fallback_adapter = false;
  Surface compatible_surface;
};

class Instance {
 public:
  Instance() = default;
  explicit operator bool() const { return state_ != nullptr; }

  static std::expected<Instance, GpuError> create(const InstanceDescriptor& descriptor);

  std::vector<Adapter> enumerate_adapters() const;
  // The first usable adapter of the preferred type that can present to the surface, if any.
  std::expected<Adapter, GpuError> request_adapter(const RequestAdapterOptions& options) const;
  // A surface of an SDL window made with SDL_WINDOW_VULKAN; the instance needs surfaces on.
  std::expected<Surface, GpuError> create_surface(SDL_Window* window) const;

 private:
  friend struct detail::Access;
  std::shared_ptr<detail::InstanceState> state_;
};

}  // namespace ostrel::gpu
