#pragma once

// Ports that write down what the App asked of them, for tests: every call and, when the port
// is released, "release <port>", all into one journal that the test keeps, so that the order
// of calls across ports (and of the releases) shows.

#include <ostrel/client-runtime/ports.hpp>

#include <memory>
#include <string>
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

  std::uint64_t pending = 0;
  Counters counts{};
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

  bool world = false;
  bool character = false;
  std::pair<std::int32_t, std::int32_t> origin{0, 0};

  // Where the character and the camera's viewer are.
  std::optional<CharacterPlace> character_place() const override { return place; }
  std::optional<ViewerPlace> viewer_place() const override { return viewer; }
  std::optional<CharacterPlace> place;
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

  std::shared_ptr<EnvironmentOverride> environment_override;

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

  std::optional<world_data::WorldError> load_failure;
  std::optional<world_data::WorldError> sync_failure;
  // The scene read over the world state; none: no scene.
  const client_platform::Scene* drawn_scene = nullptr;
  std::uint32_t released_slots = 0;
  // The scene is held as loaded, so that its writable form answers.
  bool loaded() const { return loaded_; }
  void hold_loaded() { loaded_ = true; }
  const RecordingScene& scene() const { return scene_; }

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

 private:
  ReleaseNote note_;
};

class RecordingMovement final : public MovementPort {
 public:
  explicit RecordingMovement(PortJournal journal) : note_(std::move(journal), "movement") {}

  void lose_keyboard_focus() override;
  void steer_held_again() override;
  void clear_all_commands() override;

 private:
  ReleaseNote note_;
};

class RecordingTeleport final : public TeleportPort {
 public:
  explicit RecordingTeleport(PortJournal journal) : note_(std::move(journal), "teleport") {}

  // Explore mode: on with its speed, and the texts it showed as copied.
  std::optional<float> explore_speed() const override { return exploring; }
  void note_copied(std::string_view text, double) override { copied.emplace_back(text); }
  std::optional<float> exploring;
  std::vector<std::string> copied;

 private:
  ReleaseNote note_;
};

class RecordingTravel final : public TravelPort {
 public:
  RecordingTravel(PortJournal journal, StoreFiles files);

  const StoreFiles& store_files() const override { return files_; }
  void end_session() override;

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

  std::optional<client_platform::ViewportRect> viewport;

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
