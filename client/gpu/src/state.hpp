#pragma once

// The state behind the handles. Ownership runs one way, so that nothing keeps itself alive:
// the queue holds the submissions in flight, a submission holds every object its command
// buffers used, and every object holds the device core it was made on. The core holds the
// queue only weakly; the queue's end waits for the GPU and so releases what is in flight.

#include <ostrel/gpu/device.hpp>

#include "spirv.hpp"

#include <ostrel/primitives/try.hpp>

#include <vulkan/vulkan.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::gpu::detail {

// "vkCreateBuffer answered VK_ERROR_OUT_OF_DEVICE_MEMORY" and the like.
std::string_view result_name(VkResult result);

struct InstanceState {
  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  DebugMessageHook hook;
  bool surfaces = false;
  bool debug_utils = false;
  ~InstanceState();
};

struct AdapterState {
  std::shared_ptr<InstanceState> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  AdapterInfo info;
  Feature features = Feature::None;
  Limits limits;
  std::string unusable;
  std::uint32_t queue_family = 0;
  std::vector<std::string> extensions;
  VkPhysicalDeviceProperties properties{};
  VkPhysicalDeviceMemoryProperties memory{};
  bool has_extension(std::string_view name) const;
};

// Extension entry points, read once when the device opens.
struct Dispatch {
  PFN_vkCmdBeginRenderingKHR begin_rendering = nullptr;
  PFN_vkCmdEndRenderingKHR end_rendering = nullptr;
  PFN_vkCmdPipelineBarrier2KHR pipeline_barrier2 = nullptr;
  PFN_vkCmdWriteTimestamp2KHR write_timestamp2 = nullptr;
  PFN_vkCreateAccelerationStructureKHR create_acceleration_structure = nullptr;
  PFN_vkDestroyAccelerationStructureKHR destroy_acceleration_structure = nullptr;
  PFN_vkGetAccelerationStructureBuildSizesKHR acceleration_structure_build_sizes = nullptr;
  PFN_vkCmdBuildAccelerationStructuresKHR build_acceleration_structures = nullptr;
  PFN_vkGetAccelerationStructureDeviceAddressKHR acceleration_structure_address = nullptr;
  PFN_vkSetDebugUtilsObjectNameEXT set_object_name = nullptr;
  PFN_vkCmdBeginDebugUtilsLabelEXT begin_label = nullptr;
  PFN_vkCmdEndDebugUtilsLabelEXT end_label = nullptr;
  PFN_vkCreateSwapchainKHR create_swapchain = nullptr;
  PFN_vkDestroySwapchainKHR destroy_swapchain = nullptr;
  PFN_vkGetSwapchainImagesKHR swapchain_images = nullptr;
  PFN_vkAcquireNextImageKHR acquire_next_image = nullptr;
  PFN_vkQueuePresentKHR queue_present = nullptr;
};

// The command pool of one recording thread. Only that thread allocates, records and frees;
// command buffers that finished elsewhere wait in `finished` until it next allocates.
struct CommandPool {
  VkCommandPool pool = VK_NULL_HANDLE;
  std::mutex mutex;
  std::vector<VkCommandBuffer> finished;
};

struct QueueState;

struct Core {
  std::shared_ptr<AdapterState> adapter;
  VkDevice device = VK_NULL_HANDLE;
  Dispatch fn;
  std::string label;
  Feature features = Feature::None;
  Limits limits;
  bool swapchain = false;
  std::uint64_t scratch_alignment = 256;
  std::weak_ptr<QueueState> queue;

  // Errors: the scopes of each thread, the callbacks, the loss.
  struct Scope {
    ErrorFilter filter;
    std::optional<GpuError> error;
  };
  std::mutex errors_mutex;
  std::map<std::thread::id, std::vector<Scope>> scopes;
  UncapturedErrorCallback uncaptured;
  DeviceLostCallback lost_callback;
  bool lost_callback_set = false;
  std::atomic<bool> lost{false};
  std::atomic<bool> lost_reported{false};
  std::string lost_detail;

  std::mutex pools_mutex;
  std::map<std::thread::id, std::unique_ptr<CommandPool>> pools;

  ~Core();

  // Hands the error to the calling thread's scopes or the uncaptured callback, and returns it.
  GpuError report(GpuError error);
  std::unexpected<GpuError> fail(GpuError error) {
    return std::unexpected(report(std::move(error)));
  }
  std::unexpected<GpuError> invalid(std::string detail) {
    return fail(validation_error(std::move(detail)));
  }
  // A failed Vulkan call as an error (and a lost device marked lost).
  GpuError vulkan_error(std::string_view call, VkResult result);
  std::expected<void, GpuError> check(std::string_view call, VkResult result);
  std::expected<void, GpuError> alive() const;
  void mark_lost(std::string detail);

  std::optional<std::uint32_t> memory_type(std::uint32_t bits, VkMemoryPropertyFlags wanted) const;
  std::expected<VkDeviceMemory, GpuError> allocate(const VkMemoryRequirements& requirements,
                                                   VkMemoryPropertyFlags wanted,
                                                   VkMemoryPropertyFlags fallback,
                                                   bool device_address);
  void name(VkObjectType type, std::uint64_t handle, const std::string& label) const;

  // The calling thread's pool and a new primary command buffer from it.
  std::expected<std::pair<CommandPool*, VkCommandBuffer>, GpuError> command_buffer();

  std::shared_ptr<QueueState> queue_state() const { return queue.lock(); }
};

// Keeps an object alive while commands that use it may run.
using Ref = std::shared_ptr<const void>;

struct BufferState {
  std::shared_ptr<Core> core;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::string label;
  std::uint64_t size = 0;
  BufferUsage usage = BufferUsage::None;
  std::uint64_t address = 0;
  std::byte* host = nullptr;  // persistently mapped host-visible memory, or null

  enum class MapState : std::uint8_t { Unmapped, Pending, Mapped };
  std::mutex map_mutex;
  MapState map_state = MapState::Unmapped;
  MapMode map_mode = MapMode::Read;
  std::uint64_t map_offset = 0;
  std::uint64_t map_size = 0;
  ~BufferState();
};

struct TextureState {
  std::shared_ptr<Core> core;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;  // null for a surface's image
  std::string label;
  Extent3d size;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureUsage usage = TextureUsage::None;
  TextureDimension dimension = TextureDimension::D2;
  std::uint32_t mips = 1;
  std::uint32_t samples = 1;
  bool surface = false;
  ~TextureState();
};

struct TextureViewState {
  // What binding a view reads comes first, within one cache line: a texture array's bind group
  // reads it for thousands of views at once.
  std::shared_ptr<TextureState> texture;
  VkImageView view = VK_NULL_HANDLE;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureViewDimension dimension = TextureViewDimension::D2;
  std::uint32_t base_mip = 0;
  std::uint32_t mip_count = 1;
  std::uint32_t base_layer = 0;
  std::uint32_t layer_count = 1;
  std::string label;
  ~TextureViewState();
};

struct SamplerState {
  std::shared_ptr<Core> core;
  VkSampler sampler = VK_NULL_HANDLE;
  std::string label;
  bool compare = false;
  ~SamplerState();
};

struct BindGroupLayoutState {
  std::shared_ptr<Core> core;
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;  // by binding
  bool update_after_bind = false;

  // Sets come from pools of this layout's own; a pool holds `sets_per_pool` live sets (at
  // least three for the texture array, which is remade while older ones are in flight).
  std::mutex pool_mutex;
  std::vector<VkDescriptorPool> pools;
  // Sets of groups that are gone, kept for the next group instead of being freed: a large
  // set's memory is made again (and cleared) by every allocation. Every binding of a new group
  // is written again; an array's elements it leaves unbound may still name older views, which
  // a partially bound array never reads.
  struct SpareSet {
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    // A large set's references, kept with it: the layout's next group mostly binds the same
    // views again and then takes them over without counting each one up and down. A small
    // set keeps none, so that nothing it bound outlives its group.
    std::vector<Ref> refs;
  };
  std::vector<SpareSet> spare_sets;
  std::uint32_t sets_per_pool = 1;
  bool large = false;                            // a set of kLargeSet descriptors or more
  std::vector<VkDescriptorPoolSize> pool_sizes;  // for one set
  ~BindGroupLayoutState();

  const BindGroupLayoutEntry* entry(std::uint32_t binding) const;
};

struct BufferRange {
  std::shared_ptr<BufferState> buffer;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

struct BindGroupState {
  std::shared_ptr<BindGroupLayoutState> layout;
  VkDescriptorSet set = VK_NULL_HANDLE;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  std::string label;
  std::vector<Ref> refs;
  ~BindGroupState();
};

struct PipelineLayoutState {
  std::shared_ptr<Core> core;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  std::string label;
  std::vector<std::shared_ptr<BindGroupLayoutState>> groups;
  ~PipelineLayoutState();
};

struct ShaderModuleState {
  std::shared_ptr<Core> core;
  // One Vulkan module for SPIR-V words; one an entry point for a WGSL text, whose entry points
  // compile one by one.
  struct Part {
    VkShaderModule module = VK_NULL_HANDLE;
    SpirvReflection reflection;
  };
  std::vector<Part> parts;
  std::string label;
  // A WGSL text's overrides: a pipeline may set one that its entry point does not read, which
  // that entry point's SPIR-V then does not declare.
  std::vector<SpirvConstant> overrides;

  // The part that holds the entry point, or none.
  const Part* part(std::string_view entry_point, SpirvStage stage) const;
  ~ShaderModuleState();
};

struct RenderPipelineState {
  std::shared_ptr<Core> core;
  VkPipeline pipeline = VK_NULL_HANDLE;
  std::string label;
  std::shared_ptr<PipelineLayoutState> layout;
  std::vector<std::optional<TextureFormat>> color_formats;
  std::optional<TextureFormat> depth_format;
  bool depth_write = false;
  std::uint32_t vertex_buffers = 0;
  ~RenderPipelineState();
};

struct ComputePipelineState {
  std::shared_ptr<Core> core;
  VkPipeline pipeline = VK_NULL_HANDLE;
  std::string label;
  std::shared_ptr<PipelineLayoutState> layout;
  ~ComputePipelineState();
};

struct QuerySetState {
  std::shared_ptr<Core> core;
  VkQueryPool pool = VK_NULL_HANDLE;
  std::string label;
  QueryType type = QueryType::Timestamp;
  std::uint32_t count = 0;
  // Which queries a recorded pass has written: resolving a query never written would wait
  // for it forever, so those resolve to zero instead.
  std::mutex written_mutex;
  std::vector<bool> written;
  ~QuerySetState();
};

struct PipelineCacheState {
  std::shared_ptr<Core> core;
  VkPipelineCache cache = VK_NULL_HANDLE;
  std::string label;
  ~PipelineCacheState();
};

struct AccelerationStructure {
  std::shared_ptr<Core> core;
  VkAccelerationStructureKHR structure = VK_NULL_HANDLE;
  std::shared_ptr<BufferState> storage;
  std::string label;
  AccelerationStructureFlags flags = AccelerationStructureFlags::None;
  std::uint64_t address = 0;
  std::uint64_t build_scratch = 0;
  std::uint64_t update_scratch = 0;
  std::atomic<bool> built{false};
  ~AccelerationStructure();
};

struct BlasState : AccelerationStructure {
  std::vector<BlasGeometrySize> geometries;
};

struct TlasState : AccelerationStructure {
  std::uint32_t max_instances = 0;
  // The bottom levels of the last build.
  std::mutex instances_mutex;
  std::vector<std::shared_ptr<BlasState>> instanced;
};

struct CommandBufferState {
  std::shared_ptr<Core> core;
  CommandPool* pool = nullptr;
  VkCommandBuffer buffer = VK_NULL_HANDLE;
  std::string label;
  std::vector<Ref> refs;
  std::atomic<bool> submitted{false};
  ~CommandBufferState();
};

struct EncoderState {
  std::shared_ptr<Core> core;
  CommandPool* pool = nullptr;
  VkCommandBuffer buffer = VK_NULL_HANDLE;
  std::string label;
  std::vector<Ref> refs;
  std::optional<GpuError> error;
  bool pass_open = false;
  bool finished = false;
  // A global memory barrier is due before the next command outside a render pass.
  bool barrier_due = true;
  ~EncoderState();

  void fail(GpuError error);
  void invalid(std::string detail) { fail(validation_error(std::move(detail))); }
  // The barrier, when one is due.
  void barrier();
  void keep(Ref ref) { refs.push_back(std::move(ref)); }
};

// Records a global memory barrier: everything before it is finished and visible to
// everything after it.
void global_barrier(const Core& core, VkCommandBuffer buffer);

// One image's move from one layout to another, with the work it waits for and the work that
// waits for it.
struct LayoutChange {
  VkImage image = VK_NULL_HANDLE;
  VkImageSubresourceRange range{};
  VkImageLayout from = VK_IMAGE_LAYOUT_UNDEFINED;
  VkImageLayout to = VK_IMAGE_LAYOUT_GENERAL;
  VkPipelineStageFlags2KHR src_stages = VK_PIPELINE_STAGE_2_NONE_KHR;
  VkAccessFlags2KHR src_access = 0;
  VkPipelineStageFlags2KHR dst_stages = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT_KHR;
  VkAccessFlags2KHR dst_access = 0;
};

// Records the layout change as an image barrier of its own.
void image_barrier(const Core& core, VkCommandBuffer buffer, const LayoutChange& change);

struct StagingChunk {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::byte* host = nullptr;
  std::uint64_t size = 0;
  std::uint64_t used = 0;
  // The last submission that reads from it.
  std::uint64_t busy_until = 0;
  // Staged writes in it that are not yet finished or dropped: while there are any, its room
  // is not reused.
  std::uint32_t open = 0;

  bool free_after(std::uint64_t completed) const { return busy_until <= completed && open == 0; }
};

struct SurfaceState;

struct QueueState {
  std::shared_ptr<Core> core;
  std::mutex mutex;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t family = 0;
  float timestamp_period = 1.0f;

  std::uint64_t next_serial = 1;
  std::uint64_t completed_serial = 0;

  struct InFlight {
    std::uint64_t serial = 0;
    VkFence fence = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<CommandBufferState>> buffers;
    std::vector<VkCommandBuffer> own_buffers;
    std::vector<Ref> refs;
    std::vector<VkSemaphore> semaphores;
  };
  std::deque<InFlight> in_flight;
  std::vector<VkFence> free_fences;
  std::vector<VkSemaphore> free_semaphores;

  // The commands of queue writes and texture set-up, submitted ahead of the next submission.
  VkCommandPool own_pool = VK_NULL_HANDLE;
  std::vector<VkCommandBuffer> free_own_buffers;
  VkCommandBuffer pending = VK_NULL_HANDLE;
  std::vector<Ref> pending_refs;

  std::vector<StagingChunk> staging;
  std::size_t staging_current = 0;

  // Surfaces whose acquired image the next submission waits for.
  struct Acquired {
    VkSemaphore semaphore = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
  };
  std::vector<Acquired> acquired;

  struct WorkDone {
    std::uint64_t serial = 0;
    WorkDoneCallback callback;
  };
  std::vector<WorkDone> work_done;
  struct MapRequest {
    std::shared_ptr<BufferState> buffer;
    std::uint64_t serial = 0;
    MapCallback callback;
  };
  std::vector<MapRequest> maps;

  ~QueueState();

  // Everything below with the mutex held.
  std::expected<VkCommandBuffer, GpuError> pending_buffer();
  // Room for `size` bytes in a staging chunk: the chunk's index and the offset in it.
  std::expected<std::pair<std::size_t, std::uint64_t>, GpuError> reserve(std::uint64_t size,
                                                                         std::uint64_t alignment);
  std::expected<std::pair<VkBuffer, std::uint64_t>, GpuError> stage(std::span<const std::byte> data,
                                                                    std::uint64_t alignment);
  std::expected<VkFence, GpuError> fence();
  std::expected<VkSemaphore, GpuError> semaphore();
  // Submits the pending commands (if any) and `buffers` with one fence.
  std::expected<std::uint64_t, GpuError> submit_locked(
      std::vector<std::shared_ptr<CommandBufferState>> buffers, std::vector<VkSemaphore> signal);
  // Moves finished submissions out; what they held is released by the caller, unlocked.
  std::expected<void, GpuError> retire(std::vector<InFlight>& done, bool wait_all);
  std::uint64_t last_submitted() const { return next_serial - 1; }
};

struct DeviceState {
  std::shared_ptr<Core> core;
  std::shared_ptr<QueueState> queue;
};

struct SurfaceState {
  std::shared_ptr<InstanceState> instance;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  SDL_Window* window = nullptr;

  std::mutex mutex;
  std::shared_ptr<Core> core;
  std::shared_ptr<QueueState> queue;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  SurfaceConfiguration configuration;
  std::vector<std::shared_ptr<TextureState>> images;
  std::vector<VkSemaphore> present_semaphores;  // one per image
  std::optional<std::uint32_t> acquired;
  bool outdated = false;
  ~SurfaceState();
  void drop_swapchain();
};

// Conversions.
VkFormat vk_format(TextureFormat format);
std::optional<TextureFormat> from_vk_format(VkFormat format);
VkCompareOp vk_compare(CompareFunction function);
VkFormat vk_vertex_format(VertexFormat format);
VkImageAspectFlags aspect_of(TextureFormat format);
VkBufferUsageFlags vk_buffer_usage(BufferUsage usage, bool ray_queries);
VkImageUsageFlags vk_image_usage(TextureUsage usage, TextureFormat format);

// Feature and limit reading of a physical device.
void describe_adapter(AdapterState& adapter);

// The WebGPU checks that Vulkan does not make; on in builds with assertions.
#ifdef NDEBUG
inline constexpr bool kWebGpuChecks = false;
#else
inline constexpr bool kWebGpuChecks = true;
#endif

}  // namespace ostrel::gpu::detail
