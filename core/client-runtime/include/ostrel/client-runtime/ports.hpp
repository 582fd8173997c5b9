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
#include <ostrel/client-model/character/spell_components.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-net/events.hpp>
#include <ostrel/client-net/session.hpp>
#include <ostrel/client-platform/present.hpp>
#include <ostrel/client-runtime/frame_diagnostics.hpp>
#include <ostrel/client-runtime/frame_events.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/primitives/world_rules.hpp>
#include <ostrel/world-data/command_numbering.hpp>
#include <ostrel/world-data/error.hpp>

#include <array>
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
class WorldStatePort;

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
};

// A real model, with the host's text encoding installed, to which nothing is ever applied.
// It keeps only which objects the server created (and has not deleted since), so that what
// waits in the session for an object is let through as in a client with a world.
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

 private:
  client_model::World world_;
  std::map<primitives::ObjectId, std::uint16_t> objects_;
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

  // --- What the slow-frame check reads ---
  // The camera's viewer position; none without one.
  virtual std::optional<ViewerPlace> viewer_place() const { return std::nullopt; }
};

class NullWorldState final : public WorldStatePort {
 public:
  bool has_world() const override { return false; }
  bool has_character() const override { return false; }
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

// The drawn scene, as the runtime changes it.
class SceneMutPort {
 public:
  virtual ~SceneMutPort() = default;

  virtual void set_environment_override_state(std::shared_ptr<EnvironmentOverride> state) = 0;
  // Releases a held landscape so that it loads again.
  virtual void release_held_landscape() {}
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
};

class NullMovement final : public MovementPort {
 public:
  void lose_keyboard_focus() override {}
  void steer_held_again() override {}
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

  // --- Explore mode, as the slow-frame check reads it ---
  // The flying speed while explore mode is on; none otherwise.
  virtual std::optional<float> explore_speed() const { return std::nullopt; }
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
