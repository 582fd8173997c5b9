#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-contract/value_families.hpp>
#include <ostrel/primitives/float_text.hpp>
#include <span>

namespace ostrel::client_contract {

namespace {

struct Row {
  std::string_view label;
  std::int32_t value;
};

std::vector<Choice> to_choices(std::span<const Row> rows) {
  std::vector<Choice> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    out.push_back(Choice{std::string(row.label), row.value});
  }
  return out;
}

std::optional<float> read_float(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-') || text.starts_with('+')) {
      return std::nullopt;
    }
  }
  if (text.empty()) {
    return std::nullopt;
  }
  return primitives::read_float(text);
}

// --- Level and style families -----------------------------------------------------------

struct LevelFamily {
  std::string_view key;
  std::span<const Row> rows;
  std::span<const Row> words;
  std::int32_t highest;
};

constexpr std::array<Row, 4> kOffLowMediumHigh{
    {{"Off", 0}, {"Low", 1}, {"Medium", 2}, {"High", 3}}};
constexpr std::array<Row, 4> kSmoothingRows{{{"Off", 0}, {"Low", 2}, {"Medium", 1}, {"High", 3}}};
constexpr std::array<Row, 4> kCloudRows{{{"Off", 3}, {"Low", 0}, {"Medium", 1}, {"High", 2}}};
constexpr std::array<Row, 3> kWaterRows{{{"Low", 0}, {"Medium", 1}, {"High", 2}}};
constexpr std::array<Row, 3> kLandmarkRows{{{"Off", 0}, {"Landmarks", 1}, {"All Buildings", 2}}};
constexpr std::array<Row, 2> kStyleRows{{{"Original", 0}, {"Enhanced", 1}}};
constexpr std::array<Row, 2> kGroundRows{{{"Classic", 0}, {"Corvessa", 1}}};
constexpr std::array<Row, 2> kTrueMedium{{{"true", 1}, {"false", 0}}};
constexpr std::array<Row, 2> kTrueHigh{{{"true", 3}, {"false", 0}}};
constexpr std::array<Row, 2> kTrueLow{{{"true", 1}, {"false", 0}}};

constexpr LevelFamily kLandscapeSmoothing{"Fidelity.LandscapeSmoothing", kSmoothingRows,
                                          kTrueMedium, 3};
constexpr LevelFamily kDepthMapping{"Fidelity.DepthMapping", kOffLowMediumHigh, kTrueHigh, 3};
constexpr LevelFamily kGodRays{"Fidelity.GodRays", kOffLowMediumHigh, kTrueLow, 3};
constexpr LevelFamily kCloudDetail{"Fidelity.CloudDetail", kCloudRows, {}, 3};
constexpr LevelFamily kWaterDetail{"Fidelity.WaterDetail", kWaterRows, {}, 2};
constexpr LevelFamily kDistantLandmarks{"Fidelity.DistantLandmarks", kLandmarkRows, {}, 2};
constexpr LevelFamily kSoundStyle{"Sound.SoundStyle", kStyleRows, {}, 1};
constexpr LevelFamily kPortalStyle{"Display.PortalStyle", kStyleRows, {}, 1};
constexpr LevelFamily kGroundColoring{"Display.GroundColoring", kGroundRows, {}, 1};

bool level_is_key(const LevelFamily& f, std::string_view key) {
  return equals_ignoring_ascii_case(key, f.key);
}

std::optional<std::vector<Choice>> level_rows(const LevelFamily& f, std::string_view key) {
  if (!level_is_key(f, key)) {
    return std::nullopt;
  }
  return to_choices(f.rows);
}

std::optional<std::int32_t> level_parse(const LevelFamily& f, std::string_view key,
                                        std::string_view text) {
  if (!level_is_key(f, key)) {
    return std::nullopt;
  }
  text = trim_white(text);
  for (const auto* list : {&f.rows, &f.words}) {
    for (const auto& row : *list) {
      if (equals_ignoring_ascii_case(text, row.label)) {
        return row.value;
      }
    }
  }
  const auto number = parse_signed_decimal(text);
  if (number && *number >= 0 && *number <= f.highest) {
    return *number;
  }
  return std::nullopt;
}

std::optional<std::string> level_text(const LevelFamily& f, std::string_view key,
                                      const PrefValue& value) {
  const auto* i = value.as_int();
  if (!level_is_key(f, key) || i == nullptr || *i < 0 || *i > f.highest) {
    return std::nullopt;
  }
  for (const auto& row : f.rows) {
    if (row.value == *i) {
      return std::string(row.label);
    }
  }
  return std::nullopt;
}

// --- Measured families ------------------------------------------------------------------

constexpr std::array<Row, 4> kGrassRows{
    {{"Short", 65}, {"Medium", 100}, {"Tall", 135}, {"Very Tall", 170}}};
constexpr std::array<Row, 5> kObjectRows{
    {{"Very Low", 50}, {"Low", 75}, {"Medium", 150}, {"High", 200}, {"Ultra", 300}}};
constexpr std::array<Row, 5> kLightRows{
    {{"Very Short", 50}, {"Short", 100}, {"Medium", 150}, {"Long", 300}, {"Very Long", 500}}};
constexpr std::array<Row, 5> kDrawRows{
    {{"Off", 1}, {"Short", 50}, {"Medium", 100}, {"Long", 300}, {"Very Long", 500}}};
constexpr std::array<Row, 3> kFogWords{{{"Light", 20}, {"Clear", 40}, {"Retail", 100}}};
constexpr std::array<std::int32_t, 5> kScalePercents{100, 77, 67, 58, 50};
constexpr std::array<std::int32_t, 4> kFrameRates{30, 60, 90, 120};

constexpr std::string_view kDisplayScale = "Display.RenderScale";
constexpr std::string_view kFidelityScale = "Fidelity.RenderScale";

// Which of the reading steps a measured family runs.
struct Measured {
  std::int32_t lowest;
  std::int32_t highest;
  bool multiplier;
  char unit;  // '%' or 'm'
};

std::string_view cut(std::string_view text) {
  const auto at = text.find(" (");
  if (at != std::string_view::npos) {
    text = trim_white_end(text.substr(0, at));
  }
  return text;
}

// Steps 6 and 7 of reading an amount; the cut text has matched no word.
std::optional<std::int32_t> read_amount(const Measured& m, std::string_view text) {
  if (m.multiplier && (text.ends_with('x') || text.ends_with('X'))) {
    const auto number = read_float(trim_white_end(text.substr(0, text.size() - 1)));
    if (!number || !std::isfinite(*number) || !(*number > 0.0f)) {
      return std::nullopt;
    }
    const float whole = std::trunc(*number * 100.0f + 0.5f);
    if (whole < static_cast<float>(m.lowest) || whole > static_cast<float>(m.highest)) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(whole);
  }
  while (!text.empty() && text.back() == m.unit) {
    text.remove_suffix(1);
  }
  const auto number = parse_unsigned_decimal(trim_white_end(text));
  if (!number || *number < static_cast<std::uint32_t>(m.lowest) ||
      *number > static_cast<std::uint32_t>(m.highest)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*number);
}

std::optional<std::int32_t> match_word(std::string_view text, std::span<const Row> rows) {
  for (const auto& row : rows) {
    if (equals_ignoring_ascii_case(text, row.label)) {
      return row.value;
    }
  }
  return std::nullopt;
}

std::string multiplier_text(std::int32_t value) {
  const std::int32_t whole = value / 100;
  const std::int32_t fraction = value % 100;
  if (fraction == 0) {
    return fmt::format("{}x", whole);
  }
  if (fraction % 10 == 0) {
    return fmt::format("{}.{}x", whole, fraction / 10);
  }
  return fmt::format("{}.{:02}x", whole, fraction);
}

std::optional<std::string> nearest_label(std::span<const Row> rows, std::int32_t value) {
  if (value < 0) {
    return std::nullopt;
  }
  const Row* best = &rows.front();
  for (const auto& row : rows) {
    if (std::abs(static_cast<std::int64_t>(row.value) - value) <
        std::abs(static_cast<std::int64_t>(best->value) - value)) {
      best = &row;
    }
  }
  return std::string(best->label);
}

std::optional<std::string> row_label(std::span<const Row> rows, std::int32_t value) {
  for (const auto& row : rows) {
    if (row.value == value) {
      return std::string(row.label);
    }
  }
  return std::nullopt;
}

}  // namespace

// --- The families' operations -----------------------------------------------------------

#define OSTREL_LEVEL_FAMILY(family, key_test, table)                                           \
  namespace family {                                                                           \
  bool key_test(std::string_view key) {                                                        \
    return level_is_key(table, key);                                                           \
  }                                                                                            \
  std::optional<std::vector<Choice>> choice_rows(std::string_view key) {                       \
    return level_rows(table, key);                                                             \
  }                                                                                            \
  std::optional<std::int32_t> parse_value(std::string_view key, std::string_view text) {       \
    return level_parse(table, key, text);                                                      \
  }                                                                                            \
  std::optional<std::string> convert_to_string(std::string_view key, const PrefValue& value) { \
    return level_text(table, key, value);                                                      \
  }                                                                                            \
  const CustomEnum kFamily{#family, key_test, parse_value, convert_to_string, choice_rows};    \
  }

OSTREL_LEVEL_FAMILY(landscape_smoothing, is_landscape_smoothing, kLandscapeSmoothing)
OSTREL_LEVEL_FAMILY(depth_mapping, is_depth_mapping, kDepthMapping)
OSTREL_LEVEL_FAMILY(god_rays, is_god_rays, kGodRays)
OSTREL_LEVEL_FAMILY(cloud_detail, is_cloud_detail, kCloudDetail)
OSTREL_LEVEL_FAMILY(water_detail, is_water_detail, kWaterDetail)
OSTREL_LEVEL_FAMILY(distant_landmarks, is_distant_landmarks, kDistantLandmarks)
OSTREL_LEVEL_FAMILY(sound_style, is_sound_style, kSoundStyle)
OSTREL_LEVEL_FAMILY(portal_style, is_portal_style, kPortalStyle)
OSTREL_LEVEL_FAMILY(ground_coloring, is_ground_coloring, kGroundColoring)

#undef OSTREL_LEVEL_FAMILY

namespace portal_style {
bool enhanced() {
  const auto value = inq_value("Display.PortalStyle");
  return !(value && value->as_int() && *value->as_int() == 0);
}
}  // namespace portal_style

namespace ground_coloring {
bool classic() {
  const auto value = inq_value("Display.GroundColoring");
  return !(value && value->as_int() && *value->as_int() == 1);
}
}  // namespace ground_coloring

// The measured families that read labels, words and amounts the same way and differ only in
// their tables and in how they save a value.
namespace {

enum class Saved {
  NearestLabel,       // never a number: the nearest row's label
  LabelOrMultiplier,  // a row's label, else the multiplier text
  LabelOrAmount,      // the row's label, else the amount with its unit
};

struct MeasuredFamily {
  std::string_view key;
  std::span<const Row> rows;
  std::span<const Row> words;  // read besides the labels
  bool whole_word_off;         // "off" as the whole text means 1; "Off" is no word after that
  Measured amount;
  Saved saved;
};

constexpr std::array<Row, 4> kShadowRows{
    {{"Short", 120}, {"Medium", 200}, {"Long", 320}, {"Very Long", 500}}};
constexpr std::array<Row, 5> kFogRows{
    {{"Off", 1}, {"Faint", 20}, {"Thin", 40}, {"Original", 100}, {"Heavy", 200}}};

constexpr MeasuredFamily kGrass{"Fidelity.GrassHeight", kGrassRows,         {}, false,
                                {50, 200, false, '%'},  Saved::NearestLabel};
constexpr MeasuredFamily kObject{"Fidelity.ObjectDetail", kObjectRows,        {}, false,
                                 {50, 400, true, '%'},    Saved::NearestLabel};
constexpr MeasuredFamily kLight{
    "Fidelity.LightDrawDistance", kLightRows, {}, false, {50, 500, true, '%'},
    Saved::LabelOrMultiplier};
constexpr MeasuredFamily kDraw{"Fidelity.GroundCoverDrawDistance",
                               kDrawRows,
                               {},
                               true,
                               {50, 500, true, '%'},
                               Saved::LabelOrMultiplier};
constexpr MeasuredFamily kShadow{"Fidelity.ShadowDistance", kShadowRows,         {}, false,
                                 {100, 500, false, 'm'},    Saved::LabelOrAmount};
constexpr MeasuredFamily kFog{
    "Fidelity.FogDensity", kFogRows, kFogWords, false, {1, 300, false, '%'}, Saved::LabelOrAmount};

bool measured_is_key(const MeasuredFamily& f, std::string_view key) {
  return equals_ignoring_ascii_case(key, f.key);
}

std::optional<std::vector<Choice>> measured_rows(const MeasuredFamily& f, std::string_view key) {
  if (!measured_is_key(f, key)) {
    return std::nullopt;
  }
  return to_choices(f.rows);
}

std::optional<std::int32_t> measured_parse(const MeasuredFamily& f, std::string_view key,
                                           std::string_view text) {
  if (!measured_is_key(f, key)) {
    return std::nullopt;
  }
  const auto trimmed = trim_white(text);
  auto labels = f.rows;
  if (f.whole_word_off) {
    if (equals_ignoring_ascii_case(trimmed, "off")) {
      return 1;
    }
    labels = labels.subspan(1);
  }
  const auto cut_text = cut(trimmed);
  if (const auto word = match_word(cut_text, labels)) {
    return word;
  }
  if (const auto word = match_word(cut_text, f.words)) {
    return word;
  }
  return read_amount(f.amount, cut_text);
}

std::string label_or_amount(const MeasuredFamily& f, std::int64_t value) {
  for (const auto& row : f.rows) {
    if (row.value == value) {
      return std::string(row.label);
    }
  }
  return f.amount.unit == 'm' ? fmt::format("{} m", value) : fmt::format("{}%", value);
}

std::optional<std::string> measured_text(const MeasuredFamily& f, std::string_view key,
                                         const PrefValue& value) {
  if (!measured_is_key(f, key) || !value.as_int()) {
    return std::nullopt;
  }
  const std::int32_t v = *value.as_int();
  switch (f.saved) {
    case Saved::NearestLabel:
      return nearest_label(f.rows, v);
    case Saved::LabelOrMultiplier:
      if (v < 0) {
        return std::nullopt;
      }
      if (auto label = row_label(f.rows, v)) {
        return label;
      }
      return multiplier_text(v);
    case Saved::LabelOrAmount:
      // Fog density has a text for every integer; shadow distance none for a negative one.
      if (v < 0 && f.amount.unit == 'm') {
        return std::nullopt;
      }
      return label_or_amount(f, v);
  }
  return std::nullopt;
}

}  // namespace

#define OSTREL_MEASURED_FAMILY(family, key_test, table)                                        \
  namespace family {                                                                           \
  bool key_test(std::string_view key) {                                                        \
    return measured_is_key(table, key);                                                        \
  }                                                                                            \
  std::optional<std::vector<Choice>> choice_rows(std::string_view key) {                       \
    return measured_rows(table, key);                                                          \
  }                                                                                            \
  std::optional<std::int32_t> parse_value(std::string_view key, std::string_view text) {       \
    return measured_parse(table, key, text);                                                   \
  }                                                                                            \
  std::optional<std::string> convert_to_string(std::string_view key, const PrefValue& value) { \
    return measured_text(table, key, value);                                                   \
  }                                                                                            \
  const CustomEnum kFamily{#family, key_test, parse_value, convert_to_string, choice_rows};    \
  }

OSTREL_MEASURED_FAMILY(grass_height, is_grass_height, kGrass)
OSTREL_MEASURED_FAMILY(object_detail, is_object_detail, kObject)
OSTREL_MEASURED_FAMILY(light_distance, is_light_distance, kLight)
OSTREL_MEASURED_FAMILY(draw_distance, is_a_distance, kDraw)
OSTREL_MEASURED_FAMILY(shadow_distance, is_shadow_distance, kShadow)
OSTREL_MEASURED_FAMILY(fog_density, is_fog_density, kFog)

#undef OSTREL_MEASURED_FAMILY

namespace grass_height {
float scale(std::uint32_t percent) {
  if (percent == 0) {
    return 1.0f;
  }
  return static_cast<float>(std::clamp<std::uint32_t>(percent, 50, 200)) / 100.0f;
}
}  // namespace grass_height

namespace object_detail {
float scale(std::uint32_t percent) {
  if (percent == 0) {
    return 1.5f;
  }
  return static_cast<float>(std::clamp<std::uint32_t>(percent, 50, 400)) / 100.0f;
}
}  // namespace object_detail

namespace shadow_distance {
std::string label(std::uint32_t metres) {
  return label_or_amount(kShadow, metres);
}
}  // namespace shadow_distance

namespace fog_density {
std::string label(std::int32_t percent) {
  return label_or_amount(kFog, percent);
}
std::int32_t stored(float multiplier) {
  if (!std::isfinite(multiplier) || multiplier <= 0.005f) {
    return 1;
  }
  const float rounded = std::round(multiplier * 100.0f);
  return static_cast<std::int32_t>(std::clamp(rounded, 2.0f, 300.0f));
}
}  // namespace fog_density

namespace render_scale {
namespace {
constexpr Measured kAmount{50, 100, true, '%'};
}
bool is_a_scale(std::string_view key) {
  return equals_ignoring_ascii_case(key, kDisplayScale) ||
         equals_ignoring_ascii_case(key, kFidelityScale);
}
std::optional<std::vector<Choice>> choice_rows(std::string_view key) {
  if (!is_a_scale(key)) {
    return std::nullopt;
  }
  std::vector<Choice> rows;
  for (auto percent : kScalePercents) {
    rows.push_back(Choice{fmt::format("{}%", percent), percent});
  }
  if (equals_ignoring_ascii_case(key, kFidelityScale)) {
    rows.push_back(Choice{"Dynamic", 1});
  }
  return rows;
}
std::optional<std::int32_t> parse_value(std::string_view key, std::string_view text) {
  if (!is_a_scale(key)) {
    return std::nullopt;
  }
  const auto trimmed = trim_white(text);
  if (equals_ignoring_ascii_case(key, kFidelityScale) &&
      starts_with_ignoring_ascii_case(trimmed, "dynamic")) {
    return 1;
  }
  return read_amount(kAmount, cut(trimmed));
}
std::optional<std::string> convert_to_string(std::string_view key, const PrefValue& value) {
  if (!is_a_scale(key) || !value.as_int()) {
    return std::nullopt;
  }
  const std::int32_t v = *value.as_int();
  if (equals_ignoring_ascii_case(key, kDisplayScale)) {
    return fmt::format("{}%", v);
  }
  if (v < 0) {
    return std::nullopt;
  }
  if (v == 1) {
    return std::string("Dynamic");
  }
  return multiplier_text(v);
}
bool register_preference(std::uint32_t default_percent) {
  const auto percent =
      static_cast<std::int32_t>(std::clamp<std::uint32_t>(default_percent, 50, 100));
  return client_contract::register_preference(kDisplayScale, PrefValue::of_int(percent),
                                              PrefKind::Enum);
}
const CustomEnum kFamily{"render_scale", is_a_scale, parse_value, convert_to_string, choice_rows};
}  // namespace render_scale

namespace dynamic_resolution {
bool is_dynamic_resolution(std::string_view key) {
  return equals_ignoring_ascii_case(key, "Fidelity.DynamicResolution");
}
std::optional<std::vector<Choice>> choice_rows(std::string_view key) {
  if (!is_dynamic_resolution(key)) {
    return std::nullopt;
  }
  std::vector<Choice> rows;
  for (auto rate : kFrameRates) {
    rows.push_back(Choice{fmt::format("{} FPS", rate), rate});
  }
  return rows;
}
std::optional<std::int32_t> parse_value(std::string_view key, std::string_view text) {
  if (!is_dynamic_resolution(key)) {
    return std::nullopt;
  }
  auto digits = trim_white(text);
  while (!digits.empty() && (digits.back() < '0' || digits.back() > '9')) {
    digits.remove_suffix(1);
  }
  const auto number = parse_unsigned_decimal(digits);
  for (auto rate : kFrameRates) {
    if (number && *number == static_cast<std::uint32_t>(rate)) {
      return rate;
    }
  }
  return std::nullopt;
}
std::optional<std::string> convert_to_string(std::string_view key, const PrefValue& value) {
  if (!is_dynamic_resolution(key) || !value.as_int() || *value.as_int() < 0) {
    return std::nullopt;
  }
  return fmt::format("{} FPS", *value.as_int());
}
const CustomEnum kFamily{"dynamic_resolution", is_dynamic_resolution, parse_value,
                         convert_to_string, choice_rows};
}  // namespace dynamic_resolution

const CustomEnum* find_family(std::string_view key) {
  static const std::array<const CustomEnum*, 17> kFamilies{
      &render_scale::kFamily,        &depth_mapping::kFamily,      &portal_style::kFamily,
      &ground_coloring::kFamily,     &sound_style::kFamily,        &god_rays::kFamily,
      &distant_landmarks::kFamily,   &water_detail::kFamily,       &cloud_detail::kFamily,
      &landscape_smoothing::kFamily, &draw_distance::kFamily,      &fog_density::kFamily,
      &grass_height::kFamily,        &object_detail::kFamily,      &light_distance::kFamily,
      &shadow_distance::kFamily,     &dynamic_resolution::kFamily,
  };
  for (const auto* family : kFamilies) {
    if (family->is_key(key)) {
      return family;
    }
  }
  return nullptr;
}

}  // namespace ostrel::client_contract
