#include <ostrel/engine/store/scene.hpp>
#include <ostrel/engine/store/upload.hpp>

#include <ostrel/primitives/thread.hpp>
#include <ostrel/primitives/try.hpp>

#include "bytes.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <tuple>
#include <utility>

namespace ostrel::engine {

namespace {

// A dirty static slot with at most this many clean slots between it and the run before it is
// written with that run, the clean slots rewritten too: one larger write instead of many small
// ones.
constexpr std::uint32_t kRunBridge = 8;
// Bucket runs get half their use again as slack, and never less than this, so that adding
// instances rarely forces a relayout.
constexpr std::uint64_t kLeastSlack = 8;

std::uint64_t slack(std::uint64_t uses) {
  return uses == 0 ? 0 : std::max(uses + uses / 2, kLeastSlack);
}

// f32's total order (negative not-a-number lowest, then −∞ … −0, +0 … +∞, then positive
// not-a-number) as a signed integer.
std::int32_t total_order_key(float value) {
  const auto bits = std::bit_cast<std::int32_t>(value);
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

// The part's material word with the level's degrade mode in its top byte.
Draw with_mode(Draw draw, std::uint32_t degrade_mode) {
  draw.material |= degrade_mode << 24;
  return draw;
}

void put_draw_args(std::byte* out, const Draw& draw, std::uint32_t first_instance) {
  store_bytes::put(out, 0, draw.index_count);
  store_bytes::put(out, 4, std::uint32_t{0});
  store_bytes::put(out, 8, draw.first_index);
  store_bytes::put(out, 12, std::int32_t{0});
  store_bytes::put(out, 16, first_instance);
}

}  // namespace

// --- the write list ---------------------------------------------------------------------------

std::byte* WriteList::scratch(std::size_t size) {
  if (size > scratch_size_) {
    // Left uninitialised: its bytes are written and never read.
    scratch_ = std::unique_ptr<std::byte[]>(new std::byte[size]);
    scratch_size_ = size;
  }
  return scratch_.get();
}

std::byte* WriteList::add(const gpu::Buffer& buffer, std::uint64_t offset, std::size_t size) {
  Write& write = writes_.emplace_back(Write{buffer, offset, {}, std::nullopt, {}});
  if (refused_) {
    return scratch(size);
  }
  if (!queue_) {
    primitives::thread::invariant_failed("a write list is given its queue before its writes");
  }
  auto staged = queue_.write_buffer_with(buffer, offset, size);
  if (!staged) {
    // The queue has said no (and told the device): nothing from here on is handed to it.
    write.refused = std::move(staged.error());
    write.refused_bytes.resize(size);
    refused_ = true;
    return write.refused_bytes.data();
  }
  write.staged = *std::move(staged);
  return write.staged.bytes().data();
}

void WriteList::clear() {
  writes_.clear();
  refused_ = false;
  queue_ = {};
}

std::expected<void, EngineError> WriteList::send(WriteLog* log) {
  std::expected<void, EngineError> outcome;
  for (Write& write : writes_) {
    if (log != nullptr) {
      const std::span<const std::byte> bytes =
          write.refused ? std::span<const std::byte>(write.refused_bytes) : write.staged.bytes();
      log->push_back({write.buffer.label(), write.offset, {bytes.begin(), bytes.end()}});
    }
    if (write.refused) {
      outcome = std::unexpected(device_error(write.buffer.label(), *write.refused));
      break;
    }
    if (auto finished = write.staged.finish(); !finished) {
      outcome = std::unexpected(device_error(write.buffer.label(), finished.error()));
      break;
    }
  }
  clear();
  return outcome;
}

// --- the upload -------------------------------------------------------------------------------

void Scene::write_records(std::uint32_t first, std::span<const std::optional<Instance>> slots,
                          std::uint64_t from, std::uint64_t to) {
  std::byte* out = writes_.add(instance_pool_.buffer, std::uint64_t{first} * kInstanceBytes,
                               (to - from) * kInstanceBytes);
  static const std::optional<Instance> kEmpty;
  for (std::uint64_t i = from; i < to; ++i) {
    write_instance_record(i < slots.size() ? slots[i] : kEmpty, out);
    out += kInstanceBytes;
  }
}

void Scene::write_static_runs() {
  bool open = false;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  for (std::size_t word = dirty_words_begin_; word < dirty_words_end_; ++word) {
    for (std::uint64_t bits = std::exchange(dirty_statics_[word], 0); bits != 0; bits &= bits - 1) {
      const auto index = static_cast<std::uint32_t>(word * 64 + std::countr_zero(bits));
      if (open && index - last - 1 <= kRunBridge) {
        last = index;
        continue;
      }
      if (open) {
        write_records(first, statics_, first, std::uint64_t{last} + 1);
      }
      first = index;
      last = index;
      open = true;
    }
  }
  if (open) {
    write_records(first, statics_, first, std::uint64_t{last} + 1);
  }
  dirty_words_begin_ = 0;
  dirty_words_end_ = 0;
}

void Scene::recount() {
  std::fill(uses_.begin(), uses_.end(), 0);
  see_through_.clear();
  ground_.clear();
  for (std::uint32_t i = 0; i < statics_.size(); ++i) {
    if (statics_[i]) {
      count_in(i, statics_[i]->mesh);
    }
  }
  for (std::uint32_t j = 0; j < dynamics_.size(); ++j) {
    if (dynamics_[j]) {
      count_in(static_capacity_ + j, dynamics_[j]->mesh);
    }
  }
  ground_stale_ = true;
  relayout_ = true;
}

void Scene::rebuild_ground_draws() {
  ground_draws_.clear();
  for (const std::uint32_t index : ground_) {
    const Instance* placed = instance(index);
    if (placed == nullptr || !in_table(placed->mesh)) {
      continue;
    }
    for (const Draw& part : meshes_[placed->mesh].parts) {
      if (part.kind == PipelineKind::Ground) {
        ground_draws_.push_back({part.first_index, part.index_count, index});
      }
    }
  }
}

void Scene::write_mesh_table(std::span<const LaidOut> rows) {
  if (meshes_.empty()) {
    return;
  }
  std::byte* out = writes_.add(buffers_.mesh_table, 0, meshes_.size() * kMeshRowBytes);
  for (std::size_t id = 0; id < meshes_.size(); ++id) {
    const Mesh& mesh = meshes_[id];
    const Sphere sphere = chain_sphere(static_cast<MeshId>(id));
    store_bytes::put(out, 0, sphere.centre.x);
    store_bytes::put(out, 4, sphere.centre.y);
    store_bytes::put(out, 8, sphere.centre.z);
    store_bytes::put(out, 12, sphere.radius);
    store_bytes::put(out, 16, rows[id].first_bucket);
    store_bytes::put(out, 20, (rows[id].bucket_count & kCellSlotMask) | (mesh.degrade_mode << 24));
    store_bytes::put(out, 24, mesh.lod_next);
    store_bytes::put(out, 28, mesh.lod_switch);
    store_bytes::put(out, 32, mesh.mean_edge);
    store_bytes::put(out, 36, mesh.sphere.centre.x);
    store_bytes::put(out, 40, mesh.sphere.centre.y);
    store_bytes::put(out, 44, mesh.sphere.centre.z);
    out += kMeshRowBytes;
  }
}

std::expected<void, EngineError> Scene::relayout() {
  const std::uint64_t visible = counts_.visible_entries;
  // 1-3. The reservations: with slack, unless even the slack does not fit.
  std::uint64_t wanted = kSortedEntries;
  for (std::size_t id = 0; id < meshes_.size(); ++id) {
    wanted += meshes_[id].parts.size() * slack(uses_[id]);
  }
  const bool exact = visible < wanted;
  std::vector<std::uint32_t> reserved(meshes_.size());
  for (std::size_t id = 0; id < meshes_.size(); ++id) {
    reserved[id] = static_cast<std::uint32_t>(exact ? uses_[id] : slack(uses_[id]));
  }

  // 4-5. One bucket per part of every used mesh, in id order, then stably by kind: a counting
  // sort by kind keeps the id order within each kind.
  std::array<std::size_t, 257> starts{};
  std::size_t total_buckets = 0;
  for (std::size_t id = 0; id < meshes_.size(); ++id) {
    const Mesh& mesh = meshes_[id];
    if (mesh.live && reserved[id] > 0) {
      for (const Draw& part : mesh.parts) {
        ++starts[kind_value(part.kind) + 1];
        ++total_buckets;
      }
    }
  }
  // 6. The bucket tables hold so many.
  if (total_buckets > counts_.buckets) {
    return std::unexpected(EngineError::full("bucket", total_buckets));
  }
  for (std::size_t k = 1; k < starts.size(); ++k) {
    starts[k] += starts[k - 1];
  }
  std::vector<Bucket> buckets(total_buckets);
  for (std::size_t id = 0; id < meshes_.size(); ++id) {
    const Mesh& mesh = meshes_[id];
    if (mesh.live && reserved[id] > 0) {
      for (const Draw& part : mesh.parts) {
        buckets[starts[kind_value(part.kind)]++] = {static_cast<MeshId>(id), 0, reserved[id], part};
      }
    }
  }

  // 7-8. The runs, and exact counts when the slack does not fit.
  const auto lay_runs = [&] {
    std::uint64_t base = 0;
    for (Bucket& bucket : buckets) {
      bucket.list_base = static_cast<std::uint32_t>(base);
      base += bucket.count;
    }
    return base + kSortedEntries;
  };
  std::uint64_t total = lay_runs();
  if (visible < total) {
    for (Bucket& bucket : buckets) {
      bucket.count = uses_[bucket.mesh];
      reserved[bucket.mesh] = uses_[bucket.mesh];
    }
    total = lay_runs();
    if (visible < total) {
      return std::unexpected(EngineError::full("visible list", total));
    }
  }

  // 9-10. The tables, from byte 0 of each buffer.
  ++layout_generation_;
  std::vector<LaidOut> rows(meshes_.size());
  for (const Bucket& bucket : buckets) {
    ++rows[bucket.mesh].bucket_count;
  }
  std::uint32_t first = 0;
  for (LaidOut& row : rows) {
    row.first_bucket = first;
    first += row.bucket_count;
  }
  write_mesh_table(rows);
  const std::size_t n = buckets.size();
  if (n > 0) {
    std::vector<std::uint32_t> next(rows.size());
    for (std::size_t id = 0; id < rows.size(); ++id) {
      next[id] = rows[id].first_bucket;
    }
    std::byte* numbers = writes_.add(buffers_.mesh_buckets, 0, n * 4);
    for (std::size_t b = 0; b < n; ++b) {
      store_bytes::put(numbers, std::size_t{next[buckets[b].mesh]++} * 4,
                       static_cast<std::uint32_t>(b));
    }
    std::byte* table = writes_.add(buffers_.bucket_table, 0, (n + 1) * kBucketEntryBytes);
    for (std::size_t b = 0; b < n; ++b) {
      store_bytes::put(table, b * kBucketEntryBytes, buckets[b].list_base);
      store_bytes::put(table, b * kBucketEntryBytes + 4, buckets[b].draw.material);
    }
    const std::uint64_t end = total - kSortedEntries;
    store_bytes::put(table, n * kBucketEntryBytes, static_cast<std::uint32_t>(end));
    store_bytes::put(table, n * kBucketEntryBytes + 4, std::uint32_t{0});
    std::byte* args = writes_.add(buffers_.draw_args_template, 0, n * kDrawArgsBytes);
    for (std::size_t b = 0; b < n; ++b) {
      put_draw_args(args + b * kDrawArgsBytes, buckets[b].draw, buckets[b].list_base);
    }
    std::byte* shadow =
        writes_.add(buffers_.shadow_draw_args_template, 0, kShadowCopies * n * kDrawArgsBytes);
    for (std::size_t k = 1; k <= kShadowCopies; ++k) {
      const std::uint64_t list_start = std::min<std::uint64_t>(k * visible, 0xFFFFFFFF);
      for (std::size_t b = 0; b < n; ++b) {
        const auto first_instance = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(list_start + buckets[b].list_base, 0xFFFFFFFF));
        put_draw_args(shadow + ((k - 1) * n + b) * kDrawArgsBytes, buckets[b].draw, first_instance);
      }
    }
  }

  // 11. The new layout.
  buckets_ = std::move(buckets);
  reserved_ = std::move(reserved);
  laid_out_ = std::move(rows);
  return {};
}

std::expected<void, EngineError> Scene::upload(gpu::Queue& queue) {
  writes_.stage_on(queue);
  // 1. Dirty static slots, in runs.
  write_static_runs();
  // 2. New static slots, in one write.
  if (uploaded_statics_ < statics_.size()) {
    write_records(static_cast<std::uint32_t>(uploaded_statics_), statics_, uploaded_statics_,
                  statics_.size());
    uploaded_statics_ = statics_.size();
    dirty_statics_.resize((uploaded_statics_ + 63) / 64);
  }
  // 3. The dirty dynamic range, in one write.
  if (dirty_dynamics_) {
    const auto [lo, hi] = *dirty_dynamics_;
    dirty_dynamics_.reset();
    write_records(static_capacity_ + lo, dynamics_, lo, hi);
  }
  // 4. Every instance counted in again.
  if (recount_) {
    recount_ = false;
    recount();
  }
  // 5. The ground draws.
  if (ground_stale_) {
    ground_stale_ = false;
    rebuild_ground_draws();
  }
  // 6. The bucket layout.
  std::expected<void, EngineError> laid = {};
  if (relayout_ || layout_retry_) {
    const bool asked = relayout_;
    relayout_ = false;
    laid = relayout();
    layout_retry_ = !laid.has_value();
    if (!laid) {
      // The kept layout stays on the GPU; meshes it has no buckets for get none in the table,
      // so that the cull counts none of their instances into another mesh's run.
      write_mesh_table(laid_out_);
      if (!asked) {
        laid = std::expected<void, EngineError>{};
      }
    }
  }
  OSTREL_TRY_VOID(send());
  return laid;
}

// --- the sorted lists -------------------------------------------------------------------------

std::vector<TranslucentDraw> Scene::sorted_translucent(const View& view) const {
  struct Kept {
    std::int32_t key = 0;
    float distance = 0.0f;
    std::uint32_t index = 0;
    MeshId level = 0;
  };
  std::vector<Kept> kept;
  for (const std::uint32_t index : see_through_) {
    if (const auto drawn = drawn_level(index, view)) {
      kept.push_back({total_order_key(drawn->distance), drawn->distance, index, drawn->level});
    }
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Kept& a, const Kept& b) { return a.key > b.key; });
  std::vector<TranslucentDraw> list;
  for (const Kept& entry : kept) {
    if (!in_table(entry.level)) {
      continue;
    }
    const Mesh& level = meshes_[entry.level];
    for (const Draw& part : level.parts) {
      if (see_through(part.kind)) {
        list.push_back({with_mode(part, level.degrade_mode), entry.index, entry.distance});
      }
    }
    if (list.size() > kSortedEntries - 1) {
      list.resize(kSortedEntries);
      break;
    }
  }
  return list;
}

std::vector<FadedDraw> Scene::sorted_faded(const View& view, std::size_t most) const {
  std::vector<FadedDraw> list;
  for (const std::uint32_t index : faded_) {
    const auto drawn = drawn_level(index, view);
    if (!drawn || !in_table(drawn->level)) {
      continue;
    }
    const Mesh& level = meshes_[drawn->level];
    for (const Draw& part : level.parts) {
      if (solid(part.kind)) {
        list.push_back({index, with_mode(part, level.degrade_mode)});
      }
    }
  }
  std::stable_sort(list.begin(), list.end(), [](const FadedDraw& a, const FadedDraw& b) {
    return std::tuple(kind_value(a.draw.kind), a.draw.first_index, a.draw.index_count) <
           std::tuple(kind_value(b.draw.kind), b.draw.first_index, b.draw.index_count);
  });
  if (list.size() > most) {
    list.resize(most);
  }
  return list;
}

void Scene::clear_world() {
  statics_.clear();
  free_statics_.clear();
  dynamics_.clear();
  free_dynamics_.clear();
  live_ = 0;
  ++static_generation_;
  buckets_.clear();
  std::fill(laid_out_.begin(), laid_out_.end(), LaidOut{});
  ground_draws_.clear();
  dirty_statics_.clear();
  dirty_words_begin_ = 0;
  dirty_words_end_ = 0;
  moved_.clear();
  see_through_.clear();
  faded_.clear();
  ground_.clear();
  std::fill(uses_.begin(), uses_.end(), 0);
  ground_stale_ = false;
  recount_ = false;
  dirty_dynamics_.reset();
  uploaded_statics_ = 0;
  relayout_ = true;
  terrain_cells_.allocator.reset(terrain_cells_.capacity);
  cut_volumes_.allocator.reset(cut_volumes_.capacity);
  cut_lists_.allocator.reset(cut_lists_.capacity);
  terrain_cells_in_use_ = 0;
}

}  // namespace ostrel::engine
