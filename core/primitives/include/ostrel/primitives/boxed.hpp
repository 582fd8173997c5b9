#pragma once

// A value kept in a heap allocation of its own, so that a variant holding a few large records
// (a character list, a spell table) stays as small as its other alternatives. Copies are
// deep; equality compares the values.
//
// Only a moved-from box is empty. Copying or comparing one is safe (an empty box equals only
// another empty box); reading through one is a broken invariant and stops the program.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace ostrel::primitives {

template <class T>
class Boxed {
 public:
  Boxed() : value_(std::make_unique<T>()) {}
  Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit on purpose
  Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) {
      value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    }
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  // False only for a box whose value was moved out.
  bool has_value() const { return value_ != nullptr; }

  const T& operator*() const { return *checked(); }
  T& operator*() { return *checked(); }
  const T* operator->() const { return checked(); }
  T* operator->() { return checked(); }

  friend bool operator==(const Boxed& a, const Boxed& b) {
    if (!a.value_ || !b.value_) {
      return a.value_ == b.value_;
    }
    return *a.value_ == *b.value_;
  }

 private:
  T* checked() const {
    if (!value_) [[unlikely]] {
      std::fputs("a moved-from Boxed value was read\n", stderr);
      std::abort();
    }
    return value_.get();
  }

  std::unique_ptr<T> value_;
};

template <class T>
void write_form(std::string& out, const Boxed<T>& value) {
  write_form(out, *value);
}

}  // namespace ostrel::primitives
