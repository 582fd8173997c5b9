#pragma once

// The bridge from the desktop's window events to the Windows-style messages the key maps
// read, the keys' Windows codes, the controls' display names, the gamepad families, and the
// keys held down (so that releases the window system never delivers can be made up).

#include <ostrel/input/host_event.hpp>
#include <ostrel/input/vocabulary.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::input {

// The converter's state, one per client shell.
struct DeviceMessages {
  double last_x = 0;
  double last_y = 0;
  // The part of a wheel turn not yet reported as a notch.
  float wheel_remainder = 0;
  bool alt_down = false;

  // The messages of one event, each carrying `time` (milliseconds); possibly none.
  std::vector<Win32Message> map_device_event(const HostEvent& event, std::uint32_t time);
};

namespace pump {
// The character messages of a key's text: none for a release or without text; else one
// WM_CHAR (WM_SYSCHAR while Alt is down) per UTF-16 unit of every character outside the
// private-use areas (where the window system puts the characters of arrow and function keys).
std::vector<Win32Message> key_text_messages(bool pressed, bool alt_down,
                                            const std::optional<std::string>& text,
                                            std::uint32_t time);
// The key's Windows virtual-key code, none for keys Windows gives none and for no key.
std::optional<std::uint64_t> vk_from_key_code(InputKey key);
std::optional<std::uint16_t> scan_code_from_key_code(InputKey key);
// The key's W3C code name, none for no key.
std::optional<std::string_view> key_code_name(InputKey key);
}  // namespace pump

namespace objname {
// The control's display name: the keyboard's key names, the mouse's axes, wheel and
// buttons, the virtual device's mouse look; none for joysticks and unnamed codes.
std::optional<std::string_view> device_object_name(DeviceType device, std::uint16_t code);
}  // namespace objname

enum class PadFamily : std::uint8_t { Standard = 0, PlayStation = 1 };

struct PadIds {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
};

// PlayStation for Sony's vendor id, or a name that says DualSense, DualShock or PS4 or PS5
// controller in any case; Standard otherwise.
PadFamily pad_family_of(const std::optional<PadIds>& ids, std::string_view name);

// The keys held down, in the order they went down.
struct HeldKeys {
  struct Key {
    std::uint64_t vk = 0;
    std::uint16_t scan = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  enum class Modifier : std::uint8_t { Control = 0, Shift = 1, Alt = 2 };

  std::vector<Key> keys;

  // Appends the event to `out`, after a release of every held key when it is a lost focus.
  void pass(const HostEvent& event, std::vector<HostEvent>& out);
  bool holds(Modifier modifier) const;
  // Takes out the held keys of every modifier whose flag is clear and returns their releases.
  std::vector<HostEvent> release_lifted(bool control_down, bool shift_down, bool alt_down);
};

}  // namespace ostrel::input
