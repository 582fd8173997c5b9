#pragma once

// ObjMap: the model's fixed-size hash table keyed by a 32-bit object or cell id.
//
// The bucket count is chosen once and never changes, so a table never rehashes: a lookup
// hashes once and scans one bucket. New entries go to the front of their bucket, which is
// what the iteration order (buckets in index order, each bucket front to back) shows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

// The bucket of an id: mask AND (id XOR (id >> 8)), the id unsigned with a logical shift.
constexpr std::uint32_t obj_map_bucket(std::uint32_t mask, std::uint32_t id) {
  return mask & (id ^ (id >> 8));
}

// Key is ObjectId or CellId: a struct with a 32-bit `value` and equality.
template <class Key, class Value>
class ObjMap {
 public:
  struct Entry {
    Value value;
    Key key;
  };

  // bucket_count must be a power of two; it is the table's size for its whole life.
  explicit ObjMap(std::uint32_t bucket_count)
      : buckets_(normalised(bucket_count)), mask_(normalised(bucket_count) - 1) {}

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::uint32_t mask() const { return mask_; }
  std::size_t bucket_count() const { return buckets_.size(); }
  const std::vector<Entry>& bucket(std::size_t index) const { return buckets_.at(index); }

  const Value* get(Key key) const {
    for (const Entry& entry : buckets_[index_of(key)]) {
      if (entry.key == key) {
        return &entry.value;
      }
    }
    return nullptr;
  }

  Value* get_mut(Key key) {
    for (Entry& entry : buckets_[index_of(key)]) {
      if (entry.key == key) {
        return &entry.value;
      }
    }
    return nullptr;
  }

  bool contains(Key key) const { return get(key) != nullptr; }

  // Replaces in place and gives the old value back when the key is present; otherwise puts
  // the entry at the front of its bucket.
  std::optional<Value> insert(Key key, Value value) {
    std::vector<Entry>& list = buckets_[index_of(key)];
    for (Entry& entry : list) {
      if (entry.key == key) {
        std::optional<Value> old{std::move(entry.value)};
        entry.value = std::move(value);
        return old;
      }
    }
    list.insert(list.begin(), Entry{std::move(value), key});
    ++count_;
    return std::nullopt;
  }

  // Takes the entry out; the entries behind it close up in order.
  std::optional<Value> remove(Key key) {
    std::vector<Entry>& list = buckets_[index_of(key)];
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->key == key) {
        std::optional<Value> old{std::move(it->value)};
        list.erase(it);
        --count_;
        return old;
      }
    }
    return std::nullopt;
  }

  void clear() {
    for (auto& list : buckets_) {
      list.clear();
    }
    count_ = 0;
  }

  // Calls f(key, value) for every entry in iteration order.
  template <class F>
  void for_each(F&& f) const {
    for (const auto& list : buckets_) {
      for (const Entry& entry : list) {
        f(entry.key, entry.value);
      }
    }
  }

  template <class F>
  void for_each_mut(F&& f) {
    for (auto& list : buckets_) {
      for (Entry& entry : list) {
        f(entry.key, entry.value);
      }
    }
  }

  std::vector<Key> keys() const {
    std::vector<Key> out;
    out.reserve(count_);
    for_each([&](Key key, const Value&) { out.push_back(key); });
    return out;
  }

 private:
  // A count that is not a power of two is a programming error; round it up so the mask
  // still keeps every index below the bucket count.
  static std::uint32_t normalised(std::uint32_t count) {
    std::uint32_t n = 1;
    while (n < count && n < 0x8000'0000U) {
      n <<= 1;
    }
    return n;
  }

  std::size_t index_of(Key key) const { return obj_map_bucket(mask_, key.value); }

  std::vector<std::vector<Entry>> buckets_;
  std::size_t count_ = 0;
  std::uint32_t mask_ = 0;
};

// Diagnostic form: a map of key to value in iteration order, "{key: value, ...}".
template <class Key, class Value>
void write_form(std::string& out, const ObjMap<Key, Value>& map) {
  out += '{';
  bool first = true;
  map.for_each([&](Key key, const Value& value) {
    if (!first) {
      out += ", ";
    }
    first = false;
    using primitives::write_form;
    write_form(out, key);
    out += ": ";
    write_form(out, value);
  });
  out += '}';
}

}  // namespace ostrel::client_model
