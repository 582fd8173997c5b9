#pragma once

// The vertex list of one collision polygon. Terrain triangles and the quads of rooms and
// walls hold their few vertices in place, so that making a block's polygons allocates nothing
// for them; a longer list lives on the heap. Reads as a contiguous sequence, as a vector does.

#include <ostrel/primitives/space.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::physics {

class VertexList {
 public:
  using value_type = primitives::Vec3;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = value_type&;
  using const_reference = const value_type&;
  using pointer = value_type*;
  using const_pointer = const value_type*;
  using iterator = value_type*;
  using const_iterator = const value_type*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  // Vertices held without an allocation.
  static constexpr std::size_t kInPlace = 4;

  VertexList() = default;
  VertexList(std::initializer_list<value_type> vertices) {
    assign(vertices.begin(), vertices.end());
  }
  // Converts from the vector form that polygons are written in.
  VertexList(const std::vector<value_type>& vertices) {  // NOLINT(google-explicit-constructor)
    assign(vertices.begin(), vertices.end());
  }
  VertexList(const VertexList& other) { assign(other.begin(), other.end()); }
  VertexList(VertexList&& other) noexcept { take(other); }
  VertexList& operator=(const VertexList& other) {
    if (this != &other) {
      assign(other.begin(), other.end());
    }
    return *this;
  }
  VertexList& operator=(VertexList&& other) noexcept {
    if (this != &other) {
      take(other);
    }
    return *this;
  }
  VertexList& operator=(std::initializer_list<value_type> vertices) {
    assign(vertices.begin(), vertices.end());
    return *this;
  }
  ~VertexList() = default;

  // The vector form, for code that takes one.
  operator std::vector<value_type>() const {  // NOLINT(google-explicit-constructor)
    return std::vector<value_type>(begin(), end());
  }

  template <std::forward_iterator It>
  void assign(It first, It last) {
    const auto count = static_cast<std::size_t>(std::distance(first, last));
    size_ = 0;
    reserve(count);
    std::copy(first, last, data());
    size_ = static_cast<std::uint32_t>(count);
  }

  void reserve(std::size_t count) {
    if (count > capacity_) {
      grow(count);
    }
  }
  void push_back(const value_type& vertex) {
    if (size_ == capacity_) {
      grow(2 * static_cast<std::size_t>(capacity_));
    }
    data()[size_++] = vertex;
  }
  template <class... Args>
  value_type& emplace_back(Args&&... args) {
    push_back(value_type{std::forward<Args>(args)...});
    return back();
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  void resize(std::size_t count) {
    reserve(count);
    std::fill(data() + std::min<std::size_t>(size_, count), data() + count, value_type{});
    size_ = static_cast<std::uint32_t>(count);
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  value_type* data() { return heap_ ? heap_.get() : in_place_.data(); }
  const value_type* data() const { return heap_ ? heap_.get() : in_place_.data(); }
  value_type& operator[](std::size_t i) { return data()[i]; }
  const value_type& operator[](std::size_t i) const { return data()[i]; }
  value_type& front() { return data()[0]; }
  const value_type& front() const { return data()[0]; }
  value_type& back() { return data()[size_ - 1]; }
  const value_type& back() const { return data()[size_ - 1]; }

  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  friend bool operator==(const VertexList& a, const VertexList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const VertexList& a, const std::vector<value_type>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void grow(std::size_t count) {
    auto bigger = std::make_unique_for_overwrite<value_type[]>(count);
    std::copy(begin(), end(), bigger.get());
    heap_ = std::move(bigger);
    capacity_ = static_cast<std::uint32_t>(count);
  }
  void take(VertexList& other) {
    if (other.heap_) {
      heap_ = std::move(other.heap_);
      capacity_ = other.capacity_;
    } else {
      heap_.reset();
      capacity_ = kInPlace;
      std::copy(other.in_place_.begin(), other.in_place_.begin() + other.size_, in_place_.begin());
    }
    size_ = other.size_;
    other.size_ = 0;
    other.capacity_ = kInPlace;
  }

  std::array<value_type, kInPlace> in_place_;
  std::unique_ptr<value_type[]> heap_;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = kInPlace;
};

// Written as the vector of the same vertices is.
void write_form(std::string& out, const VertexList& vertices);

}  // namespace ostrel::physics
