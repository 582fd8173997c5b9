#include <ostrel/engine/store/half.hpp>
#include <ostrel/engine/store/instance.hpp>
#include <ostrel/engine/store/scene.hpp>

#include <ostrel/primitives/try.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace ostrel::engine {

namespace {

// The smallest normal half float; anything smaller is written as 0.
constexpr float kLeastHalf = 6.103515625e-05f;  // 2^-14
constexpr float kLargestHalf = 65504.0f;
// The sway's two values are held to this before they are packed.
constexpr float kSwayMost = 65000.0f;

// The transform's three rows (x axis, y axis, z axis, translation of one component each) as
// 48 bytes at `out`. The columns lie one after another, so the 48 bytes read as three groups of
// four floats a = (x0 x1 x2 y0), b = (y1 y2 z0 z1), c = (z2 t0 t1 t2), whose lanes the rows
// gather; only bits are moved.
void put_rows(std::byte* out, const Transform& t) {
  static_assert(sizeof(Transform) == 48);
  const auto* in = reinterpret_cast<const std::byte*>(&t);
#if defined(__SSE2__)
  __m128 a;
  __m128 b;
  __m128 c;
  std::memcpy(&a, in, 16);
  std::memcpy(&b, in + 16, 16);
  std::memcpy(&c, in + 32, 16);
  // (x0 y0 z0 t0): a0, a3, b2, c1.
  const __m128 b2c1 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2));
  const __m128 row0 = _mm_shuffle_ps(a, b2c1, _MM_SHUFFLE(2, 0, 3, 0));
  // (x1 y1 z1 t1): a1, b0, b3, c2.
  const __m128 a1b0 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1));
  const __m128 b3c2 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3));
  const __m128 row1 = _mm_shuffle_ps(a1b0, b3c2, _MM_SHUFFLE(2, 0, 2, 0));
  // (x2 y2 z2 t2): a2, b1, c0, c3.
  const __m128 a2b1 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));
  const __m128 row2 = _mm_shuffle_ps(a2b1, c, _MM_SHUFFLE(3, 0, 2, 0));
  std::memcpy(out, &row0, 16);
  std::memcpy(out + 16, &row1, 16);
  std::memcpy(out + 32, &row2, 16);
#else
  std::array<std::byte, 48> rows;
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t column = 0; column < 4; ++column) {
      std::memcpy(rows.data() + row * 16 + column * 4, in + column * 12 + row * 4, 4);
    }
  }
  std::memcpy(out, rows.data(), rows.size());
#endif
}

// An empty slot's record.
constexpr std::array<std::byte, kInstanceBytes> kEmptyRecord = [] {
  std::array<std::byte, kInstanceBytes> record{};
  for (std::size_t at = 96; at < 104; ++at) {
    record[at] = std::byte{0xFF};
  }
  return record;
}();
static_assert(DEAD == 0xFFFFFFFF);

}  // namespace

std::uint16_t half_truncated(float value) {
  if (std::isnan(value)) {
    return 0;
  }
  const std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  const float magnitude = std::min(std::abs(value), kLargestHalf);
  if (magnitude < kLeastHalf) {
    return 0;
  }
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const auto exponent = static_cast<std::uint16_t>(((bits >> 23) & 0xFF) - 127 + 15);
  const auto mantissa = static_cast<std::uint16_t>((bits >> 13) & 0x3FF);
  return static_cast<std::uint16_t>(sign | (exponent << 10) | mantissa);
}

void write_instance_record(const std::optional<Instance>& slot, std::byte* out) {
  if (!slot) {
    std::memcpy(out, kEmptyRecord.data(), kInstanceBytes);
    return;
  }
  put_rows(out, slot->transform);
  put_rows(out + 48, slot->previous);
  // The four words lie in the instance as in the record.
  static_assert(offsetof(Instance, object) == offsetof(Instance, mesh) + 4 &&
                offsetof(Instance, cell) == offsetof(Instance, mesh) + 8 &&
                offsetof(Instance, sway) == offsetof(Instance, mesh) + 12);
  std::memcpy(out + 96, reinterpret_cast<const std::byte*>(&*slot) + offsetof(Instance, mesh), 16);
}

bool same_transform(const Transform& a, const Transform& b) {
  for (int column = 0; column < 4; ++column) {
    if (a[column].x != b[column].x || a[column].y != b[column].y || a[column].z != b[column].z) {
      return false;
    }
  }
  return true;
}

std::uint32_t scene::faded(std::uint32_t cell_slot, float share) {
  std::uint32_t fade = 0;
  if (!std::isnan(share)) {
    const float scaled = std::clamp(share, 0.0f, 1.0f) * 255.0f;
    fade = std::min<std::uint32_t>(static_cast<std::uint32_t>(scaled), 255);
  }
  return (fade << 24) | (cell_slot & kCellSlotMask);
}

std::uint32_t scene::sway(float amount, float height) {
  // Not a number is held to 0 with the negatives.
  const auto held = [](float value) { return value > 0.0f ? std::min(value, kSwayMost) : 0.0f; };
  return (std::uint32_t{half_truncated(held(height))} << 16) | half_truncated(held(amount));
}

// --- slots ------------------------------------------------------------------------------------

std::optional<Instance>* Scene::slot(std::uint32_t index) {
  return const_cast<std::optional<Instance>*>(std::as_const(*this).slot(index));
}

const std::optional<Instance>* Scene::slot(std::uint32_t index) const {
  if (index < static_capacity_) {
    return index < statics_.size() ? &statics_[index] : nullptr;
  }
  const std::uint32_t position = index - static_capacity_;
  return position < dynamics_.size() ? &dynamics_[position] : nullptr;
}

const Instance* Scene::instance(std::uint32_t index) const {
  const std::optional<Instance>* occupied = slot(index);
  return occupied != nullptr && occupied->has_value() ? &**occupied : nullptr;
}

void Scene::mark_dirty(std::uint32_t index) {
  if (index < static_capacity_) {
    // Slots past the uploaded count go up with the new ones.
    if (index < uploaded_statics_) {
      const std::size_t word = index / 64;
      dirty_statics_[word] |= std::uint64_t{1} << (index % 64);
      if (dirty_words_begin_ == dirty_words_end_) {
        dirty_words_begin_ = word;
        dirty_words_end_ = word + 1;
      } else {
        dirty_words_begin_ = std::min(dirty_words_begin_, word);
        dirty_words_end_ = std::max(dirty_words_end_, word + 1);
      }
    }
    return;
  }
  const std::uint32_t position = index - static_capacity_;
  if (dirty_dynamics_) {
    dirty_dynamics_->first = std::min(dirty_dynamics_->first, position);
    dirty_dynamics_->second = std::max(dirty_dynamics_->second, position + 1);
  } else {
    dirty_dynamics_.emplace(position, position + 1);
  }
}

void Scene::count_in(std::uint32_t index, MeshId mesh) {
  bool sees_through = false;
  const Chain members = chain(mesh);
  for (const MeshId member : members.members()) {
    if (!in_table(member)) {
      continue;
    }
    if (++uses_[member] > reserved_[member]) {
      relayout_ = true;
    }
    for (const Draw& part : meshes_[member].parts) {
      sees_through = sees_through || see_through(part.kind);
    }
  }
  if (sees_through) {
    see_through_.insert(index);
  }
  if (in_table(mesh) &&
      std::any_of(meshes_[mesh].parts.begin(), meshes_[mesh].parts.end(),
                  [](const Draw& part) { return part.kind == PipelineKind::Ground; })) {
    ground_.insert(index);
    ground_stale_ = true;
  }
}

void Scene::set_faded(std::uint32_t index, std::uint32_t cell) {
  if (cell > kCellSlotMask) {
    faded_.insert(index);
  } else {
    faded_.erase(index);
  }
}

// --- instances --------------------------------------------------------------------------------

std::expected<std::uint32_t, EngineError> Scene::add_instance(const Instance& instance) {
  std::uint32_t index = 0;
  if (!free_statics_.empty()) {
    index = free_statics_.back();
    free_statics_.pop_back();
    statics_[index] = instance;
    mark_dirty(index);
  } else {
    if (statics_.size() >= static_capacity_) {
      return std::unexpected(EngineError::full("instance pool", 1));
    }
    index = static_cast<std::uint32_t>(statics_.size());
    statics_.emplace_back(instance);
  }
  ++static_generation_;
  ++live_;
  count_in(index, instance.mesh);
  set_faded(index, instance.cell);
  return index;
}

std::expected<std::uint32_t, EngineError> Scene::add_dynamic(const Instance& instance) {
  std::uint32_t position = 0;
  if (!free_dynamics_.empty()) {
    position = free_dynamics_.back();
    free_dynamics_.pop_back();
    dynamics_[position] = instance;
  } else {
    if (dynamics_.size() >= counts_.dynamic_instances) {
      return std::unexpected(EngineError::full("dynamic instances", 1));
    }
    position = static_cast<std::uint32_t>(dynamics_.size());
    dynamics_.emplace_back(instance);
  }
  const std::uint32_t index = static_capacity_ + position;
  ++live_;
  count_in(index, instance.mesh);
  set_faded(index, instance.cell);
  mark_dirty(index);
  return index;
}

void Scene::set_transform(std::uint32_t index, const Transform& transform) {
  std::optional<Instance>* occupied = slot(index);
  if (occupied == nullptr || !occupied->has_value()) {
    return;
  }
  Instance& instance = **occupied;
  if (same_transform(transform, instance.transform)) {
    return;
  }
  if (same_transform(instance.previous, instance.transform)) {
    moved_.push_back(index);
  }
  instance.transform = transform;
  if (index < static_capacity_) {
    ++static_generation_;
  }
  mark_dirty(index);
}

void Scene::settle() {
  std::vector<std::uint32_t> moved = std::move(moved_);
  moved_.clear();
  for (const std::uint32_t index : moved) {
    std::optional<Instance>* occupied = slot(index);
    if (occupied != nullptr && occupied->has_value()) {
      (*occupied)->previous = (*occupied)->transform;
      mark_dirty(index);
    }
  }
  // The list's room is kept for the next frame.
  moved.clear();
  moved_ = std::move(moved);
}

void Scene::remove_instance(std::uint32_t index) {
  std::optional<Instance>* occupied = slot(index);
  if (occupied == nullptr || !occupied->has_value()) {
    return;
  }
  const MeshId mesh = (*occupied)->mesh;
  occupied->reset();
  if (index < static_capacity_) {
    free_statics_.push_back(index);
    ++static_generation_;
  } else {
    free_dynamics_.push_back(index - static_capacity_);
  }
  --live_;
  const Chain members = chain(mesh);
  for (const MeshId member : members.members()) {
    if (in_table(member) && uses_[member] > 0) {
      --uses_[member];
    }
  }
  see_through_.erase(index);
  if (ground_.erase(index) > 0) {
    ground_stale_ = true;
  }
  faded_.erase(index);
  mark_dirty(index);
}

void Scene::set_cell(std::uint32_t index, std::uint32_t cell) {
  std::optional<Instance>* occupied = slot(index);
  if (occupied == nullptr || !occupied->has_value() || (*occupied)->cell == cell) {
    return;
  }
  (*occupied)->cell = cell;
  set_faded(index, cell);
  mark_dirty(index);
}

void Scene::set_sway(std::uint32_t index, std::uint32_t sway) {
  std::optional<Instance>* occupied = slot(index);
  if (occupied == nullptr || !occupied->has_value() || (*occupied)->sway == sway) {
    return;
  }
  (*occupied)->sway = sway;
  mark_dirty(index);
}

// --- cut volumes, cut lists, cell rectangles --------------------------------------------------

namespace {

// The first element's index as the callers keep it.
std::uint32_t index_of(std::uint64_t start) {
  return start > 0xFFFFFFFF ? 0 : static_cast<std::uint32_t>(start);
}

}  // namespace

std::expected<std::uint32_t, EngineError> Scene::place_in(Pool& pool, gpu::Queue& queue,
                                                          std::span<const std::byte> bytes,
                                                          std::uint64_t count) {
  const std::uint64_t start = OSTREL_TRY(pool.take(count));
  if (count > 0) {
    writes_.stage_on(queue);
    std::memcpy(writes_.add(pool.buffer, start * (bytes.size() / count), bytes.size()),
                bytes.data(), bytes.size());
    if (auto sent = send(); !sent) {
      pool.allocator.free(start, count);
      return std::unexpected(sent.error());
    }
  }
  return index_of(start);
}

std::expected<std::uint32_t, EngineError> Scene::add_cut_volume(
    gpu::Queue& queue, std::span<const glm::vec4> volumes) {
  return place_in(cut_volumes_, queue, std::as_bytes(volumes), volumes.size());
}

std::expected<std::uint32_t, EngineError> Scene::add_cut_list(gpu::Queue& queue,
                                                              std::span<const std::uint32_t> list) {
  return place_in(cut_lists_, queue, std::as_bytes(list), list.size());
}

std::expected<void, EngineError> Scene::write_cell_rects(gpu::Queue& queue,
                                                         std::span<const glm::vec4> rects) {
  const std::size_t count = std::min<std::uint64_t>(rects.size(), counts_.cell_rectangles);
  if (count == 0) {
    return {};
  }
  writes_.stage_on(queue);
  std::memcpy(writes_.add(buffers_.cell_rects, 0, count * 16), rects.data(), count * 16);
  return send();
}

}  // namespace ostrel::engine
