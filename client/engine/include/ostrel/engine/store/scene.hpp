#pragma once

// The renderer's GPU store of everything drawn as meshes (not the runtime's scene interface):
// the geometry of every loaded mesh in the shared vertex and index pools with its chain of
// coarser levels, one record per drawn instance in the instance pool, and the tables the GPU
// cull and the indirect draws read, written once a frame by `upload` with exactly what
// changed. Made once with the renderer from `PoolCounts`; only its own operations report a
// full pool or table.
//
// Every GPU write goes through the queue handed in, gathered first as a list of writes staged
// in its memory (upload.hpp); a write log set with `set_write_log` sees each of them.
//
// Threads: the main thread only; no locks.

#include <ostrel/engine/render/error.hpp>
#include <ostrel/engine/render/gpu.hpp>
#include <ostrel/engine/store/asset/mesh.hpp>
#include <ostrel/engine/store/draw.hpp>
#include <ostrel/engine/store/instance.hpp>
#include <ostrel/engine/store/pool.hpp>
#include <ostrel/engine/store/pool_counts.hpp>
#include <ostrel/engine/store/upload.hpp>

#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace ostrel::engine {

// A range of pool elements.
struct ElementRange {
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  friend bool operator==(const ElementRange&, const ElementRange&) = default;
};

// One entry of the mesh table.
struct Mesh {
  std::vector<Draw> parts;
  // Set when the mesh draws another's geometry; a variant never frees the geometry.
  std::optional<MeshId> variant_of;
  ElementRange vertices;
  ElementRange indices;
  // Its own bounding sphere in model units.
  Sphere sphere;
  // The mean length of its triangles' edges in model units (0: nothing to measure).
  float mean_edge = 0.0f;
  // The coarser mesh drawn from `lod_switch` (degrade metres) on.
  MeshId lod_next = LOD_NONE;
  float lod_switch = kNoSwitch;
  // How the mesh turns to the eye: 1 ordinary, 2 to 6 its object's mode (6 `IMPOSTOR`).
  std::uint32_t degrade_mode = 1;
  bool live = false;
  friend bool operator==(const Mesh&, const Mesh&) = default;
};

inline constexpr std::uint32_t IMPOSTOR = 6;

// What a submesh is drawn with.
struct DrawMaterial {
  std::uint32_t material = 0;
  PipelineKind kind = PipelineKind::OneSided;
  friend bool operator==(const DrawMaterial&, const DrawMaterial&) = default;
};

// How each submesh of an added mesh becomes a draw: the one part of adding a mesh that differs
// from caller to caller.
class MeshDraws {
 public:
  // From a list by submesh position; a missing entry, or the kind `NotDrawn`, gives no draw.
  // The list must outlive the add.
  static MeshDraws per_submesh(std::span<const std::optional<DrawMaterial>> materials);
  // No draws: geometry that another part reads directly (ground cover levels).
  static MeshDraws none();
  // Every submesh drawn with the one ground material, as ground.
  static MeshDraws ground(std::uint32_t material);

  std::optional<DrawMaterial> of(std::size_t submesh) const;

 private:
  enum class Form : std::uint8_t { PerSubmesh, None, Ground };
  Form form_ = Form::None;
  std::span<const std::optional<DrawMaterial>> materials_;
  std::uint32_t ground_material_ = 0;
};

// The store's diagnostics, in the frame log's order.
struct SceneCounts {
  std::uint64_t meshes = 0;
  std::uint64_t instances = 0;
  std::uint64_t buckets = 0;
  // For every live instance, the sum over its own mesh's parts of index count / 3.
  std::uint64_t triangles = 0;
  std::uint64_t vertices = 0;
  std::uint64_t indices = 0;
  // The visible-list entries the current layout reserves.
  std::uint64_t reserved = 0;
  friend bool operator==(const SceneCounts&, const SceneCounts&) = default;
};

// The nine plain buffers of the store.
struct SceneBuffers {
  gpu::Buffer cell_rects;
  gpu::Buffer mesh_table;
  gpu::Buffer mesh_buckets;
  gpu::Buffer bucket_table;
  gpu::Buffer draw_args;
  gpu::Buffer draw_args_template;
  gpu::Buffer visible;
  gpu::Buffer shadow_draw_args;
  gpu::Buffer shadow_draw_args_template;
};

namespace scene {

// The mean length of the whole triangles' edges (each in single precision, summed in double),
// skipping triangles with an index past the vertices; 0 with nothing to measure.
float mean_edge(const MeshData& mesh);

}  // namespace scene

class Scene {
 public:
  // The six pools and nine buffers. Fails with "more dynamic instances than instances" (equal
  // counts leave no static slots), with a pool's own refusal, or with "the {label} buffer of
  // {bytes} bytes is over the device's largest buffer".
  static std::expected<Scene, EngineError> create(const Gpu& gpu, const PoolCounts& counts);

  // --- meshes --------------------------------------------------------------------------------

  // Stores the mesh's geometry in the pools (indices made absolute, so every draw has base
  // vertex 0) and answers its id: a freed id first, the most recently freed; otherwise the next
  // one. Fails with the full "mesh table" (1 more wanted), or the vertex or index pool's full
  // error with its element count; nothing stays allocated then.
  std::expected<MeshId, EngineError> add_mesh(gpu::Queue& queue, const MeshData& data,
                                              const MeshDraws& draws);
  // A new mesh that draws a live base's geometry (its source's, when the base is itself a
  // variant) with other materials. Fails with the full "mesh table", or with "the base mesh
  // {} of a variant is not live"; no id is used up then.
  std::expected<MeshId, EngineError> add_mesh_variant(
      MeshId base, std::span<const SubMesh> submeshes,
      std::span<const std::optional<DrawMaterial>> materials);
  // Frees a live mesh: its geometry unless it is a variant (which must go no later than its
  // source), its pin, and its id for reuse. Anything else does nothing.
  void free_mesh(MeshId id);

  // The loader's changes to a mesh it links into a chain. A degrade mode of 1 becomes `mode`
  // (a relayout follows when the mesh has reserved entries). A mesh whose `lod_next` is still
  // LOD_NONE gets a coarser level (never itself): the instances are counted in again when it
  // has uses, and the buckets laid out again.
  void raise_degrade_mode(MeshId id, std::uint32_t mode);
  void link_level(MeshId id, MeshId next, float switch_distance);
  // The next upload lays the buckets out again.
  void want_relayout() { relayout_ = true; }

  // The id and its coarser levels, at most 9, stopping at a repeat.
  std::vector<MeshId> lod_chain(MeshId id) const;
  // One sphere around the spheres of the whole chain; (0, 0, 0) and 0 outside the table.
  Sphere chain_sphere(MeshId id) const;
  // The distance and level of detail an instance is drawn at in the view, the processor's twin
  // of the cull's choice; nothing when it is culled, past its last level, or not there.
  std::optional<DrawnLevel> drawn_level(std::uint32_t instance, const View& view) const;

  // Meshes eviction must keep.
  void pin(MeshId id) { pinned_.insert(id); }
  void unpin(MeshId id) { pinned_.erase(id); }
  const std::set<MeshId>& pinned() const { return pinned_; }

  std::span<const Mesh> meshes() const { return meshes_; }
  // Per mesh: live instances whose chain holds it, and the entries its buckets were laid out
  // for.
  std::span<const std::uint32_t> uses() const { return uses_; }
  std::span<const std::uint32_t> reserved() const { return reserved_; }

  // --- instances -----------------------------------------------------------------------------

  // A static slot (a freed one first), or the full "instance pool" (1 more wanted).
  std::expected<std::uint32_t, EngineError> add_instance(const Instance& instance);
  // A dynamic slot (a freed one first), or the full "dynamic instances" (1 more wanted).
  std::expected<std::uint32_t, EngineError> add_dynamic(const Instance& instance);
  // A new current transform when its x, y or z differ; last frame's stays for motion.
  void set_transform(std::uint32_t index, const Transform& transform);
  void remove_instance(std::uint32_t index);
  void set_cell(std::uint32_t index, std::uint32_t cell);
  void set_sway(std::uint32_t index, std::uint32_t sway);
  // After the frame is drawn: last frame's transform becomes the current one for everything
  // that moved.
  void settle();
  // The occupied slot's instance, or none.
  const Instance* instance(std::uint32_t index) const;

  // Room volumes and cut lists, placed in their pools and written in one write: the first
  // element's index (0 when it does not fit in 32 bits), or the pool's full error.
  std::expected<std::uint32_t, EngineError> add_cut_volume(gpu::Queue& queue,
                                                           std::span<const glm::vec4> volumes);
  std::expected<std::uint32_t, EngineError> add_cut_list(gpu::Queue& queue,
                                                         std::span<const std::uint32_t> list);
  // This frame's cell rectangles from slot 0, as many as the buffer holds.
  std::expected<void, EngineError> write_cell_rects(gpu::Queue& queue,
                                                    std::span<const glm::vec4> rects);

  SceneCounts counts() const;

  // --- the frame's upload and sorted lists ---------------------------------------------------

  // Writes every changed instance record, counts the instances in again when asked, rebuilds
  // the ground draws when they changed, and lays out the buckets when use outgrew them. A
  // layout that does not fit ("bucket", "visible list") fails the upload that asked for it;
  // the store keeps its last layout, writes the mesh table with no buckets for the meshes that
  // layout lacks, and tries again at every later upload, which succeeds with the kept layout
  // until one fits.
  std::expected<void, EngineError> upload(gpu::Queue& queue);
  // See-through parts of the drawn instances, farthest first, at most 16384.
  std::vector<TranslucentDraw> sorted_translucent(const View& view) const;
  // Solid parts of the drawn faded instances, those sharing geometry together, at most `most`.
  std::vector<FadedDraw> sorted_faded(const View& view, std::size_t most) const;
  // Every instance gone; meshes, their pools, reserved counts and pins stay.
  void clear_world();

  // --- what the render core reads ------------------------------------------------------------

  std::span<const Bucket> buckets() const { return buckets_; }
  std::span<const GroundDraw> ground_draws() const { return ground_draws_; }
  // Static and dynamic slots in use (occupied or freed), and the first dynamic slot.
  std::uint32_t static_slots() const { return static_cast<std::uint32_t>(statics_.size()); }
  std::uint32_t dynamic_slots() const { return static_cast<std::uint32_t>(dynamics_.size()); }
  std::uint32_t dynamic_base() const { return static_capacity_; }
  const PoolCounts& pool_counts() const { return counts_; }
  std::uint64_t live_instances() const { return live_; }
  std::uint64_t static_generation() const { return static_generation_; }
  std::uint64_t layout_generation() const { return layout_generation_; }
  // Whether the next upload lays out the buckets (asked for, or a layout that did not fit).
  bool relayout_pending() const { return relayout_ || layout_retry_; }

  const Pool& vertex_pool() const { return vertex_pool_; }
  const Pool& index_pool() const { return index_pool_; }
  const Pool& instance_pool() const { return instance_pool_; }
  const SceneBuffers& buffers() const { return buffers_; }
  // Ground placement and the streamer allocate and free these directly.
  Pool& terrain_cells() { return terrain_cells_; }
  Pool& cut_volumes() { return cut_volumes_; }
  Pool& cut_lists() { return cut_lists_; }
  const Pool& terrain_cells() const { return terrain_cells_; }
  const Pool& cut_volumes() const { return cut_volumes_; }
  const Pool& cut_lists() const { return cut_lists_; }
  std::uint64_t terrain_cells_in_use() const { return terrain_cells_in_use_; }
  void set_terrain_cells_in_use(std::uint64_t count) { terrain_cells_in_use_ = count; }

  // Every write the store hands to the queue is also noted in the log while one is set.
  void set_write_log(WriteLog* log) { log_ = log; }

 private:
  // A chain as `lod_chain` gives it, without allocating.
  struct Chain {
    std::array<MeshId, 9> ids{};
    std::size_t size = 0;
    std::span<const MeshId> members() const { return {ids.data(), size}; }
  };
  // A mesh's place in the bucket layout the GPU holds.
  struct LaidOut {
    std::uint32_t first_bucket = 0;
    std::uint32_t bucket_count = 0;
  };

  Scene() = default;

  bool in_table(MeshId id) const { return id < meshes_.size(); }
  Chain chain(MeshId id) const;
  std::expected<MeshId, EngineError> next_id() const;
  void put_mesh(MeshId id, Mesh record);
  std::vector<Draw> parts_of(std::uint64_t index_start, std::span<const SubMesh> submeshes,
                             const MeshDraws& draws) const;

  std::optional<Instance>* slot(std::uint32_t index);
  const std::optional<Instance>* slot(std::uint32_t index) const;
  void mark_dirty(std::uint32_t index);
  void count_in(std::uint32_t index, MeshId mesh);
  void set_faded(std::uint32_t index, std::uint32_t cell);

  void write_static_runs();
  void write_records(std::uint32_t first, std::span<const std::optional<Instance>> slots,
                     std::uint64_t from, std::uint64_t to);
  void recount();
  void rebuild_ground_draws();
  std::expected<void, EngineError> relayout();
  void write_mesh_table(std::span<const LaidOut> rows);
  std::expected<void, EngineError> send();
  // `count` elements of `bytes` placed in the pool and written in one write: the first
  // element's index, or the pool's full error; nothing stays taken when the write fails.
  std::expected<std::uint32_t, EngineError> place_in(Pool& pool, gpu::Queue& queue,
                                                     std::span<const std::byte> bytes,
                                                     std::uint64_t count);

  // The six pools.
  Pool vertex_pool_;
  Pool index_pool_;
  Pool instance_pool_;
  Pool terrain_cells_;
  Pool cut_volumes_;
  Pool cut_lists_;

  std::vector<Mesh> meshes_;
  std::vector<MeshId> free_ids_;
  std::vector<std::uint32_t> uses_;
  std::vector<std::uint32_t> reserved_;

  // Instances: S static slots from 0, then D dynamic ones.
  std::uint32_t static_capacity_ = 0;
  std::vector<std::optional<Instance>> statics_;
  std::vector<std::uint32_t> free_statics_;
  std::vector<std::optional<Instance>> dynamics_;
  std::vector<std::uint32_t> free_dynamics_;
  std::uint64_t live_ = 0;
  std::uint64_t static_generation_ = 0;
  std::set<std::uint32_t> see_through_;
  std::set<std::uint32_t> faded_;
  std::set<std::uint32_t> ground_;
  bool ground_stale_ = false;
  // The dirty static slots below the uploaded count, a bit each, and the span of words that
  // holds them: the upload walks them in order, with nothing to sort.
  std::vector<std::uint64_t> dirty_statics_;
  std::size_t dirty_words_begin_ = 0;
  std::size_t dirty_words_end_ = 0;
  std::uint64_t uploaded_statics_ = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> dirty_dynamics_;
  std::vector<std::uint32_t> moved_;
  std::uint64_t terrain_cells_in_use_ = 0;

  // The bucket layout.
  std::vector<Bucket> buckets_;
  std::vector<LaidOut> laid_out_;
  std::vector<GroundDraw> ground_draws_;
  bool recount_ = false;
  bool relayout_ = true;
  // The last layout asked for did not fit: every upload tries again until one does.
  bool layout_retry_ = false;

  SceneBuffers buffers_;
  PoolCounts counts_;
  std::uint64_t layout_generation_ = 0;
  std::set<MeshId> pinned_;

  WriteList writes_;
  WriteLog* log_ = nullptr;
};

}  // namespace ostrel::engine
