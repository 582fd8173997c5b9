#pragma once

// The project's logging facility. Libraries log through these functions with a target
// naming their component, "ostrel::<component>" or "ostrel::<component>::<module>", or a
// trace ("ostrel::trace::net"); the program installs the sink that filters, formats and
// writes the lines. Until a sink is installed, warnings and errors go to standard error and
// everything else is dropped.
//
// A target is a `Target` constant that the component declares once in its own
// `log_targets.hpp`; a target can only be made at compile time from a well-formed name, so
// a misspelt or ad-hoc target does not compile:
//
//   log::info(dat::log_targets::kDat, "opened {} with {} records", path, count);
//
// Never log a secret: passwords, tokens, the login request.
//
// Threads: every function here may be called from any thread. The sink and the filters run
// on the thread that logs, outside the facility's lock, so a sink may itself log or install
// another sink; a sink replaced while one of its calls runs lives until that call returns
// (so a call that began before `install` may still be running after it returns).

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::primitives::log {

enum class Level { Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);

namespace detail {
// Not constexpr: reaching it while a `Target` is made is what turns a bad name into a
// compile error.
void malformed_log_target();

// "ostrel" followed by one or more "::" segments of lower-case letters, digits and '_'.
constexpr bool well_formed_target(std::string_view name) {
  constexpr std::string_view kRoot = "ostrel";
  if (!name.starts_with(kRoot)) {
    return false;
  }
  name.remove_prefix(kRoot.size());
  if (name.empty()) {
    return false;
  }
  while (!name.empty()) {
    if (!name.starts_with("::")) {
      return false;
    }
    name.remove_prefix(2);
    std::size_t length = 0;
    while (length < name.size() && name[length] != ':') {
      const char c = name[length];
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
        return false;
      }
      ++length;
    }
    if (length == 0) {
      return false;
    }
    name.remove_prefix(length);
  }
  return true;
}
}  // namespace detail

// A log target: a well-formed name fixed at compile time.
class Target {
 public:
  consteval explicit Target(const char* name) : name_(name) {
    if (!detail::well_formed_target(name_)) {
      detail::malformed_log_target();
    }
  }

  constexpr std::string_view name() const { return name_; }
  friend constexpr bool operator==(Target a, Target b) { return a.name_ == b.name_; }

 private:
  std::string_view name_;
};

using Sink = std::function<void(Level level, std::string_view target, std::string_view line)>;
using Filter = std::function<bool(Level level, std::string_view target)>;

// Installs the sink and its filter; an empty sink restores the default.
void install(Sink sink, Filter filter);

bool enabled(Level level, Target target);
void write(Level level, Target target, std::string_view line);

// Records the lines written while it lives, so that a test can assert exactly what was
// logged. A capture sees every line written by any thread of the process between its
// construction and its destruction (or `stop()`), whatever the installed sink and filter
// let through; the sink still gets its lines as before. A capture may be given a filter of
// its own: it then records, and makes `enabled` report, only the lines that filter accepts
// (a capture that wants every line but the traces says so).
//
// Captures nest and overlap: every live capture records every line it accepts, so an outer
// capture still sees what an inner one saw. Lines from different threads are recorded in
// the order their writes reached the capture. A line whose write began before the capture
// ended may still be recorded by it; one written after `stop()` or the destructor returned
// never is. `stop`, `lines` and `texts` may be called from any thread.
class Capture {
 public:
  struct Line {
    Level level;
    std::string target;
    std::string text;
    friend bool operator==(const Line&, const Line&) = default;
  };

  Capture();
  explicit Capture(Filter filter);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Stops recording; the lines recorded so far stay readable.
  void stop();

  // The lines recorded so far, oldest first.
  std::vector<Line> lines() const;
  // The texts of the recorded lines at `target`, oldest first.
  std::vector<std::string> texts(Target target) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

template <class... Args>
void emit(Level level, Target target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(level, target)) {
    write(level, target, fmt::format(format, std::forward<Args>(args)...));
  }
}

template <class... Args>
void error(Target target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::Error, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(Target target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::Warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(Target target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::Info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(Target target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::Debug, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void trace(Target target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::Trace, target, format, std::forward<Args>(args)...);
}

// The traces: lines a developer switches on by target, across components.
namespace trace_targets {
inline constexpr Target kNet{"ostrel::trace::net"};
inline constexpr Target kRaise{"ostrel::trace::raise"};
inline constexpr Target kNotice{"ostrel::trace::notice"};
inline constexpr Target kCamera{"ostrel::trace::camera"};
}  // namespace trace_targets

}  // namespace ostrel::primitives::log
