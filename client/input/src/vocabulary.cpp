#include <ostrel/input/keys_page.hpp>
#include <ostrel/input/vocabulary.hpp>

#include "tables.hpp"

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/primitives/name_index.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/thread.hpp>

#include <array>

namespace ostrel::input {

namespace {

constexpr std::array<std::string_view, 4> kDeviceNames{"Keyboard", "Mouse", "Joystick", "Virtual"};
constexpr std::array<std::string_view, 6> kSubControls{"AxisPositive", "AxisNegative", "POVUp",
                                                       "POVRight",     "POVDown",      "POVLeft"};

struct ActivationName {
  std::uint32_t value;
  std::string_view name;
};
constexpr std::array<ActivationName, 11> kActivations{{
    {activation::kDown, "Down"},
    {activation::kUp, "Up"},
    {activation::kClick, "Click"},
    {activation::kTap, "Tap"},
    {activation::kDblClickDown, "DblClickDown"},
    {activation::kDblClickUp, "DblClickUp"},
    {activation::kDblClick, "DblClick"},
    {activation::kNearbyDown, "NearbyDown"},
    {activation::kNearbyUp, "NearbyUp"},
    {activation::kMouseDblClick, "MouseDblClick"},
    {activation::kAnalog, "Analog"},
}};

constexpr std::array<DeviceType, 4> kSearchOrder{DeviceType::Keyboard, DeviceType::Mouse,
                                                 DeviceType::Joystick, DeviceType::Virtual};

}  // namespace

std::optional<DeviceType> device_type_from(std::uint32_t value) {
  if (value >= 1 && value <= 4) {
    return static_cast<DeviceType>(value);
  }
  return std::nullopt;
}

std::string_view device_type_name(DeviceType type) {
  return kDeviceNames.at(static_cast<std::size_t>(type) - 1);
}

std::optional<DeviceType> device_type_for_name(std::string_view name) {
  for (std::size_t i = 0; i < kDeviceNames.size(); ++i) {
    if (kDeviceNames[i] == name) {
      return static_cast<DeviceType>(i + 1);
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> control::sub_control_name(std::uint8_t sub_control) {
  if (sub_control >= 1 && sub_control <= kSubControls.size()) {
    return kSubControls[sub_control - 1];
  }
  return std::nullopt;
}

std::optional<std::uint8_t> control::sub_control_for_name(std::string_view name) {
  for (std::size_t i = 0; i < kSubControls.size(); ++i) {
    if (kSubControls[i] == name) {
      return static_cast<std::uint8_t>(i + 1);
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> activation::from_name(std::string_view name) {
  for (const auto& row : kActivations) {
    if (row.name == name) {
      return row.value;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> activation::name_of(std::uint32_t value) {
  for (const auto& row : kActivations) {
    if (row.value == value) {
      return row.name;
    }
  }
  return std::nullopt;
}

void write_form(std::string& out, const ControlChord& chord) {
  out += "ControlChord { control: ";
  primitives::write_hex(out, chord.control, 8);
  out += ", meta_mode: ";
  primitives::write_hex(out, chord.meta_mode, 8);
  out += ", activation: ";
  primitives::write_form(out, chord.activation);
  out += " }";
}

std::string names::enum_name_for_input_map(InputMapId id) {
  for (const auto& row : tables::input_map_names()) {
    if (row.id == id) {
      return std::string(row.name);
    }
  }
  return std::to_string(id);
}

std::optional<InputMapId> names::input_map_for_enum_name(std::string_view name) {
  for (const auto& row : tables::input_map_names()) {
    if (row.name == name) {
      return row.id;
    }
  }
  return client_contract::parse_unsigned_decimal(name);
}

std::optional<std::string_view> ControlNames::name_by_semantic(DeviceType device,
                                                               std::uint16_t code) {
  for (const auto& row : tables::control_names(device)) {
    if (row.code == code) {
      return row.name;
    }
  }
  return std::nullopt;
}

std::optional<std::pair<DeviceType, std::uint16_t>> ControlNames::semantic_by_name(
    std::string_view name) {
  // Every binding of a key-map text names its control: one lookup in an index of the four
  // tables, whose first row of a name wins as a search in table order would find it.
  static const auto kIndex = [] {
    primitives::NameIndex<std::pair<DeviceType, std::uint16_t>> index;
    for (DeviceType device : kSearchOrder) {
      for (const auto& row : tables::control_names(device)) {
        index.add(row.name, {device, row.code});
      }
    }
    return index;
  }();
  const auto* found = kIndex.find(name);
  if (found == nullptr) {
    return std::nullopt;
  }
  return *found;
}

ActionId row_action(const PageRow& row) {
  const auto action = client_contract::action_for_enum_name(row.action);
  if (!action) {
    primitives::thread::invariant_failed("every row names a known action");
  }
  return *action;
}

}  // namespace ostrel::input
