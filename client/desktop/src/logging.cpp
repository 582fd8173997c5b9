#include <ostrel/desktop/logging.hpp>

#include "write_all.hpp"

#include <ostrel/desktop/log_targets.hpp>
#include <ostrel/diagnostics/log_ring.hpp>
#include <ostrel/primitives/log_filter.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/thread.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace ostrel::desktop::logging {
namespace log = primitives::log;
namespace fs = std::filesystem;

namespace {

using log_targets::kLogging;

using detail::write_all;

// The text with every byte that does not start a valid UTF-8 character replaced by U+FFFD.
std::string valid_text(std::string text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || primitives::utf8::is_valid(text)) {
    return text;
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = primitives::utf8::decode_at(text, at);
    if (decoded.code) {
      out.append(text, at, decoded.length);
    } else {
      primitives::utf8::append(out, U'\uFFFD');
    }
    at += decoded.length;
  }
  return out;
}

// "LEVEL a{x=1}:b: target: ", the start every output shares.
void append_head(std::string& out, log::Level level, std::string_view target) {
  out += log::level_name(level);
  out += ' ';
  bool inside = false;
  log::for_each_open_span([&out, &inside](const log::OpenSpan& span) {
    out += span.name;
    if (!span.fields.empty()) {
      out += '{';
      out += span.fields;
      out += '}';
    }
    out += ':';
    inside = true;
  });
  if (inside) {
    out += ' ';
  }
  out += target;
  out += ": ";
}

// What every event is handed to, on the thread that logs.
class Fanout {
 public:
  Fanout(std::shared_ptr<Channel> channel, bool file,
         std::function<std::chrono::system_clock::time_point()> now)
      : channel_(std::move(channel)), file_(file), now_(std::move(now)) {}

  void event(log::Level level, std::string_view target, std::string_view message) {
    std::string body;
    append_head(body, level, target);
    body += message;
    deliver(std::move(body), {});
  }

  void span_closed(const log::SpanClose& close) {
    std::string body;
    append_head(body, close.level, close.target);
    body += "close";
    deliver(std::move(body), fmt::format(" time.busy={} time.idle={}", span_time(close.busy),
                                         span_time(close.idle)));
  }

 private:
  // `stamped_tail` follows the body on the outputs with time stamps only.
  void deliver(std::string body, std::string_view stamped_tail) {
    body = valid_text(std::move(body));
    std::string stamped = time_stamp(now_ ? now_() : std::chrono::system_clock::now());
    stamped += ' ';
    stamped += body;
    stamped += stamped_tail;
    diagnostics::RECENT.push(stamped);
    body += '\n';
    if (file_) {
      stamped += '\n';
      channel_->send({LineKind::Stderr, std::move(body)}, {LineKind::File, std::move(stamped)});
    } else {
      channel_->send({LineKind::Stderr, std::move(body)});
    }
  }

  std::shared_ptr<Channel> channel_;
  bool file_;
  std::function<std::chrono::system_clock::time_point()> now_;
};

// Consecutive lines for one output go out in one write, up to this many bytes.
constexpr std::size_t kWriteBatchBytes = 64 << 10;

// The log thread's loop: it takes every waiting line at once and writes them in order.
void write_lines(Channel& channel, int standard_error, int file) {
  // A standard error whose reader has gone fails the write instead of ending the process.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  std::deque<Line> lines;
  std::string batch;
  int batch_fd = -1;
  const auto flush = [&] {
    if (batch_fd >= 0) {
      write_all(batch_fd, batch);
    }
    batch.clear();
  };
  bool stopped = false;
  while (!stopped) {
    channel.receive_all(lines);
    for (const Line& line : lines) {
      if (line.kind == LineKind::Stop) {
        stopped = true;
        break;
      }
      const int fd = line.kind == LineKind::Stderr ? standard_error : file;
      if (fd != batch_fd || batch.size() + line.bytes.size() > kWriteBatchBytes) {
        flush();
        batch_fd = fd;
      }
      batch += line.bytes;
    }
    flush();
    if (const std::uint64_t dropped = channel.take_dropped_when_empty(); dropped > 0) {
      log::warn(kLogging, "{} log line(s) dropped while the log output was blocked", dropped);
    }
  }
  channel.close();
  std::fflush(stderr);
  if (file >= 0) {
    ::close(file);
  }
}

}  // namespace

Channel::Channel(std::size_t max_bytes) : max_bytes_(max_bytes) {}

bool Channel::push(Line& line, bool& was_empty) {
  if (closed_) {
    return false;
  }
  if (line.kind != LineKind::Stop) {
    if (bytes_ + line.bytes.size() > max_bytes_) {
      ++dropped_;
      return false;
    }
    bytes_ += line.bytes.size();
  }
  was_empty = was_empty || lines_.empty();
  lines_.push_back(std::move(line));
  return true;
}

// The receiver waits only on an empty channel: waking it for every line would cost a system
// call per line while it is busy writing.
void Channel::send(Line line) {
  bool was_empty = false;
  {
    const std::lock_guard lock(mutex_);
    push(line, was_empty);
  }
  if (was_empty) {
    ready_.notify_one();
  }
}

void Channel::send(Line first, Line second) {
  bool was_empty = false;
  {
    const std::lock_guard lock(mutex_);
    push(first, was_empty);
    push(second, was_empty);
  }
  if (was_empty) {
    ready_.notify_one();
  }
}

void Channel::receive_all(std::deque<Line>& lines) {
  lines.clear();
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [this] { return !lines_.empty(); });
  lines.swap(lines_);
  bytes_ = 0;
}

std::uint64_t Channel::take_dropped_when_empty() {
  const std::lock_guard lock(mutex_);
  if (!lines_.empty()) {
    return 0;
  }
  return std::exchange(dropped_, 0);
}

void Channel::close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  lines_.clear();
  bytes_ = 0;
}

std::optional<std::thread> writer(std::shared_ptr<Channel> channel, int standard_error, int file) {
  try {
    return primitives::thread::start(std::string(kThreadName), [channel, standard_error, file] {
      write_lines(*channel, standard_error, file);
    });
  } catch (const std::system_error&) {
    channel->close();
    if (file >= 0) {
      ::close(file);
    }
    return std::nullopt;
  }
}

Settings Settings::of(const client_config::Config& config) {
  return Settings{config.log, config.log_file, config.log_spans, config.prefs_path};
}

Guard::Guard(std::shared_ptr<Channel> channel, std::optional<std::thread> thread)
    : state_(std::make_unique<State>()) {
  state_->channel = std::move(channel);
  state_->thread = std::move(thread);
}

Guard::~Guard() {
  stop();
}

Guard& Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    stop();
    state_ = std::move(other.state_);
  }
  return *this;
}

void Guard::stop() {
  if (!state_) {
    return;
  }
  std::shared_ptr<Channel> channel;
  {
    const std::lock_guard lock(state_->mutex);
    channel = std::exchange(state_->channel, nullptr);
    if (channel) {
      channel->send({LineKind::Stop, {}});
    }
  }
  if (state_->thread && state_->thread->joinable()) {
    state_->thread->join();
  }
  state_->thread.reset();
}

fs::path log_file_path(const fs::path& preferences_path) {
  const fs::path folder = preferences_path.parent_path();
  return folder.empty() ? fs::path(kLogFileName) : folder / kLogFileName;
}

std::string time_stamp(std::chrono::system_clock::time_point when) {
  using std::chrono::duration_cast;
  using std::chrono::microseconds;
  const auto micros = duration_cast<microseconds>(when.time_since_epoch()).count();
  std::int64_t seconds = micros / 1'000'000;
  std::int64_t fraction = micros % 1'000'000;
  if (fraction < 0) {
    fraction += 1'000'000;
    --seconds;
  }
  // Lines come many to a second: the date and time are worked out once a second a thread.
  thread_local std::int64_t cached_second = std::numeric_limits<std::int64_t>::min();
  thread_local std::string cached_text;
  if (seconds != cached_second) {
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (::gmtime_r(&whole, &parts) == nullptr) {
      return fmt::format("{}.{:06}Z", seconds, fraction);
    }
    cached_text =
        fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.", parts.tm_year + 1900, parts.tm_mon + 1,
                    parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    cached_second = seconds;
  }
  std::string out;
  out.reserve(cached_text.size() + 7);
  out += cached_text;
  fmt::format_to(std::back_inserter(out), "{:06}Z", fraction);
  return out;
}

std::string span_time(std::chrono::nanoseconds time) {
  const auto ns = static_cast<double>(time.count());
  if (time.count() < 1'000) {
    return fmt::format("{}ns", time.count());
  }
  if (time.count() < 1'000'000) {
    return fmt::format("{:.2f}us", ns / 1e3);
  }
  if (time.count() < 1'000'000'000) {
    return fmt::format("{:.2f}ms", ns / 1e6);
  }
  return fmt::format("{:.2f}s", ns / 1e9);
}

Guard set_up(const Settings& settings, const Outputs& outputs) {
  auto channel = std::make_shared<Channel>(outputs.channel_bytes);
  const fs::path file_path = log_file_path(settings.preferences_path);

  log::TargetFilter filter = log::TargetFilter::at(log::Level::Info);
  std::optional<std::string> filter_error;
  if (settings.filter) {
    if (auto parsed = log::TargetFilter::parse(*settings.filter)) {
      filter = std::move(*parsed);
    } else {
      filter_error = std::move(parsed).error();
    }
  }

  int file = -1;
  std::optional<std::string> file_error;
  if (settings.log_file) {
    file = ::open(file_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0) {
      file_error = std::strerror(errno);
    }
  }

  auto thread = writer(channel, outputs.standard_error, file);

  auto fanout = std::make_shared<Fanout>(channel, file >= 0, outputs.now);
  log::Pipeline pipeline;
  pipeline.sink = [fanout](log::Level level, std::string_view target, std::string_view line) {
    fanout->event(level, target, line);
  };
  const log::Level most_verbose = filter.most_verbose();
  pipeline.filter = [filter = std::move(filter)](log::Level level, std::string_view target) {
    return filter.accepts(level, target);
  };
  pipeline.most_verbose = most_verbose;
  if (settings.spans) {
    pipeline.span_closed = [fanout](const log::SpanClose& close) { fanout->span_closed(close); };
  }
  (void)log::install_if_none(std::move(pipeline));

  if (filter_error) {
    std::string quoted;
    primitives::write_form(quoted, *settings.filter);
    log::warn(kLogging, "the log filter {} is not one this client reads ({}); logging at info",
              quoted, *filter_error);
  }
  if (file_error) {
    log::warn(kLogging, "the log file {} would not open: {}", file_path.string(), *file_error);
  } else if (file >= 0) {
    log::info(kLogging, "log file {}, process {}", file_path.string(), ::getpid());
  }
  return Guard(std::move(channel), std::move(thread));
}

}  // namespace ostrel::desktop::logging
