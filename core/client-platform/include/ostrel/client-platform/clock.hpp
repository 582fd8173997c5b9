#pragma once

// Time as the runtime reads it. The frame logic never asks the operating system for the time:
// it reads a `Clock` (monotonic time, milliseconds, Unix time, the local offset from UTC and
// an optional fixed simulation step) and waits through a `Pacer`. `SystemClock` is both over
// the real clocks; `FixedStepClock` is the clock of scripted headless runs, whose game time
// advances exactly one step a frame however long the frame took. `Timer` turns the clock's
// readings into the game's running time, which never goes backwards and which the server's
// time can only move forward.
//
// Both clocks read their time through a `TimeSource`, the operating system's unless one is
// handed in, so that a test moves time itself and never waits.
//
// A few host facilities are installed once per process by the desktop (the local offset from
// UTC, the caret's blink interval and the link launcher) and read from any thread: the first
// installation wins, and until then the readers get neutral answers.
//
// Clocks, pacers and timers belong to the main thread.

#include <ostrel/primitives/time.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::client_platform {

class WindowHost;

// Where the clocks read time and how they wait.
class TimeSource {
 public:
  virtual ~TimeSource() = default;

  // Monotonic time since an origin of the source's choosing.
  virtual std::chrono::nanoseconds monotonic() const = 0;
  // The system time since 1970-01-01 00:00 UTC; none when the system time lies before it.
  virtual std::optional<std::chrono::nanoseconds> since_epoch() const = 0;
  virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
  // Gives the processor up once.
  virtual void yield() = 0;
};

// The operating system's clocks, sleeping and yielding; shared by the whole process.
TimeSource& system_time();

// Milliseconds since `start` as a 32-bit count that wraps at 2^32, the way `tick_ms` counts:
// whole seconds times 1000 plus the whole milliseconds of the fraction.
std::uint32_t wrapping_ms(std::chrono::nanoseconds since_start);

class Clock {
 public:
  virtual ~Clock() = default;

  // Seconds since the clock was made.
  virtual double monotonic_secs() const = 0;
  // Milliseconds since the clock was made, wrapping at 2^32.
  virtual std::uint32_t tick_ms() const = 0;
  // The time since the Unix epoch; none when the system time lies before it.
  virtual std::optional<std::chrono::nanoseconds> unix_time() const = 0;
  // Whole seconds since the epoch; 0 when the system time lies before it.
  virtual std::uint64_t unix_secs() const;
  // The installed local offset from UTC at that Unix time; 0 until one is installed.
  virtual std::int32_t utc_offset_secs(std::int64_t unix_seconds) const;
  // The fixed simulation step in seconds; none for a real-time clock.
  virtual std::optional<double> fixed_step() const = 0;
};

// Each call returns the milliseconds it waited.
class Pacer {
 public:
  virtual ~Pacer() = default;

  // Called with the time still to wait; true ends the wait early.
  using WokenTest = std::function<bool(std::chrono::milliseconds remaining)>;

  // Keeps frames 99 ms apart; with `no_wait` it only yields the processor once.
  virtual std::uint32_t frame_sleep(bool no_wait) = 0;
  // Keeps frames `ms` apart.
  virtual std::uint32_t spaced_frame_sleep(std::uint32_t ms) = 0;
  // Waits up to `ms` after the last frame, ending early when `woken` says so.
  virtual std::uint32_t woken_frame_sleep(std::uint32_t ms, const WokenTest& woken) = 0;
};

// The real clock, which also paces the frames.
class SystemClock final : public Clock, public Pacer {
 public:
  static constexpr std::uint32_t kFrameSpacingMs = 99;

  SystemClock();
  explicit SystemClock(TimeSource& time);

  double monotonic_secs() const override;
  std::uint32_t tick_ms() const override;
  std::optional<std::chrono::nanoseconds> unix_time() const override;
  std::optional<double> fixed_step() const override { return std::nullopt; }

  std::uint32_t frame_sleep(bool no_wait) override;
  std::uint32_t spaced_frame_sleep(std::uint32_t ms) override;
  std::uint32_t woken_frame_sleep(std::uint32_t ms, const WokenTest& woken) override;

  // Milliseconds since start at the end of the last pacing wait; 0 at first.
  std::uint32_t last_frame_end_ms() const { return last_frame_end_ms_; }

 private:
  std::chrono::nanoseconds since_start() const;
  // What is left of `ms` since the last frame ended (the counts wrap), 0 when nothing is.
  std::uint32_t left_of(std::uint32_t ms) const;
  void end_frame();
  // Sleeps `wait` ms, or only yields when it is 0; then ends the frame.
  std::uint32_t sleep_and_end_frame(std::uint32_t wait);

  TimeSource* time_;
  std::chrono::nanoseconds start_;
  std::uint32_t last_frame_end_ms_ = 0;
};

// The clock of scripted headless runs: the real clocks, and a fixed step.
class FixedStepClock final : public Clock {
 public:
  static constexpr double kStep = 1.0 / 30.0;

  explicit FixedStepClock(double step = kStep);
  FixedStepClock(double step, TimeSource& time);

  double monotonic_secs() const override;
  std::uint32_t tick_ms() const override;
  std::optional<std::chrono::nanoseconds> unix_time() const override;
  std::optional<double> fixed_step() const override { return step; }

  double step;

 private:
  TimeSource* time_;
  std::chrono::nanoseconds start_;
};

// The game's running time.
struct Timer {
  // The game time handed out by the last update.
  primitives::ServerTime time;
  // The raw clock reading handed out with it.
  primitives::LocalTime clock;
  // What is added to the clock reading to give the game time.
  double offset = 0.0;
  // The last clock reading taken; for a fixed-step clock the sum of the steps.
  double reading = 0.0;
  // `reading` plus `offset`: the timer's present time.
  double current = 0.0;
  // A time that was not a number of seconds has been reported once.
  bool refused_time_logged = false;

  // Samples the clock: one step further on a fixed-step clock, else the monotonic reading.
  // The game time never runs backwards.
  void update_time(const Clock& source);
  // Moves the game time forward to the server's time `t`, never back. A time that is not
  // finite is ignored: an infinite time would stop every timer of the client for the rest of
  // the session.
  void set_time(const Clock& source, primitives::ServerTime t);

 private:
  double fresh_reading(const Clock& source) const;
  void take_reading(double fresh);
  void publish(const Clock& source);
};

// The pace phase of a frame: 17 ms a frame while the presentation is hidden, else none; an
// unfocused client waits the background frame time instead when the player set one longer
// than that. No frame time only yields; up to 17 ms the pacer spaces the frames; longer waits
// end as soon as the window gets the focus back. Answers the milliseconds waited.
std::uint32_t pace_frame(Pacer& pacer, WindowHost& window, bool focused, bool hidden);

inline constexpr std::uint32_t kHiddenFrameMs = 17;

// The write-once host hooks. Each install answers whether it took: an empty function, or any
// installation after the first, is ignored.
using LocalUtcOffset = std::function<std::int32_t(std::int64_t unix_seconds)>;
using CaretBlink = std::function<double()>;
// Opens a link; a result above 32 means success.
using UriLauncher = std::function<std::uint32_t(std::string_view link)>;

bool install_local_utc_offset(LocalUtcOffset offset);
bool install_caret_blink(CaretBlink blink);
bool install_uri_launcher(UriLauncher launcher);

// The installed local offset from UTC at that Unix time; 0 until one is installed.
std::int32_t local_utc_offset_secs(std::int64_t unix_seconds);
// The installed caret blink interval in seconds; none until one is installed.
std::optional<double> caret_blink_secs();

// The system time since the epoch; none when it lies before it.
std::optional<std::chrono::nanoseconds> system_unix_time();

struct LocalDate {
  std::int64_t year = 1970;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  friend bool operator==(const LocalDate&, const LocalDate&) = default;
};

void write_form(std::string& out, const LocalDate& date);

// Today's local date (the UTC date until the offset is installed); none before the epoch.
std::optional<LocalDate> local_date();
std::optional<LocalDate> local_date(const TimeSource& time);

struct BrowserOpening {
  bool opened = false;
  std::uint32_t code = 0;
  friend bool operator==(const BrowserOpening&, const BrowserOpening&) = default;
};

// Opens the link in the browser: the calling thread's armed shell answer when there is one,
// else the installed launcher; (false, 0) when neither exists.
BrowserOpening open_in_browser(std::string_view link);

// The calling thread's armed shell answer: when armed, the link is added to the armed list and
// the armed code stands for launching it; none when the thread is not armed.
std::optional<std::uint32_t> armed_shell_answer(std::string_view link);

// Arms the calling thread's shell answer for as long as it lives; the one armed before it, if
// any, comes back when it goes. Scripted runs and tests use it to open no browser. Made and
// dropped on the same thread.
class ArmedShellAnswer {
 public:
  explicit ArmedShellAnswer(std::uint32_t code);
  ~ArmedShellAnswer();
  ArmedShellAnswer(const ArmedShellAnswer&) = delete;
  ArmedShellAnswer& operator=(const ArmedShellAnswer&) = delete;

  std::uint32_t code() const { return code_; }
  // The links it took, in order.
  const std::vector<std::string>& links() const { return links_; }

 private:
  friend std::optional<std::uint32_t> armed_shell_answer(std::string_view link);

  std::uint32_t code_;
  std::vector<std::string> links_;
  ArmedShellAnswer* previous_;
};

}  // namespace ostrel::client_platform
