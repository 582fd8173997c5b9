#include "desktop_fixtures.hpp"

#include <ostrel/desktop/logging.hpp>
#include <ostrel/diagnostics/log_ring.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace ostrel::desktop::logging {
namespace {

namespace fs = std::filesystem;
namespace log = primitives::log;
using desktoptest::Pipe;
using desktoptest::read_bytes;
using desktoptest::split_lines;
using desktoptest::TempFolder;
using desktoptest::write_bytes;
using Lines = std::vector<std::string>;

constexpr log::Target kTest{"ostrel::desktop::logging_test"};
constexpr log::Target kInner{"ostrel::desktop::logging_test::inner"};
constexpr log::Target kOther{"ostrel::desktop::other_test"};
constexpr std::string_view kStamp = "2024-05-01T12:00:00.123456Z";

std::chrono::system_clock::time_point the_stamped_time() {
  using namespace std::chrono;
  return sys_days{year{2024} / 5 / 1} + hours{12} + microseconds{123456};
}

std::atomic<std::int64_t> span_now{0};
std::chrono::nanoseconds span_clock() {
  return std::chrono::nanoseconds(span_now.load());
}

// Logging set up with standard error on a pipe and a fixed time for the stamps; the default
// facility, span clock and log thread put back afterwards.
class LoggingThreads : public ::testing::Test {
 protected:
  void TearDown() override {
    guard.stop();
    log::install({}, {});
    log::set_span_clock(nullptr);
  }

  Outputs outputs() {
    Outputs out;
    out.standard_error = err.write_end();
    out.now = the_stamped_time;
    return out;
  }

  // Stops the thread and gives every line it wrote to standard error.
  Lines stop_and_read() {
    guard.stop();
    return split_lines(err.read_available());
  }

  Pipe err;
  Guard guard;
};

std::string shown(log::Level level, log::Target target, std::string_view text) {
  return fmt::format("{} {}: {}", log::level_name(level), target.name(), text);
}

TEST_F(LoggingThreads, TheFilterDecidesWhichLinesReachStandardError) {
  struct Event {
    log::Level level;
    log::Target target;
    const char* text;
  };
  const Event kEvents[] = {
      {log::Level::Debug, kTest, "e0"},  {log::Level::Info, kTest, "e1"},
      {log::Level::Trace, kInner, "e2"}, {log::Level::Warn, kOther, "e3"},
      {log::Level::Info, kOther, "e4"},  {log::Level::Error, kInner, "e5"},
  };
  struct Case {
    std::optional<std::string> filter;
    std::vector<int> shown;
  };
  const Case kCases[] = {
      {{}, {1, 3, 4, 5}},
      {"debug", {0, 1, 3, 4, 5}},
      {"WARN", {3, 5}},
      {"warn,ostrel::desktop::logging_test=trace", {0, 1, 2, 3, 5}},
      {"ostrel::desktop::logging_test::inner=trace", {1, 2, 3, 4, 5}},
      {"off,ostrel::desktop::other_test=info", {3, 4}},
      {"ostrel::desktop=error", {5}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.filter.value_or("(none)"));
    Pipe pipe;
    Outputs out = outputs();
    out.standard_error = pipe.write_end();
    Guard local = set_up(Settings{c.filter, false, false, {}}, out);
    for (const Event& event : kEvents) {
      log::emit(event.level, event.target, "{}", event.text);
    }
    local.stop();
    log::install({}, {});
    Lines expected;
    for (const int index : c.shown) {
      expected.push_back(shown(kEvents[index].level, kEvents[index].target, kEvents[index].text));
    }
    EXPECT_EQ(split_lines(pipe.read_available()), expected);
  }
}

TEST_F(LoggingThreads, AFilterThatDoesNotReadIsReportedFirstAndLoggingIsAtInfo) {
  guard = set_up(Settings{"ostrel=loud", false, false, {}}, outputs());
  log::debug(kTest, "not shown");
  log::info(kTest, "shown");
  EXPECT_EQ(stop_and_read(),
            (Lines{"WARN ostrel::desktop::logging: the log filter \"ostrel=loud\" is not one this "
                   "client reads (\"loud\" is not a level (error, warn, info, debug, trace or "
                   "off)); logging at info",
                   shown(log::Level::Info, kTest, "shown")}));
}

TEST_F(LoggingThreads, ByDefaultDebugLinesAreShownNowhereAndInfoLinesBearNoStampOnStandardError) {
  TempFolder temp;
  const fs::path prefs = temp / "UserPreferences.ini";
  guard = set_up(Settings{{}, true, false, prefs}, outputs());
  log::debug(kTest, "a debug line");
  log::info(kTest, "an info line");
  const Lines err_lines = stop_and_read();
  ASSERT_EQ(err_lines.size(), 2U);
  EXPECT_EQ(err_lines[1], shown(log::Level::Info, kTest, "an info line"));
  const std::string file = read_bytes(temp / "ostrel.log");
  EXPECT_EQ(file.find("a debug line"), std::string::npos);
  EXPECT_NE(file.find("an info line"), std::string::npos);
  for (const std::string& line : diagnostics::RECENT.lines()) {
    EXPECT_EQ(line.find("a debug line"), std::string::npos);
  }
  EXPECT_EQ(diagnostics::RECENT.lines().back(),
            std::string(kStamp) + " " + shown(log::Level::Info, kTest, "an info line"));
}

TEST_F(LoggingThreads, TheLogFileIsAppendedToWithStampsAndFirstNamesItselfAndTheProcess) {
  TempFolder temp;
  fs::create_directories(temp / "x/y");
  write_bytes(temp / "x/y/ostrel.log", "an earlier run's line\n");
  guard = set_up(Settings{{}, true, false, temp / "x/y/UserPreferences.ini"}, outputs());
  log::info(kTest, "hello");
  const std::string opened =
      fmt::format("log file {}, process {}", (temp / "x/y/ostrel.log").string(), ::getpid());
  EXPECT_EQ(stop_and_read(),
            (Lines{shown(log::Level::Info, log::Target{"ostrel::desktop::logging"}, opened),
                   shown(log::Level::Info, kTest, "hello")}));
  const std::string stamp(kStamp);
  EXPECT_EQ(read_bytes(temp / "x/y/ostrel.log"),
            "an earlier run's line\n" + stamp + " INFO ostrel::desktop::logging: " + opened + "\n" +
                stamp + " INFO ostrel::desktop::logging_test: hello\n");
}

TEST_F(LoggingThreads, ALogFileThatWillNotOpenIsReportedAndTheRestGoesOn) {
  TempFolder temp;
  fs::create_directories(temp / "ostrel.log");  // a folder in the file's place
  guard = set_up(Settings{{}, true, false, temp / "UserPreferences.ini"}, outputs());
  log::info(kTest, "still here");
  EXPECT_EQ(stop_and_read(),
            (Lines{fmt::format("WARN ostrel::desktop::logging: the log file {} would not open: {}",
                               (temp / "ostrel.log").string(), std::strerror(EISDIR)),
                   shown(log::Level::Info, kTest, "still here")}));
}

TEST_F(LoggingThreads, ClosingSpansAreLoggedOnlyWithTheSpanSwitchAndTimedOnlyWhereStamped) {
  for (const bool spans : {false, true}) {
    SCOPED_TRACE(spans ? "with --log-spans" : "without");
    TempFolder temp;
    Pipe pipe;
    Outputs out = outputs();
    out.standard_error = pipe.write_end();
    log::set_span_clock(&span_clock);
    Guard local = set_up(Settings{{}, true, spans, temp / "UserPreferences.ini"}, out);
    {
      span_now = 0;
      log::Span frame(log::Level::Info, kTest, "frame", log::fields(log::field("n", 3)));
      {
        span_now = 1'000;
        log::Span phase(log::Level::Info, kTest, "ui-queue");
        log::info(kTest, log::fields(log::field("count", 2)), "inside");
        span_now = 1'501'000;
      }
      span_now = 2'000'000;
      frame.exit();
      span_now = 2'020'000;
    }
    local.stop();
    log::install({}, {});
    const std::string inside =
        "INFO frame{n=3}:ui-queue: ostrel::desktop::logging_test: inside count=2";
    const std::string phase_close =
        "INFO frame{n=3}:ui-queue: ostrel::desktop::logging_test: close";
    const std::string frame_close = "INFO frame{n=3}: ostrel::desktop::logging_test: close";
    const Lines err_lines = split_lines(pipe.read_available());
    Lines file_lines = split_lines(read_bytes(temp / "ostrel.log"));
    ASSERT_FALSE(file_lines.empty());
    file_lines.erase(file_lines.begin());  // the file's own first line
    const std::string stamp = std::string(kStamp) + " ";
    if (spans) {
      EXPECT_EQ(err_lines, (Lines{err_lines[0], inside, phase_close, frame_close}));
      EXPECT_EQ(file_lines,
                (Lines{stamp + inside, stamp + phase_close + " time.busy=1.50ms time.idle=0ns",
                       stamp + frame_close + " time.busy=2.00ms time.idle=20.00us"}));
    } else {
      EXPECT_EQ(err_lines, (Lines{err_lines[0], inside}));
      EXPECT_EQ(file_lines, (Lines{stamp + inside}));
    }
  }
}

TEST_F(LoggingThreads, DroppingTheGuardWritesEveryQueuedLineAndLaterLinesReachOnlyTheRing) {
  constexpr int kLines = 3000;
  guard = set_up(Settings{}, outputs());
  // The lines fill the pipe many times over, so a reader drains it while the guard drops.
  std::string read;
  std::thread reader = primitives::thread::start("pipe reader", [&] {
    while (true) {
      const std::string some = err.read_some();
      if (some.empty()) {
        return;
      }
      read += some;
    }
  });
  for (int i = 0; i < kLines; ++i) {
    log::info(kTest, "queued line {} with some words to make it longer", i);
  }
  guard.stop();
  log::info(kTest, "logged after the guard dropped");
  err.close_write();
  reader.join();
  const Lines lines = split_lines(read);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i) {
    ASSERT_EQ(lines[i], shown(log::Level::Info, kTest,
                              fmt::format("queued line {} with some words to make it longer", i)));
  }
  EXPECT_EQ(
      diagnostics::RECENT.lines().back(),
      std::string(kStamp) + " " + shown(log::Level::Info, kTest, "logged after the guard dropped"));
}

TEST_F(LoggingThreads, APipeNobodyReadsNeverHoldsUpTheLoggingThreadAndTheDropsAreCounted) {
  constexpr int kLines = 2000;
  ASSERT_GE(::fcntl(err.write_end(), F_SETPIPE_SZ, 4096), 0);
  Outputs out = outputs();
  out.channel_bytes = 16 << 10;
  guard = set_up(Settings{}, out);
  // Nobody reads yet: every call must still return.
  for (int i = 0; i < kLines; ++i) {
    log::info(kTest, "line {} {}", i, std::string(80, 'x'));
  }
  EXPECT_EQ(diagnostics::RECENT.lines().back(),
            std::string(kStamp) + " " +
                shown(log::Level::Info, kTest,
                      fmt::format("line {} {}", kLines - 1, std::string(80, 'x'))));

  // Now the pipe drains; once the thread has caught up it reports what it dropped.
  std::string read;
  while (read.find("dropped while the log output was blocked") == std::string::npos) {
    const std::string some = err.read_some();
    ASSERT_FALSE(some.empty()) << "the dropped count never came";
    read += some;
  }
  guard.stop();
  read += err.read_available();

  const std::regex kOurs(R"(INFO ostrel::desktop::logging_test: line ([0-9]+) x+)");
  const std::regex kDropped(
      R"(WARN ostrel::desktop::logging: ([0-9]+) log line\(s\) dropped while the log output was blocked)");
  int received = 0;
  int dropped = 0;
  int last = -1;
  for (const std::string& line : split_lines(read)) {
    std::smatch match;
    if (std::regex_match(line, match, kOurs)) {
      const int index = std::stoi(match[1]);
      EXPECT_GT(index, last);
      last = index;
      ++received;
    } else if (std::regex_match(line, match, kDropped)) {
      dropped += std::stoi(match[1]);
    } else {
      ADD_FAILURE() << "an unexpected line: " << line;
    }
  }
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(received + dropped, kLines);
}

}  // namespace
}  // namespace ostrel::desktop::logging
