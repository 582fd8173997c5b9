#pragma once

// The sky record of a frame as the render core reads it: where the sun stands, the game data's
// sun, ambient, sky and fog colours with the fog's range, and the physical sun and sky light in
// scene units (1 = 10,000 lux). The sky model fills it each frame from the served game's
// region; until then a caller sets the fields itself.

#include <array>
#include <cstdint>

namespace ostrel::engine {

using Rgb = std::array<float, 3>;

struct SkyLight {
  // Toward the sun (the moon by night), unit length.
  std::array<float, 3> toward_sun{0.0F, 0.0F, 1.0F};
  // The game data's colours, in its own colour space.
  Rgb sun_colour{1.0F, 1.0F, 1.0F};
  Rgb ambient_colour{0.3F, 0.3F, 0.3F};
  float ambient_boost = 0.0F;
  Rgb sky_colour{0.5F, 0.6F, 0.8F};
  Rgb fog_colour{0.6F, 0.65F, 0.7F};
  // Metres from the eye where the fog starts and where it is whole.
  float fog_start = 200.0F;
  float fog_end = 2000.0F;
  // The sun's height over the horizon, -1 to 1, and the daylight, 0 (night) to 1 (day).
  float sun_height = 1.0F;
  float daylight = 1.0F;
  // How strongly the sun shines through the sky's cover, 0 to 1.
  float sun_strength = 1.0F;
  std::uint8_t cloud_kind = 0;
  // How much of the day has passed, 0 to 1.
  float day_share = 0.5F;
  // Physical light, scene units.
  Rgb sun_light{10.0F, 10.0F, 10.0F};
  Rgb sky_light{1.0F, 1.0F, 1.0F};
};

}  // namespace ostrel::engine
