#include <ostrel/input/action_map.hpp>
#include <ostrel/input/keys_page.hpp>

#include "tables.hpp"

#include "record_read.hpp"

#include <ostrel/assets/interface_tables.hpp>
#include <ostrel/primitives/try.hpp>

#include <algorithm>
#include <array>
#include <set>

namespace ostrel::input {

namespace {

constexpr std::uint32_t kEntrySignature = 0;

std::vector<program::Action> make_program_actions() {
  std::vector<program::Action> out;
  for (const auto& row : tables::program_actions()) {
    out.push_back(
        program::Action{row.id, row.name, row.action_class, toggle_type_from(row.toggle)});
  }
  return out;
}

}  // namespace

ToggleType toggle_type_from(std::uint32_t value) {
  switch (value) {
    case 1:
      return ToggleType::Momentary;
    case 2:
      return ToggleType::Toggle;
    case 4:
      return ToggleType::Repeat;
    case 5:
      return ToggleType::Continuous;
    default:
      return ToggleType::Pulse;
  }
}

InputResult<ActionMap> ActionMap::read(std::span<const std::uint8_t> bytes) {
  const auto record = OSTREL_TRY(detail::decode_whole<assets::ActionMap>(bytes));
  return from_record(record);
}

InputResult<ActionMap> ActionMap::from_record(const assets::ActionMap& record) {
  if (record.id.value != kRecordId) {
    return std::unexpected(InputError::mismatch("ActionMap DID", record.id.value, kRecordId));
  }
  ActionMap map;
  for (const auto& [input_map, actions] : record.input_maps) {
    ActionMapEntries entries{input_map, {}};
    entries.actions.reserve(actions.size());
    for (const auto& [action, value] : actions) {
      if (value.magic != kEntrySignature) {
        return std::unexpected(
            InputError::mismatch("action-map entry signature", value.magic, kEntrySignature));
      }
      if (value.unused_bool > 1) {
        return std::unexpected(InputError::malformed("action-map entry unused flag out of range"));
      }
      const ActionMapValue kept{value.binding.action_class, value.binding.action_name_strid,
                                value.binding.description_strid,
                                toggle_type_from(value.toggle_type)};
      map.values[{input_map, action}] = kept;
      entries.actions.push_back(ActionEntry{action, kept});
    }
    map.entries.push_back(std::move(entries));
  }
  // The hash table's key names the input map; its value repeats the map beside the list.
  for (const auto& [input_map, conflicts] : record.conflicting_maps) {
    map.conflicting_maps[input_map] = conflicts.second;
  }
  return map;
}

const ActionMapValue* ActionMap::value_of(InputMapId map, ActionId action) const {
  const auto found = values.find({map, action});
  return found == values.end() ? nullptr : &found->second;
}

const std::vector<InputMapId>* ActionMap::conflicts_of(InputMapId map) const {
  const auto found = conflicting_maps.find(map);
  return found == conflicting_maps.end() ? nullptr : &found->second;
}

bool ActionMap::is_user_bindable(InputMapId map, ActionId action) const {
  const ActionMapValue* value = value_of(map, action);
  return value != nullptr && value->action_class != 0 && value->action_name_strid != 0;
}

void ActionMap::add_ostrel_actions() {
  std::set<InputMapId> page_maps;
  for (const PageRow& row : keys_page_rows()) {
    if (row.input_map != input_map::kProgram) {
      page_maps.insert(row.input_map);
    }
  }
  const auto append_once = [](std::vector<InputMapId>& list, InputMapId id) {
    if (std::ranges::find(list, id) == list.end()) {
      list.push_back(id);
    }
  };
  for (InputMapId map : page_maps) {
    append_once(conflicting_maps[input_map::kProgram], map);
    append_once(conflicting_maps[map], input_map::kProgram);
  }
  auto entry = std::ranges::find(entries, input_map::kProgram, &ActionMapEntries::input_map);
  if (entry == entries.end()) {
    entries.push_back(ActionMapEntries{input_map::kProgram, {}});
    entry = entries.end() - 1;
  }
  for (const program::Action& action : program::actions()) {
    // The action's id stands for both of its string ids.
    const ActionMapValue value{action.action_class, action.id, action.id, action.toggle_type};
    values[{input_map::kProgram, action.id}] = value;
    std::erase_if(entry->actions, [&](const ActionEntry& e) { return e.action == action.id; });
    entry->actions.push_back(ActionEntry{action.id, value});
  }
}

std::span<const program::Action> program::actions() {
  static const std::vector<Action> kActions = make_program_actions();
  return kActions;
}

std::optional<std::string_view> program::name(ActionId action) {
  for (const Action& row : actions()) {
    if (row.id == action) {
      return row.name;
    }
  }
  return std::nullopt;
}

}  // namespace ostrel::input
