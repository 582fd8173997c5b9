#include <ostrel/client-platform/window.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "manual_time.hpp"

namespace ostrel::client_platform {
namespace {

using namespace std::chrono_literals;
using testing::ManualTime;

TEST(NullWindow, HasNoWindowAndAnswersNeutrally) {
  ManualTime time;
  NullWindow window(640, 480, time);
  EXPECT_FALSE(window.has_window());
  EXPECT_FALSE(window.raw_handle());
  EXPECT_FALSE(window.render_handles());
  EXPECT_EQ(window.client_size(), (Size{640, 480}));
  EXPECT_EQ(window.keep_responding(), (Size{640, 480}));
  EXPECT_FALSE(window.window_rect());
  EXPECT_FALSE(window.frame_metrics());
  EXPECT_TRUE(window.display_modes().empty());
  EXPECT_FALSE(window.offers_full_screen());
  EXPECT_FALSE(window.render_scale());
  EXPECT_FALSE(window.player_sizes_window());
  EXPECT_FALSE(window.full_screen_of_its_own());
  EXPECT_FALSE(window.largest_client_size());
  EXPECT_FALSE(window.usable_window_size());
  EXPECT_FALSE(window.shows_at(100, 100));
  EXPECT_FALSE(window.restore_position(100, 100));

  // Sizes and positions come back as given.
  EXPECT_EQ(window.window_size_of({1280, 720}), (Size{1280, 720}));
  EXPECT_EQ(window.request_inner_size({1024, 768}), (Size{1024, 768}));
  EXPECT_EQ(window.kept_position(-20, 35), (ScreenPoint{-20, 35}));

  // Asking it to change changes nothing it reports.
  window.set_title("Ostrel");
  window.set_decorations(true);
  window.set_topmost(true);
  window.set_borderless_fullscreen(true);
  window.set_outer_position(10, 10);
  window.enter_full_screen_of_its_own();
  window.hold_at_login_size(true);
  EXPECT_EQ(window.client_size(), (Size{640, 480}));
  EXPECT_FALSE(window.full_screen_of_its_own());
}

TEST(NullWindow, ReportsA1920By1080ScreenWithNothingElse) {
  NullWindow window(640, 480);
  client_contract::MonitorMetrics base;
  base.side_border = 8;
  base.caption = 31;
  base.bottom_border = 8;
  base.work_w = 1000;
  base.use_work_area = true;
  const auto metrics = window.screen_metrics(base);
  EXPECT_EQ(metrics.monitor_w, 1920);
  EXPECT_EQ(metrics.monitor_h, 1080);
  EXPECT_EQ(metrics.monitor_x, 0);
  EXPECT_EQ(metrics.monitor_y, 0);
  EXPECT_FALSE(metrics.use_work_area);
  EXPECT_EQ(metrics.work_w, 0);
  EXPECT_EQ(metrics.side_border, 0);
  EXPECT_EQ(metrics.caption, 0);
  EXPECT_EQ(metrics.bottom_border, 0);
}

TEST(NullWindow, PumpsNoEventsAndNoCloseRequest) {
  NullWindow window(800, 600);
  for (int frame = 0; frame < 3; ++frame) {
    const auto pumped = window.pump_events(800, 600, frame == 1);
    EXPECT_TRUE(pumped.events.empty());
    EXPECT_FALSE(pumped.close_requested);
  }
}

TEST(NullWindow, WaitingForTheFocusSleepsTheWholeTimeAndNeverGetsIt) {
  ManualTime time;
  NullWindow window(640, 480, time);
  EXPECT_FALSE(window.wait_for_focus(50ms));
  EXPECT_EQ(time.sleeps, std::vector<std::chrono::nanoseconds>{50ms});
  EXPECT_EQ(time.now, 50ms);
  // Nothing left to wait: no sleep at all.
  EXPECT_FALSE(window.wait_for_focus(0ms));
  EXPECT_EQ(time.sleeps.size(), 1u);
}

TEST(Platform, HeadlessRunsStepTheClockOrReadItLive) {
  const auto fixed = Platform::headless(640, 480);
  ASSERT_TRUE(fixed.window && fixed.clock && fixed.pacer && fixed.dialog);
  EXPECT_FALSE(fixed.window->has_window());
  EXPECT_EQ(fixed.window->client_size(), (Size{640, 480}));
  EXPECT_EQ(fixed.clock->fixed_step(), 1.0 / 30.0);
  EXPECT_NE(dynamic_cast<SystemClock*>(fixed.pacer.get()), nullptr);
  EXPECT_NE(dynamic_cast<NoDialog*>(fixed.dialog.get()), nullptr);
  fixed.dialog->show_modal("the connection to the server was lost");

  const auto live = Platform::headless_live(1024, 768);
  EXPECT_EQ(live.window->client_size(), (Size{1024, 768}));
  EXPECT_FALSE(live.clock->fixed_step());
  EXPECT_NE(dynamic_cast<SystemClock*>(live.clock.get()), nullptr);
  EXPECT_NE(dynamic_cast<SystemClock*>(live.pacer.get()), nullptr);
  // The clock and the pacer are separate clocks.
  EXPECT_NE(static_cast<void*>(live.clock.get()), static_cast<void*>(live.pacer.get()));
}

TEST(Platform, AHeadlessRunGoesLiveWhenAskedOrWhenItConnects) {
  struct Case {
    ClockWish wish;
    ClockChoice choice;
  };
  const std::vector<Case> cases{
      {{false, false, false}, ClockChoice::FixedStep},
      {{true, false, false}, ClockChoice::Live},
      {{false, false, true}, ClockChoice::Live},
      {{false, true, true}, ClockChoice::FixedStep},
      {{true, true, true}, ClockChoice::Live},
      {{false, true, false}, ClockChoice::FixedStep},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_clock(c.wish), c.choice)
        << c.wish.real_time << c.wish.simulated_time << c.wish.connects;
    const auto platform = Platform::headless_with(c.choice, 800, 600);
    EXPECT_EQ(platform.clock->fixed_step().has_value(), c.choice == ClockChoice::FixedStep);
  }
}

TEST(WindowEvent, PrintsItsFormAndFields) {
  EXPECT_EQ(primitives::to_form(WindowEvent{WindowEvent::Resized{0, 600}}),
            "Resized { width: 0, height: 600 }");
  EXPECT_EQ(primitives::to_form(WindowEvent{WindowEvent::Focused{true}}), "Focused(true)");
  EXPECT_EQ(primitives::to_form(WindowEvent{WindowEvent::CloseRequested{}}), "CloseRequested");
}

}  // namespace
}  // namespace ostrel::client_platform
