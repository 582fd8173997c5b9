#pragma once

// A queue of entries in one block of memory, for the session's small bounded tables: taken
// from the front, added at the back or in order anywhere. An empty queue holds no memory and
// one entry one allocation, where a deque takes two blocks up front. Entries taken from the
// front leave room there, which an entry going in near the front reuses; the room is given
// back once it outgrows what is left.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace ostrel::client_net {

template <class T>
class FlatQueue {
 public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  bool empty() const { return head_ == items_.size(); }
  std::size_t size() const { return items_.size() - head_; }

  iterator begin() { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  const_iterator end() const { return items_.end(); }

  T& front() { return items_[head_]; }
  const T& front() const { return items_[head_]; }
  T& back() { return items_.back(); }
  const T& back() const { return items_.back(); }
  T& operator[](std::size_t i) { return items_[head_ + i]; }
  const T& operator[](std::size_t i) const { return items_[head_ + i]; }

  void push_back(T value) { items_.push_back(std::move(value)); }

  void pop_front() {
    items_[head_] = T{};
    ++head_;
    settle();
  }

  // Puts `value` before `at`, moving the entries on the shorter side of it.
  iterator insert(const_iterator at, T value) {
    const auto index = static_cast<std::size_t>(at - cbegin());
    if (index != size() && index <= size() / 2) {
      if (head_ == 0) {
        make_front_room();
      }
      --head_;
      std::move(begin() + 1, begin() + 1 + static_cast<std::ptrdiff_t>(index), begin());
      items_[head_ + index] = std::move(value);
      return begin() + static_cast<std::ptrdiff_t>(index);
    }
    return items_.insert(at, std::move(value));
  }

  // Removes the entry at `at`, moving the entries on the shorter side of it.
  iterator erase(const_iterator at) {
    const auto index = static_cast<std::size_t>(at - cbegin());
    if (index < size() / 2) {
      std::move_backward(begin(), begin() + static_cast<std::ptrdiff_t>(index),
                         begin() + static_cast<std::ptrdiff_t>(index) + 1);
      pop_front();
      return begin() + static_cast<std::ptrdiff_t>(index);
    }
    return items_.erase(at);
  }

  void clear() {
    items_.clear();
    head_ = 0;
  }

 private:
  const_iterator cbegin() const { return begin(); }

  // Room before the first entry, as much as there are entries: filling it costs one move of
  // them, and it lasts until as many entries have gone in at the front.
  void make_front_room() {
    const std::size_t room = std::max<std::size_t>(size(), 1);
    std::vector<T> moved;
    moved.reserve(room + size() + 1);
    moved.resize(room);
    std::move(items_.begin(), items_.end(), std::back_inserter(moved));
    items_ = std::move(moved);
    head_ = room;
  }

  // Gives the room at the front back once it is more than twice what is left, so that the
  // entries taken cost no more than a constant each.
  void settle() {
    if (head_ == items_.size()) {
      clear();
    } else if (head_ > 2 * size() + 16) {
      items_.erase(items_.begin(), begin());
      head_ = 0;
    }
  }

  std::vector<T> items_;
  std::size_t head_ = 0;
};

}  // namespace ostrel::client_net
