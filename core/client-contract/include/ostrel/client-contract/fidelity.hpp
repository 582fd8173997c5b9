#pragma once

// The fidelity group of graphics settings as a whole: its effects and menus, the five
// quality presets, what stays out of the saved file, the effects' status line, and the
// automatic choice of a preset from the graphics adapter.

#include <cstdint>
#include <optional>
#include <ostrel/client-contract/options_store.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::client_contract {

struct EffectRow {
  std::string_view key;
  std::string_view label;
  std::string_view help;
  std::uint8_t needs = 0;
  bool inverted = false;  // the key names the absence of the effect
  bool default_value = false;
};

enum class Preset : std::uint8_t { VeryLow = 0, Low = 1, Medium = 2, High = 3, Ultra = 4 };

std::string_view label(Preset preset);
// The sixth label of the table, after the five presets.
inline constexpr std::string_view kPresetOffLabel = "Off";

using PresetValues = std::vector<std::pair<std::string_view, PrefValue>>;

// The 22 (key, value) pairs of a preset, in table order.
PresetValues values(Preset preset);
// True when every one of the 22 keys is registered and holds exactly the preset's value.
bool in_use(Preset preset);

namespace fidelity {
std::size_t register_preferences();
std::optional<EffectRow> find(std::string_view key);
bool is_a_menu(std::string_view key);
std::uint8_t needs(std::string_view key);
bool left_out_of_save(std::string_view key, const PrefValue& value,
                      const UserPreferences& document);
std::optional<Preset> preset_in_use();
}  // namespace fidelity

struct Availability {
  std::optional<std::string> error;
  bool shown = false;
  bool unsupported = false;
  bool unsupported_silent = false;
  bool active = false;
  bool fifth = false;  // reported by the presentation; the status line does not read it

  std::optional<std::string> status(bool any_effect_on) const;
};

enum class AdapterKind : std::uint8_t {
  IntegratedGpu = 0,
  DiscreteGpu = 1,
  VirtualGpu = 2,
  Cpu = 3,
  Other = 4,
};

struct Adapter {
  std::string name;
  std::uint32_t vendor = 0;
  AdapterKind kind = AdapterKind::Other;

  std::string short_name() const;
  std::int32_t id() const;
  bool is(std::uint32_t vendor_id, std::span<const std::string_view> words) const;
};

namespace auto_quality {
struct NumberAfter {
  std::uint32_t number = 0;
  std::string_view rest;
};
std::optional<NumberAfter> number_after(std::string_view text, std::string_view marker);
Preset suggest(const Adapter& adapter);
std::string use_label(const Adapter& adapter);
std::optional<Preset> choose_at_start(const Adapter& adapter, bool keep);
PresetValues values_choosing(Preset preset, const Adapter& adapter);
// Whether the file holds an entry whose trimmed key is one of the 22 preset keys, which
// keeps the automatic choice away.
bool file_keeps_settings(const UserPreferences& document);
}  // namespace auto_quality

}  // namespace ostrel::client_contract
