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
// A line may carry fields, written after the message as name=value (texts in quotes, with
// escapes, so that a value can never pass for another field or a second line):
//
//   log::info(kTarget, log::fields(log::field("path", path), log::field("records", count)),
//             "opened the container");
//
// A span names a stretch of work on one thread; every line logged inside it carries the
// names of the spans it is in, and the program may write a line when a span closes:
//
//   log::Span frame(log::Level::Debug, kTarget, "frame", log::fields(log::field("n", n)));
//
// Never log a secret: passwords, tokens, the login request.
//
// Threads: every function here may be called from any thread. The sink and the filters run
// on the thread that logs, outside the facility's lock, so a sink may itself log or install
// another sink; a sink replaced while one of its calls runs lives until that call returns
// (so a call that began before `install` may still be running after it returns).

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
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

// A span that closed, as the program's span output sees it. `fields` is the span's fields as
// "name=value" items separated by spaces (empty when it has none). Busy is the time the span
// was entered, idle the rest of its life.
struct SpanClose {
  Level level;
  std::string_view target;
  std::string_view name;
  std::string_view fields;
  std::chrono::nanoseconds busy;
  std::chrono::nanoseconds idle;
};

using SpanSink = std::function<void(const SpanClose& span)>;

// What a program installs: the sink and its filter; the most verbose level the filter can
// let through (lines past it are refused before the filter is asked, which is what makes a
// line below the filter's level cost next to nothing); and what it does when a span closes
// (nothing when empty). The sink and the span output run on the thread that logs, inside the
// spans of that thread (`for_each_open_span`).
struct Pipeline {
  Sink sink;
  Filter filter;
  Level most_verbose = Level::Trace;
  SpanSink span_closed;
};

// Installs the pipeline; an empty sink restores the default.
void install(Pipeline pipeline);
// Installs the sink and its filter; an empty sink restores the default.
void install(Sink sink, Filter filter);
// Installs the pipeline only when no sink is installed yet; false (and nothing changes) when
// one is, or when the pipeline's sink is empty.
bool install_if_none(Pipeline pipeline);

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

// Fields. A field refers to its value, so it is made inside the call that logs it.
template <class T>
struct Field {
  std::string_view name;
  const T& value;
};

template <class T>
Field<T> field(std::string_view name, const T& value) {
  return {name, value};
}

template <class... T>
struct Fields {
  std::tuple<Field<T>...> items;
};

template <class... T>
Fields<T...> fields(Field<T>... items) {
  return {{items...}};
}

namespace detail {
// A text value in double quotes with the record form's escapes.
void append_text_value(std::string& out, std::string_view text);

template <class T>
void append_value(std::string& out, const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    append_text_value(out, value);
  } else {
    fmt::format_to(std::back_inserter(out), "{}", value);
  }
}

// " name=value" for each field, in order.
template <class... T>
void append_fields(std::string& out, const Fields<T...>& fields) {
  std::apply(
      [&out](const auto&... item) {
        ((out += ' ', out += item.name, out += '=', append_value(out, item.value)), ...);
      },
      fields.items);
}
}  // namespace detail

template <class... F, class... Args>
void emit(Level level, Target target, const Fields<F...>& fields,
          fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(level, target)) {
    std::string line = fmt::format(format, std::forward<Args>(args)...);
    detail::append_fields(line, fields);
    write(level, target, line);
  }
}

template <class... F, class... Args>
void error(Target target, const Fields<F...>& fields, fmt::format_string<Args...> format,
           Args&&... args) {
  emit(Level::Error, target, fields, format, std::forward<Args>(args)...);
}
template <class... F, class... Args>
void warn(Target target, const Fields<F...>& fields, fmt::format_string<Args...> format,
          Args&&... args) {
  emit(Level::Warn, target, fields, format, std::forward<Args>(args)...);
}
template <class... F, class... Args>
void info(Target target, const Fields<F...>& fields, fmt::format_string<Args...> format,
          Args&&... args) {
  emit(Level::Info, target, fields, format, std::forward<Args>(args)...);
}
template <class... F, class... Args>
void debug(Target target, const Fields<F...>& fields, fmt::format_string<Args...> format,
           Args&&... args) {
  emit(Level::Debug, target, fields, format, std::forward<Args>(args)...);
}
template <class... F, class... Args>
void trace(Target target, const Fields<F...>& fields, fmt::format_string<Args...> format,
           Args&&... args) {
  emit(Level::Trace, target, fields, format, std::forward<Args>(args)...);
}

// A span: entered on the calling thread while the object lives, and closed when it is
// destroyed. When the level and target are not enabled the span does nothing at all (its
// fields are not even formatted). An enabled span takes a place on the thread's stack of
// spans, whose storage is kept when spans close, so that opening and closing spans at a
// steady depth allocates nothing once the stack has grown. The name must outlive the span
// (a literal, or a static table's text). A span is opened and closed on one thread; spans
// close in the reverse order they were opened, or the ones closed early stay out of sight
// until those opened before them close.
class Span {
 public:
  Span(Level level, Target target, std::string_view name) { open(level, target, name); }
  template <class... F>
  Span(Level level, Target target, std::string_view name, const Fields<F...>& fields) {
    if (std::string* out = open(level, target, name)) {
      detail::append_fields(*out, fields);
    }
  }
  ~Span();
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

  // Whether the filter took the span.
  bool active() const { return index_ != kInactive; }
  // Leaves the span for a while without closing it (its time then counts as idle, and lines
  // logged meanwhile are not inside it), and enters it again. Each does nothing when the
  // span is already in that state or inactive.
  void exit();
  void enter();

 private:
  static constexpr std::uint32_t kInactive = 0xFFFFFFFF;
  // The span's field text to fill, or null when the span is inactive.
  std::string* open(Level level, Target target, std::string_view name);

  std::uint32_t index_ = kInactive;
};

// One span the calling thread is inside: its name and fields ("a=1 b=2", empty when none).
struct OpenSpan {
  std::string_view name;
  std::string_view fields;
};

namespace detail {
void visit_open_spans(void* context, void (*visit)(void* context, const OpenSpan& span));
}  // namespace detail

// Calls `visit` with every span the calling thread is inside, outermost first.
template <class Visit>
void for_each_open_span(Visit&& visit) {
  detail::visit_open_spans(&visit, [](void* context, const OpenSpan& span) {
    (*static_cast<std::remove_reference_t<Visit>*>(context))(span);
  });
}

// The monotonic clock that times spans; null restores the system's steady clock. A test sets
// one of its own so that busy and idle times are known.
using SteadyNow = std::chrono::nanoseconds (*)();
void set_span_clock(SteadyNow now);

// The traces: lines a developer switches on by target, across components.
namespace trace_targets {
inline constexpr Target kNet{"ostrel::trace::net"};
inline constexpr Target kRaise{"ostrel::trace::raise"};
inline constexpr Target kNotice{"ostrel::trace::notice"};
inline constexpr Target kCamera{"ostrel::trace::camera"};
}  // namespace trace_targets

}  // namespace ostrel::primitives::log
