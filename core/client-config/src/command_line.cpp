#include <fmt/format.h>

#include <ostrel/client-config/command_line.hpp>
#include <ostrel/client-config/files.hpp>
#include <ostrel/client-config/preferences.hpp>
#include <ostrel/client-contract/action_names.hpp>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/rules/world.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ostrel::client_config {

namespace cc = client_contract;
namespace log = primitives::log;

const std::array<OptionRow, kLongOptionCount> kLongOptions{{
    {"headless", 0, ValueKind::None},
    {"frames", 0, ValueKind::Required},
    {"capture", 0, ValueKind::Required},
    {"frame-times", 0, ValueKind::Required},
    {"no-console", 0, ValueKind::None},
    {"crash-test", 0, ValueKind::None},
    {"dat-dir", 0, ValueKind::Required},
    {"classic-dat-dir", 0, ValueKind::Required},
    {"overlay-dat-dir", 0, ValueKind::Required},
    {"world-base", 0, ValueKind::Required},
    {"set-at", 0, ValueKind::Required},
    {"capture-at", 0, ValueKind::Required},
    {"action-at", 0, ValueKind::Required},
    {"perf-capture-at", 0, ValueKind::Required},
    {"era", 0, ValueKind::Required},
    {"era-features", 0, ValueKind::Required},
    {"logon-version", 0, ValueKind::Required},
    {"world-profile", 0, ValueKind::Required},
    {"wire", 0, ValueKind::Required},
    {"prefs", 0, ValueKind::Required},
    {"landblock", 0, ValueKind::Required},
    {"start-cell", 0, ValueKind::Required},
    {"nav-proof", 0, ValueKind::Required},
    {"nav-store", 0, ValueKind::Required},
    {"nav-published", 0, ValueKind::Required},
    {"world-status", 0, ValueKind::Required},
    {"nav-prep", 0, ValueKind::Required},
    {"no-cell-statics", 0, ValueKind::None},
    {"no-mesh-collision", 0, ValueKind::None},
    {"land-radius", 0, ValueKind::Required},
    {"scenery-radius", 0, ValueKind::Required},
    {"stream-budget-ms", 0, ValueKind::Required},
    {"hitch-ms", 0, ValueKind::Required},
    {"object-identity-ms", 0, ValueKind::Required},
    {"no-world", 0, ValueKind::None},
    {"no-character", 0, ValueKind::None},
    {"time-of-day", 0, ValueKind::Required},
    {"report", 0, ValueKind::Required},
    {"explore", 0, ValueKind::Optional},
    {"size", 0, ValueKind::Required},
    {"connect", 0, ValueKind::None},
    {"enter-world", 0, ValueKind::None},
    {"linger", 0, ValueKind::Required},
    {"cast", 0, ValueKind::Required},
    {"say", 0, ValueKind::Required},
    {"use", 0, ValueKind::Required},
    {"real-time", 0, ValueKind::None},
    {"simulated-time", 0, ValueKind::None},
    {"no-plugins", 0, ValueKind::None},
    {"plugins", 0, ValueKind::Required},
    {"offer-plugins", 0, ValueKind::Required},
    {"plugin-dev", 0, ValueKind::None},
    {"plugin-policy", 0, ValueKind::Required},
    {"ui", 0, ValueKind::None},
    {"no-ui", 0, ValueKind::None},
    {"no-connect", 0, ValueKind::None},
    {"front-door", 0, ValueKind::None},
    {"no-sound", 0, ValueKind::None},
    {"no-bulk-patch", 0, ValueKind::None},
    {"log", 0, ValueKind::Required},
    {"log-file", 0, ValueKind::None},
    {"log-spans", 0, ValueKind::None},
}};

const std::array<OptionRow, kClassicSwitchCount> kClassicSwitches{{
    {"account", 'a', ValueKind::Required},
    {"debug", 0, ValueKind::Required},
    {"host", 'h', ValueKind::Required},
    {"language", 0, ValueKind::Required},
    {"outport", 'q', ValueKind::Required},
    {"port", 'p', ValueKind::Required},
    {"prefs", 0, ValueKind::Required},
    {"rodat", 0, ValueKind::Optional},
    {"usemem", 0, ValueKind::None},
    {"user", 'u', ValueKind::Required},
    {"create", 'r', ValueKind::Required},
    {"zoneticket", 'z', ValueKind::Required},
    {"glsticketdirect", 0, ValueKind::Required},
    {"glsticket", 0, ValueKind::None},
    {"migrationurl", 0, ValueKind::Optional},
    {"vgpassword", 'v', ValueKind::Required},
}};

namespace {

constexpr std::array<std::string_view, 7> kWorldSwitches{
    "era", "wire", "world-base", "era-features", "world-status", "logon-version", "world-profile",
};

// The names a report's settings may carry beyond the fidelity keys, which are not settings
// to replay.
constexpr std::array<std::string_view, 11> kFurtherFidelityNames{
    "TreeDrawDistance", "Interface",        "RetailLook", "ArtPack", "Lamps", "Sky", "Water",
    "NoDamp",           "NoSlopeMaterials", "Lighting",   "Debug",
};

constexpr std::string_view kReportHeading = "velmir report 1";

std::string quoted(std::string_view text) {
  std::string out;
  primitives::write_form(out, text);
  return out;
}

std::expected<void, std::string> refuse(std::string message) {
  return std::unexpected(std::move(message));
}

bool is_switch_char(char c) {
  return c == '-' || c == '/';
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned>(c - '0');
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<unsigned>(c - 'a' + 10);
  }
  return static_cast<unsigned>(c - 'A' + 10);
}

template <class T>
std::optional<T> decimal(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  T value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<T>(c - '0');
    if (value > (std::numeric_limits<T>::max() - digit) / 10) {
      return std::nullopt;
    }
    value = static_cast<T>(value * 10 + digit);
  }
  return value;
}

// Hexadecimal digits only, within 32 bits.
std::optional<std::uint32_t> hex_digits(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!is_hex_digit(c)) {
      return std::nullopt;
    }
    value = value * 16 + hex_value(c);
    if (value > std::numeric_limits<std::uint32_t>::max()) {
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(value);
}

// "[+-](digits[.digits]|.digits)([eE][+-]digits)" or inf, infinity, nan in any case.
bool is_float_text(std::string_view text) {
  if (text.starts_with('+') || text.starts_with('-')) {
    text.remove_prefix(1);
  }
  if (cc::equals_ignoring_ascii_case(text, "inf") ||
      cc::equals_ignoring_ascii_case(text, "infinity") ||
      cc::equals_ignoring_ascii_case(text, "nan")) {
    return true;
  }
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    ++i;
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) {
    return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
    std::size_t exponent = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      ++i;
      ++exponent;
    }
    if (exponent == 0) {
      return false;
    }
  }
  return i == text.size();
}

std::pair<std::string_view, std::optional<std::string_view>> split_first(std::string_view text,
                                                                         char at) {
  const auto position = text.find(at);
  if (position == std::string_view::npos) {
    return {text, std::nullopt};
  }
  return {text.substr(0, position), text.substr(position + 1)};
}

bool holds_path(const std::vector<std::filesystem::path>& paths,
                const std::filesystem::path& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

std::expected<void, std::string> apply_era_features(Config& config, std::string_view value) {
  using primitives::EraFeatureBits;
  using primitives::EraFeatureOverrides;
  const bool named = value.find('=') != std::string_view::npos;
  if (!named && value.find(':') != std::string_view::npos) {
    auto bits = EraFeatureBits::parse(value);
    if (!bits) {
      return refuse(fmt::format("bad --era-features: {}", bits.error().message()));
    }
    if (bits->table_version > primitives::kEraFeatureTableVersion) {
      log::warn(kCommandLineTarget,
                "--era-features is from a newer table (version {}); the systems this client "
                "does not know are skipped",
                bits->table_version);
    }
    config.era_features = bits->overrides();
    return {};
  }
  auto parsed = EraFeatureOverrides::parse(value);
  if (!parsed) {
    return refuse(fmt::format("bad --era-features: {}", parsed.error().message()));
  }
  if (!parsed->unrecognised.empty()) {
    log::warn(kCommandLineTarget, "--era-features names systems this client does not know: {}",
              fmt::join(parsed->unrecognised, ", "));
  }
  config.era_features = parsed->overrides;
  return {};
}

// The name of a report setting without its "Fidelity." prefix.
std::string_view setting_name(std::string_view name) {
  constexpr std::string_view kPrefix = "Fidelity.";
  if (cc::starts_with_ignoring_ascii_case(name, kPrefix)) {
    name.remove_prefix(kPrefix.size());
  }
  return name;
}

std::vector<ScheduledText> report_settings(std::string_view settings) {
  std::vector<std::pair<std::string, std::string>> items;
  std::size_t start = 0;
  while (start <= settings.size()) {
    auto end = settings.find(',', start);
    if (end == std::string_view::npos) {
      end = settings.size();
    }
    const auto item = settings.substr(start, end - start);
    start = end + 1;
    const auto [name, value] = split_first(item, '=');
    if (!value) {
      continue;
    }
    items.emplace_back(std::string(setting_name(cc::trim_white(name))),
                       std::string(cc::trim_white(*value)));
  }
  std::vector<ScheduledText> entries;
  const auto named = [](std::string_view name, std::string_view key) {
    return cc::equals_ignoring_ascii_case(name, setting_name(key));
  };
  for (const auto& [name, value] : items) {
    const bool fidelity = std::any_of(kFidelityKeys.begin(), kFidelityKeys.end(),
                                      [&](std::string_view key) { return named(name, key); });
    const bool further = std::any_of(kFurtherFidelityNames.begin(), kFurtherFidelityNames.end(),
                                     [&](std::string_view other) { return named(name, other); });
    if (!fidelity && !further) {
      entries.push_back({1, fmt::format("Fidelity.{}={}", name, value)});
    }
  }
  for (const auto key : kFidelityKeys) {
    std::string value = "0";
    for (const auto& item : items) {
      if (named(item.first, key)) {
        value = item.second;
      }
    }
    entries.push_back({1, fmt::format("{}={}", key, value)});
  }
  return entries;
}

std::string_view report_line(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    auto line = text.substr(start, end - start);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (line.find(kReportHeading) != std::string_view::npos) {
      return line;
    }
    start = end + 1;
  }
  return text;
}

std::expected<void, std::string> apply_report(Config& config, std::string_view value,
                                              const TextReaders& readers) {
  std::string text;
  if (auto file = read_to_string(std::filesystem::path(value))) {
    text = std::move(*file);
  } else {
    text = std::string(value);
  }
  auto report = readers.report(report_line(text));
  if (!report) {
    return refuse(fmt::format("--report: {}", report.error()));
  }
  std::optional<primitives::CellId> place = report->cell;
  if (!place && report->landblock) {
    place = primitives::CellId{static_cast<std::uint32_t>(report->landblock->value) << 16 | 1};
  }
  if (place) {
    config.landblock = place->landblock();
    if (place->cell_index() >= 0x0100) {
      config.start_cell = *place;
    }
  }
  config.game_time = report->game_time;
  if (report->field_of_view > 0.0F) {
    config.render.field_of_view = report->field_of_view;
  }
  if (report->aspect != 0) {
    config.render.aspect_ratio = report->aspect;
  }
  if (!report->settings.empty()) {
    auto entries = report_settings(report->settings);
    config.set_at.insert(config.set_at.begin(), entries.begin(), entries.end());
  }
  config.report = std::move(*report);
  return {};
}

bool is_use_target(std::string_view text) {
  if (text == "closest" || text == "logout") {
    return true;
  }
  if (!text.starts_with("0x")) {
    return false;
  }
  text.remove_prefix(2);
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  return hex_digits(text).has_value();
}

// The value an option takes from the arguments after position i, and how many it consumed.
struct Taken {
  std::optional<std::string_view> value;
  bool missing = false;
};

Taken take_value(ValueKind kind, std::span<const std::string> args, std::size_t& i) {
  switch (kind) {
    case ValueKind::None:
      return {};
    case ValueKind::Required:
      if (i + 1 < args.size() && !args[i + 1].empty()) {
        ++i;
        return {std::string_view(args[i]), false};
      }
      return {std::nullopt, true};
    case ValueKind::Optional:
      if (i + 1 < args.size()) {
        const auto& next = args[i + 1];
        if (next.empty()) {
          ++i;
          return {std::string_view(), false};
        }
        if (!is_switch_char(next.front())) {
          ++i;
          return {std::string_view(args[i]), false};
        }
      }
      return {};
  }
  return {};
}

template <class Visit>
void walk(std::span<const std::string> args, Visit&& visit) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& argument = args[i];
    if (argument.empty() || !is_switch(argument)) {
      continue;
    }
    const auto resolved = resolve(argument);
    if (!resolved) {
      continue;
    }
    const auto taken = take_value(resolved->row->value, args, i);
    visit(*resolved, taken, i);
  }
}

}  // namespace

bool is_switch(std::string_view argument) {
  return !argument.empty() && is_switch_char(argument.front());
}

std::string_view strip_one(std::string_view argument) {
  if (is_switch(argument)) {
    argument.remove_prefix(1);
  }
  return argument;
}

const OptionRow* find(std::span<const OptionRow> rows, std::string_view text) {
  if (text.size() == 1) {
    for (const auto& row : rows) {
      if (row.letter != 0 && row.letter == text.front()) {
        return &row;
      }
    }
  }
  for (const auto& row : rows) {
    if (cc::equals_ignoring_ascii_case(row.name, text)) {
      return &row;
    }
  }
  return nullptr;
}

std::optional<ResolvedOption> resolve(std::string_view argument) {
  if (argument.size() > 1 && is_switch_char(argument[1])) {
    auto rest = strip_one(argument);
    rest = strip_one(rest);
    if (const auto* row = find(kLongOptions, rest)) {
      return ResolvedOption{OptionFamily::Long, row};
    }
  }
  if (const auto* row = find(kClassicSwitches, strip_one(argument))) {
    return ResolvedOption{OptionFamily::Classic, row};
  }
  return std::nullopt;
}

bool hides_value(const ResolvedOption& option) {
  if (option.family != OptionFamily::Classic) {
    return false;
  }
  const auto name = option.row->name;
  return name == "vgpassword" || name == "account" || name == "glsticketdirect" ||
         name == "zoneticket";
}

std::optional<std::uint32_t> decimal_u32(std::string_view text) {
  return decimal<std::uint32_t>(text);
}

std::optional<std::uint64_t> decimal_u64(std::string_view text) {
  return decimal<std::uint64_t>(text);
}

std::optional<std::uint32_t> hex_id(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
  }
  return hex_digits(text);
}

std::optional<std::uint32_t> strtoul_prefix(std::string_view text) {
  const auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      is_hex_digit(text[i + 2])) {
    base = 16;
    i += 2;
  } else if (i < text.size() && text[i] == '0') {
    base = 8;
  }
  const auto in_base = [base](char c) {
    if (base == 16) {
      return is_hex_digit(c);
    }
    return c >= '0' && c < static_cast<char>('0' + base);
  };
  std::uint64_t value = 0;
  bool overflow = false;
  std::size_t digits = 0;
  while (i < text.size() && in_base(text[i])) {
    value = value * base + hex_value(text[i]);
    if (value > std::numeric_limits<std::uint32_t>::max()) {
      overflow = true;
      value = std::numeric_limits<std::uint32_t>::max();
    }
    ++digits;
    ++i;
  }
  if (digits == 0) {
    return std::nullopt;
  }
  if (overflow) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  auto result = static_cast<std::uint32_t>(value);
  return negative ? 0U - result : result;
}

std::optional<double> parse_f64(std::string_view text) {
  if (!is_float_text(text)) {
    return std::nullopt;
  }
  const std::string owned(text);
  return std::strtod(owned.c_str(), nullptr);
}

std::optional<float> parse_f32(std::string_view text) {
  if (!is_float_text(text)) {
    return std::nullopt;
  }
  const std::string owned(text);
  return std::strtof(owned.c_str(), nullptr);
}

std::expected<void, std::string> evaluate_rebuild(Config& config, std::string_view name,
                                                  std::optional<std::string_view> given,
                                                  const TextReaders& readers) {
  const std::string_view value = given.value_or(std::string_view());
  const auto q = quoted(value);
  const auto trimmed = cc::trim_white(value);

  if (name == "headless") {
    config.headless = true;
  } else if (name == "frames") {
    const auto frames = decimal_u64(value);
    if (!frames) {
      return refuse(fmt::format("bad --frames value {}", q));
    }
    config.frames = *frames;
  } else if (name == "capture") {
    config.capture = std::string(value);
  } else if (name == "frame-times") {
    config.frame_times = std::string(value);
  } else if (name == "no-console") {
    config.console = false;
  } else if (name == "crash-test") {
    // The crash log acts on it before the configuration exists.
  } else if (name == "dat-dir") {
    config.dat_dir = std::filesystem::path(value);
  } else if (name == "classic-dat-dir") {
    config.classic_dat_dir = std::filesystem::path(value);
  } else if (name == "overlay-dat-dir") {
    config.overlay_dat_dir = std::filesystem::path(value);
  } else if (name == "world-base") {
    if (cc::equals_ignoring_ascii_case(trimmed, "modern")) {
      config.world_base = WorldBase::Modern;
    } else if (cc::equals_ignoring_ascii_case(trimmed, "classic")) {
      config.world_base = WorldBase::Classic;
    } else {
      return refuse(fmt::format("unknown --world-base {} (modern or classic)", q));
    }
  } else if (name == "set-at") {
    const auto [frame_text, rest] = split_first(value, ':');
    const auto frame = decimal_u64(cc::trim_white(frame_text));
    if (!frame || !rest || rest->find('=') == std::string_view::npos) {
      return refuse(
          fmt::format("bad --set-at value {}: expected <frame>:<Section.Name>=<value>", q));
    }
    config.set_at.push_back({*frame, std::string(*rest)});
  } else if (name == "capture-at") {
    const auto [frame_text, rest] = split_first(value, ':');
    const auto frame = decimal_u64(cc::trim_white(frame_text));
    if (!frame || !rest || rest->empty()) {
      return refuse(fmt::format("bad --capture-at value {}: expected <frame>:<path>", q));
    }
    config.capture_at.emplace_back(*frame, std::string(*rest));
  } else if (name == "action-at") {
    const auto [frame_text, rest] = split_first(value, ':');
    const auto frame = decimal_u64(cc::trim_white(frame_text));
    const auto action =
        rest ? cc::action_for_enum_name(cc::trim_white(*rest)) : std::optional<std::uint32_t>{};
    if (!frame || !action) {
      return refuse(fmt::format("bad --action-at value {}: expected <frame>:<ActionName>", q));
    }
    config.action_at.push_back({*frame, *action});
  } else if (name == "perf-capture-at") {
    const auto [frame_text, rest] = split_first(value, ':');
    const auto frame = decimal_u64(cc::trim_white(frame_text));
    const auto count = rest ? decimal_u32(cc::trim_white(*rest)) : std::nullopt;
    if (!frame || !count || *count == 0) {
      return refuse(fmt::format("bad --perf-capture-at value {}: expected <frame>:<frames>", q));
    }
    config.perf_capture_at.push_back({*frame, *count});
  } else if (name == "era") {
    const auto era = primitives::EraId::parse(value);
    if (!era) {
      return refuse(fmt::format("unknown --era {}", q));
    }
    config.era = *era;
  } else if (name == "era-features") {
    return apply_era_features(config, value);
  } else if (name == "logon-version") {
    const bool printable =
        std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= 0x21 && c <= 0x7E; });
    if (trimmed.empty() || trimmed.size() > 64 || !printable) {
      return refuse(fmt::format("bad --logon-version {}", quoted(trimmed)));
    }
    config.logon_version = std::string(trimmed);
  } else if (name == "world-profile") {
    auto rules = rules::profile_rules(value);
    if (!rules) {
      return refuse(fmt::format("bad --world-profile: {}", rules.error().message()));
    }
    config.world_rules = std::move(*rules);
  } else if (name == "wire") {
    if (trimmed == "1999") {
      config.wire_1999 = true;
    } else if (trimmed == "later") {
      config.wire_1999 = false;
    } else {
      return refuse(fmt::format("bad --wire {}", quoted(trimmed)));
    }
  } else if (name == "prefs") {
    config.prefs_path = std::filesystem::path(value);
    config.prefs_named = true;
  } else if (name == "landblock") {
    const auto landblock = hex_id(value);
    if (!landblock || *landblock >= 0x10000) {
      return refuse(fmt::format("bad --landblock value {}", q));
    }
    config.landblock = primitives::LandblockId{static_cast<std::uint16_t>(*landblock)};
  } else if (name == "start-cell") {
    const auto cell = hex_id(value);
    if (!cell) {
      return refuse(fmt::format("bad --start-cell value {}", q));
    }
    if ((*cell & 0xFFFF) < 0x0100) {
      return refuse(
          fmt::format("--start-cell wants an interior cell (0xXXXX01xx and up), not {}", q));
    }
    config.start_cell = primitives::CellId{*cell};
    config.landblock = config.start_cell->landblock();
  } else if (name == "nav-proof") {
    auto proof = readers.nav_proof(value);
    if (!proof) {
      return refuse(fmt::format("--nav-proof: {}", proof.error()));
    }
    config.nav_proof = std::move(*proof);
  } else if (name == "nav-store") {
    config.nav_store = std::string(value);
  } else if (name == "nav-published") {
    config.nav_published = std::string(value);
  } else if (name == "world-status") {
    config.world_status = std::string(value);
  } else if (name == "nav-prep") {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= value.size()) {
      auto end = value.find(';', start);
      if (end == std::string_view::npos) {
        end = value.size();
      }
      const auto item = cc::trim_white(value.substr(start, end - start));
      if (!item.empty()) {
        items.emplace_back(item);
      }
      start = end + 1;
    }
    config.nav_prep = std::move(items);
  } else if (name == "no-cell-statics") {
    config.cell_statics = false;
  } else if (name == "no-mesh-collision") {
    config.mesh_collision = false;
  } else if (name == "land-radius") {
    const auto radius = decimal_u32(value);
    if (!radius) {
      return refuse(fmt::format("bad --land-radius value {}", q));
    }
    config.land_radius = std::min<std::uint32_t>(*radius, 25);
  } else if (name == "scenery-radius") {
    const auto radius = decimal_u32(value);
    if (!radius) {
      return refuse(fmt::format("bad --scenery-radius value {}", q));
    }
    config.scenery_radius = std::min<std::uint32_t>(*radius, 15);
  } else if (name == "stream-budget-ms") {
    const auto ms = decimal_u32(value);
    if (!ms) {
      return refuse(fmt::format("bad --stream-budget-ms value {}", q));
    }
    config.stream_budget_ms = *ms;
  } else if (name == "hitch-ms") {
    const auto ms = parse_f32(value);
    if (!ms || !std::isfinite(*ms) || *ms < 0.0F) {
      return refuse(fmt::format("bad --hitch-ms value {}", q));
    }
    config.hitch_ms = *ms;
  } else if (name == "object-identity-ms") {
    const auto ms = decimal_u32(value);
    if (!ms) {
      return refuse(fmt::format("bad --object-identity-ms value {}", q));
    }
    config.object_identity_ms = *ms;
  } else if (name == "no-world") {
    config.world = false;
  } else if (name == "no-character") {
    config.character = false;
  } else if (name == "time-of-day") {
    const auto fraction = parse_f32(value);
    if (!fraction) {
      return refuse(fmt::format("bad --time-of-day value {}", q));
    }
    if (!(*fraction >= 0.0F && *fraction < 1.0F)) {
      return refuse(
          fmt::format("--time-of-day is a fraction of the day in [0, 1), not {}", *fraction));
    }
    config.time_of_day = *fraction;
  } else if (name == "report") {
    return apply_report(config, value, readers);
  } else if (name == "explore") {
    auto place = readers.explore(value);
    if (!place) {
      return refuse(fmt::format("--explore: {}", place.error()));
    }
    config.explore = std::move(*place);
    config.character = false;
    config.connect = false;
  } else if (name == "size") {
    const auto [width_text, height_text] = split_first(value, 'x');
    const auto width = decimal_u32(width_text);
    const auto height = height_text ? decimal_u32(*height_text) : std::nullopt;
    if (!width || !height || *width == 0 || *height == 0) {
      return refuse(fmt::format("bad --size value {}: WxH", q));
    }
    config.size = Size{*width, *height};
  } else if (name == "connect") {
    config.connect = true;
  } else if (name == "enter-world") {
    config.enter_world = true;
    config.connect = true;
  } else if (name == "linger") {
    const auto seconds = parse_f64(value);
    if (!seconds) {
      return refuse(fmt::format("bad --linger value {}", q));
    }
    config.linger = !std::isfinite(*seconds) || *seconds < 0.0 ? 0.0 : std::min(*seconds, 3600.0);
  } else if (name == "cast") {
    const auto spell = decimal_u32(value);
    if (!spell) {
      return refuse(fmt::format("bad --cast value {}", q));
    }
    config.cast = *spell;
  } else if (name == "say") {
    config.say.emplace_back(value);
  } else if (name == "use") {
    if (!is_use_target(value)) {
      return refuse(fmt::format("--use takes an object id (0x...), closest or logout, not {}", q));
    }
    config.use_targets.emplace_back(value);
  } else if (name == "real-time") {
    config.real_time = true;
  } else if (name == "simulated-time") {
    config.simulated_time = true;
  } else if (name == "no-plugins") {
    config.plugins_enabled = false;
  } else if (name == "plugins") {
    const std::filesystem::path path(value);
    if (!holds_path(config.plugins, path)) {
      config.plugins.push_back(path);
    }
  } else if (name == "offer-plugins") {
    const std::filesystem::path path(value);
    if (!holds_path(config.offer_plugins, path)) {
      config.offer_plugins.push_back(path);
    }
  } else if (name == "plugin-dev") {
    config.plugin_dev = true;
  } else if (name == "plugin-policy") {
    config.plugin_policy = std::string(value);
  } else if (name == "ui") {
    config.ui = true;
  } else if (name == "no-ui") {
    config.ui = false;
  } else if (name == "no-connect") {
    config.connect = false;
  } else if (name == "front-door") {
    config.front_door = true;
  } else if (name == "no-sound") {
    config.sound = false;
  } else if (name == "no-bulk-patch") {
    config.bulk_patch = false;
  } else if (name == "log") {
    config.log = std::string(value);
  } else if (name == "log-file") {
    config.log_file = true;
  } else if (name == "log-spans") {
    config.log_spans = true;
  } else {
    return refuse(fmt::format("unhandled switch {}", name));
  }
  return {};
}

std::expected<void, std::string> evaluate(Config& config, std::string_view name,
                                          std::optional<std::string_view> given) {
  const std::string_view value = given.value_or(std::string_view());
  if (name == "account") {
    config.account = std::string(value);
    config.account_key = cc::ascii_lower(value);
  } else if (name == "debug") {
    const auto debug = strtoul_prefix(value);
    if (!debug) {
      return refuse(fmt::format("bad -debug value {}", quoted(value)));
    }
    config.retail.debug = *debug;
  } else if (name == "host") {
    config.host = std::string(value);
  } else if (name == "language") {
    config.retail.language = std::string(value);
  } else if (name == "outport") {
    const auto port = strtoul_prefix(value).value_or(0);
    if (port < 1 || port > 65535) {
      return refuse("Client port must be between 1 and 65535\n");
    }
    config.outport = static_cast<std::int32_t>(port);
  } else if (name == "port") {
    config.port = static_cast<std::int32_t>(strtoul_prefix(value).value_or(0));
  } else if (name == "prefs") {
    config.prefs_path = std::filesystem::path(value);
    config.prefs_named = true;
  } else if (name == "rodat") {
    config.retail.rodat = value.empty();
  } else if (name == "usemem") {
    config.retail.usemem = true;
  } else if (name == "user") {
    config.user = std::string(value);
  } else if (name == "create") {
    config.create = std::string(value);
  } else if (name == "zoneticket") {
    config.retail.zone_ticket = std::string(value);
  } else if (name == "glsticketdirect") {
    config.gls_ticket_direct = std::string(value);
  } else if (name == "glsticket") {
    config.retail.glsticket = true;
  } else if (name == "migrationurl") {
    if (!value.empty()) {
      config.retail.migration_url = std::string(value);
    }
  } else if (name == "vgpassword") {
    config.vg_password = std::string(value);
  } else {
    return refuse(fmt::format("unhandled switch {}", name));
  }
  return {};
}

std::expected<void, std::string> parse_args(Config& config, std::span<const std::string> args,
                                            const TextReaders& readers) {
  config.say.clear();
  config.use_targets.clear();
  config.set_at.clear();
  config.capture_at.clear();
  config.action_at.clear();
  config.perf_capture_at.clear();

  std::optional<std::string> first_error;
  const auto note = [&first_error](std::string error) {
    if (!first_error) {
      first_error = std::move(error);
    }
  };
  std::vector<std::string_view> given;
  std::optional<primitives::LandblockId> landblock_given;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& argument = args[i];
    if (argument.empty()) {
      continue;
    }
    const auto resolved = is_switch(argument) ? resolve(argument) : std::nullopt;
    if (!resolved) {
      note(fmt::format("Unrecognized command line argument: {}", argument));
      continue;
    }
    const auto taken = take_value(resolved->row->value, args, i);
    if (taken.missing) {
      note(fmt::format("{} requires a value", argument));
      continue;
    }
    const auto name = resolved->row->name;
    const auto applied = resolved->family == OptionFamily::Long
                             ? evaluate_rebuild(config, name, taken.value, readers)
                             : evaluate(config, name, taken.value);
    if (!applied) {
      note(applied.error());
    }
    if (resolved->family == OptionFamily::Long) {
      given.push_back(name);
      if (name == "landblock") {
        landblock_given = config.landblock;
      }
    }
  }
  if (first_error) {
    return refuse(std::move(*first_error));
  }

  const auto was_given = [&given](std::string_view name) {
    return std::find(given.begin(), given.end(), name) != given.end();
  };
  constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kConflicts{{
      {"enter-world", "no-connect"},
      {"real-time", "simulated-time"},
  }};
  for (const auto& [one, other] : kConflicts) {
    if (was_given(one) && was_given(other)) {
      return refuse(fmt::format("--{} cannot be used with --{}", one, other));
    }
  }
  if (config.start_cell && landblock_given && config.start_cell->landblock() != *landblock_given) {
    return refuse(fmt::format("--start-cell 0x{:08X} is not in --landblock 0x{:04X}",
                              config.start_cell->value, landblock_given->value));
  }
  return {};
}

bool rebuild_flag_in_argv(std::span<const std::string> args, std::string_view name) {
  bool found = false;
  walk(args, [&](const ResolvedOption& option, const Taken&, std::size_t) {
    if (option.family == OptionFamily::Long &&
        cc::equals_ignoring_ascii_case(option.row->name, name)) {
      found = true;
    }
  });
  return found;
}

std::vector<std::size_t> secret_value_positions(std::span<const std::string> args) {
  std::vector<std::size_t> positions;
  walk(args, [&](const ResolvedOption& option, const Taken& taken, std::size_t at) {
    if (hides_value(option) && taken.value && !taken.value->empty()) {
      positions.push_back(at);
    }
  });
  return positions;
}

std::expected<Config, ConfigError> Config::from_args_and_prefs_named_at(
    std::span<const std::string> args, const std::filesystem::path& prefs_path, bool named,
    const TextReaders& readers) {
  auto config = Config::defaults();
  config.prefs_path = prefs_path;
  config.prefs_named = named;
  if (auto first = parse_args(config, args, readers); !first) {
    return std::unexpected(ConfigError::refused(std::move(first).error()));
  }
  if (config.headless && !config.prefs_named) {
    config.prefs_path.clear();
  }
  if (!config.prefs_path.empty()) {
    config.apply_preferences(Preferences::load(config.prefs_path));
  }
  if (auto second = parse_args(config, args, readers); !second) {
    return std::unexpected(ConfigError::refused(std::move(second).error()));
  }
  return config;
}

std::expected<void, std::string> Config::apply_world_switch(std::string_view name,
                                                            std::optional<std::string_view> value) {
  if (std::find(kWorldSwitches.begin(), kWorldSwitches.end(), name) == kWorldSwitches.end()) {
    return refuse(fmt::format("--{} is not a world switch", name));
  }
  return evaluate_rebuild(*this, name, value);
}

}  // namespace ostrel::client_config
