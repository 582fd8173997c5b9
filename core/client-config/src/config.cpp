#include <fmt/format.h>

#include <ostrel/client-config/config.hpp>
#include <ostrel/client-config/corestrings.hpp>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/dat/locate.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <system_error>

namespace ostrel::client_config {

namespace {

using primitives::RecordForm;

constexpr std::string_view kHidden = "<hidden>";

// A connecting run gets the budget given; without one given, `connecting` chooses it.
std::optional<std::chrono::milliseconds> budget(std::optional<std::uint32_t> given, bool connecting,
                                                std::uint32_t connecting_ms) {
  if (given) {
    if (*given == 0) {
      return std::nullopt;
    }
    return std::chrono::milliseconds(*given);
  }
  if (connecting) {
    return std::chrono::milliseconds(connecting_ms);
  }
  return std::nullopt;
}

// A secret field: whether it holds anything, never what.
std::string hidden(std::string_view secret) {
  return secret.empty() ? std::string() : std::string(kHidden);
}

std::string shown_account(std::string_view account) {
  const auto colon = account.find(':');
  if (colon == std::string_view::npos) {
    return std::string(account);
  }
  return fmt::format("{}:{}", account.substr(0, colon), kHidden);
}

void write_path(std::string& out, const std::filesystem::path& path) {
  primitives::write_form(out, path.string());
}

struct PathForm {
  const std::filesystem::path& path;
};
void write_form(std::string& out, const PathForm& path) {
  write_path(out, path.path);
}

std::optional<std::string> path_text(const std::optional<std::filesystem::path>& path) {
  if (!path) {
    return std::nullopt;
  }
  return path->string();
}

std::vector<std::string> path_texts(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const auto& path : paths) {
    out.push_back(path.string());
  }
  return out;
}

struct HexForm {
  std::uint64_t value;
  int digits;
};
void write_form(std::string& out, const HexForm& hex) {
  out += "0x";
  primitives::write_hex(out, hex.value, hex.digits);
}

}  // namespace

TextReaders TextReaders::built_in() {
  TextReaders readers;
  readers.explore = [](std::string_view text) -> std::expected<ExploreRequest, std::string> {
    if (text.empty()) {
      return ExploreRequest{};
    }
    return std::unexpected(std::string("this program reads no place texts"));
  };
  readers.nav_proof = [](std::string_view) -> std::expected<ProofSpec, std::string> {
    return std::unexpected(std::string("this program reads no navigation proof texts"));
  };
  readers.report = [](std::string_view) -> std::expected<VisualReport, std::string> {
    return std::unexpected(std::string("this program reads no report texts"));
  };
  return readers;
}

void write_form(std::string& out, WorldBase base) {
  out += base == WorldBase::Modern ? "Modern" : "Classic";
}

std::string ConfigError::display() const {
  switch (kind) {
    case Kind::Refused:
      break;
    case Kind::File:
      return reason.empty() ? error.message() : reason;
    case Kind::InvalidPreferences:
      return reason;
  }
  auto text = corestrings::display_string(205);
  if (!reason.empty()) {
    text += " (";
    text += reason;
    text += ')';
  }
  return text;
}

ConfigError ConfigError::refused(std::string reason) {
  ConfigError error;
  error.reason = std::move(reason);
  return error;
}

ConfigError ConfigError::file(std::error_code code, std::string reason) {
  ConfigError error;
  error.kind = Kind::File;
  error.reason = std::move(reason);
  error.error = code;
  return error;
}

ConfigError ConfigError::invalid_preferences(std::string reason) {
  ConfigError error;
  error.kind = Kind::InvalidPreferences;
  error.reason = std::move(reason);
  error.error = std::make_error_code(std::errc::invalid_argument);
  return error;
}

void write_form(std::string& out, const ConfigError& error) {
  constexpr std::string_view kKinds[] = {"Refused", "File", "InvalidPreferences"};
  RecordForm(out, "ConfigError")
      .field("kind", kKinds[static_cast<std::size_t>(error.kind)])
      .field("reason", error.reason)
      .field("error", error.error.message())
      .end();
}

Config Config::defaults() {
  Config config;
  config.dat_dir = default_dat_dir();
  return config;
}

Config Config::without_world_switches() const {
  const Config defaults;
  Config copy = *this;
  copy.era = defaults.era;
  copy.wire_1999 = defaults.wire_1999;
  copy.world_base = defaults.world_base;
  copy.era_features = defaults.era_features;
  copy.world_status = defaults.world_status;
  copy.logon_version = defaults.logon_version;
  copy.world_rules = defaults.world_rules;
  return copy;
}

SceneConfig Config::scene_config() const {
  const bool connecting = connect && (!account_key.empty() || !host.empty());
  SceneConfig scene;
  scene.landblock = landblock;
  scene.start_cell = start_cell;
  scene.cell_statics = cell_statics;
  scene.mesh_collision = mesh_collision;
  scene.land_radius = land_radius;
  scene.scenery_radius = scenery_radius;
  scene.stream_budget = budget(stream_budget_ms, connecting, 4);
  scene.render = render;
  scene.camera_height = 45.0F;
  scene.character = character;
  scene.time_of_day = time_of_day;
  scene.game_time = game_time;
  scene.world_fog = true;
  scene.camera =
      CameraPreferences{camera_align_to_slope, camera_stiffness, camera_adjustment_speed};
  scene.mouse_look = MouseLookPreferences{mouse_look_sensitivity, mouse_look_smoothing,
                                          invert_mouse_look_y, use_mouse_turning};
  scene.particles = true;
  scene.material_translucency = true;
  scene.release_interiors = true;
  scene.object_state_draw = true;
  scene.indoor_viewpoint_gate = true;
  scene.lod_object_guard = true;
  scene.object_identity_cache = true;
  scene.object_identity_budget = budget(object_identity_ms, connecting, 3);
  return scene;
}

std::expected<std::pair<std::uint16_t, std::uint16_t>, std::string> Config::connect_ports() const {
  if (port < 1 || port > 65535) {
    return std::unexpected(std::string("Server port must be between 1 and 65535"));
  }
  const auto local = outport >= 0 && outport < 65536 ? static_cast<std::uint16_t>(outport) : 0;
  return std::pair{static_cast<std::uint16_t>(port), static_cast<std::uint16_t>(local)};
}

std::expected<void, std::string> Config::require_account_and_host() const {
  if (account_key.empty()) {
    return std::unexpected(std::string("You must specify an account name"));
  }
  if (host.empty()) {
    return std::unexpected(std::string("You must specify a host name"));
  }
  return {};
}

std::string Config::account_name() const {
  if (!vg_password.empty()) {
    return account_key;
  }
  return account_key.substr(0, account_key.find(':'));
}

std::string Config::window_title_for(std::string_view title) const {
  std::string_view name = account;
  if (vg_password.empty()) {
    name = name.substr(0, name.find(':'));
  }
  name = client_contract::trim_white(name);
  if (name.empty()) {
    return std::string(title);
  }
  return fmt::format("{} | {}", title, name);
}

std::vector<std::filesystem::path> dat_dir_candidates() {
  std::vector<std::filesystem::path> candidates;
  std::error_code error;
  auto current = std::filesystem::current_path(error);
  candidates.push_back(error ? std::filesystem::path() : current);
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && program.has_parent_path()) {
    candidates.push_back(program.parent_path());
  }
  return candidates;
}

std::filesystem::path default_dat_dir_among(std::span<const std::filesystem::path> candidates) {
  auto found = dat::locate::locate_modern_dats(candidates);
  if (found) {
    return *found;
  }
  return {};
}

std::filesystem::path default_dat_dir() {
  const auto candidates = dat_dir_candidates();
  return default_dat_dir_among(candidates);
}

void write_form(std::string& out, const CameraPreferences& camera) {
  RecordForm(out, "CameraPreferences")
      .field("align_to_slope", camera.align_to_slope)
      .field("stiffness", camera.stiffness)
      .field("adjustment_speed", camera.adjustment_speed)
      .end();
}

void write_form(std::string& out, const MouseLookPreferences& mouse_look) {
  RecordForm(out, "MouseLookPreferences")
      .field("sensitivity", mouse_look.sensitivity)
      .field("smoothing", mouse_look.smoothing)
      .field("invert_y", mouse_look.invert_y)
      .field("use_mouse_turning", mouse_look.use_mouse_turning)
      .end();
}

void write_form(std::string& out, const ExplorePlace& place) {
  RecordForm(out, "ExplorePlace")
      .field("landblock", HexForm{place.landblock.value, 4})
      .field("x", place.x)
      .field("y", place.y)
      .field("z", place.z)
      .field("yaw", place.yaw)
      .field("pitch", place.pitch)
      .end();
}

void write_form(std::string& out, const ExploreRequest& request) {
  RecordForm(out, "ExploreRequest").field("place", request.place).end();
}

namespace {
std::optional<HexForm> cell_hex(std::optional<primitives::CellId> cell) {
  if (!cell) {
    return std::nullopt;
  }
  return HexForm{cell->value, 8};
}
std::optional<HexForm> landblock_hex(std::optional<primitives::LandblockId> landblock) {
  if (!landblock) {
    return std::nullopt;
  }
  return HexForm{landblock->value, 4};
}
std::optional<double> seconds(std::optional<std::chrono::milliseconds> duration) {
  if (!duration) {
    return std::nullopt;
  }
  return static_cast<double>(duration->count()) / 1000.0;
}
}  // namespace

void write_form(std::string& out, const ProofSpec& proof) {
  RecordForm(out, "ProofSpec")
      .field("start", HexForm{proof.start.value, 8})
      .field("goal", cell_hex(proof.goal))
      .field("smite", proof.smite)
      .field("creatures", proof.creatures)
      .field("try_recalls", proof.try_recalls)
      .end();
}

void write_form(std::string& out, const VisualReport& report) {
  RecordForm(out, "VisualReport")
      .field("cell", cell_hex(report.cell))
      .field("landblock", landblock_hex(report.landblock))
      .field("game_time", report.game_time)
      .field("field_of_view", report.field_of_view)
      .field("aspect", report.aspect)
      .field("settings", report.settings)
      .end();
}

void write_form(std::string& out, const SceneConfig& scene) {
  RecordForm(out, "SceneConfig")
      .field("landblock", HexForm{scene.landblock.value, 4})
      .field("start_cell", cell_hex(scene.start_cell))
      .field("cell_statics", scene.cell_statics)
      .field("mesh_collision", scene.mesh_collision)
      .field("land_radius", scene.land_radius)
      .field("scenery_radius", scene.scenery_radius)
      .field("stream_budget_s", seconds(scene.stream_budget))
      .field("render", scene.render)
      .field("camera_height", scene.camera_height)
      .field("character", scene.character)
      .field("time_of_day", scene.time_of_day)
      .field("game_time", scene.game_time)
      .field("world_fog", scene.world_fog)
      .field("camera", scene.camera)
      .field("mouse_look", scene.mouse_look)
      .field("particles", scene.particles)
      .field("material_translucency", scene.material_translucency)
      .field("release_interiors", scene.release_interiors)
      .field("object_state_draw", scene.object_state_draw)
      .field("indoor_viewpoint_gate", scene.indoor_viewpoint_gate)
      .field("lod_object_guard", scene.lod_object_guard)
      .field("object_identity_cache", scene.object_identity_cache)
      .field("object_identity_budget_s", seconds(scene.object_identity_budget))
      .end();
}

namespace {

struct SizeForm {
  Size size;
};
void write_form(std::string& out, const SizeForm& size) {
  out += fmt::format("{}x{}", size.size.width, size.size.height);
}
std::optional<SizeForm> size_form(std::optional<Size> size) {
  if (!size) {
    return std::nullopt;
  }
  return SizeForm{*size};
}
std::optional<std::pair<std::int32_t, std::int32_t>> point_form(std::optional<Point> point) {
  if (!point) {
    return std::nullopt;
  }
  return std::pair{point->x, point->y};
}

void write_retail(std::string& out, const RetailFlags& retail) {
  RecordForm(out, "RetailFlags")
      .field("language", retail.language)
      .field("zone_ticket", hidden(retail.zone_ticket))
      .field("migration_url", retail.migration_url)
      .field("debug", HexForm{retail.debug, 8})
      .field("rodat", retail.rodat)
      .field("usemem", retail.usemem)
      .field("glsticket", retail.glsticket)
      .end();
}

struct RetailForm {
  const RetailFlags& retail;
};
void write_form(std::string& out, const RetailForm& retail) {
  write_retail(out, retail.retail);
}

std::vector<std::pair<std::uint64_t, std::string>> texts_of(const std::vector<ScheduledText>& in) {
  std::vector<std::pair<std::uint64_t, std::string>> out;
  for (const auto& entry : in) {
    out.emplace_back(entry.frame, entry.text);
  }
  return out;
}
std::vector<std::pair<std::uint64_t, std::uint32_t>> actions_of(
    const std::vector<ScheduledAction>& in) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> out;
  for (const auto& entry : in) {
    out.emplace_back(entry.frame, entry.action);
  }
  return out;
}
std::vector<std::pair<std::uint64_t, std::uint32_t>> captures_of(
    const std::vector<ScheduledCapture>& in) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> out;
  for (const auto& entry : in) {
    out.emplace_back(entry.frame, entry.frames);
  }
  return out;
}

}  // namespace

void write_form(std::string& out, const Config& config) {
  std::optional<std::string> era;
  if (config.era) {
    era = primitives::to_form(*config.era);
  }
  RecordForm(out, "Config")
      .field("retail", RetailForm{config.retail})
      .field("account_key", shown_account(config.account_key))
      .field("account", shown_account(config.account))
      .field("host", config.host)
      .field("port", config.port)
      .field("prefs_path", PathForm{config.prefs_path})
      .field("prefs_named", config.prefs_named)
      .field("user", config.user)
      .field("create", config.create)
      .field("gls_ticket_direct", hidden(config.gls_ticket_direct))
      .field("vg_password", hidden(config.vg_password))
      .field("outport", config.outport)
      .field("size", SizeForm{config.size})
      .field("window_size", size_form(config.window_size))
      .field("window_position", point_form(config.window_position))
      .field("resolution", HexForm{config.resolution, 8})
      .field("refresh_rate", config.refresh_rate)
      .field("full_screen", config.full_screen)
      .field("sync_to_refresh", config.sync_to_refresh)
      .field("window_full_screen", config.window_full_screen)
      .field("camera_stiffness", config.camera_stiffness)
      .field("camera_adjustment_speed", config.camera_adjustment_speed)
      .field("camera_align_to_slope", config.camera_align_to_slope)
      .field("mouse_look_sensitivity", config.mouse_look_sensitivity)
      .field("mouse_look_smoothing", config.mouse_look_smoothing)
      .field("invert_mouse_look_y", config.invert_mouse_look_y)
      .field("use_mouse_turning", config.use_mouse_turning)
      .field("render", config.render)
      .field("headless", config.headless)
      .field("frames", config.frames)
      .field("capture", config.capture)
      .field("frame_times", config.frame_times)
      .field("capture_at", config.capture_at)
      .field("set_at", texts_of(config.set_at))
      .field("action_at", actions_of(config.action_at))
      .field("perf_capture_at", captures_of(config.perf_capture_at))
      .field("linger", config.linger)
      .field("cast", config.cast)
      .field("say", config.say)
      .field("use_targets", config.use_targets)
      .field("report", config.report)
      .field("game_time", config.game_time)
      .field("time_of_day", config.time_of_day)
      .field("explore", config.explore)
      .field("real_time", config.real_time)
      .field("simulated_time", config.simulated_time)
      .field("console", config.console)
      .field("ui", config.ui)
      .field("sound", config.sound)
      .field("world", config.world)
      .field("character", config.character)
      .field("dat_dir", PathForm{config.dat_dir})
      .field("classic_dat_dir", path_text(config.classic_dat_dir))
      .field("overlay_dat_dir", path_text(config.overlay_dat_dir))
      .field("art_pack", path_text(config.art_pack))
      .field("base_pack", path_text(config.base_pack))
      .field("world_base", config.world_base)
      .field("era", era)
      .field("era_features", config.era_features.text())
      .field("logon_version", config.logon_version)
      .field("wire_1999", config.wire_1999)
      .field("world_rules", config.world_rules)
      .field("world_status", config.world_status)
      .field("bulk_patch", config.bulk_patch)
      .field("landblock", HexForm{config.landblock.value, 4})
      .field("start_cell", cell_hex(config.start_cell))
      .field("land_radius", config.land_radius)
      .field("scenery_radius", config.scenery_radius)
      .field("cell_statics", config.cell_statics)
      .field("mesh_collision", config.mesh_collision)
      .field("stream_budget_ms", config.stream_budget_ms)
      .field("object_identity_ms", config.object_identity_ms)
      .field("hitch_ms", config.hitch_ms)
      .field("connect", config.connect)
      .field("enter_world", config.enter_world)
      .field("front_door", config.front_door)
      .field("nav_proof", config.nav_proof)
      .field("nav_store", config.nav_store)
      .field("nav_published", config.nav_published)
      .field("nav_prep", config.nav_prep)
      .field("plugins_enabled", config.plugins_enabled)
      .field("plugins", path_texts(config.plugins))
      .field("offer_plugins", path_texts(config.offer_plugins))
      .field("plugin_dev", config.plugin_dev)
      .field("plugin_policy", config.plugin_policy)
      .field("log", config.log)
      .field("log_file", config.log_file)
      .field("log_spans", config.log_spans)
      .end();
}

}  // namespace ostrel::client_config
