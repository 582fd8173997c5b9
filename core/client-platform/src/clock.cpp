#include <ostrel/client-contract/journal.hpp>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-platform/clock.hpp>
#include <ostrel/client-platform/log_targets.hpp>
#include <ostrel/client-platform/window.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>

namespace ostrel::client_platform {

namespace log = primitives::log;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

namespace {

class OperatingSystemTime final : public TimeSource {
 public:
  nanoseconds monotonic() const override {
    return std::chrono::duration_cast<nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
  std::optional<nanoseconds> since_epoch() const override {
    const auto since = std::chrono::duration_cast<nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    if (since < nanoseconds::zero()) {
      return std::nullopt;
    }
    return since;
  }
  void sleep_for(nanoseconds duration) override { std::this_thread::sleep_for(duration); }
  void yield() override { std::this_thread::yield(); }
};

double seconds_of(nanoseconds duration) {
  return std::chrono::duration<double>(duration).count();
}

// A process-wide cell written at most once. The installed function lives to the end of the
// process, so a reader on any thread may keep using what it loaded.
template <class F>
class WriteOnce {
 public:
  bool install(F function) {
    if (!function) {
      return false;
    }
    auto* fresh = new F(std::move(function));
    const F* empty = nullptr;
    if (cell_.compare_exchange_strong(empty, fresh, std::memory_order_acq_rel)) {
      return true;
    }
    delete fresh;
    return false;
  }
  const F* get() const { return cell_.load(std::memory_order_acquire); }

 private:
  std::atomic<const F*> cell_{nullptr};
};

WriteOnce<LocalUtcOffset>& local_utc_offset_hook() {
  static WriteOnce<LocalUtcOffset> hook;
  return hook;
}
WriteOnce<CaretBlink>& caret_blink_hook() {
  static WriteOnce<CaretBlink> hook;
  return hook;
}
WriteOnce<UriLauncher>& uri_launcher_hook() {
  static WriteOnce<UriLauncher> hook;
  return hook;
}

thread_local ArmedShellAnswer* armed_answer = nullptr;

}  // namespace

TimeSource& system_time() {
  static OperatingSystemTime time;
  return time;
}

std::uint32_t wrapping_ms(nanoseconds since_start) {
  if (since_start < nanoseconds::zero()) {
    return 0;
  }
  const auto ms = std::chrono::duration_cast<milliseconds>(since_start).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

std::uint64_t Clock::unix_secs() const {
  const auto since = unix_time();
  if (!since || *since < nanoseconds::zero()) {
    return 0;
  }
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(*since).count());
}

std::int32_t Clock::utc_offset_secs(std::int64_t unix_seconds) const {
  return local_utc_offset_secs(unix_seconds);
}

// SystemClock

SystemClock::SystemClock() : SystemClock(system_time()) {}

SystemClock::SystemClock(TimeSource& time) : time_(&time), start_(time.monotonic()) {}

nanoseconds SystemClock::since_start() const {
  return time_->monotonic() - start_;
}

double SystemClock::monotonic_secs() const {
  return seconds_of(since_start());
}

std::uint32_t SystemClock::tick_ms() const {
  return wrapping_ms(since_start());
}

std::optional<nanoseconds> SystemClock::unix_time() const {
  return time_->since_epoch();
}

std::uint32_t SystemClock::left_of(std::uint32_t ms) const {
  const std::uint32_t since = tick_ms() - last_frame_end_ms_;
  return ms > since ? ms - since : 0;
}

void SystemClock::end_frame() {
  last_frame_end_ms_ = tick_ms();
}

std::uint32_t SystemClock::sleep_and_end_frame(std::uint32_t wait) {
  if (wait > 0) {
    time_->sleep_for(milliseconds(wait));
  } else {
    time_->yield();
  }
  end_frame();
  return wait;
}

std::uint32_t SystemClock::frame_sleep(bool no_wait) {
  return sleep_and_end_frame(no_wait ? 0 : left_of(kFrameSpacingMs));
}

std::uint32_t SystemClock::spaced_frame_sleep(std::uint32_t ms) {
  return sleep_and_end_frame(left_of(ms));
}

std::uint32_t SystemClock::woken_frame_sleep(std::uint32_t ms, const WokenTest& woken) {
  const std::uint32_t wait = left_of(ms);
  const nanoseconds began = time_->monotonic();
  const nanoseconds deadline = began + milliseconds(wait);
  while (true) {
    const nanoseconds now = time_->monotonic();
    const auto remaining =
        now < deadline ? std::chrono::duration_cast<milliseconds>(deadline - now) : milliseconds(0);
    if (remaining <= milliseconds(0) || (woken && woken(remaining))) {
      break;
    }
  }
  end_frame();
  const auto passed = std::chrono::duration_cast<milliseconds>(time_->monotonic() - began).count();
  if (passed <= 0) {
    return 0;
  }
  return static_cast<std::uint64_t>(passed) > std::numeric_limits<std::uint32_t>::max()
             ? std::numeric_limits<std::uint32_t>::max()
             : static_cast<std::uint32_t>(passed);
}

// FixedStepClock

FixedStepClock::FixedStepClock(double step) : FixedStepClock(step, system_time()) {}

FixedStepClock::FixedStepClock(double step, TimeSource& time)
    : step(step), time_(&time), start_(time.monotonic()) {}

double FixedStepClock::monotonic_secs() const {
  return seconds_of(time_->monotonic() - start_);
}

std::uint32_t FixedStepClock::tick_ms() const {
  return wrapping_ms(time_->monotonic() - start_);
}

std::optional<nanoseconds> FixedStepClock::unix_time() const {
  return time_->since_epoch();
}

// Timer

double Timer::fresh_reading(const Clock& source) const {
  if (const auto step = source.fixed_step()) {
    return reading + *step;
  }
  return source.monotonic_secs();
}

void Timer::take_reading(double fresh) {
  if (fresh > reading) {
    reading = fresh;
    current = fresh + offset;
  }
}

void Timer::publish(const Clock& source) {
  time = primitives::ServerTime{current};
  clock = primitives::LocalTime{source.fixed_step() ? source.monotonic_secs() : reading};
}

void Timer::update_time(const Clock& source) {
  take_reading(fresh_reading(source));
  publish(source);
}

void Timer::set_time(const Clock& source, primitives::ServerTime server) {
  const double t = server.value;
  if (!std::isfinite(t)) {
    if (!refused_time_logged) {
      refused_time_logged = true;
      log::warn(log_targets::kClock, "the server's time {} is not a number of seconds; ignored", t);
    }
    return;
  }
  if (current >= t) {
    publish(source);
    return;
  }
  // A fixed-step clock moves only by its steps, never to reach the server.
  if (!source.fixed_step()) {
    take_reading(source.monotonic_secs());
  }
  constexpr double kSlack = 1e-9;
  if (current + kSlack < t) {
    offset = t - reading;
    current = t;
  } else if (t + kSlack < current) {
    reading -= current - t;
    current = t;
  }
  publish(source);
}

// Pacing

std::uint32_t pace_frame(Pacer& pacer, WindowHost& window, bool focused, bool hidden) {
  const std::uint32_t cap = hidden ? kHiddenFrameMs : 0;
  std::uint32_t target = cap;
  if (!focused) {
    if (const auto background = client_contract::background::frame_ms();
        background && *background > cap) {
      target = *background;
    }
  }
  if (target == 0) {
    return pacer.frame_sleep(true);
  }
  if (target <= kHiddenFrameMs) {
    return pacer.spaced_frame_sleep(target);
  }
  return pacer.woken_frame_sleep(
      target, [&window](milliseconds remaining) { return window.wait_for_focus(remaining); });
}

// Host hooks

bool install_local_utc_offset(LocalUtcOffset offset) {
  return local_utc_offset_hook().install(std::move(offset));
}

bool install_caret_blink(CaretBlink blink) {
  return caret_blink_hook().install(std::move(blink));
}

bool install_uri_launcher(UriLauncher launcher) {
  return uri_launcher_hook().install(std::move(launcher));
}

std::int32_t local_utc_offset_secs(std::int64_t unix_seconds) {
  const auto* offset = local_utc_offset_hook().get();
  return offset != nullptr ? (*offset)(unix_seconds) : 0;
}

std::optional<double> caret_blink_secs() {
  const auto* blink = caret_blink_hook().get();
  if (blink == nullptr) {
    return std::nullopt;
  }
  return (*blink)();
}

std::optional<nanoseconds> system_unix_time() {
  return system_time().since_epoch();
}

void write_form(std::string& out, const LocalDate& date) {
  primitives::RecordForm(out, "LocalDate")
      .field("year", date.year)
      .field("month", date.month)
      .field("day", date.day)
      .end();
}

std::optional<LocalDate> local_date() {
  return local_date(system_time());
}

std::optional<LocalDate> local_date(const TimeSource& time) {
  const auto since = time.since_epoch();
  if (!since) {
    return std::nullopt;
  }
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(*since).count();
  const auto calendar = client_contract::broken_down(now, local_utc_offset_secs(now));
  return LocalDate{calendar.year, calendar.month, calendar.day};
}

// Opening links

std::optional<std::uint32_t> armed_shell_answer(std::string_view link) {
  if (armed_answer == nullptr) {
    return std::nullopt;
  }
  armed_answer->links_.emplace_back(link);
  return armed_answer->code_;
}

BrowserOpening open_in_browser(std::string_view link) {
  if (const auto armed = armed_shell_answer(link)) {
    return {*armed > 32, *armed};
  }
  const auto* launcher = uri_launcher_hook().get();
  if (launcher == nullptr) {
    return {};
  }
  const std::uint32_t code = (*launcher)(link);
  return {code > 32, code};
}

ArmedShellAnswer::ArmedShellAnswer(std::uint32_t code) : code_(code), previous_(armed_answer) {
  armed_answer = this;
}

ArmedShellAnswer::~ArmedShellAnswer() {
  armed_answer = previous_;
}

}  // namespace ostrel::client_platform
