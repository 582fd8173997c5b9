#pragma once

// A window event in the input layer's form, the key code the desktop names keys by, and the
// Windows-style window message every event is turned into. The desktop window makes the
// events, the client shell routes them, and the key maps read them as messages.

#include <ostrel/input/input_key_table.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace ostrel::input {

struct HostEvent {
  struct CloseRequested {
    friend bool operator==(const CloseRequested&, const CloseRequested&) = default;
  };
  struct Destroyed {
    friend bool operator==(const Destroyed&, const Destroyed&) = default;
  };
  struct Focused {
    bool gained = false;
    friend bool operator==(const Focused&, const Focused&) = default;
  };
  struct Resized {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Resized&, const Resized&) = default;
  };
  struct ScaleChanged {
    friend bool operator==(const ScaleChanged&, const ScaleChanged&) = default;
  };
  struct AltChanged {
    bool down = false;
    friend bool operator==(const AltChanged&, const AltChanged&) = default;
  };
  struct Keyboard {
    // What the key types; it may be a password's character, so it is never logged.
    std::optional<std::string> text;
    std::uint64_t vk = 0;
    // PC set 1, 0xE0 in the high byte for an extended key.
    std::uint16_t scan = 0;
    bool pressed = false;
    friend bool operator==(const Keyboard&, const Keyboard&) = default;
  };
  // Physical pixels.
  struct PointerMoved {
    double x = 0;
    double y = 0;
    friend bool operator==(const PointerMoved&, const PointerMoved&) = default;
  };
  struct PointerDelta {
    double dx = 0;
    double dy = 0;
    friend bool operator==(const PointerDelta&, const PointerDelta&) = default;
  };
  struct PointerLeft {
    friend bool operator==(const PointerLeft&, const PointerLeft&) = default;
  };
  struct MouseButton {
    // 0 left, 1 right, 2 middle, 3 back, 4 forward, 5 another button (then `number`).
    std::uint16_t kind = 0;
    std::uint16_t number = 0;
    bool pressed = false;
    friend bool operator==(const MouseButton&, const MouseButton&) = default;
  };
  // Vertical lines.
  struct Wheel {
    float lines = 0;
    friend bool operator==(const Wheel&, const Wheel&) = default;
  };

  using Form = std::variant<CloseRequested, Destroyed, Focused, Resized, ScaleChanged, AltChanged,
                            Keyboard, PointerMoved, PointerDelta, PointerLeft, MouseButton, Wheel>;
  Form form;

  friend bool operator==(const HostEvent&, const HostEvent&) = default;
};

// The diagnostic form; a key's text shows only as present or absent.
void write_form(std::string& out, const HostEvent& event);

// A Windows-style window message with Windows numbers and parameter packing.
struct Win32Message {
  std::uint64_t wparam = 0;
  std::uint64_t lparam = 0;
  std::uint32_t message = 0;
  // The caller's time in milliseconds.
  std::uint32_t time = 0;

  friend bool operator==(const Win32Message&, const Win32Message&) = default;
};

void write_form(std::string& out, const Win32Message& message);

// The Windows message numbers of the input layer.
namespace wm {
inline constexpr std::uint32_t kSetFocus = 7;
inline constexpr std::uint32_t kKillFocus = 8;
inline constexpr std::uint32_t kCancelMode = 31;
inline constexpr std::uint32_t kKeyDown = 256;
inline constexpr std::uint32_t kKeyUp = 257;
inline constexpr std::uint32_t kChar = 258;
inline constexpr std::uint32_t kDeadChar = 259;
inline constexpr std::uint32_t kSysKeyDown = 260;
inline constexpr std::uint32_t kSysKeyUp = 261;
inline constexpr std::uint32_t kSysChar = 262;
inline constexpr std::uint32_t kMouseMove = 512;
inline constexpr std::uint32_t kLButtonDown = 513;
inline constexpr std::uint32_t kLButtonUp = 514;
inline constexpr std::uint32_t kLButtonDblClk = 515;
inline constexpr std::uint32_t kRButtonDown = 516;
inline constexpr std::uint32_t kRButtonUp = 517;
inline constexpr std::uint32_t kRButtonDblClk = 518;
inline constexpr std::uint32_t kMButtonDown = 519;
inline constexpr std::uint32_t kMButtonUp = 520;
inline constexpr std::uint32_t kMButtonDblClk = 521;
inline constexpr std::uint32_t kMouseWheel = 522;
inline constexpr std::uint32_t kXButtonDown = 523;
inline constexpr std::uint32_t kXButtonUp = 524;
inline constexpr std::uint32_t kXButtonDblClk = 525;
inline constexpr std::uint32_t kDeviceChange = 537;
inline constexpr std::uint32_t kMouseLeave = 675;
}  // namespace wm

}  // namespace ostrel::input
