#include <ostrel/client-runtime/frame_events.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "manual_time.hpp"

namespace ostrel::client_runtime {
namespace {

using namespace std::chrono_literals;
using client_platform::testing::ManualTime;

TEST(FrameStep, SpanNamesAreTheShortNamesWithHyphensButForThree) {
  // The frame-time columns, in phase order.
  const std::vector<std::string_view> columns{
      "ui_queue",      "clock", "window_events", "network",        "login_events", "packets",
      "asset_cache",   "ui",    "world",         "prepare_device", "begin_frame",  "draw_world",
      "present_frame", "pace"};
  ASSERT_EQ(columns.size(), kFrameSteps);
  std::vector<std::pair<std::string_view, std::string_view>> renamed;
  for (std::size_t i = 0; i < kFrameSteps; ++i) {
    const auto step = static_cast<FrameStep>(i);
    EXPECT_EQ(short_name(step), columns[i]) << i;
    std::string hyphenated(columns[i]);
    std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
    if (span_name(step) != hyphenated) {
      renamed.emplace_back(short_name(step), span_name(step));
    }
  }
  EXPECT_EQ(renamed,
            (std::vector<std::pair<std::string_view, std::string_view>>{
                {"clock", "clock-sample"}, {"world", "world-view"}, {"pace", "pace-frame"}}));
}

TEST(FrameSpans, SumsTheTimeOfEachPhase) {
  ManualTime time;
  time.now = 40s;
  auto spans = FrameSpans::begin(7, time);
  EXPECT_EQ(spans.frame(), 7u);
  EXPECT_FALSE(spans.phase_running());

  spans.step(FrameStep::UiQueue);
  time.advance(2ms);
  spans.step(FrameStep::Clock);
  time.advance(3ms);
  // Stepping into the running phase again adds its time and goes on timing it.
  spans.step(FrameStep::Clock);
  time.advance(1s + 500ms);
  spans.step(FrameStep::Pace);
  time.advance(4ms);

  PhaseTimes expected{};
  expected[0] = 0.002F;
  expected[1] = 0.003F + 1.5F;
  expected[13] = 0.004F;
  const auto times = spans.times();
  for (std::size_t i = 0; i < kFrameSteps; ++i) {
    EXPECT_FLOAT_EQ(times[i], expected[i]) << short_name(static_cast<FrameStep>(i));
  }
  // The last phase is added once, however often the times are read.
  time.advance(1s);
  EXPECT_EQ(spans.times(), times);
  EXPECT_FALSE(spans.phase_running());
}

// Lines logged during a frame carry its spans when the filter admits them: "frame" from
// debug on, "step" only at trace.
TEST(FrameSpans, OpensTheFrameAndPhaseSpansTheFilterAdmits) {
  namespace log = primitives::log;
  const log::Target here{"ostrel::client_runtime::tests"};
  const auto spans_and_lines = [&](log::Level most_verbose) {
    std::vector<std::string> seen;
    log::install(log::Pipeline{
        [&seen](log::Level, std::string_view, std::string_view line) {
          std::string spans;
          log::for_each_open_span([&spans](const log::OpenSpan& span) {
            spans += std::string(span.name) + "{" + std::string(span.fields) + "}:";
          });
          seen.push_back(spans + " " + std::string(line));
        },
        [most_verbose](log::Level level, std::string_view) { return level <= most_verbose; },
        log::Level::Trace,
        {}});
    ManualTime time;
    {
      auto spans = FrameSpans::begin(7, time);
      log::error(here, "at the start");
      spans.step(FrameStep::UiQueue);
      log::error(here, "in a phase");
      spans.step(FrameStep::Pace);
      log::error(here, "in the last phase");
      static_cast<void>(spans.times());
      log::error(here, "after the times");
    }
    log::error(here, "after the frame");
    log::install({}, {});
    return seen;
  };
  EXPECT_EQ(spans_and_lines(log::Level::Info),
            (std::vector<std::string>{" at the start", " in a phase", " in the last phase",
                                      " after the times", " after the frame"}));
  EXPECT_EQ(spans_and_lines(log::Level::Debug),
            (std::vector<std::string>{"frame{n=7}: at the start", "frame{n=7}: in a phase",
                                      "frame{n=7}: in the last phase",
                                      "frame{n=7}: after the times", " after the frame"}));
  const std::string frame = "frame{n=7}:";
  EXPECT_EQ(spans_and_lines(log::Level::Trace),
            (std::vector<std::string>{
                frame + " at the start", frame + "step{name=\"ui-queue\"}: in a phase",
                frame + "step{name=\"pace-frame\"}: in the last phase",
                frame + "step{name=\"pace-frame\"}: after the times", " after the frame"}));
}

TEST(FrameSpans, TimesBeforeAnyStepAreZeroAndNeverNegative) {
  ManualTime time;
  time.now = 10s;
  auto spans = FrameSpans::begin(1, time);
  time.advance(5s);
  EXPECT_EQ(spans.times(), PhaseTimes{});

  // A clock that went back adds nothing.
  spans.step(FrameStep::Network);
  time.now = 1s;
  spans.step(FrameStep::Packets);
  time.advance(1ms);
  const auto times = spans.times();
  EXPECT_EQ(times[static_cast<std::size_t>(FrameStep::Network)], 0.0F);
  EXPECT_FLOAT_EQ(times[static_cast<std::size_t>(FrameStep::Packets)], 0.001F);
}

TEST(FrameEvent, AddsItsQuantityToItsKindsTotal) {
  struct Case {
    const char* name;
    FrameEvent event;
    std::uint64_t quantity;
  };
  const std::vector<Case> cases{
      {"a phase", FrameEvent::phase_started(FrameStep::World), 1},
      {"a shown frame", FrameEvent::of(FrameEventKind::FramePresented), 1},
      {"a failed jump release", FrameEvent::with_word(FrameEventKind::JumpReleased, 0), 0},
      {"a jump release", FrameEvent::with_word(FrameEventKind::JumpReleased, 7), 1},
      {"texture slots released", FrameEvent::with_word(FrameEventKind::WorldTornDown, 7), 7},
      {"dispatches discarded",
       FrameEvent::with_sub_kind(FrameEventKind::PlayerDispatchesSkipped, 0, 12), 12},
      {"a dispatch passed over",
       FrameEvent::with_sub_kind(FrameEventKind::PlayerDispatchesSkipped, 2, 1), 1},
      {"kind 20", FrameEvent::with_byte(FrameEventKind::Unassigned, 9), 9},
      {"a key action", FrameEvent::with_byte(FrameEventKind::KeyActionHandled, 4), 1},
      {"a render failure", FrameEvent::with_byte(FrameEventKind::RenderUpdateFailed, 1), 1},
  };
  for (const auto& c : cases) {
    FrameEvents events;
    events.push(c.event);
    events.push(c.event);
    EXPECT_EQ(events.count(c.event.kind()), 2u) << c.name;
    EXPECT_EQ(events.total(c.event.kind()), 2 * c.quantity) << c.name;
    EXPECT_EQ(events.last(c.event.kind()), c.event) << c.name;
  }
}

TEST(FrameEvents, KeepsThePhasesTheLatestOfEachKindAndTheRunsCounts) {
  FrameEvents events;
  EXPECT_EQ(events.last(FrameEventKind::WorldTornDown), FrameEvent{});
  EXPECT_EQ(events.last(FrameEventKind::WorldTornDown).word(), 0u);

  for (auto step : {FrameStep::UiQueue, FrameStep::Clock, FrameStep::WindowEvents}) {
    events.push(FrameEvent::phase_started(step));
  }
  events.push(FrameEvent::with_word(FrameEventKind::WorldTornDown, 3));
  events.push(FrameEvent::with_word(FrameEventKind::WorldTornDown, 5));
  EXPECT_EQ(
      std::vector<FrameStep>(events.steps().begin(), events.steps().end()),
      (std::vector<FrameStep>{FrameStep::UiQueue, FrameStep::Clock, FrameStep::WindowEvents}));
  EXPECT_EQ(events.events().size(), 5u);
  EXPECT_EQ(events.last(FrameEventKind::WorldTornDown).word(), 5u);
  EXPECT_EQ(events.last(FrameEventKind::PhaseStarted).byte(),
            static_cast<std::uint8_t>(FrameStep::WindowEvents));
  EXPECT_EQ(events.total(FrameEventKind::WorldTornDown), 8u);

  const auto drained = events.drain_frame();
  EXPECT_EQ(drained.size(), 5u);
  EXPECT_EQ(drained[3], FrameEvent::with_word(FrameEventKind::WorldTornDown, 3));
  EXPECT_TRUE(events.events().empty());
  EXPECT_TRUE(events.steps().empty());
  // The run's counts outlive the frame.
  EXPECT_EQ(events.count(FrameEventKind::PhaseStarted), 3u);
  EXPECT_EQ(events.last(FrameEventKind::WorldTornDown).word(), 5u);
  EXPECT_EQ(events.frames(), 1u);
}

TEST(FrameEvents, RemembersTheLast64Frames) {
  FrameEvents events;
  EXPECT_EQ(events.history_len(), 64u);
  for (std::uint32_t frame = 1; frame <= 65; ++frame) {
    // Every fifth frame has no events at all; the others are told apart by their payload.
    if (frame % 5 != 0) {
      events.push(FrameEvent::with_word(FrameEventKind::WorldTornDown, frame));
    }
    const auto drained = events.drain_frame();
    EXPECT_EQ(drained.size(), frame % 5 != 0 ? 1u : 0u) << frame;
  }
  EXPECT_EQ(events.frames(), 65u);
  ASSERT_EQ(events.history_size(), 64u);
  for (std::size_t i = 0; i < 64; ++i) {
    const std::uint32_t frame = static_cast<std::uint32_t>(i) + 2;
    const auto kept = events.history(i);
    if (frame % 5 == 0) {
      EXPECT_TRUE(kept.empty()) << frame;
    } else {
      ASSERT_EQ(kept.size(), 1u) << frame;
      EXPECT_EQ(kept[0].word(), frame);
    }
  }
  EXPECT_TRUE(events.history(64).empty());
}

TEST(FrameEvents, WithoutAHistoryOnlyCountsTheFrames) {
  FrameEvents events(0);
  events.push(FrameEvent::of(FrameEventKind::FramePresented));
  EXPECT_EQ(events.drain_frame().size(), 1u);
  EXPECT_EQ(events.history_size(), 0u);
  EXPECT_EQ(events.frames(), 1u);
  EXPECT_EQ(events.count(FrameEventKind::FramePresented), 1u);
}

TEST(FrameEvents, ADrainedListHandedBackCarriesItsStorageToTheNextFrame) {
  FrameEvents events(2);
  for (int i = 0; i < 15; ++i) {
    events.push(FrameEvent::of(FrameEventKind::ControlChecked));
  }
  auto drained = events.drain_frame();
  const FrameEvent* storage = drained.data();
  events.recycle(std::move(drained));
  events.push(FrameEvent::of(FrameEventKind::ObjectsResynced));
  EXPECT_EQ(events.events().data(), storage);
  EXPECT_EQ(events.events().size(), 1u);
  EXPECT_EQ(events.events()[0].kind(), FrameEventKind::ObjectsResynced);
  // The frame it came from is still in the history, whole.
  EXPECT_EQ(events.history(0).size(), 15u);
}

TEST(FrameEvent, PrintsItsKindAndPayload) {
  EXPECT_EQ(primitives::to_form(FrameEvent::of(FrameEventKind::FramePresented)), "FramePresented");
  EXPECT_EQ(primitives::to_form(FrameEvent::with_word(FrameEventKind::JumpReleased, 3)),
            "JumpReleased(3)");
  EXPECT_EQ(
      primitives::to_form(FrameEvent::with_sub_kind(FrameEventKind::PlayerDispatchesSkipped, 1, 1)),
      "PlayerDispatchesSkipped { sub_kind: 1, value: 1 }");
}

}  // namespace
}  // namespace ostrel::client_runtime
