#pragma once

// The client's whole start-up configuration: who to log in as and where, which data files to
// open, how the window and the scene are set up, what a scripted or headless run does, which
// plugins to load and how to log. Built once from the built-in defaults, UserPreferences.ini
// and the command line (command_line.hpp); a session works on a copy with its world's
// switches applied.

#include <ostrel/client-config/error.hpp>
#include <ostrel/client-config/render_prefs.hpp>
#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/primitives/world_rules.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::client_config {

class Preferences;

// The camera's follow settings.
struct CameraPreferences {
  bool align_to_slope = true;
  float stiffness = 0.45F;
  float adjustment_speed = 40.0F;
  friend bool operator==(const CameraPreferences&, const CameraPreferences&) = default;
};

// The mouse-look filter's settings.
struct MouseLookPreferences {
  float sensitivity = 0.25F;
  float smoothing = 0.0F;  // 0 to 1
  bool invert_y = false;
  bool use_mouse_turning = false;
  friend bool operator==(const MouseLookPreferences&, const MouseLookPreferences&) = default;
};

// Where a free flight starts: a landblock, the place within it (0 to 192 across), the
// camera's height and its direction in radians.
struct ExplorePlace {
  primitives::LandblockId landblock;
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;
  float yaw = 0.0F;
  float pitch = 0.0F;
  friend bool operator==(const ExplorePlace&, const ExplorePlace&) = default;
};

// What --explore asks for: a place, or none (the flight starts where it would by itself).
struct ExploreRequest {
  std::optional<ExplorePlace> place;
  friend bool operator==(const ExploreRequest&, const ExploreRequest&) = default;
};

// A scripted walk between one or two cells.
struct ProofSpec {
  primitives::CellId start;
  std::optional<primitives::CellId> goal;
  bool smite = true;
  bool creatures = true;
  bool try_recalls = false;
  friend bool operator==(const ProofSpec&, const ProofSpec&) = default;
};

// What the configuration takes from a visual report line.
struct VisualReport {
  std::optional<primitives::CellId> cell;
  std::optional<primitives::LandblockId> landblock;
  std::optional<primitives::ServerTime> game_time;
  float field_of_view = 0.0F;
  std::uint32_t aspect = 0;
  // Comma-separated "name=value" items; empty when the report carries none.
  std::string settings;
  friend bool operator==(const VisualReport&, const VisualReport&) = default;
};

// The readers of the explore place, the navigation proof proof and the visual report texts,
// which the layers that own those texts install. Each gives its record or the reason the
// text does not read. The defaults serve a headless run: an empty place text is the request
// that names no place, and every other text is refused because the reader is not in the
// program.
struct TextReaders {
  std::function<std::expected<ExploreRequest, std::string>(std::string_view)> explore;
  std::function<std::expected<ProofSpec, std::string>(std::string_view)> nav_proof;
  std::function<std::expected<VisualReport, std::string>(std::string_view)> report;

  static TextReaders built_in();
};

// The served game's remaining classic switches.
struct RetailFlags {
  std::string language;
  std::string zone_ticket;  // a secret: never shown
  std::string migration_url;
  std::uint32_t debug = 0xFFFFF1F7;
  bool rodat = true;
  bool usemem = false;
  bool glsticket = false;
  friend bool operator==(const RetailFlags&, const RetailFlags&) = default;
};

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

enum class WorldBase : std::uint8_t { Modern = 0, Classic = 1 };

void write_form(std::string& out, WorldBase base);

// The scene's start-up settings.
struct SceneConfig {
  primitives::LandblockId landblock{0xA9B4};
  std::optional<primitives::CellId> start_cell;
  bool cell_statics = true;
  bool mesh_collision = true;
  std::uint32_t land_radius = 15;
  std::uint32_t scenery_radius = 1;
  std::optional<std::chrono::milliseconds> stream_budget;
  RenderPreferences render;
  float camera_height = 45.0F;
  bool character = true;
  std::optional<float> time_of_day;
  std::optional<primitives::ServerTime> game_time;
  bool world_fog = true;
  CameraPreferences camera;
  MouseLookPreferences mouse_look;
  bool particles = true;
  bool material_translucency = true;
  bool release_interiors = true;
  bool object_state_draw = true;
  bool indoor_viewpoint_gate = true;
  bool lod_object_guard = true;
  bool object_identity_cache = true;
  std::optional<std::chrono::milliseconds> object_identity_budget;
  friend bool operator==(const SceneConfig&, const SceneConfig&) = default;
};

struct ScheduledText {
  std::uint64_t frame = 0;
  std::string text;
  friend bool operator==(const ScheduledText&, const ScheduledText&) = default;
};

struct ScheduledAction {
  std::uint64_t frame = 0;
  std::uint32_t action = 0;
  friend bool operator==(const ScheduledAction&, const ScheduledAction&) = default;
};

struct ScheduledCapture {
  std::uint64_t frame = 0;
  std::uint32_t frames = 0;
  friend bool operator==(const ScheduledCapture&, const ScheduledCapture&) = default;
};

struct Config {
  // Login and server.
  RetailFlags retail;
  std::string account_key;  // the account switch with ASCII letters lower-cased
  std::string account;      // as typed; may hold a password behind a colon
  std::string host;
  std::int32_t port = 7304;
  std::filesystem::path prefs_path;
  bool prefs_named = false;
  std::string user;
  std::string create;
  std::string gls_ticket_direct;  // a secret
  std::string vg_password;        // a secret
  std::int32_t outport = 0;       // 0: any local port

  // Window, display, camera and input.
  Size size{800, 600};
  std::optional<Size> window_size;
  std::optional<Point> window_position;
  std::uint32_t resolution = 0x04000300;  // width in the high 16 bits, height in the low
  std::uint32_t refresh_rate = 0;
  bool full_screen = false;
  bool sync_to_refresh = false;
  bool window_full_screen = false;
  float camera_stiffness = 0.45F;
  float camera_adjustment_speed = 40.0F;
  bool camera_align_to_slope = true;
  float mouse_look_sensitivity = 0.25F;
  float mouse_look_smoothing = 0.0F;
  bool invert_mouse_look_y = false;
  bool use_mouse_turning = false;
  RenderPreferences render;

  // Run mode and scripted runs.
  bool headless = false;
  std::optional<std::uint64_t> frames;
  std::optional<std::string> capture;
  std::optional<std::string> frame_times;
  std::vector<std::pair<std::uint64_t, std::string>> capture_at;
  std::vector<ScheduledText> set_at;
  std::vector<ScheduledAction> action_at;
  std::vector<ScheduledCapture> perf_capture_at;
  double linger = 0.0;  // seconds
  std::optional<std::uint32_t> cast;
  std::vector<std::string> say;
  std::vector<std::string> use_targets;
  std::optional<VisualReport> report;
  std::optional<primitives::ServerTime> game_time;
  std::optional<float> time_of_day;
  std::optional<ExploreRequest> explore;
  bool real_time = false;
  bool simulated_time = false;
  bool console = true;
  bool ui = true;
  bool sound = true;
  bool world = true;
  bool character = true;

  // Data files and world.
  std::filesystem::path dat_dir;
  std::optional<std::filesystem::path> classic_dat_dir;
  std::optional<std::filesystem::path> overlay_dat_dir;
  std::optional<std::filesystem::path> art_pack;
  std::optional<std::filesystem::path> base_pack;
  std::optional<WorldBase> world_base;
  std::optional<primitives::EraId> era;
  primitives::EraFeatureOverrides era_features;
  std::string logon_version = "1802";
  bool wire_1999 = false;
  primitives::WorldRules world_rules;
  std::optional<std::string> world_status;
  bool bulk_patch = true;

  // Scene and start place.
  primitives::LandblockId landblock{0xA9B4};
  std::optional<primitives::CellId> start_cell;
  std::uint32_t land_radius = 15;    // at most 25
  std::uint32_t scenery_radius = 1;  // at most 15
  bool cell_statics = true;
  bool mesh_collision = true;
  std::optional<std::uint32_t> stream_budget_ms;
  std::optional<std::uint32_t> object_identity_ms;
  std::optional<float> hitch_ms;

  // Connection.
  bool connect = true;
  bool enter_world = false;
  bool front_door = false;

  // Navigation, plugins and logging.
  std::optional<ProofSpec> nav_proof;
  std::optional<std::string> nav_store;
  std::optional<std::string> nav_published;
  std::vector<std::string> nav_prep;
  bool plugins_enabled = true;
  std::vector<std::filesystem::path> plugins;
  std::vector<std::filesystem::path> offer_plugins;
  bool plugin_dev = false;
  std::optional<std::string> plugin_policy;
  std::optional<std::string> log;
  bool log_file = false;
  bool log_spans = false;

  // The defaults, with `dat_dir` from default_dat_dir().
  static Config defaults();

  // Defaults, then the preferences file, then the command line read twice around it (first
  // to learn which file to read and whether the run is headless, then so that it wins). The
  // arguments exclude the program name; `named` says the preferences file was chosen
  // explicitly. A headless run whose file nobody named reads none.
  static std::expected<Config, ConfigError> from_args_and_prefs_named_at(
      std::span<const std::string> args, const std::filesystem::path& prefs_path, bool named,
      const TextReaders& readers = TextReaders::built_in());

  // Applies one of the seven settings a world may give its sessions (era, wire, world-base,
  // era-features, world-status, logon-version, world-profile) exactly as the command line
  // does; any other name is refused.
  std::expected<void, std::string> apply_world_switch(std::string_view name,
                                                      std::optional<std::string_view> value);

  // A copy with the seven settings a world may give (era, wire_1999, world_base,
  // era_features, world_status, logon_version, world_rules) back at their defaults: the start
  // of a session's configuration, to which the chosen world's switches are then applied.
  Config without_world_switches() const;

  // Sets the fields the preferences' keys name, leaving a field whose key is absent or does
  // not read as it was.
  void apply_preferences(const Preferences& preferences);

  SceneConfig scene_config() const;

  // (server port, local port); refused unless `port` lies in 1..65535.
  std::expected<std::pair<std::uint16_t, std::uint16_t>, std::string> connect_ports() const;
  std::expected<void, std::string> require_account_and_host() const;
  // The account name without a password written behind a colon.
  std::string account_name() const;
  // "title | name", or the title alone when no name is configured.
  std::string window_title_for(std::string_view title) const;

  // Field by field; a copy is a whole copy.
  friend bool operator==(const Config&, const Config&) = default;
};

// Every field in the record form, with the password, the tickets and a password written
// behind the account name shown as "<hidden>".
void write_form(std::string& out, const Config& config);
void write_form(std::string& out, const SceneConfig& scene);
void write_form(std::string& out, const CameraPreferences& camera);
void write_form(std::string& out, const MouseLookPreferences& mouse_look);
void write_form(std::string& out, const ExplorePlace& place);
void write_form(std::string& out, const ExploreRequest& request);
void write_form(std::string& out, const ProofSpec& proof);
void write_form(std::string& out, const VisualReport& report);

// The current working folder (empty when it cannot be read), then the folder of the running
// program (left out when it cannot be found).
std::vector<std::filesystem::path> dat_dir_candidates();
// The first candidate that holds the data files; empty when none does, so that a run started
// outside a data folder opens no data rather than failing on the wrong folder.
std::filesystem::path default_dat_dir();
// The same over given candidates.
std::filesystem::path default_dat_dir_among(std::span<const std::filesystem::path> candidates);

}  // namespace ostrel::client_config
