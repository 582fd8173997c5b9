#include <ostrel/input/device_messages.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::input {
namespace {

constexpr std::uint32_t kTime = 1234;

HostEvent keyboard(std::uint64_t vk, std::uint16_t scan, bool pressed,
                   std::optional<std::string> text = std::nullopt) {
  return HostEvent{HostEvent::Keyboard{std::move(text), vk, scan, pressed}};
}

TEST(DeviceMessages, KeysPackTheirScanCodeExtendedAltAndReleaseBits) {
  struct Case {
    const char* what;
    bool alt;
    HostEvent event;
    std::vector<Win32Message> expected;
  };
  const std::vector<Case> cases{
      {"A pressed types a",
       false,
       keyboard(0x41, 0x1E, true, "a"),
       {{0x41, 0x001E0001, wm::kKeyDown, kTime}, {0x61, 0, wm::kChar, kTime}}},
      {"A released types nothing",
       false,
       keyboard(0x41, 0x1E, false, "a"),
       {{0x41, 0xC01E0001, wm::kKeyUp, kTime}}},
      {"Alt and an extended arrow",
       true,
       keyboard(0x26, 0xE048, true),
       {{0x26, 0x1 | (0x48U << 16) | (1U << 24) | (1U << 29), wm::kSysKeyDown, kTime}}},
      {"Alt and a character",
       true,
       keyboard(0x41, 0x1E, true, "a"),
       {{0x41, 0x201E0001, wm::kSysKeyDown, kTime}, {0x61, 0, wm::kSysChar, kTime}}},
      {"an arrow's private-use text",
       false,
       keyboard(0x26, 0xE048, true, "\xEF\x9C\x80"),
       {{0x26, 0x01480001, wm::kKeyDown, kTime}}},
      {"a character above the basic plane",
       false,
       keyboard(0, 0, true, "\xF0\x9F\x98\x80"),
       {{0, 1, wm::kKeyDown, kTime}, {0xD83D, 0, wm::kChar, kTime}, {0xDE00, 0, wm::kChar, kTime}}},
      {"private use of the supplementary planes is dropped too",
       false,
       keyboard(0, 0, true, "x\xF3\xB0\x80\x80y"),
       {{0, 1, wm::kKeyDown, kTime}, {'x', 0, wm::kChar, kTime}, {'y', 0, wm::kChar, kTime}}},
  };
  for (const auto& c : cases) {
    DeviceMessages messages;
    messages.map_device_event(HostEvent{HostEvent::AltChanged{c.alt}}, 0);
    EXPECT_EQ(messages.map_device_event(c.event, kTime), c.expected) << c.what;
  }
}

TEST(DeviceMessages, PointerAndButtonsCarryTheLastPositionPacked) {
  DeviceMessages messages;
  const auto moved = messages.map_device_event(HostEvent{HostEvent::PointerMoved{-5, 20}}, 7);
  ASSERT_EQ(moved.size(), 1U);
  EXPECT_EQ(moved[0].message, wm::kMouseMove);
  EXPECT_EQ(moved[0].lparam & 0xFFFF, 0xFFFBU);
  EXPECT_EQ((moved[0].lparam >> 16) & 0xFFFF, 20U);

  struct Case {
    std::uint16_t kind;
    bool pressed;
    std::uint32_t message;
    std::uint64_t wparam;
  };
  for (const Case& c :
       {Case{0, true, wm::kLButtonDown, 0}, Case{0, false, wm::kLButtonUp, 0},
        Case{1, true, wm::kRButtonDown, 0}, Case{1, false, wm::kRButtonUp, 0},
        Case{2, true, wm::kMButtonDown, 0}, Case{2, false, wm::kMButtonUp, 0},
        Case{3, true, wm::kXButtonDown, 0x10000}, Case{4, false, wm::kXButtonUp, 0x20000}}) {
    const auto out =
        messages.map_device_event(HostEvent{HostEvent::MouseButton{c.kind, 0, c.pressed}}, 9);
    ASSERT_EQ(out.size(), 1U) << c.kind;
    EXPECT_EQ(out[0], (Win32Message{c.wparam, moved[0].lparam, c.message, 9})) << c.kind;
  }
  EXPECT_TRUE(messages.map_device_event(HostEvent{HostEvent::MouseButton{5, 8, true}}, 9).empty());

  // A coordinate that is no number, or does not fit 32 bits, counts as 0.
  const auto odd =
      messages.map_device_event(HostEvent{HostEvent::PointerMoved{NAN, 5e12}}, 1).at(0);
  EXPECT_EQ(odd.lparam, 0U);
  EXPECT_EQ(messages.map_device_event(HostEvent{HostEvent::PointerLeft{}}, 3),
            (std::vector<Win32Message>{{0, 0, wm::kMouseLeave, 3}}));
}

TEST(DeviceMessages, WheelTurnsKeepTheirRemainderUntilANotchIsWhole) {
  DeviceMessages messages;
  const auto turn = [&](float lines) {
    return messages.map_device_event(HostEvent{HostEvent::Wheel{lines}}, 0);
  };
  const auto delta = [](const std::vector<Win32Message>& out) {
    return static_cast<std::int16_t>((out.at(0).wparam >> 16) & 0xFFFF);
  };
  EXPECT_TRUE(turn(0.4F).empty());
  EXPECT_FLOAT_EQ(messages.wheel_remainder, 0.4F);
  const auto notch = turn(0.7F);
  ASSERT_EQ(notch.size(), 1U);
  EXPECT_EQ(notch[0].message, wm::kMouseWheel);
  EXPECT_EQ(notch[0].wparam, std::uint64_t{120} << 16);
  EXPECT_NEAR(messages.wheel_remainder, 0.1F, 1e-5);
  EXPECT_TRUE(turn(-0.3F).empty());  // the other way: the remainder is dropped
  EXPECT_FLOAT_EQ(messages.wheel_remainder, -0.3F);
  EXPECT_EQ(delta(turn(-1.0F)), -120);  // -1.3 gives one notch down
  messages.wheel_remainder = 0;
  EXPECT_EQ(delta(turn(3.0F)), 360);
  EXPECT_EQ(delta(turn(300.0F)), 32767);
  EXPECT_EQ(delta(turn(-300.0F)), -32768);
  EXPECT_TRUE(turn(INFINITY).empty());
  EXPECT_TRUE(turn(NAN).empty());
}

TEST(DeviceMessages, WindowEventsWithoutInputGiveNoMessage) {
  DeviceMessages messages;
  for (const HostEvent& event :
       {HostEvent{HostEvent::CloseRequested{}}, HostEvent{HostEvent::Destroyed{}},
        HostEvent{HostEvent::Focused{true}}, HostEvent{HostEvent::Resized{640, 480}},
        HostEvent{HostEvent::ScaleChanged{}}, HostEvent{HostEvent::PointerDelta{3, 4}},
        HostEvent{HostEvent::AltChanged{true}}}) {
    EXPECT_TRUE(messages.map_device_event(event, 0).empty());
  }
  EXPECT_TRUE(messages.alt_down);
}

TEST(KeyCodes, TheKeyTableGivesVirtualKeysAndScanCodes) {
  struct Case {
    InputKey key;
    std::optional<std::uint64_t> vk;
    std::optional<std::uint16_t> scan;
  };
  for (const Case& c :
       {Case{InputKey::AltLeft, 0xA4, 0x38}, Case{InputKey::MediaPlayPause, std::nullopt, 0xE022},
        Case{InputKey::NumLock, 0x90, 0xE045}, Case{InputKey::Pause, 0x13, 0x45},
        Case{InputKey::KeyA, 0x41, 0x1E}, Case{InputKey::F24, 0x87, 0x76},
        Case{InputKey::NumpadEnter, 0x0D, 0xE01C}, Case{InputKey::Tab, 0x09, 0x0F},
        Case{InputKey::None, std::nullopt, std::nullopt}}) {
    EXPECT_EQ(pump::vk_from_key_code(c.key), c.vk) << static_cast<int>(c.key);
    EXPECT_EQ(pump::scan_code_from_key_code(c.key), c.scan) << static_cast<int>(c.key);
  }
  EXPECT_EQ(pump::key_code_name(InputKey::Backquote), "Backquote");
  EXPECT_EQ(pump::key_code_name(InputKey::None), std::nullopt);
}

TEST(ObjectNames, KeysMouseAndVirtualControlsHaveDisplayNames) {
  struct Case {
    DeviceType device;
    std::uint16_t code;
    std::optional<std::string_view> name;
  };
  for (const Case& c :
       {Case{DeviceType::Keyboard, 0x01, "Esc"}, Case{DeviceType::Keyboard, 0x29, "`"},
        Case{DeviceType::Keyboard, 0x56, "\\"}, Case{DeviceType::Keyboard, 0x7D, "\xC2\xA5"},
        Case{DeviceType::Keyboard, 0xED, "Media Select"},
        Case{DeviceType::Keyboard, 0x54, std::nullopt}, Case{DeviceType::Mouse, 0, "X-axis"},
        Case{DeviceType::Mouse, 4, "Y-axis"}, Case{DeviceType::Mouse, 8, "Wheel"},
        Case{DeviceType::Mouse, 12, "Button 0"}, Case{DeviceType::Mouse, 19, "Button 7"},
        Case{DeviceType::Mouse, 20, std::nullopt}, Case{DeviceType::Joystick, 0, std::nullopt},
        Case{DeviceType::Virtual, 1, "Mouse-Look"}, Case{DeviceType::Virtual, 2, std::nullopt}}) {
    EXPECT_EQ(objname::device_object_name(c.device, c.code), c.name) << c.code;
  }
  // Every keyboard code the control names know has a display name, and no other code has one.
  int named = 0;
  for (std::uint32_t code = 0; code < 0x10000; ++code) {
    const auto label = objname::device_object_name(DeviceType::Keyboard, code);
    EXPECT_EQ(label.has_value(),
              ControlNames::name_by_semantic(DeviceType::Keyboard, code).has_value())
        << code;
    named += label ? 1 : 0;
  }
  EXPECT_EQ(named, 137);
}

TEST(PadFamilies, SonyOrAPlayStationNameIsPlayStation) {
  struct Case {
    std::optional<PadIds> ids;
    std::string_view name;
    PadFamily family;
  };
  for (const Case& c : {Case{PadIds{0x054C, 0x0CE6}, "Wireless Controller", PadFamily::PlayStation},
                        Case{std::nullopt, "DualSense Wireless Controller", PadFamily::PlayStation},
                        Case{std::nullopt, "DUALSHOCK 4", PadFamily::PlayStation},
                        Case{PadIds{0x045E, 0x028E}, "PS5 Controller", PadFamily::PlayStation},
                        Case{PadIds{0x045E, 0x054C}, "Generic USB Gamepad", PadFamily::Standard},
                        Case{std::nullopt, "PS3 Controller", PadFamily::Standard}}) {
    EXPECT_EQ(pad_family_of(c.ids, c.name), c.family) << c.name;
  }
}

TEST(HeldKeys, ALostFocusReleasesEveryHeldKeyInOrderBeforeTheFocusEvent) {
  HeldKeys held;
  std::vector<HostEvent> out;
  held.pass(keyboard(0xA0, 0x2A, true), out);
  held.pass(keyboard(0x41, 0x1E, true, "a"), out);
  held.pass(keyboard(0x41, 0x1E, true, "a"), out);  // a repeat is held once
  held.pass(keyboard(0xA2, 0x1D, true), out);
  EXPECT_TRUE(held.holds(HeldKeys::Modifier::Shift));
  EXPECT_TRUE(held.holds(HeldKeys::Modifier::Control));
  EXPECT_FALSE(held.holds(HeldKeys::Modifier::Alt));
  out.clear();
  held.pass(HostEvent{HostEvent::Focused{false}}, out);
  EXPECT_EQ(out, (std::vector<HostEvent>{keyboard(0xA0, 0x2A, false), keyboard(0x41, 0x1E, false),
                                         keyboard(0xA2, 0x1D, false),
                                         HostEvent{HostEvent::Focused{false}}}));
  EXPECT_TRUE(held.keys.empty());
}

TEST(HeldKeys, LiftedModifiersAreReleasedAndOtherKeysStay) {
  HeldKeys held;
  std::vector<HostEvent> out;
  for (const auto& event : {keyboard(0xA2, 0x1D, true), keyboard(0x41, 0x1E, true),
                            keyboard(0xA5, 0xE038, true), keyboard(0x10, 0x2A, true)}) {
    held.pass(event, out);
  }
  held.pass(keyboard(0x41, 0x1E, false), out);
  EXPECT_EQ(held.release_lifted(false, true, false),
            (std::vector<HostEvent>{keyboard(0xA2, 0x1D, false), keyboard(0xA5, 0xE038, false)}));
  EXPECT_EQ(held.keys, (std::vector<HeldKeys::Key>{{0x10, 0x2A}}));
}

TEST(HostEventForm, AKeysTextNeverShows) {
  const std::string form = primitives::to_form(keyboard(0x41, 0x1E, true, "secret"));
  EXPECT_EQ(form.find("secret"), std::string::npos) << form;
  EXPECT_NE(form.find("typed: true"), std::string::npos) << form;
  const std::string message = primitives::to_form(Win32Message{'s', 0, wm::kChar, 5});
  EXPECT_EQ(message.find("0x73"), std::string::npos) << message;
  EXPECT_EQ(message.find("115"), std::string::npos) << message;
}

}  // namespace
}  // namespace ostrel::input
