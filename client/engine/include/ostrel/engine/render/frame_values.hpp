#pragma once

// The values of the frame block that the renderer works out itself: the rooms' light, the
// jitter, the degrade scale, the fog range, the wind and gust, the weather's dimming, the light
// clusters' shape, the relief table and the tone-curve codes. Each is a pure function of its
// arguments; powers, sines and tangents come from the deterministic maths of the primitives.

#include <ostrel/engine/environment/sky_light.hpp>
#include <ostrel/engine/render/linear.hpp>
#include <ostrel/primitives/time.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrel::engine {

enum class ToneCurve : std::uint8_t { Neutral, Aces, Agx };

namespace renderer {

// Rec. 709 luma: 0.2126 r + 0.7152 g + 0.0722 b.
float luma(const Rgb& c);

// The rooms' physical ambient light, scene units: the sky's ambient colour (plus 0.2 × its
// boost) when the eye's room sees the sky, else grey 0.2 with lamps or 0.6 without; clamped,
// raised to 2.2, at 18 × (100,000 / 18)^day lux with the sky or 400 lux without.
Rgb indoor_physical(const SkyLight& sky, bool sees_sky, bool lamps_exist);

// The rooms' lamp scale: the physical sun and sky light's luma over that of the game data's sun
// and ambient colours, at most the day's cap 18 × (100,000 / 18)^day / 10,000 (the cap itself
// when the game's colours are black). Outside physical lighting the lamps are not scaled (1).
float room_lamp_scale(const SkyLight& sky, bool physical);

// The radical inverse of n in the base: its digits mirrored behind the point.
float radical_inverse(std::uint32_t n, std::uint32_t base);

// This frame's sub-pixel offset in normalised device coordinates: for n = (frame & 7) + 1,
// (radical inverse base 2 − 0.5, base 3 − 0.5) × (2, −2) / render size.
std::array<float, 2> jitter(std::uint64_t frame, std::uint32_t width, std::uint32_t height);

// tan(fov / 2) / tan(0.5122541) × 0.25 when the degrade setting is above 0, else 0.
float degrade_scale(float degrade, float fov);

struct FogRange {
  float start = 0.0F;
  float whole = 0.0F;
  friend bool operator==(const FogRange&, const FogRange&) = default;
};
// Where the fog starts and where it is whole, metres. Without distance fog (the distance 0 or
// less) 1e9 and 2e9; otherwise the sky's fog end scaled by far / 4,896 m when that is above 1,
// the start at most 0.6 of it, and the whole distance brought toward the start by dividing
// their difference by the density (at least 1).
FogRange fog_range(const SkyLight& sky, float fog_distance, float camera_far, float density);

// The gust now, 0 to 1: g + storm × (1 − g) × 0.6 with
// g = (0.5 sin 0.23t + 0.3 sin(0.57t + 1.3) + 0.2 sin(1.31t + 0.4)) × 0.5 + 0.5, t the clock
// in seconds (the game's time) taken modulo 100,000.
float gust(primitives::ServerTime clock, float storm);

// The breeze's push east and north: the wind setting × (1 + 1.3 storm) × (0.55 + 0.25 rain)
// along the angle day share × 2π.
std::array<float, 2> breeze(float day_share, float wind, float storm, float rain);

struct WeatherDimming {
  float sun = 1.0F;
  float sky = 1.0F;
};
// The factors on the physical sun and sky light: with c the heavier of the sky's cover and the
// ambience's darkening, sun (1 − 0.55c)(1 − 0.35 rain)(1 − 0.35 overcast)(1 − 0.8 dimming),
// sky (1 − 0.2c)(1 − 0.25 rain)(1 + 12 lightning).
WeatherDimming weather_dimming(float cover, float darkening, float rain, float overcast,
                               float ambience_dimming, float lightning);

// The sky's radiance per unit of fog colour: 3 × (100,000 / 3)^day / 10,000 × 0.5.
float sky_per_fog(float day);

// Light clusters: tiles across and down (64 pixels, at least 1 each), 24 slices, the lamps
// (at most 1,024).
UVec4 clusters(std::uint32_t width, std::uint32_t height, std::size_t lamps);

inline constexpr std::uint32_t kClusterTile = 64;
inline constexpr std::uint32_t kClusterSlices = 24;
inline constexpr std::uint32_t kMostLamps = 1024;

struct ReliefRow {
  float reach = 0.0F;        // surfaces.x, metres
  float steps = 0.0F;        // relief.x
  float pack_normal = 0.0F;  // relief.y
  float distance = 0.0F;     // relief.z, metres
};
// The row for a relief level, the level limited to 3.
ReliefRow relief_row(std::uint32_t level);

// 0 neutral, 1 ACES, 2 AgX.
std::uint32_t tone_curve_code(ToneCurve curve);

}  // namespace renderer
}  // namespace ostrel::engine
