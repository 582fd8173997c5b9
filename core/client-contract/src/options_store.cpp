#include <fmt/format.h>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <map>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-contract/fidelity.hpp>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/primitives/float_text.hpp>

namespace ostrel::client_contract {

namespace {

struct Store {
  std::map<std::string, Variable, std::less<>> registry;
  // Keyed by the key in lower case: looked up ignoring ASCII case.
  std::map<std::string, std::vector<Choice>, std::less<>> display_choices;
};

Store& this_thread_store() {
  thread_local Store store;
  return store;
}

bool fits(const PrefValue& value, PrefKind kind) {
  switch (kind) {
    case PrefKind::Bool:
      return value.is_bool();
    case PrefKind::Float:
      return value.is_float();
    case PrefKind::Int:
    case PrefKind::Enum:
      return value.is_int();
  }
  return false;
}

// Float preferences hold finite values within their range: a value from a hand-edited file
// or a request outside it would reach the renderer and the sound mixer unchecked.
std::optional<float> sane_float(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  const auto [low, high] = preferences::range(key);
  return std::clamp(value, low, high);
}

constexpr std::array<std::string_view, 2> kSoundFeatures{"Stereo", "Mono"};
constexpr std::array<std::string_view, 5> kChatFontFaces{"Arial", "CourierNew", "PalatinoLinotype",
                                                         "Tahoma", "TimesNewRoman"};
constexpr std::array<std::string_view, 5> kChatFontSizes{"Tiny", "Small", "Medium", "Large", "XL"};
constexpr std::array<std::string_view, 3> kSceneryDistances{"Low", "Medium", "High"};
constexpr std::array<std::string_view, 9> kLandscapeDistances{
    "VeryLow", "Low", "Medium", "High", "VeryHigh", "Extreme", "Distant", "Far", "Dizozoz"};
constexpr std::array<std::int32_t, 9> kLandscapeDistanceValues{3, 5, 8, 11, 15, 25, 48, 80, 127};

const std::array<EnumChoices, 5> kEnumChoices{{
    {"Sound.SoundFeatures", kSoundFeatures, {}},
    {"UI.ChatFontFace", kChatFontFaces, {}},
    {"UI.ChatFontSize", kChatFontSizes, {}},
    {"Render.SceneryDrawDistance", kSceneryDistances, {}},
    {"Render.LandscapeDrawDistance", kLandscapeDistances, kLandscapeDistanceValues},
}};

constexpr std::array<std::string_view, 2> kSoundFeatureIds{"ID_Sound_Stereo", "ID_Sound_Mono"};
constexpr std::array<std::string_view, 5> kChatFontFaceIds{
    "ID_UI_Value_Arial", "ID_UI_Value_CourierNew", "ID_UI_Value_PalatinoLinotype",
    "ID_UI_Value_Tahoma", "ID_UI_Value_TimesNewRoman"};
constexpr std::array<std::string_view, 5> kChatFontSizeIds{
    "ID_UI_Value_Tiny", "ID_UI_Value_Small", "ID_UI_Value_Medium", "ID_UI_Value_Large",
    "ID_UI_Value_XLarge"};
constexpr std::array<std::string_view, 3> kSceneryIds{
    "ID_Graphics_Value_Low", "ID_Graphics_Value_Medium", "ID_Graphics_Value_High"};
constexpr std::array<std::string_view, 9> kLandscapeIds{
    "ID_Graphics_Value_VeryLow", "ID_Graphics_Value_Low",      "ID_Graphics_Value_Medium",
    "ID_Graphics_Value_High",    "ID_Graphics_Value_VeryHigh", "ID_Graphics_Value_Extreme",
    "ID_Graphics_Value_Distant", "ID_Graphics_Value_Far",      "ID_Graphics_Value_Dizozoz"};

constexpr std::uint32_t kEnumControl = 2;
constexpr std::uint32_t kFloatControl = 3;
constexpr std::uint32_t kBoolControl = 4;

constexpr UiPref bool_pref(std::string_view key, std::string_view label_id, bool value) {
  return UiPref{key, label_id, {}, PrefValueConst::of_bool(value), kBoolControl, std::nullopt};
}
constexpr UiPref float_pref(std::string_view key, std::string_view label_id, float value, float low,
                            float high) {
  return UiPref{
      key, label_id, {}, PrefValueConst::of_float(value), kFloatControl, std::pair{low, high}};
}
constexpr UiPref enum_pref(std::string_view key, std::string_view label_id,
                           std::span<const std::string_view> choice_ids, std::int32_t value) {
  return UiPref{key,          label_id,    choice_ids, PrefValueConst::of_int(value),
                kEnumControl, std::nullopt};
}

struct Single {
  std::string_view key;
  PrefKind kind;
  PrefValueConst value;
};

const std::array<Single, 10> kSingles{{
    {"Debug.PerformancePanel", PrefKind::Bool, PrefValueConst::of_bool(false)},
    {"Display.PortalStyle", PrefKind::Enum, PrefValueConst::of_int(1)},
    {"Display.DetailedFaces", PrefKind::Bool, PrefValueConst::of_bool(true)},
    {"Display.FadeObjects", PrefKind::Bool, PrefValueConst::of_bool(true)},
    {"Display.UIBlur", PrefKind::Bool, PrefValueConst::of_bool(true)},
    {"Display.GroundColoring", PrefKind::Enum, PrefValueConst::of_int(0)},
    {"Sound.SoundStyle", PrefKind::Enum, PrefValueConst::of_int(1)},
    {"Quality.ChosenPreset", PrefKind::Enum, PrefValueConst::of_int(0)},
    {"Quality.ChosenFor", PrefKind::Enum, PrefValueConst::of_int(0)},
    {"Display.SlowDownInBackground", PrefKind::Bool, PrefValueConst::of_bool(false)},
}};

const std::array<Single, 4> kSoundSingles{{
    {"Sound.WeatherSound", PrefKind::Bool, PrefValueConst::of_bool(true)},
    {"Sound.WeatherSoundVolume", PrefKind::Float, PrefValueConst::of_float(1.0f)},
    {"Sound.ChatAlert", PrefKind::Bool, PrefValueConst::of_bool(false)},
    {"Sound.ChatAlertVolume", PrefKind::Float, PrefValueConst::of_float(1.0f)},
}};

constexpr std::string_view kResolution = "Display.Resolution";
constexpr std::string_view kRefreshRate = "Display.RefreshRate";
constexpr std::int32_t k1024x768 = 67109632;

const Variable* find_registered(std::string_view key) {
  const auto& registry = this_thread_store().registry;
  const auto it = registry.find(key);
  return it == registry.end() ? nullptr : &it->second;
}

bool bool_query(std::string_view key, bool when_unset) {
  const auto value = inq_value(key);
  if (!value || !value->as_bool()) {
    return when_unset;
  }
  return *value->as_bool();
}

std::optional<float> read_float_text(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('+') || text.starts_with('-')) {
      return std::nullopt;
    }
  }
  return primitives::read_float(text);
}

std::optional<bool> read_bool_text(std::string_view key, std::string_view text) {
  for (std::string_view yes : {"true", "True", "TRUE", "1"}) {
    if (text == yes) {
      return true;
    }
  }
  for (std::string_view no : {"false", "False", "FALSE", "0"}) {
    if (text == no) {
      return false;
    }
  }
  return background::parse_old_value(key, text);
}

std::optional<std::int32_t> read_int_text(std::string_view key, std::string_view text) {
  if (const auto* family = custom_enum(key)) {
    return family->parse_value(key, text);
  }
  if (const auto table = enum_choices(key)) {
    return table->resolve(text);
  }
  for (const auto& choice : display_choices(key)) {
    if (equals_ignoring_ascii_case(choice.label, text)) {
      return choice.value;
    }
  }
  if (const auto value = display_choice(key, text)) {
    return value;
  }
  return parse_int(text);
}

}  // namespace

void write_form(std::string& out, PrefKind kind) {
  switch (kind) {
    case PrefKind::Bool:
      out += "Bool";
      return;
    case PrefKind::Int:
      out += "Int";
      return;
    case PrefKind::Enum:
      out += "Enum";
      return;
    case PrefKind::Float:
      out += "Float";
      return;
  }
}

PrefValue PrefValueConst::value() const {
  switch (kind) {
    case Kind::Bool:
      return PrefValue::of_bool(b);
    case Kind::Int:
      return PrefValue::of_int(i);
    case Kind::Float:
      return PrefValue::of_float(f);
  }
  return PrefValue::of_bool(b);
}

std::string UiPref::help_id() const {
  return std::string(label_id) + "_Help";
}

namespace preferences {

const std::array<UiPref, 27> kUiPrefs{{
    bool_pref("Sound.SoundDisabled", "ID_Sound_DisableSound", true),
    float_pref("Sound.SoundVolume", "ID_Sound_EffectVolume", 1.0f, 0.0f, 1.0f),
    bool_pref("Sound.AmbientSoundDisabled", "ID_Sound_DisableAmbientSound", true),
    float_pref("Sound.AmbientSoundVolume", "ID_Sound_AmbientVolume", 1.0f, 0.0f, 1.0f),
    bool_pref("Sound.InterfaceSoundDisabled", "ID_Sound_DisableInterfaceSound", true),
    float_pref("Sound.InterfaceSoundVolume", "ID_Sound_InterfaceVolume", 1.0f, 0.0f, 1.0f),
    enum_pref("Sound.SoundFeatures", "ID_Sound_SoundFeatures", kSoundFeatureIds, 0),
    bool_pref("Sound.PlaySoundOnlyWhenActive", "ID_Sound_NoFocusNoSound", true),
    float_pref("Misc.TooltipDelay", "ID_Misc_TooltipDelay", 0.25f, 0.0f, 10.0f),
    bool_pref("Misc.TooltipEnable", "ID_Misc_TooltipEnable", true),
    enum_pref("UI.ChatFontFace", "ID_UI_ChatFontFace", kChatFontFaceIds, 2),
    enum_pref("UI.ChatFontSize", "ID_UI_ChatFontSize", kChatFontSizeIds, 1),
    enum_pref("Render.SceneryDrawDistance", "ID_Graphics_SceneryDrawDistance", kSceneryIds, 1),
    enum_pref("Render.LandscapeDrawDistance", "ID_Graphics_LandscapeDrawDistance", kLandscapeIds,
              15),
    float_pref("Render.FieldOfView", "ID_Graphics_FieldOfView", 90.0f, 10.0f, 160.0f),
    float_pref("Render.ScreenBrightness", "ID_Graphics_ScreenBrightness", 0.0f, -1.0f, 1.0f),
    float_pref("Render.DegradeDistance", "ID_Graphics_DegradeDistance", 50.0f, 0.0f, 100.0f),
    bool_pref("Display.FullScreen", "ID_Rendering_FullScreen", false),
    bool_pref("Display.SyncToRefresh", "ID_Rendering_SyncToDisplayRefresh", false),
    enum_pref("Display.Resolution", "ID_Rendering_DisplayResolution", {}, k1024x768),
    enum_pref("Display.RefreshRate", "ID_Rendering_RefreshRate", {}, 0),
    float_pref("Input.MouseLookSensitivity", "ID_Input_MouseLookSensitivity", 0.25f,
               std::bit_cast<float>(0x3C23D70Au), 1.0f),
    bool_pref("Input.InvertMouseLookYAxis", "ID_Input_InvertMouseLookYAxis", false),
    bool_pref("Input.UseMouseTurning", "ID_Input_UseMouseTurning", false),
    bool_pref("Camera.AlignToSlope", "ID_Camera_AlignToSlope", true),
    float_pref("Camera.Stiffness", "ID_Camera_Stiffness", std::bit_cast<float>(0x3EE66666u),
               std::bit_cast<float>(0x3E924925u), 1.0f),
    float_pref("Camera.AdjustmentSpeed", "ID_Camera_AdjustmentSpeed", 40.0f, 5.0f, 80.0f),
}};

std::pair<float, float> range(std::string_view key) {
  for (const auto& pref : kUiPrefs) {
    if (pref.key == key && pref.range) {
      return *pref.range;
    }
  }
  return {0.0f, 1.0f};
}

}  // namespace preferences

namespace store {

std::size_t init() {
  this_thread_store().registry.clear();
  std::size_t added = 0;
  for (const auto& pref : preferences::kUiPrefs) {
    const PrefKind kind = pref.default_value.kind == PrefValueConst::Kind::Bool  ? PrefKind::Bool
                          : pref.default_value.kind == PrefValueConst::Kind::Int ? PrefKind::Enum
                                                                                 : PrefKind::Float;
    if (register_preference(pref.key, pref.default_value.value(), kind)) {
      ++added;
    }
  }
  for (const auto& single : kSingles) {
    register_preference(single.key, single.value.value(), single.kind);
  }
  fidelity::register_preferences();
  for (const auto& single : kSoundSingles) {
    register_preference(single.key, single.value.value(), single.kind);
  }
  return added;
}

}  // namespace store

bool register_preference(std::string_view key, PrefValue value, PrefKind kind) {
  auto& registry = this_thread_store().registry;
  if (registry.find(key) != registry.end() || !fits(value, kind)) {
    return false;
  }
  registry.emplace(std::string(key), Variable{std::move(value), kind});
  return true;
}

std::int32_t initialize_display_preferences(std::span<const DisplayMode> modes) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  std::vector<std::uint32_t> rates;
  const auto add = [&](std::uint32_t width, std::uint32_t height, std::uint32_t rate) {
    if (std::find(sizes.begin(), sizes.end(), std::pair{width, height}) == sizes.end()) {
      sizes.emplace_back(width, height);
    }
    if (std::find(rates.begin(), rates.end(), rate) == rates.end()) {
      rates.push_back(rate);
    }
  };
  for (const auto& mode : modes) {
    if (mode.width >= 800 && mode.height >= 600 && mode.bit_depth >= 32) {
      add(mode.width, mode.height, mode.refresh_hz);
    }
  }
  add(1024, 768, 0);
  const auto pixels = [](const std::pair<std::uint32_t, std::uint32_t>& size) {
    const std::uint64_t product = std::uint64_t{size.first} * size.second;
    return std::min<std::uint64_t>(product, 4294967295u);
  };
  std::stable_sort(sizes.begin(), sizes.end(),
                   [&](const auto& a, const auto& b) { return pixels(a) < pixels(b); });
  std::sort(rates.begin(), rates.end());

  std::vector<Choice> size_choices;
  for (const auto& [width, height] : sizes) {
    size_choices.push_back(Choice{fmt::format("{}x{}", width, height),
                                  static_cast<std::int32_t>((width << 16) | height)});
  }
  std::vector<Choice> rate_choices;
  for (auto rate : rates) {
    rate_choices.push_back(
        Choice{rate > 0 ? fmt::format("{}hz", rate) : std::string("Auto"),
               static_cast<std::int32_t>(std::min<std::uint32_t>(rate, 2147483647u))});
  }
  auto& choices = this_thread_store().display_choices;
  choices[ascii_lower(kResolution)] = std::move(size_choices);
  choices[ascii_lower(kRefreshRate)] = std::move(rate_choices);
  return k1024x768;
}

LoadCounts load(const UserPreferences& document) {
  LoadCounts counts;
  auto& registry = this_thread_store().registry;
  for (const auto& [raw_key, raw_value] : document.entries) {
    const auto key = trim_white(raw_key);
    const auto text = trim_white(raw_value);
    auto found = registry.end();
    for (auto it = registry.begin(); it != registry.end(); ++it) {
      if (equals_ignoring_ascii_case(it->first, key)) {
        found = it;
        break;
      }
    }
    if (found == registry.end()) {
      ++counts.not_applied;
      continue;
    }
    const std::string& name = found->first;
    std::optional<PrefValue> value;
    switch (found->second.kind) {
      case PrefKind::Float:
        if (const auto f = read_float_text(text)) {
          if (const auto sane = sane_float(name, *f)) {
            value = PrefValue::of_float(*sane);
          }
        }
        break;
      case PrefKind::Bool:
        if (const auto b = read_bool_text(name, text)) {
          value = PrefValue::of_bool(*b);
        }
        break;
      case PrefKind::Int:
      case PrefKind::Enum:
        if (const auto i = read_int_text(name, text)) {
          value = PrefValue::of_int(*i);
        }
        break;
    }
    if (value) {
      found->second.value = std::move(*value);
      ++counts.applied;
    } else {
      ++counts.not_applied;
    }
  }
  return counts;
}

std::size_t save_into(UserPreferences& document) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [key, variable] : this_thread_store().registry) {
    if (fidelity::left_out_of_save(key, variable.value, document)) {
      continue;
    }
    pairs.emplace_back(key, convert_to_string(key, variable));
  }
  for (const auto& [key, text] : pairs) {
    // Loading matched the entry by its trimmed key; saving must change that same entry, or
    // a hand-edited "Name = value" line would keep overriding the player's later choice.
    if (const auto index = document.find_trimmed(key)) {
      document.entries[*index].second = text;
      continue;
    }
    const auto dot = key.rfind('.');
    if (dot == std::string::npos) {
      document.write_profile_string("Default", key, text);
    } else {
      document.write_profile_string(std::string_view(key).substr(0, dot),
                                    std::string_view(key).substr(dot + 1), text);
    }
  }
  return pairs.size();
}

std::size_t len() {
  return this_thread_store().registry.size();
}

std::optional<PrefValue> inq_value(std::string_view key) {
  if (const auto* variable = find_registered(key)) {
    return variable->value;
  }
  return std::nullopt;
}

bool set_value(std::string_view key, PrefValue value) {
  auto& registry = this_thread_store().registry;
  const auto it = registry.find(key);
  if (it == registry.end() || !fits(value, it->second.kind)) {
    return false;
  }
  if (const auto* f = value.as_float()) {
    const auto sane = sane_float(key, *f);
    if (!sane) {
      return false;
    }
    value = PrefValue::of_float(*sane);
  }
  it->second.value = std::move(value);
  return true;
}

bool is_registered(std::string_view key) {
  return find_registered(key) != nullptr;
}

bool is_registered_as(std::string_view key, PrefKind kind) {
  const auto* variable = find_registered(key);
  return variable != nullptr && variable->kind == kind;
}

std::string convert_to_string(std::string_view key, const Variable& variable) {
  if (const auto* family = custom_enum(key)) {
    if (auto text = family->convert_to_string(key, variable.value)) {
      return *text;
    }
  }
  if (const auto* i = variable.value.as_int()) {
    for (const auto& choice : display_choices(key)) {
      if (choice.value == *i) {
        return choice.label;
      }
    }
    if (equals_ignoring_ascii_case(key, kResolution)) {
      const auto bits = static_cast<std::uint32_t>(*i);
      return fmt::format("{}x{}", bits >> 16, bits & 0xFFFF);
    }
    if (const auto table = enum_choices(key)) {
      if (!table->values.empty()) {
        for (std::size_t p = 0; p < table->values.size(); ++p) {
          if (table->values[p] == *i) {
            return std::string(table->labels[p]);
          }
        }
      } else if (*i >= 0 && static_cast<std::size_t>(*i) < table->labels.size()) {
        return std::string(table->labels[static_cast<std::size_t>(*i)]);
      }
    }
    return fmt::format("{}", *i);
  }
  if (const auto* b = variable.value.as_bool()) {
    return *b ? "True" : "False";
  }
  if (const auto* f = variable.value.as_float()) {
    return fmt::format("{:.2f}", *f);
  }
  return *variable.value.as_text();
}

std::optional<std::vector<Choice>> choice_rows(std::string_view key) {
  if (!is_registered_as(key, PrefKind::Enum)) {
    return std::nullopt;
  }
  if (const auto* family = custom_enum(key)) {
    if (auto rows = family->choice_rows(key)) {
      return rows;
    }
  }
  if (auto rows = display_choices(key); !rows.empty()) {
    return rows;
  }
  std::vector<Choice> rows;
  if (const auto table = enum_choices(key)) {
    for (std::size_t p = 0; p < table->labels.size(); ++p) {
      rows.push_back(Choice{std::string(table->labels[p]), table->values.empty()
                                                               ? static_cast<std::int32_t>(p)
                                                               : table->values[p]});
    }
  }
  return rows;
}

std::vector<Choice> display_choices(std::string_view key) {
  const auto& choices = this_thread_store().display_choices;
  const auto it = choices.find(ascii_lower(key));
  return it == choices.end() ? std::vector<Choice>{} : it->second;
}

std::optional<std::int32_t> display_choice(std::string_view key, std::string_view text) {
  text = trim_white(text);
  if (equals_ignoring_ascii_case(key, kResolution)) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
      return std::nullopt;
    }
    const auto width = parse_unsigned_decimal(trim_white(text.substr(0, x)));
    const auto height = parse_unsigned_decimal(trim_white(text.substr(x + 1)));
    // A side above 65535 would spill into the other half of the value.
    if (!width || !height || *width == 0 || *height == 0 || *width > 65535 || *height > 65535) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>((*width << 16) | *height);
  }
  if (equals_ignoring_ascii_case(key, kRefreshRate)) {
    if (equals_ignoring_ascii_case(text, "auto")) {
      return 0;
    }
    if (text.ends_with("hz") || text.ends_with("Hz")) {
      return parse_signed_decimal(trim_white(text.substr(0, text.size() - 2)));
    }
  }
  return std::nullopt;
}

std::optional<EnumChoices> enum_choices(std::string_view key) {
  for (const auto& table : kEnumChoices) {
    if (equals_ignoring_ascii_case(table.key, key)) {
      return table;
    }
  }
  return std::nullopt;
}

std::int32_t EnumChoices::resolve(std::string_view text) const {
  text = trim_white(text);
  std::size_t position = 0;
  bool found = false;
  for (std::size_t p = 0; p < labels.size(); ++p) {
    if (equals_ignoring_ascii_case(labels[p], text)) {
      position = p;
      found = true;
      break;
    }
  }
  if (!found) {
    const auto number = parse_int(text);
    if (number && *number >= 0 && static_cast<std::size_t>(*number) < labels.size()) {
      position = static_cast<std::size_t>(*number);
    }
  }
  return values.empty() ? static_cast<std::int32_t>(position) : values[position];
}

std::optional<std::vector<std::int32_t>> inq_choice_values(std::string_view key) {
  if (!is_registered_as(key, PrefKind::Enum)) {
    return std::nullopt;
  }
  const auto table = enum_choices(key);
  if (!table) {
    return std::vector<std::int32_t>{};
  }
  return std::vector<std::int32_t>(table->values.begin(), table->values.end());
}

const CustomEnum* custom_enum(std::string_view key) {
  return find_family(key);
}

std::optional<std::int32_t> parse_int(std::string_view text) {
  if (text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X"))) {
    auto digits = text.substr(2);
    if (digits.starts_with('+')) {
      digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 8) {
      // More than eight digits is more than 32 bits, unless they are leading zeros.
      while (digits.size() > 8 && digits.front() == '0') {
        digits.remove_prefix(1);
      }
      if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
      }
    }
    std::uint32_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
  }
  if (const auto value = parse_signed_decimal(text)) {
    return value;
  }
  if (const auto value = parse_unsigned_decimal(text)) {
    return static_cast<std::int32_t>(*value);
  }
  return std::nullopt;
}

namespace background {

std::optional<std::uint32_t> frame_ms() {
  if (bool_query("Display.SlowDownInBackground", false)) {
    return 500;
  }
  return std::nullopt;
}

std::optional<bool> parse_old_value(std::string_view key, std::string_view text) {
  if (!equals_ignoring_ascii_case(key, "Display.SlowDownInBackground")) {
    return std::nullopt;
  }
  text = trim_white(text);
  if (equals_ignoring_ascii_case(text, "off")) {
    return false;
  }
  while (!text.empty() && (text.back() < '0' || text.back() > '9')) {
    text.remove_suffix(1);
  }
  const auto number = parse_unsigned_decimal(text);
  if (!number) {
    return std::nullopt;
  }
  return *number != 0;
}

}  // namespace background

namespace ui_effects {
bool blur_on() {
  return bool_query("Display.UIBlur", true);
}
}  // namespace ui_effects

namespace face_detail {
bool on() {
  return bool_query("Display.DetailedFaces", true);
}
}  // namespace face_detail

namespace fade_objects {
bool on() {
  return bool_query("Display.FadeObjects", true);
}
}  // namespace fade_objects

namespace performance {
bool shown() {
  return bool_query("Debug.PerformancePanel", false);
}
PrefValue toggle() {
  const PrefValue next = PrefValue::of_bool(!shown());
  set_value("Debug.PerformancePanel", next);
  return next;
}
}  // namespace performance

std::optional<Landscape> landscape_of(std::string_view key) {
  if (equals_ignoring_ascii_case(key, "render.ground")) {
    return Landscape::Ground;
  }
  if (equals_ignoring_ascii_case(key, "render.sky")) {
    return Landscape::Sky;
  }
  if (equals_ignoring_ascii_case(key, "render.objects")) {
    return Landscape::Objects;
  }
  return std::nullopt;
}

}  // namespace ostrel::client_contract
