#pragma once

// The input layer's vocabulary, which is the served game's: input maps and actions by their
// numbers, controls coded as DirectInput codes on a device of the key map, meta keys as bits
// of a meta mode, and the kinds of event a binding answers (its activation).

#include <ostrel/client-contract/action_names.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ostrel::input {

using client_contract::ActionId;

// An input map: a group of bindings switched on and off together.
using InputMapId = std::uint32_t;

namespace input_map {
inline constexpr InputMapId kInvalid = 0;
// Markers met while the switched-on maps are walked: the first ends a keyboard event's
// walk, the second ends every walk.
inline constexpr InputMapId kEatKeyboardInput = 1;
inline constexpr InputMapId kIgnoreRemainingMaps = 2;
inline constexpr InputMapId kMouseCommands = 3;
inline constexpr InputMapId kMovementCommands = 4;
inline constexpr InputMapId kCameraControls = 5;
inline constexpr InputMapId kCameraAlternateControls = 6;
inline constexpr InputMapId kSystemKeys = 16;
inline constexpr InputMapId kCombat = 0x10000002;
inline constexpr InputMapId kMeleeCombat = 0x10000003;
inline constexpr InputMapId kMissileCombat = 0x10000004;
inline constexpr InputMapId kMagicCombat = 0x10000005;
inline constexpr InputMapId kEmotes = 0x10000006;
inline constexpr InputMapId kItemSelectionCommands = 0x10000007;
inline constexpr InputMapId kCharacterOptionCommands = 0x10000008;
inline constexpr InputMapId kUiCommands = 0x10000009;
inline constexpr InputMapId kChatCommands = 0x1000000A;
inline constexpr InputMapId kTargetedUsage = 0x1000000B;
inline constexpr InputMapId kQuickslotCommands = 0x1000000C;
inline constexpr InputMapId kToggleChatEntry = 0x1000000D;
// The program's own input map; it has no name and is written as its decimal number.
inline constexpr InputMapId kProgram = 0x20000000;
}  // namespace input_map

namespace action {
inline constexpr ActionId kInvalid = 0;
// The free marker: a chord bound to it fires nothing, which keeps a default key unbound.
inline constexpr ActionId kDoNothing = 1;
inline constexpr ActionId kPointerX = 2;
inline constexpr ActionId kPointerY = 3;
inline constexpr ActionId kSelectLeft = 7;
inline constexpr ActionId kSelectRight = 8;
inline constexpr ActionId kSelectDblLeft = 10;
inline constexpr ActionId kSelectDblRight = 11;
inline constexpr ActionId kMovementForward = 41;
inline constexpr ActionId kMovementBackup = 42;
inline constexpr ActionId kMovementStop = 43;
inline constexpr ActionId kMovementRunLock = 48;
inline constexpr ActionId kTogglePerformancePanel = 0x20000001;
inline constexpr ActionId kHideInterface = 0x20000035;
inline constexpr ActionId kToggleBugReport = 0x20000036;
}  // namespace action

enum class DeviceType : std::uint8_t { Keyboard = 1, Mouse = 2, Joystick = 3, Virtual = 4 };

// The device type of a record's type byte, none outside 1 to 4.
std::optional<DeviceType> device_type_from(std::uint32_t value);
// "Keyboard", "Mouse", "Joystick", "Virtual".
std::string_view device_type_name(DeviceType type);
std::optional<DeviceType> device_type_for_name(std::string_view name);

// A control: bits 0-7 the device index into the key map's device list, bits 8-15 the
// sub-control, bits 16-31 the control's DirectInput code on its device.
using ControlCode = std::uint32_t;

namespace control {
// The sub-controls of an axis or a hat.
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kAxisPositive = 1;
inline constexpr std::uint8_t kAxisNegative = 2;
inline constexpr std::uint8_t kPovUp = 3;
inline constexpr std::uint8_t kPovRight = 4;
inline constexpr std::uint8_t kPovDown = 5;
inline constexpr std::uint8_t kPovLeft = 6;
// What no key map binds: a chord with this control is never written.
inline constexpr ControlCode kUnset = 0xFFFFFFFF;

constexpr std::uint8_t device_index(ControlCode c) {
  return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t sub_control(ControlCode c) {
  return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint16_t code(ControlCode c) {
  return static_cast<std::uint16_t>(c >> 16);
}
constexpr ControlCode make(std::uint16_t code, std::uint8_t sub_control, std::uint8_t device) {
  return (ControlCode{code} << 16) | (ControlCode{sub_control} << 8) | device;
}

// "AxisPositive", "AxisNegative", "POVUp", "POVRight", "POVDown", "POVLeft" for 1 to 6.
std::optional<std::string_view> sub_control_name(std::uint8_t sub_control);
std::optional<std::uint8_t> sub_control_for_name(std::string_view name);
}  // namespace control

// DirectInput codes the input layer uses by name.
namespace dik {
inline constexpr std::uint16_t kEscape = 0x01;
inline constexpr std::uint16_t kP = 0x19;
inline constexpr std::uint16_t kLeftControl = 0x1D;
inline constexpr std::uint16_t kLeftShift = 0x2A;
inline constexpr std::uint16_t kZ = 0x2C;
inline constexpr std::uint16_t kRightShift = 0x36;
inline constexpr std::uint16_t kLeftAlt = 0x38;
inline constexpr std::uint16_t kNumLock = 0x45;
inline constexpr std::uint16_t kF12 = 0x58;
inline constexpr std::uint16_t kRightControl = 0x9D;
inline constexpr std::uint16_t kPrintScreen = 0xB7;
inline constexpr std::uint16_t kRightAlt = 0xB8;
}  // namespace dik

// The DirectInput mouse-state offsets the window messages produce.
namespace mouse {
inline constexpr std::uint16_t kX = 0;
inline constexpr std::uint16_t kY = 4;
inline constexpr std::uint16_t kWheel = 8;
inline constexpr std::uint16_t kButton0 = 12;
}  // namespace mouse

// A meta mode is the set of held meta keys: meta key k (1 to 32) owns bit 32 - k, so meta
// key 1 is 0x80000000 and meta key 32 is 1.
constexpr std::uint32_t meta_flag(std::uint32_t meta_key) {
  return std::uint32_t{1} << ((32 - meta_key) % 32);
}

// The kinds of event a binding answers, a bit set; an event carries the kinds it is.
namespace activation {
inline constexpr std::uint32_t kDown = 1;
inline constexpr std::uint32_t kUp = 2;
inline constexpr std::uint32_t kClick = 3;
inline constexpr std::uint32_t kTap = 4;
inline constexpr std::uint32_t kDblClickDown = 8;
inline constexpr std::uint32_t kDblClickUp = 16;
inline constexpr std::uint32_t kDblClick = 24;
inline constexpr std::uint32_t kNearbyDown = 32;
inline constexpr std::uint32_t kNearbyUp = 64;
inline constexpr std::uint32_t kMouseDblClick = 96;
inline constexpr std::uint32_t kAnalog = 128;
// Every event from a device carries this bit beside its kinds.
inline constexpr std::uint32_t kFromDevice = 0x80000000;

// The eleven names, exact and case-sensitive.
std::optional<std::uint32_t> from_name(std::string_view name);
// The name of one of the eleven values, else none.
std::optional<std::string_view> name_of(std::uint32_t value);
}  // namespace activation

// A control with the meta keys it wants held and the kinds of event it answers. Two chords
// are the same key when all three are equal.
struct ControlChord {
  ControlCode control = 0;
  std::uint32_t meta_mode = 0;
  std::uint32_t activation = activation::kClick;

  friend bool operator==(const ControlChord&, const ControlChord&) = default;
};

// Two chords clash when they have one control and one meta mode and answer a kind of event
// in common.
constexpr bool clashes(const ControlChord& a, const ControlChord& b) {
  return a.control == b.control && a.meta_mode == b.meta_mode && (a.activation & b.activation) != 0;
}

void write_form(std::string& out, const ControlChord& chord);

namespace names {
// The table name of an input map, else its id in decimal.
std::string enum_name_for_input_map(InputMapId id);
// The id of an exact table name, else of an unsigned decimal number (optional "+") that
// fits 32 bits, else none.
std::optional<InputMapId> input_map_for_enum_name(std::string_view name);
}  // namespace names

// The DirectInput control names of the four device types, each table searched in its order;
// a code's first row names it and later rows are aliases.
struct ControlNames {
  static std::optional<std::string_view> name_by_semantic(DeviceType device, std::uint16_t code);
  // Searched in the Keyboard, Mouse, Joystick and Virtual tables in turn.
  static std::optional<std::pair<DeviceType, std::uint16_t>> semantic_by_name(
      std::string_view name);
};

}  // namespace ostrel::input
