#include <ostrel/input/device_messages.hpp>
#include <ostrel/input/manager.hpp>

#include "records.hpp"

#include <gtest/gtest.h>

namespace ostrel::input {
namespace {

using test::button;
using test::key;

constexpr std::uint64_t kRelease = 0xC0000001;

std::uint64_t key_lparam(std::uint8_t scan, bool extended, bool up) {
  return 1 | (std::uint64_t{scan} << 16) | (extended ? std::uint64_t{1} << 24 : 0) |
         (up ? 0xC0000000 : 0);
}

InputManager capturing() {
  test::ActionRecord actions;
  auto made =
      InputManager::on_startup(actions.bytes().span(), test::standard_keymap().bytes().span());
  EXPECT_TRUE(made) << made.error().message();
  made->flags.capture_mode = true;
  return std::move(*made);
}

std::vector<ControlCode> hits(const InputManager& manager) {
  std::vector<ControlCode> out;
  for (const auto& hit : manager.out.captured) {
    out.push_back(hit.control);
  }
  return out;
}

TEST(WindowMessages, ScanCodesBecomeDirectInputCodes) {
  struct Case {
    std::uint8_t scan;
    bool extended;
    std::uint16_t code;
  };
  for (const Case& c : {Case{0x45, false, 0xC5}, Case{0x45, true, 0x45}, Case{0x1D, true, 0x9D},
                        Case{0x1D, false, 0x1D}, Case{0x36, false, 0x2A}, Case{0x48, true, 0xC8},
                        Case{0x1C, true, 0x9C}, Case{0x67, false, 0x67}, Case{0x59, false, 0x59}}) {
    InputManager manager = capturing();
    manager.on_window_event({0, key_lparam(c.scan, c.extended, false), wm::kKeyDown, 1}, nullptr);
    EXPECT_EQ(hits(manager), std::vector{key(c.code)}) << int{c.scan};
  }
}

TEST(WindowMessages, TheTwoShiftKeysAreOneControlReleasedWithTheLastOfThem) {
  InputManager manager = capturing();
  const auto send = [&](std::uint8_t scan, bool up) {
    manager.on_window_event({0, key_lparam(scan, false, up), up ? wm::kKeyUp : wm::kKeyDown, 1},
                            nullptr);
  };
  send(0x36, false);  // Right Shift down
  send(0x2A, false);  // Left Shift down: the control is already down
  send(0x36, true);   // Right Shift up: Left still holds it
  ASSERT_EQ(manager.out.captured.size(), 1U);
  send(0x2A, true);
  ASSERT_EQ(manager.out.captured.size(), 2U);
  EXPECT_EQ(manager.out.captured[1].control, key(dik::kLeftShift));
  EXPECT_NE(manager.out.captured[1].flags & activation::kUp, 0U);
}

TEST(WindowMessages, RepeatsAndDoubledMessagesFireOnce) {
  InputManager manager = capturing();
  // An automatic repeat (bits 31-30 = 01) fires nothing; a second down without an up neither.
  manager.on_window_event({0, key_lparam(0x1E, false, false), wm::kKeyDown, 1}, nullptr);
  manager.on_window_event({0, key_lparam(0x1E, false, false) | (1U << 30), wm::kKeyDown, 2},
                          nullptr);
  manager.on_window_event({0, key_lparam(0x1E, false, false), wm::kKeyDown, 3}, nullptr);
  manager.on_window_event({0, key_lparam(0x1E, false, true), wm::kKeyUp, 4}, nullptr);
  manager.on_window_event({0, key_lparam(0x1E, false, true), wm::kKeyUp, 5}, nullptr);
  EXPECT_EQ(manager.out.captured.size(), 2U);
  // Print Screen reports only its release: a press is made up first.
  manager.on_window_event({0, key_lparam(0x37, true, true), wm::kSysKeyUp, 6}, nullptr);
  ASSERT_EQ(manager.out.captured.size(), 4U);
  EXPECT_EQ(manager.out.captured[2].control, key(dik::kPrintScreen));
  EXPECT_NE(manager.out.captured[2].flags & activation::kDown, 0U);
  EXPECT_NE(manager.out.captured[3].flags & activation::kUp, 0U);
  // Two left-button downs without an up fire one press; an up without a down fires nothing.
  manager.on_window_event({0, 0, wm::kLButtonDown, 7}, nullptr);
  manager.on_window_event({0, 0, wm::kLButtonDblClk, 8}, nullptr);
  manager.on_window_event({0, 0, wm::kRButtonUp, 9}, nullptr);
  EXPECT_EQ(hits(manager).back(), button(0));
  EXPECT_EQ(manager.out.captured.size(), 5U);
}

TEST(WindowMessages, ButtonsWheelAndPointer) {
  InputManager manager = capturing();
  manager.on_window_event({0, 0xFFFB | (20U << 16), wm::kMouseMove, 1}, nullptr);
  EXPECT_EQ(manager.pointer.x, -5);
  EXPECT_EQ(manager.pointer.y, 20);
  manager.on_window_event({0, 0, wm::kMButtonDown, 2}, nullptr);
  manager.on_window_event({0x20000, 0, wm::kXButtonDown, 3}, nullptr);
  manager.on_window_event({0x10000, 0, wm::kXButtonDblClk, 4}, nullptr);
  manager.on_window_event({std::uint64_t{240} << 16, 0, wm::kMouseWheel, 5}, nullptr);
  manager.on_window_event({std::uint64_t{0xFF88} << 16, 0, wm::kMouseWheel, 6}, nullptr);
  manager.on_window_event({0, 0, wm::kMouseWheel, 7}, nullptr);
  EXPECT_EQ(hits(manager),
            (std::vector{button(2), button(4), button(3), test::wheel(control::kAxisPositive),
                         test::wheel(control::kAxisPositive), test::wheel(control::kAxisNegative),
                         test::wheel(control::kAxisNegative)}));
  struct Taken {
    std::uint32_t message;
    std::uint64_t wparam;
    bool taken;
  };
  for (const Taken& t : {Taken{wm::kDeviceChange, 7, true}, Taken{wm::kDeviceChange, 0x8000, false},
                         Taken{wm::kDeadChar, 'a', false}, Taken{wm::kMouseLeave, 0, true},
                         Taken{0x0400, 0, false}}) {
    EXPECT_EQ(manager.on_window_event({t.wparam, 0, t.message, 8}, nullptr), t.taken) << t.message;
  }
}

TEST(WindowMessages, CharactersPairSurrogatesAndLeadBytesWhileTextIsWanted) {
  InputManager manager = capturing();
  const auto chars = [&](std::vector<std::uint64_t> units, const LeadByteTest& lead) {
    for (auto unit : units) {
      manager.on_window_event({unit, 0, wm::kChar, 1}, lead);
    }
    return manager.take_typed();
  };
  EXPECT_TRUE(chars({'a'}, nullptr).empty());  // no text field has the focus
  manager.flags.text_wanted = true;
  EXPECT_EQ(chars({'a', 0xE9}, nullptr), (std::vector<char32_t>{'a', 0xE9}));
  EXPECT_EQ(chars({0xD83D, 0xDE00}, nullptr), std::vector<char32_t>{0x1F600});
  EXPECT_TRUE(chars({0xDE00}, nullptr).empty());
  EXPECT_EQ(chars({0xD83D, 'b'}, nullptr), std::vector<char32_t>{'b'});  // the high half is lost
  EXPECT_TRUE(chars({0x110000, 0x1FFFFFFFF}, nullptr).empty());
  const LeadByteTest lead = [](std::uint8_t b) { return b >= 0x81 && b <= 0x9F; };
  EXPECT_EQ(chars({0x82, 0xA0}, lead), std::vector<char32_t>{0x82A0});
  EXPECT_TRUE(chars({0xD8, 0x00}, [](std::uint8_t b) { return b == 0xD8; }).empty());
  manager.on_window_event({0, 0, wm::kKillFocus, 1}, nullptr);
  EXPECT_TRUE(chars({'z'}, nullptr).empty());  // the window is not focused
  manager.on_window_event({0, 0, wm::kSetFocus, 1}, nullptr);
  EXPECT_EQ(chars({'z'}, nullptr), std::vector<char32_t>{'z'});
}

TEST(WindowMessages, ForgettingAPressPreventsTheDoubleClick) {
  InputManager manager = capturing();
  manager.on_window_event({0, 0, wm::kLButtonDown, 100}, nullptr);
  manager.on_window_event({0, 0, wm::kLButtonUp, 150}, nullptr);
  manager.forget_mouse_press(0);
  manager.on_window_event({0, 0, wm::kLButtonDown, 200}, nullptr);
  EXPECT_EQ(manager.out.captured.back().flags & activation::kDblClickDown, 0U);
}

// The game's keys for a short stream: W walks while held, Shift+S walks back, the right
// button double click selects, the wheel zooms and Tab toggles combat.
struct World {
  InputManager manager;
  DeviceMessages messages;

  World() {
    test::ActionRecord actions;
    actions.maps = {
        {input_map::kMovementCommands,
         {{action::kMovementForward, 1}, {action::kMovementBackup, 1}, {48, 2}}},
        {input_map::kCameraControls, {{0x33, 3}}},
        {input_map::kMouseCommands, {{action::kSelectDblRight, 3}, {action::kSelectRight, 3}}},
        {input_map::kCombat, {{0x10000001, 2}}}};
    test::KeymapRecord game = test::standard_keymap();
    game.maps = {{input_map::kMouseCommands,
                  {{button(1), 0, activation::kDown, action::kSelectRight},
                   {button(1), 0, activation::kDblClickDown, action::kSelectDblRight}}}};
    auto made = InputManager::on_startup(actions.bytes().span(), game.bytes().span());
    EXPECT_TRUE(made) << made.error().message();
    manager = std::move(*made);

    test::KeymapRecord a = test::standard_keymap();
    a.maps = {{input_map::kMovementCommands,
               {{key(0x11), 0, activation::kClick, action::kMovementForward},
                {key(0x1F), 0, activation::kClick, action::kMovementBackup}}},
              {input_map::kCameraControls,
               {{test::wheel(control::kAxisPositive), 0, activation::kDown, 0x33}}}};
    test::KeymapRecord b = test::standard_keymap();
    b.maps = {{input_map::kMouseCommands,
               {{button(1), 0, activation::kDown, action::kSelectRight},
                {button(1), 0, activation::kDblClickDown, action::kSelectDblRight}}},
              {input_map::kCombat, {{key(0x0F), 0, activation::kDown, 0x10000001}}}};
    // The player moved walking back to Shift+S; plain S is freed.
    const std::string saved =
        "Mine [ GUID_Virtual ]\nDevices [ Keyboard [ GUID_SysKeyboard ] ]\n"
        "MetaKeys [ 1 [ 0 DIK_LSHIFT ] ]\n"
        "Bindings [ MovementCommands [ MovementBackup [ \"\" [ 0 DIK_S ] 0x00000001 ] "
        "DoNothing [ \"\" [ 0 DIK_S ] ] ] ]";
    const auto init = manager.init_keymap(saved, a.bytes().span(), b.bytes().span());
    EXPECT_TRUE(init) << init.error().message();
    manager.register_input_map(input_map::kMouseCommands, 0, 1);
    manager.register_input_map(input_map::kCameraControls, 1000, 2);
    manager.register_input_map(input_map::kMovementCommands, 1000, 3);
    manager.register_input_map(input_map::kCombat, 1000, 4);
  }

  void send(const HostEvent& event, std::uint32_t time) {
    for (const auto& message : messages.map_device_event(event, time)) {
      manager.on_window_event(message, nullptr);
    }
  }
  void key_event(std::uint64_t vk, std::uint16_t scan, bool pressed, std::uint32_t time) {
    send(HostEvent{HostEvent::Keyboard{std::nullopt, vk, scan, pressed}}, time);
  }
};

InputEvent on(ActionId action, InputMapId map, float value, std::uint8_t type, std::uint8_t active,
              bool key_press = false) {
  return InputEvent{action, map, value, 0, 0, type, active, static_cast<std::uint8_t>(key_press)};
}

TEST(WindowStream, AScriptedStreamFiresTheGamesActions) {
  World world;
  world.key_event(0x57, 0x11, true, 0);  // W
  world.key_event(0x57, 0x11, false, 300);
  world.key_event(0x53, 0x1F, true, 400);  // S alone: freed
  world.key_event(0x53, 0x1F, false, 450);
  world.key_event(0xA0, 0x2A, true, 500);  // Shift+S
  world.key_event(0x53, 0x1F, true, 510);
  world.key_event(0x53, 0x1F, false, 700);
  world.key_event(0xA0, 0x2A, false, 710);
  world.send(HostEvent{HostEvent::PointerMoved{100, 50}}, 800);
  world.send(HostEvent{HostEvent::MouseButton{1, 0, true}}, 900);
  world.send(HostEvent{HostEvent::MouseButton{1, 0, false}}, 950);
  world.send(HostEvent{HostEvent::PointerMoved{101, 51}}, 960);
  world.send(HostEvent{HostEvent::MouseButton{1, 0, true}}, 1100);
  world.send(HostEvent{HostEvent::MouseButton{1, 0, false}}, 1150);
  world.send(HostEvent{HostEvent::Wheel{1.0F}}, 1200);
  world.key_event(0x09, 0x0F, true, 1300);  // Tab
  world.key_event(0x09, 0x0F, false, 1350);
  const std::vector<InputEvent> expected{
      on(action::kMovementForward, 4, 1, 1, 1, true),
      on(action::kMovementForward, 4, 0, 1, 0),
      on(action::kMovementBackup, 4, 1, 1, 1, true),
      on(action::kMovementBackup, 4, 0, 1, 0),
      on(action::kSelectRight, 3, 1, 3, 1),
      on(action::kSelectDblRight, 3, 1, 3, 1),
      on(0x33, 5, 1, 3, 1),
      on(0x10000001, input_map::kCombat, 1, 2, 1, true),
  };
  EXPECT_EQ(world.manager.take_events(), expected);
  // The program's default keys were laid in: Shift+Ctrl+P opens the performance panel.
  const InputMap* own = world.manager.maps.master.section(input_map::kProgram);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->bindings.size(), 3U);
}

TEST(WindowStream, ALostFocusReleasesEveryHeldControl) {
  World world;
  world.key_event(0x57, 0x11, true, 0);
  world.send(HostEvent{HostEvent::MouseButton{1, 0, true}}, 10);
  world.key_event(0xA0, 0x2A, true, 20);
  EXPECT_EQ(world.manager.presses.recent.size(), 3U);
  world.manager.take_events();
  HeldKeys held;
  std::vector<HostEvent> out;
  held.pass(HostEvent{HostEvent::Keyboard{std::nullopt, 0x57, 0x11, true}}, out);
  out.clear();
  held.pass(HostEvent{HostEvent::Focused{false}}, out);
  world.manager.on_window_event({0, 0, wm::kKillFocus, 30}, nullptr);
  EXPECT_EQ(world.manager.take_events(), (std::vector{on(action::kMovementForward, 4, 0, 1, 0)}));
  EXPECT_TRUE(world.manager.presses.recent.empty());
  EXPECT_EQ(world.manager.presses.meta_mode, 0U);
  EXPECT_FALSE(world.manager.flags.focused);
  // The made-up release that follows finds nothing held and fires nothing.
  for (const HostEvent& event : out) {
    world.send(event, 40);
  }
  EXPECT_TRUE(world.manager.take_events().empty());
}

}  // namespace
}  // namespace ostrel::input
