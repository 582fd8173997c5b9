#pragma once

// The root of a running client. `App` owns the configuration and the shared data store, and
// groups everything else in seven sub-records, so that each phase of the frame takes only the
// records it reads: the platform (window, clock, pacer, dialog, pump, presentation and the
// window's plain state), the frame's own state, the session's road (the link and everything
// that arrives over it), the world side, the player side, the plugin hook side and the
// diagnostics. The parts that the layers above build are held through their ports
// (ports.hpp).
//
// `App::bring_up_with_store` builds it; `App::frame_with_drawing` runs one frame
// (frame.cpp); `App::shutdown` takes it apart (shutdown.hpp). One App exists per process and
// every operation on it runs on the main thread. It implements `ShellRuntime`, the part of it
// that the shell uses. When it is dropped its components are released in a fixed order, the
// order in which the served game's client declared them, whatever the grouping.

#include <ostrel/client-config/config.hpp>
#include <ostrel/client-config/connect_failure.hpp>
#include <ostrel/client-contract/pref_value.hpp>
#include <ostrel/client-contract/pregame_view.hpp>
#include <ostrel/client-link/bulk_patch.hpp>
#include <ostrel/client-link/fetch_thread.hpp>
#include <ostrel/client-link/guarded.hpp>
#include <ostrel/client-link/net.hpp>
#include <ostrel/client-link/published.hpp>
#include <ostrel/client-link/served_pack.hpp>
#include <ostrel/client-net/events.hpp>
#include <ostrel/client-net/position.hpp>
#include <ostrel/client-platform/clock.hpp>
#include <ostrel/client-platform/frame_hook.hpp>
#include <ostrel/client-platform/present.hpp>
#include <ostrel/client-platform/pump.hpp>
#include <ostrel/client-platform/report_gate.hpp>
#include <ostrel/client-platform/shell.hpp>
#include <ostrel/client-platform/window.hpp>
#include <ostrel/client-runtime/frame_events.hpp>
#include <ostrel/client-runtime/object_identity.hpp>
#include <ostrel/client-runtime/ports.hpp>
#include <ostrel/client-runtime/server_stub.hpp>
#include <ostrel/client-runtime/shutdown.hpp>
#include <ostrel/client-runtime/startup_error.hpp>
#include <ostrel/client-runtime/window_place.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/data-sets/ddd.hpp>
#include <ostrel/data-sets/refusal.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/position.hpp>
#include <ostrel/protocol/data_messages.hpp>
#include <ostrel/world-data/dat_anim_assets.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::client_runtime {

using SharedStore = std::shared_ptr<const dat::RetailDatStore>;

// A window rectangle by its edges.
struct EdgeRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const EdgeRect&, const EdgeRect&) = default;
};

void write_form(std::string& out, const EdgeRect& rect);

// The run state the frame shares with the shell's run loops.
enum class RunState : std::uint8_t { Running = 2, Stopped = 3 };

// A text a background fetch publishes for the frame to take.
using PublishedSlot = client_link::Guarded<std::string>;

// The served art pack of the world whose overlay address key `key` names.
struct WorldPack {
  std::string key;
  client_link::PackState state;
};
using SharedWorldPack = std::shared_ptr<client_link::Guarded<WorldPack>>;

// Stores `state` when the pack still belongs to the world of `key`; a result for a world that
// has since been replaced is dropped, as is every result once the pack is abandoned.
void settle_pack(client_link::Guarded<WorldPack>& pack, std::string_view key,
                 client_link::PackState state);

// The listener the login handling tells the world's connection count.
class PopulationListener {
 public:
  virtual ~PopulationListener() = default;
  virtual void connections(std::uint32_t count) = 0;
};

// Fetches an address with a size limit: bytes, or why not.
using FetchHook = client_link::ByteFetch;

// The window, clock, pacer, dialog, pump and presentation, with the window's plain state.
struct Platform {
  std::unique_ptr<client_platform::WindowHost> window;
  std::unique_ptr<client_platform::Clock> clock;
  std::unique_ptr<client_platform::Pacer> pacer;
  std::unique_ptr<client_platform::ErrorDialogHost> dialog;
  client_platform::Pump pump;
  std::unique_ptr<client_platform::Presentation> presentation;

  // The client size the window was asked for, the one its placement answered, and the
  // presentation's size as last applied.
  client_platform::Size opened_window_size;
  client_platform::Size placed_window_size;
  client_platform::Size presented_size;
  std::optional<EdgeRect> window_rect;
  // The windowed rectangle kept while full screen.
  std::optional<EdgeRect> saved_window_rect;
  // The window size the player gave the window; saved at shutdown.
  std::optional<client_platform::Size> player_window_size;
  client_platform::FrameMetrics frame_metrics;
  bool presented_full_screen = false;
  bool presented_sync = false;
  bool window_minimized = false;
  // The window was opened at the login size.
  bool login_size_hold = false;
  std::optional<std::pair<double, double>> cursor;
  bool mouse_look_held = false;
  double mouse_look_changed_at = 0.0;
};

// The frame driver's own state between frames.
struct FrameState {
  FrameEvents frame_events;
  // Filled by the command line's scripted inputs: the preferences to apply, the actions for the
  // shell's world script, and the capture requests (frame, frames) for the world phase.
  std::vector<std::pair<std::string, client_contract::PrefValue>> scripted_preferences;
  std::vector<client_contract::ActionId> scripted_actions;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> perf_capture_requests;
  RunState run_state = RunState::Running;
  // The phase times of the previous frame, seconds.
  PhaseTimes last_phase_times{};
  // The game-time timer the clock phase samples.
  client_platform::Timer timer;
  // The phases are timed on it.
  const client_platform::TimeSource* phase_time = &client_platform::system_time();
  double start_instant = 0.0;
  // 1: a run without a session to start; 2: every other run.
  std::uint8_t start_mode = 2;
  bool preferences_started = false;
  // Counts the frames begun.
  std::uint64_t frame_number = 0;
  // The session-event delivery's per-frame budgets.
  std::optional<double> teleport_delivery_start;
  std::optional<std::uint32_t> fixed_step_event_limit;
  std::uint32_t fixed_step_events = 0;
  // A connection failure while the launcher screens are in use asks the session to end.
  bool end_session_requested = false;
  // A visual report was placed in a world with a character.
  bool report_placed = false;
};

// The link and everything the session brings in over it.
struct SessionRoad {
  std::optional<client_link::NetLink> link;
  std::deque<client_net::SessionEvent> pending_session_events;
  std::optional<client_config::ConnectFailure> connect_failure;
  std::optional<std::string> last_connect_failure_text;
  std::optional<client_link::BulkDownload> bulk_download;
  client_link::WorkClock bulk_work_clock;
  std::chrono::nanoseconds bulk_work_budget = std::chrono::milliseconds(8);
  std::optional<data_sets::DddPatcher> ddd_patcher;
  // The data patcher's summary at the end of an exchange, until the login handling takes it.
  std::optional<data_sets::EndSummary> pending_logon_record;
  // The store handed in to bring-up, if any.
  SharedStore adopted_store;
  client_net::PositionReporter position_reporter;
  // What the pre-game screens read.
  client_contract::PregameView pregame;
  std::shared_ptr<PublishedSlot> published_places = std::make_shared<PublishedSlot>();
  std::shared_ptr<PublishedSlot> published_navigation = std::make_shared<PublishedSlot>();
  // The program installs its web fetches here; without a text fetch nothing is fetched.
  std::shared_ptr<FetchHook> fetch_hook;
  std::shared_ptr<client_link::TextFetch> text_fetch_hook;
  SharedWorldPack world_pack = std::make_shared<client_link::Guarded<WorldPack>>();
  // How the fetch threads start, and how the published fetch waits between busy answers.
  client_link::StartThread start_thread = client_link::detached_threads();
  client_link::published::Wait fetch_wait;
  std::unique_ptr<PopulationListener> population_listener;
  // 0 idle, 1 entering the world, 2 logging off, 3 finished: the run ends.
  std::uint8_t login_progress = 0;

  // The session-event delivery: the hold after the player appeared (frame number, instant),
  // the events delivered since start and the environment option's last answer.
  std::optional<std::pair<std::uint64_t, double>> delivery_hold;
  std::uint64_t session_events_delivered = 0;
  // The weenie errors 0x402 delivered.
  std::uint64_t weenie_error_0402_count = 0;
  std::uint8_t environment_flag = 0;
  // What the login handling logged last of the link, so that each change is logged once; a
  // network error of 0xFF is none.
  std::optional<client_link::LinkStatus> last_link_status;
  std::uint32_t last_rejected_datagrams = 0;
  std::uint8_t last_net_error = 0xFF;
  // The frame-clock time the session became playable.
  std::optional<double> in_world_since;
  // The game UI runs: the shell start started it.
  bool ui_started = false;
  // The hold key's default now differs from the one in force.
  bool hold_key_changed = false;
  // The data exchange: 0 before the interrogation was answered, 1 answered, 2 refused at the
  // patch's begin, 3 begun, 4 ended.
  std::uint8_t patch_phase = 0;
  // The server ended its data exchange.
  bool data_exchange_finished = false;
  // An overlay manifest adopted a new store: the game tables are reloaded at the end of the
  // login handling's call.
  bool tables_reload_due = false;
  // The patch events for the pre-game screens, until the UI phase moves them.
  std::vector<client_contract::DddEvent> ddd_events;
  // The character-screen actions asked to enter the world or to create a character, with the
  // one-byte value beside the request (0xFF: none).
  bool character_request_pending = false;
  std::uint8_t character_request_value = 0xFF;

  // The UI phase and the character actions: a character is being created, or logged off.
  bool creating_character = false;
  bool logging_off = false;
};

// The world, what is drawn of it and heard, and the layers the player acts through.
struct WorldSide {
  std::unique_ptr<WorldStatePort> world_state;
  std::unique_ptr<WorldPresentationPort> world_presentation;
  std::unique_ptr<ObjectStreamPort> object_stream;
  std::shared_ptr<world_data::DatAnimAssets> anim_assets;
  // None until the shell starts it.
  std::unique_ptr<AudioPort> audio;
  std::optional<primitives::DataId> sound_table;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> audio_seed;
  std::unique_ptr<InteractionPort> interaction;
  std::unique_ptr<DialogPort> dialogs;
  std::unique_ptr<HudPort> hud;
  // The kept scene configuration and the working one the view shows.
  std::optional<client_config::SceneConfig> static_scene;
  std::optional<client_config::SceneConfig> static_view;
  // The landscape is held: it is released at the next world teardown so that it loads again.
  bool landscape_hold = false;
  // The game time the view last started over at; the marks it keeps per world.
  double view_time_mark = 0.0;
  std::optional<double> view_landblock_mark;
  std::optional<double> view_loading_mark;
  // Shared with the scene; default at bring-up.
  std::shared_ptr<EnvironmentOverride> environment_override =
      std::make_shared<EnvironmentOverride>();
  std::shared_ptr<const assets::TabooTable> taboo_table;

  // The world phase: the target-tracking inputs last applied (none: never), the render flags
  // last applied (always daylight, weather off, fog off; 2: not applied yet), the viewer cell
  // last logged, and the stand-in that answers the world's queries in a run without a server.
  std::optional<TargetTracking> applied_tracking;
  // The object identity index's preparation for the current store; none: no budget, or a
  // store that needed no build, after which no later store gets one.
  std::optional<ObjectIdentityPrep> identity_prep;
  std::array<std::uint8_t, 3> applied_render_flags{2, 2, 2};
  std::optional<ViewerCell> last_viewer_log;
  ServerStub server_stub;
};

// The player's movement, keys, travel and teleports.
struct PlayerSide {
  std::unique_ptr<MovementPort> movement;
  // What mouse steering cast between frames.
  std::vector<client_platform::KeyAction> mouse_steering;
  // Explore mode's six movement keys, then the four camera rotation keys and one more.
  std::array<bool, 11> explore_keys{};
  std::array<float, 2> orbit_stick{};
  std::unique_ptr<TravelPort> travel;
  std::unique_ptr<TeleportPort> teleport;
  // The spell table travel plans with.
  std::shared_ptr<const assets::SpellTable> spell_table;

  // The UI phase's travel step and the UI's trips: the travel requests the UI made, the
  // academy landblocks once read, the raw clock time scripted navigation preparation became
  // possible, and the movement presses counted at the last travel step.
  std::uint64_t travel_request_serial = 0;
  std::optional<std::vector<std::uint16_t>> academy_blocks;
  double nav_prep_wait_start = 0.0;
  std::uint64_t travel_movement_presses = 0;
  // Key actions and steering.
  // Frames whose key actions held a movement press.
  std::uint64_t movement_presses = 0;
  // The last jump sent: the body's motion, the power and the launch velocity.
  struct Jump {
    client_net::BodyMotion motion;
    float power = 0.0F;
    std::array<float, 3> velocity{};
  };
  std::optional<Jump> last_jump;
  // Jump actions sent, and jump actions whose send failed.
  std::uint64_t jumps_sent = 0;
  std::uint64_t jump_send_failures = 0;
  // The orbit camera's settings, kept by the preferences.
  OrbitSettings orbit_settings;
  // The world phase's camera clock and the movement state the movement commands write: one
  // byte each for forward, backward, strafe left, strafe right, turn left, turn right, hold key
  // changed, jump asked and autorun.
  double camera_time = 0.0;
  std::array<std::uint8_t, 9> movement_input{};
};

// The frame hook and what waits for its next frame.
struct HookSide {
  // The installed hook; none without one.
  std::unique_ptr<client_platform::FrameHook> hook;
  // Gathered between hook frames while a hook is installed: the HUD's chat lines, the outcomes
  // of game actions and the received wire messages (these only while the hook wants them).
  std::vector<client_contract::ChatMessage> chat_lines;
  std::vector<client_platform::frame_hook::Outcome> outcomes;
  std::vector<client_platform::WireMessage> wire_messages;
};

struct Diagnostics {
  std::unique_ptr<DiagnosticsPort> records;
  std::string build_label = "unknown";
  float slow_frame_threshold_ms = 100.0F;
  std::optional<std::array<std::uint64_t, 13>> object_census_snapshot;
  client_platform::ReportGate object_census_gate;
  std::optional<client_platform::SceneCensus> census_snapshot;
  client_platform::ReportGate census_gate;

  // The frame's measurements: the statistics' answer of this frame's start, the panel's font
  // on the renderer (never cleared), whether the panel is shown this frame, a world at the
  // previous slow-frame check, and the build id the panel names (empty: no build line).
  FrameStart frame_start;
  bool perf_font_uploaded = false;
  bool panel_shown = false;
  bool world_was_present = false;
  std::string build_id;
};

// What bring-up gets from the program: the platform handed to the shell's bring-up, or how
// to open the desktop's; how to make the presentation on the window when none is handed in;
// and the process's environment variables.
struct Host {
  std::optional<client_platform::Platform> platform;
  std::function<std::expected<client_platform::Platform, StartupError>(
      const client_config::Config&)>
      open_platform;
  std::function<std::expected<std::unique_ptr<client_platform::Presentation>, StartupError>(
      client_platform::WindowHost& window, std::uint32_t width, std::uint32_t height,
      const client_config::Config& config)>
      device_presentation;
  std::function<std::optional<std::string>(std::string_view name)> variable;
};

// The launcher's hand-over of a world to play.
struct SessionStart {
  std::string host;
  std::string account;
  // A secret.
  std::string password;
  std::filesystem::path dat_dir;
  // Applied in order.
  std::vector<std::pair<std::string, std::string>> world_switches;
  std::optional<std::filesystem::path> classic_dat_dir;
  std::optional<std::string> plugin_policy;
  std::uint16_t port = 0;
};

// A world position as the window shows it: pixels from the window's top left, and a depth in
// [0, 1].
struct ScreenPoint {
  float x = 0.0F;
  float y = 0.0F;
  float depth = 0.0F;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// Connects the configured world's link: the 1999 form with the store's login iterations, or
// the later form with the login stamp and then the logon version.
std::expected<client_link::NetLink, StartupError> connect_session_link(
    const client_config::Config& config, const dat::RetailDatStore& store,
    std::uint32_t login_stamp);

// The Unix time in milliseconds truncated to 32 bits; 0 when the clock cannot be read.
std::uint32_t login_stamp_now();

// The number of significant bits: 0 for 0, 1 for 1, 2 for 2 and 3, and so on.
std::uint64_t bit_length(std::uint64_t value);

// Whether a census equals the kept one, which holds the moved and motions counts (the tenth
// and eleventh) as their bit lengths: those two are compared by bit length, the rest exactly.
bool same_census(const std::array<std::uint64_t, 13>& kept,
                 const std::array<std::uint64_t, 13>& now);

// The camera's time step: now less the previous camera update, clamped to [0, 0.25] s.
double camera_step(double now, double camera_time);

// The environment variable's value; none when unset.
std::optional<std::string> process_variable(std::string_view name);

// The client size the window opens at, and whether it is the login size held.
struct OpenedSize {
  client_platform::Size size;
  bool login_size_hold = false;
  friend bool operator==(const OpenedSize&, const OpenedSize&) = default;
};

// 800 x 600 held while the resolution is at least 800 x 600 and the window size equals it;
// otherwise the window size.
OpenedSize opened_size(std::uint32_t resolution, client_platform::Size window_size);

// The slow-frame threshold: `--hitch-ms`, else the variable's value when it reads (trimmed) as
// a finite decimal number of at least 0, else 100.
float slow_frame_threshold(std::optional<float> hitch_ms, std::optional<std::string> variable);

// The window rectangle of a host without a window: the opened size framed by the metrics'
// borders and caption, centred on the screen and kept inside its work area when it has one.
EdgeRect worked_out_window_rect(client_platform::Size opened,
                                const client_contract::MonitorMetrics& metrics);

// The standard display modes, used when the window host reports none.
std::vector<client_contract::DisplayMode> standard_display_modes();

// The audio's seed: the clock's Unix time in seconds, or 1 when the clock has none.
std::uint32_t ran2_seed(const client_platform::Clock& clock);

// The travel store files: the `--nav-store` folder with no prefix, else the preferences file's
// folder (none when it has none) with "navigation-".
StoreFiles travel_store_files(const client_config::Config& config);

// --- The UI phase's game phase ---

// What the game phase is worked out from.
struct GamePhaseFacts {
  // The session's state; none without a link.
  std::optional<client_net::SessionState> session;
  // The login reached the character list.
  bool character_list_reached = false;
  // The link's disconnect code.
  std::optional<std::uint8_t> disconnect_code;
  // The configuration asks for the launcher screens.
  bool launcher_screens = false;
};

// The App state the game phase clears as the session moves on.
struct CharacterFlags {
  bool creating = false;
  bool logging_off = false;
  friend bool operator==(const CharacterFlags&, const CharacterFlags&) = default;
};

// Works the game phase out into the view: its four flags, the failure text, a network
// notice from a disconnect code below 21, and the phase itself, logged ("game phase {} ->
// {}") and counted when it changed. Clears the character flags as the session state says.
void work_out_game_phase(const GamePhaseFacts& facts, client_contract::PregameView& view,
                         CharacterFlags& flags);

// The extra seconds a log-off waits: 20 when the player's object is known with its
// description's bitfield holding 0x20 or 0x2000000, else 0.
double log_off_extra_delay(const client_model::World& world);

// The travel request the UI's go or plan asks for, with the id marked as the UI's (bit 63).
client_platform::TravelRequest ui_travel_request(const client_contract::UiRequest& request,
                                                 std::uint64_t serial);
inline constexpr std::uint64_t kUiTripBit = std::uint64_t{1} << 63;
// The record the spell table is read from.
inline constexpr std::uint32_t kSpellTableRecord = 0x0E00000E;
// The present phase's step for the performance panel: drawn when shown this frame and its
// font is on the renderer; a failure is logged and the frame goes on.
void draw_perf_panel(client_platform::Presentation& presentation, const Diagnostics& diagnostics);

class App final : public client_platform::ShellRuntime {
 public:
  static constexpr std::string_view kNoWindowYet = "this build opens no window yet";

  // Brings the client up over the configuration, a store already open (or none: the
  // configured data files are opened), the host and the presentation (or none: the host
  // makes one on the window). On failure everything made so far is released.
  static std::expected<std::unique_ptr<App>, StartupError> bring_up_with_store(
      client_config::Config config, SharedStore store, Host host,
      std::unique_ptr<client_platform::Presentation> presentation, const PortMakers& ports = {});

  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // One frame; false when the run ends.
  bool frame_with_drawing(client_platform::Shell& shell, bool draw);

  // Applies one window event.
  void handle_window_event(const client_platform::WindowEvent& event, std::uint32_t tick) override;
  // Turns cursor motion into camera turns while mouse look is held (mouse_look.cpp).
  void cursor_moved(double x, double y) override;
  client_platform::Pump& window_pump() override { return platform.pump; }

  // Switches between windowed and full screen and applies the configured size and sync.
  void change_presentation();
  // Resizes the presentation to a new client size; a zero side or the same size does nothing.
  static void restart_rendering_system(client_platform::Presentation& presentation,
                                       std::uint32_t width, std::uint32_t height);

  // The shell start, once, after bring-up and before the first frame: input, audio,
  // preferences, the shell's user interface, the world's facts and the game tables.
  std::expected<void, StartupError> start_shell(client_platform::Shell& shell);
  // Registers the display modes and the render scale, loads the player's preferences file and
  // chooses a picture quality for the graphics card when the player has not.
  void start_preferences();
  // Fills the game tables from the current store; each table that cannot be read is logged
  // and left empty.
  void load_store_tables();
  // Loads the scene's landblock as a static scene without a server: the presentation builds
  // the world state around it and its scene shares the App's environment override. A world
  // that cannot be built fails with the start-failure sentence, carrying the world's error.
  std::expected<void, StartupError> load_static_scene(client_config::SceneConfig scene);
  // After the store was replaced: drops what was read from the old store and loads again.
  void reload_store_tables();
  // A fresh store: the base files without their old overlay, with the world's overlay laid
  // over them; not installed.
  std::expected<dat::RetailDatStore, data_sets::Refusal> reopen_store_noting() const;
  // The configured world's facts into the HUD, the model and the pregame view.
  void apply_world_facts();
  // Fresh slots for the configured world and the background fetch of what it publishes.
  void fetch_map_places();
  // The frame's poll: published places into the pregame view, portals to travel.
  void take_published();

  // --- The session road (session_phases.cpp, delivery.cpp, logon.cpp) ---
  // Phase 0: the session's UI queue, the interaction layer's systems and the target notice.
  void ui_queue_phase(client_platform::Shell& shell);
  // Phase 3 after the failure check: the socket, the link's status and the server's time.
  // False when the run ends.
  void read_network();
  // Turns a new network error of the link into a connection failure; false when the run
  // ends with it.
  bool connect_failure_use_time();
  // Phase 4: the Logon queue, the HUD's events, the patch stream and the login handling.
  void login_events_phase(client_platform::Shell& shell);
  // The bulk patch stream's records within the work budget.
  void apply_bulk_records();
  // Phase 5: the packet layer's datagrams.
  void packets_phase();
  // The session's ClientCache queue, first step of the asset-cache phase.
  void cache_queue(client_platform::Shell& shell);
  // The session's world-object queue, in the world phase.
  void world_object_queue(client_platform::Shell& shell);

  // Delivers the events waiting in the App and those the link's session produced, one at a
  // time, depth first.
  void deliver_session_events(client_platform::Shell& shell, double now);
  // The same over a session given (none: no session).
  void deliver_session_events_over(client_platform::Shell& shell, double now,
                                   client_net::SessionCore* session);
  // The login handling of delivered events.
  void process_logon_event_queue(client_platform::Shell& shell,
                                 std::vector<client_net::SessionEvent> events);
  // The HUD model's application of events; answers the new chat lines.
  std::vector<std::string> apply_hud_events(std::span<const client_net::SessionEvent> events,
                                            double now);
  // The player-teleport step.
  void player_teleport_use_time(client_platform::Shell& shell);
  // --- Sessions (lifecycle.cpp) ---
  // Prepares the client for the start's world and connects its link.
  std::expected<void, StartupError> begin_session(client_platform::Shell& shell,
                                                  const SessionStart& start);
  // Ends what ran before, makes the world's configuration, keeps or reopens the data files,
  // makes the data patcher anew and starts the fetches of what the world publishes.
  std::expected<void, StartupError> prepare_session(client_platform::Shell& shell,
                                                    const SessionStart& start);
  // Logs off and returns every per-session part to its state before the session; the shell
  // is told last. Never fails; without a link it skips the log-off.
  void end_session(client_platform::Shell& shell);
  // The launcher's switch of data folders; nothing while a session runs or when the folders
  // are the configured ones (compared as paths).
  std::expected<void, StartupError> use_data_files(
      const std::filesystem::path& dat_dir,
      const std::optional<std::filesystem::path>& classic_dat_dir);
  // Installs a newly opened store into every part that holds one, and counts the change in
  // the store generation.
  void adopt_store_into(SharedStore store);

  // --- The data exchange (ddd.cpp) ---
  // One data-download event of the login handling.
  void handle_ddd_event(const client_net::DddEvent& event);
  // The interrogation: the high-resolution grant, the answer with its iteration lists, the
  // patch's phase and the first patch event.
  void ddd_interrogation(const client_net::ddd::Interrogation& interrogation);
  void ddd_begin(const protocol::DddBeginDdd& begin);
  void ddd_data(const protocol::DddData& data);
  void ddd_error(const protocol::DddError& error);
  void ddd_end();
  void ddd_patchtime_pending();
  // The world's overlay laid again over the base files it was made over.
  void ddd_overlay_manifest(const protocol::DddOverlayManifest& manifest);
  // Starts the bulk stream at the server's address, or declines it.
  void ddd_bulk_offer(const protocol::DddBulkOffer& offer);
  // The after-steps at the end of the login handling's call: the tables reloaded after a
  // manifest, the exchange's summary with the reopened store, and the refusal's session end.
  // True when the refusal step ran, so that the automatic entry does not run in that call.
  bool finish_ddd_exchange();
  // The store reopened over the patched files and handed to every holder, the tables
  // reloaded and the world built again.
  void invalidate_after_ddd(const std::set<data_sets::Slot>& changed);
  // Ends the session because the world's data is refused, with its text on the disconnected
  // screen.
  void end_session_refused(const data_sets::Refusal& refusal);

  // --- The world view (world_view.cpp) ---
  // Mirrors the object stream's objects into the presentation, updates the character, and
  // logs the object census when it changed and its gate is open.
  void sync_objects();
  // Tears the drawn world down and returns the view state to where it was at bring-up.
  void reset_world_view();
  // A world position on the window with a depth value; none without a world, behind or too
  // close to the viewer, or outside the game viewport.
  std::optional<ScreenPoint> screen_point_depth(const primitives::Position& position,
                                                float depth_bias) const;

  // --- Key actions, steering and movement input (key_actions.cpp, mouse_look.cpp) ---
  // The second half of the UI phase: the dead flag, the queued motion commands, the frame's
  // key actions dispatched to their consumers and, under the orbit scheme, mouse steering.
  void key_actions_and_steering(client_platform::Shell& shell);
  // Under the orbit scheme, with a world and a character: the mouse steers the character and
  // the orbit camera.
  void steer_by_orbit();
  // Presses or releases the mouse-look button.
  void mouse_look_button(bool pressed);
  // Plays the transient motions the movement keys queued; refusals go to the chat scroll.
  void play_transient_motions();
  // Stops an automatic attack when the player started moving forward.
  void abort_automatic_attack_on_new_forward_movement();

  // --- The world phase (world_phase.cpp) ---
  // Phase 8: the landscape at the player's placement, the simulation, the camera, the
  // world-object queue, the position reports, streaming and the UI's composition.
  void world_phase(client_platform::Shell& shell);
  // The scene that waits for the server to place the player, kept for the world views after
  // this one too.
  void wait_for_placement(client_config::SceneConfig scene);
  // Loads the waiting scene once the player's object is placed; true while a scene still
  // waits.
  bool load_pending_scene();
  // Logs the census of the scene just loaded.
  void report_scene();
  // The player's position reports.
  void position_use_time();
  // Render preferences and landblock streaming.
  void stream_world();
  // The object identity build: a new preparation for a replaced store, one step, and on the
  // step that finishes it the summary line and the offer to the presentation.
  void object_identity_use_time();
  // The interaction layer's drawing-time step: the second flush of the model's requests.
  void interaction_use_time();

  // --- The UI phase (ui_phase.cpp), the request runner (run_request.cpp) and the character
  // actions (character_actions.cpp) ---
  // Phase 7's first part: era features, dialogs, kept requests, the game phase, the front
  // end's frame and travel.
  void ui_phase(client_platform::Shell& shell);
  // The game phase into the pregame view.
  void build_host_state();
  // The published navigation and travel's step: the full step when there is something to
  // travel for, else the idle one.
  void travel_use_time();
  bool travel_full_step_due() const;
  // One request of the UI; answers the preference requests nothing applied.
  std::vector<client_contract::UiRequest> run_request(client_contract::UiRequest request,
                                                      const UiRequestCallback& callback,
                                                      double now);
  void run_character_actions(std::vector<client_contract::CharacterAction> actions);
  void run_chargen_actions(std::vector<client_contract::CharGenAction> actions);
  void log_off_character();

  // --- The frame's diagnostics and scripted inputs (frame_statistics.cpp, slow_frame.cpp,
  // scripted_inputs.cpp) ---
  // The first service before the phases: the previous frame into the statistics, then the
  // running performance capture fed and, when complete, written.
  void frame_statistics();
  void perf_capture_use_time();
  // The second: the frame that ended into the slow-frame log, and the report it asks for.
  void slow_frame_check();
  void write_hitch_report(const HitchRequest& request);
  // The fourth: the frame counted and the command line's entries of this frame served.
  void scripted_use_time();
  // The world phase's step for the performance panel: whether it is shown, and its font
  // uploaded once.
  void perf_font_use_time();

  // Takes the App apart in the thirteen cleanup steps; never fails.
  static CleanupLog shutdown(std::unique_ptr<App> app, client_platform::Shell& shell);
  // Writes the window's place and size into the preferences being saved.
  void save_window_size(client_contract::UserPreferences& document) const;

  std::uint64_t frames_presented() const {
    return frame.frame_events.count(FrameEventKind::FramePresented);
  }

  client_config::Config config;
  SharedStore store;
  // Counts the stores adopted; only grows.
  std::uint64_t store_generation = 0;
  // The configured client size the run started with.
  client_config::Size starting_size;

  Platform platform;
  FrameState frame;
  SessionRoad session;
  WorldSide world;
  PlayerSide player;
  HookSide hooks;
  Diagnostics diagnostics;
  // How bring-up made the ports; the shell start makes the audio with it.
  PortMakers port_makers;

 private:
  // Whether the sound table's waves are made again when the table keeps its id.
  enum class WavesFrom : std::uint8_t { KeptTable, NewStore };

  App() = default;
  void load_tables(WavesFrom waves);
  // Releases the components in their declared order.
  void release();
};

}  // namespace ostrel::client_runtime
