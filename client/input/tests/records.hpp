#pragma once

// Builds the data files' key-map and action-map records byte by byte, as the decoders read
// them, for the input layer's tests.

#include <ostrel/input/keymap_text.hpp>
#include <ostrel/input/vocabulary.hpp>

#include "table_bytes.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::input::test {

using assets::test::Bytes;

inline constexpr std::uint32_t kKeymapRecordId = 0x14000000;
inline constexpr std::uint8_t kKeyboard = 0;
inline constexpr std::uint8_t kMouse = 1;

constexpr ControlCode key(std::uint16_t dik) {
  return control::make(dik, control::kNone, kKeyboard);
}
constexpr ControlCode button(std::uint16_t n) {
  return control::make(static_cast<std::uint16_t>(mouse::kButton0 + n), control::kNone, kMouse);
}
constexpr ControlCode wheel(std::uint8_t sub) {
  return control::make(mouse::kWheel, sub, kMouse);
}

inline constexpr std::uint32_t kShift = meta_flag(1);
inline constexpr std::uint32_t kControl = meta_flag(2);
inline constexpr std::uint32_t kAlt = meta_flag(3);

struct RecordBinding {
  ControlCode control = 0;
  std::uint32_t meta_mode = 0;
  std::uint32_t activation = activation::kClick;
  ActionId action = 0;
};

struct KeymapRecord {
  std::uint32_t id = kKeymapRecordId;
  std::string name = "Default";
  Guid guid{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::vector<std::pair<std::uint8_t, Guid>> devices;
  std::vector<std::pair<ControlCode, std::uint32_t>> meta_keys;
  std::vector<std::pair<InputMapId, std::vector<RecordBinding>>> maps;

  Bytes bytes() const {
    Bytes b;
    b.u32(id).archive_string(name);
    for (auto byte : guid) {
      b.u8(byte);
    }
    b.u32(static_cast<std::uint32_t>(devices.size()));
    for (const auto& [type, device_guid] : devices) {
      b.u8(type);
      for (auto byte : device_guid) {
        b.u8(byte);
      }
    }
    b.u32(static_cast<std::uint32_t>(meta_keys.size()));
    for (const auto& [control, flag] : meta_keys) {
      b.u32(control).u32(flag);
    }
    b.u32(static_cast<std::uint32_t>(maps.size()));
    for (const auto& [map, bindings] : maps) {
      b.u32(map).u32(static_cast<std::uint32_t>(bindings.size()));
      for (const auto& binding : bindings) {
        b.u32(binding.control).u32(binding.meta_mode).u32(binding.activation).u32(binding.action);
      }
    }
    return b;
  }
};

// A keyboard and a mouse, Shift, Control and Alt as meta keys 1 to 3 (both keys of each).
inline KeymapRecord standard_keymap() {
  KeymapRecord record;
  record.devices = {{1, kGuidSysKeyboard}, {2, kGuidSysMouse}};
  record.meta_keys = {{key(dik::kLeftShift), kShift},
                      {key(dik::kLeftControl), kControl},
                      {key(dik::kRightControl), kControl},
                      {key(dik::kLeftAlt), kAlt},
                      {key(dik::kRightAlt), kAlt}};
  return record;
}

struct RecordAction {
  ActionId action = 0;
  std::uint32_t toggle_type = 3;
  std::uint32_t action_class = 1;
  std::uint32_t name_strid = 1;
  std::uint32_t magic = 0;
  std::uint8_t unused = 0;
};

struct ActionRecord {
  std::uint32_t id = 0x26000000;
  std::vector<std::pair<InputMapId, std::vector<RecordAction>>> maps;
  std::vector<std::pair<InputMapId, std::vector<InputMapId>>> conflicts;

  Bytes bytes() const {
    Bytes b;
    b.u32(id)
        .compressed(static_cast<std::uint32_t>(maps.size()))
        .compressed(static_cast<std::uint32_t>(maps.size()));
    for (const auto& [map, actions] : maps) {
      b.u32(map)
          .compressed(static_cast<std::uint32_t>(actions.size()))
          .compressed(static_cast<std::uint32_t>(actions.size()));
      for (const auto& a : actions) {
        b.u32(a.action).u32(a.magic).u8(a.unused).u32(a.toggle_type);
        // A scratch list the input layer drops.
        b.u32(1).u32(0xDEAD);
        b.u32(a.action_class).u32(a.name_strid).u32(a.name_strid + 1);
      }
    }
    b.u32(0x23000001);
    b.u8(1).compressed(static_cast<std::uint32_t>(conflicts.size()));
    for (const auto& [map, list] : conflicts) {
      b.u32(map).u32(map).u32(static_cast<std::uint32_t>(list.size()));
      for (auto other : list) {
        b.u32(other);
      }
    }
    return b;
  }
};

}  // namespace ostrel::input::test
