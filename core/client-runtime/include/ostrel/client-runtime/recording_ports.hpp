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

  std::uint64_t pending = 0;

 private:
  ReleaseNote note_;
  NullObjectStream stream_;
};

class RecordingWorldState final : public WorldStatePort {
 public:
  explicit RecordingWorldState(PortJournal journal) : note_(std::move(journal), "world_state") {}

  bool has_world() const override { return world; }
  bool has_character() const override { return character; }

  bool world = false;
  bool character = false;

 private:
  ReleaseNote note_;
};

// A scene that notes what it is given.
class RecordingScene final : public SceneMutPort {
 public:
  explicit RecordingScene(PortJournal journal) : journal_(std::move(journal)) {}

  void set_environment_override_state(std::shared_ptr<EnvironmentOverride> state) override;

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

  std::optional<world_data::WorldError> load_failure;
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

 private:
  ReleaseNote note_;
};

class RecordingMovement final : public MovementPort {
 public:
  explicit RecordingMovement(PortJournal journal) : note_(std::move(journal), "movement") {}

  void lose_keyboard_focus() override;
  void steer_held_again() override;

 private:
  ReleaseNote note_;
};

class RecordingTeleport final : public TeleportPort {
 public:
  explicit RecordingTeleport(PortJournal journal) : note_(std::move(journal), "teleport") {}

 private:
  ReleaseNote note_;
};

class RecordingTravel final : public TravelPort {
 public:
  RecordingTravel(PortJournal journal, StoreFiles files);

  const StoreFiles& store_files() const override { return files_; }

 private:
  ReleaseNote note_;
  StoreFiles files_;
};

class RecordingInteraction final : public InteractionPort {
 public:
  explicit RecordingInteraction(PortJournal journal) : note_(std::move(journal), "interaction") {}

  void service_kept_appraisals(bool final) override;
  InteractionTables& tables() override { return tables_; }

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

class RecordingDiagnostics final : public DiagnosticsPort {
 public:
  explicit RecordingDiagnostics(PortJournal journal) : note_(std::move(journal), "diagnostics") {}

  void frame_started(primitives::LocalTime now, const PhaseTimes& last_phase_times) override;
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
