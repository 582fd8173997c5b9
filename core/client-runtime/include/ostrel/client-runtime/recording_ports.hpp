#pragma once

// Ports that write down what the App asked of them, for tests: every call and, when the port
// is released, "release <port>", all into one journal that the test keeps, so that the order
// of calls across ports (and of the releases) shows.

#include <ostrel/client-runtime/ports.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::client_runtime {

using PortJournal = std::shared_ptr<std::vector<std::string>>;

// Writes "release <name>" into the journal when it goes.
class ReleaseNote {
 public:
  ReleaseNote(PortJournal journal, std::string name)
      : journal_(std::move(journal)), name_(std::move(name)) {}
  ~ReleaseNote();
  ReleaseNote(const ReleaseNote&) = delete;
  ReleaseNote& operator=(const ReleaseNote&) = delete;

  void note(const std::string& call) const;

 private:
  PortJournal journal_;
  std::string name_;
};

class RecordingObjectStream final : public ObjectStreamPort {
 public:
  explicit RecordingObjectStream(PortJournal journal)
      : note_(std::move(journal), "object_stream") {}

  client_model::World& world() override { return stream_.world(); }
  const client_model::World& world() const override { return stream_.world(); }
  std::uint64_t pending_player_dispatches() const override { return pending; }
  Counters counters() const override { return counts; }
  void apply_event(const client_net::SessionEvent& event, double now) override;
  void end_session() override;
  void use_store(std::shared_ptr<const dat::RetailDatStore> store,
                 world_data::CommandNumbering numbering) override;
  void sync_physics_at(const dat::RetailDatStore& store, WorldStatePort& state,
                       double now) override;
  void release_physics_world() override;

  // The world phase: the placements it answers, the notices each step gives, the selection
  // radius of each step, the cells published.
  std::optional<primitives::Position> placement(primitives::ObjectId object) const override;
  void use_time_with_dispatch(client_net::SessionCore* session, double now,
                              DispatchContext& context) override;
  void publish_physics_cells(std::vector<std::uint32_t> cells) override;
  std::map<primitives::ObjectId, primitives::Position> placements;
  std::vector<ObjectNotice> notices_to_give;
  std::vector<float> step_radii;
  std::vector<std::vector<std::uint32_t>> published_cells;

  std::uint64_t pending = 0;
  Counters counts{};
  // The UI requests the model kept, until the UI phase takes them.
  std::vector<client_contract::UiRequest> kept;
  std::vector<client_contract::UiRequest> take_kept_ui_requests() override {
    return std::exchange(kept, {});
  }
  // The store it was last handed.
  std::shared_ptr<const dat::RetailDatStore> store;

 private:
  ReleaseNote note_;
  NullObjectStream stream_;
};

class RecordingWorldState final : public WorldStatePort {
 public:
  explicit RecordingWorldState(PortJournal journal) : note_(std::move(journal), "world_state") {}

  bool has_world() const override { return world; }
  bool has_character() const override { return character; }
  std::pair<std::int32_t, std::int32_t> origin_block() const override { return origin; }
  void adopt_server_id(primitives::ObjectId id) override;

  // The world phase: the place it answers, the camera turn and motion that wait, the rebaseline
  // ask, and what it was asked.
  std::optional<CharacterPlace> character_place() const override { return place; }
  void place_character(const CharacterPlace& placed) override;
  void refresh_run_rate(const HudPort& hud) override;
  void mouse_look(float dx, float dy, double now) override;
  std::optional<CameraTurnRequest> apply_camera_turn_request() override;
  bool take_pending_motion() override { return std::exchange(pending_motion, false); }
  bool take_motion_rebaseline() override { return std::exchange(rebaseline, false); }
  std::optional<CharacterPlace> place;
  std::optional<CameraTurnRequest> camera_turn;
  std::optional<client_net::BodyMotion> body_motion() const override { return body; }
  std::optional<client_net::BodyMotion> body;
  std::vector<std::pair<float, float>> mouse_looks;
  bool pending_motion = false;
  bool rebaseline = false;
  std::uint32_t run_rate_refreshes = 0;

  bool world = false;
  bool character = false;
  std::pair<std::int32_t, std::int32_t> origin{0, 0};

  // The UI phase, travel and log-off: the answers the test sets; the calls are noted.
  std::optional<primitives::Position> character_position() const override { return position; }
  bool character_airborne() const override { return airborne; }
  NavWorldFacts nav_facts(const std::optional<std::vector<std::uint16_t>>& academy,
                          bool with_obstacles) const override;
  std::vector<primitives::ObjectId> take_locked_doors() override {
    return std::exchange(locked_doors, {});
  }

  std::optional<primitives::Position> position;
  bool airborne = false;
  NavWorldFacts facts;
  std::vector<primitives::ObjectId> locked_doors;
  // Key actions, steering and transient motions: each call noted, the answers set here.
  bool character_dead() const override { return dead; }
  void take_control_from_server() override;
  void flush_command_input(const MovementInput& input) override;
  bool is_moving_to() const override { return moving_to; }
  void face_heading(float heading) override;
  std::uint32_t command_motion(std::uint32_t motion, bool report) override;
  void refresh_jump_qualities(const JumpQualitySources& sources) override;
  bool jump_commence(ObjectStreamPort& objects, double now, client_net::SessionCore* link) override;
  std::optional<JumpRelease> jump_release(ObjectStreamPort& objects, double now) override;
  void camera_action(std::uint64_t packed, double now) override;
  void set_orbit_scheme(bool on) override;
  void set_camera_turns_with_player(bool on) override;
  void apply_orbit_settings(const OrbitSettings& settings) override;
  void set_orbit_stick(std::array<float, 2> amounts) override;
  float take_pending_turn() override;
  void clear_pending_turn() override;
  float orbit_yaw() const override { return yaw; }
  void set_orbit_yaw(float value) override;
  float heading_offset() const override { return offset; }
  bool camera_follows() const override { return follows; }
  void clear_camera_ease() override;
  void set_ease_behind() override;
  void set_follow_motion(bool on) override;

  bool dead = false;
  bool moving_to = false;
  // The result code of each motion played; 0 for one not listed.
  std::map<std::uint32_t, std::uint32_t> motion_results;
  bool jump_starts = false;
  std::optional<JumpRelease> release;
  float pending_turn = 0.0F;
  float yaw = 0.0F;
  float offset = 0.0F;
  bool follows = false;
  // Where the camera's viewer is, as the slow-frame check reads it.
  std::optional<ViewerPlace> viewer_place() const override { return viewer; }
  std::optional<ViewerPlace> viewer;

 private:
  ReleaseNote note_;
};

// A scene that notes what it is given.
class RecordingScene final : public SceneMutPort {
 public:
  explicit RecordingScene(PortJournal journal) : journal_(std::move(journal)) {}

  void set_environment_override_state(std::shared_ptr<EnvironmentOverride> state) override;
  void release_held_landscape() override;
  void replace_player_particle_script(primitives::DataId id) override;
  void replace_player_motion_table(primitives::DataId id) override;

  // The world phase: the time step of each update, the tracking and render flags applied
  // (always daylight, weather on, fog on), and what it answers.
  std::vector<std::uint32_t> update(const std::array<bool, 11>& camera_keys,
                                    const std::array<std::uint8_t, 9>& movement, double now,
                                    double dt) override;
  void update_viewer(const std::array<bool, 11>& camera_keys, double now, double dt) override;
  void update_target_tracking(const TargetTracking& tracking) override;
  void set_always_daylight(bool on) override;
  void set_weather_enabled(bool on) override;
  void set_world_fog(bool on) override;
  ControlTransfer control_transfer(MovementPort& movement,
                                   const client_model::CombatState& combat) override;
  std::optional<ViewerCell> viewer_cell() const override { return viewer; }
  std::optional<std::uint16_t> viewer_landblock() const override { return landblock; }
  bool blocks_pending() const override { return pending_blocks; }
  std::vector<double> update_steps;
  std::vector<std::array<std::uint8_t, 9>> update_movement;
  std::uint32_t viewer_updates = 0;
  std::vector<TargetTracking> tracked;
  std::vector<bool> daylight_calls;
  std::vector<bool> weather_calls;
  std::vector<bool> fog_calls;
  std::vector<std::uint32_t> cells_to_publish;
  ControlTransfer transfer;
  std::optional<ViewerCell> viewer;
  std::optional<std::uint16_t> landblock;
  bool pending_blocks = false;

  std::shared_ptr<EnvironmentOverride> environment_override;

  // Mouse look.
  bool mouse_turns_character() const override { return mouse_turns; }
  void request_camera_turn(const CameraTurnRequest& request) override;
  bool mouse_turns = false;

 private:
  PortJournal journal_;
};

// Notes its calls; a world it is asked to load fails with `load_failure` when one is set, and
// once a world is loaded it has a scene.
class RecordingWorldPresentation final : public WorldPresentationPort {
 public:
  explicit RecordingWorldPresentation(PortJournal journal)
      : note_(journal, "world_presentation"), scene_(journal) {}

  void use_saved_render_preferences(const client_config::RenderPreferences& preferences) override;
  std::expected<void, world_data::WorldError> load_world(const dat::RetailDatStore& store,
                                                         const client_config::SceneConfig& scene,
                                                         WorldStatePort& state) override;
  SceneMutPort* scene_mut(WorldStatePort& state) override;
  const client_platform::Scene* scene(const WorldStatePort& state) const override;
  // Answers `released_slots`; the world state then holds no world.
  std::uint32_t release_world(WorldStatePort& state) override;
  std::expected<void, world_data::WorldError> sync_objects(
      const std::shared_ptr<const dat::RetailDatStore>& store, ObjectStreamPort& objects,
      WorldStatePort& state) override;

  // The world phase.
  bool loading_destination() const override { return destination_loading; }
  std::expected<void, world_data::WorldError> update_render_preferences(
      const dat::RetailDatStore& store, WorldStatePort& state) override;
  std::expected<void, world_data::WorldError> stream_world(const dat::RetailDatStore& store,
                                                           WorldStatePort& state) override;
  RecordingScene& recording_scene() { return scene_; }
  // Notes the offer with the index's counts and keeps the index.
  void offer_object_identity(object_identity::SharedIndex index) override;
  object_identity::SharedIndex offered_identity;
  bool destination_loading = false;
  std::optional<world_data::WorldError> render_failure;
  std::optional<world_data::WorldError> stream_failure;

  std::optional<world_data::WorldError> load_failure;
  std::optional<world_data::WorldError> sync_failure;
  // The scene read over the world state; none: no scene.
  const client_platform::Scene* drawn_scene = nullptr;
  std::uint32_t released_slots = 0;
  // The scene is held as loaded, so that its writable form answers.
  bool loaded() const { return loaded_; }
  void hold_loaded() { loaded_ = true; }
  const RecordingScene& scene() const { return scene_; }
  RecordingScene& scene() { return scene_; }

 private:
  ReleaseNote note_;
  RecordingScene scene_;
  bool loaded_ = false;
};

class RecordingAudio final : public AudioPort {
 public:
  explicit RecordingAudio(PortJournal journal) : note_(std::move(journal), "audio") {}

  void set_focus(bool focused) override;
  std::uint32_t own_seed() const override { return 1; }
  void end_world() override;
  void world_use_time(SceneMutPort* scene, WorldStatePort& state, const dat::RetailDatStore& store,
                      double now) override;
  std::uint32_t world_steps = 0;
  void play_alert() override;
  // Takes the requests `applies` says it applies, noting each.
  std::vector<client_contract::UiRequest> apply_preference_requests(
      std::vector<client_contract::UiRequest> requests) override;

  std::function<bool(const client_contract::UiRequest&)> applies;

 private:
  ReleaseNote note_;
};

class RecordingMovement final : public MovementPort {
 public:
  explicit RecordingMovement(PortJournal journal) : note_(std::move(journal), "movement") {}

  void lose_keyboard_focus() override;
  void steer_held_again() override;
  void clear_all_commands() override;
  bool report_flag() const override { return report; }
  bool report = false;

  // The UI phase, travel and log-off: the answers the test sets; steering and stopping are
  // noted, the frame starts counted.
  void begin_frame() override { ++frames_begun; }
  bool player_movement() const override { return moving; }
  bool movement_press_queued() const override { return press_queued; }
  void hand_on(std::vector<client_platform::KeyAction> actions) override {
    current.insert(current.end(), actions.begin(), actions.end());
  }
  void steer(client_contract::ActionId action, bool pressed, float value) override;
  bool disable() override;

  std::uint64_t frames_begun = 0;
  bool moving = false;
  bool press_queued = false;
  // Whether stopping the keyboard movement changes it.
  bool disable_changes = false;
  // Key actions and steering: each call noted, the answers set here.
  void set_default_hold_key(bool run) override;
  void set_dead(bool dead) override;
  bool enabled() const override { return enabled_commands; }
  // Noted with the action's form; consumed as `consumes` says (nothing without it).
  bool on_action(const MovementAction& action, MovementInput& input) override;
  bool take_control_taken_back() override;
  std::vector<std::string> take_messages() override { return std::exchange(messages, {}); }
  std::vector<TransientMotion> take_transient_motions() override;
  bool take_new_forward_movement() override { return std::exchange(new_forward, false); }
  std::optional<std::uint32_t> emote_command(client_contract::ActionId action) const override;
  std::vector<client_platform::KeyAction> take_steered() override {
    return std::exchange(steered, {});
  }
  std::vector<client_platform::KeyAction> take_current() override {
    return std::exchange(current, {});
  }
  void put_back(std::vector<client_platform::KeyAction> actions) override;
  std::vector<client_platform::KeyAction> set_casting(bool casting,
                                                      const OrbitSettings& settings) override;
  std::vector<client_platform::KeyAction> convert(const client_platform::KeyAction& action,
                                                  const OrbitSettings& settings) override;
  bool turning_by_mouse() const override { return mouse_turning; }
  std::vector<client_platform::KeyAction> cast_mouse(float amount, double dt) override;
  MovementKeyFlags key_flags() const override { return flags; }
  bool was_moving_to() const override { return moving_memory; }
  void set_was_moving_to(bool moving) override { moving_memory = moving; }
  std::optional<float> facing(const OrbitSettings& settings, float heading) const override;
  bool camera_turns_with_player() const override { return turns_with_player; }

  bool enabled_commands = true;
  bool dead_flag = false;
  std::optional<bool> default_hold_key;
  std::function<bool(const MovementAction&, MovementInput&)> consumes;
  // Every movement action handed over, in order.
  std::vector<MovementAction> actions;
  bool control_taken_back = false;
  std::vector<std::string> messages;
  std::vector<TransientMotion> transient;
  std::uint64_t motions_taken = 0;
  bool new_forward = false;
  std::map<client_contract::ActionId, std::uint32_t> emotes;
  std::vector<client_platform::KeyAction> steered;
  std::vector<client_platform::KeyAction> current;
  std::vector<client_platform::KeyAction> casting_actions;
  // What a key converts to; none: the key itself.
  std::function<std::vector<client_platform::KeyAction>(const client_platform::KeyAction&)>
      converts;
  bool mouse_turning = false;
  std::vector<client_platform::KeyAction> mouse_turns;
  MovementKeyFlags flags;
  bool moving_memory = false;
  std::optional<float> face;
  bool turns_with_player = false;

 private:
  ReleaseNote note_;
};

class RecordingTeleport final : public TeleportPort {
 public:
  explicit RecordingTeleport(PortJournal journal) : note_(std::move(journal), "teleport") {}

  bool awaiting_arrival() const override { return awaiting; }
  void mark_arrived() override;
  std::optional<float> explore_speed() const override { return explore; }
  bool awaiting = false;
  std::uint32_t arrivals = 0;
  std::optional<float> explore;
  void clear_frame_flags() override { ++flag_clears; }
  bool in_portal_space() const override { return portal_space; }
  void request_log_off(double deadline) override;

  std::uint64_t flag_clears = 0;
  bool portal_space = false;
  std::optional<double> log_off_deadline;
  // The texts explore mode showed as copied.
  void note_copied(std::string_view text, double) override { copied.emplace_back(text); }
  std::vector<std::string> copied;

 private:
  ReleaseNote note_;
};

class RecordingTravel final : public TravelPort {
 public:
  RecordingTravel(PortJournal journal, StoreFiles files);

  const StoreFiles& store_files() const override { return files_; }
  void end_session() override;

  // The travel step and the UI's trips: the answers the test sets. Requests, steps and the
  // proof's start are noted and kept; the idle steps counted.
  bool has_journey() const override { return journey; }
  bool has_waiting_requests() const override { return waiting; }
  bool planner_answer_waiting() const override { return answer; }
  bool wants_position() const override { return wants; }
  void note_world(std::string world) override { noted_world = std::move(world); }
  void idle(std::optional<primitives::Position> position) override;
  void set_obstacles(std::vector<primitives::Position> obstacles,
                     std::optional<primitives::Position> position) override;
  void door_answered_locked(primitives::ObjectId door) override;
  std::vector<TravelCommand> use_time(TravelStep step) override;
  std::optional<client_platform::TripFacts> trip() const override { return running; }
  void request(client_platform::TravelRequest request) override;
  std::optional<std::string> publish_navigation(std::string text) override;
  bool proof_running() const override { return proof; }
  void start_proof(const client_config::ProofSpec& spec,
                   std::shared_ptr<const std::string> places) override;
  std::vector<ProofCommand> proof_use_time(NavProofStep step) override;

  bool journey = false;
  bool waiting = false;
  bool answer = false;
  bool wants = false;
  bool proof = false;
  std::optional<std::string> noted_world;
  std::uint64_t idle_steps = 0;
  std::vector<TravelStep> steps;
  // What the next full step answers, once.
  std::vector<TravelCommand> commands;
  std::vector<ProofCommand> proof_commands;
  std::optional<client_platform::TripFacts> running;
  std::vector<client_platform::TravelRequest> requests;
  // A navigation text it refuses, with why.
  std::optional<std::string> refuse_navigation;

 private:
  ReleaseNote note_;
  StoreFiles files_;
};

class RecordingInteraction final : public InteractionPort {
 public:
  explicit RecordingInteraction(PortJournal journal) : note_(std::move(journal), "interaction") {}

  void service_kept_appraisals(bool final) override;
  InteractionTables& tables() override { return tables_; }
  void set_extensions(std::vector<std::string> extensions) override;
  void on_end_character_session() override;
  std::optional<client_platform::ViewportRect> game_viewport() const override { return viewport; }

  // The world phase: the times recorded, the notices dispatched and applied, and the drawing
  // steps.
  void record_now(double now) override { recorded_nows.push_back(now); }
  void dispatch_object_notice(const ObjectNotice& notice) override;
  void apply_object_notices(std::vector<ObjectNotice> notices) override;
  void drawing_use_time(client_net::SessionCore* session, double now) override;
  std::vector<double> recorded_nows;
  std::vector<ObjectNotice> dispatched;
  std::uint32_t notice_applications = 0;
  std::uint32_t drawing_steps = 0;

  std::optional<client_platform::ViewportRect> viewport;

  // The UI phase and the request runner: what it is handed is kept, the requests it runs
  // noted; `preferences` is what running them answers.
  void set_era_features(const primitives::EraFeatures& features, bool hud_flag) override;
  bool take_quit_flag() override { return std::exchange(quit, false); }
  std::optional<std::string> take_travel_answer() override {
    return std::exchange(travel_answer, std::nullopt);
  }
  void ask_travel(std::string question) override;
  void set_character_position(std::optional<primitives::Position> position) override {
    copied_position = position;
  }
  void set_selection(std::vector<primitives::ObjectId> selection) override {
    copied_selection = std::move(selection);
  }
  void queue(std::vector<client_contract::UiRequest> requests) override;
  std::vector<client_contract::UiRequest> run_ui_requests_with_chat_focus(
      client_model::World& world, bool chat_focus, const UiRequestCallback& callback,
      double now) override;

  void offer_talk_focus_notices(std::vector<client_model::TalkFocusNotice> notices,
                                bool airborne) override;
  void finish_chat_link_notices() override;

  std::optional<primitives::EraFeatures> era_features;
  std::uint64_t chat_link_finishes = 0;
  bool quit = false;
  std::optional<std::string> travel_answer;
  std::optional<primitives::Position> copied_position;
  std::vector<primitives::ObjectId> copied_selection;
  std::vector<client_contract::UiRequest> queued;
  std::vector<client_contract::UiRequest> ran;
  std::vector<client_contract::UiRequest> preferences;
  // Key actions.
  std::vector<std::uint32_t> take_queued_motions() override {
    return std::exchange(queued_motions, {});
  }
  bool try_finish_jump_from_escape(ObjectStreamPort& objects, WorldStatePort* character,
                                   double now) override;
  std::vector<std::uint32_t> queued_motions;
  bool jump_charging = false;

 private:
  ReleaseNote note_;
  InteractionTables tables_;
};

class RecordingDialogs final : public DialogPort {
 public:
  explicit RecordingDialogs(PortJournal journal) : note_(std::move(journal), "dialogs") {}

 private:
  ReleaseNote note_;
};

class RecordingHud final : public HudPort {
 public:
  explicit RecordingHud(PortJournal journal) : note_(std::move(journal), "hud") {}

  void on_object_notice(const ObjectNotice& notice) override { noticed.push_back(notice); }
  std::vector<ObjectNotice> noticed;
  // The UI phase and the request runner: the answers the test sets.
  primitives::EraFeatures era_features() const override { return features; }
  std::vector<client_contract::UiRequest> unknown_spell_favorites() override {
    return std::exchange(favorites, {});
  }
  // Takes the requests `placement` says are placement requests, noting each.
  void consume_placement_requests(std::vector<client_contract::UiRequest>& requests,
                                  client_model::World& world, double now) override;
  std::vector<primitives::ObjectId> selection() const override { return selected; }

  primitives::EraFeatures features;
  std::vector<client_contract::UiRequest> favorites;
  std::function<bool(const client_contract::UiRequest&)> placement;
  std::vector<primitives::ObjectId> selected;

 private:
  ReleaseNote note_;
};

class RecordingDiagnostics final : public HeadlessDiagnostics {
 public:
  explicit RecordingDiagnostics(PortJournal journal) : note_(std::move(journal), "diagnostics") {}

  FrameStart frame_started(primitives::LocalTime now, const PhaseTimes& last_phase_times) override;
  void hold_report(const client_config::VisualReport& report, bool has_world,
                   bool first_time) override;

  // The phase times each frame started with, in order.
  std::vector<PhaseTimes> started_with;
  // The first-time flag of each report hold, in order.
  std::vector<bool> report_first_times;

 private:
  ReleaseNote note_;
};

// Makers of the recording ports over one journal.
PortMakers recording_port_makers(const PortJournal& journal);

}  // namespace ostrel::client_runtime
