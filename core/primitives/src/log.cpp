#include <ostrel/primitives/log.hpp>

#include <cstdio>
#include <mutex>

namespace ostrel::primitives::log {

namespace {

struct Installed {
  std::mutex mutex;
  Sink sink;
  Filter filter;
};

Installed& installed() {
  static Installed state;
  return state;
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
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  state.sink = std::move(sink);
  state.filter = std::move(filter);
}

bool enabled(Level level, std::string_view target) {
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  if (!state.sink) {
    return level <= Level::Warn;
  }
  return !state.filter || state.filter(level, target);
}

void write(Level level, std::string_view target, std::string_view line) {
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  if (state.sink) {
    state.sink(level, target, line);
    return;
  }
  std::fprintf(stderr, "%.*s %.*s: %.*s\n", static_cast<int>(level_name(level).size()),
               level_name(level).data(), static_cast<int>(target.size()), target.data(),
               static_cast<int>(line.size()), line.data());
}

}  // namespace ostrel::primitives::log
