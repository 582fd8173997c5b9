#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::primitives::log {

void PrintTo(const Capture::Line& line, std::ostream* out) {
  *out << level_name(line.level) << ' ' << line.target << ": " << line.text;
}

namespace {

constexpr Target kHere{"ostrel::primitives::log_test"};
constexpr Target kElsewhere{"ostrel::primitives::log_test::other"};

// Leaves the facility as a test found it: the default sink and no filter.
struct DefaultSinkAfter {
  ~DefaultSinkAfter() { install({}, {}); }
};

TEST(LogTarget, OnlyWellFormedNamesAreTargets) {
  struct Case {
    std::string_view name;
    bool well_formed;
  };
  constexpr Case kCases[] = {
      {"ostrel::dat", true},
      {"ostrel::client_model::scroll", true},
      {"ostrel::trace::net", true},
      {"ostrel::codecs2", true},
      {"ostrel", false},
      {"ostrel::", false},
      {"ostrel:dat", false},
      {"ostrel::dat::", false},
      {"ostrel::::dat", false},
      {"ostrel::Dat", false},
      {"ostrel::client-model", false},
      {"ostrel::dat io", false},
      {"ostrelx::dat", false},
      {"other::dat", false},
      {"", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(detail::well_formed_target(c.name), c.well_formed) << c.name;
  }
  static_assert(!detail::well_formed_target("ostrel::dat:io"));
  static_assert(Target{"ostrel::dat"}.name() == "ostrel::dat");
}

TEST(LogCapture, RecordsLevelTargetAndLineOfEveryLevel) {
  Capture capture;
  error(kHere, "e {}", 1);
  warn(kHere, "w {}", 2);
  info(kElsewhere, "i {}", 3);
  debug(kHere, "d {}", 4);
  trace(kElsewhere, "t {}", 5);
  const std::vector<Capture::Line> expected = {
      {Level::Error, "ostrel::primitives::log_test", "e 1"},
      {Level::Warn, "ostrel::primitives::log_test", "w 2"},
      {Level::Info, "ostrel::primitives::log_test::other", "i 3"},
      {Level::Debug, "ostrel::primitives::log_test", "d 4"},
      {Level::Trace, "ostrel::primitives::log_test::other", "t 5"},
  };
  EXPECT_EQ(capture.lines(), expected);
  EXPECT_EQ(capture.texts(kHere), (std::vector<std::string>{"e 1", "w 2", "d 4"}));
  EXPECT_EQ(capture.texts(kElsewhere), (std::vector<std::string>{"i 3", "t 5"}));
}

TEST(LogCapture, SeesEveryLevelWhateverTheSinkFilterDrops) {
  DefaultSinkAfter restore;
  std::vector<std::string> sunk;
  install([&](Level, std::string_view, std::string_view line) { sunk.emplace_back(line); },
          [](Level level, std::string_view) { return level <= Level::Error; });
  Capture capture;
  EXPECT_TRUE(enabled(Level::Debug, kHere));
  error(kHere, "kept by both");
  debug(kHere, "only captured");
  EXPECT_EQ(capture.texts(kHere), (std::vector<std::string>{"kept by both", "only captured"}));
  EXPECT_EQ(sunk, (std::vector<std::string>{"kept by both"}));
}

TEST(LogCapture, NothingWrittenAfterItStopsIsRecorded) {
  Capture capture;
  info(kHere, "before");
  capture.stop();
  info(kHere, "after");
  EXPECT_EQ(capture.texts(kHere), (std::vector<std::string>{"before"}));
}

TEST(LogCapture, AnEndedCaptureNoLongerEnablesLines) {
  // With the default sink a debug line is dropped; only a live capture asks for it.
  EXPECT_FALSE(enabled(Level::Debug, kHere));
  {
    Capture capture;
    EXPECT_TRUE(enabled(Level::Debug, kHere));
  }
  EXPECT_FALSE(enabled(Level::Debug, kHere));
  EXPECT_TRUE(enabled(Level::Warn, kHere));
}

TEST(LogCapture, NestedCapturesEachSeeWhatWasWrittenWhileTheyLived) {
  Capture outer;
  info(kHere, "one");
  std::vector<std::string> inner_saw;
  {
    Capture inner;
    info(kHere, "two");
    inner.stop();
    info(kHere, "three");
    inner_saw = inner.texts(kHere);
  }
  info(kHere, "four");
  EXPECT_EQ(inner_saw, (std::vector<std::string>{"two"}));
  EXPECT_EQ(outer.texts(kHere), (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST(LogCapture, ItsOwnFilterDecidesWhatItRecordsAndEnables) {
  Capture capture([](Level level, std::string_view target) {
    return level <= Level::Info && target == kHere.name();
  });
  EXPECT_TRUE(enabled(Level::Info, kHere));
  EXPECT_FALSE(enabled(Level::Debug, kHere));
  EXPECT_FALSE(enabled(Level::Info, kElsewhere));
  info(kHere, "kept");
  debug(kHere, "too detailed");
  info(kElsewhere, "other target");
  write(Level::Debug, kHere, "written past the check");
  EXPECT_EQ(capture.lines(),
            (std::vector<Capture::Line>{{Level::Info, "ostrel::primitives::log_test", "kept"}}));
}

TEST(LogSink, MayLogFromInsideItself) {
  DefaultSinkAfter restore;
  std::vector<std::string> sunk;
  install(
      [&](Level, std::string_view target, std::string_view line) {
        sunk.emplace_back(line);
        if (target == kHere.name()) {
          // A sink that reports on its own work; the facility's lock is not held here.
          info(kElsewhere, "sunk {} bytes", line.size());
        }
      },
      {});
  Capture capture;
  info(kHere, "12345");
  EXPECT_EQ(sunk, (std::vector<std::string>{"12345", "sunk 5 bytes"}));
  EXPECT_EQ(capture.texts(kElsewhere), (std::vector<std::string>{"sunk 5 bytes"}));
}

TEST(LogSink, ReplacingItselfWhileItRunsIsSound) {
  DefaultSinkAfter restore;
  std::vector<std::string> first;
  std::vector<std::string> second;
  // The first sink installs the second on its first line and then still uses what it
  // captured: the call in progress must keep the first sink alive.
  auto payload = std::make_shared<std::string>("first sink");
  install(
      [&, payload](Level, std::string_view, std::string_view line) {
        install([&](Level, std::string_view, std::string_view l) { second.emplace_back(l); }, {});
        first.push_back(*payload + ": " + std::string(line));
      },
      {});
  payload.reset();
  info(kHere, "a");
  info(kHere, "b");
  EXPECT_EQ(first, (std::vector<std::string>{"first sink: a"}));
  EXPECT_EQ(second, (std::vector<std::string>{"b"}));
}

TEST(LogCaptureThreads, LinesFromManyThreadsAreAllRecordedInEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  Capture capture;
  std::atomic<bool> go{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.push_back(primitives::thread::start("log writer " + std::to_string(t), [&, t] {
      while (!go.load()) {
      }
      for (int i = 0; i < kLines; ++i) {
        info(kHere, "{} {}", t, i);
      }
    }));
  }
  go = true;
  for (auto& writer : writers) {
    writer.join();
  }
  const auto texts = capture.texts(kHere);
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const std::string& text : texts) {
    const int t = std::stoi(text.substr(0, text.find(' ')));
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(text, std::to_string(t) + " " + std::to_string(next[t])) << text;
    ++next[t];
  }
}

TEST(LogCaptureThreads, CapturesMadeAndEndedWhileOthersLogAreSound) {
  constexpr int kRounds = 100;
  std::atomic<bool> done{false};
  std::thread writer = primitives::thread::start("background writer", [&] {
    while (!done.load()) {
      info(kElsewhere, "background");
    }
  });
  std::thread installer = primitives::thread::start("sink installer", [&] {
    for (int i = 0; i < kRounds; ++i) {
      install([](Level, std::string_view, std::string_view) {}, {});
      install({}, {});
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    Capture capture([](Level, std::string_view target) { return target == kHere.name(); });
    info(kHere, "round {}", round);
    EXPECT_EQ(capture.texts(kHere), (std::vector<std::string>{fmt::format("round {}", round)}));
    EXPECT_TRUE(capture.texts(kElsewhere).empty());
  }
  installer.join();
  done = true;
  writer.join();
  install({}, {});
}

}  // namespace
}  // namespace ostrel::primitives::log
