#pragma once

// The input manager turns presses and releases of controls (keys, mouse buttons, the wheel)
// into the game's input actions. It owns the live key map and the action map, the input maps
// switched on with their priorities, the held and repeating actions, and the queue of input
// events the input shell hands to the runtime each frame. It has no window, clock or file of
// its own: window messages, times and texts are handed in. Main thread only.

#include <ostrel/input/action_map.hpp>
#include <ostrel/input/host_event.hpp>
#include <ostrel/input/key_map.hpp>

#include <ostrel/primitives/time.hpp>

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::input {

// One switched-on input map.
struct InputMapEntry {
  // 1 when only `action` of the map is meant.
  std::uint32_t single_action = 0;
  ActionId action = 0;
  InputMapId input_map = 0;
  std::int32_t priority = 0;
  // The owner that registered it.
  std::uint32_t handler = 0;
  friend bool operator==(const InputMapEntry&, const InputMapEntry&) = default;
};

// What the runtime receives.
struct InputEvent {
  ActionId action = 0;
  // 0 for repeat events.
  InputMapId input_map = 0;
  float value = 0;
  std::uint32_t new_repeats = 0;
  std::uint32_t total_repeats = 0;
  // The ToggleType's number; 3 for actions without a state.
  std::uint8_t toggle_type = 3;
  // 1 while the action is on, 0 when it ends.
  std::uint8_t active = 0;
  // Set while a key-down message was being handled.
  std::uint8_t key_press = 0;
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

void write_form(std::string& out, const InputEvent& event);

// A control held down, with what its press did.
struct RecentControlState {
  std::uint32_t meta_mode = 0;
  std::uint32_t flags = 0;
  ActionId action = 0;
  InputMapId input_map = 0;
  // 0x80 for a press.
  std::uint8_t raw = 0;
};

// The last press of a control, for double clicks and taps.
struct ButtonHistoryEntry {
  ControlCode control = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t time = 0;
};

// One event recorded while capture mode is on.
struct CapturedHit {
  ControlCode control = 0;
  std::uint32_t meta_mode = 0;
  std::uint32_t flags = 0;
  friend bool operator==(const CapturedHit&, const CapturedHit&) = default;
};

struct SingleKeyInfo {
  ControlCode control = 0;
  float value = 0;
};

// An action now active.
struct ActionState {
  std::vector<SingleKeyInfo> holders;
  std::optional<std::uint32_t> handler;
  // `now` when it began.
  primitives::ServerTime since;
  ActionId action = 0;
  std::uint32_t repeat_count = 0;
  ToggleType toggle_type = ToggleType::Pulse;

  // The holder value of greatest magnitude, 0 without holders.
  float strongest() const;
};

struct RepeatFire {
  ActionId action = 0;
  std::uint32_t new_repeats = 0;
  std::uint32_t total_repeats = 0;
  friend bool operator==(const RepeatFire&, const RepeatFire&) = default;
};

// The active actions, at most one state per action.
struct ActionStates {
  static constexpr double kRepeatDelay = 0.5;
  // One unit below the nearest double to 1/30, as the game repeats.
  static constexpr double kRepeatInterval = std::bit_cast<double>(0x3FA1111111111110ULL);

  std::vector<ActionState> states;

  // Replaces any state of the same action.
  void insert(ActionState state);
  std::optional<ActionState> remove(ActionId action);
  ActionState* find(ActionId action);
  // The repeats due at `now`.
  std::vector<RepeatFire> sweep(primitives::ServerTime now);
};

// The pointer as `use_time` reports it: kind 0 when it has not moved since the last report.
struct PointerReport {
  std::uint8_t kind = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PointerReport&, const PointerReport&) = default;
};

// The binding an event found.
struct FoundBinding {
  ActionId action = 0;
  InputMapId input_map = 0;
  ControlCode control = 0;
  std::uint32_t meta_mode = 0;
  std::uint32_t activation = 0;
  std::uint32_t handler = 0;
};

namespace fire {

// A key map's bindings by control, so that an event looks only at the bindings of its own
// control, in the order of their lists. It holds positions in the key map it was built from
// and is rebuilt whenever that map changes.
class BindingIndex {
 public:
  BindingIndex() = default;
  explicit BindingIndex(const MasterInputMap& master);

  // Whether the map has the input maps and binding lists this index was built from (the same
  // ids and lists, at the same places and of the same sizes). A map replaced or grown fails
  // the test; an edit in place of a binding's control does not.
  bool built_from(const MasterInputMap& master) const;

  // The bindings of one control, found once per event.
  struct ControlBindings {
    std::size_t first_run = 0;
    std::size_t end_run = 0;
  };
  std::optional<ControlBindings> control_bindings(ControlCode control) const;

  // The control's bindings in the input map `section` would find for the id: that map's
  // place in the key map's list and the places of the bindings in its list, in list order.
  struct InMap {
    std::size_t map_position = 0;
    std::span<const std::uint32_t> bindings;
  };
  std::optional<InMap> bindings_in(const ControlBindings& control, InputMapId id) const;

 private:
  struct Run {
    InputMapId id = 0;
    std::uint32_t map_position = 0;
    std::uint32_t first = 0;
    std::uint32_t end = 0;
  };
  struct Shape {
    InputMapId id = 0;
    const Binding* bindings = nullptr;
    std::size_t size = 0;
    friend bool operator==(const Shape&, const Shape&) = default;
  };

  // Every control that some binding has, in order, and where its runs begin; one more entry
  // than controls closes the last.
  std::vector<ControlCode> controls_;
  std::vector<std::uint32_t> control_runs_;
  // A control's bindings in one input map: a range of `places_`, by map id within a control.
  std::vector<Run> runs_;
  std::vector<std::uint32_t> places_;
  std::vector<Shape> shape_;
};

// The best binding of the switched-on maps (in their order) for the event.
std::optional<FoundBinding> walk_input_maps(std::span<const InputMapEntry> entries,
                                            const MasterInputMap& master, ControlCode control,
                                            std::uint32_t meta_mode, std::uint32_t flags,
                                            bool keyboard);
// The same walk through an index of the map.
std::optional<FoundBinding> walk_input_maps(std::span<const InputMapEntry> entries,
                                            const MasterInputMap& master, const BindingIndex& index,
                                            ControlCode control, std::uint32_t meta_mode,
                                            std::uint32_t flags, bool keyboard);

}  // namespace fire

// One binding a new key would clash with.
struct Conflict {
  InputMapId input_map = 0;
  ControlCode control = 0;
  std::uint32_t meta_mode = 0;
  std::uint32_t activation = 0;
  ActionId action = 0;
  friend bool operator==(const Conflict&, const Conflict&) = default;
};

// What a captured hit means for the binding being edited.
struct Capture {
  enum class Kind : std::uint8_t {
    Pending,          // a press or an analog movement: the key is taken on its release
    MouseNotAllowed,  // a mouse axis, or the left button without meta keys
    Escape,           // the keyboard's Escape: the edit is cancelled
    AlreadyBound,     // the action already has this key in this map
    Blocked,          // taken in a conflicting map by an action the player may not rebind
    Conflicts,        // taken only by actions the player may rebind
    Free,             // may be bound (conflicts listed only when they were allowed)
  };
  Kind kind = Kind::Pending;
  // (the hit's control, its meta mode, Click) for Conflicts and Free.
  ControlChord chord;
  std::vector<Conflict> conflicts;
  friend bool operator==(const Capture&, const Capture&) = default;
};

// The caller's test of whether a byte starts a two-byte character of its code page.
using LeadByteTest = std::function<bool(std::uint8_t)>;

class InputManager {
 public:
  static constexpr std::uint32_t kDoubleClickMs = 500;
  static constexpr std::uint32_t kTapMs = 250;
  static constexpr std::int32_t kDoubleClickDistance = 2;
  // Presses older than this are forgotten.
  static constexpr std::uint32_t kHistoryMs = 5000;

  struct KeyMaps {
    MasterInputMap master;
    ActionMap action_map;
    // The two default key maps kept by init_keymap.
    std::optional<std::pair<MasterInputMap, MasterInputMap>> defaults;
  };

  struct Presses {
    // One entry per control that is down.
    std::vector<std::pair<ControlCode, RecentControlState>> recent;
    std::vector<ButtonHistoryEntry> button_history;
    // The meta keys now held.
    std::uint32_t meta_mode = 0;
    // Left Shift bit 0, Right Shift bit 1: both are one control.
    std::uint8_t shift_keys = 0;
  };

  struct Pointer {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t reported_x = 0;
    std::int32_t reported_y = 0;
    // What bindings of PointerX and PointerY added up.
    std::int32_t accumulated_x = 0;
    std::int32_t accumulated_y = 0;
  };

  // Typed characters may be a password's: they are handed on and never logged.
  struct Outputs {
    std::vector<InputEvent> events;
    std::vector<char32_t> typed;
    std::vector<CapturedHit> captured;
  };

  struct Flags {
    // Set by the client shell while a text field has the focus.
    bool text_wanted = false;
    // Set while a key-down message is handled; copied into events.
    bool key_press = false;
    bool skip_next_character = false;
    bool focused = true;
    // Control and Alt must match a keyboard binding exactly (the in-game interface's map).
    bool exact_modifiers = false;
    // Events are recorded in `captured` and fire nothing.
    bool capture_mode = false;
  };

  // A character message that waits for its second half.
  struct PendingCharacter {
    std::optional<std::uint16_t> high_surrogate;
    std::optional<std::uint8_t> lead_byte;
  };

  KeyMaps maps;
  // Highest priority first.
  std::vector<InputMapEntry> registered;
  ActionStates states;
  Presses presses;
  Pointer pointer;
  Outputs out;
  Flags flags;
  PendingCharacter pending;
  // The game's time, set by use_time.
  primitives::ServerTime now;

  // A manager over the two records: the action map's and the game key map's bytes.
  static InputResult<InputManager> on_startup(std::span<const std::uint8_t> action_map_record,
                                              std::span<const std::uint8_t> key_map_record);
  // The player's saved text laid over the two default key-map records; the first failure
  // of a record leaves the manager as it was.
  InputResult<void> init_keymap(std::optional<std::string_view> saved_text,
                                std::span<const std::uint8_t> record_a,
                                std::span<const std::uint8_t> record_b);
  // A saved text that does not read counts as absent.
  static MasterInputMap load_over_defaults(std::optional<std::string_view> saved_text,
                                           std::span<const MasterInputMap> defaults,
                                           const ActionMap& actions);
  std::vector<ControlChord> default_keys_for_action(ActionId action, InputMapId map) const;

  void register_input_map(InputMapId map, std::int32_t priority, std::uint32_t handler);
  void unregister_input_map(InputMapId map, std::uint32_t handler);
  void unregister_callback(std::uint32_t handler);

  // A press (value 0x80) or release (0) of a control at `time` ms; whether it was taken.
  bool fire_input_event(ControlCode control, std::uint32_t kind, std::uint8_t value,
                        std::uint32_t time);
  void activate_action_key(ActionId action, InputMapId map, ControlCode control, ToggleType toggle,
                           std::optional<std::uint32_t> handler, float value);
  void deactivate_action_key(ActionId action, ControlCode control, InputMapId map);
  void release_pressed_keys();
  // The frame step: stores the game's time, reports the pointer and fires the due repeats.
  PointerReport use_time(primitives::ServerTime time);

  // Window messages; whether the message was taken.
  bool on_window_event(const Win32Message& message, const LeadByteTest& lead_byte);
  void generate_keyboard_event(std::uint64_t lparam, bool down, std::uint32_t time);
  // The next press of the button (0 left to 4 the second side button) cannot double-click.
  void forget_mouse_press(std::uint8_t button);

  // Binding edits and key capture.
  std::vector<ControlChord> find_keys_for_action(ActionId action, InputMapId map) const;
  void bind_action(const ControlChord& chord, ActionId action, InputMapId map);
  bool unbind_by_key(const ControlChord& chord, InputMapId map);
  bool unbind_all_by_action(ActionId action, InputMapId map);
  Capture capture_key_hit(InputMapId map, ActionId action, const CapturedHit& hit,
                          bool allow_conflicts) const;
  bool set_binding(InputMapId map, ActionId action, std::optional<std::size_t> slot,
                   const ControlChord& chord);

  // The device index of the key map's first keyboard and first mouse; none when absent.
  std::optional<std::uint8_t> keyboard_index() const;
  std::optional<std::uint8_t> mouse_index() const;

  std::vector<InputEvent> take_events() { return std::exchange(out.events, {}); }
  std::vector<char32_t> take_typed() { return std::exchange(out.typed, {}); }

  // Events find their bindings through an index of `maps.master`. The manager's own edits
  // keep it current, and so does replacing the map or changing the length of a binding list;
  // code that changes a binding's control in place calls this.
  void bindings_changed() { index_current_ = false; }

 private:
  const fire::BindingIndex& binding_index();

  RecentControlState* recent_of(ControlCode control);
  ButtonHistoryEntry* history_of(ControlCode control);
  void push_event(InputEvent event);
  void character(std::uint64_t wparam, const LeadByteTest& lead_byte);
  void mouse_button(std::uint16_t code, bool down, std::uint32_t time);
  void wheel(std::uint64_t wparam, std::uint32_t time);

  fire::BindingIndex index_;
  bool index_current_ = false;
};

}  // namespace ostrel::input
