#include <ostrel/engine/render/environment.hpp>
#include <ostrel/engine/render/jobs.hpp>

#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#ifdef __linux__
#include <sched.h>
#endif

namespace ostrel::engine {

namespace {
constexpr const char* kSerialPipelines = "OSTREL_SERIAL_PIPELINES";
constexpr const char* kPipelineThreads = "OSTREL_PIPELINE_THREADS";
}  // namespace

namespace jobs {

namespace {

constexpr std::size_t kAssumedCores = 4;
constexpr std::size_t kFewestThreads = 2;
constexpr std::size_t kMostDefaultThreads = 8;

// Unicode's White_Space characters.
bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = primitives::utf8::decode_at(text, at);
    if (!decoded.code || !white_space(*decoded.code)) {
      begin = std::min(begin, at);
      end = at + decoded.length;
    }
    at += decoded.length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

}  // namespace

bool serial_asked() {
  return switch_on(environment_value(kSerialPipelines));
}

std::optional<std::uint64_t> parse_count(std::string_view text) {
  text = trim(text);
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint64_t count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (count > (UINT64_MAX - digit) / 10) {
      return std::nullopt;
    }
    count = count * 10 + digit;
  }
  return count;
}

std::size_t thread_count(std::optional<std::string_view> serial,
                         std::optional<std::string_view> threads,
                         std::optional<std::size_t> cores) {
  if (switch_on(serial)) {
    return 0;
  }
  if (threads && primitives::utf8::is_valid(*threads)) {
    if (const auto count = parse_count(*threads)) {
      return static_cast<std::size_t>(std::min<std::uint64_t>(*count, kMostThreads));
    }
  }
  const std::size_t available = cores.value_or(kAssumedCores);
  const std::size_t spare = available >= 2 ? available - 2 : 0;
  return std::min(std::max(spare, kFewestThreads), kMostDefaultThreads);
}

std::optional<std::size_t> processor_count() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    if (const int count = CPU_COUNT(&set); count > 0) {
      return static_cast<std::size_t>(count);
    }
  }
#endif
  if (const unsigned count = std::thread::hardware_concurrency(); count > 0) {
    return count;
  }
  return std::nullopt;
}

}  // namespace jobs

namespace detail {

void JobQueue::push(std::unique_ptr<Job> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

std::unique_ptr<Job> JobQueue::pop() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
  if (jobs_.empty()) {
    return nullptr;
  }
  std::unique_ptr<Job> job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void JobQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

}  // namespace detail

Jobs Jobs::create() {
  // With the serial switch on, the thread count is not read at all.
  const auto serial = environment_value(kSerialPipelines);
  const auto threads = switch_on(serial) ? std::nullopt : environment_value(kPipelineThreads);
  return with_threads(jobs::thread_count(serial, threads, jobs::processor_count()));
}

Jobs Jobs::with_threads(std::size_t count) {
  Jobs pool;
  if (count <= 1) {
    return pool;
  }
  pool.shared_ = std::make_shared<Shared>();
  for (std::size_t i = 0; i < count; ++i) {
    pool.shared_->live.fetch_add(1);
    try {
      pool.workers_.push_back(primitives::thread::start(
          fmt::format("pipelines {}", i), [shared = pool.shared_] { work_on(*shared); }));
    } catch (const std::system_error&) {
      // A thread the system cannot give is skipped; the others take its share.
      pool.shared_->live.fetch_sub(1);
    }
  }
  if (pool.workers_.empty()) {
    pool.shared_.reset();
  }
  return pool;
}

void Jobs::work_on(Shared& shared) {
  for (;;) {
    std::unique_ptr<detail::Job> job;
    {
      // Held while waiting, so that one worker waits on the queue and the others on the lock;
      // released before the job runs.
      std::lock_guard hold(shared.receiver);
      job = shared.queue.pop();
    }
    if (!job) {
      break;
    }
    job->run();
  }
  shared.live.fetch_sub(1);
}

Jobs::Jobs(Jobs&&) noexcept = default;

Jobs::~Jobs() {
  if (shared_) {
    shared_->queue.close();
  }
  for (std::thread& worker : workers_) {
    worker.join();
  }
}

}  // namespace ostrel::engine
