#include <ostrel/client-net/runtime.hpp>
#include <ostrel/client-platform/text.hpp>
#include <ostrel/client-runtime/ports.hpp>
#include <ostrel/client-runtime/recording_ports.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/object_messages.hpp>
#include <ostrel/protocol/wire_position.hpp>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace ostrel::client_runtime {

void write_form(std::string& out, const StoreFiles& files) {
  out += "StoreFiles { folder: ";
  if (files.folder) {
    out += fmt::format("Some({:?})", files.folder->string());
  } else {
    out += "None";
  }
  out += fmt::format(", prefix: {:?} }}", files.prefix);
}

void write_form(std::string& out, const MovementAction& action) {
  switch (action.kind) {
    case MovementAction::Kind::Motion:
      out +=
          fmt::format("Motion {{ motion: 0x{:08X}, pressed: {} }}", action.motion, action.pressed);
      return;
    case MovementAction::Kind::HoldKey:
      out += fmt::format("HoldKey {{ held: {} }}", action.pressed);
      return;
    case MovementAction::Kind::NotMovement:
      out += "NotMovement";
      return;
  }
}

namespace {

// The placement an object creation gives its object; none when it reads otherwise or has none.
std::optional<primitives::Position> placement_of(
    const client_net::event::WorldObjectMessage& message) {
  protocol::Reader reader(message.body, protocol::kBareHeaderLen);
  if (!reader.u32() || !protocol::ObjDesc::read(reader)) {
    return std::nullopt;
  }
  auto physics = protocol::PhysicsDesc::read(reader);
  if (!physics || !physics->position) {
    return std::nullopt;
  }
  return protocol::to_position(*physics->position);
}

}  // namespace

NullObjectStream::NullObjectStream() {
  client_platform::install(world_);
}

std::vector<client_net::CreatedObject> NullObjectStream::apply_event_with_dispatch(
    const client_net::SessionEvent& event, DispatchContext& /*context*/) {
  namespace ev = client_net::event;
  if (std::holds_alternative<ev::OrderingReset>(event)) {
    objects_.clear();
    placements_.clear();
    return {};
  }
  // The character left the world: it stands nowhere until it is placed again.
  if (std::holds_alternative<ev::LoggedOff>(event)) {
    placements_.clear();
    return {};
  }
  // The model learns which object is the player's.
  if (const auto* player = std::get_if<ev::PlayerCreated>(&event)) {
    (void)world_.set_player(player->player);
    return {};
  }
  const auto* message = std::get_if<ev::WorldObjectMessage>(&event);
  if (message == nullptr) {
    return {};
  }
  if (std::optional<client_net::CreatedObject> created = client_net::creation_of(*message)) {
    objects_[created->id] = created->instance;
    if (std::optional<primitives::Position> placed = placement_of(*message)) {
      placements_[created->id] = *placed;
    } else {
      placements_.erase(created->id);
    }
    return {*created};
  }
  // Item_DeleteObject: the object, then its instance stamp.
  if (message->opcode == 0xF747 && message->body.size() >= 4) {
    const primitives::ObjectId id{primitives::le::u32(message->body, 0)};
    placements_.erase(id);
    if (objects_.erase(id) > 0) {
      retired_.push_back(id);
    }
  }
  return {};
}

std::vector<primitives::ObjectId> NullObjectStream::retire_session_instances(
    client_net::SessionCore* /*session*/) {
  return std::exchange(retired_, {});
}

client_net::CreatedObject NullObjectStream::presence(primitives::ObjectId object,
                                                     std::uint16_t instance) const {
  const bool known = objects_.contains(object);
  return {object, instance, known, known};
}

std::optional<primitives::Position> NullObjectStream::placement(primitives::ObjectId object) const {
  if (const auto found = placements_.find(object); found != placements_.end()) {
    return found->second;
  }
  return std::nullopt;
}

std::optional<client_net::BodyMotion> NullWorldState::body_motion() const {
  if (!place_) {
    return std::nullopt;
  }
  client_net::BodyMotion body;
  body.position.cell = primitives::CellId{place_->cell};
  body.position.frame.origin = {place_->origin[0], place_->origin[1], place_->origin[2]};
  body.position_valid = true;
  body.contact = true;
  return body;
}

namespace {

template <class Port, class Null, class Maker, class... Args>
std::unique_ptr<Port> make_or_null(const Maker& maker, Args&&... args) {
  if (maker) {
    return maker(std::forward<Args>(args)...);
  }
  return std::make_unique<Null>(std::forward<Args>(args)...);
}

}  // namespace

std::unique_ptr<ObjectStreamPort> PortMakers::make_object_stream(
    std::shared_ptr<const dat::RetailDatStore> store) const {
  if (object_stream) {
    return object_stream(std::move(store));
  }
  return std::make_unique<NullObjectStream>();
}

std::unique_ptr<WorldStatePort> PortMakers::make_world_state() const {
  return make_or_null<WorldStatePort, NullWorldState>(world_state);
}

std::unique_ptr<WorldPresentationPort> PortMakers::make_world_presentation() const {
  return make_or_null<WorldPresentationPort, NullWorldPresentation>(world_presentation);
}

std::unique_ptr<MovementPort> PortMakers::make_movement() const {
  return make_or_null<MovementPort, NullMovement>(movement);
}

std::unique_ptr<TeleportPort> PortMakers::make_teleport() const {
  return make_or_null<TeleportPort, NullTeleport>(teleport);
}

std::unique_ptr<TravelPort> PortMakers::make_travel(StoreFiles files) const {
  return make_or_null<TravelPort, NullTravel>(travel, std::move(files));
}

std::unique_ptr<InteractionPort> PortMakers::make_interaction() const {
  return make_or_null<InteractionPort, NullInteraction>(interaction);
}

std::unique_ptr<DialogPort> PortMakers::make_dialogs() const {
  return make_or_null<DialogPort, NullDialogs>(dialogs);
}

std::unique_ptr<HudPort> PortMakers::make_hud() const {
  return make_or_null<HudPort, NullHud>(hud);
}

std::unique_ptr<AudioPort> PortMakers::make_audio(const AudioStart& start) const {
  return make_or_null<AudioPort, NullAudio>(audio, start);
}

std::unique_ptr<DiagnosticsPort> PortMakers::make_diagnostics() const {
  return make_or_null<DiagnosticsPort, NullDiagnostics>(diagnostics);
}

// Recording forms

ReleaseNote::~ReleaseNote() {
  note("release " + name_);
}

void ReleaseNote::note(const std::string& call) const {
  if (journal_) {
    journal_->push_back(call);
  }
}

void RecordingWorldPresentation::use_saved_render_preferences(
    const client_config::RenderPreferences& preferences) {
  note_.note("world_presentation.use_saved_render_preferences " + primitives::to_form(preferences));
}

std::uint8_t EnvironmentOverride::apply_option(std::uint32_t wanted) {
  if (wanted > 6 && wanted != 9999) {
    return 2;
  }
  option = wanted;
  return wanted == 6 ? 1 : 0;
}

void RecordingScene::set_environment_override_state(std::shared_ptr<EnvironmentOverride> state) {
  if (journal_) {
    journal_->push_back("scene.set_environment_override_state");
  }
  environment_override = std::move(state);
}

std::expected<void, world_data::WorldError> RecordingWorldPresentation::load_world(
    const dat::RetailDatStore&, const client_config::SceneConfig& scene, WorldStatePort&) {
  note_.note(fmt::format("world_presentation.load_world 0x{:04X}", scene.landblock.value));
  if (load_failure) {
    return std::unexpected(*load_failure);
  }
  loaded_ = true;
  return {};
}

SceneMutPort* RecordingWorldPresentation::scene_mut(WorldStatePort&) {
  return loaded_ ? &scene_ : nullptr;
}

void RecordingScene::release_held_landscape() {
  if (journal_) {
    journal_->push_back("scene.release_held_landscape");
  }
}

const client_platform::Scene* RecordingWorldPresentation::scene(const WorldStatePort&) const {
  return drawn_scene;
}

std::uint32_t RecordingWorldPresentation::release_world(WorldStatePort& state) {
  note_.note(fmt::format("world_presentation.release_world {}", released_slots));
  if (auto* recorded = dynamic_cast<RecordingWorldState*>(&state)) {
    recorded->world = false;
    recorded->character = false;
  }
  return released_slots;
}

std::expected<void, world_data::WorldError> RecordingWorldPresentation::sync_objects(
    const std::shared_ptr<const dat::RetailDatStore>&, ObjectStreamPort&, WorldStatePort&) {
  note_.note("world_presentation.sync_objects");
  if (sync_failure) {
    return std::unexpected(*sync_failure);
  }
  return {};
}

void RecordingObjectStream::apply_event(const client_net::SessionEvent& event, double now) {
  note_.note(fmt::format("object_stream.apply_event {} at {}", primitives::to_form(event), now));
}

void RecordingObjectStream::end_session() {
  note_.note("object_stream.end_session");
}

void RecordingObjectStream::use_store(std::shared_ptr<const dat::RetailDatStore> next,
                                      world_data::CommandNumbering) {
  note_.note("object_stream.use_store");
  store = std::move(next);
}

void RecordingObjectStream::sync_physics_at(const dat::RetailDatStore&, WorldStatePort&,
                                            double now) {
  note_.note(fmt::format("object_stream.sync_physics_at {}", now));
}

void RecordingObjectStream::release_physics_world() {
  note_.note("object_stream.release_physics_world");
}

void RecordingWorldState::adopt_server_id(primitives::ObjectId id) {
  note_.note(fmt::format("world_state.adopt_server_id 0x{:08X}", id.value));
}

void RecordingAudio::end_world() {
  note_.note("audio.end_world");
}

void RecordingMovement::clear_all_commands() {
  note_.note("movement.clear_all_commands");
}

void RecordingTravel::end_session() {
  note_.note("travel.end_session");
}

void RecordingInteraction::set_extensions(std::vector<std::string> extensions) {
  note_.note(fmt::format("interaction.set_extensions {}", extensions.size()));
}

void RecordingInteraction::on_end_character_session() {
  note_.note("interaction.on_end_character_session");
}

void RecordingAudio::set_focus(bool focused) {
  note_.note(fmt::format("audio.set_focus {}", focused));
}

void RecordingMovement::lose_keyboard_focus() {
  note_.note("movement.lose_keyboard_focus");
}

void RecordingMovement::steer_held_again() {
  note_.note("movement.steer_held_again");
}

RecordingTravel::RecordingTravel(PortJournal journal, StoreFiles files)
    : note_(std::move(journal), "travel"), files_(std::move(files)) {
  note_.note("travel.new " + primitives::to_form(files_));
}

void RecordingInteraction::service_kept_appraisals(bool final) {
  note_.note(fmt::format("interaction.service_kept_appraisals {}", final));
}

FrameStart RecordingDiagnostics::frame_started(primitives::LocalTime now,
                                               const PhaseTimes& last_phase_times) {
  started_with.push_back(last_phase_times);
  return HeadlessDiagnostics::frame_started(now, last_phase_times);
}

void RecordingDiagnostics::hold_report(const client_config::VisualReport&, bool has_world,
                                       bool first_time) {
  note_.note(fmt::format("diagnostics.hold_report {} {}", has_world, first_time));
  report_first_times.push_back(first_time);
}

// The world phase's recording forms

std::optional<primitives::Position> RecordingObjectStream::placement(
    primitives::ObjectId object) const {
  if (const auto found = placements.find(object); found != placements.end()) {
    return found->second;
  }
  return std::nullopt;
}

void RecordingObjectStream::use_time_with_dispatch(client_net::SessionCore*, double now,
                                                   DispatchContext& context) {
  note_.note(fmt::format("object_stream.use_time_with_dispatch {}", now));
  step_radii.push_back(context.selection.notice_radius);
  for (const ObjectNotice& notice : notices_to_give) {
    context.on_notice(notice);
  }
}

void RecordingObjectStream::publish_physics_cells(std::vector<std::uint32_t> cells) {
  published_cells.push_back(std::move(cells));
}

void RecordingWorldState::place_character(const CharacterPlace& placed) {
  note_.note(fmt::format("world_state.place_character 0x{:08X}", placed.cell));
  place = placed;
  world = true;
  character = true;
}

void RecordingWorldState::refresh_run_rate(const HudPort&) {
  ++run_rate_refreshes;
}

void RecordingWorldState::mouse_look(float dx, float dy, double) {
  mouse_looks.emplace_back(dx, dy);
}

std::optional<CameraTurnRequest> RecordingWorldState::apply_camera_turn_request() {
  return std::exchange(camera_turn, std::nullopt);
}

std::vector<std::uint32_t> RecordingScene::update(const std::array<bool, 11>&,
                                                  const std::array<std::uint8_t, 9>& movement,
                                                  double now, double dt) {
  if (journal_) {
    journal_->push_back(fmt::format("scene.update {}", now));
  }
  update_steps.push_back(dt);
  update_movement.push_back(movement);
  return cells_to_publish;
}

void RecordingScene::update_viewer(const std::array<bool, 11>&, double, double) {
  ++viewer_updates;
}

void RecordingScene::update_target_tracking(const TargetTracking& tracking) {
  tracked.push_back(tracking);
}

void RecordingScene::set_always_daylight(bool on) {
  daylight_calls.push_back(on);
}

void RecordingScene::set_weather_enabled(bool on) {
  weather_calls.push_back(on);
}

void RecordingScene::set_world_fog(bool on) {
  fog_calls.push_back(on);
}

ControlTransfer RecordingScene::control_transfer(MovementPort&, const client_model::CombatState&) {
  return transfer;
}

std::expected<void, world_data::WorldError> RecordingWorldPresentation::update_render_preferences(
    const dat::RetailDatStore&, WorldStatePort&) {
  if (render_failure) {
    return std::unexpected(*render_failure);
  }
  return {};
}

std::expected<void, world_data::WorldError> RecordingWorldPresentation::stream_world(
    const dat::RetailDatStore&, WorldStatePort&) {
  if (stream_failure) {
    return std::unexpected(*stream_failure);
  }
  return {};
}

void RecordingAudio::world_use_time(SceneMutPort*, WorldStatePort&, const dat::RetailDatStore&,
                                    double now) {
  note_.note(fmt::format("audio.world_use_time {}", now));
  ++world_steps;
}

void RecordingTeleport::mark_arrived() {
  awaiting = false;
  ++arrivals;
}

void RecordingInteraction::dispatch_object_notice(const ObjectNotice& notice) {
  dispatched.push_back(notice);
}

void RecordingInteraction::apply_object_notices(std::vector<ObjectNotice>) {
  ++notice_applications;
}

void RecordingInteraction::drawing_use_time(client_net::SessionCore*, double) {
  ++drawing_steps;
}

// The UI phase, travel, the request runner and log-off.

NavWorldFacts RecordingWorldState::nav_facts(const std::optional<std::vector<std::uint16_t>>&,
                                             bool with_obstacles) const {
  NavWorldFacts gathered = facts;
  if (!with_obstacles) {
    gathered.obstacles.reset();
  }
  return gathered;
}

void RecordingScene::replace_player_particle_script(primitives::DataId id) {
  if (journal_) {
    journal_->push_back(fmt::format("scene.replace_player_particle_script 0x{:08X}", id.value));
  }
}

void RecordingScene::replace_player_motion_table(primitives::DataId id) {
  if (journal_) {
    journal_->push_back(fmt::format("scene.replace_player_motion_table 0x{:08X}", id.value));
  }
}

void RecordingAudio::play_alert() {
  note_.note("audio.play_alert");
}

std::vector<client_contract::UiRequest> RecordingAudio::apply_preference_requests(
    std::vector<client_contract::UiRequest> requests) {
  std::vector<client_contract::UiRequest> rest;
  for (client_contract::UiRequest& request : requests) {
    if (applies && applies(request)) {
      note_.note(fmt::format("audio.apply {}", client_contract::kind_name(request)));
    } else {
      rest.push_back(std::move(request));
    }
  }
  return rest;
}

void RecordingMovement::steer(client_contract::ActionId action, bool pressed, float value) {
  note_.note(fmt::format("movement.steer {} {} {}", action, pressed, value));
}

bool RecordingMovement::disable() {
  note_.note("movement.disable");
  return disable_changes;
}

void RecordingTeleport::request_log_off(double deadline) {
  note_.note(fmt::format("teleport.request_log_off {}", deadline));
  log_off_deadline = deadline;
}

void RecordingTravel::idle(std::optional<primitives::Position>) {
  ++idle_steps;
}

void RecordingTravel::set_obstacles(std::vector<primitives::Position> obstacles,
                                    std::optional<primitives::Position>) {
  note_.note(fmt::format("travel.set_obstacles {}", obstacles.size()));
}

void RecordingTravel::door_answered_locked(primitives::ObjectId door) {
  note_.note(fmt::format("travel.door_answered_locked 0x{:08X}", door.value));
}

std::vector<TravelCommand> RecordingTravel::use_time(TravelStep step) {
  note_.note("travel.use_time");
  steps.push_back(std::move(step));
  return std::exchange(commands, {});
}

void RecordingTravel::request(client_platform::TravelRequest request) {
  note_.note("travel.request " + primitives::to_form(request));
  requests.push_back(std::move(request));
}

std::optional<std::string> RecordingTravel::publish_navigation(std::string text) {
  note_.note(fmt::format("travel.publish_navigation {}", text.size()));
  return refuse_navigation;
}

void RecordingTravel::start_proof(const client_config::ProofSpec&,
                                  std::shared_ptr<const std::string>) {
  note_.note("travel.start_proof");
  proof = true;
}

std::vector<ProofCommand> RecordingTravel::proof_use_time(NavProofStep) {
  note_.note("travel.proof_use_time");
  return std::exchange(proof_commands, {});
}

void RecordingInteraction::set_era_features(const primitives::EraFeatures& features, bool) {
  era_features = features;
}

void RecordingInteraction::offer_talk_focus_notices(
    std::vector<client_model::TalkFocusNotice> notices, bool airborne) {
  if (!notices.empty()) {
    note_.note(fmt::format("interaction.offer_talk_focus_notices {} {}", notices.size(), airborne));
  }
}

void RecordingInteraction::finish_chat_link_notices() {
  ++chat_link_finishes;
}

void RecordingInteraction::ask_travel(std::string question) {
  note_.note("interaction.ask_travel " + question);
}

void RecordingInteraction::queue(std::vector<client_contract::UiRequest> requests) {
  for (client_contract::UiRequest& request : requests) {
    note_.note(fmt::format("interaction.queue {}", client_contract::kind_name(request)));
    queued.push_back(std::move(request));
  }
}

std::vector<client_contract::UiRequest> RecordingInteraction::run_ui_requests_with_chat_focus(
    client_model::World&, bool, const UiRequestCallback&, double) {
  note_.note("interaction.run_ui_requests");
  for (client_contract::UiRequest& request : queued) {
    ran.push_back(std::move(request));
  }
  queued.clear();
  return std::exchange(preferences, {});
}

void RecordingHud::consume_placement_requests(std::vector<client_contract::UiRequest>& requests,
                                              client_model::World&, double) {
  std::erase_if(requests, [this](const client_contract::UiRequest& request) {
    if (placement && placement(request)) {
      note_.note(fmt::format("hud.placement {}", client_contract::kind_name(request)));
      return true;
    }
    return false;
  });
}

// Key actions, steering and transient motions.

namespace {

std::string actions_form(const std::vector<client_platform::KeyAction>& actions) {
  std::string out;
  for (const client_platform::KeyAction& action : actions) {
    out += out.empty() ? "" : " ";
    out += fmt::format("{}/{}", action.action, static_cast<int>(action.phase));
  }
  return out;
}

}  // namespace

void RecordingWorldState::take_control_from_server() {
  note_.note("world_state.take_control_from_server");
}

void RecordingWorldState::flush_command_input(const MovementInput& input) {
  note_.note(fmt::format("world_state.flush_command_input {}", fmt::join(input, ",")));
}

void RecordingWorldState::face_heading(float heading) {
  note_.note(fmt::format("world_state.face_heading {:.3f}", heading));
}

std::uint32_t RecordingWorldState::command_motion(std::uint32_t motion, bool report) {
  note_.note(fmt::format("world_state.command_motion 0x{:08X} {}", motion, report));
  const auto found = motion_results.find(motion);
  return found == motion_results.end() ? 0 : found->second;
}

void RecordingWorldState::refresh_jump_qualities(const JumpQualitySources& sources) {
  note_.note(fmt::format("world_state.refresh_jump_qualities {}", sources.rules != nullptr));
}

bool RecordingWorldState::jump_commence(ObjectStreamPort&, double now,
                                        client_net::SessionCore* link) {
  note_.note(fmt::format("world_state.jump_commence {} {}", now, link != nullptr));
  return jump_starts;
}

std::optional<JumpRelease> RecordingWorldState::jump_release(ObjectStreamPort&, double now) {
  note_.note(fmt::format("world_state.jump_release {}", now));
  return release;
}

void RecordingWorldState::camera_action(std::uint64_t packed, double now) {
  note_.note(fmt::format("world_state.camera_action 0x{:X} {}", packed, now));
}

void RecordingWorldState::set_orbit_scheme(bool on) {
  note_.note(fmt::format("world_state.set_orbit_scheme {}", on));
}

void RecordingWorldState::set_camera_turns_with_player(bool on) {
  note_.note(fmt::format("world_state.set_camera_turns_with_player {}", on));
}

void RecordingWorldState::apply_orbit_settings(const OrbitSettings& settings) {
  note_.note(fmt::format("world_state.apply_orbit_settings {}", settings.scheme));
}

void RecordingWorldState::set_orbit_stick(std::array<float, 2> amounts) {
  note_.note(fmt::format("world_state.set_orbit_stick {} {}", amounts[0], amounts[1]));
}

float RecordingWorldState::take_pending_turn() {
  note_.note("world_state.take_pending_turn");
  return std::exchange(pending_turn, 0.0F);
}

void RecordingWorldState::clear_pending_turn() {
  note_.note("world_state.clear_pending_turn");
  pending_turn = 0.0F;
}

void RecordingWorldState::set_orbit_yaw(float value) {
  note_.note(fmt::format("world_state.set_orbit_yaw {:.5f}", value));
  yaw = value;
}

void RecordingWorldState::clear_camera_ease() {
  note_.note("world_state.clear_camera_ease");
}

void RecordingWorldState::set_ease_behind() {
  note_.note("world_state.set_ease_behind");
}

void RecordingWorldState::set_follow_motion(bool on) {
  note_.note(fmt::format("world_state.set_follow_motion {}", on));
}

void RecordingScene::request_camera_turn(const CameraTurnRequest& request) {
  journal_->push_back(fmt::format("scene.request_camera_turn {} {}", request.kind, request.amount));
}

void RecordingMovement::set_default_hold_key(bool run) {
  note_.note(fmt::format("movement.set_default_hold_key {}", run));
  default_hold_key = run;
}

void RecordingMovement::set_dead(bool dead) {
  note_.note(fmt::format("movement.set_dead {}", dead));
  dead_flag = dead;
}

bool RecordingMovement::on_action(const MovementAction& action, MovementInput& input) {
  std::string form;
  write_form(form, action);
  note_.note("movement.on_action " + form);
  actions.push_back(action);
  return consumes && consumes(action, input);
}

bool RecordingMovement::take_control_taken_back() {
  return std::exchange(control_taken_back, false);
}

std::vector<TransientMotion> RecordingMovement::take_transient_motions() {
  note_.note(fmt::format("movement.take_transient_motions {}", transient.size()));
  motions_taken += transient.size();
  return std::exchange(transient, {});
}

std::optional<std::uint32_t> RecordingMovement::emote_command(
    client_contract::ActionId action) const {
  const auto found = emotes.find(action);
  if (found == emotes.end()) {
    return std::nullopt;
  }
  return found->second;
}

void RecordingMovement::put_back(std::vector<client_platform::KeyAction> actions_back) {
  note_.note("movement.put_back " + actions_form(actions_back));
  current.insert(current.begin(), actions_back.begin(), actions_back.end());
}

std::vector<client_platform::KeyAction> RecordingMovement::set_casting(bool casting,
                                                                       const OrbitSettings&) {
  note_.note(fmt::format("movement.set_casting {}", casting));
  return casting_actions;
}

std::vector<client_platform::KeyAction> RecordingMovement::convert(
    const client_platform::KeyAction& action, const OrbitSettings&) {
  note_.note(fmt::format("movement.convert {}", action.action));
  if (converts) {
    return converts(action);
  }
  return {action};
}

std::vector<client_platform::KeyAction> RecordingMovement::cast_mouse(float amount, double dt) {
  note_.note(fmt::format("movement.cast_mouse {} {}", amount, dt));
  return mouse_turns;
}

std::optional<float> RecordingMovement::facing(const OrbitSettings&, float heading) const {
  note_.note(fmt::format("movement.facing {:.3f}", heading));
  return face;
}

bool RecordingInteraction::try_finish_jump_from_escape(ObjectStreamPort&, WorldStatePort* character,
                                                       double now) {
  note_.note(
      fmt::format("interaction.try_finish_jump_from_escape {} {}", character != nullptr, now));
  return std::exchange(jump_charging, false);
}

void RecordingWorldPresentation::offer_object_identity(object_identity::SharedIndex index) {
  note_.note(fmt::format("world_presentation.offer_object_identity {} {}", index->kept_ids.size(),
                         index->rooms.size()));
  offered_identity = std::move(index);
}

PortMakers recording_port_makers(const PortJournal& journal) {
  PortMakers makers;
  makers.object_stream = [journal](std::shared_ptr<const dat::RetailDatStore>) {
    return std::make_unique<RecordingObjectStream>(journal);
  };
  makers.world_state = [journal] { return std::make_unique<RecordingWorldState>(journal); };
  makers.world_presentation = [journal] {
    return std::make_unique<RecordingWorldPresentation>(journal);
  };
  makers.movement = [journal] { return std::make_unique<RecordingMovement>(journal); };
  makers.teleport = [journal] { return std::make_unique<RecordingTeleport>(journal); };
  makers.travel = [journal](StoreFiles files) {
    return std::make_unique<RecordingTravel>(journal, std::move(files));
  };
  makers.interaction = [journal] { return std::make_unique<RecordingInteraction>(journal); };
  makers.dialogs = [journal] { return std::make_unique<RecordingDialogs>(journal); };
  makers.hud = [journal] { return std::make_unique<RecordingHud>(journal); };
  makers.diagnostics = [journal] { return std::make_unique<RecordingDiagnostics>(journal); };
  return makers;
}

}  // namespace ostrel::client_runtime
