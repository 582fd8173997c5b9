#include <ostrel/client-config/command_line.hpp>
#include <ostrel/client-config/config.hpp>
#include <ostrel/client-config/files.hpp>
#include <ostrel/client-config/preferences.hpp>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/primitives/log.hpp>

#include <algorithm>
#include <limits>

namespace ostrel::client_config {

namespace cc = client_contract;
namespace log = primitives::log;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_digit_of(char c, unsigned base) {
  if (base == 16) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  return c >= '0' && c < static_cast<char>('0' + base);
}

unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned>(c - '0');
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<unsigned>(c - 'a' + 10);
  }
  return static_cast<unsigned>(c - 'A' + 10);
}

std::optional<float> float_prefix(std::string_view text) {
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
    ++end;
  }
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) {
    ++end;
  }
  return parse_f32(text.substr(0, end));
}

std::optional<Size> window_size_of(std::string_view text) {
  text = cc::trim_white(text);
  const auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) {
    return std::nullopt;
  }
  const auto width = cc::parse_unsigned_decimal(cc::trim_white(text.substr(0, x)));
  const auto height = cc::parse_unsigned_decimal(cc::trim_white(text.substr(x + 1)));
  if (!width || !height || *width < 800 || *width > 16384 || *height < 600 || *height > 16384) {
    return std::nullopt;
  }
  return Size{*width, *height};
}

std::optional<Point> window_position_of(std::string_view text) {
  text = cc::trim_white(text);
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) {
    return std::nullopt;
  }
  const auto x = cc::parse_signed_decimal(cc::trim_white(text.substr(0, comma)));
  const auto y = cc::parse_signed_decimal(cc::trim_white(text.substr(comma + 1)));
  const auto inside = [](std::int32_t v) { return v >= -65536 && v <= 65536; };
  if (!x || !y || !inside(*x) || !inside(*y)) {
    return std::nullopt;
  }
  return Point{*x, *y};
}

}  // namespace

Preferences Preferences::load(const std::filesystem::path& path) {
  auto bytes = read(path);
  if (!bytes) {
    return {};
  }
  return parse(cc::text_of(*bytes).first);
}

Preferences Preferences::parse(std::string_view text) {
  Preferences preferences;
  std::string section = "Default";
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (line.starts_with(kByteOrderMark)) {
      line.remove_prefix(kByteOrderMark.size());
    }
    line = cc::trim_white(line);
    if (line.empty() || line.front() == ';') {
      continue;
    }
    if (line.front() == '[') {
      if (line.size() > 1 && line.back() == ']') {
        section = std::string(cc::trim_white(line.substr(1, line.size() - 2)));
      }
      continue;
    }
    const auto equals = line.find('=');
    std::string_view key = line;
    std::string_view value;
    if (equals != std::string_view::npos) {
      key = cc::trim_white(line.substr(0, equals));
      value = line.substr(equals + 1);
    }
    // A value keeps every later "=": a log filter needs them.
    preferences.values_[cc::ascii_lower(section + "." + std::string(key))] = std::string(value);
  }
  return preferences;
}

std::optional<std::string> Preferences::get(std::string_view key) const {
  const auto it = values_.find(cc::ascii_lower(key));
  if (it == values_.end()) {
    return std::nullopt;
  }
  return it->second;
}

std::optional<bool> Preferences::boolean(std::string_view key) const {
  const auto value = get(key);
  if (!value) {
    return std::nullopt;
  }
  const auto text = cc::trim_white(*value);
  if (text == "1" || cc::equals_ignoring_ascii_case(text, "true")) {
    return true;
  }
  if (text == "0" || cc::equals_ignoring_ascii_case(text, "false")) {
    return false;
  }
  return std::nullopt;
}

std::optional<float> Preferences::f32(std::string_view key) const {
  const auto value = get(key);
  if (!value) {
    return std::nullopt;
  }
  return float_prefix(cc::trim_white(*value));
}

std::optional<std::uint32_t> strtoul_base0(std::string_view text) {
  text = cc::trim_white(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
    if (!text.empty() && text.front() == '+') {
      text.remove_prefix(1);
    }
  } else if (!text.empty() && text.front() == '0') {
    base = 8;
  }
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!is_digit_of(c, base)) {
      return std::nullopt;
    }
    value = value * base + digit_value(c);
    if (value > std::numeric_limits<std::uint32_t>::max()) {
      return std::nullopt;
    }
  }
  auto result = static_cast<std::uint32_t>(value);
  if (negative) {
    result = 0U - result;
  }
  return result;
}

void Config::apply_preferences(const Preferences& preferences) {
  if (const auto text = preferences.get("Render.LandscapeDrawDistance")) {
    if (const auto choices = cc::enum_choices("Render.LandscapeDrawDistance")) {
      const auto value = choices->resolve(*text);
      if (value >= 0) {
        land_radius = std::min<std::uint32_t>(static_cast<std::uint32_t>(value), 25);
      }
    }
  }
  render = RenderPreferences::from_preferences(preferences);
  if (const auto text = preferences.get("Log.Level")) {
    const auto level = cc::trim_white(*text);
    if (!level.empty()) {
      log = std::string(level);
    }
  }
  if (const auto value = preferences.boolean("Log.File")) {
    log_file = *value;
  }
  if (const auto text = preferences.get("Display.Resolution")) {
    std::optional<std::uint32_t> packed;
    if (const auto choice = cc::display_choice("Display.Resolution", *text)) {
      packed = static_cast<std::uint32_t>(*choice);
    } else {
      packed = strtoul_base0(*text);
    }
    if (packed) {
      resolution = *packed;
      const auto width = *packed >> 16;
      const auto height = *packed & 0xFFFF;
      if (width >= 800 && height >= 600) {
        size = Size{width, height};
      }
    }
  }
  if (const auto text = preferences.get("Display.WindowSize")) {
    if (const auto value = window_size_of(*text)) {
      window_size = *value;
    }
  }
  if (const auto text = preferences.get("Display.WindowPosition")) {
    if (const auto value = window_position_of(*text)) {
      window_position = *value;
    }
  }
  if (const auto value = preferences.boolean("Display.WindowFullScreen")) {
    window_full_screen = *value;
  }
  if (const auto value = preferences.boolean("Display.FullScreen")) {
    full_screen = *value;
  }
  if (const auto text = preferences.get("Display.RefreshRate")) {
    if (const auto value = strtoul_base0(*text)) {
      refresh_rate = *value;
    }
  }
  if (const auto value = preferences.boolean("Display.SyncToRefresh")) {
    sync_to_refresh = *value;
  }
  if (const auto value = preferences.boolean("Camera.AlignToSlope")) {
    camera_align_to_slope = *value;
  }
  if (const auto value = preferences.f32("Camera.Stiffness")) {
    camera_stiffness = *value;
  }
  if (const auto value = preferences.f32("Camera.AdjustmentSpeed")) {
    camera_adjustment_speed = *value;
  }
  if (const auto value = preferences.f32("Input.MouseLookSensitivity")) {
    mouse_look_sensitivity = *value;
  }
  if (const auto value = preferences.f32("Input.MouseLookSmoothingAmount")) {
    mouse_look_smoothing = *value;
  }
  if (const auto value = preferences.boolean("Input.InvertMouseLookYAxis")) {
    invert_mouse_look_y = *value;
  }
  if (const auto value = preferences.boolean("Input.UseMouseTurning")) {
    use_mouse_turning = *value;
  }
}

std::expected<std::optional<cc::UserPreferences>, ConfigError> read_user_preferences(
    const std::filesystem::path& path) {
  auto bytes = read(path);
  if (!bytes) {
    if (bytes.error().error == std::errc::no_such_file_or_directory) {
      return std::optional<cc::UserPreferences>{};
    }
    return std::unexpected(ConfigError::file(bytes.error().error));
  }
  auto document = cc::UserPreferences::from_bytes(*bytes);
  if (!document) {
    return std::unexpected(
        ConfigError::invalid_preferences(std::string(cc::message(document.error()))));
  }
  return std::optional<cc::UserPreferences>{std::move(*document)};
}

void write_window_place(cc::UserPreferences& document, bool full_screen,
                        std::optional<Point> position) {
  document.write_profile_string("Display", "WindowFullScreen", full_screen ? "True" : "False");
  if (position) {
    document.write_profile_string("Display", "WindowPosition",
                                  fmt::format("{},{}", position->x, position->y));
  }
}

void write_window_size(cc::UserPreferences& document, Size recorded, Size starting) {
  constexpr std::string_view kKey = "Display.WindowSize";
  if (recorded == starting && !document.find_trimmed(kKey)) {
    return;
  }
  const auto dot = kKey.rfind('.');
  document.write_profile_string(kKey.substr(0, dot), kKey.substr(dot + 1),
                                fmt::format("{}x{}", recorded.width, recorded.height));
}

bool save_user_preferences(const std::filesystem::path& path, const PreferencesFill& fill) {
  if (path.empty() || cc::len() == 0) {
    return false;
  }
  auto read = read_user_preferences(path);
  if (!read) {
    log::warn(kConfigTarget, "not saving user preferences: {} could not be read: {}", path.string(),
              read.error().display());
    return false;
  }
  auto document = read->value_or(cc::UserPreferences{});
  const auto count = cc::save_into(document);
  if (fill) {
    fill(document);
  }
  const auto bytes = document.to_bytes();
  if (auto written = write(path, bytes); !written) {
    log::warn(kConfigTarget, "saving user preferences failed: {}", written.error().display());
    return false;
  }
  log::info(kConfigTarget, "saved {} preferences to {}", count, path.string());
  return true;
}

}  // namespace ostrel::client_config
