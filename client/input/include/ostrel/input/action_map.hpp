#pragma once

// The game's action map: for each input map the actions it carries with their kind, strings
// and toggle type, and which input maps' keys clash with which. The program's own input map
// and actions are laid over the data record's.

#include <ostrel/input/error.hpp>
#include <ostrel/input/vocabulary.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::assets {
struct ActionMap;
}

namespace ostrel::input {

// How an action behaves when its binding fires.
enum class ToggleType : std::uint8_t {
  Momentary = 1,   // active while held; an event that is not a press turns it on and off
  Toggle = 2,      // each firing flips it
  Pulse = 3,       // one event, no state
  Repeat = 4,      // active while held, repeating
  Continuous = 5,  // active while held, firing every frame
};

// A record's toggle type: 1, 2, 4 and 5 stand, anything else is Pulse.
ToggleType toggle_type_from(std::uint32_t value);

struct ActionMapValue {
  std::uint32_t action_class = 0;
  std::uint32_t action_name_strid = 0;
  std::uint32_t description_strid = 0;
  ToggleType toggle_type = ToggleType::Pulse;
  friend bool operator==(const ActionMapValue&, const ActionMapValue&) = default;
};

struct ActionEntry {
  ActionId action = 0;
  ActionMapValue value;
  friend bool operator==(const ActionEntry&, const ActionEntry&) = default;
};

struct ActionMapEntries {
  InputMapId input_map = 0;
  std::vector<ActionEntry> actions;
  friend bool operator==(const ActionMapEntries&, const ActionMapEntries&) = default;
};

struct ActionMap {
  inline static constexpr std::uint32_t kRecordId = 0x26000000;

  // The per-map entries in record order.
  std::vector<ActionMapEntries> entries;
  // The last entry read for a pair wins.
  std::map<std::pair<InputMapId, ActionId>, ActionMapValue> values;
  // The input maps whose keys clash with a map's keys.
  std::map<InputMapId, std::vector<InputMapId>> conflicting_maps;

  // The action map of a data record's bytes; the record must end where the decoder stops.
  static InputResult<ActionMap> read(std::span<const std::uint8_t> bytes);
  static InputResult<ActionMap> from_record(const assets::ActionMap& record);

  const ActionMapValue* value_of(InputMapId map, ActionId action) const;
  const std::vector<InputMapId>* conflicts_of(InputMapId map) const;
  // The player may rebind it: the pair has a value with a class and a name.
  bool is_user_bindable(InputMapId map, ActionId action) const;
  // Adds the program's own input map, its conflicts and its 71 actions.
  void add_ostrel_actions();

  friend bool operator==(const ActionMap&, const ActionMap&) = default;
};

namespace program {
struct Action {
  ActionId id = 0;
  std::string_view name;
  std::uint32_t action_class = 0;
  ToggleType toggle_type = ToggleType::Pulse;
};

// The program's 71 actions in the order they are added.
std::span<const Action> actions();
// The display name of one of the program's actions.
std::optional<std::string_view> name(ActionId action);
}  // namespace program

}  // namespace ostrel::input
