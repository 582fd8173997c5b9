#pragma once

// The two containers the collision world keeps its bodies in: an arena addressed by handles
// that go stale when their slot is reused, and a fixed-bucket hash from server object ids to
// handles whose iteration order is part of the simulation's determinism.

#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::physics {

// Stops the program on a broken internal invariant.
[[noreturn]] inline void invariant_failed(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// A body's handle: the arena slot and the slot's generation when the body was put there.
struct PhysHandle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  friend constexpr auto operator<=>(const PhysHandle&, const PhysHandle&) = default;
};

// PhysHandle { index: 3, generation: 1 }.
void write_form(std::string& out, const PhysHandle& handle);

template <class T>
class Arena {
 public:
  struct Slot {
    std::optional<T> value;
    std::uint32_t generation = 0;
  };

  // The last freed slot is reused first, keeping its generation.
  PhysHandle insert(T value) {
    std::uint32_t index = 0;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
      slots_[index].value.reset();
      slots_[index].value.emplace(std::move(value));
    } else {
      if (slots_.size() >= 0xFFFFFFFFu) {
        invariant_failed("arena index fits in u32");
      }
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back(Slot{std::optional<T>(std::move(value)), 0});
    }
    ++count_;
    return PhysHandle{index, slots_[index].generation};
  }

  // Takes the object out; the slot's generation goes up by one so every handle to it goes
  // stale.
  std::optional<T> remove(PhysHandle handle) {
    if (!is_live(handle)) {
      return std::nullopt;
    }
    Slot& slot = slots_[handle.index];
    std::optional<T> out = std::move(slot.value);
    slot.value.reset();
    ++slot.generation;
    free_.push_back(handle.index);
    --count_;
    return out;
  }

  bool is_live(PhysHandle handle) const {
    return handle.index < slots_.size() && slots_[handle.index].value.has_value() &&
           slots_[handle.index].generation == handle.generation;
  }
  T* get(PhysHandle handle) { return is_live(handle) ? &*slots_[handle.index].value : nullptr; }
  const T* get(PhysHandle handle) const {
    return is_live(handle) ? &*slots_[handle.index].value : nullptr;
  }

  std::size_t count() const { return count_; }
  const std::vector<Slot>& slots() const { return slots_; }

 private:
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t count_ = 0;
};

template <class V>
class LongHash {
 public:
  static constexpr std::uint32_t kEnd = 0xFFFFFFFFu;

  struct Entry {
    bool occupied = false;
    V value{};
    std::uint32_t key = 0;
    std::uint32_t next = kEnd;
  };

  // `bucket_count` must be a power of two; the table never grows or rehashes.
  explicit LongHash(std::uint32_t bucket_count)
      : buckets_(bucket_count, kEnd), mask_(bucket_count - 1) {
    if (bucket_count == 0 || (bucket_count & (bucket_count - 1)) != 0) {
      invariant_failed("bucket count is a power of two");
    }
  }

  std::uint32_t bucket_of(std::uint32_t key) const { return (key ^ (key >> 8)) & mask_; }

  // Replaces and returns the old value when the key is present; else links a new entry at
  // the head of its bucket's chain.
  std::optional<V> insert(std::uint32_t key, V value) {
    const std::uint32_t bucket = bucket_of(key);
    for (std::uint32_t e = buckets_[bucket]; e != kEnd; e = entries_[e].next) {
      if (entries_[e].key == key) {
        return std::exchange(entries_[e].value, std::move(value));
      }
    }
    std::uint32_t index = 0;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      if (entries_.size() >= kEnd) {
        invariant_failed("table index fits");
      }
      index = static_cast<std::uint32_t>(entries_.size());
      entries_.emplace_back();
    }
    entries_[index] = Entry{true, std::move(value), key, buckets_[bucket]};
    buckets_[bucket] = index;
    ++count_;
    return std::nullopt;
  }

  std::optional<V> remove(std::uint32_t key) {
    const std::uint32_t bucket = bucket_of(key);
    std::uint32_t* link = &buckets_[bucket];
    while (*link != kEnd) {
      Entry& entry = entries_[*link];
      if (entry.key == key) {
        const std::uint32_t index = *link;
        *link = entry.next;
        entry.occupied = false;
        entry.next = kEnd;
        free_.push_back(index);
        --count_;
        return std::move(entry.value);
      }
      link = &entry.next;
    }
    return std::nullopt;
  }

  const V* get(std::uint32_t key) const {
    for (std::uint32_t e = buckets_[bucket_of(key)]; e != kEnd; e = entries_[e].next) {
      if (entries_[e].key == key) {
        return &entries_[e].value;
      }
    }
    return nullptr;
  }

  // Bucket by bucket from 0 upward, each chain from its head (the latest insert first).
  std::vector<std::uint32_t> keys_in_order() const {
    std::vector<std::uint32_t> keys;
    keys.reserve(count_);
    for (const std::uint32_t head : buckets_) {
      for (std::uint32_t e = head; e != kEnd; e = entries_[e].next) {
        keys.push_back(entries_[e].key);
      }
    }
    return keys;
  }

  std::size_t count() const { return count_; }

 private:
  std::vector<std::uint32_t> buckets_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> free_;
  std::size_t count_ = 0;
  std::uint32_t mask_ = 0;
};

// The world's id index has 128 buckets.
inline constexpr std::uint32_t kObjectIndexBuckets = 128;

}  // namespace ostrel::physics
