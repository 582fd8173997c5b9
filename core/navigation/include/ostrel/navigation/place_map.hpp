#pragma once

// A map from 32-bit place ids to values by open addressing: one flat table of slots probed
// linearly from a multiplicative hash, grown to twice its size before it is half full. It
// holds only the places that were touched, which is what a search over millions of terrain
// places needs. Never walked in its own order by anything whose result matters.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ostrel::navigation {

template <typename Value>
class PlaceMap {
 public:
  PlaceMap() = default;

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  const Value* find(std::uint32_t key) const {
    if (count_ == 0) {
      return nullptr;
    }
    for (std::size_t at = home(key);; at = (at + 1) & mask_) {
      if (used_[at] == 0) {
        return nullptr;
      }
      if (keys_[at] == key) {
        return &values_[at];
      }
    }
  }
  Value* find(std::uint32_t key) { return const_cast<Value*>(std::as_const(*this).find(key)); }
  bool contains(std::uint32_t key) const { return find(key) != nullptr; }

  // The value of the key, made from `fresh` when the key is new.
  Value& get_or(std::uint32_t key, const Value& fresh) {
    if ((count_ + 1) * 2 > keys_.size()) {
      grow();
    }
    std::size_t at = home(key);
    for (; used_[at] != 0; at = (at + 1) & mask_) {
      if (keys_[at] == key) {
        return values_[at];
      }
    }
    used_[at] = 1;
    keys_[at] = key;
    values_[at] = fresh;
    ++count_;
    return values_[at];
  }
  void set(std::uint32_t key, const Value& value) { get_or(key, value) = value; }

  // Calls f(key, value) for every entry, in slot order.
  template <typename F>
  void each(F&& f) const {
    for (std::size_t at = 0; at < keys_.size(); ++at) {
      if (used_[at] != 0) {
        f(keys_[at], values_[at]);
      }
    }
  }

  void clear() {
    keys_.clear();
    values_.clear();
    used_.clear();
    mask_ = 0;
    count_ = 0;
  }

 private:
  std::size_t home(std::uint32_t key) const {
    // Fibonacci hashing: the high bits of the product spread consecutive ids apart.
    const std::uint64_t h = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h >> 32) & mask_;
  }

  void grow() {
    const std::size_t size = keys_.empty() ? 16 : keys_.size() * 2;
    std::vector<std::uint32_t> keys(size);
    std::vector<Value> values(size);
    std::vector<std::uint8_t> used(size);
    std::swap(keys, keys_);
    std::swap(values, values_);
    std::swap(used, used_);
    mask_ = size - 1;
    for (std::size_t at = 0; at < keys.size(); ++at) {
      if (used[at] != 0) {
        std::size_t to = home(keys[at]);
        while (used_[to] != 0) {
          to = (to + 1) & mask_;
        }
        used_[to] = 1;
        keys_[to] = keys[at];
        values_[to] = std::move(values[at]);
      }
    }
  }

  std::vector<std::uint32_t> keys_;
  std::vector<Value> values_;
  std::vector<std::uint8_t> used_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace ostrel::navigation
