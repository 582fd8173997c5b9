#pragma once

// The renderer's start-up settings: draw distances, aspect, brightness, field of view and the
// 25 fidelity values that switch effects on and off or size them.

#include <ostrel/client-contract/pref_value.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::client_config {

class Preferences;

enum class FidelityFeature : std::uint8_t {
  Shadows = 0,
  GlobalIllumination = 1,
  AmbientOcclusion = 2,
  Weather = 3,
  NoAntiAliasing = 4,
  NoWind = 5,
  VSync = 6,
  Hdr = 7,
  DepthMapping = 8,
  GodRays = 9,
  CloudDetail = 10,
  GroundCoverDrawDistance = 11,
  NoFlameFlicker = 12,
  NoSilkCobwebs = 13,
  NoHighResTextures = 14,
  LightDrawDistance = 15,
  ShadowDistance = 16,
  FogDensity = 17,
  ObjectDetail = 18,
  GrassHeight = 19,
  WaterDetail = 20,
  LandscapeSmoothing = 21,
  DynamicResolution = 22,
  RenderScale = 23,
  DistantLandmarks = 24,
};

inline constexpr std::size_t kFidelityFeatureCount = 25;

// The preference keys in feature order ("Fidelity.Shadows" ... "Fidelity.DistantLandmarks").
extern const std::array<std::string_view, kFidelityFeatureCount> kFidelityKeys;

std::string_view key_of(FidelityFeature feature);
// The feature whose key equals the text, ignoring ASCII case.
std::optional<FidelityFeature> fidelity_feature(std::string_view key);
// Shadows to Hdr and the three No... texture and flicker switches hold 0 or 1.
bool is_boolean(FidelityFeature feature);
// The kept value, or the replacement a value outside the feature's range becomes.
std::uint32_t clamp(FidelityFeature feature, std::uint32_t value);

void write_form(std::string& out, FidelityFeature feature);

struct FidelityPreferences {
  std::array<std::uint32_t, kFidelityFeatureCount> values{};

  static FidelityPreferences from_preferences(const Preferences& preferences);

  std::uint32_t effective(FidelityFeature feature) const {
    return values[static_cast<std::size_t>(feature)];
  }
  // An Int (a negative one counts as 0) or a Bool (1 or 0), clamped, for the feature whose key
  // matches in any case; other values and keys answer false and change nothing.
  bool set_named(std::string_view key, const client_contract::PrefValue& value);

  friend bool operator==(const FidelityPreferences&, const FidelityPreferences&) = default;
};

void write_form(std::string& out, const FidelityPreferences& fidelity);

struct RenderPreferences {
  std::uint32_t scenery_draw_distance = 1;
  std::uint32_t landscape_draw_distance = 15;
  std::uint32_t aspect_ratio = 1;  // 0 automatic, 1 normal, 2 wide
  float screen_brightness = 0.0F;
  float field_of_view = 90.0F;  // degrees
  float degrade_distance = 50.0F;
  FidelityPreferences fidelity;  // every value 0 by default

  static RenderPreferences from_preferences(const Preferences& preferences);

  // The three float keys take a Float, the aspect and the two draw distances an Int stored
  // unchanged (the key in any case); any other key goes to the fidelity values.
  bool set_named(std::string_view key, const client_contract::PrefValue& value);

  friend bool operator==(const RenderPreferences&, const RenderPreferences&) = default;
};

void write_form(std::string& out, const RenderPreferences& render);

}  // namespace ostrel::client_config
