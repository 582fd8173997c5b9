#include "app_fixture.hpp"

#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Window events and presentation changes against a window host that has a window.

namespace ostrel::client_runtime {
namespace {

using client_platform::Size;
using client_platform::WindowEvent;
using testing::Seams;

std::vector<std::string> calls_starting(const PortJournal& journal, std::string_view prefix) {
  std::vector<std::string> calls;
  for (const auto& call : *journal) {
    if (call.starts_with(prefix)) {
      calls.push_back(call);
    }
  }
  return calls;
}

// A window of 800 x 600 at (100, 50) whose size the player chooses, with a frame of 4, 20, 4.
std::unique_ptr<App> windowed(Seams& seams) {
  seams.window->window = true;
  seams.window->player_sizes = true;
  seams.window->rect = client_platform::WindowRect{100, 50, 808, 628};
  seams.window->metrics = client_platform::FrameMetrics{4, 20, 4};
  client_config::Config config = testing::test_config();
  config.headless = false;
  return seams.bring_up(config);
}

TEST(WindowEvents, LosingTheFocusDropsTheHeldKeysAndMouseLookAndTellsTheAudio) {
  Seams seams;
  auto app = windowed(seams);
  ASSERT_TRUE(app);
  app->world.audio = std::make_unique<RecordingAudio>(seams.journal);
  app->player.explore_keys.fill(true);
  app->platform.mouse_look_held = true;
  app->platform.cursor = std::pair{10.0, 20.0};
  seams.journal->clear();

  app->handle_window_event(WindowEvent{WindowEvent::Focused{true}}, 5);
  EXPECT_EQ(*seams.journal, std::vector<std::string>{"audio.set_focus true"});
  EXPECT_TRUE(app->platform.mouse_look_held);
  EXPECT_TRUE(app->platform.cursor.has_value());

  seams.journal->clear();
  app->handle_window_event(WindowEvent{WindowEvent::Focused{false}}, 6);
  const std::vector<std::string> lost{"movement.lose_keyboard_focus", "movement.steer_held_again",
                                      "audio.set_focus false"};
  EXPECT_EQ(*seams.journal, lost);
  EXPECT_EQ(app->player.explore_keys, (std::array<bool, 11>{}));
  EXPECT_FALSE(app->platform.mouse_look_held);
  EXPECT_FALSE(app->platform.cursor.has_value());
  // The window procedure heard it: the application lost the focus, at that tick.
  EXPECT_FALSE(app->platform.pump.state.active);
  EXPECT_EQ(app->platform.pump.time, 6U);
}

TEST(WindowEvents, AResizeToAZeroSideMinimisesAndTheNextOneResizes) {
  Seams seams;
  auto app = windowed(seams);
  ASSERT_TRUE(app);
  seams.window->metrics = client_platform::FrameMetrics{8, 30, 8};
  seams.journal->clear();

  app->handle_window_event(WindowEvent{WindowEvent::Resized{0, 600}}, 1);
  EXPECT_TRUE(app->platform.window_minimized);
  EXPECT_EQ(seams.presentation->size(), (Size{800, 600}));
  EXPECT_EQ(app->platform.frame_metrics, (client_platform::FrameMetrics{4, 20, 4}));
  EXPECT_FALSE(app->platform.player_window_size.has_value());

  app->handle_window_event(WindowEvent{WindowEvent::Resized{1024, 768}}, 2);
  EXPECT_FALSE(app->platform.window_minimized);
  EXPECT_EQ(calls_starting(seams.journal, "presentation.resize"),
            std::vector<std::string>{"presentation.resize 1024x768"});
  EXPECT_EQ(app->platform.frame_metrics, (client_platform::FrameMetrics{8, 30, 8}));
  EXPECT_EQ(app->platform.player_window_size, (Size{1024, 768}));

  // The presentation's own size again: no resize.
  app->handle_window_event(WindowEvent{WindowEvent::Resized{1024, 768}}, 3);
  EXPECT_EQ(calls_starting(seams.journal, "presentation.resize").size(), 1U);
}

TEST(WindowEvents, AResizeWhileTheSystemsOwnFullScreenIsActiveKeepsThePlayersSize) {
  Seams seams;
  auto app = windowed(seams);
  ASSERT_TRUE(app);
  seams.window->size_of_extra = 16;
  app->handle_window_event(WindowEvent{WindowEvent::Resized{900, 700}}, 1);
  EXPECT_EQ(app->platform.player_window_size, (Size{916, 716}));
  seams.window->own_full_screen = true;
  app->handle_window_event(WindowEvent{WindowEvent::Resized{1920, 1080}}, 2);
  EXPECT_EQ(app->platform.player_window_size, (Size{916, 716}));
  // The presentation follows all the same.
  EXPECT_EQ(seams.presentation->size(), (Size{1920, 1080}));
}

TEST(WindowEvents, ARefusedResizeIsLoggedAndTheSizeKept) {
  primitives::log::Capture capture;
  Seams seams;
  auto app = windowed(seams);
  ASSERT_TRUE(app);
  seams.presentation->fail_resize = true;
  app->handle_window_event(WindowEvent{WindowEvent::Resized{640, 480}}, 1);
  EXPECT_EQ(seams.presentation->size(), (Size{800, 600}));
  EXPECT_EQ(capture.texts(log_targets::kDisplay),
            std::vector<std::string>{"presentation change: resize 640x480 refused"});
}

TEST(PresentationChange, EnteringAndLeavingFullScreenRestoresTheSavedRectangle) {
  Seams seams;
  auto app = windowed(seams);
  ASSERT_TRUE(app);
  seams.window->size_of_extra = 2;
  const EdgeRect windowed_rect{100, 50, 908, 678};
  ASSERT_EQ(app->platform.window_rect, windowed_rect);

  // Entering: the configured size still the one applied becomes the kept window size.
  seams.journal->clear();
  app->platform.pump.full_screen_wanted = true;
  app->change_presentation();
  EXPECT_TRUE(app->platform.presented_full_screen);
  EXPECT_EQ(app->config.size, (client_config::Size{802, 602}));
  EXPECT_EQ(app->platform.saved_window_rect, windowed_rect);
  EXPECT_EQ(app->platform.window_rect, (EdgeRect{0, 0, 1920, 1080}));
  const std::vector<std::string> entered{"presentation.set_presentation_sync true false",
                                         "window.set_borderless_fullscreen true",
                                         "window.set_topmost false"};
  EXPECT_EQ(*seams.journal, entered);

  // Leaving: back at the rectangle before, not the full screen's.
  seams.journal->clear();
  app->platform.pump.full_screen_wanted = false;
  app->change_presentation();
  EXPECT_FALSE(app->platform.presented_full_screen);
  EXPECT_FALSE(app->platform.saved_window_rect.has_value());
  EXPECT_EQ(app->platform.window_rect->left, 100);
  EXPECT_EQ(app->platform.window_rect->top, 50);
  const std::vector<std::string> left{"presentation.set_presentation_sync false false",
                                      "window.set_borderless_fullscreen false",
                                      "window.set_decorations true",
                                      "window.set_topmost false",
                                      "window.request_inner_size 802x602",
                                      "window.set_outer_position 100,50",
                                      "presentation.resize 802x602"};
  EXPECT_EQ(*seams.journal, left);
  EXPECT_EQ(app->platform.player_window_size, (Size{804, 604}));
  EXPECT_EQ(app->platform.presented_size, (Size{802, 602}));
}

TEST(PresentationChange, AConfiguredSizeChangedMeanwhileStaysWhenEnteringFullScreen) {
  Seams seams;
  auto app = windowed(seams);
  ASSERT_TRUE(app);
  seams.window->size_of_extra = 2;
  app->config.size = {1280, 720};
  app->platform.pump.full_screen_wanted = true;
  app->change_presentation();
  EXPECT_EQ(app->config.size, (client_config::Size{1280, 720}));
  EXPECT_EQ(app->platform.presented_size, (Size{1280, 720}));
}

TEST(PresentationChange, WithoutAWindowOnlyThePresentationIsResized) {
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  app->config.size = {1024, 768};
  app->config.sync_to_refresh = true;
  seams.journal->clear();
  app->change_presentation();
  const std::vector<std::string> calls{"presentation.set_presentation_sync false true",
                                       "presentation.resize 1024x768"};
  EXPECT_EQ(*seams.journal, calls);
  EXPECT_TRUE(app->platform.presented_sync);
  EXPECT_EQ(app->platform.presented_size, (Size{1024, 768}));
}

TEST(PresentationChange, TheRestartResizesOnlyToANewWholeSize) {
  Seams seams;
  testing::RecordingPresentation& presentation = *seams.presentation;
  App::restart_rendering_system(presentation, 800, 600);
  App::restart_rendering_system(presentation, 0, 600);
  App::restart_rendering_system(presentation, 1024, 0);
  EXPECT_TRUE(seams.journal->empty());
  App::restart_rendering_system(presentation, 1024, 600);
  EXPECT_EQ(*seams.journal, std::vector<std::string>{"presentation.resize 1024x600"});
}

}  // namespace
}  // namespace ostrel::client_runtime
