#include <ostrel/input/manager.hpp>

#include <algorithm>

namespace ostrel::input {

namespace {

// Down or Analog: the hit is not yet a key the settings can take.
constexpr std::uint32_t kStillHeld = activation::kDown | activation::kAnalog;

}  // namespace

std::vector<ControlChord> InputManager::find_keys_for_action(ActionId action,
                                                             InputMapId map) const {
  if (map == 0) {
    return {};
  }
  const InputMap* section = maps.master.section(map);
  return section == nullptr ? std::vector<ControlChord>{} : section->keys_for_action(action);
}

void InputManager::bind_action(const ControlChord& chord, ActionId action, InputMapId map) {
  maps.master.create_input_map(map).add_mapping(chord, action);
  bindings_changed();
}

bool InputManager::unbind_by_key(const ControlChord& chord, InputMapId map) {
  InputMap* section = maps.master.section(map);
  if (section == nullptr) {
    return false;
  }
  section->unbind_by_key(chord);
  bindings_changed();
  return true;
}

bool InputManager::unbind_all_by_action(ActionId action, InputMapId map) {
  InputMap* section = maps.master.section(map);
  if (section == nullptr) {
    return false;
  }
  std::erase_if(section->bindings, [&](const Binding& b) { return b.action == action; });
  bindings_changed();
  return true;
}

Capture InputManager::capture_key_hit(InputMapId map, ActionId action, const CapturedHit& hit,
                                      bool allow_conflicts) const {
  if ((hit.flags & kStillHeld) != 0) {
    return Capture{Capture::Kind::Pending, {}, {}};
  }
  if (const auto device = maps.master.device_of(hit.control)) {
    const std::uint16_t code = control::code(hit.control);
    if (*device == DeviceType::Mouse && (code == mouse::kX || code == mouse::kY ||
                                         (code == mouse::kButton0 && hit.meta_mode == 0))) {
      return Capture{Capture::Kind::MouseNotAllowed, {}, {}};
    }
    if (*device == DeviceType::Keyboard && code == dik::kEscape) {
      return Capture{Capture::Kind::Escape, {}, {}};
    }
  }
  const ControlChord chord{hit.control, hit.meta_mode, activation::kClick};
  if (map != 0 && std::ranges::count(find_keys_for_action(action, map), chord) != 0) {
    return Capture{Capture::Kind::AlreadyBound, {}, {}};
  }
  const std::vector<InputMapId>* conflicting = maps.action_map.conflicts_of(map);
  if (conflicting == nullptr) {
    return Capture{Capture::Kind::Free, chord, {}};
  }
  std::vector<Conflict> conflicts;
  for (InputMapId other : *conflicting) {
    if (other <= input_map::kIgnoreRemainingMaps) {
      continue;
    }
    const InputMap* section = maps.master.section(other);
    if (section == nullptr) {
      continue;
    }
    for (const Binding& b : section->bindings) {
      if (!clashes(b.chord, chord)) {
        continue;
      }
      const Conflict conflict{other, b.chord.control, b.chord.meta_mode, b.chord.activation,
                              b.action};
      if (std::ranges::find(conflicts, conflict) == conflicts.end()) {
        conflicts.push_back(conflict);
      }
    }
  }
  if (allow_conflicts || conflicts.empty()) {
    return Capture{Capture::Kind::Free, chord, std::move(conflicts)};
  }
  for (const Conflict& conflict : conflicts) {
    if (!maps.action_map.is_user_bindable(conflict.input_map, conflict.action)) {
      return Capture{Capture::Kind::Blocked, {}, std::move(conflicts)};
    }
  }
  return Capture{Capture::Kind::Conflicts, chord, std::move(conflicts)};
}

bool InputManager::set_binding(InputMapId map, ActionId action, std::optional<std::size_t> slot,
                               const ControlChord& chord) {
  if (chord.control == control::kUnset || chord.activation == 0) {
    return false;
  }
  bindings_changed();
  // A key taken for this action does not stay bound in a map that conflicts with this one.
  if (const std::vector<InputMapId>* conflicting = maps.action_map.conflicts_of(map)) {
    for (InputMapId other : *conflicting) {
      InputMap* section = other == 0 ? nullptr : maps.master.section(other);
      if (section == nullptr) {
        continue;
      }
      std::vector<ControlChord> taken;
      for (const Binding& b : section->bindings) {
        if (clashes(b.chord, chord)) {
          taken.push_back(b.chord);
        }
      }
      for (const ControlChord& c : taken) {
        section->unbind_by_key(c);
      }
    }
  }
  std::vector<ControlChord> keys = find_keys_for_action(action, map);
  if (slot && *slot < keys.size()) {
    const ControlChord old = keys[*slot];
    InputMap& section = maps.master.create_input_map(map);
    section.unbind_by_key(old);
    if (!clashes(chord, old)) {
      // The old key stays taken, so laying the defaults over this map does not bring its
      // default binding back.
      section.add_mapping(old, action::kDoNothing);
    }
    keys[*slot] = chord;
    std::erase_if(section.bindings, [&](const Binding& b) { return b.action == action; });
    for (const ControlChord& key : keys) {
      section.add_mapping(key, action);
    }
  } else {
    maps.master.create_input_map(map).add_mapping(chord, action);
  }
  return true;
}

}  // namespace ostrel::input
