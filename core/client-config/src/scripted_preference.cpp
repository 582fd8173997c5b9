#include <ostrel/client-config/render_prefs.hpp>
#include <ostrel/client-config/scripted_preference.hpp>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-contract/preferences_file.hpp>

#include <vector>

namespace ostrel::client_config {

namespace cc = client_contract;

namespace {

constexpr std::string_view kPerformancePanel = "Debug.PerformancePanel";

std::optional<std::string_view> ui_preference_key(std::string_view key) {
  for (const auto& pref : cc::preferences::kUiPrefs) {
    if (cc::equals_ignoring_ascii_case(pref.key, key)) {
      return pref.key;
    }
  }
  if (cc::equals_ignoring_ascii_case(kPerformancePanel, key)) {
    return kPerformancePanel;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::string, cc::PrefValue>> scripted_preference(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) {
    return std::nullopt;
  }
  const auto key = cc::trim_white(line.substr(0, equals));
  const auto value = cc::trim_white(line.substr(equals + 1));

  if (const auto feature = fidelity_feature(key)) {
    const auto number = cc::parse_signed_decimal(value);
    if (!number) {
      return std::nullopt;
    }
    const auto canonical = key_of(*feature);
    if (cc::is_registered_as(canonical, cc::PrefKind::Bool)) {
      return std::pair{std::string(canonical), cc::PrefValue::of_bool(*number != 0)};
    }
    return std::pair{std::string(canonical), cc::PrefValue::of_int(*number)};
  }

  if (const auto canonical = ui_preference_key(key)) {
    const auto dot = canonical->rfind('.');
    const auto section = canonical->substr(0, dot);
    const auto name = canonical->substr(dot + 1);
    std::string text = "[";
    text += section;
    text += "]\n";
    text += name;
    text += '=';
    text += value;
    text += '\n';
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const auto document = cc::UserPreferences::from_bytes(bytes);
    if (!document) {
      return std::nullopt;
    }
    cc::load(*document);
    auto stored = cc::inq_value(*canonical);
    if (!stored) {
      return std::nullopt;
    }
    return std::pair{std::string(*canonical), std::move(*stored)};
  }
  return std::nullopt;
}

}  // namespace ostrel::client_config
