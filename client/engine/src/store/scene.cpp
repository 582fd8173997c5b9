#include <ostrel/engine/store/scene.hpp>

#include <ostrel/engine/render/frame_work.hpp>

#include <ostrel/primitives/try.hpp>

#include "bytes.hpp"

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_access.hpp>

#include <algorithm>
#include <cmath>

namespace ostrel::engine {

namespace {

using gpu::BufferUsage;

// The four index bytes and the vertex record.
constexpr std::uint64_t kIndexBytes = 4;

// Where a model-space point of an instance lies: x axis · x + y axis · y + z axis · z +
// translation, in that order (the cull's order).
glm::vec3 apply(const Transform& t, const glm::vec3& p) {
  return t[0] * p.x + t[1] * p.y + t[2] * p.z + t[3];
}

float length_of(const glm::vec3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float dot3(const glm::vec3& a, const glm::vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The larger, a not-a-number on either side ignored.
float max_of(float a, float b) {
  if (std::isnan(a)) {
    return b;
  }
  if (std::isnan(b)) {
    return a;
  }
  return std::max(a, b);
}

}  // namespace

// --- mesh draws -------------------------------------------------------------------------------

MeshDraws MeshDraws::per_submesh(std::span<const std::optional<DrawMaterial>> materials) {
  MeshDraws draws;
  draws.form_ = Form::PerSubmesh;
  draws.materials_ = materials;
  return draws;
}

MeshDraws MeshDraws::none() {
  return {};
}

MeshDraws MeshDraws::ground(std::uint32_t material) {
  MeshDraws draws;
  draws.form_ = Form::Ground;
  draws.ground_material_ = material;
  return draws;
}

std::optional<DrawMaterial> MeshDraws::of(std::size_t submesh) const {
  switch (form_) {
    case Form::PerSubmesh:
      if (submesh < materials_.size() && materials_[submesh] &&
          materials_[submesh]->kind != PipelineKind::NotDrawn) {
        return materials_[submesh];
      }
      return std::nullopt;
    case Form::None:
      return std::nullopt;
    case Form::Ground:
      return DrawMaterial{ground_material_, PipelineKind::Ground};
  }
  return std::nullopt;
}

float scene::mean_edge(const MeshData& mesh) {
  if (mesh.indices.size() < 3) {
    return 0.0f;
  }
  double sum = 0.0;
  std::uint64_t edges = 0;
  const std::size_t vertices = mesh.vertices.size();
  for (std::size_t t = 0; t + 3 <= mesh.indices.size(); t += 3) {
    const std::uint32_t a = mesh.indices[t];
    const std::uint32_t b = mesh.indices[t + 1];
    const std::uint32_t c = mesh.indices[t + 2];
    if (a >= vertices || b >= vertices || c >= vertices) {
      continue;
    }
    const glm::vec3& pa = mesh.vertices[a].position;
    const glm::vec3& pb = mesh.vertices[b].position;
    const glm::vec3& pc = mesh.vertices[c].position;
    sum += length_of(pb - pa);
    sum += length_of(pc - pb);
    sum += length_of(pa - pc);
    edges += 3;
  }
  return edges == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(edges));
}

// --- construction -----------------------------------------------------------------------------

std::expected<Scene, EngineError> Scene::create(const Gpu& gpu, const PoolCounts& counts) {
  if (counts.dynamic_instances > counts.instances) {
    return std::unexpected(EngineError::device("more dynamic instances than instances"));
  }
  Scene scene;
  scene.counts_ = counts;
  const std::uint64_t statics = counts.instances - counts.dynamic_instances;
  scene.static_capacity_ = statics > 0xFFFFFFFF ? 0 : static_cast<std::uint32_t>(statics);

  // With ray queries the acceleration structures are built straight from the geometry pools;
  // the GPU layer makes every storage, vertex and index buffer a build input then, and storage
  // lets the ray shaders read the triangles they hit.
  const BufferUsage rays =
      gpu.has(gpu::Feature::RayQuery) ? BufferUsage::Storage : BufferUsage::None;
  scene.vertex_pool_ = OSTREL_TRY(
      Pool::create(gpu, "vertex pool", kVertexStride, counts.vertices, BufferUsage::Vertex | rays));
  scene.index_pool_ = OSTREL_TRY(
      Pool::create(gpu, "index pool", kIndexBytes, counts.indices, BufferUsage::Index | rays));
  scene.instance_pool_ = OSTREL_TRY(
      Pool::create(gpu, "instance pool", kInstanceBytes, counts.instances, BufferUsage::Storage));
  scene.terrain_cells_ = OSTREL_TRY(
      Pool::create(gpu, "terrain cells", 112, counts.terrain_cells, BufferUsage::Storage));
  scene.cut_volumes_ =
      OSTREL_TRY(Pool::create(gpu, "cut volumes", 16, counts.cut_volumes, BufferUsage::Storage));
  scene.cut_lists_ =
      OSTREL_TRY(Pool::create(gpu, "cut lists", 4, counts.cut_lists, BufferUsage::Storage));

  const auto buffer = [&](std::string_view label, std::uint64_t element, std::uint64_t count,
                          BufferUsage usage) -> std::expected<gpu::Buffer, EngineError> {
    const unsigned __int128 bytes = static_cast<unsigned __int128>(element) * count;
    if (bytes > gpu.limits.max_buffer_size) {
      return std::unexpected(EngineError::device(fmt::format(
          "the {} buffer of {} bytes is over the device's largest buffer", label, bytes)));
    }
    return device_result(
        label, gpu.device.create_buffer(
                   {std::string(label), static_cast<std::uint64_t>(bytes), usage, false}));
  };
  const BufferUsage table = BufferUsage::Storage | BufferUsage::CopyDst;
  const BufferUsage args = table | BufferUsage::Indirect;
  const BufferUsage templates = BufferUsage::CopySrc | BufferUsage::CopyDst;
  SceneBuffers& b = scene.buffers_;
  b.cell_rects = OSTREL_TRY(buffer("cell rectangles", 16, counts.cell_rectangles, table));
  b.mesh_table = OSTREL_TRY(buffer("mesh table", kMeshRowBytes, counts.mesh_entries, table));
  b.mesh_buckets = OSTREL_TRY(buffer("mesh buckets", 4, counts.buckets, table));
  // One entry more than the buckets: the closing entry after the last run.
  b.bucket_table = OSTREL_TRY(buffer("bucket table", kBucketEntryBytes, counts.buckets + 1, table));
  b.draw_args = OSTREL_TRY(buffer("draw arguments", kDrawArgsBytes, counts.buckets, args));
  b.draw_args_template =
      OSTREL_TRY(buffer("draw argument template", kDrawArgsBytes, counts.buckets, templates));
  b.visible = OSTREL_TRY(
      buffer("visible list", kVisibleLists * kVisibleEntryBytes, counts.visible_entries, table));
  b.shadow_draw_args = OSTREL_TRY(
      buffer("shadow draw arguments", kShadowCopies * kDrawArgsBytes, counts.buckets, args));
  b.shadow_draw_args_template = OSTREL_TRY(buffer(
      "shadow draw argument template", kShadowCopies * kDrawArgsBytes, counts.buckets, templates));
  return scene;
}

// --- meshes -----------------------------------------------------------------------------------

std::expected<MeshId, EngineError> Scene::next_id() const {
  if (!free_ids_.empty()) {
    return free_ids_.back();
  }
  if (meshes_.size() >= counts_.mesh_entries) {
    return std::unexpected(EngineError::full("mesh table", 1));
  }
  return static_cast<MeshId>(meshes_.size());
}

std::vector<Draw> Scene::parts_of(std::uint64_t index_start, std::span<const SubMesh> submeshes,
                                  const MeshDraws& draws) const {
  std::vector<Draw> parts;
  for (std::size_t i = 0; i < submeshes.size(); ++i) {
    if (const auto material = draws.of(i)) {
      parts.push_back({static_cast<std::uint32_t>(index_start + submeshes[i].first),
                       submeshes[i].count, material->material, material->kind});
    }
  }
  return parts;
}

void Scene::put_mesh(MeshId id, Mesh record) {
  if (in_table(id)) {
    // The id came off the top of the free stack.
    free_ids_.pop_back();
    meshes_[id] = std::move(record);
    uses_[id] = 0;
    laid_out_[id].bucket_count = 0;
    return;
  }
  meshes_.push_back(std::move(record));
  uses_.push_back(0);
  reserved_.push_back(0);
  laid_out_.push_back({});
}

std::expected<MeshId, EngineError> Scene::add_mesh(gpu::Queue& queue, const MeshData& data,
                                                   const MeshDraws& draws) {
  ++frame_work::current().meshes;
  const MeshId id = OSTREL_TRY(next_id());
  const std::uint64_t vertex_count = data.vertices.size();
  const std::uint64_t index_count = data.indices.size();
  const std::uint64_t vertex_start = OSTREL_TRY(vertex_pool_.take(vertex_count));
  const auto index_start = index_pool_.take(index_count);
  if (!index_start) {
    vertex_pool_.allocator.free(vertex_start, vertex_count);
    return std::unexpected(index_start.error());
  }

  writes_.stage_on(queue);
  if (vertex_count > 0) {
    std::byte* out = writes_.add(vertex_pool_.buffer, vertex_start * kVertexStride,
                                 vertex_count * kVertexStride);
    for (const Vertex& vertex : data.vertices) {
      vertex.write_at(out);
      out += kVertexStride;
    }
  }
  if (index_count > 0) {
    std::byte* out =
        writes_.add(index_pool_.buffer, *index_start * kIndexBytes, index_count * kIndexBytes);
    const auto base = static_cast<std::uint32_t>(vertex_start);
    for (std::size_t i = 0; i < data.indices.size(); ++i) {
      store_bytes::put(out, i * kIndexBytes, data.indices[i] + base);
    }
  }
  if (auto sent = send(); !sent) {
    vertex_pool_.allocator.free(vertex_start, vertex_count);
    index_pool_.allocator.free(*index_start, index_count);
    return std::unexpected(sent.error());
  }

  Mesh record;
  record.parts = parts_of(*index_start, data.submeshes, draws);
  record.vertices = {vertex_start, vertex_count};
  record.indices = {*index_start, index_count};
  record.sphere = data.sphere;
  record.mean_edge = scene::mean_edge(data);
  record.live = true;
  put_mesh(id, std::move(record));
  return id;
}

std::expected<MeshId, EngineError> Scene::add_mesh_variant(
    MeshId base, std::span<const SubMesh> submeshes,
    std::span<const std::optional<DrawMaterial>> materials) {
  const MeshId id = OSTREL_TRY(next_id());
  if (!in_table(base) || !meshes_[base].live) {
    return std::unexpected(
        EngineError::device(fmt::format("the base mesh {} of a variant is not live", base)));
  }
  const Mesh& from = meshes_[base];
  Mesh record;
  record.parts = parts_of(from.indices.start, submeshes, MeshDraws::per_submesh(materials));
  record.variant_of = from.variant_of ? *from.variant_of : base;
  record.vertices = from.vertices;
  record.indices = from.indices;
  record.sphere = from.sphere;
  record.mean_edge = from.mean_edge;
  record.live = true;
  put_mesh(id, std::move(record));
  return id;
}

void Scene::free_mesh(MeshId id) {
  if (!in_table(id) || !meshes_[id].live) {
    return;
  }
  Mesh& mesh = meshes_[id];
  if (!mesh.variant_of) {
    vertex_pool_.allocator.free(mesh.vertices.start, mesh.vertices.count);
    index_pool_.allocator.free(mesh.indices.start, mesh.indices.count);
  }
  mesh.parts.clear();
  mesh.variant_of.reset();
  mesh.vertices.count = 0;
  mesh.indices.count = 0;
  mesh.lod_next = LOD_NONE;
  mesh.lod_switch = kNoSwitch;
  mesh.degrade_mode = 1;
  mesh.live = false;
  pinned_.erase(id);
  if (reserved_[id] > 0) {
    relayout_ = true;
  }
  // Its buckets, if the layout had any, are no longer its own.
  laid_out_[id].bucket_count = 0;
  free_ids_.push_back(id);
}

void Scene::raise_degrade_mode(MeshId id, std::uint32_t mode) {
  if (!in_table(id) || !meshes_[id].live || meshes_[id].degrade_mode != 1 || mode == 1) {
    return;
  }
  meshes_[id].degrade_mode = mode;
  if (reserved_[id] > 0) {
    relayout_ = true;
  }
}

void Scene::link_level(MeshId id, MeshId next, float switch_distance) {
  if (!in_table(id) || next == id || meshes_[id].lod_next != LOD_NONE) {
    return;
  }
  meshes_[id].lod_next = next;
  meshes_[id].lod_switch = switch_distance;
  if (uses_[id] > 0) {
    recount_ = true;
  }
  relayout_ = true;
}

Scene::Chain Scene::chain(MeshId id) const {
  Chain chain;
  chain.ids[chain.size++] = id;
  while (chain.size < chain.ids.size() && in_table(chain.ids[chain.size - 1])) {
    const MeshId next = meshes_[chain.ids[chain.size - 1]].lod_next;
    if (next == LOD_NONE || next == LOD_NOTHING ||
        std::find(chain.ids.begin(), chain.ids.begin() + static_cast<std::ptrdiff_t>(chain.size),
                  next) != chain.ids.begin() + static_cast<std::ptrdiff_t>(chain.size)) {
      break;
    }
    chain.ids[chain.size++] = next;
  }
  return chain;
}

std::vector<MeshId> Scene::lod_chain(MeshId id) const {
  const Chain members = chain(id);
  return {members.members().begin(), members.members().end()};
}

Sphere Scene::chain_sphere(MeshId id) const {
  if (!in_table(id)) {
    return {};
  }
  Sphere sphere = meshes_[id].sphere;
  const Chain members = chain(id);
  for (const MeshId member : members.members().subspan(1)) {
    if (!in_table(member)) {
      continue;
    }
    const Sphere& other = meshes_[member].sphere;
    const float d = length_of(other.centre - sphere.centre);
    if (sphere.radius >= other.radius + d) {
      continue;
    }
    if (sphere.radius + d <= other.radius) {
      sphere = other;
      continue;
    }
    const float grown = (sphere.radius + d + other.radius) / 2.0f;
    sphere.centre = sphere.centre +
                    (other.centre - sphere.centre) * ((grown - sphere.radius) / std::max(d, 1e-6f));
    sphere.radius = grown;
  }
  return sphere;
}

std::optional<DrawnLevel> Scene::drawn_level(std::uint32_t index, const View& view) const {
  // 1. The occupied slot and its mesh.
  const std::optional<Instance>* occupied = slot(index);
  if (occupied == nullptr || !occupied->has_value() || !in_table((*occupied)->mesh)) {
    return std::nullopt;
  }
  const Instance& instance = **occupied;
  const Transform& t = instance.transform;
  // 2. The axis lengths.
  const float sx = length_of(t[0]);
  const float sy = length_of(t[1]);
  const float sz = length_of(t[2]);
  const float largest = max_of(max_of(sx, sy), sz);
  // 3. The chain sphere in the world.
  const Sphere sphere = chain_sphere(instance.mesh);
  const glm::vec3 centre = apply(t, sphere.centre);
  const float radius = sphere.radius * largest;
  // 4. The frustum.
  for (const glm::vec4& plane : view.planes) {
    if (dot3(glm::vec3(plane), centre) + plane.w < -radius) {
      return std::nullopt;
    }
  }
  // 5. The screen rectangle its cell is seen through.
  const std::uint32_t cell_slot = instance.cell & kCellSlotMask;
  const glm::vec4 rect =
      cell_slot < view.cell_rects.size() ? view.cell_rects[cell_slot] : glm::vec4(-1, -1, 1, 1);
  if (rect.x >= rect.z || rect.y >= rect.w) {
    return std::nullopt;
  }
  if (rect != glm::vec4(-1, -1, 1, 1)) {
    const glm::vec4 r0 = glm::row(view.view_proj, 0);
    const glm::vec4 r1 = glm::row(view.view_proj, 1);
    const glm::vec4 r3 = glm::row(view.view_proj, 3);
    const glm::vec4 sides[] = {r0 - rect.x * r3, rect.z * r3 - r0, r1 - rect.y * r3,
                               rect.w * r3 - r1};
    for (const glm::vec4& p : sides) {
      const glm::vec3 n{p};
      if (dot3(n, centre) + p.w < -radius * length_of(n)) {
        return std::nullopt;
      }
    }
  }
  // 6. The distance from the instance mesh's own centre.
  const float distance = length_of(apply(t, meshes_[instance.mesh].sphere.centre) - view.eye);
  // 7. The degrade distance, in the instance's height scale.
  const float z = distance / std::max(sz, 0.001f) * view.degrade_scale;
  // 8. The level.
  MeshId level = instance.mesh;
  for (int step = 0; step < 8; ++step) {
    const Mesh& mesh = meshes_[level];
    if (mesh.lod_next == LOD_NONE || z < mesh.lod_switch) {
      break;
    }
    if (mesh.lod_next == LOD_NOTHING) {
      return std::nullopt;
    }
    level = mesh.lod_next;
    if (!in_table(level)) {
      break;
    }
  }
  return DrawnLevel{distance, level};
}

SceneCounts Scene::counts() const {
  SceneCounts counts;
  for (const Mesh& mesh : meshes_) {
    counts.meshes += mesh.live ? 1 : 0;
  }
  counts.instances = live_;
  counts.buckets = buckets_.size();
  const auto triangles_of = [&](const std::vector<std::optional<Instance>>& slots) {
    for (const std::optional<Instance>& slot : slots) {
      if (slot && in_table(slot->mesh)) {
        for (const Draw& part : meshes_[slot->mesh].parts) {
          counts.triangles += part.index_count / 3;
        }
      }
    }
  };
  triangles_of(statics_);
  triangles_of(dynamics_);
  counts.vertices = vertex_pool_.in_use();
  counts.indices = index_pool_.in_use();
  for (const Bucket& bucket : buckets_) {
    counts.reserved += bucket.count;
  }
  return counts;
}

std::expected<void, EngineError> Scene::send() {
  return writes_.send(log_);
}

}  // namespace ostrel::engine
