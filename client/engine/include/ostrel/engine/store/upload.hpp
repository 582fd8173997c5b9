#pragma once

// What the scene store's once-a-frame upload writes and lays out: the writes themselves, the
// bucket layout that the GPU cull and the indirect draws read, the ground draws, and the
// entries of the two lists sorted on the CPU (see-through parts and faded objects).
//
// GPU formats (little-endian; n buckets, V the visible-list length):
// - "mesh table", 48 bytes per mesh id, free ids included:
//     0  sphere        the chain sphere's centre x, y, z and radius (f32)
//     16 first_bucket  where the mesh's bucket numbers start in "mesh buckets"
//     20 bucket_count  low 24 bits its bucket count, top byte its degrade mode
//     24 lod_next      a mesh id, LOD_NONE or LOD_NOTHING
//     28 lod_switch    f32
//     32 edge          x the mean edge, y z w the mesh's own sphere centre (f32)
// - "mesh buckets": u32 bucket numbers, the meshes' lists one after another in id order, each
//   in layout order; n in all.
// - "bucket table", 8 bytes a bucket: list_base, material; then one closing entry whose
//   list_base is the end of the last run (material 0), so that every run ends where the next
//   entry begins and the cull never counts an instance past its own run.
// - "draw argument template", 20 bytes a bucket, an indexed indirect draw: index_count,
//   instance_count 0, first_index, base_vertex 0, first_instance = list_base.
// - "shadow draw argument template": five copies of it, copy k (1 to 5) with first_instance
//   k × V + list_base (held at 0xFFFFFFFF).
// - "visible list": six lists of V entries of two u32 (the instance, then material | crossfade
//   << 16 | degrade mode << 24), written by the cull: list 0 the eye's, 1 to 5 the sun's four
//   cascades and the shelter map. In every list the bucket runs come first and 16384 entries
//   are kept free after them, where the render core writes the two sorted lists.

#include <ostrel/engine/render/error.hpp>
#include <ostrel/engine/store/draw.hpp>

#include <ostrel/gpu/device.hpp>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrel::engine {

inline constexpr std::size_t kMeshRowBytes = 48;
inline constexpr std::size_t kBucketEntryBytes = 8;
inline constexpr std::size_t kDrawArgsBytes = 20;
inline constexpr std::size_t kShadowCopies = 5;
inline constexpr std::size_t kVisibleLists = 6;
inline constexpr std::size_t kVisibleEntryBytes = 8;
// Entries kept free after the bucket runs of every visible list, and the most entries of the
// sorted see-through list.
inline constexpr std::uint32_t kSortedEntries = 16384;

// One drawable part of a used mesh, with its run of every visible list.
struct Bucket {
  MeshId mesh = 0;
  // The run's first entry within a visible list, and its length (the mesh's reserved count).
  std::uint32_t list_base = 0;
  std::uint32_t count = 0;
  Draw draw;
  friend bool operator==(const Bucket&, const Bucket&) = default;
};

// One ground part of an instance, drawn with the land.
struct GroundDraw {
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  std::uint32_t instance = 0;
  friend bool operator==(const GroundDraw&, const GroundDraw&) = default;
};

// The view a level of detail and the sorted lists are chosen for.
struct View {
  glm::vec3 eye{0.0f};
  // Inside where n·p + d ≥ 0.
  std::span<const glm::vec4> planes;
  // Per cell slot (x0, y0, x1, y1) in clip coordinates; a slot past them is the whole screen.
  std::span<const glm::vec4> cell_rects;
  glm::mat4 view_proj{1.0f};
  float degrade_scale = 1.0f;
};

struct DrawnLevel {
  float distance = 0.0f;
  MeshId level = 0;
  friend bool operator==(const DrawnLevel&, const DrawnLevel&) = default;
};

// A see-through part, its material word carrying the level's degrade mode in its top byte.
struct TranslucentDraw {
  Draw draw;
  std::uint32_t instance = 0;
  float distance = 0.0f;
  friend bool operator==(const TranslucentDraw&, const TranslucentDraw&) = default;
};

// A solid part of a faded instance, its material word as above.
struct FadedDraw {
  std::uint32_t instance = 0;
  Draw draw;
  friend bool operator==(const FadedDraw&, const FadedDraw&) = default;
};

// What a test keeps of one queue write the store made.
struct WriteNote {
  std::string buffer;
  std::uint64_t offset = 0;
  std::vector<std::byte> bytes;
  friend bool operator==(const WriteNote&, const WriteNote&) = default;
};
using WriteLog = std::vector<WriteNote>;

// The queue writes of one store operation, gathered before any is handed to the queue. Each
// write's bytes are put straight into the queue's staging memory, from where the GPU copies
// them; none is seen by a submission before `send`, which hands them over in order. The
// staging memory is the queue's own, reused from frame to frame, so that a frame's writes
// allocate nothing once it has grown to them.
class WriteList {
 public:
  struct Write {
    gpu::Buffer buffer;
    std::uint64_t offset = 0;
    gpu::StagedWrite staged;
    // Why the queue refused the write when it was added, and the caller's bytes kept for the
    // log.
    std::optional<gpu::GpuError> refused;
    std::vector<std::byte> refused_bytes;
  };

  // The queue the writes from here to the next `send` or `clear` are staged in.
  void stage_on(const gpu::Queue& queue) { queue_ = queue; }
  // Room for `size` bytes that go to `buffer` at `offset`, to be filled before the next add.
  // Once the queue has refused a write, the room handed out for every later write of the list
  // is scratch.
  std::byte* add(const gpu::Buffer& buffer, std::uint64_t offset, std::size_t size);
  std::span<const Write> writes() const { return writes_; }
  // Drops every write unsent, and the queue.
  void clear();
  // Hands every write to the queue in order and clears the list; with a log, each write is
  // noted there too. The first refusal of the queue is the answer, and no write after it is
  // handed over.
  std::expected<void, EngineError> send(WriteLog* log);

 private:
  std::byte* scratch(std::size_t size);

  gpu::Queue queue_;
  std::vector<Write> writes_;
  bool refused_ = false;
  std::unique_ptr<std::byte[]> scratch_;
  std::size_t scratch_size_ = 0;
};

}  // namespace ostrel::engine
