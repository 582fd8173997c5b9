#include <ostrel/engine/render/frame_values.hpp>

#include <ostrel/primitives/math.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ostrel::engine::renderer {

namespace math = primitives::math;

namespace {

// The cap of a day's light: 18 lux by night to 100,000 by day, geometrically.
float day_lux(float day) {
  return 18.0F * math::powf(100000.0F / 18.0F, day);
}

float gamma_channel(float c) {
  return math::powf(std::clamp(c, 0.0F, 1.0F), 2.2F);
}

constexpr std::array<ReliefRow, 4> kReliefTable{{
    {0.0F, 0.0F, 0.0F, 0.0F},
    {0.0F, 0.0F, 0.7F, 0.0F},
    {0.06F, 0.5F, 0.85F, 20.0F},
    {0.12F, 1.0F, 1.0F, 35.0F},
}};

constexpr std::array<std::uint32_t, 3> kToneCurveCodes{0, 1, 2};

}  // namespace

float luma(const Rgb& c) {
  return 0.2126F * c[0] + 0.7152F * c[1] + 0.0722F * c[2];
}

Rgb indoor_physical(const SkyLight& sky, bool sees_sky, bool lamps_exist) {
  Rgb colour{};
  if (sees_sky) {
    for (std::size_t i = 0; i < 3; ++i) {
      colour[i] = sky.ambient_colour[i] + 0.2F * sky.ambient_boost;
    }
  } else {
    colour.fill(lamps_exist ? 0.2F : 0.6F);
  }
  const float lux = sees_sky ? day_lux(sky.day_share) : 400.0F;
  for (float& c : colour) {
    c = gamma_channel(c) * lux / 10000.0F;
  }
  return colour;
}

float room_lamp_scale(const SkyLight& sky, bool physical) {
  if (!physical) {
    return 1.0F;
  }
  const float cap = day_lux(sky.day_share) / 10000.0F;
  Rgb retail{};
  Rgb light{};
  for (std::size_t i = 0; i < 3; ++i) {
    retail[i] = gamma_channel(sky.sun_colour[i] + sky.ambient_colour[i]);
    light[i] = sky.sun_light[i] + sky.sky_light[i];
  }
  const float h = luma(retail);
  if (h <= 1e-6F) {
    return cap;
  }
  return std::min(luma(light) / h, cap);
}

float radical_inverse(std::uint32_t n, std::uint32_t base) {
  float result = 0.0F;
  float digit_weight = 1.0F / static_cast<float>(base);
  while (n > 0) {
    result += static_cast<float>(n % base) * digit_weight;
    n /= base;
    digit_weight /= static_cast<float>(base);
  }
  return result;
}

std::array<float, 2> jitter(std::uint64_t frame, std::uint32_t width, std::uint32_t height) {
  const auto n = static_cast<std::uint32_t>(frame & 7) + 1;
  return {(radical_inverse(n, 2) - 0.5F) * 2.0F / static_cast<float>(std::max(width, 1u)),
          (radical_inverse(n, 3) - 0.5F) * -2.0F / static_cast<float>(std::max(height, 1u))};
}

float degrade_scale(float degrade, float fov) {
  if (!(degrade > 0.0F)) {
    return 0.0F;
  }
  return math::tanf(fov * 0.5F) / math::tanf(0.5122541F) * 0.25F;
}

FogRange fog_range(const SkyLight& sky, float fog_distance, float camera_far, float density) {
  if (!(fog_distance > 0.0F)) {
    return {1e9F, 2e9F};
  }
  const float whole = sky.fog_end * std::max(camera_far / 4896.0F, 1.0F);
  const float start = std::min(sky.fog_start, 0.6F * whole);
  return {start, start + (whole - start) / std::max(density, 1.0F)};
}

float gust(primitives::ServerTime clock, float storm) {
  const auto t = static_cast<float>(std::fmod(clock.value, 100000.0));
  const float g = (0.5F * math::sinf(0.23F * t) + 0.3F * math::sinf(0.57F * t + 1.3F) +
                   0.2F * math::sinf(1.31F * t + 0.4F)) *
                      0.5F +
                  0.5F;
  return g + storm * (1.0F - g) * 0.6F;
}

std::array<float, 2> breeze(float day_share, float wind, float storm, float rain) {
  const float angle = day_share * 2.0F * std::numbers::pi_v<float>;
  const float strength = wind * (1.0F + 1.3F * storm) * (0.55F + 0.25F * rain);
  return {math::cosf(angle) * strength, math::sinf(angle) * strength};
}

WeatherDimming weather_dimming(float cover, float darkening, float rain, float overcast,
                               float ambience_dimming, float lightning) {
  const float c = std::max(cover, darkening);
  return {(1.0F - 0.55F * c) * (1.0F - 0.35F * rain) * (1.0F - 0.35F * overcast) *
              (1.0F - ambience_dimming * 0.8F),
          (1.0F - 0.2F * c) * (1.0F - 0.25F * rain) * (1.0F + 12.0F * lightning)};
}

float sky_per_fog(float day) {
  return 3.0F * math::powf(100000.0F / 3.0F, day) / 10000.0F * 0.5F;
}

UVec4 clusters(std::uint32_t width, std::uint32_t height, std::size_t lamps) {
  const auto tiles = [](std::uint32_t size) {
    return std::max(
        static_cast<std::uint32_t>((std::uint64_t{size} + kClusterTile - 1) / kClusterTile), 1u);
  };
  return {tiles(width), tiles(height), kClusterSlices,
          static_cast<std::uint32_t>(std::min<std::size_t>(lamps, kMostLamps))};
}

ReliefRow relief_row(std::uint32_t level) {
  return kReliefTable[std::min<std::uint32_t>(level, 3)];
}

std::uint32_t tone_curve_code(ToneCurve curve) {
  return kToneCurveCodes[static_cast<std::size_t>(curve)];
}

}  // namespace ostrel::engine::renderer
