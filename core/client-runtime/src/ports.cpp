#include <ostrel/client-net/runtime.hpp>
#include <ostrel/client-platform/text.hpp>
#include <ostrel/client-runtime/ports.hpp>
#include <ostrel/client-runtime/recording_ports.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <utility>
#include <variant>

#include <fmt/format.h>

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

NullObjectStream::NullObjectStream() {
  client_platform::install(world_);
}

std::vector<client_net::CreatedObject> NullObjectStream::apply_event_with_dispatch(
    const client_net::SessionEvent& event, DispatchContext& /*context*/) {
  namespace ev = client_net::event;
  if (std::holds_alternative<ev::OrderingReset>(event)) {
    objects_.clear();
    return {};
  }
  const auto* message = std::get_if<ev::WorldObjectMessage>(&event);
  if (message == nullptr) {
    return {};
  }
  if (std::optional<client_net::CreatedObject> created = client_net::creation_of(*message)) {
    objects_[created->id] = created->instance;
    return {*created};
  }
  // Item_DeleteObject: the object, then its instance stamp.
  if (message->opcode == 0xF747 && message->body.size() >= 4) {
    const primitives::ObjectId id{primitives::le::u32(message->body, 0)};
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
