#include <ostrel/client-platform/pump.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ostrel::client_platform {
namespace {

namespace wm = window_message;

TEST(Pump, MapsEachWindowEventToTheClassicMessages) {
  struct Case {
    const char* name;
    WindowEvent event;
    std::vector<WindowMessage> messages;
  };
  const std::vector<Case> cases{
      {"close", {WindowEvent::CloseRequested{}}, {{0, 0, wm::kClose}}},
      {"destroyed", {WindowEvent::Destroyed{}}, {{0, 0, wm::kDestroy}}},
      {"focus lost",
       {WindowEvent::Focused{false}},
       {{0, 0, wm::kActivateApp}, {0, 0, wm::kActivate}, {0, 0, wm::kKillFocus}}},
      {"focus gained",
       {WindowEvent::Focused{true}},
       {{1, 0, wm::kActivateApp}, {1, 0, wm::kActivate}, {0, 0, wm::kSetFocus}}},
      {"minimised by width", {WindowEvent::Resized{0, 600}}, {{1, 0, wm::kSize}}},
      {"minimised by height", {WindowEvent::Resized{800, 0}}, {{1, 0, wm::kSize}}},
      {"restored", {WindowEvent::Resized{800, 600}}, {{0, 0, wm::kSize}}},
      {"other", {WindowEvent::Other{}}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pump::map_window_event(c.event), c.messages) << c.name;
  }
  // The numbers are the Windows ones the window procedure reads.
  EXPECT_EQ(wm::kClose, 16u);
  EXPECT_EQ(wm::kActivateApp, 28u);
  EXPECT_EQ(wm::kKillFocus, 8u);
}

// The message numbers and parameters as the classic client received them, written out.
TEST(Pump, FocusAndSizeMessagesCarryTheWindowsNumbers) {
  struct Case {
    WindowEvent event;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> messages;  // number, wparam
  };
  const std::vector<Case> cases{
      {{WindowEvent::Focused{false}}, {{28, 0}, {6, 0}, {8, 0}}},
      {{WindowEvent::Focused{true}}, {{28, 1}, {6, 1}, {7, 0}}},
      {{WindowEvent::Resized{0, 600}}, {{5, 1}}},
      {{WindowEvent::Resized{800, 600}}, {{5, 0}}},
      {{WindowEvent::Destroyed{}}, {{2, 0}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> got;
    for (const auto& message : Pump::map_window_event(c.event)) {
      got.emplace_back(message.message, message.wparam);
      // The size itself is not passed on.
      EXPECT_EQ(message.lparam, 0u);
    }
    EXPECT_EQ(got, c.messages) << primitives::to_form(c.event);
  }
}

TEST(Pump, RunsTheMessagesThroughTheWindowProcedureAndKeepsTheEffects) {
  Pump pump;
  // Gaining the focus activates the game once (effect 2): the window activation after the
  // application activation finds it active already; the set-focus message gives effect 0.
  const auto gained = pump.on_window_event({WindowEvent::Focused{true}}, 1000);
  ASSERT_EQ(gained.size(), 3u);
  EXPECT_EQ(gained[0].effects, std::vector<std::uint8_t>{2});
  EXPECT_TRUE(gained[1].effects.empty());
  EXPECT_TRUE(pump.state.active);
  EXPECT_EQ(pump.effects, (std::vector<std::uint8_t>{2, 0}));
  EXPECT_EQ(pump.time, 1000u);

  // Minimising deactivates it (effect 3).
  pump.on_window_event({WindowEvent::Resized{0, 600}}, 1016);
  EXPECT_TRUE(pump.state.minimized);
  EXPECT_FALSE(pump.state.active);
  EXPECT_EQ(pump.effects, (std::vector<std::uint8_t>{2, 0, 3}));

  // Another kind of event runs nothing and leaves the effects as they were.
  const auto other = pump.on_window_event({WindowEvent::Other{}}, 2000);
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(pump.effects, (std::vector<std::uint8_t>{2, 0, 3}));
  EXPECT_EQ(pump.time, 1016u);

  // Closing asks the game to quit.
  EXPECT_FALSE(pump.state.quit_asked);
  const auto closed = pump.on_window_event({WindowEvent::CloseRequested{}}, 2032);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_TRUE(closed[0].handled);
  EXPECT_TRUE(pump.state.quit_asked);
}

TEST(Pump, DispatchesMessagesTheShellMakesWithTheirTime) {
  Pump pump;
  // A key message reaches the procedure as it is: input effects 1 and 0.
  const auto result = pump.dispatch({0x41, 0x001E0001, 256}, 77);
  EXPECT_TRUE(result.handled);
  EXPECT_EQ(result.effects, (std::vector<std::uint8_t>{1, 0}));
  EXPECT_EQ(pump.effects, result.effects);
  EXPECT_EQ(pump.time, 77u);
  // Losing the focus while inactive deactivates nothing: only the kill-focus effect 0 follows.
  pump.on_window_event({WindowEvent::Focused{false}}, 80);
  EXPECT_EQ(pump.effects, (std::vector<std::uint8_t>{1, 0, 0}));
  EXPECT_FALSE(pump.state.active);
}

}  // namespace
}  // namespace ostrel::client_platform
