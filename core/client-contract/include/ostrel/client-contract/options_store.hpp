#pragma once

// The options store: the client's typed registry of preferences, keyed "Section.Name",
// filled with defaults at start, overwritten from UserPreferences.ini, read and changed by
// key while the client runs and written back into the preferences document on save.
//
// The store is held per thread: each thread has its own registry and display choices. The
// client fills and uses the main thread's; on any other thread every key is unknown.

#include <array>
#include <cstdint>
#include <optional>
#include <ostrel/client-contract/pref_value.hpp>
#include <ostrel/client-contract/preferences_file.hpp>
#include <ostrel/client-contract/value_families.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::client_contract {

enum class PrefKind : std::uint8_t { Bool = 0, Int = 1, Enum = 2, Float = 3 };

void write_form(std::string& out, PrefKind kind);

struct Variable {
  PrefValue value;
  PrefKind kind = PrefKind::Bool;
};

// A compact constant value: Bool, Int or Float.
struct PrefValueConst {
  enum class Kind : std::uint8_t { Bool = 0, Int = 1, Float = 2 };
  Kind kind = Kind::Bool;
  bool b = false;
  std::int32_t i = 0;
  float f = 0.0f;

  static constexpr PrefValueConst of_bool(bool v) { return {Kind::Bool, v, 0, 0.0f}; }
  static constexpr PrefValueConst of_int(std::int32_t v) { return {Kind::Int, false, v, 0.0f}; }
  static constexpr PrefValueConst of_float(float v) { return {Kind::Float, false, 0, v}; }

  PrefValue value() const;
};

struct DisplayMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refresh_hz = 0;
  std::uint32_t bit_depth = 0;
};

// A static choice table of one preference; the labels are the texts saved in the file.
struct EnumChoices {
  std::string_view key;
  std::span<const std::string_view> labels;
  std::span<const std::int32_t> values;  // empty: a label's position is its value

  // The value a stored text means; always answers.
  std::int32_t resolve(std::string_view text) const;
};

// The static description of one preference the options window lists.
struct UiPref {
  std::string_view key;
  std::string_view label_id;
  std::span<const std::string_view> choice_ids;
  PrefValueConst default_value;
  std::uint32_t control = 0;
  std::optional<std::pair<float, float>> range;

  // Always the label id followed by "_Help".
  std::string help_id() const;
};

namespace store {
// Clears the registry and registers every preference; answers how many of the 27 UiPref
// rows were newly registered.
std::size_t init();
}  // namespace store

bool register_preference(std::string_view key, PrefValue value, PrefKind kind);
std::int32_t initialize_display_preferences(std::span<const DisplayMode> modes);

struct LoadCounts {
  std::size_t applied = 0;
  std::size_t not_applied = 0;
  friend bool operator==(const LoadCounts&, const LoadCounts&) = default;
};
LoadCounts load(const UserPreferences& document);
std::size_t save_into(UserPreferences& document);
std::size_t len();

std::optional<PrefValue> inq_value(std::string_view key);
bool set_value(std::string_view key, PrefValue value);
bool is_registered(std::string_view key);
bool is_registered_as(std::string_view key, PrefKind kind);
std::string convert_to_string(std::string_view key, const Variable& variable);

std::optional<std::vector<Choice>> choice_rows(std::string_view key);
std::vector<Choice> display_choices(std::string_view key);
std::optional<std::int32_t> display_choice(std::string_view key, std::string_view text);
std::optional<EnumChoices> enum_choices(std::string_view key);
std::optional<std::vector<std::int32_t>> inq_choice_values(std::string_view key);
const CustomEnum* custom_enum(std::string_view key);
std::optional<std::int32_t> parse_int(std::string_view text);

namespace preferences {
extern const std::array<UiPref, 27> kUiPrefs;
// The range of the UiPref row with exactly that key, else (0.0, 1.0).
std::pair<float, float> range(std::string_view key);
}  // namespace preferences

namespace background {
// 500 ms a frame while "Display.SlowDownInBackground" holds true.
std::optional<std::uint32_t> frame_ms();
std::optional<bool> parse_old_value(std::string_view key, std::string_view text);
}  // namespace background

namespace ui_effects {
bool blur_on();
}
namespace face_detail {
bool on();
}
namespace fade_objects {
bool on();
}
namespace performance {
bool shown();
PrefValue toggle();
}  // namespace performance

// The three drawing switches "render.ground", "render.sky" and "render.objects"; not
// registered in the store.
enum class Landscape : std::uint8_t { Ground = 0, Sky = 1, Objects = 2 };
std::optional<Landscape> landscape_of(std::string_view key);

}  // namespace ostrel::client_contract
