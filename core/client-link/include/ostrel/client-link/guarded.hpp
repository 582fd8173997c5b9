#pragma once

// A value shared between the main thread and a background fetch, under its own mutex. A
// failure while the mutex is held (an allocation that fails while the value is copied in)
// leaves the value unknown: the slot is then marked abandoned for good, and every later
// reader and writer passes it by, as they would pass a lock whose holder died.

#include <mutex>
#include <optional>
#include <utility>

namespace ostrel::client_link {

template <class T>
class Guarded {
 public:
  // Runs `f` with the value under the lock; false (and `f` not run) once the slot is
  // abandoned. What `f` throws abandons the slot and goes on to the caller.
  template <class F>
  bool with(F&& f) {
    std::lock_guard lock(mutex_);
    if (abandoned_) {
      return false;
    }
    try {
      std::forward<F>(f)(value_);
    } catch (...) {
      abandoned_ = true;
      throw;
    }
    return true;
  }

  // Replaces the value; false when the slot is abandoned.
  bool put(T value) {
    return with([&](std::optional<T>& held) { held = std::move(value); });
  }

  // Takes the value out; none when there is none or the slot is abandoned.
  std::optional<T> take() {
    std::optional<T> taken;
    with([&](std::optional<T>& held) { taken.swap(held); });
    return taken;
  }

  // A copy of the value; none when there is none or the slot is abandoned.
  std::optional<T> copy() {
    std::optional<T> copied;
    with([&](std::optional<T>& held) { copied = held; });
    return copied;
  }

  bool abandoned() {
    std::lock_guard lock(mutex_);
    return abandoned_;
  }

 private:
  std::mutex mutex_;
  std::optional<T> value_;
  bool abandoned_ = false;
};

}  // namespace ostrel::client_link
