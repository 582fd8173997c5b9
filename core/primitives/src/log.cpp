#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

namespace ostrel::primitives::log {

namespace detail {
void malformed_log_target() {}

void append_text_value(std::string& out, std::string_view text) {
  write_form(out, text);
}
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
  Level most_verbose = Level::Trace;
  SpanSink span_closed;
};

using Captures = std::vector<std::shared_ptr<Capture::State>>;

constexpr int kDefaultVerbosest = static_cast<int>(Level::Warn);

// The facility's lock guards only these two pointers. A writer copies them under the lock
// and calls the sink, the filters and the captures outside it: a sink that logs, installs
// or blocks holds up nobody, and the copy keeps the sink it calls alive until it returns.
//
// `verbosest` is the most verbose level that what is installed may take, kept beside them
// so that a line past it is refused without taking the lock. It is raised before a change
// that widens it is published and lowered only after one that narrows it, so it never
// refuses a line that what is installed would take.
struct Facility {
  std::mutex mutex;
  std::shared_ptr<const Installation> installation;
  std::shared_ptr<const Captures> captures;
  std::atomic<int> verbosest{kDefaultVerbosest};
  // Whether the installed pipeline writes anything when a span closes.
  std::atomic<bool> span_output{false};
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

// A capture may take anything its filter says, which the facility cannot see through.
int bound_for(const Snapshot& installed) {
  if (installed.captures && !installed.captures->empty()) {
    return static_cast<int>(Level::Trace);
  }
  return installed.installation ? static_cast<int>(installed.installation->most_verbose)
                                : kDefaultVerbosest;
}

// Puts `next` in place under the lock, with the bound in the safe order, and gives back what
// it replaced, for the caller to release outside the lock (destroying a sink may log).
Snapshot replace_installed(Facility& state, Snapshot next) {
  const int before = state.verbosest.load(std::memory_order_relaxed);
  const int after = bound_for(next);
  if (after > before) {
    state.verbosest.store(after, std::memory_order_release);
  }
  std::swap(state.installation, next.installation);
  std::swap(state.captures, next.captures);
  state.span_output.store(state.installation && state.installation->span_closed,
                          std::memory_order_release);
  if (after < before) {
    state.verbosest.store(after, std::memory_order_release);
  }
  return next;
}

bool sink_takes(const Installation* installation, Level level, std::string_view target) {
  if (installation == nullptr) {
    return level <= Level::Warn;
  }
  return !installation->filter || installation->filter(level, target);
}

void add_capture(std::shared_ptr<Capture::State> capture) {
  auto& state = facility();
  Snapshot replaced;
  std::lock_guard lock(state.mutex);
  auto next =
      state.captures ? std::make_shared<Captures>(*state.captures) : std::make_shared<Captures>();
  next->push_back(std::move(capture));
  replaced = replace_installed(state, {state.installation, std::move(next)});
}

void remove_capture(const Capture::State* capture) {
  auto& state = facility();
  Snapshot replaced;
  std::lock_guard lock(state.mutex);
  if (!state.captures) {
    return;
  }
  auto next = std::make_shared<Captures>(*state.captures);
  std::erase_if(*next, [capture](const auto& live) { return live.get() == capture; });
  replaced = replace_installed(
      state, {state.installation, next->empty() ? nullptr : std::shared_ptr<const Captures>(next)});
}

std::shared_ptr<const Installation> make_installation(Pipeline pipeline) {
  if (!pipeline.sink) {
    return nullptr;
  }
  return std::make_shared<const Installation>(
      Installation{std::move(pipeline.sink), std::move(pipeline.filter), pipeline.most_verbose,
                   std::move(pipeline.span_closed)});
}

// Spans. Each thread keeps the spans it is inside on a stack of its own; a closed span's
// entry keeps its text's storage for the next span opened at that depth.
struct SpanEntry {
  Level level = Level::Info;
  std::string_view target;
  std::string_view name;
  std::string fields;  // " a=1 b=2": each field after a space
  std::chrono::nanoseconds opened{};
  std::chrono::nanoseconds entered_at{};
  std::chrono::nanoseconds busy{};
  bool entered = false;
  bool closed = false;
};

// A deque, so that a span output that opens spans of its own never moves the entry whose
// close it is writing.
struct SpanStack {
  std::deque<SpanEntry> entries;
  std::size_t depth = 0;
};

SpanStack& span_stack() {
  thread_local SpanStack stack;
  return stack;
}

std::chrono::nanoseconds steady_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

std::atomic<SteadyNow>& span_clock() {
  static std::atomic<SteadyNow> clock{&steady_now};
  return clock;
}

std::chrono::nanoseconds span_now() {
  return span_clock().load(std::memory_order_relaxed)();
}

std::string_view field_text(const SpanEntry& entry) {
  std::string_view text = entry.fields;
  if (!text.empty()) {
    text.remove_prefix(1);
  }
  return text;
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

void install(Pipeline pipeline) {
  auto next = make_installation(std::move(pipeline));
  Snapshot replaced;
  {
    auto& state = facility();
    std::lock_guard lock(state.mutex);
    replaced = replace_installed(state, {std::move(next), state.captures});
  }
  // `replaced` is released here, outside the lock: destroying a sink may log.
}

void install(Sink sink, Filter filter) {
  install(Pipeline{std::move(sink), std::move(filter), Level::Trace, {}});
}

bool install_if_none(Pipeline pipeline) {
  auto next = make_installation(std::move(pipeline));
  if (!next) {
    return false;
  }
  auto& state = facility();
  std::lock_guard lock(state.mutex);
  if (state.installation) {
    return false;
  }
  // Nothing is replaced, so nothing is released under the lock.
  (void)replace_installed(state, {std::move(next), state.captures});
  return true;
}

bool enabled(Level level, Target target) {
  if (static_cast<int>(level) > facility().verbosest.load(std::memory_order_acquire)) {
    return false;
  }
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

std::string* Span::open(Level level, Target target, std::string_view name) {
  if (!enabled(level, target)) {
    return nullptr;
  }
  SpanStack& stack = span_stack();
  if (stack.depth == stack.entries.size()) {
    stack.entries.emplace_back();
  }
  const auto now = span_now();
  SpanEntry& entry = stack.entries[stack.depth];
  entry.level = level;
  entry.target = target.name();
  entry.name = name;
  entry.fields.clear();
  entry.opened = now;
  entry.entered_at = now;
  entry.busy = {};
  entry.entered = true;
  entry.closed = false;
  index_ = static_cast<std::uint32_t>(stack.depth);
  ++stack.depth;
  return &entry.fields;
}

Span::~Span() {
  if (!active()) {
    return;
  }
  SpanStack& stack = span_stack();
  if (index_ >= stack.depth) {
    return;
  }
  const auto now = span_now();
  SpanClose close{};
  {
    SpanEntry& entry = stack.entries[index_];
    if (entry.entered) {
      entry.busy += now - entry.entered_at;
    }
    close = SpanClose{entry.level,       entry.target, entry.name,
                      field_text(entry), entry.busy,   (now - entry.opened) - entry.busy};
    // The close line is written inside the span that closes.
    entry.entered = true;
  }
  if (facility().span_output.load(std::memory_order_acquire)) {
    const auto current = snapshot();
    if (current.installation && current.installation->span_closed &&
        sink_takes(current.installation.get(), close.level, close.target)) {
      current.installation->span_closed(close);
    }
  }
  stack.entries[index_].closed = true;
  while (stack.depth > 0 && stack.entries[stack.depth - 1].closed) {
    --stack.depth;
  }
}

void Span::exit() {
  if (!active()) {
    return;
  }
  SpanStack& stack = span_stack();
  if (index_ >= stack.depth || !stack.entries[index_].entered) {
    return;
  }
  SpanEntry& entry = stack.entries[index_];
  entry.busy += span_now() - entry.entered_at;
  entry.entered = false;
}

void Span::enter() {
  if (!active()) {
    return;
  }
  SpanStack& stack = span_stack();
  if (index_ >= stack.depth || stack.entries[index_].entered) {
    return;
  }
  SpanEntry& entry = stack.entries[index_];
  entry.entered_at = span_now();
  entry.entered = true;
}

namespace detail {
void visit_open_spans(void* context, void (*visit)(void* context, const OpenSpan& span)) {
  const SpanStack& stack = span_stack();
  for (std::size_t i = 0; i < stack.depth; ++i) {
    const SpanEntry& entry = stack.entries[i];
    if (entry.entered && !entry.closed) {
      visit(context, OpenSpan{entry.name, field_text(entry)});
    }
  }
}
}  // namespace detail

void set_span_clock(SteadyNow now) {
  span_clock().store(now != nullptr ? now : &steady_now, std::memory_order_relaxed);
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
