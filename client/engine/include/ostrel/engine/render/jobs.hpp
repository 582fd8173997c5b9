#pragma once

// The pool that compiles the renderer's pipelines and sub-renderers while it is built. Each
// piece of work is handed over as a job and a `Pending` result comes back at once; the builder
// goes on and waits for each result where it needs it. The pool lives only while one renderer
// is built: dropping it closes its queue, lets the workers finish every job queued before, and
// joins them in the order they were started. With one thread or fewer (or when the
// environment asks for it) every job runs on the calling thread as it is handed over, so that
// the program behaves the same without a pool.
//
// A job's work returns std::expected<T, EngineError>, which `wait` hands back as it is. An
// exception escaping the work (which it should never throw) is caught on the worker and thrown
// again in the waiter, as if the work had run there; the worker goes on with the next job.
//
// Threads: the workers ("pipelines 0", "pipelines 1", ...) share one mutex around the queue's
// receiving end, held while a worker waits for a job and released before the job runs; each
// result travels on a one-shot channel of its own, so each waiter waits only for its job.

#include <ostrel/engine/render/error.hpp>

#include <ostrel/primitives/thread.hpp>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::engine {

namespace jobs {

// The most threads a count from the environment asks for: the pool starts no more.
inline constexpr std::size_t kMostThreads = 64;

// True when OSTREL_SERIAL_PIPELINES is set to a non-empty value other than "0".
bool serial_asked();

// A count as OSTREL_PIPELINE_THREADS gives it: after white space is removed at both ends,
// digits only, one optional leading "+", at least one digit, fitting 64 bits.
std::optional<std::uint64_t> parse_count(std::string_view text);

// The pool's size from the two variables (nothing when unset) and the processors the system
// reports (nothing when it cannot say): 0 when the serial switch is on; else the parsed
// thread count up to 64 (when the value is UTF-8 and parses); else min(max(cores − 2, 2), 8)
// with 4 cores assumed. A count of one or less makes a serial pool.
std::size_t thread_count(std::optional<std::string_view> serial,
                         std::optional<std::string_view> threads, std::optional<std::size_t> cores);

// The processors this process may run on, when the system says.
std::optional<std::size_t> processor_count();

}  // namespace jobs

namespace detail {

inline constexpr std::string_view kLostJob = "a pipeline job's thread was lost before it ran";

// The one-shot channel of a job's result. Closed without a result when the job is dropped
// unrun.
template <class T>
struct ResultSlot {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<std::expected<T, EngineError>> value;
  std::exception_ptr failure;
  bool closed = false;
};

template <class T>
class ResultSender {
 public:
  explicit ResultSender(std::shared_ptr<ResultSlot<T>> slot) : slot_(std::move(slot)) {}
  ResultSender(ResultSender&&) noexcept = default;
  ResultSender& operator=(ResultSender&&) = delete;
  ~ResultSender() {
    if (slot_) {
      finish([](ResultSlot<T>&) {});
    }
  }

  void send(std::expected<T, EngineError> value) {
    finish([&](ResultSlot<T>& slot) { slot.value.emplace(std::move(value)); });
  }
  void fail(std::exception_ptr failure) {
    finish([&](ResultSlot<T>& slot) { slot.failure = std::move(failure); });
  }

 private:
  template <class Fill>
  void finish(Fill fill) {
    {
      std::lock_guard lock(slot_->mutex);
      fill(*slot_);
      slot_->closed = true;
    }
    slot_->arrived.notify_all();
    slot_.reset();
  }
  std::shared_ptr<ResultSlot<T>> slot_;
};

struct Job {
  virtual ~Job() = default;
  virtual void run() = 0;
};

template <class T, class Work>
struct BoxedJob final : Job {
  BoxedJob(Work work, ResultSender<T> sender) : work(std::move(work)), sender(std::move(sender)) {}
  void run() override {
    try {
      sender.send(work());
    } catch (...) {
      sender.fail(std::current_exception());
    }
  }
  Work work;
  ResultSender<T> sender;
};

// An unbounded first-in first-out queue of jobs that can be closed.
class JobQueue {
 public:
  void push(std::unique_ptr<Job> job);
  // The next job, waiting for one; nothing once the queue is closed and empty.
  std::unique_ptr<Job> pop();
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<Job>> jobs_;
  bool closed_ = false;
};

template <class R>
struct JobResult;
template <class T>
struct JobResult<std::expected<T, EngineError>> {
  using type = T;
};

}  // namespace detail

template <class T>
class Pending {
 public:
  explicit Pending(std::expected<T, EngineError> ready) : state_(std::move(ready)) {}
  explicit Pending(std::shared_ptr<detail::ResultSlot<T>> waiting) : state_(std::move(waiting)) {}

  // The job's result, once it has run. Throws again what escaped the job's work; stops the
  // program when the job was dropped unrun.
  std::expected<T, EngineError> wait() && {
    if (auto* ready = std::get_if<0>(&state_)) {
      return std::move(*ready);
    }
    detail::ResultSlot<T>& slot = *std::get<1>(state_);
    std::unique_lock lock(slot.mutex);
    slot.arrived.wait(lock, [&] { return slot.closed; });
    if (slot.failure) {
      std::rethrow_exception(slot.failure);
    }
    if (!slot.value) {
      primitives::thread::invariant_failed(detail::kLostJob);
    }
    return std::move(*slot.value);
  }

 private:
  std::variant<std::expected<T, EngineError>, std::shared_ptr<detail::ResultSlot<T>>> state_;
};

class Jobs {
 public:
  // A pool sized by the environment and the processors (see jobs::thread_count).
  static Jobs create();
  // A pool of `count` workers; serial for one or less, and when no thread could be started.
  static Jobs with_threads(std::size_t count);

  Jobs(Jobs&&) noexcept;
  Jobs& operator=(Jobs&&) = delete;
  ~Jobs();

  // The workers started; 0 for a serial pool.
  std::size_t threads() const { return workers_.size(); }

  template <class Work>
  auto run(Work work) -> Pending<typename detail::JobResult<std::invoke_result_t<Work&>>::type> {
    using T = typename detail::JobResult<std::invoke_result_t<Work&>>::type;
    if (!shared_) {
      return Pending<T>(work());
    }
    auto slot = std::make_shared<detail::ResultSlot<T>>();
    auto job =
        std::make_unique<detail::BoxedJob<T, Work>>(std::move(work), detail::ResultSender<T>(slot));
    // With every worker gone the job is dropped unrun, which closes its result.
    if (shared_->live.load() > 0) {
      shared_->queue.push(std::move(job));
    }
    return Pending<T>(std::move(slot));
  }

 private:
  struct Shared {
    detail::JobQueue queue;
    std::mutex receiver;
    std::atomic<std::size_t> live{0};
  };
  Jobs() = default;
  static void work_on(Shared& shared);

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> workers_;
};

}  // namespace ostrel::engine
