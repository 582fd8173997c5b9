#pragma once

// The long tables of the input layer, written by tools/gen_input_tables.py.

#include <ostrel/input/vocabulary.hpp>

#include <cstdint>
#include <span>
#include <string_view>

namespace ostrel::input::tables {

// One key, indexed by its InputKey number; a virtual-key code of 0 means Windows has none.
struct KeyRow {
  std::string_view name;
  std::uint16_t vk = 0;
  std::uint16_t scan = 0;
};

// The display name of a keyboard code, in rising order of the codes.
struct KeyLabel {
  std::uint8_t code = 0;
  std::string_view name;
};

struct ControlName {
  std::string_view name;
  std::uint16_t code = 0;
};

struct MapName {
  InputMapId id = 0;
  std::string_view name;
};

// One of the program's own actions with what the action map gives it.
struct ProgramAction {
  ActionId id = 0;
  std::string_view name;
  std::uint8_t action_class = 0;
  std::uint8_t toggle = 0;
};

std::span<const KeyRow> keys();
std::span<const KeyLabel> key_labels();
std::span<const ControlName> control_names(DeviceType device);
std::span<const MapName> input_map_names();
std::span<const ProgramAction> program_actions();

}  // namespace ostrel::input::tables
