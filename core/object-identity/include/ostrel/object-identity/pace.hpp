#pragma once

// Paced work: the index is built by one resumable task on the main thread that the runtime
// advances a slice at a time. The task is a chain of `Paced` coroutines; its only yield
// points are ticks (`co_await Tick{pace}`), each one unit of work. A tick counts its unit
// and, when the slice's deadline has come, suspends the whole chain; the next slice resumes
// it exactly there, without counting that unit again. Work between two ticks always runs
// whole, and nothing but `run_slice` (inside the build's `step`) ever resumes the task.
//
// A paced operation is written as a coroutine returning `Paced<T>`; it awaits other paced
// operations with `co_await`, which runs them to their end (through any number of slices)
// and gives their value. A coroutine starts only when awaited or run, and its parameters
// are copied into its frame: pass what must outlive a suspension by value or by a
// reference whose owner is a caller further up the chain.

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace ostrel::object_identity {

using Instant = std::chrono::steady_clock::time_point;
using Budget = std::chrono::nanoseconds;
// Where a pace reads the time: the monotonic clock, or a test's own.
using NowFn = std::function<Instant()>;

struct PaceState {
  // The end of the current slice; none before the first slice.
  std::optional<Instant> deadline;
  // Units of work run since the build started.
  std::uint64_t units_done = 0;
};

// The budget state shared by the build's handle and its task. The lock is held only for
// single field updates; everything else about a pace is main-thread only.
class Pace {
 public:
  explicit Pace(NowFn now = {});

  // Opens a slice that ends `budget` from now.
  void start_slice(Budget budget);
  std::uint64_t units() const;
  PaceState state() const;

  // Counts one unit of work; true when the slice is over (now at or past its deadline).
  bool count_unit();

  // The point the task suspended at when its last tick fired, taken once by the runner.
  void set_resume_point(std::coroutine_handle<> point) { resume_point_ = point; }
  std::coroutine_handle<> take_resume_point() { return std::exchange(resume_point_, {}); }

 private:
  mutable std::mutex lock_;
  PaceState state_;
  NowFn now_;
  std::coroutine_handle<> resume_point_;
};

using SharedPace = std::shared_ptr<Pace>;

// One unit of work and the task's only yield point: `co_await Tick{pace}`.
class Tick {
 public:
  explicit Tick(Pace& pace) : pace_(&pace) {}
  // A tick that counts only on every `every`-th position (positions 0, every, 2 × every,
  // ...), for the operations that spend one unit on a run of items.
  static Tick every(Pace& pace, std::uint64_t position, std::uint64_t every) {
    Tick tick(pace);
    tick.active_ = position % every == 0;
    return tick;
  }

  bool fired() const { return fired_; }

  bool await_ready() {
    if (!active_ || fired_) {
      return true;
    }
    return !pace_->count_unit();
  }
  void await_suspend(std::coroutine_handle<> point) {
    fired_ = true;
    pace_->set_resume_point(point);
  }
  void await_resume() const noexcept {}

 private:
  Pace* pace_;
  bool active_ = true;
  bool fired_ = false;
};

template <class T>
class Paced;

namespace detail {

struct PromiseBase {
  std::coroutine_handle<> continuation;

  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept {
      if (auto next = self.promise().continuation) {
        return next;
      }
      return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  // No exception leaves this component: one escaping a paced operation is a broken
  // invariant.
  void unhandled_exception() noexcept { std::terminate(); }
};

template <class T>
struct Promise : PromiseBase {
  std::optional<T> value;
  Paced<T> get_return_object();
  void return_value(T result) { value.emplace(std::move(result)); }
  T take() { return std::move(*value); }
};

template <>
struct Promise<void> : PromiseBase {
  Paced<void> get_return_object();
  void return_void() noexcept {}
  void take() noexcept {}
};

}  // namespace detail

// A paced operation giving a `T`: a coroutine that starts when awaited or run.
template <class T>
class [[nodiscard]] Paced {
 public:
  using promise_type = detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  explicit Paced(Handle handle) : handle_(handle) {}
  Paced(Paced&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Paced& operator=(Paced&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Paced(const Paced&) = delete;
  Paced& operator=(const Paced&) = delete;
  ~Paced() { reset(); }

  // Awaited by another paced operation: runs this one, then the awaiter goes on.
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
    handle_.promise().continuation = awaiter;
    return handle_;
  }
  T await_resume() { return handle_.promise().take(); }

  // Run as the root of a task.
  bool done() const { return handle_.done(); }
  void start() { handle_.resume(); }
  T take() { return handle_.promise().take(); }

 private:
  void reset() {
    if (handle_) {
      handle_.destroy();
    }
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
template <class T>
Paced<T> Promise<T>::get_return_object() {
  return Paced<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Paced<void> Promise<void>::get_return_object() {
  return Paced<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

// Runs one slice of `task` with `budget`: resumes it where its last tick fired (or starts
// it) and returns once a tick fires or the task ends. True when the task has ended; its
// value is then `task.take()`.
template <class T>
bool run_slice(Paced<T>& task, Pace& pace, Budget budget) {
  if (task.done()) {
    return true;
  }
  pace.start_slice(budget);
  if (auto point = pace.take_resume_point()) {
    point.resume();
  } else {
    task.start();
  }
  return task.done();
}

// Runs `task` to its end in slices of `budget`; the number of slices it took is added to
// `slices` when given. For tests and tools that need a paced operation's value at once.
template <class T>
T run_to_end(Paced<T> task, Pace& pace, Budget budget, std::uint64_t* slices = nullptr) {
  while (true) {
    if (slices != nullptr) {
      ++*slices;
    }
    if (run_slice(task, pace, budget)) {
      break;
    }
  }
  return task.take();
}

}  // namespace ostrel::object_identity
