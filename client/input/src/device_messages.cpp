#include <ostrel/input/device_messages.hpp>

#include "tables.hpp"

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ostrel::input {

namespace {

constexpr std::uint64_t kRepeatOnce = 1;
constexpr std::uint64_t kExtendedBit = std::uint64_t{1} << 24;
constexpr std::uint64_t kAltBit = std::uint64_t{1} << 29;
constexpr std::uint64_t kReleaseBits = 0xC0000000;
// Windows reports one notch of the wheel as 120.
constexpr float kWheelDelta = 120.0F;
constexpr std::uint16_t kSonyVendor = 0x054C;

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

// A pixel coordinate as Windows packs it: a signed 32-bit integer, 0 for a value that is not
// a number or does not fit.
std::int32_t coordinate(double value) {
  if (!std::isfinite(value) || value < -2147483648.0 || value >= 2147483648.0) {
    return 0;
  }
  return static_cast<std::int32_t>(value);
}

std::uint64_t pack_point(double x, double y) {
  const auto px = static_cast<std::uint32_t>(coordinate(x));
  const auto py = static_cast<std::uint32_t>(coordinate(y));
  return (px & 0xFFFF) | (py << 16);
}

bool is_private_use(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) ||
         (c >= 0x100000 && c <= 0x10FFFD);
}

std::optional<tables::KeyRow> key_row(InputKey key) {
  const auto index = static_cast<std::size_t>(key);
  const auto keys = tables::keys();
  if (index >= keys.size()) {
    return std::nullopt;
  }
  return keys[index];
}

std::vector<Win32Message> keyboard_messages(const HostEvent::Keyboard& key, bool alt_down,
                                            std::uint32_t time) {
  std::uint32_t message = 0;
  if (alt_down) {
    message = key.pressed ? wm::kSysKeyDown : wm::kSysKeyUp;
  } else {
    message = key.pressed ? wm::kKeyDown : wm::kKeyUp;
  }
  std::uint64_t lparam = kRepeatOnce | (std::uint64_t{key.scan & 0xFFU} << 16);
  if (key.scan >= 0xE000) {
    lparam |= kExtendedBit;
  }
  if (alt_down) {
    lparam |= kAltBit;
  }
  if (!key.pressed) {
    lparam |= kReleaseBits;
  }
  std::vector<Win32Message> out{Win32Message{key.vk, lparam, message, time}};
  auto text = pump::key_text_messages(key.pressed, alt_down, key.text, time);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

std::vector<Win32Message> button_messages(const HostEvent::MouseButton& button, double x, double y,
                                          std::uint32_t time) {
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  switch (button.kind) {
    case 0:
      message = button.pressed ? wm::kLButtonDown : wm::kLButtonUp;
      break;
    case 1:
      message = button.pressed ? wm::kRButtonDown : wm::kRButtonUp;
      break;
    case 2:
      message = button.pressed ? wm::kMButtonDown : wm::kMButtonUp;
      break;
    case 3:
    case 4:
      message = button.pressed ? wm::kXButtonDown : wm::kXButtonUp;
      wparam = button.kind == 3 ? 0x10000 : 0x20000;
      break;
    default:
      return {};
  }
  return {Win32Message{wparam, pack_point(x, y), message, time}};
}

std::vector<Win32Message> wheel_messages(float lines, float& remainder, std::uint32_t time) {
  if (!std::isfinite(lines)) {
    return {};
  }
  float m = lines;
  // A remainder left from a turn the other way is dropped.
  if (m * remainder >= 0.0F) {
    m += remainder;
  }
  const float nudge = m > 0.0F ? 0.0001F : (m < 0.0F ? -0.0001F : 0.0F);
  const float t = std::trunc(m + nudge);
  remainder = m - t;
  if (t == 0.0F) {
    return {};
  }
  const float delta = std::clamp(t * kWheelDelta, -32768.0F, 32767.0F);
  const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(delta));
  return {Win32Message{std::uint64_t{bits} << 16, 0, wm::kMouseWheel, time}};
}

}  // namespace

std::vector<Win32Message> DeviceMessages::map_device_event(const HostEvent& event,
                                                           std::uint32_t time) {
  return std::visit(
      Overload{
          [&](const HostEvent::Keyboard& key) { return keyboard_messages(key, alt_down, time); },
          [&](const HostEvent::PointerMoved& moved) {
            last_x = moved.x;
            last_y = moved.y;
            return std::vector<Win32Message>{
                Win32Message{0, pack_point(moved.x, moved.y), wm::kMouseMove, time}};
          },
          [&](const HostEvent::PointerLeft&) {
            return std::vector<Win32Message>{Win32Message{0, 0, wm::kMouseLeave, time}};
          },
          [&](const HostEvent::MouseButton& button) {
            return button_messages(button, last_x, last_y, time);
          },
          [&](const HostEvent::Wheel& wheel) {
            return wheel_messages(wheel.lines, wheel_remainder, time);
          },
          [&](const HostEvent::AltChanged& alt) {
            alt_down = alt.down;
            return std::vector<Win32Message>{};
          },
          [](const auto&) { return std::vector<Win32Message>{}; },
      },
      event.form);
}

std::vector<Win32Message> pump::key_text_messages(bool pressed, bool alt_down,
                                                  const std::optional<std::string>& text,
                                                  std::uint32_t time) {
  std::vector<Win32Message> out;
  if (!pressed || !text) {
    return out;
  }
  const std::uint32_t message = alt_down ? wm::kSysChar : wm::kChar;
  const std::string_view chars = *text;
  for (std::size_t at = 0; at < chars.size();) {
    const auto decoded = primitives::utf8::decode_at(chars, at);
    at += decoded.length;
    if (!decoded.code || is_private_use(*decoded.code)) {
      continue;
    }
    const char32_t c = *decoded.code;
    if (c > 0xFFFF) {
      const char32_t v = c - 0x10000;
      out.push_back(Win32Message{0xD800 + (v >> 10), 0, message, time});
      out.push_back(Win32Message{0xDC00 + (v & 0x3FF), 0, message, time});
    } else {
      out.push_back(Win32Message{c, 0, message, time});
    }
  }
  return out;
}

std::optional<std::uint64_t> pump::vk_from_key_code(InputKey key) {
  const auto row = key_row(key);
  if (!row || row->vk == 0) {
    return std::nullopt;
  }
  return row->vk;
}

std::optional<std::uint16_t> pump::scan_code_from_key_code(InputKey key) {
  const auto row = key_row(key);
  if (!row) {
    return std::nullopt;
  }
  return row->scan;
}

std::optional<std::string_view> pump::key_code_name(InputKey key) {
  const auto row = key_row(key);
  if (!row) {
    return std::nullopt;
  }
  return row->name;
}

std::optional<std::string_view> objname::device_object_name(DeviceType device, std::uint16_t code) {
  static constexpr std::array<std::string_view, 8> kButtons{"Button 0", "Button 1", "Button 2",
                                                            "Button 3", "Button 4", "Button 5",
                                                            "Button 6", "Button 7"};
  switch (device) {
    case DeviceType::Keyboard: {
      const auto labels = tables::key_labels();
      const auto found = std::ranges::lower_bound(labels, code, {}, &tables::KeyLabel::code);
      if (found != labels.end() && found->code == code) {
        return found->name;
      }
      return std::nullopt;
    }
    case DeviceType::Mouse:
      if (code == mouse::kX) {
        return "X-axis";
      }
      if (code == mouse::kY) {
        return "Y-axis";
      }
      if (code == mouse::kWheel) {
        return "Wheel";
      }
      if (code >= mouse::kButton0 && code < mouse::kButton0 + kButtons.size()) {
        return kButtons[code - mouse::kButton0];
      }
      return std::nullopt;
    case DeviceType::Joystick:
      return std::nullopt;
    case DeviceType::Virtual:
      if (code == 1) {
        return "Mouse-Look";
      }
      return std::nullopt;
  }
  return std::nullopt;
}

PadFamily pad_family_of(const std::optional<PadIds>& ids, std::string_view name) {
  if (ids && ids->vendor == kSonyVendor) {
    return PadFamily::PlayStation;
  }
  const std::string lower = client_contract::ascii_lower(name);
  for (std::string_view mark : {"dualsense", "dualshock", "ps4 controller", "ps5 controller"}) {
    if (lower.find(mark) != std::string::npos) {
      return PadFamily::PlayStation;
    }
  }
  return PadFamily::Standard;
}

void HeldKeys::pass(const HostEvent& event, std::vector<HostEvent>& out) {
  if (const auto* focused = std::get_if<HostEvent::Focused>(&event.form); focused != nullptr) {
    if (!focused->gained) {
      for (const Key& key : keys) {
        out.push_back(HostEvent{HostEvent::Keyboard{std::nullopt, key.vk, key.scan, false}});
      }
      keys.clear();
    }
  } else if (const auto* key = std::get_if<HostEvent::Keyboard>(&event.form); key != nullptr) {
    const Key held{key->vk, key->scan};
    std::erase(keys, held);
    if (key->pressed) {
      keys.push_back(held);
    }
  }
  out.push_back(event);
}

namespace {

bool belongs_to(std::uint64_t vk, HeldKeys::Modifier modifier) {
  switch (modifier) {
    case HeldKeys::Modifier::Control:
      return vk == 17 || vk == 162 || vk == 163;
    case HeldKeys::Modifier::Shift:
      return vk == 16 || vk == 160 || vk == 161;
    case HeldKeys::Modifier::Alt:
      return vk == 18 || vk == 164 || vk == 165;
  }
  return false;
}

}  // namespace

bool HeldKeys::holds(Modifier modifier) const {
  return std::ranges::any_of(keys, [&](const Key& key) { return belongs_to(key.vk, modifier); });
}

std::vector<HostEvent> HeldKeys::release_lifted(bool control_down, bool shift_down, bool alt_down) {
  std::vector<HostEvent> out;
  std::vector<Key> kept;
  for (const Key& key : keys) {
    const bool lifted = (!control_down && belongs_to(key.vk, Modifier::Control)) ||
                        (!shift_down && belongs_to(key.vk, Modifier::Shift)) ||
                        (!alt_down && belongs_to(key.vk, Modifier::Alt));
    if (lifted) {
      out.push_back(HostEvent{HostEvent::Keyboard{std::nullopt, key.vk, key.scan, false}});
    } else {
      kept.push_back(key);
    }
  }
  keys = std::move(kept);
  return out;
}

void write_form(std::string& out, const HostEvent& event) {
  using primitives::RecordForm;
  std::visit(
      Overload{
          [&](const HostEvent::CloseRequested&) { out += "CloseRequested"; },
          [&](const HostEvent::Destroyed&) { out += "Destroyed"; },
          [&](const HostEvent::Focused& e) {
            RecordForm(out, "Focused").field("gained", e.gained).end();
          },
          [&](const HostEvent::Resized& e) {
            RecordForm(out, "Resized").field("width", e.width).field("height", e.height).end();
          },
          [&](const HostEvent::ScaleChanged&) { out += "ScaleChanged"; },
          [&](const HostEvent::AltChanged& e) {
            RecordForm(out, "AltChanged").field("down", e.down).end();
          },
          [&](const HostEvent::Keyboard& e) {
            // What a key types may be a password's character: only its presence shows.
            RecordForm(out, "Keyboard")
                .field("typed", e.text.has_value())
                .field("vk", e.vk)
                .field("scan", e.scan)
                .field("pressed", e.pressed)
                .end();
          },
          [&](const HostEvent::PointerMoved& e) {
            RecordForm(out, "PointerMoved").field("x", e.x).field("y", e.y).end();
          },
          [&](const HostEvent::PointerDelta& e) {
            RecordForm(out, "PointerDelta").field("dx", e.dx).field("dy", e.dy).end();
          },
          [&](const HostEvent::PointerLeft&) { out += "PointerLeft"; },
          [&](const HostEvent::MouseButton& e) {
            RecordForm(out, "MouseButton")
                .field("kind", e.kind)
                .field("number", e.number)
                .field("pressed", e.pressed)
                .end();
          },
          [&](const HostEvent::Wheel& e) {
            RecordForm(out, "Wheel").field("lines", e.lines).end();
          },
      },
      event.form);
}

void write_form(std::string& out, const Win32Message& message) {
  // A character message's wParam is a typed character: only the key and mouse messages'
  // parameters show.
  const bool character = message.message == wm::kChar || message.message == wm::kSysChar ||
                         message.message == wm::kDeadChar;
  out += "Win32Message { message: ";
  primitives::write_form(out, message.message);
  if (!character) {
    out += ", wparam: ";
    primitives::write_hex(out, message.wparam, 8);
    out += ", lparam: ";
    primitives::write_hex(out, message.lparam, 8);
  }
  out += ", time: ";
  primitives::write_form(out, message.time);
  out += " }";
}

}  // namespace ostrel::input
