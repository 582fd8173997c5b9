#include <ostrel/client-config/preferences.hpp>
#include <ostrel/client-config/render_prefs.hpp>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-contract/fidelity.hpp>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-contract/value_families.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_config {

namespace cc = client_contract;

const std::array<std::string_view, kFidelityFeatureCount> kFidelityKeys{
    "Fidelity.Shadows",
    "Fidelity.GlobalIllumination",
    "Fidelity.AmbientOcclusion",
    "Fidelity.Weather",
    "Fidelity.NoAntiAliasing",
    "Fidelity.NoWind",
    "Fidelity.VSync",
    "Fidelity.Hdr",
    "Fidelity.DepthMapping",
    "Fidelity.GodRays",
    "Fidelity.CloudDetail",
    "Fidelity.GroundCoverDrawDistance",
    "Fidelity.NoFlameFlicker",
    "Fidelity.NoSilkCobwebs",
    "Fidelity.NoHighResTextures",
    "Fidelity.LightDrawDistance",
    "Fidelity.ShadowDistance",
    "Fidelity.FogDensity",
    "Fidelity.ObjectDetail",
    "Fidelity.GrassHeight",
    "Fidelity.WaterDetail",
    "Fidelity.LandscapeSmoothing",
    "Fidelity.DynamicResolution",
    "Fidelity.RenderScale",
    "Fidelity.DistantLandmarks",
};

namespace {

// The range a feature keeps and the value anything outside it becomes. A feature whose
// `single` is set also keeps that one value below its range.
struct Range {
  std::optional<std::uint32_t> single;
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  std::uint32_t otherwise = 0;
  // The default of a numeric feature whose key is absent or does not read; none: the
  // registered default.
  std::optional<std::uint32_t> fallback;
};

constexpr std::array<Range, kFidelityFeatureCount> kRanges{{
    {std::nullopt, 0, 4, 4, std::nullopt},  // Shadows
    {std::nullopt, 0, 4, 4, std::nullopt},  // GlobalIllumination
    {std::nullopt, 0, 4, 4, std::nullopt},  // AmbientOcclusion
    {std::nullopt, 0, 4, 4, std::nullopt},  // Weather
    {std::nullopt, 0, 1, 1, std::nullopt},  // NoAntiAliasing
    {std::nullopt, 0, 1, 1, std::nullopt},  // NoWind
    {std::nullopt, 0, 1, 1, std::nullopt},  // VSync
    {std::nullopt, 0, 1, 1, std::nullopt},  // Hdr
    {std::nullopt, 0, 3, 3, 2},             // DepthMapping
    {std::nullopt, 0, 3, 3, 1},             // GodRays
    {std::nullopt, 0, 3, 3, 1},             // CloudDetail
    {1, 50, 500, 0, std::nullopt},          // GroundCoverDrawDistance
    {std::nullopt, 0, 1, 1, std::nullopt},  // NoFlameFlicker
    {std::nullopt, 0, 1, 1, std::nullopt},  // NoSilkCobwebs
    {std::nullopt, 0, 1, 1, std::nullopt},  // NoHighResTextures
    {std::nullopt, 50, 500, 0, 150},        // LightDrawDistance
    {std::nullopt, 100, 500, 0, 200},       // ShadowDistance
    {std::nullopt, 0, 300, 300, 40},        // FogDensity
    {std::nullopt, 50, 400, 0, 150},        // ObjectDetail
    {std::nullopt, 50, 200, 0, 100},        // GrassHeight
    {std::nullopt, 0, 2, 2, 1},             // WaterDetail
    {std::nullopt, 0, 3, 3, 1},             // LandscapeSmoothing
    {std::nullopt, 0, 120, 120, 60},        // DynamicResolution
    {1, 50, 99, 0, 1},                      // RenderScale
    {std::nullopt, 0, 2, 2, 1},             // DistantLandmarks
}};

const Range& range_of(FidelityFeature feature) {
  return kRanges[static_cast<std::size_t>(feature)];
}

// 1 when the options store registers the key with its default on, else 0.
std::uint32_t registered_default(std::string_view key) {
  const auto row = cc::fidelity::find(key);
  return row && row->default_value ? 1 : 0;
}

// The option's own reader (its choice labels and amounts), else the text as a whole number, so
// that a number outside the option's choices reaches the clamp instead of the default.
std::optional<std::int32_t> option_reading(std::string_view key, std::string_view text) {
  if (const auto* family = cc::find_family(key)) {
    if (auto value = family->parse_value(key, text)) {
      return value;
    }
  }
  return cc::parse_signed_decimal(cc::trim_white(text));
}

std::optional<std::uint32_t> choice_value(const Preferences& preferences, std::string_view key) {
  const auto text = preferences.get(key);
  if (!text) {
    return std::nullopt;
  }
  const auto choices = cc::enum_choices(key);
  if (!choices) {
    return std::nullopt;
  }
  const auto value = choices->resolve(*text);
  if (value < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::uint32_t aspect_of(std::string_view text) {
  text = cc::trim_white(text);
  if (text.empty() || cc::equals_ignoring_ascii_case(text, "auto")) {
    return 0;
  }
  if (cc::equals_ignoring_ascii_case(text, "normal")) {
    return 1;
  }
  if (cc::equals_ignoring_ascii_case(text, "wide")) {
    return 2;
  }
  const auto number = cc::parse_unsigned_decimal(text);
  if (number && *number <= 2) {
    return *number;
  }
  return 0;
}

}  // namespace

std::string_view key_of(FidelityFeature feature) {
  return kFidelityKeys[static_cast<std::size_t>(feature)];
}

std::optional<FidelityFeature> fidelity_feature(std::string_view key) {
  for (std::size_t i = 0; i < kFidelityKeys.size(); ++i) {
    if (cc::equals_ignoring_ascii_case(kFidelityKeys[i], key)) {
      return static_cast<FidelityFeature>(i);
    }
  }
  return std::nullopt;
}

bool is_boolean(FidelityFeature feature) {
  const auto index = static_cast<std::size_t>(feature);
  return index <= 7 || (index >= 12 && index <= 14);
}

std::uint32_t clamp(FidelityFeature feature, std::uint32_t value) {
  const auto& range = range_of(feature);
  if ((range.single && value == *range.single) || (value >= range.low && value <= range.high)) {
    return value;
  }
  return range.otherwise;
}

void write_form(std::string& out, FidelityFeature feature) {
  const auto key = key_of(feature);
  out += key.substr(key.find('.') + 1);
}

FidelityPreferences FidelityPreferences::from_preferences(const Preferences& preferences) {
  FidelityPreferences fidelity;
  for (std::size_t i = 0; i < kFidelityFeatureCount; ++i) {
    const auto feature = static_cast<FidelityFeature>(i);
    const auto key = kFidelityKeys[i];
    std::uint32_t value = 0;
    if (is_boolean(feature)) {
      const auto read = preferences.boolean(key);
      value = read ? (*read ? 1 : 0) : registered_default(key);
    } else {
      const auto& range = range_of(feature);
      std::optional<std::int32_t> read;
      if (const auto text = preferences.get(key)) {
        read = option_reading(key, *text);
      }
      if (read && *read >= 0) {
        value = static_cast<std::uint32_t>(*read);
      } else {
        value = range.fallback ? *range.fallback : registered_default(key);
      }
    }
    fidelity.values[i] = clamp(feature, value);
  }
  return fidelity;
}

bool FidelityPreferences::set_named(std::string_view key, const cc::PrefValue& value) {
  const auto feature = fidelity_feature(key);
  if (!feature) {
    return false;
  }
  std::uint32_t number = 0;
  if (const auto* i = value.as_int()) {
    number = *i < 0 ? 0 : static_cast<std::uint32_t>(*i);
  } else if (const auto* b = value.as_bool()) {
    number = *b ? 1 : 0;
  } else {
    return false;
  }
  values[static_cast<std::size_t>(*feature)] = clamp(*feature, number);
  return true;
}

void write_form(std::string& out, const FidelityPreferences& fidelity) {
  primitives::RecordForm(out, "FidelityPreferences").field("values", fidelity.values).end();
}

RenderPreferences RenderPreferences::from_preferences(const Preferences& preferences) {
  RenderPreferences render;
  if (const auto value = choice_value(preferences, "Render.SceneryDrawDistance")) {
    render.scenery_draw_distance = *value;
  }
  if (const auto value = choice_value(preferences, "Render.LandscapeDrawDistance")) {
    render.landscape_draw_distance = *value;
  }
  if (const auto text = preferences.get("Render.AspectRatio")) {
    render.aspect_ratio = aspect_of(*text);
  }
  if (const auto value = preferences.f32("Render.FieldOfView")) {
    render.field_of_view = *value;
  }
  if (const auto value = preferences.f32("Render.ScreenBrightness")) {
    render.screen_brightness = *value;
  }
  if (const auto value = preferences.f32("Render.DegradeDistance")) {
    render.degrade_distance = *value;
  }
  render.fidelity = FidelityPreferences::from_preferences(preferences);
  return render;
}

bool RenderPreferences::set_named(std::string_view key, const cc::PrefValue& value) {
  struct FloatKey {
    std::string_view key;
    float RenderPreferences::* field;
  };
  struct IntKey {
    std::string_view key;
    std::uint32_t RenderPreferences::* field;
  };
  constexpr std::array<FloatKey, 3> kFloats{{
      {"Render.FieldOfView", &RenderPreferences::field_of_view},
      {"Render.ScreenBrightness", &RenderPreferences::screen_brightness},
      {"Render.DegradeDistance", &RenderPreferences::degrade_distance},
  }};
  constexpr std::array<IntKey, 3> kInts{{
      {"Render.AspectRatio", &RenderPreferences::aspect_ratio},
      {"Render.SceneryDrawDistance", &RenderPreferences::scenery_draw_distance},
      {"Render.LandscapeDrawDistance", &RenderPreferences::landscape_draw_distance},
  }};
  for (const auto& entry : kFloats) {
    if (cc::equals_ignoring_ascii_case(entry.key, key)) {
      const auto* f = value.as_float();
      if (f == nullptr) {
        return false;
      }
      this->*entry.field = *f;
      return true;
    }
  }
  for (const auto& entry : kInts) {
    if (cc::equals_ignoring_ascii_case(entry.key, key)) {
      const auto* i = value.as_int();
      if (i == nullptr) {
        return false;
      }
      this->*entry.field = static_cast<std::uint32_t>(*i);
      return true;
    }
  }
  return fidelity.set_named(key, value);
}

void write_form(std::string& out, const RenderPreferences& render) {
  primitives::RecordForm(out, "RenderPreferences")
      .field("scenery_draw_distance", render.scenery_draw_distance)
      .field("landscape_draw_distance", render.landscape_draw_distance)
      .field("aspect_ratio", render.aspect_ratio)
      .field("screen_brightness", render.screen_brightness)
      .field("field_of_view", render.field_of_view)
      .field("degrade_distance", render.degrade_distance)
      .field("fidelity", render.fidelity)
      .end();
}

}  // namespace ostrel::client_config
