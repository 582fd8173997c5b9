#include <ostrel/input/manager.hpp>

namespace ostrel::input {

namespace {

constexpr std::uint8_t kPressed = 0x80;
constexpr std::uint64_t kPreviousStateBit = std::uint64_t{1} << 30;
constexpr std::uint64_t kTransitionBit = std::uint64_t{1} << 31;
constexpr std::uint64_t kExtendedBit = std::uint64_t{1} << 24;
constexpr std::uint64_t kDeviceArrival = 7;
constexpr std::uint8_t kScanLeftShift = 0x2A;
constexpr std::uint8_t kScanRightShift = 0x36;
constexpr std::uint8_t kLeftShiftBit = 1;
constexpr std::uint8_t kRightShiftBit = 2;

std::int32_t signed_word(std::uint64_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

}  // namespace

bool InputManager::on_window_event(const Win32Message& message, const LeadByteTest& lead_byte) {
  switch (message.message) {
    case wm::kSetFocus:
      flags.focused = true;
      return true;
    case wm::kKillFocus:
      release_pressed_keys();
      flags.focused = false;
      return true;
    case wm::kCancelMode:
      release_pressed_keys();
      return true;
    case wm::kKeyDown:
    case wm::kSysKeyDown:
      flags.key_press = true;
      generate_keyboard_event(message.lparam, true, message.time);
      flags.key_press = false;
      return true;
    case wm::kKeyUp:
    case wm::kSysKeyUp:
      generate_keyboard_event(message.lparam, false, message.time);
      return true;
    case wm::kChar:
    case wm::kSysChar:
      character(message.wparam, lead_byte);
      return true;
    case wm::kMouseMove:
      pointer.x = signed_word(message.lparam);
      pointer.y = signed_word(message.lparam >> 16);
      return true;
    case wm::kLButtonDown:
    case wm::kLButtonDblClk:
    case wm::kLButtonUp:
      mouse_button(mouse::kButton0, message.message != wm::kLButtonUp, message.time);
      return true;
    case wm::kRButtonDown:
    case wm::kRButtonDblClk:
    case wm::kRButtonUp:
      mouse_button(mouse::kButton0 + 1, message.message != wm::kRButtonUp, message.time);
      return true;
    case wm::kMButtonDown:
    case wm::kMButtonDblClk:
    case wm::kMButtonUp:
      mouse_button(mouse::kButton0 + 2, message.message != wm::kMButtonUp, message.time);
      return true;
    case wm::kXButtonDown:
    case wm::kXButtonDblClk:
    case wm::kXButtonUp:
      // The high word names the side button: 1 or 2, codes 15 and 16.
      mouse_button(
          static_cast<std::uint16_t>(mouse::kButton0 + 2 + ((message.wparam >> 16) & 0xFFFF)),
          message.message != wm::kXButtonUp, message.time);
      return true;
    case wm::kMouseWheel:
      wheel(message.wparam, message.time);
      return true;
    case wm::kDeviceChange:
      return message.wparam == kDeviceArrival;
    case wm::kMouseLeave:
      return true;
    default:
      return false;
  }
}

void InputManager::mouse_button(std::uint16_t code, bool down, std::uint32_t time) {
  const auto mouse = mouse_index();
  if (!mouse) {
    return;
  }
  const ControlCode c = control::make(code, control::kNone, *mouse);
  const RecentControlState* recent = recent_of(c);
  if (down) {
    if (recent == nullptr || recent->raw != kPressed) {
      fire_input_event(c, 0, kPressed, time);
    }
  } else if (recent != nullptr && recent->raw != 0) {
    // A release without a press is dropped.
    fire_input_event(c, 0, 0, time);
  }
}

void InputManager::wheel(std::uint64_t wparam, std::uint32_t time) {
  const std::int32_t delta = signed_word(wparam >> 16);
  const auto mouse = mouse_index();
  if (delta == 0 || !mouse) {
    return;
  }
  // One message is one press, whatever the size of its turn.
  const ControlCode c = control::make(
      mouse::kWheel, delta > 0 ? control::kAxisPositive : control::kAxisNegative, *mouse);
  fire_input_event(c, 0, kPressed, time);
  fire_input_event(c, 0, 0, time);
}

void InputManager::generate_keyboard_event(std::uint64_t lparam, bool down, std::uint32_t time) {
  if (down && (lparam & kTransitionBit) == 0 && (lparam & kPreviousStateBit) != 0) {
    return;  // an automatic repeat of a key already down
  }
  const auto keyboard = keyboard_index();
  if (!keyboard) {
    return;
  }
  const auto scan = static_cast<std::uint8_t>((lparam >> 16) & 0xFF);
  bool extended = (lparam & kExtendedBit) != 0;
  std::uint16_t code = scan;
  if (scan == kScanRightShift) {
    code = dik::kLeftShift;  // both Shift keys are one control
  }
  if (scan == dik::kNumLock) {
    // Num Lock comes extended and Pause plain in key messages; DirectInput has it the other
    // way round.
    extended = !extended;
  }
  if (extended) {
    code |= 0x80;
  }
  const ControlCode c = control::make(code, control::kNone, *keyboard);

  if (!extended && (scan == kScanLeftShift || scan == kScanRightShift)) {
    const std::uint8_t bit = scan == kScanLeftShift ? kLeftShiftBit : kRightShiftBit;
    if (down) {
      presses.shift_keys |= bit;
    } else {
      presses.shift_keys &= static_cast<std::uint8_t>(~bit);
      if (presses.shift_keys != 0) {
        return;  // the other Shift still holds the shared control
      }
    }
  }

  const RecentControlState* recent = recent_of(c);
  const std::uint8_t state = recent != nullptr ? recent->raw : 0;
  if (code == dik::kPrintScreen && !down && state != kPressed) {
    // The window system reports only the release of that key.
    fire_input_event(c, 0, kPressed, time);
  }
  const std::uint8_t target = down ? kPressed : 0;
  const RecentControlState* now_recent = recent_of(c);
  if ((now_recent != nullptr ? now_recent->raw : 0) != target) {
    fire_input_event(c, 0, target, time);
  }
}

void InputManager::character(std::uint64_t wparam, const LeadByteTest& lead_byte) {
  const auto high = std::exchange(pending.high_surrogate, std::nullopt);
  std::uint64_t c = wparam;
  bool keep = true;
  if (c <= 0xFF) {
    if (pending.lead_byte) {
      c = (std::uint64_t{*pending.lead_byte} << 8) | c;
      pending.lead_byte.reset();
      if (c >= 0xD800 && c <= 0xDFFF) {
        keep = false;
      }
    } else if (lead_byte && lead_byte(static_cast<std::uint8_t>(c))) {
      pending.lead_byte = static_cast<std::uint8_t>(c);
      return;
    }
  } else if (c > 0xFFFFFFFF) {
    keep = false;
  } else if (c >= 0xD800 && c <= 0xDBFF) {
    pending.high_surrogate = static_cast<std::uint16_t>(c);
    return;
  } else if (c >= 0xDC00 && c <= 0xDFFF) {
    if (high) {
      c = (((std::uint64_t{*high} & 0x3FF) << 10) | (c & 0x3FF)) + 0x10000;
    } else {
      keep = false;
    }
  } else if (c > 0x10FFFF) {
    keep = false;
  }
  if (keep && flags.text_wanted && flags.focused) {
    out.typed.push_back(static_cast<char32_t>(c));
  }
  flags.key_press = false;
}

void InputManager::forget_mouse_press(std::uint8_t button) {
  const auto mouse = mouse_index();
  if (button >= 5 || !mouse) {
    return;
  }
  const ControlCode c =
      control::make(static_cast<std::uint16_t>(mouse::kButton0 + button), control::kNone, *mouse);
  std::erase_if(presses.button_history,
                [&](const ButtonHistoryEntry& e) { return e.control == c; });
}

}  // namespace ostrel::input
