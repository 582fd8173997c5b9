#pragma once

// The App's hold on the parts of the client that the layers above it build: the object stream
// with the session's model, the world state, the presentation's world side, audio, the
// player's movement, teleports, travel, the interaction layer, dialogs, the HUD model and the
// diagnostics records. Each port carries only what bring-up, the frame and shutdown call of
// its part; the part's own component implements it, and until then the App holds the null
// form, which answers as a client with no world does: nothing queued, nothing sent, nothing
// drawn. The recording forms (recording_ports.hpp) let tests watch what the App asks.
//
// Main thread only, like the App.

#include <ostrel/assets/mappings.hpp>
#include <ostrel/assets/skill_table.hpp>
#include <ostrel/assets/spell_table.hpp>
#include <ostrel/assets/text_tables.hpp>
#include <ostrel/client-config/config.hpp>
#include <ostrel/client-config/render_prefs.hpp>
#include <ostrel/client-contract/fidelity.hpp>
#include <ostrel/client-contract/teleport_anim.hpp>
#include <ostrel/client-contract/ui_request.hpp>
#include <ostrel/client-model/character/combat_state.hpp>
#include <ostrel/client-model/character/spell_components.hpp>
#include <ostrel/client-model/objects/qualities.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-net/events.hpp>
#include <ostrel/client-net/position.hpp>
#include <ostrel/client-net/session.hpp>
#include <ostrel/client-platform/present.hpp>
#include <ostrel/client-platform/shell.hpp>
#include <ostrel/client-runtime/frame_diagnostics.hpp>
#include <ostrel/client-runtime/frame_events.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/object-identity/build.hpp>
#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/position.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/primitives/world_rules.hpp>
#include <ostrel/world-data/command_numbering.hpp>
#include <ostrel/world-data/error.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::client_runtime {

// Where the travel store files lie: a folder (none: the working folder) and the prefix of
// their names.
struct StoreFiles {
  std::optional<std::filesystem::path> folder;
  std::string prefix;
  friend bool operator==(const StoreFiles&, const StoreFiles&) = default;
};

void write_form(std::string& out, const StoreFiles& files);

// Where the player's character stands: its cell and its place in the cell's frame.
struct CharacterPlace {
  std::uint32_t cell = 0;
  std::array<float, 3> origin{};
  friend bool operator==(const CharacterPlace&, const CharacterPlace&) = default;
};

// Where the camera's viewer is: its landblock and its point in the landblock.
struct ViewerPlace {
  std::int32_t block_x = 0;
  std::int32_t block_y = 0;
  std::array<float, 3> local{};
  friend bool operator==(const ViewerPlace&, const ViewerPlace&) = default;
};

// What the selection of one delivered event reads: where the character stands (none without
// a world or a character) and how far around it objects are noticed.
struct SelectionGeometry {
  std::optional<CharacterPlace> place;
  float notice_radius = 25.0F;
  friend bool operator==(const SelectionGeometry&, const SelectionGeometry&) = default;
};

// 75 around a character in an outdoor cell (the cell index, the id's low 16 bits, below
// 0x100); 25 in an interior cell or without a character.
SelectionGeometry selection_geometry(std::optional<CharacterPlace> place);

// --- The UI phase: travel, the navigation proof and the UI's requests ---

// A callback handed through to the interaction layer with the requests it runs.
using UiRequestCallback = std::function<void(const client_contract::UiRequest&)>;

// What the world offers travel's planner: the obstacles around the character (none when not
// gathered), the portals near it and the hand-backs (the places travel may be sent back to).
struct NavWorldFacts {
  std::optional<std::vector<primitives::Position>> obstacles;
  std::vector<primitives::ObjectId> portals;
  std::vector<primitives::ObjectId> hand_backs;
  friend bool operator==(const NavWorldFacts&, const NavWorldFacts&) = default;
};

// What the navigation proof asks for: clearing the configured navigation timeout, a typed
// line to queue, or the end of its list.
namespace proof_command {
struct ClearTimeout {
  friend bool operator==(const ClearTimeout&, const ClearTimeout&) = default;
};
struct Line {
  std::string text;
  friend bool operator==(const Line&, const Line&) = default;
};
struct Stop {
  friend bool operator==(const Stop&, const Stop&) = default;
};
}  // namespace proof_command
using ProofCommand =
    std::variant<proof_command::ClearTimeout, proof_command::Line, proof_command::Stop>;

// One step of the navigation proof.
struct NavProofStep {
  double raw_now = 0.0;
  std::optional<std::string> world;
  NavWorldFacts facts;
  std::shared_ptr<const std::string> places;
};

// What travel's step asks the App to do.
namespace travel_command {
// Steer forward: pressed with 1.0, or released with 0.0.
struct Run {
  bool on = false;
  friend bool operator==(const Run&, const Run&) = default;
};
enum class TurnWay : std::uint8_t { Left, Right, None };
struct Turn {
  TurnWay way = TurnWay::None;
  friend bool operator==(const Turn&, const Turn&) = default;
};
struct FaceHeading {
  float heading = 0.0F;
  friend bool operator==(const FaceHeading&, const FaceHeading&) = default;
};
struct UseObject {
  primitives::ObjectId object;
  friend bool operator==(const UseObject&, const UseObject&) = default;
};
struct WieldItem {
  primitives::ObjectId item;
  friend bool operator==(const WieldItem&, const WieldItem&) = default;
};
struct ToggleCombatMode {
  friend bool operator==(const ToggleCombatMode&, const ToggleCombatMode&) = default;
};
struct CastSpell {
  std::uint32_t spell = 0;
  friend bool operator==(const CastSpell&, const CastSpell&) = default;
};
// A line said for someone else: the text, the one it is said for and the chat window.
struct SayOnBehalf {
  std::string text;
  primitives::ObjectId speaker;
  std::uint32_t window = 0;
  friend bool operator==(const SayOnBehalf&, const SayOnBehalf&) = default;
};
struct GiveItem {
  primitives::ObjectId item;
  primitives::ObjectId target;
  friend bool operator==(const GiveItem&, const GiveItem&) = default;
};
struct Ask {
  std::string question;
  friend bool operator==(const Ask&, const Ask&) = default;
};
}  // namespace travel_command
using TravelCommand =
    std::variant<travel_command::Run, travel_command::Turn, travel_command::FaceHeading,
                 travel_command::UseObject, travel_command::WieldItem,
                 travel_command::ToggleCombatMode, travel_command::CastSpell,
                 travel_command::SayOnBehalf, travel_command::GiveItem, travel_command::Ask>;

// Everything travel's full step is handed.
struct TravelStep {
  double now = 0.0;
  double raw_now = 0.0;
  std::shared_ptr<const assets::SpellTable> spell_table;
  primitives::EraFeatures features;
  std::optional<std::string> world;
  NavWorldFacts facts;
  std::optional<primitives::Position> position;
  bool portal_space_off = true;
  bool steering = false;
  bool prompt_answered = false;
  bool dead = false;
  std::optional<std::string> travel_answer;
};

// An object the object stream tells the interaction layer and the HUD about.
struct ObjectNotice {
  primitives::ObjectId object;
  std::uint32_t kind = 0;
  friend bool operator==(const ObjectNotice&, const ObjectNotice&) = default;
};

using NoticeSink = std::function<void(const ObjectNotice&)>;

// What the object stream applies one session event with.
struct DispatchContext {
  SelectionGeometry selection;
  double now = 0.0;
  // Called for each object notice the event gives: the interaction layer, then the HUD.
  NoticeSink on_notice;
};

// Key actions and steering: what the movement commands, the movement keys, the character and
// its camera exchange with the frame.

// The movement state the movement commands write as they handle actions, one byte each (the
// indices below).
using MovementInput = std::array<std::uint8_t, 9>;
namespace movement_input {
inline constexpr std::size_t kForward = 0;
inline constexpr std::size_t kBackward = 1;
inline constexpr std::size_t kStrafeLeft = 2;
inline constexpr std::size_t kStrafeRight = 3;
inline constexpr std::size_t kTurnLeft = 4;
inline constexpr std::size_t kTurnRight = 5;
inline constexpr std::size_t kHoldKeyChanged = 6;
inline constexpr std::size_t kJumpAsked = 7;
inline constexpr std::size_t kAutorun = 8;
}  // namespace movement_input

// One action handed to the movement commands: a motion command with its pressed flag, the hold
// key with its held flag, or something that is not a movement (the commands only say whether
// they swallow it).
struct MovementAction {
  enum class Kind : std::uint32_t { Motion = 0, HoldKey = 2, NotMovement = 5 };
  Kind kind = Kind::NotMovement;
  std::uint32_t motion = 0;
  // Pressed for a motion, held for the hold key.
  bool pressed = false;
  friend bool operator==(const MovementAction&, const MovementAction&) = default;
};

void write_form(std::string& out, const MovementAction& action);

// A one-off motion the movement keys queued, with whether a refusal is told to the player.
struct TransientMotion {
  std::uint32_t motion = 0;
  std::uint8_t report = 0;
  friend bool operator==(const TransientMotion&, const TransientMotion&) = default;
};

// The orbit camera's settings as the preferences keep them; scheme 2 is the orbit scheme off.
struct OrbitSettings {
  static constexpr std::uint8_t kSchemeOff = 2;
  std::array<float, 4> tuning{};
  std::array<float, 2> speeds{};
  bool recentre = false;
  std::uint8_t scheme = kSchemeOff;
  bool on() const { return scheme != kSchemeOff; }
  friend bool operator==(const OrbitSettings&, const OrbitSettings&) = default;
};

// The movement keys' flags the steering reads.
struct MovementKeyFlags {
  bool steer_block = false;
  bool mouse_steer = false;
  bool orbit_hold = false;
  friend bool operator==(const MovementKeyFlags&, const MovementKeyFlags&) = default;
};

// A released jump: its result code (0: it goes out), its power and its launch velocity.
struct JumpRelease {
  std::uint32_t result = 0;
  float power = 0.0F;
  std::array<float, 3> velocity{};
  friend bool operator==(const JumpRelease&, const JumpRelease&) = default;
};

// What a jump's qualities are worked out from: the player's qualities, the skill table and the
// quality filter when the HUD holds them, and the world's rules.
struct JumpQualitySources {
  const client_model::Qualities* player = nullptr;
  const assets::SkillTable* skills = nullptr;
  const assets::QualityFilter* filter = nullptr;
  const primitives::WorldRules* rules = nullptr;
};

class WorldStatePort;
class HudPort;

// A camera-turn request of the character: its kind (0 by camera motion, 1 to a heading, other
// kinds stop the drift) and its amount.
struct CameraTurnRequest {
  std::uint32_t kind = 0;
  float amount = 0.0F;
  friend bool operator==(const CameraTurnRequest&, const CameraTurnRequest&) = default;
};

// The object stream, which owns the session's game model, and the objects' physics.
class ObjectStreamPort {
 public:
  virtual ~ObjectStreamPort() = default;

  virtual client_model::World& world() = 0;
  virtual const client_model::World& world() const = 0;
  // The player dispatches waiting to be applied.
  virtual std::uint64_t pending_player_dispatches() const = 0;

  // Applies one session event; answers the objects it created, in creation order.
  virtual std::vector<client_net::CreatedObject> apply_event_with_dispatch(
      const client_net::SessionEvent& /*event*/, DispatchContext& /*context*/) {
    return {};
  }
  // Sends the requests the model recorded, through the session when there is one.
  virtual void drain_pending_requests(client_net::SessionCore* /*session*/) {}
  // The objects whose instances ended since the last call.
  virtual std::vector<primitives::ObjectId> retire_session_instances(
      client_net::SessionCore* /*session*/) {
    return {};
  }
  // What the model holds of an object it created.
  virtual client_net::CreatedObject presence(primitives::ObjectId object,
                                             std::uint16_t instance) const {
    return {object, instance, world().objects.weenie(object) != nullptr,
            world().objects.physics(object) != nullptr};
  }
  // The time the stream applies events at.
  virtual void set_clock(double /*now*/) {}
  // While set, received positions and creations apply to the player's own object too.
  virtual void set_player_control(bool /*on*/) {}
  // The position updates applied so far.
  virtual std::uint64_t received_positions() const { return 0; }
  virtual std::vector<ObjectNotice> take_notices() { return {}; }
  // The counts the object census reads, in the census's order: created, merged, recreated,
  // removed, moved, motions, parent events, out of a container.
  using Counters = std::array<std::uint64_t, 8>;
  virtual Counters counters() const { return {}; }
  // Applies one session event at the game time `now`.
  virtual void apply_event(const client_net::SessionEvent& /*event*/, double /*now*/) {}
  // Forgets everything of the session's world.
  virtual void end_session() {}
  // The store it reads, with the motion command numbering inferred from it.
  virtual void use_store(std::shared_ptr<const dat::RetailDatStore> /*store*/,
                         world_data::CommandNumbering /*numbering*/) {}
  // The objects of the cells around the character enter or leave its physics world.
  virtual void sync_physics_at(const dat::RetailDatStore& /*store*/, WorldStatePort& /*state*/,
                               double /*now*/) {}
  // The objects' physics releases its world.
  virtual void release_physics_world() {}

  // The UI phase: the UI requests the model kept for the runtime, taken.
  virtual std::vector<client_contract::UiRequest> take_kept_ui_requests() { return {}; }
  // --- The world phase ---
  // Where the object stands: its cell and its place in the cell's frame; none for an object
  // the stream does not hold or that has no placement.
  virtual std::optional<primitives::Position> placement(primitives::ObjectId /*object*/) const {
    return std::nullopt;
  }
  // Steps the objects' time at `now`, with the session when there is a link, handing each
  // object notice to the context's sink.
  virtual void use_time_with_dispatch(client_net::SessionCore* /*session*/, double /*now*/,
                                      DispatchContext& /*context*/) {}
  // The physics cells the scene's update answered.
  virtual void publish_physics_cells(std::vector<std::uint32_t> /*cells*/) {}
  // The world's queries waiting for a server, which a run without one answers itself.
  virtual std::vector<client_model::Request> pending_queries() const { return {}; }
};

// A real model, with the host's text encoding installed, to which nothing is applied but
// which object is the player's. It keeps only which objects the server created (and has not
// deleted since) and where their creation placed them, so that what waits in the session for
// an object is let through and the landscape loads at the player as in a client with a world.
class NullObjectStream final : public ObjectStreamPort {
 public:
  NullObjectStream();

  client_model::World& world() override { return world_; }
  const client_model::World& world() const override { return world_; }
  std::uint64_t pending_player_dispatches() const override { return 0; }

  std::vector<client_net::CreatedObject> apply_event_with_dispatch(
      const client_net::SessionEvent& event, DispatchContext& context) override;
  std::vector<primitives::ObjectId> retire_session_instances(
      client_net::SessionCore* session) override;
  client_net::CreatedObject presence(primitives::ObjectId object,
                                     std::uint16_t instance) const override;
  std::optional<primitives::Position> placement(primitives::ObjectId object) const override;

 private:
  client_model::World world_;
  std::map<primitives::ObjectId, std::uint16_t> objects_;
  // The placement a creation gave the object, kept while the object is.
  std::map<primitives::ObjectId, primitives::Position> placements_;
  std::vector<primitives::ObjectId> retired_;
};

// The world around the viewer, with the player's character inside it, and the environment
// override shared with the scene.
class WorldStatePort {
 public:
  virtual ~WorldStatePort() = default;

  // A world was entered, explored or loaded as a static scene.
  virtual bool has_world() const = 0;
  virtual bool has_character() const = 0;
  // Where the character stands; none without a world or a character.
  virtual std::optional<CharacterPlace> character_place() const { return std::nullopt; }
  // The portal next to the player, how far; none when there is none.
  virtual std::optional<float> portal_at() const { return std::nullopt; }
  // The landblock (x, y) the world's scene coordinates are measured from.
  virtual std::pair<std::int32_t, std::int32_t> origin_block() const { return {0, 0}; }
  // The character takes the player's server id.
  virtual void adopt_server_id(primitives::ObjectId /*id*/) {}

  // The UI phase, travel and log-off. Each answers as a world without a character.
  // The character's position.
  virtual std::optional<primitives::Position> character_position() const { return std::nullopt; }
  // The character is off the ground.
  virtual bool character_airborne() const { return false; }
  // What travel's planner is offered of the world around the character, with the academy
  // landblocks when known.
  virtual NavWorldFacts nav_facts(const std::optional<std::vector<std::uint16_t>>& /*academy*/,
                                  bool /*with_obstacles*/) const {
    return {};
  }
  // The doors answered as locked since the last call.
  virtual std::vector<primitives::ObjectId> take_locked_doors() { return {}; }
  // --- Key actions, steering and transient motions: the character, its jump, its camera ---
  virtual bool character_dead() const { return false; }
  // The player's keys take the character back from server-driven motion.
  virtual void take_control_from_server() {}
  virtual void flush_command_input(const MovementInput& /*input*/) {}
  // The character is moving to a place of its own accord.
  virtual bool is_moving_to() const { return false; }
  // Turns the character to a heading in degrees, [0, 360).
  virtual void face_heading(float /*heading*/) {}
  // Plays a motion; answers the result code (0: played).
  virtual std::uint32_t command_motion(std::uint32_t /*motion*/, bool /*report*/) { return 0; }
  // The jump's burden load and jump skill worked out again.
  virtual void refresh_jump_qualities(const JumpQualitySources& /*sources*/) {}
  // True when a jump started.
  virtual bool jump_commence(ObjectStreamPort& /*objects*/, double /*now*/,
                             client_net::SessionCore* /*link*/) {
    return false;
  }
  // The release of a charging jump; none when nothing was charging.
  virtual std::optional<JumpRelease> jump_release(ObjectStreamPort& /*objects*/, double /*now*/) {
    return std::nullopt;
  }
  // The camera control: one packed camera action (the code in the low byte, the flag in bit 8,
  // the value's f32 bits in the upper 32 bits) at now.
  virtual void camera_action(std::uint64_t /*packed*/, double /*now*/) {}
  // The camera's two orbit-scheme flags.
  virtual void set_orbit_scheme(bool /*on*/) {}
  virtual void set_camera_turns_with_player(bool /*on*/) {}
  virtual void apply_orbit_settings(const OrbitSettings& /*settings*/) {}
  virtual void set_orbit_stick(std::array<float, 2> /*amounts*/) {}
  // The pending turn amount (0 when none), leaving the pending turn marked but empty.
  virtual float take_pending_turn() { return 0.0F; }
  virtual void clear_pending_turn() {}
  // The orbit yaw in radians and the camera's heading offset in degrees.
  virtual float orbit_yaw() const { return 0.0F; }
  virtual void set_orbit_yaw(float /*yaw*/) {}
  virtual float heading_offset() const { return 0.0F; }
  virtual bool camera_follows() const { return false; }
  // Clears the camera's ease flags and its drift amount.
  virtual void clear_camera_ease() {}
  virtual void set_ease_behind() {}
  virtual void set_follow_motion(bool /*on*/) {}
  // --- The world phase ---
  // The character is teleported to the place and the world follows it at once.
  virtual void place_character(const CharacterPlace& /*place*/) {}
  // The world and its character are gone.
  virtual void leave_world() {}
  // The character's run rate from the player's description.
  virtual void refresh_run_rate(const HudPort& /*hud*/) {}
  // Explore mode's speed, and its hold over the ground.
  virtual void set_explore_speed(float /*speed*/) {}
  virtual void hold_over_ground() {}
  // The camera turns by the mouse's motion (with a character) or the free camera does.
  virtual void mouse_look(float /*dx*/, float /*dy*/, double /*now*/) {}
  // Takes the character's pending camera-turn request and applies it: a turn by camera motion
  // (kind 0), a turn to a heading (kind 1) or a stop of the drift (other kinds); answers the
  // request taken, none when none waited.
  virtual std::optional<CameraTurnRequest> apply_camera_turn_request() { return std::nullopt; }
  // Takes the character's pending motion flag.
  virtual bool take_pending_motion() { return false; }
  // Takes the world's ask for the reported motion to be made the body's again.
  virtual bool take_motion_rebaseline() { return false; }
  // The body's motion as the position reports send it; none without a body.
  virtual std::optional<client_net::BodyMotion> body_motion() const { return std::nullopt; }
  // --- What the slow-frame check reads ---
  // The camera's viewer position; none without one.
  virtual std::optional<ViewerPlace> viewer_place() const { return std::nullopt; }
};

// Holds no world until a character is placed; from then on a world with the character
// standing still where it was placed, on the ground, until the world is left.
class NullWorldState final : public WorldStatePort {
 public:
  bool has_world() const override { return place_.has_value(); }
  bool has_character() const override { return place_.has_value(); }
  std::optional<CharacterPlace> character_place() const override { return place_; }
  void place_character(const CharacterPlace& place) override { place_ = place; }
  void leave_world() override { place_.reset(); }
  std::optional<client_net::BodyMotion> body_motion() const override;

 private:
  std::optional<CharacterPlace> place_;
};

// The environment override that the player's environment options set, shared between the App
// and the drawn scene (one thread).
struct EnvironmentOverride {
  // The environment option in force (0 to 6, or 9999); none until one is applied.
  std::optional<std::uint32_t> option;

  // For an environment option (0 to 6 and 9999) sets the override and answers 0 (options 0
  // to 5 and 9999) or 1 (option 6); any other option changes nothing and answers 2.
  std::uint8_t apply_option(std::uint32_t option);
};

class MovementPort;

// What the target tracking of the camera is worked out from: the tracking option, the combat
// target and the selected object.
struct TargetTracking {
  bool tracking = false;
  std::optional<primitives::ObjectId> combat_target;
  std::optional<primitives::ObjectId> selected;
  friend bool operator==(const TargetTracking&, const TargetTracking&) = default;
};

// What the control transfer did: control passed (with the source the transfer names and the
// power bar's notices for the front end) and a motion finished.
struct ControlTransfer {
  bool passed = false;
  bool finished = false;
  std::vector<client_model::PowerBarNotice> power_bar_notices;
  std::uint8_t source = 0;
  friend bool operator==(const ControlTransfer&, const ControlTransfer&) = default;
};

// The viewer's cell, its interior batches, and whether it is inside.
struct ViewerCell {
  std::uint32_t cell = 0;
  std::uint64_t interior_batches = 0;
  bool indoors = false;
  friend bool operator==(const ViewerCell&, const ViewerCell&) = default;
};

// The drawn scene, as the runtime changes it.
class SceneMutPort {
 public:
  virtual ~SceneMutPort() = default;

  virtual void set_environment_override_state(std::shared_ptr<EnvironmentOverride> state) = 0;
  // Releases a held landscape so that it loads again.
  virtual void release_held_landscape() {}

  // The barber window's live preview on the player.
  virtual void replace_player_particle_script(primitives::DataId /*id*/) {}
  virtual void replace_player_motion_table(primitives::DataId /*id*/) {}
  // --- Mouse look ---
  // The scene's world has a character whose camera control turns it with the mouse.
  virtual bool mouse_turns_character() const { return false; }
  // The character's pending camera-turn request becomes this one, its pending motion flag set.
  virtual void request_camera_turn(const CameraTurnRequest& /*request*/) {}
  // --- The world phase ---
  // Marks the world's three refresh flags.
  virtual void mark_refresh() {}
  // Steps the scene with the camera keys and the movement input; answers the physics cells
  // the objects' physics is to hold.
  virtual std::vector<std::uint32_t> update(const std::array<bool, 11>& /*camera_keys*/,
                                            const std::array<std::uint8_t, 9>& /*movement*/,
                                            double /*now*/, double /*dt*/) {
    return {};
  }
  virtual void update_viewer(const std::array<bool, 11>& /*camera_keys*/, double /*now*/,
                             double /*dt*/) {}
  virtual void update_target_tracking(const TargetTracking& /*tracking*/) {}
  virtual void set_always_daylight(bool /*on*/) {}
  virtual void set_weather_enabled(bool /*on*/) {}
  virtual void set_world_fog(bool /*on*/) {}
  // The command interpreter's control transfer with the movement commands and the combat
  // state.
  virtual ControlTransfer control_transfer(MovementPort& /*movement*/,
                                           const client_model::CombatState& /*combat*/) {
    return {};
  }
  // The cell the viewer stands in; none before the scene has a viewer cell.
  virtual std::optional<ViewerCell> viewer_cell() const { return std::nullopt; }
  // The landblock (x, y as the high byte and low byte) the viewer stands in, and whether
  // blocks are still pending around it.
  virtual std::optional<std::uint16_t> viewer_landblock() const { return std::nullopt; }
  virtual bool blocks_pending() const { return false; }
};

// What the presentation does over the runtime's world state.
class WorldPresentationPort {
 public:
  virtual ~WorldPresentationPort() = default;

  virtual void use_saved_render_preferences(
      const client_config::RenderPreferences& preferences) = 0;
  // Builds the world state around the scene's landblock into `state`.
  virtual std::expected<void, world_data::WorldError> load_world(
      const dat::RetailDatStore& store, const client_config::SceneConfig& scene,
      WorldStatePort& state) = 0;
  // The scene drawn over the world state, or none.
  virtual SceneMutPort* scene_mut(WorldStatePort& state) = 0;
  // The drawn scene read over the world state, or none.
  virtual const client_platform::Scene* scene(const WorldStatePort& /*state*/) const {
    return nullptr;
  }
  // Frees the world's resources; the world state then holds no world. How many texture slots
  // were released.
  virtual std::uint32_t release_world(WorldStatePort& /*state*/) { return 0; }
  // Mirrors the object stream's objects into the drawn world.
  virtual std::expected<void, world_data::WorldError> sync_objects(
      const std::shared_ptr<const dat::RetailDatStore>& /*store*/, ObjectStreamPort& /*objects*/,
      WorldStatePort& /*state*/) {
    return {};
  }

  // --- The world phase ---
  // A teleport's destination is still loading.
  virtual bool loading_destination() const { return false; }
  // Applies the render preferences to the drawn world.
  virtual std::expected<void, world_data::WorldError> update_render_preferences(
      const dat::RetailDatStore& /*store*/, WorldStatePort& /*state*/) {
    return {};
  }
  // Streams the landblocks around the viewer.
  virtual std::expected<void, world_data::WorldError> stream_world(
      const dat::RetailDatStore& /*store*/, WorldStatePort& /*state*/) {
    return {};
  }
  // The finished object identity index is offered; a presentation that has no use for it
  // releases it at once.
  virtual void offer_object_identity(object_identity::SharedIndex /*index*/) {}
};

// A presentation that draws nothing: it builds no world and has no scene.
class NullWorldPresentation final : public WorldPresentationPort {
 public:
  void use_saved_render_preferences(const client_config::RenderPreferences&) override {}
  std::expected<void, world_data::WorldError> load_world(const dat::RetailDatStore&,
                                                         const client_config::SceneConfig&,
                                                         WorldStatePort&) override {
    return {};
  }
  SceneMutPort* scene_mut(WorldStatePort&) override { return nullptr; }
  // The world state is left with no world.
  std::uint32_t release_world(WorldStatePort& state) override {
    state.leave_world();
    return 0;
  }
};

// The sound service; the App holds none until the shell starts it. The answers given here
// are a silent audio's, without an output device.
class AudioPort {
 public:
  virtual ~AudioPort() = default;

  virtual void set_focus(bool focused) = 0;
  // The output device's sample rate; none without an output.
  virtual std::optional<std::uint32_t> sample_rate() const { return std::nullopt; }
  // The seed the audio drew for itself.
  virtual std::uint32_t own_seed() const = 0;
  // Loads the sound table; false when it cannot.
  virtual bool load_sound_table(const dat::RetailDatStore& /*store*/, primitives::DataId /*id*/) {
    return false;
  }
  virtual void release_table_waves(primitives::DataId /*id*/) {}
  virtual void create_table_waves(const dat::RetailDatStore& /*store*/, primitives::DataId /*id*/) {
  }
  // The world's sounds stop.
  virtual void end_world() {}
  virtual void play_ui_sound(primitives::DataId /*table*/, std::uint32_t /*sound*/) {}

  // The UI's requests: the chat alert, and the preference requests it applies; answers the
  // ones it did not apply.
  virtual void play_alert() {}
  virtual std::vector<client_contract::UiRequest> apply_preference_requests(
      std::vector<client_contract::UiRequest> requests) {
    return requests;
  }
  // --- The world phase ---
  // The world's sounds at `now`, over the drawn scene (none without one) and the world.
  virtual void world_use_time(SceneMutPort* /*scene*/, WorldStatePort& /*state*/,
                              const dat::RetailDatStore& /*store*/, double /*now*/) {}
};

// What the shell start makes the audio with.
struct AudioStart {
  // The preferences file the audio reads its own preferences from.
  std::filesystem::path preferences;
  std::uint32_t seed = 1;
  bool sound = false;
};

class NullAudio final : public AudioPort {
 public:
  explicit NullAudio(const AudioStart& start = {}) : seed_(start.seed) {}
  void set_focus(bool) override {}
  std::uint32_t own_seed() const override { return seed_; }

 private:
  std::uint32_t seed_ = 1;
};

// The movement commands, the held movement keys and the action queue.
class MovementPort {
 public:
  virtual ~MovementPort() = default;

  // Drops the movement commands that came from the keyboard.
  virtual void lose_keyboard_focus() = 0;
  // Held steering takes effect again once the focus returns.
  virtual void steer_held_again() = 0;

  // 2 while the server steers the player; the object stream applies positions to the player
  // only while it is not 2.
  virtual std::uint32_t control_state() const { return 0; }
  virtual void clear_all_commands() {}
  // The hold key: the character's default, the one in force, and whether it goes out.
  virtual void set_default_hold_key(bool /*run*/) {}
  virtual void clear_current_hold_key() {}
  virtual bool current_hold_key() const { return false; }
  virtual void mark_hold_key_for_sending() {}

  // The UI phase, travel and log-off.
  // The action queue starts its frame.
  virtual void begin_frame() {}
  // Movement keys were pressed since the last hook step.
  virtual bool player_movement() const { return false; }
  // A movement key press waits in the queue.
  virtual bool movement_press_queued() const { return false; }
  // The input layer hands its actions on to the end of the action queue's current list.
  virtual void hand_on(std::vector<client_platform::KeyAction> /*actions*/) {}
  // Steers with an action, pressed or released, with its value.
  virtual void steer(client_contract::ActionId /*action*/, bool /*pressed*/, float /*value*/) {}
  // Stops the keyboard movement; whether that changed the movement.
  virtual bool disable() { return false; }
  // --- Key actions and steering ---
  // The movement commands.
  virtual void set_dead(bool /*dead*/) {}
  virtual bool enabled() const { return true; }
  // Whether the commands consumed the action; writes the movement input.
  virtual bool on_action(const MovementAction& /*action*/, MovementInput& /*input*/) {
    return false;
  }
  // Takes and clears the control-taken-back flag.
  virtual bool take_control_taken_back() { return false; }
  // Takes the message texts the commands produced ("AutoRun OFF").
  virtual std::vector<std::string> take_messages() { return {}; }
  // Takes the whole transient-motion queue and counts the motions taken.
  virtual std::vector<TransientMotion> take_transient_motions() { return {}; }
  // Takes and clears the new-forward-movement flag.
  virtual bool take_new_forward_movement() { return false; }
  // The emote table: the motion command of an emote action.
  virtual std::optional<std::uint32_t> emote_command(client_contract::ActionId /*action*/) const {
    return std::nullopt;
  }
  // The action queue: its steered and current lists taken whole, and actions put back at the
  // front of the current list.
  virtual std::vector<client_platform::KeyAction> take_steered() { return {}; }
  virtual std::vector<client_platform::KeyAction> take_current() { return {}; }
  virtual void put_back(std::vector<client_platform::KeyAction> /*actions*/) {}
  // The orbit scheme's movement keys: the actions it wants while casting and for a key.
  virtual std::vector<client_platform::KeyAction> set_casting(bool /*casting*/,
                                                              const OrbitSettings& /*settings*/) {
    return {};
  }
  virtual std::vector<client_platform::KeyAction> convert(const client_platform::KeyAction& action,
                                                          const OrbitSettings& /*settings*/) {
    return {action};
  }
  // The keys turn the character by the mouse (where `cast_mouse` applies mouse turning).
  virtual bool turning_by_mouse() const { return false; }
  // Turn-key presses and releases from a mouse turn over dt seconds.
  virtual std::vector<client_platform::KeyAction> cast_mouse(float /*amount*/, double /*dt*/) {
    return {};
  }
  virtual MovementKeyFlags key_flags() const { return {}; }
  virtual bool was_moving_to() const { return false; }
  virtual void set_was_moving_to(bool /*moving*/) {}
  // The heading the character should face, for the camera's heading; none: it need not.
  virtual std::optional<float> facing(const OrbitSettings& /*settings*/, float /*heading*/) const {
    return std::nullopt;
  }
  virtual bool camera_turns_with_player() const { return false; }
  // --- The world phase ---
  // The movement commands want the player's position reported.
  virtual bool report_flag() const { return false; }
};

// Holds no commands; the player's position is reported, as the served game's client does
// while the player stands still.
class NullMovement final : public MovementPort {
 public:
  void lose_keyboard_focus() override {}
  void steer_held_again() override {}
  bool report_flag() const override { return true; }
};

// The teleport state and explore mode.
class TeleportPort {
 public:
  virtual ~TeleportPort() = default;

  virtual void apply_events(std::span<const client_net::SessionEvent> /*events*/) {}
  // The player's object id once the state learnt it; reset with the state.
  virtual std::optional<primitives::ObjectId> player_id() const { return std::nullopt; }
  // The portal-space animation.
  virtual const client_contract::TeleportAnim& anim() const { return anim_; }
  // Set by a player-teleport message until the player is seen arriving.
  virtual void clear_arrival() {}
  virtual void set_portal_distance(std::optional<float> /*distance*/) {}
  // The player-teleport step of a delivered event.
  virtual void player_teleport_use_time(double /*now*/) {}
  // --- The world phase ---
  // The destination marker is set while the first two of the three arrival flags are clear.
  virtual bool awaiting_arrival() const { return false; }
  // Sets the second and the third arrival flag (the third: the one-shot arrival signal).
  virtual void mark_arrived() {}
  // Explore mode's speed; none outside explore mode.
  virtual std::optional<float> explore_speed() const { return std::nullopt; }

  // The UI phase and log-off.
  // Clears the flags the teleport steps raise for the front end each frame.
  virtual void clear_frame_flags() {}
  virtual bool in_portal_space() const { return false; }
  // The log-off is asked for: the fade starts once the deadline (frame clock) has passed.
  virtual void request_log_off(double /*deadline*/) {}

  // --- Explore mode, as the slow-frame check reads it ---
  // Shows the text as copied, at the game time `now`.
  virtual void note_copied(std::string_view /*text*/, double /*now*/) {}

 private:
  client_contract::TeleportAnim anim_;
};

class NullTeleport final : public TeleportPort {};

// Automatic travel with its status and store files, and the navigation proof.
class TravelPort {
 public:
  virtual ~TravelPort() = default;

  virtual const StoreFiles& store_files() const = 0;
  // The portals the world publishes, as a text; travel without a planner ignores them.
  virtual void set_published(std::string /*portals*/) {}
  virtual void forget_published() {}
  // Ends travel's session; its status is made empty.
  virtual void end_session() {}

  // The UI phase's travel step and the UI's trips. Each answers as travel without a trip.
  virtual bool has_journey() const { return false; }
  virtual bool has_waiting_requests() const { return false; }
  virtual bool planner_answer_waiting() const { return false; }
  virtual bool wants_position() const { return false; }
  virtual void note_world(std::string /*world*/) {}
  virtual void idle(std::optional<primitives::Position> /*position*/) {}
  // Its status is replaced by the idle one, or by its view of this frame.
  virtual void show_idle_status() {}
  virtual void show_view_status() {}
  virtual void set_obstacles(std::vector<primitives::Position> /*obstacles*/,
                             std::optional<primitives::Position> /*position*/) {}
  virtual void door_answered_locked(primitives::ObjectId /*door*/) {}
  // The academy landblocks the store names; none when they cannot be read.
  virtual std::optional<std::vector<std::uint16_t>> academy_blocks(
      const dat::RetailDatStore& /*store*/) const {
    return std::nullopt;
  }
  virtual std::vector<TravelCommand> use_time(TravelStep /*step*/) { return {}; }
  // The trip under way.
  virtual std::optional<client_platform::TripFacts> trip() const { return std::nullopt; }
  virtual void request(client_platform::TravelRequest /*request*/) {}
  // Publishes the world's navigation text: none, or why it was refused.
  virtual std::optional<std::string> publish_navigation(std::string text) {
    set_published(std::move(text));
    return std::nullopt;
  }
  // The navigation proof.
  virtual bool proof_running() const { return false; }
  virtual void start_proof(const client_config::ProofSpec& /*spec*/,
                           std::shared_ptr<const std::string> /*places*/) {}
  virtual std::vector<ProofCommand> proof_use_time(NavProofStep /*step*/) { return {}; }
};

class NullTravel final : public TravelPort {
 public:
  explicit NullTravel(StoreFiles files) : files_(std::move(files)) {}
  const StoreFiles& store_files() const override { return files_; }

 private:
  StoreFiles files_;
};

// What the interaction layer holds for the App to fill: the chat pose table read from the
// data files, and the preference changes the frame's interaction step passes on to the front
// end.
struct InteractionTables {
  std::shared_ptr<const assets::ChatPoseTable> chat_pose_table;
  client_contract::PresetValues preference_changes;
};

// The interaction layer.
class InteractionPort {
 public:
  virtual ~InteractionPort() = default;

  // Serves the kept appraisals; with `final` they are written out.
  virtual void service_kept_appraisals(bool final) = 0;
  virtual InteractionTables& tables() = 0;

  // The per-frame systems, which send the model's recorded requests the first time.
  virtual void registered_systems_use_time(client_net::SessionCore* /*session*/, double /*now*/) {}
  // The player is choosing a target.
  virtual bool target_mode() const { return false; }
  virtual void prepare_ui_dispatch(bool /*has_character*/, client_platform::Size /*size*/) {}
  virtual void dispatch_object_notice(const ObjectNotice& /*notice*/) {}
  virtual void apply_object_notices(std::vector<ObjectNotice> /*notices*/) {}
  // The events of one delivery at the frame's boundary, with the notices they give.
  virtual void apply_events_at_boundary(std::span<const client_net::SessionEvent> /*events*/,
                                        const SelectionGeometry& /*selection*/,
                                        const NoticeSink& /*on_notice*/) {}
  virtual void dispatch_ui_selection_notices(bool /*has_character*/, double /*now*/) {}
  virtual void on_end_character_session() {}
  virtual void startup_quentar_chat_commands() {}
  virtual void set_extensions(std::vector<std::string> /*names*/) {}
  // The part of the window the game world is drawn in; none: the whole window.
  virtual std::optional<client_platform::ViewportRect> game_viewport() const {
    return std::nullopt;
  }

  // The UI phase and the request runner. Each answers as a layer with nothing queued.
  virtual void set_era_features(const primitives::EraFeatures& /*features*/, bool /*hud_flag*/) {}
  // The quit flag its step raised, taken.
  virtual bool take_quit_flag() { return false; }
  virtual void update_chat_target(std::optional<primitives::ObjectId> /*target*/, double /*now*/) {}
  // Offers the model's talk-focus notices to the front end, with whether the character is
  // off the ground.
  virtual void offer_talk_focus_notices(std::vector<client_model::TalkFocusNotice> /*notices*/,
                                        bool /*airborne*/) {}
  // Its five notice lists for the front end, taken.
  virtual std::array<std::vector<std::string>, 5> take_notice_lists() { return {}; }
  virtual void clear_ui_counter() {}
  virtual void note_chat_entry_in_use(bool /*in_use*/) {}
  // Without a UI: the queued chat-link notices of kind 4 are marked done.
  virtual void finish_chat_link_notices() {}
  virtual bool travel_prompt_answered() const { return false; }
  virtual std::optional<std::string> take_travel_answer() { return std::nullopt; }
  virtual void ask_travel(std::string /*question*/) {}
  // Its copies of the character's position, the HUD's selection and coordinate record.
  virtual void set_character_position(std::optional<primitives::Position> /*position*/) {}
  virtual void set_selection(std::vector<primitives::ObjectId> /*selection*/) {}
  virtual void set_coordinates(std::optional<primitives::Position> /*coordinates*/) {}
  virtual void queue(std::vector<client_contract::UiRequest> /*requests*/) {}
  // Runs what is queued; answers the preference requests they gave.
  virtual std::vector<client_contract::UiRequest> run_ui_requests_with_chat_focus(
      client_model::World& /*world*/, bool /*chat_focus*/, const UiRequestCallback& /*callback*/,
      double /*now*/) {
    return {};
  }
  // --- Key actions ---
  // Takes the motion commands the layer queued.
  virtual std::vector<std::uint32_t> take_queued_motions() { return {}; }
  // Ends a charging jump (hiding the power bar); false when none was charging.
  virtual bool try_finish_jump_from_escape(ObjectStreamPort& /*objects*/,
                                           WorldStatePort* /*character*/, double /*now*/) {
    return false;
  }
  // --- The world phase ---
  // The time the interaction layer works at.
  virtual void record_now(double /*now*/) {}
  // The drawing-time step, the second flush of the model's recorded requests.
  virtual void drawing_use_time(client_net::SessionCore* /*session*/, double /*now*/) {}
  // The world's pending chat-link pick is dropped.
  virtual void drop_chat_link_pick() {}
};

class NullInteraction final : public InteractionPort {
 public:
  void service_kept_appraisals(bool) override {}
  InteractionTables& tables() override { return tables_; }

 private:
  InteractionTables tables_;
};

// The dialog service. Bring-up, the frame and shutdown only make and release it.
class DialogPort {
 public:
  virtual ~DialogPort() = default;

  // The UI phase: the dialogs are served at `now`.
  virtual void service(double /*now*/) {}
};

class NullDialogs final : public DialogPort {};

// The era the HUD shows: whether the configuration forced it, the era itself, the era
// feature flags and whether the world speaks the 1999 form.
struct HudEra {
  bool forced = false;
  primitives::EraId shown = primitives::EraId::Eor;
  primitives::EraFeatureOverrides features;
  bool wire_1999 = false;
};

// The HUD model, and the game tables it reads from the data files. The answers given here are
// a HUD's without tables.
class HudPort {
 public:
  virtual ~HudPort() = default;

  // Reads its tables from the store, with the game model at hand; it logs its own failures.
  virtual void load_tables(const dat::RetailDatStore& /*store*/, client_model::World& /*world*/) {}
  virtual void forget_tables() {}
  virtual const assets::Attribute2ndTable* attribute_2nd_table() const { return nullptr; }
  virtual const assets::QualityFilter* quality_filter() const { return nullptr; }
  // Every material number of its material list, with the name it gives it (none: no name);
  // none without the list.
  virtual std::optional<std::vector<std::pair<std::uint32_t, std::optional<std::string>>>>
  material_entries() const {
    return std::nullopt;
  }
  // A spell table made of copies of its spell parts; none while it holds none.
  virtual std::optional<assets::SpellTable> spell_table() const { return std::nullopt; }
  // Its list of 32-bit pairs (the school packs).
  virtual std::map<std::uint32_t, std::uint32_t> spell_pairs() const { return {}; }
  // A component catalogue made of copies of its three component tables.
  virtual client_model::ComponentCatalogue component_catalogue() const { return {}; }
  virtual void show_era(const HudEra& /*era*/) {}
  virtual void set_world_rules(const primitives::WorldRules& /*rules*/) {}

  // Applies the events at `now`, with its own waiting events; answers the new chat lines.
  virtual std::vector<std::string> apply_events(
      std::span<const client_net::SessionEvent> /*events*/, double /*now*/) {
    return {};
  }
  virtual void on_object_notice(const ObjectNotice& /*notice*/) {}
  virtual void set_account_has_expansion(bool /*on*/) {}

  // The UI phase and the request runner. Each answers as a HUD without a world.
  // The era view's features, the flag kept beside them and the era byte.
  virtual primitives::EraFeatures era_features() const { return {}; }
  virtual bool era_flag() const { return false; }
  virtual std::uint8_t era_byte() const { return 2; }
  // The requests that drop the favourites the spell table no longer knows.
  virtual std::vector<client_contract::UiRequest> unknown_spell_favorites() { return {}; }
  virtual std::optional<primitives::ObjectId> auto_target_world() const { return std::nullopt; }
  // Takes the placement requests out of the list.
  virtual void consume_placement_requests(std::vector<client_contract::UiRequest>& /*requests*/,
                                          client_model::World& /*world*/, double /*now*/) {}
  virtual std::vector<primitives::ObjectId> selection() const { return {}; }
  virtual std::optional<primitives::Position> coordinates() const { return std::nullopt; }
  virtual bool chat_entry_focus() const { return false; }
  // --- Key actions ---
  // The player's qualities as the HUD reads them from the object stream.
  virtual const client_model::Qualities* player_desc(const ObjectStreamPort& /*objects*/) const {
    return nullptr;
  }
  virtual const assets::SkillTable* skill_table() const { return nullptr; }
};

class NullHud final : public HudPort {};

// The diagnostics records: frame statistics, the performance capture, the hitch log and the
// visual report.
class DiagnosticsPort {
 public:
  virtual ~DiagnosticsPort() = default;

  // The frame statistics of a frame's start (at the raw clock reading `now`), with the phase
  // times of the frame before.
  virtual FrameStart frame_started(primitives::LocalTime now,
                                   const PhaseTimes& last_phase_times) = 0;
  // Holds the visual report against the world: whether there is a world and whether this is
  // the first time the report is placed.
  virtual void hold_report(const client_config::VisualReport& report, bool has_world,
                           bool first_time) = 0;

  // --- The frame's measurements ---
  // The performance capture: at most one runs. A capture of `frames` frames, with its own
  // file name or none, and the tag of its chat line.
  virtual void start_capture(std::uint32_t frames, std::optional<std::string> name,
                             std::uint32_t tag) = 0;
  virtual bool capturing() const = 0;
  // One frame of the running capture at the timer's raw reading, with the frame's record from
  // the second frame of the run on; true when the capture is complete.
  virtual bool capture_frame(double raw_time, std::optional<CaptureFrame> frame) = 0;
  // Takes the running capture out with its file's text made with the pairs.
  virtual std::optional<FinishedCapture> finish_capture(const TextPairs& pairs) = 0;
  // The capture file's name for the Unix time and the local offset from UTC, in seconds.
  virtual std::string capture_file_name(std::int64_t unix_seconds,
                                        std::int32_t utc_offset) const = 0;

  // The slow-frame log: the recent frames, newest last; a sample recorded, with the report it
  // asks for; the time (seconds since bring-up) before which it reports no slow frame.
  virtual std::span<const HitchSample> hitch_frames() const = 0;
  virtual std::optional<HitchRequest> hitch_record(const HitchSample& sample) = 0;
  virtual void set_hitch_grace(double until) = 0;
  virtual std::string hitch_report(const HitchRequest& request, const TextPairs& pairs) = 0;
  virtual std::string hitch_file_name(std::uint32_t kind, std::int64_t unix_seconds,
                                      std::int32_t utc_offset) const = 0;
  // The reports' folder for the folder of the preferences file (empty: none).
  virtual std::filesystem::path hitch_folder(const std::filesystem::path& settings) const = 0;
  // Writes the report; the path written, or why not.
  virtual std::expected<std::filesystem::path, std::string> hitch_write(
      const std::filesystem::path& folder, std::string_view name, std::string_view text) = 0;
  // The one-line visual report of the current view.
  virtual std::string visual_report_line() const = 0;

  // The performance panel: its font, its lines (the statistics' summary, the render scale in
  // percent and the build id, whose line is left out when it is empty) and its rectangles.
  virtual client_platform::OverlaySheet font_sheet() const = 0;
  virtual std::vector<std::string> panel_lines(std::optional<std::uint32_t> render_scale,
                                               std::string_view build_id) const = 0;
  virtual std::vector<client_platform::OverlayItem> panel_items(
      const std::vector<std::string>& lines, client_platform::Size size) const = 0;
};

// The records without a diagnostics subsystem: the statistics keep their ring; a capture
// records what it is given and writes it as plain lines; the slow-frame log keeps its last 30
// seconds of frames and asks for no report; the panel writes one line of its summary and lays
// one rectangle per line.
class HeadlessDiagnostics : public DiagnosticsPort {
 public:
  static constexpr std::uint64_t kFontKey = 0x50455246464F4E54;

  FrameStart frame_started(primitives::LocalTime now, const PhaseTimes& last_phase_times) override;
  void hold_report(const client_config::VisualReport&, bool, bool) override {}

  void start_capture(std::uint32_t frames, std::optional<std::string> name,
                     std::uint32_t tag) override;
  bool capturing() const override { return capture_.has_value(); }
  bool capture_frame(double raw_time, std::optional<CaptureFrame> frame) override;
  std::optional<FinishedCapture> finish_capture(const TextPairs& pairs) override;
  std::string capture_file_name(std::int64_t unix_seconds, std::int32_t utc_offset) const override;

  std::span<const HitchSample> hitch_frames() const override { return hitch_frames_; }
  std::optional<HitchRequest> hitch_record(const HitchSample& sample) override;
  void set_hitch_grace(double until) override { hitch_grace = until; }
  std::string hitch_report(const HitchRequest& request, const TextPairs& pairs) override;
  std::string hitch_file_name(std::uint32_t kind, std::int64_t unix_seconds,
                              std::int32_t utc_offset) const override;
  std::filesystem::path hitch_folder(const std::filesystem::path& settings) const override;
  std::expected<std::filesystem::path, std::string> hitch_write(const std::filesystem::path& folder,
                                                                std::string_view name,
                                                                std::string_view text) override;
  std::string visual_report_line() const override { return {}; }

  client_platform::OverlaySheet font_sheet() const override;
  std::vector<std::string> panel_lines(std::optional<std::uint32_t> render_scale,
                                       std::string_view build_id) const override;
  std::vector<client_platform::OverlayItem> panel_items(const std::vector<std::string>& lines,
                                                        client_platform::Size size) const override;

  const FrameRing& ring() const { return ring_; }
  // The frames the running capture recorded.
  std::vector<CaptureFrame> captured() const;
  double hitch_grace = 0.0;

 private:
  struct Capture {
    std::uint32_t frames = 0;
    std::optional<std::string> name;
    std::uint32_t tag = 0;
    std::optional<double> started_at;
    std::vector<CaptureFrame> recorded;
  };

  FrameRing ring_;
  std::optional<Capture> capture_;
  std::vector<HitchSample> hitch_frames_;
};

class NullDiagnostics final : public HeadlessDiagnostics {};

// How bring-up makes each port; every maker left empty makes the null form.
struct PortMakers {
  std::function<std::unique_ptr<ObjectStreamPort>(std::shared_ptr<const dat::RetailDatStore>)>
      object_stream;
  std::function<std::unique_ptr<WorldStatePort>()> world_state;
  std::function<std::unique_ptr<WorldPresentationPort>()> world_presentation;
  std::function<std::unique_ptr<MovementPort>()> movement;
  std::function<std::unique_ptr<TeleportPort>()> teleport;
  std::function<std::unique_ptr<TravelPort>(StoreFiles)> travel;
  std::function<std::unique_ptr<InteractionPort>()> interaction;
  std::function<std::unique_ptr<DialogPort>()> dialogs;
  std::function<std::unique_ptr<HudPort>()> hud;
  std::function<std::unique_ptr<AudioPort>(const AudioStart&)> audio;
  std::function<std::unique_ptr<DiagnosticsPort>()> diagnostics;

  std::unique_ptr<ObjectStreamPort> make_object_stream(
      std::shared_ptr<const dat::RetailDatStore> store) const;
  std::unique_ptr<WorldStatePort> make_world_state() const;
  std::unique_ptr<WorldPresentationPort> make_world_presentation() const;
  std::unique_ptr<MovementPort> make_movement() const;
  std::unique_ptr<TeleportPort> make_teleport() const;
  std::unique_ptr<TravelPort> make_travel(StoreFiles files) const;
  std::unique_ptr<InteractionPort> make_interaction() const;
  std::unique_ptr<DialogPort> make_dialogs() const;
  std::unique_ptr<HudPort> make_hud() const;
  std::unique_ptr<AudioPort> make_audio(const AudioStart& start) const;
  std::unique_ptr<DiagnosticsPort> make_diagnostics() const;
};

}  // namespace ostrel::client_runtime
