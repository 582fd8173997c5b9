#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

// A value that counts how often it is formatted, to show that a refused line or span never
// formats its fields.
struct Counted {
  int* formatted;
};

}  // namespace

template <>
struct fmt::formatter<Counted> : fmt::formatter<int> {
  auto format(const Counted& value, format_context& context) const {
    ++*value.formatted;
    return fmt::formatter<int>::format(*value.formatted, context);
  }
};

namespace ostrel::primitives::log {
namespace {

constexpr Target kHere{"ostrel::primitives::log_spans_test"};
constexpr Target kQuiet{"ostrel::primitives::log_spans_test::quiet"};

std::atomic<std::int64_t> fake_now{0};
std::chrono::nanoseconds fake_clock() {
  return std::chrono::nanoseconds(fake_now.load());
}

// What the installed pipeline saw: each line with the spans it was inside, and each close.
struct Seen {
  std::vector<std::string> lines;
  std::vector<std::string> closes;
  std::vector<std::pair<std::int64_t, std::int64_t>> times;  // busy, idle
};

std::string open_spans() {
  std::string path;
  for_each_open_span([&path](const OpenSpan& span) {
    path += span.name;
    if (!span.fields.empty()) {
      path += '{';
      path += span.fields;
      path += '}';
    }
    path += ':';
  });
  return path;
}

// Installs a pipeline that takes everything but the quiet target past info, and restores the
// default sink and clock afterwards.
class LogSpans : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_now = 0;
    set_span_clock(&fake_clock);
    install(Pipeline{
        [this](Level, std::string_view, std::string_view line) {
          seen.lines.push_back(open_spans() + " " + std::string(line));
        },
        [](Level level, std::string_view target) {
          return target != kQuiet.name() || level <= Level::Info;
        },
        Level::Trace,
        [this](const SpanClose& close) {
          seen.closes.push_back(open_spans() + " close " + std::string(close.name) + " " +
                                std::string(close.fields));
          seen.times.emplace_back(close.busy.count(), close.idle.count());
        },
    });
  }
  void TearDown() override {
    install({}, {});
    set_span_clock(nullptr);
  }

  Seen seen;
};

TEST(LogFields, FollowTheMessageInOrderWithTextsQuotedAndEscaped) {
  Capture capture;
  const std::string path = "a b=c\nnext=1";
  info(kHere,
       fields(field("path", path), field("records", 12), field("fresh", true), field("ratio", 0.5),
              field("name", "plain")),
       "opened {}", "the container");
  EXPECT_EQ(capture.texts(kHere),
            (std::vector<std::string>{"opened the container path=\"a b=c\\nnext=1\" records=12 "
                                      "fresh=true ratio=0.5 name=\"plain\""}));
}

TEST(LogFields, ARefusedLineFormatsNothing) {
  int formatted = 0;
  // The default sink takes warnings and errors only.
  debug(kHere, fields(field("value", Counted{&formatted})), "never shown {}", Counted{&formatted});
  EXPECT_EQ(formatted, 0);
  Capture capture;
  debug(kHere, fields(field("value", Counted{&formatted})), "shown");
  EXPECT_EQ(formatted, 1);
  EXPECT_EQ(capture.texts(kHere), (std::vector<std::string>{"shown value=1"}));
}

TEST_F(LogSpans, LinesCarryTheSpansTheyAreInOutermostFirst) {
  info(kHere, "outside");
  {
    Span frame(Level::Debug, kHere, "frame", fields(field("n", 7)));
    ASSERT_TRUE(frame.active());
    info(kHere, "in the frame");
    {
      Span phase(Level::Trace, kHere, "ui-queue");
      info(kHere, "in the phase");
    }
    info(kHere, "back in the frame");
  }
  info(kHere, "outside again");
  EXPECT_EQ(seen.lines, (std::vector<std::string>{
                            " outside",
                            "frame{n=7}: in the frame",
                            "frame{n=7}:ui-queue: in the phase",
                            "frame{n=7}: back in the frame",
                            " outside again",
                        }));
  // Each close is written inside the span that closes.
  EXPECT_EQ(seen.closes, (std::vector<std::string>{
                             "frame{n=7}:ui-queue: close ui-queue ",
                             "frame{n=7}: close frame n=7",
                         }));
}

TEST_F(LogSpans, ASpanTheFilterRefusesIsNotEnteredClosedOrFormatted) {
  int formatted = 0;
  {
    Span refused(Level::Debug, kQuiet, "refused", fields(field("value", Counted{&formatted})));
    EXPECT_FALSE(refused.active());
    info(kHere, "not inside it");
  }
  EXPECT_EQ(formatted, 0);
  EXPECT_EQ(seen.lines, (std::vector<std::string>{" not inside it"}));
  EXPECT_TRUE(seen.closes.empty());
}

TEST_F(LogSpans, BusyIsTheTimeEnteredAndIdleTheRestOfItsLife) {
  {
    fake_now = 100;
    Span span(Level::Info, kHere, "stepping");
    fake_now = 110;
    span.exit();
    info(kHere, "between");
    span.exit();  // already out: nothing changes
    fake_now = 125;
    span.enter();
    span.enter();
    fake_now = 140;
  }
  EXPECT_EQ(seen.lines, (std::vector<std::string>{" between"}));
  ASSERT_EQ(seen.times.size(), 1U);
  EXPECT_EQ(seen.times[0], (std::pair<std::int64_t, std::int64_t>{25, 15}));
}

TEST_F(LogSpans, SpansClosedOutOfOrderLeaveTheStackSound) {
  std::optional<Span> outer;
  std::optional<Span> inner;
  outer.emplace(Level::Info, kHere, "outer");
  inner.emplace(Level::Info, kHere, "inner");
  outer.reset();
  info(kHere, "only the inner is open");
  inner.reset();
  info(kHere, "none is open");
  {
    Span again(Level::Info, kHere, "again");
    info(kHere, "a fresh span");
  }
  EXPECT_EQ(seen.lines, (std::vector<std::string>{
                            "inner: only the inner is open",
                            " none is open",
                            "again: a fresh span",
                        }));
}

TEST(LogPipeline, ItsMostVerboseLevelRefusesLinesBeforeItsFilterIsAsked) {
  int asked = 0;
  std::vector<std::string> sunk;
  install(Pipeline{[&](Level, std::string_view, std::string_view line) { sunk.emplace_back(line); },
                   [&](Level, std::string_view) {
                     ++asked;
                     return true;
                   },
                   Level::Info,
                   {}});
  EXPECT_FALSE(enabled(Level::Debug, kHere));
  debug(kHere, "refused");
  EXPECT_EQ(asked, 0);
  info(kHere, "taken");
  EXPECT_EQ(asked, 2);  // enabled, then write
  EXPECT_EQ(sunk, (std::vector<std::string>{"taken"}));
  {
    // A live capture may want anything, so the bound opens while it lives.
    Capture capture;
    debug(kHere, "captured");
    EXPECT_EQ(capture.texts(kHere), (std::vector<std::string>{"captured"}));
  }
  EXPECT_FALSE(enabled(Level::Debug, kHere));
  install({}, {});
}

TEST(LogPipeline, InstallIfNoneLeavesAnInstalledSinkInPlace) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  const auto sink_into = [](std::vector<std::string>& into) {
    return [&into](Level, std::string_view, std::string_view line) { into.emplace_back(line); };
  };
  EXPECT_FALSE(install_if_none(Pipeline{}));
  EXPECT_TRUE(install_if_none(Pipeline{sink_into(first), {}, Level::Trace, {}}));
  EXPECT_FALSE(install_if_none(Pipeline{sink_into(second), {}, Level::Trace, {}}));
  info(kHere, "to the first");
  install({}, {});
  EXPECT_TRUE(install_if_none(Pipeline{sink_into(second), {}, Level::Trace, {}}));
  info(kHere, "to the second");
  install({}, {});
  EXPECT_EQ(first, (std::vector<std::string>{"to the first"}));
  EXPECT_EQ(second, (std::vector<std::string>{"to the second"}));
}

}  // namespace
}  // namespace ostrel::primitives::log
