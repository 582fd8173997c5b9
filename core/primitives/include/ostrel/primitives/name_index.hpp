#pragma once

// A lookup of values by name over a fixed set of names (the rows of a generated table), for
// readers that look a name up per word of a large text: one hash of the name and, almost
// always, one comparison. The index views the names it is given, so they must outlive it
// (string literals and table rows do).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::primitives {

template <class Value>
class NameIndex {
 public:
  // Adds a name unless it is there already: the first value given for a name stays, as a
  // search of the rows in the order they were added would find it. Whether it was added.
  bool add(std::string_view name, Value value) {
    if (find(name) != nullptr) {
      return false;
    }
    entries_.emplace_back(name, std::move(value));
    if (2 * entries_.size() > slots_.size()) {
      rebuild();
    } else {
      place(entries_.size() - 1);
    }
    return true;
  }

  const Value* find(std::string_view name) const {
    if (slots_.empty()) {
      return nullptr;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash(name) & mask;; at = (at + 1) & mask) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) {
        return nullptr;
      }
      const auto& [entry_name, value] = entries_[slot - 1];
      if (entry_name == name) {
        return &value;
      }
    }
  }

  std::size_t size() const { return entries_.size(); }

 private:
  static std::uint64_t load(const char* at, std::size_t n) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, n);
    return word;
  }

  // The length and the first and last eight bytes: enough to tell a table's names apart
  // cheaply; equal hashes only cost a longer probe.
  static std::size_t hash(std::string_view name) {
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ULL;
    const std::size_t n = name.size();
    std::uint64_t h = (n + 1) * kMix;
    if (n >= 8) {
      h = (h ^ load(name.data(), 8)) * kMix;
      h = (h ^ load(name.data() + n - 8, 8)) * kMix;
    } else if (n > 0) {
      h = (h ^ load(name.data(), n)) * kMix;
    }
    return static_cast<std::size_t>(h ^ (h >> 29) ^ (h >> 47));
  }

  void place(std::size_t entry) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash(entries_[entry].first) & mask;
    while (slots_[at] != 0) {
      at = (at + 1) & mask;
    }
    slots_[at] = static_cast<std::uint32_t>(entry + 1);
  }

  void rebuild() {
    std::size_t size = slots_.empty() ? 16 : slots_.size();
    while (size < 2 * entries_.size()) {
      size *= 2;
    }
    slots_.assign(size, 0);
    for (std::size_t entry = 0; entry < entries_.size(); ++entry) {
      place(entry);
    }
  }

  std::vector<std::pair<std::string_view, Value>> entries_;
  // 1 + the entry of each name placed there, 0 for a free slot; at most half are taken.
  std::vector<std::uint32_t> slots_;
};

}  // namespace ostrel::primitives
