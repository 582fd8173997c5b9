#pragma once

// A value kept in a heap allocation of its own, so that a variant holding a large record
// (a character list, a player description, a data chunk) stays as small as its other
// alternatives. Copies are deep; equality compares the values.

#include <memory>
#include <string>
#include <utility>

namespace ostrel::client_net {

template <class T>
class Boxed {
 public:
  Boxed() : value_(std::make_unique<T>()) {}
  Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit on purpose
  Boxed(const Boxed& other) : value_(std::make_unique<T>(*other.value_)) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) {
      value_ = std::make_unique<T>(*other.value_);
    }
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }

  friend bool operator==(const Boxed& a, const Boxed& b) {
    if (!a.value_ || !b.value_) {
      return a.value_ == b.value_;
    }
    return *a.value_ == *b.value_;
  }

 private:
  std::unique_ptr<T> value_;
};

template <class T>
void write_form(std::string& out, const Boxed<T>& value) {
  write_form(out, *value);
}

}  // namespace ostrel::client_net
