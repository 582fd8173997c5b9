#pragma once

// The runtime's front end as the runtime sees it (`Shell`), and the few records the front end,
// the input layer and the runtime exchange: a key action, the packed input notices, the outcome
// of a shutdown step, and a journey request for automatic travel with the read-only view of
// travel's status. The desktop's client shell implements `Shell`; `HeadlessShell` has neither
// a front end nor an input layer.
//
// Where the shell needs the runtime it gets `ShellRuntime`, the narrow part of the runtime the
// shell uses, which the runtime implements.

#include <ostrel/client-contract/action_names.hpp>
#include <ostrel/client-model/character/combat_state.hpp>
#include <ostrel/client-platform/present.hpp>
#include <ostrel/client-platform/pump.hpp>
#include <ostrel/client-platform/window.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/position.hpp>
#include <ostrel/primitives/time.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::client_platform {

namespace shutdown {

// What a cleanup step did.
enum class Outcome : std::uint8_t {
  Ran = 0,
  // There was nothing to do, or the work did not succeed.
  Nothing = 1,
  // The step has no work in this client.
  NotInThisBuild = 2,
};

std::string_view name(Outcome outcome);
void write_form(std::string& out, Outcome outcome);

}  // namespace shutdown

// One input action for the runtime's action queue.
struct KeyAction {
  enum class Phase : std::uint8_t {
    // The key went down.
    Press = 0,
    // Held and repeating: neither a press nor a release.
    Repeat = 1,
    // The key came up.
    Release = 2,
  };

  client_contract::ActionId action = 0;
  // 1.0 for a key press.
  float value = 0.0F;
  // The repeats the input layer counted.
  std::uint32_t count = 0;
  Phase phase = Phase::Press;

  // A press with value 1.0 and a release with value 0, as scripts and the front end inject.
  static KeyAction press(client_contract::ActionId action) {
    return {action, 1.0F, 0, Phase::Press};
  }
  static KeyAction release(client_contract::ActionId action) {
    return {action, 0.0F, 0, Phase::Release};
  }

  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

void write_form(std::string& out, KeyAction::Phase phase);
void write_form(std::string& out, const KeyAction& action);

// A notice from the runtime to the input layer, packed in one 64-bit word: the tag in the low
// byte, an on flag in bit 8, and for a combat mode the mode in the upper 32 bits.
struct InputNotice {
  enum class Kind : std::uint8_t { CombatMode = 0, Targeting = 1, AlternateCamera = 2 };

  // The combat modes.
  static constexpr std::uint32_t kPeace = 1;
  static constexpr std::uint32_t kMelee = 2;
  static constexpr std::uint32_t kMissile = 4;
  static constexpr std::uint32_t kMagic = 8;

  std::uint64_t packed = 0;

  static InputNotice combat_mode(std::uint32_t mode);
  // The player is choosing a target.
  static InputNotice targeting(bool on);
  // The alternate camera key is down.
  static InputNotice alternate_camera(bool on);

  // Every tag from 2 up is the alternate camera.
  Kind kind() const;
  std::uint32_t mode() const { return static_cast<std::uint32_t>(packed >> 32); }
  bool on() const { return (packed & 0x100) != 0; }

  friend bool operator==(const InputNotice&, const InputNotice&) = default;
};

void write_form(std::string& out, InputNotice notice);

// Where a trip goes.
struct TravelTarget {
  struct Place {
    primitives::Position position;
    friend bool operator==(const Place&, const Place&) = default;
  };
  // Wherever the object is when the request is handled.
  struct Object {
    primitives::ObjectId object;
    friend bool operator==(const Object&, const Object&) = default;
  };
  // The cell's own standing point.
  struct Cell {
    primitives::CellId cell;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  std::variant<Place, Object, Cell> form;
  friend bool operator==(const TravelTarget&, const TravelTarget&) = default;
};

void write_form(std::string& out, const TravelTarget& target);

// What a trip may use besides walking.
struct TravelAllow {
  bool portals = false;
  bool spells = false;
  bool items = false;
  bool commands = false;
  friend bool operator==(const TravelAllow&, const TravelAllow&) = default;
};

void write_form(std::string& out, const TravelAllow& allow);

// A request to automatic travel; the requester chooses the ids.
struct TravelRequest {
  // Start a trip to the target; a running trip ends first, "replaced".
  struct Go {
    std::uint64_t id = 0;
    TravelTarget target;
    TravelAllow allow;
    friend bool operator==(const Go&, const Go&) = default;
  };
  // Plan a journey and report it, without travelling.
  struct Plan {
    std::uint64_t id = 0;
    TravelTarget target;
    TravelAllow allow;
    friend bool operator==(const Plan&, const Plan&) = default;
  };
  // Use each recall whose landing is not yet known, to learn it.
  struct LearnRecalls {
    std::uint64_t id = 0;
    friend bool operator==(const LearnRecalls&, const LearnRecalls&) = default;
  };
  // A walking route only.
  struct Route {
    std::uint64_t id = 0;
    TravelTarget target;
    friend bool operator==(const Route&, const Route&) = default;
  };
  // End the trip with that id, the reason being its failure reason.
  struct Cancel {
    std::uint64_t id = 0;
    std::string reason;
    friend bool operator==(const Cancel&, const Cancel&) = default;
  };

  std::variant<Go, Plan, LearnRecalls, Route, Cancel> form;

  std::uint64_t id() const;
  friend bool operator==(const TravelRequest&, const TravelRequest&) = default;
};

void write_form(std::string& out, const TravelRequest& request);

// The trip under way as travel's status shows it.
struct TripFacts {
  std::uint64_t id = 0;
  // The leg under way.
  std::size_t leg = 0;
  primitives::Position goal;
  // Where the leg under way is heading.
  std::optional<primitives::Position> target;
  friend bool operator==(const TripFacts&, const TripFacts&) = default;
};

// Travel's status of this frame, read-only.
class TravelStatusView {
 public:
  virtual ~TravelStatusView() = default;

  // None while no trip runs or its goal is not yet known.
  virtual std::optional<TripFacts> trip() const = 0;
  // The positions still to walk.
  virtual std::span<const primitives::Position> route() const = 0;
  // The travel events of this frame.
  virtual std::size_t event_count() const = 0;
};

// No trip and no events.
class NoTravelStatus final : public TravelStatusView {
 public:
  std::optional<TripFacts> trip() const override { return std::nullopt; }
  std::span<const primitives::Position> route() const override { return {}; }
  std::size_t event_count() const override { return 0; }
};

// What the shell uses of the runtime.
class ShellRuntime {
 public:
  virtual ~ShellRuntime() = default;

  // Applies a window event the shell routed, as the runtime does with the pumped ones.
  virtual void handle_window_event(const WindowEvent& event, std::uint32_t tick) = 0;
  // The pointer's position in client pixels.
  virtual void cursor_moved(double x, double y) = 0;
  // The runtime's window pump, through which the shell's device messages run.
  virtual Pump& window_pump() = 0;
};

// The runtime's front end, called by the frame in the order of its phases.
class Shell {
 public:
  virtual ~Shell() = default;

  // Routes the window's input to the input layer, plugin hotkeys and the UI.
  virtual void window_input(ShellRuntime& runtime, std::uint32_t tick) = 0;
  // The UI's frame.
  virtual void ui_frame(ShellRuntime& runtime, primitives::ServerTime now) = 0;
  // Takes the frame's scripted actions.
  virtual void drive_world_script(std::vector<client_contract::ActionId> scripted_actions) = 0;
  virtual void update_cursor() = 0;
  virtual void sync_clipboard() = 0;
  virtual void compose_ui() = 0;
  virtual PresentResult draw_ui(Presentation& presentation) = 0;
  virtual void start_input(ShellRuntime& runtime) = 0;
  // The session ended: the pointer hold goes and the per-session windows and views reset.
  virtual void session_ended(ShellRuntime& runtime) = 0;
  virtual shutdown::Outcome save_bindings() = 0;
  // Lets a captured pointer go.
  virtual void release_pointer() = 0;
  virtual void drop_front_end() = 0;
  virtual bool has_front_end() const = 0;
  virtual bool has_input_layer() const = 0;

  // The input layer's part; nothing happens without one.
  virtual void apply_input_notice(InputNotice notice) = 0;
  virtual void input_use_time(primitives::ServerTime now) = 0;
  // Appends the actions the input layer gathered to the runtime's queue.
  virtual void hand_on(std::vector<KeyAction>& queue) = 0;

  // The shell start's part. Each answers as a shell without a user interface unless the
  // shell has one.
  // Marks the user interface as started.
  virtual void set_ui_started() {}
  // The input layer is in a character session.
  virtual bool has_character_session() const { return false; }
  virtual void set_character_session_input_maps(bool /*in_world*/) {}
  // Builds the user interface over the runtime.
  virtual void bring_up_ui(ShellRuntime& /*runtime*/) {}

  // The game UI front end shows the model's power-bar notices (of key actions and of a
  // control transfer); a shell without one drops them.
  virtual void deliver_power_bar_notices(std::vector<client_model::PowerBarNotice> /*notices*/) {}
};

// No front end, no input layer, no bindings to save.
class HeadlessShell final : public Shell {
 public:
  void window_input(ShellRuntime&, std::uint32_t) override {}
  void ui_frame(ShellRuntime&, primitives::ServerTime) override {}
  void drive_world_script(std::vector<client_contract::ActionId>) override {}
  void update_cursor() override {}
  void sync_clipboard() override {}
  void compose_ui() override {}
  PresentResult draw_ui(Presentation&) override { return {}; }
  void start_input(ShellRuntime&) override {}
  void session_ended(ShellRuntime&) override {}
  shutdown::Outcome save_bindings() override { return shutdown::Outcome::Nothing; }
  void release_pointer() override {}
  void drop_front_end() override {}
  bool has_front_end() const override { return false; }
  bool has_input_layer() const override { return false; }
  void apply_input_notice(InputNotice) override {}
  void input_use_time(primitives::ServerTime) override {}
  void hand_on(std::vector<KeyAction>&) override {}
};

}  // namespace ostrel::client_platform
