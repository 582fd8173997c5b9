#include <ostrel/input/manager.hpp>
#include <ostrel/input/scheme.hpp>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::input {

namespace {

constexpr std::uint8_t kPressed = 0x80;
// Down, DblClickDown, NearbyDown and Analog: the kinds of a press or a movement.
constexpr std::uint32_t kPressKinds =
    activation::kDown | activation::kDblClickDown | activation::kNearbyDown | activation::kAnalog;
constexpr float kValueEpsilon = 1.1920929e-7F;

bool holds_while_down(ToggleType t) {
  return t == ToggleType::Momentary || t == ToggleType::Repeat || t == ToggleType::Continuous;
}

std::uint8_t type_number(ToggleType t) {
  return static_cast<std::uint8_t>(t);
}

std::int32_t distance(std::int32_t a, std::int32_t b) {
  return a > b ? a - b : b - a;
}

}  // namespace

void write_form(std::string& out, const InputEvent& event) {
  primitives::RecordForm(out, "InputEvent")
      .field("action", event.action)
      .field("input_map", event.input_map)
      .field("value", event.value)
      .field("new_repeats", event.new_repeats)
      .field("total_repeats", event.total_repeats)
      .field("toggle_type", event.toggle_type)
      .field("active", event.active)
      .field("key_press", event.key_press)
      .end();
}

float ActionState::strongest() const {
  float best = 0;
  for (const SingleKeyInfo& holder : holders) {
    if (std::fabs(holder.value) > std::fabs(best)) {
      best = holder.value;
    }
  }
  return best;
}

void ActionStates::insert(ActionState state) {
  std::erase_if(states, [&](const ActionState& s) { return s.action == state.action; });
  states.push_back(std::move(state));
}

std::optional<ActionState> ActionStates::remove(ActionId action) {
  const auto found = std::ranges::find(states, action, &ActionState::action);
  if (found == states.end()) {
    return std::nullopt;
  }
  ActionState state = std::move(*found);
  states.erase(found);
  return state;
}

ActionState* ActionStates::find(ActionId action) {
  const auto found = std::ranges::find(states, action, &ActionState::action);
  return found == states.end() ? nullptr : &*found;
}

std::vector<RepeatFire> ActionStates::sweep(primitives::ServerTime now) {
  std::vector<RepeatFire> fires;
  for (ActionState& state : states) {
    if (state.toggle_type == ToggleType::Repeat) {
      const double start = state.since.value + kRepeatDelay;
      if (now.value < start) {
        continue;
      }
      const double count = std::floor((now.value - start) / kRepeatInterval) + 1;
      const std::uint32_t due = count >= 0 && count <= std::numeric_limits<std::uint32_t>::max()
                                    ? static_cast<std::uint32_t>(count)
                                    : 0;
      if (due > state.repeat_count) {
        fires.push_back(RepeatFire{state.action, due - state.repeat_count, due});
        state.repeat_count = due;
      }
    } else if (state.toggle_type == ToggleType::Continuous) {
      ++state.repeat_count;
      fires.push_back(RepeatFire{state.action, 1, state.repeat_count});
    }
  }
  return fires;
}

namespace {

int popcount(std::uint32_t v) {
  return std::popcount(v);
}

}  // namespace

std::optional<FoundBinding> fire::walk_input_maps(std::span<const InputMapEntry> entries,
                                                  const MasterInputMap& master, ControlCode control,
                                                  std::uint32_t meta_mode, std::uint32_t flags,
                                                  bool keyboard) {
  return walk_input_maps(entries, master, BindingIndex(master), control, meta_mode, flags,
                         keyboard);
}

std::optional<FoundBinding> fire::walk_input_maps(std::span<const InputMapEntry> entries,
                                                  const MasterInputMap& master,
                                                  const BindingIndex& index, ControlCode control,
                                                  std::uint32_t meta_mode, std::uint32_t flags,
                                                  bool keyboard) {
  // A control no binding has finds nothing, whatever the maps.
  const std::optional<BindingIndex::ControlBindings> of_control = index.control_bindings(control);
  if (!of_control) {
    return std::nullopt;
  }
  std::optional<FoundBinding> best;
  for (const InputMapEntry& entry : entries) {
    if (entry.input_map == input_map::kEatKeyboardInput) {
      if (keyboard) {
        break;
      }
      continue;
    }
    if (entry.input_map == input_map::kIgnoreRemainingMaps) {
      break;
    }
    const std::optional<fire::BindingIndex::InMap> in_map =
        index.bindings_in(*of_control, entry.input_map);
    if (!in_map) {
      continue;
    }
    const InputMap& input_map = master.input_maps[in_map->map_position];
    // Only this control's bindings, in list order: every other one fails the first test.
    const Binding* map_best = nullptr;
    for (const std::uint32_t place : in_map->bindings) {
      const Binding& b = input_map.bindings[place];
      if (b.chord.control != control || (b.chord.meta_mode & ~meta_mode) != 0 ||
          (b.chord.activation & flags) == 0 ||
          (entry.single_action != 0 && b.action != entry.action)) {
        continue;
      }
      if (map_best == nullptr || b.chord.activation > map_best->chord.activation ||
          (b.chord.activation == map_best->chord.activation &&
           popcount(b.chord.meta_mode) > popcount(map_best->chord.meta_mode))) {
        map_best = &b;
      }
    }
    if (map_best == nullptr) {
      continue;
    }
    if (!best || map_best->chord.activation > best->activation ||
        (map_best->chord.activation == best->activation &&
         popcount(map_best->chord.meta_mode & meta_mode) > popcount(best->meta_mode & meta_mode))) {
      best = FoundBinding{
          map_best->action,           entry.input_map, control, map_best->chord.meta_mode,
          map_best->chord.activation, entry.handler};
    }
  }
  return best;
}

const fire::BindingIndex& InputManager::binding_index() {
  if (!index_current_ || !index_.built_from(maps.master)) {
    index_ = fire::BindingIndex(maps.master);
    index_current_ = true;
  }
  return index_;
}

InputResult<InputManager> InputManager::on_startup(std::span<const std::uint8_t> action_map_record,
                                                   std::span<const std::uint8_t> key_map_record) {
  InputManager manager;
  manager.maps.action_map = OSTREL_TRY(ActionMap::read(action_map_record));
  manager.maps.action_map.add_ostrel_actions();
  manager.maps.master = OSTREL_TRY(MasterInputMap::read(key_map_record));
  return manager;
}

InputResult<void> InputManager::init_keymap(std::optional<std::string_view> saved_text,
                                            std::span<const std::uint8_t> record_a,
                                            std::span<const std::uint8_t> record_b) {
  MasterInputMap a = OSTREL_TRY(MasterInputMap::read(record_a));
  MasterInputMap b = OSTREL_TRY(MasterInputMap::read(record_b));
  b.create_input_map(input_map::kProgram);
  program::add_default_keys(b);
  const std::array<MasterInputMap, 2> defaults{a, b};
  const MasterInputMap layered = load_over_defaults(saved_text, defaults, maps.action_map);
  maps.master.devices.clear();
  maps.master.meta_keys.clear();
  maps.master.meta_mask = 0;
  maps.master.input_maps.clear();
  maps.master.merge(layered);
  maps.defaults.emplace(std::move(a), std::move(b));
  bindings_changed();
  return {};
}

MasterInputMap InputManager::load_over_defaults(std::optional<std::string_view> saved_text,
                                                std::span<const MasterInputMap> defaults,
                                                const ActionMap& actions) {
  std::optional<MasterInputMap> saved;
  if (saved_text) {
    if (auto read = MasterInputMap::from_keymap_text(*saved_text)) {
      saved = std::move(*read);
    }
  }
  return scheme::over_defaults(saved ? &*saved : nullptr, defaults, &actions);
}

std::vector<ControlChord> InputManager::default_keys_for_action(ActionId action,
                                                                InputMapId map) const {
  if (map == 0 || !maps.defaults) {
    return {};
  }
  MasterInputMap merged = maps.defaults->first;
  merged.merge(maps.defaults->second);
  const InputMap* section = merged.section(map);
  return section == nullptr ? std::vector<ControlChord>{} : section->keys_for_action(action);
}

void InputManager::register_input_map(InputMapId map, std::int32_t priority,
                                      std::uint32_t handler) {
  const InputMapEntry entry{0, 0, map, priority, handler};
  if (std::ranges::find(registered, entry) != registered.end()) {
    return;
  }
  // Among equal priorities the newest comes first.
  const auto at = std::ranges::find_if(
      registered, [&](const InputMapEntry& e) { return e.priority <= priority; });
  registered.insert(at, entry);
}

void InputManager::unregister_input_map(InputMapId map, std::uint32_t handler) {
  std::erase_if(registered,
                [&](const InputMapEntry& e) { return e.input_map == map && e.handler == handler; });
}

void InputManager::unregister_callback(std::uint32_t handler) {
  std::erase_if(registered, [&](const InputMapEntry& e) { return e.handler == handler; });
  std::erase_if(states.states, [&](const ActionState& s) { return s.handler == handler; });
}

RecentControlState* InputManager::recent_of(ControlCode control) {
  for (auto& [c, state] : presses.recent) {
    if (c == control) {
      return &state;
    }
  }
  return nullptr;
}

ButtonHistoryEntry* InputManager::history_of(ControlCode control) {
  const auto found =
      std::ranges::find(presses.button_history, control, &ButtonHistoryEntry::control);
  return found == presses.button_history.end() ? nullptr : &*found;
}

void InputManager::push_event(InputEvent event) {
  event.key_press = flags.key_press ? 1 : 0;
  out.events.push_back(event);
}

bool InputManager::fire_input_event(ControlCode control, std::uint32_t /*kind*/, std::uint8_t value,
                                    std::uint32_t time) {
  const std::optional<RecentControlState> earlier = [&]() -> std::optional<RecentControlState> {
    if (const RecentControlState* r = recent_of(control)) {
      return *r;
    }
    return std::nullopt;
  }();
  const bool press = value == kPressed;
  const std::uint32_t meta_flag_of_control = maps.master.meta_flag_of(control);
  const auto drop_old_history = [&] {
    std::erase_if(presses.button_history,
                  [&](const ButtonHistoryEntry& e) { return time - e.time > kHistoryMs; });
  };

  std::uint32_t event_flags = 0;
  float event_value = 0;
  std::uint32_t event_meta = 0;
  if (press) {
    event_flags = activation::kFromDevice | activation::kDown;
    event_value = 1.0F;
    if (ButtonHistoryEntry* last = history_of(control);
        last != nullptr && time - last->time <= kDoubleClickMs) {
      const bool moved = distance(pointer.x, last->x) > kDoubleClickDistance ||
                         distance(pointer.y, last->y) > kDoubleClickDistance;
      event_flags |=
          moved ? activation::kDblClickDown : (activation::kDblClickDown | activation::kNearbyDown);
    }
    if (ButtonHistoryEntry* last = history_of(control)) {
      *last = ButtonHistoryEntry{control, pointer.x, pointer.y, time};
    } else {
      presses.button_history.push_back(ButtonHistoryEntry{control, pointer.x, pointer.y, time});
    }
    // Pressing a meta key does not modify itself.
    event_meta = presses.meta_mode;
    presses.meta_mode |= meta_flag_of_control;
    drop_old_history();
  } else {
    event_flags = activation::kFromDevice | activation::kUp;
    if (earlier && (earlier->flags & activation::kDblClickDown) != 0) {
      std::erase_if(presses.button_history,
                    [&](const ButtonHistoryEntry& e) { return e.control == control; });
      event_flags |= (earlier->flags & activation::kNearbyDown) != 0
                         ? (activation::kDblClickUp | activation::kNearbyUp)
                         : activation::kDblClickUp;
    }
    if (const ButtonHistoryEntry* last = history_of(control);
        last != nullptr && time - last->time <= kTapMs) {
      event_flags |= activation::kTap;
    }
    if (meta_flag_of_control != 0) {
      // The left and right keys of one meta key: the flag stays while the other is down.
      const bool other_holds = std::ranges::any_of(presses.recent, [&](const auto& entry) {
        return entry.first != control &&
               (maps.master.meta_flag_of(entry.first) & meta_flag_of_control) != 0;
      });
      if (!other_holds) {
        presses.meta_mode &= ~meta_flag_of_control;
      }
    }
    drop_old_history();
    std::erase_if(presses.recent, [&](const auto& entry) { return entry.first == control; });
    event_meta = earlier ? earlier->meta_mode : presses.meta_mode;
  }

  bool taken = false;
  std::optional<FoundBinding> found;
  if (flags.capture_mode) {
    out.captured.push_back(CapturedHit{control, event_meta, event_flags});
    taken = true;
  } else {
    const bool keyboard = maps.master.device_of(control) == DeviceType::Keyboard;
    found = fire::walk_input_maps(registered, maps.master, binding_index(), control, event_meta,
                                  event_flags, keyboard);
    if (flags.exact_modifiers && keyboard && found) {
      std::uint32_t mask = 0;
      for (const MetaKey& key : maps.master.meta_keys) {
        const std::uint16_t code = control::code(key.control);
        if (code == dik::kLeftControl || code == dik::kLeftAlt || code == dik::kRightControl ||
            code == dik::kRightAlt) {
          mask |= key.flag;
        }
      }
      if ((event_meta & mask) != (found->meta_mode & mask)) {
        found.reset();
      }
    }
    // A held action ends with the release of the control that started it, whatever the
    // release itself is bound to.
    if (!press && earlier && earlier->action != 0) {
      if (const ActionState* state = states.find(earlier->action);
          state != nullptr && holds_while_down(state->toggle_type)) {
        deactivate_action_key(earlier->action, control, earlier->input_map);
      }
    }
    if (found) {
      taken = true;
      const ActionId a = found->action;
      const InputMapId m = found->input_map;
      if (a == action::kPointerX) {
        pointer.accumulated_x += value;
      } else if (a == action::kPointerY) {
        pointer.accumulated_y += value;
      } else if (a != action::kInvalid && a != action::kDoNothing) {
        // A binding that answers only releases (Up, Tap, a double click's release) fires
        // with value 1 on the release.
        float v = event_value;
        if (v == 0 && (found->activation & kPressKinds) == 0) {
          v = 1.0F;
        }
        const ActionMapValue* entry = maps.action_map.value_of(m, a);
        const std::optional<ToggleType> t =
            entry != nullptr ? std::optional(entry->toggle_type) : std::nullopt;
        if (!t || *t == ToggleType::Pulse) {
          if (v != 0) {
            push_event(InputEvent{a, m, v, 0, 0, type_number(ToggleType::Pulse), 1, 0});
          }
        } else if (v == 0 && holds_while_down(*t)) {
          deactivate_action_key(a, control, m);
        } else if (v != 0 && (*t == ToggleType::Repeat || *t == ToggleType::Continuous)) {
          activate_action_key(a, m, control, *t, found->handler, v);
        } else if (v != 0 && *t == ToggleType::Momentary) {
          activate_action_key(a, m, control, *t, found->handler, v);
          if ((event_flags & kPressKinds) == 0) {
            deactivate_action_key(a, control, m);
          }
        } else if (v != 0 && *t == ToggleType::Toggle) {
          float toggled = 0;
          std::uint8_t active = 0;
          if (states.remove(a)) {
            toggled = 0;
          } else {
            states.insert(ActionState{{}, found->handler, now, a, 0, ToggleType::Toggle});
            toggled = 1.0F;
            active = 1;
          }
          push_event(InputEvent{a, m, toggled, 0, 0, type_number(ToggleType::Toggle), active, 0});
        }
      }
    }
  }

  if (press) {
    RecentControlState state{event_meta, event_flags, found ? found->action : 0,
                             found ? found->input_map : 0, value};
    if (RecentControlState* r = recent_of(control)) {
      *r = state;
    } else {
      presses.recent.emplace_back(control, state);
    }
  }
  return taken;
}

void InputManager::activate_action_key(ActionId action, InputMapId map, ControlCode control,
                                       ToggleType toggle, std::optional<std::uint32_t> handler,
                                       float value) {
  if (states.find(action) == nullptr) {
    states.insert(ActionState{{}, handler, now, action, 0, toggle});
  }
  ActionState* state = states.find(action);
  const auto holder = std::ranges::find(state->holders, control, &SingleKeyInfo::control);
  if (holder != state->holders.end()) {
    const float old = holder->value;
    holder->value = value;
    if (std::fabs(old - value) <= kValueEpsilon) {
      return;
    }
  } else {
    state->holders.push_back(SingleKeyInfo{control, value});
    if (state->holders.size() == 1 &&
        (action == action::kMovementForward || action == action::kMovementBackup ||
         action == action::kMovementStop)) {
      // Moving ends the run lock.
      if (const auto lock = states.remove(action::kMovementRunLock)) {
        push_event(InputEvent{action::kMovementRunLock, map, 0.0F, 0, 0,
                              type_number(lock->toggle_type), 0, 0});
      }
      state = states.find(action);
    }
  }
  push_event(InputEvent{action, map, state->strongest(), 0, 0, type_number(toggle), 1, 0});
}

void InputManager::deactivate_action_key(ActionId action, ControlCode control, InputMapId map) {
  ActionState* state = states.find(action);
  if (state == nullptr || state->holders.empty()) {
    return;
  }
  const auto holder = std::ranges::find(state->holders, control, &SingleKeyInfo::control);
  if (holder == state->holders.end()) {
    return;
  }
  state->holders.erase(holder);
  if (!state->holders.empty()) {
    push_event(
        InputEvent{action, map, state->strongest(), 0, 0, type_number(state->toggle_type), 1, 0});
    return;
  }
  const ToggleType type = state->toggle_type;
  states.remove(action);
  push_event(InputEvent{action, map, 0.0F, 0, 0, type_number(type), 0, 0});
}

void InputManager::release_pressed_keys() {
  const auto recent = std::exchange(presses.recent, {});
  presses.shift_keys = 0;
  for (const auto& [control, state] : recent) {
    presses.meta_mode &= ~maps.master.meta_flag_of(control);
    if (state.action != 0) {
      deactivate_action_key(state.action, control, state.input_map);
    }
  }
}

PointerReport InputManager::use_time(primitives::ServerTime time) {
  now = time;
  PointerReport report;
  if (pointer.x != pointer.reported_x || pointer.y != pointer.reported_y) {
    report = PointerReport{1, pointer.x, pointer.y};
    pointer.reported_x = pointer.x;
    pointer.reported_y = pointer.y;
  }
  for (const RepeatFire& fire : states.sweep(time)) {
    float value = 1.0F;
    ToggleType type = ToggleType::Repeat;
    if (const ActionState* state = states.find(fire.action)) {
      value = state->strongest();
      type = state->toggle_type;
    }
    push_event(InputEvent{fire.action, 0, value, fire.new_repeats, fire.total_repeats,
                          type_number(type), 1, 0});
  }
  return report;
}

namespace {

// The index of the key map's first device of the type; none past the 256 a control can name.
std::optional<std::uint8_t> first_device(const MasterInputMap& master, DeviceType type) {
  const auto& devices = master.devices;
  for (std::size_t i = 0; i < devices.size() && i < 256; ++i) {
    if (devices[i].type == type) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint8_t> InputManager::keyboard_index() const {
  return first_device(maps.master, DeviceType::Keyboard);
}

std::optional<std::uint8_t> InputManager::mouse_index() const {
  return first_device(maps.master, DeviceType::Mouse);
}

}  // namespace ostrel::input
