#pragma once

// A value behind its own lock, for state that the main thread and the travel planner's thread
// share. Work done under the lock is short and does not throw, save for running out of memory
// while a container grows. Should that happen, the value may be half changed, so the guard
// is given up: the value is emptied, every later read answers as if empty and every later
// write is skipped, while the other guards of the owner go on working.

#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>
#include <type_traits>
#include <utility>

namespace ostrel::world_data {

template <class T, class Mutex = std::mutex>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  // `f(T&)`'s result, or none when the guard was given up (before or during the call).
  template <class F>
  auto write(F&& f) -> std::optional<std::invoke_result_t<F, T&>>
    requires(!std::is_void_v<std::invoke_result_t<F, T&>>)
  {
    std::unique_lock lock(mutex_);
    if (abandoned_) {
      return std::nullopt;
    }
    try {
      return std::forward<F>(f)(value_);
    } catch (const std::bad_alloc&) {
      abandon();
      return std::nullopt;
    }
  }

  // Whether `f(T&)` ran to its end.
  template <class F>
  bool update(F&& f)
    requires std::is_void_v<std::invoke_result_t<F, T&>>
  {
    return write([&](T& value) {
             std::forward<F>(f)(value);
             return true;
           })
        .has_value();
  }

  // `f(const T&)`'s result, or none when the guard was given up. A reader holds the lock
  // shared when the mutex allows it.
  template <class F>
  auto read(F&& f) const -> std::optional<std::invoke_result_t<F, const T&>> {
    auto lock = lock_for_reading();
    if (abandoned_) {
      return std::nullopt;
    }
    try {
      return std::forward<F>(f)(std::as_const(value_));
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }

  bool abandoned() const {
    auto lock = lock_for_reading();
    return abandoned_;
  }

 private:
  auto lock_for_reading() const {
    if constexpr (std::is_same_v<Mutex, std::shared_mutex>) {
      return std::shared_lock(mutex_);
    } else {
      return std::unique_lock(mutex_);
    }
  }

  void abandon() noexcept {
    abandoned_ = true;
    T emptied{};
    using std::swap;
    swap(value_, emptied);
  }

  mutable Mutex mutex_;
  T value_{};
  bool abandoned_ = false;
};

}  // namespace ostrel::world_data
