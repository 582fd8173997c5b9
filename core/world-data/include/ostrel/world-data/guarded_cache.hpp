#pragma once

// An ordered map from a data id to a remembered result, behind its own mutex, for sources
// that any thread may ask. The lock is held only to look up or to insert, never while a
// value is built: two threads that miss the same id both build it, the last insert stays,
// and each keeps the value it built.
//
// A cache whose insert failed while it held the lock (the allocation of the map's node) is
// given up: from then on it is bypassed, answering every lookup as a miss and storing
// nothing, so that a half-done insert is never read. Values are still built and returned.

#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <optional>

namespace ostrel::world_data {

template <class Value>
class GuardedCache {
 public:
  std::optional<Value> find(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    if (bypassed_) {
      return std::nullopt;
    }
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
      return std::nullopt;
    }
    return found->second;
  }

  // Replaces whatever another thread may have inserted meanwhile.
  void insert(std::uint32_t id, const Value& value) {
    std::lock_guard lock(mutex_);
    if (bypassed_) {
      return;
    }
    try {
      entries_.insert_or_assign(id, value);
    } catch (const std::bad_alloc&) {
      bypassed_ = true;
      entries_.clear();
    }
  }

  bool bypassed() const {
    std::lock_guard lock(mutex_);
    return bypassed_;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, Value> entries_;
  bool bypassed_ = false;
};

// The remembered value of the id, or the value `build` makes, remembered.
template <class Value, class Build>
Value lookup_or_build(GuardedCache<Value>& cache, std::uint32_t id, Build&& build) {
  if (auto hit = cache.find(id)) {
    return std::move(*hit);
  }
  Value value = build();
  cache.insert(id, value);
  return value;
}

}  // namespace ostrel::world_data
