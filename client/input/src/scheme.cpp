#include <ostrel/input/keys_page.hpp>
#include <ostrel/input/scheme.hpp>

#include <algorithm>

namespace ostrel::input {

namespace {

// The first binding, over the input maps and their bindings in order, on a keyboard of the
// device list and without meta keys: the model of a plain key in this map's terms.
const Binding* template_binding(const MasterInputMap& map) {
  for (const InputMap& input_map : map.input_maps) {
    for (const Binding& binding : input_map.bindings) {
      if (map.device_of(binding.chord.control) == DeviceType::Keyboard &&
          binding.chord.meta_mode == 0) {
        return &binding;
      }
    }
  }
  return nullptr;
}

ControlChord from_template(const Binding& model, std::uint16_t code, std::uint32_t meta_mode) {
  return ControlChord{(ControlCode{code} << 16) | (model.chord.control & 0xFFFF), meta_mode,
                      model.chord.activation};
}

}  // namespace

void program::add_default_keys(MasterInputMap& map) {
  const Binding* found = template_binding(map);
  if (found == nullptr) {
    return;
  }
  // Copied: laying keys into the program's map may move the template's own map.
  const Binding model = *found;
  struct DefaultKey {
    std::uint16_t code;
    std::uint32_t meta_mode;
    ActionId action;
  };
  static constexpr DefaultKey kKeys[] = {
      {dik::kP, meta_flag(1) | meta_flag(2), action::kTogglePerformancePanel},
      {dik::kZ, meta_flag(3), action::kHideInterface},
      {dik::kF12, meta_flag(1), action::kToggleBugReport},
  };
  InputMap& own = map.create_input_map(input_map::kProgram);
  for (const DefaultKey& key : kKeys) {
    own.add_mapping(from_template(model, key.code, key.meta_mode), key.action);
  }
}

std::optional<ControlChord> scheme::keyboard_key(const MasterInputMap& map, std::uint16_t code,
                                                 std::uint32_t meta_mode) {
  const Binding* model = template_binding(map);
  if (model == nullptr) {
    return std::nullopt;
  }
  return from_template(*model, code, meta_mode);
}

MasterInputMap scheme::over_defaults(const MasterInputMap* saved,
                                     std::span<const MasterInputMap> defaults,
                                     const ActionMap* actions) {
  MasterInputMap out;
  if (saved != nullptr) {
    out.merge(*saved);
  }
  for (const MasterInputMap& original : defaults) {
    MasterInputMap copy = original;
    if (saved != nullptr && actions != nullptr) {
      for (InputMap& input_map : copy.input_maps) {
        const std::vector<InputMapId>* conflicts = actions->conflicts_of(input_map.id);
        if (conflicts == nullptr) {
          continue;
        }
        const auto taken = [&](const Binding& b) {
          return std::ranges::any_of(*conflicts, [&](InputMapId c) {
            if (c == input_map.id) {
              return false;
            }
            const InputMap* theirs = saved->section(c);
            return theirs != nullptr &&
                   std::ranges::any_of(theirs->bindings, [&](const Binding& s) {
                     return s.chord.control == b.chord.control &&
                            s.chord.meta_mode == b.chord.meta_mode &&
                            (s.chord.activation & b.chord.activation) != 0;
                   });
          });
        };
        std::vector<ControlChord> dropped;
        for (const Binding& b : input_map.bindings) {
          if (taken(b)) {
            dropped.push_back(b.chord);
          }
        }
        for (const ControlChord& chord : dropped) {
          input_map.unbind_by_key(chord);
        }
      }
    }
    out.merge(copy);
  }
  return out;
}

InputMapId scheme::home_map(const ActionMap& actions, std::span<const MasterInputMap> maps,
                            ActionId action) {
  for (const PageRow& row : keys_page_rows()) {
    if (row_action(row) == action) {
      return row.input_map;
    }
  }
  for (const MasterInputMap& map : maps) {
    for (const InputMap& input_map : map.input_maps) {
      if (std::ranges::any_of(input_map.bindings,
                              [&](const Binding& b) { return b.action == action; })) {
        return input_map.id;
      }
    }
  }
  if (!actions.entries.empty()) {
    if (action == action::kDoNothing) {
      return actions.entries.front().input_map;
    }
    for (const ActionMapEntries& entries : actions.entries) {
      if (actions.value_of(entries.input_map, action) != nullptr) {
        return entries.input_map;
      }
    }
  }
  return input_map::kProgram;
}

}  // namespace ostrel::input
