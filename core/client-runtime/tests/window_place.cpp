#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/window_place.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ostrel::client_runtime {
namespace {

namespace cp = client_platform;
using client_config::Point;

// A window the player sizes, on screens that hold only the positions it is told of; it keeps
// what it was asked in order.
class SizedWindow : public cp::NullWindow {
 public:
  SizedWindow() : cp::NullWindow(1024, 768) {}

  bool player_sizes_window() const override { return sized; }
  std::optional<cp::Size> usable_window_size() const override { return usable; }
  bool restore_position(std::int32_t x, std::int32_t y) override {
    calls.push_back("restore " + std::to_string(x) + "," + std::to_string(y));
    return position_on_a_screen;
  }
  void enter_full_screen_of_its_own() override { calls.push_back("full screen"); }

  bool sized = true;
  std::optional<cp::Size> usable;
  bool position_on_a_screen = true;
  std::vector<std::string> calls;
};

TEST(RestoreWindowPlace, ChoosesTheSizeWithinTheUsableAreaButNeverBelow800By600) {
  struct Case {
    const char* name;
    std::optional<client_config::Size> stored;
    std::optional<cp::Size> usable;
    cp::Size given;
    cp::Size opens;
  };
  const std::vector<Case> cases{
      {"small stored size", client_config::Size{640, 480}, std::nullopt, {1024, 768}, {800, 600}},
      {"large stored size on a smaller screen",
       client_config::Size{3000, 2000},
       cp::Size{1440, 900},
       {1024, 768},
       {1440, 900}},
      {"large stored size on a tiny usable area",
       client_config::Size{3000, 2000},
       cp::Size{700, 500},
       {1024, 768},
       {800, 600}},
      {"one side cut, the other raised",
       client_config::Size{1600, 500},
       cp::Size{1200, 1000},
       {1024, 768},
       {1200, 600}},
      {"no stored size: the given one, cut",
       std::nullopt,
       cp::Size{1000, 700},
       {1024, 768},
       {1000, 700}},
      {"no stored size, no usable area", std::nullopt, std::nullopt, {640, 480}, {800, 600}},
      {"stored size that fits",
       client_config::Size{1280, 1024},
       cp::Size{1920, 1080},
       {1024, 768},
       {1280, 1024}},
  };
  for (const auto& c : cases) {
    SizedWindow window;
    window.usable = c.usable;
    const WindowPlace place{.size = c.stored, .position = std::nullopt, .full_screen = false};
    EXPECT_EQ(
        restore_window_place(window, place, OpeningSize::Chosen, c.given.width, c.given.height),
        c.opens)
        << c.name;
    EXPECT_TRUE(window.calls.empty()) << c.name;
  }
}

TEST(RestoreWindowPlace, AGivenSizeStaysAsItIs) {
  SizedWindow window;
  window.usable = cp::Size{700, 500};
  const WindowPlace place{
      .size = client_config::Size{3000, 2000}, .position = Point{10, 20}, .full_screen = true};
  EXPECT_EQ(restore_window_place(window, place, OpeningSize::Given, 640, 480),
            (cp::Size{640, 480}));
  // The place is still restored.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"restore 10,20", "full screen"}));
}

TEST(RestoreWindowPlace, AWindowThePlayerDoesNotSizeIsLeftAlone) {
  SizedWindow window;
  window.sized = false;
  window.usable = cp::Size{700, 500};
  const WindowPlace place{
      .size = client_config::Size{3000, 2000}, .position = Point{10, 20}, .full_screen = true};
  primitives::log::Capture capture;
  EXPECT_EQ(restore_window_place(window, place, OpeningSize::Chosen, 640, 480),
            (cp::Size{640, 480}));
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(capture.lines().empty());
}

TEST(RestoreWindowPlace, APositionOnAScreenThatIsGoneIsLoggedAndTheWindowStillOpens) {
  SizedWindow window;
  window.position_on_a_screen = false;
  const WindowPlace place{
      .size = client_config::Size{1280, 800}, .position = Point{-1900, 40}, .full_screen = true};
  primitives::log::Capture capture;
  EXPECT_EQ(restore_window_place(window, place, OpeningSize::Chosen, 1024, 768),
            (cp::Size{1280, 800}));
  EXPECT_EQ(
      capture.texts(log_targets::kDisplay),
      std::vector<std::string>{"no screen holds -1900,40 now: the window opens on the main one"});
  EXPECT_EQ(capture.lines().at(0).level, primitives::log::Level::Info);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"restore -1900,40", "full screen"}));

  // A position a screen holds is restored without a word.
  SizedWindow shown;
  primitives::log::Capture quiet;
  restore_window_place(shown, place, OpeningSize::Chosen, 1024, 768);
  EXPECT_TRUE(quiet.texts(log_targets::kDisplay).empty());
  EXPECT_EQ(shown.calls, (std::vector<std::string>{"restore -1900,40", "full screen"}));
}

TEST(RestoreWindowPlace, ThePlaceComesFromTheConfiguration) {
  client_config::Config config;
  config.window_size = client_config::Size{1366, 768};
  config.window_position = Point{5, -7};
  config.window_full_screen = true;
  EXPECT_EQ(WindowPlace::of(config), (WindowPlace{.size = client_config::Size{1366, 768},
                                                  .position = Point{5, -7},
                                                  .full_screen = true}));
  EXPECT_EQ(WindowPlace::of(client_config::Config{}), WindowPlace{});
}

}  // namespace
}  // namespace ostrel::client_runtime
