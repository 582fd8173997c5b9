#include "app_fixture.hpp"

#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

// The frame driver on a fixed-step clock of the test's own time, with a recording
// presentation and shell and a pacer that never sleeps.

namespace ostrel::client_runtime {
namespace {

using namespace std::chrono_literals;
using client_platform::WindowEvent;
using testing::RecordingShell;
using testing::Seams;
using testing::test_config;

std::vector<FrameStep> steps_of(std::initializer_list<int> indices) {
  std::vector<FrameStep> steps;
  for (int index : indices) {
    steps.push_back(static_cast<FrameStep>(index));
  }
  return steps;
}

std::vector<FrameStep> steps_of(const App& app) {
  const auto steps = app.frame.frame_events.steps();
  return {steps.begin(), steps.end()};
}

std::vector<FrameStep> all_steps() {
  return steps_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
}

std::vector<std::string> calls_starting(const PortJournal& journal, std::string_view prefix) {
  std::vector<std::string> calls;
  for (const auto& call : *journal) {
    if (call.starts_with(prefix)) {
      calls.push_back(call);
    }
  }
  return calls;
}

RecordingDiagnostics& diagnostics_of(App& app) {
  return dynamic_cast<RecordingDiagnostics&>(*app.diagnostics.records);
}

TEST(Frame, RunsTheFourteenPhasesInOrderAndPresents) {
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  for (std::uint64_t n = 1; n <= 3; ++n) {
    seams.journal->clear();
    ASSERT_TRUE(app->frame_with_drawing(shell, true));
    EXPECT_EQ(steps_of(*app), all_steps()) << n;
    EXPECT_EQ(app->frames_presented(), n);
    EXPECT_EQ(app->frame.frame_events.last(FrameEventKind::FramePresented),
              FrameEvent::of(FrameEventKind::FramePresented));
    const std::vector<std::string> drawing{
        "presentation.prepare_graphics_device", "presentation.start_frame",
        "presentation.set_game_viewport none", "presentation.draw_scene", "presentation.end_frame"};
    EXPECT_EQ(calls_starting(seams.journal, "presentation."), drawing);
    // A focused, visible window only yields.
    EXPECT_EQ(calls_starting(seams.journal, "pacer."),
              std::vector<std::string>{"pacer.frame_sleep true"});
    EXPECT_EQ(testing::count_of(seams.journal, "shell.draw_ui"), 1U);
  }
  EXPECT_EQ(app->frame.run_state, RunState::Running);
  // The fixed step moves the game time exactly one step a frame.
  EXPECT_DOUBLE_EQ(app->frame.timer.time.value, 3.0 / 30.0);
}

TEST(Frame, WithoutDrawingOpensEveryPhaseButTheFourDrawingOnesAndNeverPresents) {
  Seams seams;
  client_config::Config config = test_config();
  config.frames = 1;
  auto app = seams.bring_up(config);
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  seams.journal->clear();
  for (int frame = 0; frame < 5; ++frame) {
    ASSERT_TRUE(app->frame_with_drawing(shell, false)) << frame;
    EXPECT_EQ(steps_of(*app), steps_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 13}));
  }
  // No drawing, no pacing, and so the frame limit is never reached.
  EXPECT_TRUE(calls_starting(seams.journal, "presentation.").empty());
  EXPECT_TRUE(calls_starting(seams.journal, "pacer.").empty());
  EXPECT_EQ(app->frames_presented(), 0U);
  EXPECT_EQ(app->frame.frame_events.count(FrameEventKind::PhaseStarted), 50U);
}

TEST(Frame, AFrameLimitOf3EndsTheThirdCall) {
  Seams seams;
  client_config::Config config = test_config();
  config.frames = 3;
  auto app = seams.bring_up(config);
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  EXPECT_TRUE(app->frame_with_drawing(shell, true));
  EXPECT_TRUE(app->frame_with_drawing(shell, true));
  EXPECT_EQ(app->frame.run_state, RunState::Running);
  EXPECT_FALSE(app->platform.pump.state.quit_asked);
  EXPECT_FALSE(app->frame_with_drawing(shell, true));
  EXPECT_EQ(app->frame.run_state, RunState::Stopped);
  EXPECT_TRUE(app->platform.pump.state.quit_asked);
  // The third frame ran whole.
  EXPECT_EQ(steps_of(*app), all_steps());
}

TEST(Frame, ACloseInTheWindowPhaseEndsThatFrame) {
  Seams seams;
  seams.window->pumps.push_back({{}, true});
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  seams.journal->clear();
  EXPECT_FALSE(app->frame_with_drawing(shell, true));
  EXPECT_EQ(steps_of(*app), steps_of({0, 1, 2}));
  EXPECT_EQ(app->frame.run_state, RunState::Stopped);
  EXPECT_TRUE(calls_starting(seams.journal, "presentation.").empty());
  // The shell still heard the window's input of that phase.
  EXPECT_EQ(calls_starting(seams.journal, "shell.window_input").size(), 1U);
}

TEST(Frame, ACloseAndAFullScreenKeyInOnePumpEndTheFrameWithoutAPresentationChange) {
  Seams seams;
  seams.window->pumps.push_back({{}, true});
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  shell.on_window_input = [](client_platform::ShellRuntime& runtime) {
    runtime.window_pump().state.alt_enter_asked = true;
  };
  EXPECT_FALSE(app->frame_with_drawing(shell, true));
  EXPECT_FALSE(app->platform.presented_full_screen);
  EXPECT_TRUE(calls_starting(seams.journal, "presentation.set_presentation_sync").empty());
}

TEST(Frame, AQuitAskedForLaterEndsTheNextFrame) {
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  App* running = app.get();
  shell.on_draw_ui = [running] { running->platform.pump.state.quit_asked = true; };
  seams.journal->clear();
  // The frame that asked draws, presents and paces.
  EXPECT_TRUE(app->frame_with_drawing(shell, true));
  EXPECT_EQ(steps_of(*app), all_steps());
  EXPECT_EQ(app->frames_presented(), 1U);
  EXPECT_EQ(calls_starting(seams.journal, "pacer.").size(), 1U);
  EXPECT_EQ(app->frame.run_state, RunState::Running);
  EXPECT_FALSE(app->frame_with_drawing(shell, true));
  EXPECT_EQ(steps_of(*app), steps_of({0, 1, 2}));
  EXPECT_EQ(app->frame.run_state, RunState::Stopped);
}

TEST(Frame, ARendererFrameThatFailsToStartOrEndEndsTheRunAndKeepsThePhaseTimes) {
  for (const bool fail_start : {true, false}) {
    primitives::log::Capture capture;
    Seams seams;
    auto app = seams.bring_up();
    ASSERT_TRUE(app);
    RecordingShell shell(seams.journal);
    testing::RecordingPresentation& presentation = *seams.presentation;
    presentation.on_draw = [&seams] { seams.time.advance(4ms); };
    ASSERT_TRUE(app->frame_with_drawing(shell, true));
    const PhaseTimes before = app->frame.last_phase_times;
    EXPECT_FLOAT_EQ(before[static_cast<std::size_t>(FrameStep::DrawWorld)], 0.004F);

    (fail_start ? presentation.fail_start : presentation.fail_end) = true;
    seams.journal->clear();
    EXPECT_FALSE(app->frame_with_drawing(shell, true));
    EXPECT_EQ(app->frame.run_state, RunState::Stopped);
    EXPECT_EQ(app->frame.last_phase_times, before);
    EXPECT_EQ(app->frames_presented(), 1U);
    EXPECT_TRUE(calls_starting(seams.journal, "pacer.").empty());
    if (fail_start) {
      EXPECT_EQ(steps_of(*app), steps_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
      EXPECT_EQ(testing::count_of(seams.journal, "shell.draw_ui"), 0U);
      EXPECT_EQ(testing::count_of(seams.journal, "presentation.draw_scene"), 0U);
      EXPECT_EQ(capture.texts(log_targets::kFrame),
                std::vector<std::string>{"starting a frame failed: start_frame refused"});
    } else {
      EXPECT_EQ(steps_of(*app), steps_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
      EXPECT_EQ(testing::count_of(seams.journal, "shell.draw_ui"), 1U);
      EXPECT_EQ(capture.texts(log_targets::kFrame),
                std::vector<std::string>{"finishing a frame failed: end_frame refused"});
    }
  }
}

TEST(Frame, AFailedSceneOrOverlayIsLoggedAndTheFrameStillPresents) {
  primitives::log::Capture capture;
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  seams.presentation->fail_draw = true;
  RecordingShell shell(seams.journal);
  shell.fail_draw_ui = true;
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(app->frame_with_drawing(shell, true));
  }
  EXPECT_EQ(app->frames_presented(), 2U);
  EXPECT_EQ(testing::count_of(seams.journal, "shell.draw_ui"), 2U);
  const std::vector<std::string> warned{
      "draw failed: draw_scene refused", "the UI overlay failed: overlay refused",
      "draw failed: draw_scene refused", "the UI overlay failed: overlay refused"};
  EXPECT_EQ(capture.texts(log_targets::kFrame), warned);
}

TEST(Frame, PhaseTimesReachTheNextFrameNeverTheirOwn) {
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  std::chrono::milliseconds window_phase = 5ms;
  shell.on_window_input = [&](client_platform::ShellRuntime&) { seams.time.advance(window_phase); };
  seams.presentation->on_draw = [&] { seams.time.advance(7ms); };

  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  PhaseTimes first{};
  first[static_cast<std::size_t>(FrameStep::WindowEvents)] = 0.005F;
  first[static_cast<std::size_t>(FrameStep::DrawWorld)] = 0.007F;
  for (std::size_t i = 0; i < kFrameSteps; ++i) {
    EXPECT_FLOAT_EQ(app->frame.last_phase_times[i], first[i]) << i;
  }
  window_phase = 3ms;
  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  EXPECT_FLOAT_EQ(app->frame.last_phase_times[static_cast<std::size_t>(FrameStep::WindowEvents)],
                  0.003F);
  ASSERT_TRUE(app->frame_with_drawing(shell, true));

  // Each frame's statistics started with the times of the frame before it.
  const auto& started = diagnostics_of(*app).started_with;
  ASSERT_EQ(started.size(), 3U);
  EXPECT_EQ(started[0], PhaseTimes{});
  EXPECT_FLOAT_EQ(started[1][static_cast<std::size_t>(FrameStep::WindowEvents)], 0.005F);
  EXPECT_FLOAT_EQ(started[2][static_cast<std::size_t>(FrameStep::WindowEvents)], 0.003F);
  EXPECT_FLOAT_EQ(started[2][static_cast<std::size_t>(FrameStep::DrawWorld)], 0.007F);
}

TEST(Frame, AConnectionFailureEndsTheNetworkPhase) {
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  app->session.connect_failure = client_config::ConnectFailure{"Connection", "lost", 0, true, {}};
  EXPECT_FALSE(app->frame_with_drawing(shell, true));
  EXPECT_EQ(steps_of(*app), steps_of({0, 1, 2, 3}));
  EXPECT_EQ(app->frame.run_state, RunState::Stopped);
  EXPECT_TRUE(app->platform.pump.state.quit_asked);
}

TEST(Frame, AFinishedLoginEndsTheRunAfterTheFrameAndLeavesASessionEndAsked) {
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  seams.presentation->on_draw = [&] { seams.time.advance(2ms); };
  app->session.login_progress = 3;
  app->frame.end_session_requested = true;
  EXPECT_FALSE(app->frame_with_drawing(shell, true));
  // The frame drew and paced, and its phase times were kept first.
  EXPECT_EQ(steps_of(*app), all_steps());
  EXPECT_EQ(app->frames_presented(), 1U);
  EXPECT_FLOAT_EQ(app->frame.last_phase_times[static_cast<std::size_t>(FrameStep::DrawWorld)],
                  0.002F);
  EXPECT_TRUE(app->frame.end_session_requested);
  EXPECT_EQ(app->frame.run_state, RunState::Stopped);
}

TEST(Frame, AVisualReportIsHeldFirstTimeUntilTheWorldHasACharacter) {
  Seams seams;
  client_config::Config config = test_config();
  config.report = client_config::VisualReport{};
  auto app = seams.bring_up(config);
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  auto& world_state = dynamic_cast<RecordingWorldState&>(*app->world.world_state);
  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  world_state.world = true;
  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  world_state.character = true;
  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  world_state.character = false;
  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  EXPECT_EQ(diagnostics_of(*app).report_first_times,
            (std::vector<bool>{true, true, true, false, false}));
}

TEST(Frame, TheWindowPhaseAppliesTheEventsThenTheShellThenAPresentationChange) {
  Seams seams;
  seams.window->pumps.push_back({{WindowEvent{WindowEvent::Resized{1024, 768}}}, false});
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  seams.journal->clear();
  app->config.size = {1024, 768};
  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  const auto& journal = *seams.journal;
  const auto at = [&](std::string_view call) {
    return std::find(journal.begin(), journal.end(), call) - journal.begin();
  };
  const auto end = static_cast<std::ptrdiff_t>(journal.size());
  EXPECT_LT(at("window.hold_at_login_size false"), at("window.pump_events 1024x768 false"));
  EXPECT_LT(at("window.pump_events 1024x768 false"), at("presentation.resize 1024x768"));
  EXPECT_LT(at("presentation.resize 1024x768"), at("shell.window_input 0"));
  // The configured size differs from the one last applied: the presentation is changed.
  EXPECT_LT(at("shell.window_input 0"), at("presentation.set_presentation_sync false false"));
  EXPECT_LT(at("presentation.set_presentation_sync false false"), end);
  EXPECT_EQ(app->platform.presented_size, (client_platform::Size{1024, 768}));
  // Once applied, the next frame changes nothing.
  seams.journal->clear();
  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  EXPECT_TRUE(calls_starting(seams.journal, "presentation.set_presentation_sync").empty());
}

TEST(Frame, AFullScreenKeyTogglesOnlyWhileTheApplicationIsActive) {
  for (const bool active : {true, false}) {
    Seams seams;
    auto app = seams.bring_up();
    ASSERT_TRUE(app);
    RecordingShell shell(seams.journal);
    shell.on_window_input = [active](client_platform::ShellRuntime& runtime) {
      runtime.window_pump().state.alt_enter_asked = true;
      runtime.window_pump().state.active = active;
    };
    ASSERT_TRUE(app->frame_with_drawing(shell, true));
    EXPECT_EQ(app->platform.pump.full_screen_wanted, active);
    EXPECT_EQ(app->platform.presented_full_screen, active);
    EXPECT_FALSE(app->platform.pump.state.alt_enter_asked);
  }
}

// Pacing

struct PaceCase {
  std::string name;
  bool active;
  bool minimized;
  bool presentation_hidden;
  std::optional<bool> slow_down_in_background;
  int wakes_at_wait;
  std::vector<std::string> pacer;
  std::vector<std::string> focus_waits;
};

TEST(Pacing, TheFrameTimeFollowsFocusVisibilityAndTheBackgroundPreference) {
  const std::vector<PaceCase> cases{
      {"focused and visible", true, false, false, std::nullopt, 0, {"pacer.frame_sleep true"}, {}},
      {"focused and minimized",
       true,
       true,
       false,
       std::nullopt,
       0,
       {"pacer.spaced_frame_sleep 17"},
       {}},
      {"focused, the renderer hidden",
       true,
       false,
       true,
       true,
       0,
       {"pacer.spaced_frame_sleep 17"},
       {}},
      {"unfocused, slowing down, never woken",
       false,
       false,
       false,
       true,
       0,
       {"pacer.woken_frame_sleep 500"},
       {"window.wait_for_focus 500", "window.wait_for_focus 400", "window.wait_for_focus 300",
        "window.wait_for_focus 200", "window.wait_for_focus 100"}},
      {"unfocused, slowing down, woken on the third wait",
       false,
       false,
       false,
       true,
       3,
       {"pacer.woken_frame_sleep 500"},
       {"window.wait_for_focus 500", "window.wait_for_focus 400", "window.wait_for_focus 300"}},
      {"unfocused, minimized, slowing down",
       false,
       true,
       false,
       true,
       0,
       {"pacer.woken_frame_sleep 500"},
       {"window.wait_for_focus 500", "window.wait_for_focus 400", "window.wait_for_focus 300",
        "window.wait_for_focus 200", "window.wait_for_focus 100"}},
      {"unfocused, not slowing down",
       false,
       false,
       false,
       false,
       0,
       {"pacer.frame_sleep true"},
       {}},
      {"unfocused, preference unset, minimized",
       false,
       true,
       false,
       std::nullopt,
       0,
       {"pacer.spaced_frame_sleep 17"},
       {}},
  };
  for (const PaceCase& c : cases) {
    client_contract::store::init();
    if (c.slow_down_in_background) {
      client_contract::set_value("Display.SlowDownInBackground",
                                 client_contract::PrefValue::of_bool(*c.slow_down_in_background));
    }
    Seams seams;
    seams.window->wakes_at_wait = c.wakes_at_wait;
    seams.presentation->hidden = c.presentation_hidden;
    if (c.minimized) {
      seams.window->pumps.push_back({{WindowEvent{WindowEvent::Resized{0, 600}}}, false});
    }
    auto app = seams.bring_up();
    ASSERT_TRUE(app);
    app->platform.pump.state.active = c.active;
    RecordingShell shell(seams.journal);
    shell.on_window_input = [&c](client_platform::ShellRuntime& runtime) {
      runtime.window_pump().state.active = c.active;
    };
    seams.journal->clear();
    ASSERT_TRUE(app->frame_with_drawing(shell, true)) << c.name;
    EXPECT_EQ(calls_starting(seams.journal, "pacer."), c.pacer) << c.name;
    EXPECT_EQ(calls_starting(seams.journal, "window.wait_for_focus"), c.focus_waits) << c.name;
    EXPECT_EQ(app->platform.window_minimized, c.minimized) << c.name;
  }
  client_contract::store::init();
}

}  // namespace
}  // namespace ostrel::client_runtime
