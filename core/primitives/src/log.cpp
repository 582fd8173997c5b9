#include <ostrel/primitives/log.hpp>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace ostrel::primitives::log {

namespace detail {
void malformed_log_target() {}
}  // namespace detail

struct Capture::State {
  Filter filter;
  mutable std::mutex mutex;
  bool stopped = false;
  std::vector<Line> lines;

  bool accepts(Level level, std::string_view target) const {
    return !filter || filter(level, target);
  }
};

namespace {

struct Installation {
  Sink sink;
  Filter filter;
};

using Captures = std::vector<std::shared_ptr<Capture::State>>;

// The facility's lock guards only these two pointers. A writer copies them under the lock
// and calls the sink, the filters and the captures outside it: a sink that logs, installs
// or blocks holds up nobody, and the copy keeps the sink it calls alive until it returns.
struct Facility {
  std::mutex mutex;
  std::shared_ptr<const Installation> installation;
  std::shared_ptr<const Captures> captures;
};

Facility& facility() {
  static Facility state;
  return state;
}

struct Snapshot {
  std::shared_ptr<const Installation> installation;
  std::shared_ptr<const Captures> captures;
};

Snapshot snapshot() {
  auto& state = facility();
  std::lock_guard lock(state.mutex);
  return {state.installation, state.captures};
}

bool sink_takes(const Installation* installation, Level level, std::string_view target) {
  if (installation == nullptr) {
    return level <= Level::Warn;
  }
  return !installation->filter || installation->filter(level, target);
}

void add_capture(std::shared_ptr<Capture::State> capture) {
  auto& state = facility();
  std::lock_guard lock(state.mutex);
  auto next =
      state.captures ? std::make_shared<Captures>(*state.captures) : std::make_shared<Captures>();
  next->push_back(std::move(capture));
  state.captures = std::move(next);
}

void remove_capture(const Capture::State* capture) {
  auto& state = facility();
  std::lock_guard lock(state.mutex);
  if (!state.captures) {
    return;
  }
  auto next = std::make_shared<Captures>(*state.captures);
  std::erase_if(*next, [capture](const auto& live) { return live.get() == capture; });
  state.captures = next->empty() ? nullptr : std::move(next);
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "INFO";
}

void install(Sink sink, Filter filter) {
  std::shared_ptr<const Installation> next;
  if (sink) {
    next = std::make_shared<const Installation>(Installation{std::move(sink), std::move(filter)});
  }
  std::shared_ptr<const Installation> previous;
  {
    auto& state = facility();
    std::lock_guard lock(state.mutex);
    previous = std::exchange(state.installation, std::move(next));
  }
  // `previous` is released here, outside the lock: destroying a sink may log.
}

bool enabled(Level level, Target target) {
  const auto current = snapshot();
  if (current.captures) {
    for (const auto& capture : *current.captures) {
      if (capture->accepts(level, target.name())) {
        return true;
      }
    }
  }
  return sink_takes(current.installation.get(), level, target.name());
}

void write(Level level, Target target, std::string_view line) {
  const auto current = snapshot();
  if (current.captures) {
    for (const auto& capture : *current.captures) {
      if (!capture->accepts(level, target.name())) {
        continue;
      }
      std::lock_guard lock(capture->mutex);
      if (!capture->stopped) {
        capture->lines.push_back({level, std::string(target.name()), std::string(line)});
      }
    }
  }
  if (!sink_takes(current.installation.get(), level, target.name())) {
    return;
  }
  if (current.installation) {
    current.installation->sink(level, target.name(), line);
    return;
  }
  std::fprintf(stderr, "%.*s %.*s: %.*s\n", static_cast<int>(level_name(level).size()),
               level_name(level).data(), static_cast<int>(target.name().size()),
               target.name().data(), static_cast<int>(line.size()), line.data());
}

Capture::Capture() : Capture(Filter{}) {}

Capture::Capture(Filter filter) : state_(std::make_shared<State>()) {
  state_->filter = std::move(filter);
  add_capture(state_);
}

Capture::~Capture() {
  stop();
}

void Capture::stop() {
  remove_capture(state_.get());
  // A write that took its copy of the live captures before the removal may still reach the
  // state; marking it stopped under its own lock is what keeps that line out.
  std::lock_guard lock(state_->mutex);
  state_->stopped = true;
}

std::vector<Capture::Line> Capture::lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

std::vector<std::string> Capture::texts(Target target) const {
  std::vector<std::string> out;
  std::lock_guard lock(state_->mutex);
  for (const auto& line : state_->lines) {
    if (line.target == target.name()) {
      out.push_back(line.text);
    }
  }
  return out;
}

}  // namespace ostrel::primitives::log
