#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-platform/clock.hpp>
#include <ostrel/client-platform/log_targets.hpp>
#include <ostrel/client-platform/window.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "manual_time.hpp"

namespace ostrel::client_platform {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using testing::ManualTime;

TEST(SystemClock, ReadsItsTimeSourceSinceItWasMade) {
  ManualTime time;
  time.now = 5s;
  SystemClock clock(time);
  time.advance(2500ms + 700us);
  EXPECT_DOUBLE_EQ(clock.monotonic_secs(), 2.5007);
  EXPECT_EQ(clock.tick_ms(), 2500u);
  EXPECT_FALSE(clock.fixed_step());

  // Milliseconds wrap at 2^32.
  time.advance(milliseconds(std::uint64_t{1} << 32));
  EXPECT_EQ(clock.tick_ms(), 2500u);

  // Unix time comes from the system time; before the epoch there is none, and no seconds.
  EXPECT_FALSE(clock.unix_time());
  EXPECT_EQ(clock.unix_secs(), 0u);
  time.epoch = 1'700'000'000s + 900ms;
  time.now = 0ns;
  EXPECT_EQ(clock.unix_secs(), 1'700'000'000u);
  ASSERT_TRUE(clock.unix_time());
  EXPECT_EQ(*clock.unix_time(), 1'700'000'000s + 900ms);
}

TEST(FixedStepClock, AnswersTheRealClocksAndItsStep) {
  ManualTime time;
  time.epoch = 86'400s;
  FixedStepClock clock(FixedStepClock::kStep, time);
  time.advance(1234ms);
  EXPECT_EQ(clock.fixed_step(), 1.0 / 30.0);
  EXPECT_DOUBLE_EQ(clock.monotonic_secs(), 1.234);
  EXPECT_EQ(clock.tick_ms(), 1234u);
  EXPECT_EQ(clock.unix_secs(), 86'401u);
}

// The one test on the operating system's clock: it only checks the order of two readings.
TEST(SystemClock, RealReadingsNeverGoBack) {
  SystemClock clock;
  const double first = clock.monotonic_secs();
  const double second = clock.monotonic_secs();
  EXPECT_LE(0.0, first);
  EXPECT_LE(first, second);
}

struct SleepCase {
  const char* name;
  milliseconds since_last_frame;
  bool no_wait;
  std::uint32_t waited;
};

TEST(SystemClock, FrameSleepKeepsFrames99MsApart) {
  const std::vector<SleepCase> cases{
      {"a short frame sleeps the rest", 20ms, false, 79},
      {"a frame of exactly 99 ms only yields", 99ms, false, 0},
      {"a long frame only yields", 120ms, false, 0},
      {"no_wait only yields", 20ms, true, 0},
  };
  for (const auto& c : cases) {
    ManualTime time;
    SystemClock clock(time);
    time.advance(c.since_last_frame);
    EXPECT_EQ(clock.frame_sleep(c.no_wait), c.waited) << c.name;
    if (c.waited > 0) {
      EXPECT_EQ(time.sleeps, std::vector<nanoseconds>{milliseconds(c.waited)}) << c.name;
      EXPECT_EQ(time.yields, 0) << c.name;
    } else {
      EXPECT_TRUE(time.sleeps.empty()) << c.name;
      EXPECT_EQ(time.yields, 1) << c.name;
    }
    EXPECT_EQ(clock.last_frame_end_ms(), clock.tick_ms()) << c.name;
  }
}

TEST(SystemClock, SpacedSleepCountsFromTheEndOfTheLastSleep) {
  ManualTime time;
  SystemClock clock(time);
  time.advance(3ms);
  EXPECT_EQ(clock.spaced_frame_sleep(17), 14u);
  EXPECT_EQ(clock.last_frame_end_ms(), 17u);
  // The next frame took 5 ms: 12 are left of its 17.
  time.advance(5ms);
  EXPECT_EQ(clock.spaced_frame_sleep(17), 12u);
  // One that took longer than 17 ms only yields.
  time.advance(40ms);
  EXPECT_EQ(clock.spaced_frame_sleep(17), 0u);
  EXPECT_EQ(time.sleeps, (std::vector<nanoseconds>{14ms, 12ms}));
  EXPECT_EQ(time.yields, 1);
  EXPECT_EQ(clock.last_frame_end_ms(), 74u);
}

TEST(SystemClock, WokenSleepEndsWhenTheTestSaysSo) {
  ManualTime time;
  SystemClock clock(time);
  time.advance(10ms);
  // The waker blocks 30 ms and then reports the focus back.
  std::vector<milliseconds> asked;
  const auto waker = [&](milliseconds remaining) {
    asked.push_back(remaining);
    time.advance(30ms);
    return true;
  };
  EXPECT_EQ(clock.woken_frame_sleep(100, waker), 30u);
  EXPECT_EQ(asked, std::vector<milliseconds>{90ms});
  EXPECT_EQ(clock.last_frame_end_ms(), 40u);

  // A window that never wakes it is asked again until the time is up.
  asked.clear();
  const auto slow = [&](milliseconds remaining) {
    asked.push_back(remaining);
    time.advance(std::min<milliseconds>(remaining, 60ms));
    return false;
  };
  EXPECT_EQ(clock.woken_frame_sleep(100, slow), 100u);
  EXPECT_EQ(asked, (std::vector<milliseconds>{100ms, 40ms}));

  // A frame that already took longer waits for nothing and asks nothing.
  asked.clear();
  time.advance(150ms);
  EXPECT_EQ(clock.woken_frame_sleep(100, slow), 0u);
  EXPECT_TRUE(asked.empty());
}

TEST(Timer, ThirtyFixedStepsAdvanceOneSecondWhateverTheRealTimeDid) {
  ManualTime time;
  FixedStepClock clock(FixedStepClock::kStep, time);
  Timer timer;
  double sum = 0.0;
  for (int frame = 0; frame < 30; ++frame) {
    // Frames of very different real lengths, and one where the real clock went back.
    time.now = milliseconds(frame % 7 == 3 ? 5 : 400 * frame);
    timer.update_time(clock);
    sum += FixedStepClock::kStep;
    EXPECT_EQ(timer.clock.value, clock.monotonic_secs());
  }
  EXPECT_EQ(timer.time.value, sum);
  EXPECT_EQ(timer.reading, sum);
  EXPECT_DOUBLE_EQ(timer.time.value, 1.0);
}

TEST(Timer, GameTimeNeverRunsBackwards) {
  ManualTime time;
  SystemClock clock(time);
  Timer timer;
  time.advance(4s);
  timer.update_time(clock);
  EXPECT_EQ(timer.time.value, 4.0);
  EXPECT_EQ(timer.clock.value, 4.0);
  time.now = 1s;
  timer.update_time(clock);
  EXPECT_EQ(timer.time.value, 4.0);
  EXPECT_EQ(timer.reading, 4.0);
}

TEST(Timer, SetTimeMovesForwardNeverBack) {
  ManualTime time;
  SystemClock clock(time);
  Timer timer;
  time.advance(10s);
  timer.update_time(clock);

  // 5 s ahead: the game time jumps at once and keeps running from there.
  timer.set_time(clock, primitives::ServerTime{15.0});
  EXPECT_EQ(timer.time.value, 15.0);
  EXPECT_EQ(timer.offset, 5.0);
  time.advance(1s);
  timer.update_time(clock);
  EXPECT_EQ(timer.time.value, 16.0);

  // 5 s behind: nothing changes.
  timer.set_time(clock, primitives::ServerTime{11.0});
  EXPECT_EQ(timer.time.value, 16.0);
  EXPECT_EQ(timer.offset, 5.0);

  // The fresh reading went past the server's time: the reading is set back to meet it.
  time.advance(2s);
  timer.set_time(clock, primitives::ServerTime{17.0});
  EXPECT_EQ(timer.time.value, 17.0);
  EXPECT_EQ(timer.current, 17.0);
  EXPECT_EQ(timer.reading, 12.0);
}

TEST(Timer, SetTimeOnAFixedStepClockKeepsTheSteps) {
  ManualTime time;
  FixedStepClock clock(0.5, time);
  Timer timer;
  timer.update_time(clock);
  time.advance(30s);
  timer.set_time(clock, primitives::ServerTime{3.0});
  EXPECT_EQ(timer.reading, 0.5);
  EXPECT_EQ(timer.offset, 2.5);
  EXPECT_EQ(timer.time.value, 3.0);
  timer.update_time(clock);
  EXPECT_EQ(timer.time.value, 3.5);
}

TEST(Timer, ATimeThatIsNotANumberOfSecondsIsIgnored) {
  primitives::log::Capture capture;
  ManualTime time;
  SystemClock clock(time);
  Timer timer;
  time.advance(2s);
  timer.update_time(clock);
  for (double t :
       {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::infinity()}) {
    timer.set_time(clock, primitives::ServerTime{t});
    EXPECT_EQ(timer.time.value, 2.0) << t;
    EXPECT_EQ(timer.current, 2.0) << t;
    EXPECT_EQ(timer.offset, 0.0) << t;
  }
  // Told once; the timers still work and a real time is still taken.
  EXPECT_EQ(capture.texts(log_targets::kClock),
            std::vector<std::string>{"the server's time inf is not a number of seconds; ignored"});
  timer.set_time(clock, primitives::ServerTime{9.0});
  EXPECT_EQ(timer.time.value, 9.0);
  time.advance(1s);
  timer.update_time(clock);
  EXPECT_EQ(timer.time.value, 10.0);
}

// Records what pacing asks of the pacer, and waits nothing.
class RecordingPacer final : public Pacer {
 public:
  std::uint32_t frame_sleep(bool no_wait) override {
    calls.push_back(no_wait ? "frame_sleep(no_wait)" : "frame_sleep");
    return 0;
  }
  std::uint32_t spaced_frame_sleep(std::uint32_t ms) override {
    calls.push_back("spaced_frame_sleep(" + std::to_string(ms) + ")");
    return ms;
  }
  std::uint32_t woken_frame_sleep(std::uint32_t ms, const WokenTest& woken) override {
    calls.push_back("woken_frame_sleep(" + std::to_string(ms) + ")");
    woke = woken(milliseconds(ms));
    return ms;
  }

  std::vector<std::string> calls;
  bool woke = false;
};

// A window that gets the focus back after a while.
class RefocusingWindow final : public NullWindow {
 public:
  RefocusingWindow(ManualTime& time, milliseconds after)
      : NullWindow(800, 600, time), time_(time), after_(after) {}
  bool wait_for_focus(milliseconds timeout) override {
    asked.push_back(timeout);
    time_.advance(std::min(timeout, after_));
    return timeout >= after_;
  }
  std::vector<milliseconds> asked;

 private:
  ManualTime& time_;
  milliseconds after_;
};

TEST(PaceFrame, ChoosesTheFrameTimeFromFocusVisibilityAndTheBackgroundPreference) {
  client_contract::store::init();
  struct Case {
    bool focused;
    bool hidden;
    std::optional<bool> slow_down_in_background;
    const char* call;
  };
  const std::vector<Case> cases{
      {true, false, true, "frame_sleep(no_wait)"},
      {true, true, true, "spaced_frame_sleep(17)"},
      {false, false, true, "woken_frame_sleep(500)"},
      {false, true, true, "woken_frame_sleep(500)"},
      {false, false, false, "frame_sleep(no_wait)"},
      {false, true, false, "spaced_frame_sleep(17)"},
      {false, true, std::nullopt, "spaced_frame_sleep(17)"},
  };
  for (const auto& c : cases) {
    client_contract::store::init();
    if (c.slow_down_in_background) {
      ASSERT_TRUE(client_contract::set_value(
          "Display.SlowDownInBackground",
          client_contract::PrefValue::of_bool(*c.slow_down_in_background)));
    }
    ManualTime time;
    RefocusingWindow window(time, 1000ms);
    RecordingPacer pacer;
    pace_frame(pacer, window, c.focused, c.hidden);
    EXPECT_EQ(pacer.calls, std::vector<std::string>{c.call})
        << c.focused << c.hidden << primitives::to_form(c.slow_down_in_background);
    // The long background wait asks the window whether it got the focus back.
    if (std::string_view(c.call).starts_with("woken")) {
      EXPECT_EQ(window.asked, std::vector<milliseconds>{500ms});
      EXPECT_FALSE(pacer.woke);
    } else {
      EXPECT_TRUE(window.asked.empty());
    }
  }
}

TEST(PaceFrame, ABackgroundWaitEndsWhenTheWindowGetsTheFocusBack) {
  client_contract::store::init();
  ASSERT_TRUE(client_contract::set_value("Display.SlowDownInBackground",
                                         client_contract::PrefValue::of_bool(true)));
  ManualTime time;
  SystemClock pacer(time);
  RefocusingWindow window(time, 120ms);
  EXPECT_EQ(pace_frame(pacer, window, false, false), 120u);
  EXPECT_EQ(window.asked, std::vector<milliseconds>{500ms});

  // An unfocused headless window never wakes the pacer: it waits the whole 500 ms.
  NullWindow null_window(640, 480, time);
  EXPECT_EQ(pace_frame(pacer, null_window, false, false), 500u);
  EXPECT_EQ(time.sleeps, std::vector<nanoseconds>{500ms});
}

}  // namespace
}  // namespace ostrel::client_platform
