#include <ostrel/engine/render/frame_builder.hpp>

#include <ostrel/engine/render/gpu_record.hpp>

#include <ostrel/primitives/math.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace ostrel::engine {

namespace math = primitives::math;

namespace {

constexpr float kUmbraRadius = 0.9F;
constexpr float kGroundDetailEnd = 18.0F;
constexpr double kDaySeconds = 86400.0;
constexpr double kShoreWrap = 600.0;
// The shadows' fixed constants: an atlas texel (1/4096), the fade share, the blend share and
// the sun's angular size.
constexpr Vec4 kShadowConstants{0.000244140625F, 0.25F, 0.1F, 0.012F};

constexpr std::uint32_t kEveryFrame =
    F_PHYSICAL | F_ATMOSPHERE | F_HEIGHT_BLEND | F_TRIPLANAR | F_DETAIL | F_MACRO | F_DISTANT;

Vec4 rgb_w(const Rgb& c, float w) {
  return {c[0], c[1], c[2], w};
}

Rgb scaled(const Rgb& c, float k) {
  return {c[0] * k, c[1] * k, c[2] * k};
}

// A translation by (x, y) in normalised device coordinates applied after the matrix:
// clip.xy += (x, y) × clip.w.
Mat4 jittered(const Mat4& m, float x, float y) {
  Mat4 out = m;
  for (std::size_t c = 0; c < 4; ++c) {
    out[c * 4 + 0] = m[c * 4 + 0] + x * m[c * 4 + 3];
    out[c * 4 + 1] = m[c * 4 + 1] + y * m[c * 4 + 3];
  }
  return out;
}

std::array<Vec4, 4> ambience_words(const std::optional<AmbienceState>& ambience) {
  if (!ambience) {
    return kNeutralAmbience;
  }
  const std::array<std::byte, 64> bytes = ambience->now.frame_words();
  std::array<Vec4, 4> words{};
  for (std::size_t i = 0; i < 16; ++i) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      word |= static_cast<std::uint32_t>(bytes[i * 4 + k]) << (8 * k);
    }
    words[i / 4][i % 4] = std::bit_cast<float>(word);
  }
  return words;
}

}  // namespace

std::uint32_t first_switches(const FrameSources& sources) {
  const RenderSwitches& on = sources.switches;
  std::uint32_t bits = kEveryFrame;
  if (on.shadows && sources.outside_seen) {
    bits |= F_SHADOWS;
  }
  const bool lamps = on.lamps && sources.lamps > 0;
  if (lamps) {
    bits |= F_LAMPS;
    // Kept only if the ray-query scene turns out ready (the second write).
    if (sources.lamp_ray_slot) {
      bits |= F_LAMP_RAYS;
    }
  }
  if (on.water && sources.outside_seen && sources.water_drawn) {
    bits |= F_WATER;
  }
  if (on.relief_level >= 2) {
    bits |= F_RELIEF;
  }
  if (sources.webs_stepped) {
    bits |= F_WEBS;
  }
  if (on.particles_lit_once) {
    bits |= F_PARTICLES_ONCE;
  }
  return bits;
}

std::uint32_t second_switches(std::uint32_t first, bool ambient_occlusion, bool probes_updated,
                              bool ray_scene_ready) {
  std::uint32_t bits = first;
  if (ambient_occlusion) {
    bits |= F_AO;
  }
  if (probes_updated) {
    bits |= F_GI;
  }
  if (!ray_scene_ready) {
    bits &= ~F_LAMP_RAYS;
  }
  return bits;
}

Frame build_frame(const FrameSources& s, FrameHistory& history) {
  Frame f;
  const Camera& eye = s.camera;
  const float aspect =
      static_cast<float>(s.output_width) / static_cast<float>(std::max(s.output_height, 1u));

  // The matrices: this frame's with its jitter, last frame's without.
  const std::array<float, 2> shift =
      s.jitters ? renderer::jitter(s.frame_count, s.render_width, s.render_height)
                : std::array<float, 2>{0.0F, 0.0F};
  const Mat4 unjittered = eye.view_projection(aspect);
  f.view_proj = jittered(unjittered, shift[0], shift[1]);
  f.prev_view_proj = history.view_proj.value_or(unjittered);
  f.inv_view_proj = inverse(f.view_proj);
  history.view_proj = unjittered;
  history.inverse = inverse(unjittered);
  history.eye = eye.position;

  const SkyLight& sky = s.sky;
  f.camera = {eye.position.x, eye.position.y, eye.position.z,
              static_cast<float>(renderer::tone_curve_code(s.settings.tone_curve))};
  f.sun_dir = {sky.toward_sun[0], sky.toward_sun[1], sky.toward_sun[2], sky.day_share};
  f.sun = rgb_w(sky.sun_colour, 0.0F);
  f.ambient = rgb_w(sky.ambient_colour, sky.sun_strength);
  const renderer::FogRange fog =
      renderer::fog_range(sky, s.settings.fog_distance, eye.far, s.settings.fog_density);
  f.fog = rgb_w(sky.fog_colour, fog.start);
  f.params = {fog.whole, s.settings.bloom, static_cast<float>(s.render_width),
              static_cast<float>(s.render_height)};
  f.indoor = rgb_w(s.indoor_ambient, s.sealed ? 1.0F : 0.0F);
  f.switches = {s.outside_seen ? 1u : 0u, s.switches.rooms_cut_ground ? 1u : 0u,
                std::bit_cast<std::uint32_t>(renderer::degrade_scale(s.settings.degrade, eye.fov)),
                first_switches(s)};

  const WeatherState& weather = s.weather;
  const float darkening = s.ambience ? s.ambience->darkening : 0.0F;
  const float dimming = s.ambience ? s.ambience->dimming : 0.0F;
  const renderer::WeatherDimming dim = renderer::weather_dimming(
      weather.cover, darkening, weather.rain, weather.overcast, dimming, weather.lightning);
  f.sun_light = rgb_w(scaled(sky.sun_light, dim.sun),
                      static_cast<float>(std::fmod(s.clock.value, kDaySeconds)));
  f.sky_light = rgb_w(scaled(sky.sky_light, dim.sky), renderer::sky_per_fog(sky.day_share));
  f.indoor_light = rgb_w(s.indoor, renderer::room_lamp_scale(sky, true));
  f.view = eye.view();

  if (s.cascades) {
    history.cascades = *s.cascades;
  }
  f.cascades = history.cascades.to_atlas;
  f.cascade_far = history.cascades.far;
  f.cascade_texel = history.cascades.texel;
  f.cascade_depth = history.cascades.depth;
  f.shadow = kShadowConstants;

  f.cluster = renderer::clusters(s.render_width, s.render_height, s.switches.lamps ? s.lamps : 0);
  const float tan_half = math::tanf(eye.fov * 0.5F);
  f.cluster_z = {0.5F, std::max(s.settings.cluster_reach, 1.0F), tan_half * aspect, tan_half};
  f.lists = {
      static_cast<std::uint32_t>(std::min<std::uint64_t>(s.settings.visible_capacity, 0xFFFFFFFFu)),
      renderer::kClusterTile, s.settings.ground_material,
      std::bit_cast<std::uint32_t>(std::max(s.settings.headroom, 1.0F))};
  f.land = s.land;

  const std::array<float, 2> push =
      renderer::breeze(sky.day_share, s.settings.wind, weather.storm, weather.rain);
  const double last_clock = history.clock.value_or(s.clock).value;
  f.wind = {push[0], push[1], renderer::gust(s.clock, weather.storm),
            static_cast<float>(last_clock)};
  f.ripples = s.copies.ripples;

  const renderer::ReliefRow relief = renderer::relief_row(s.switches.relief_level);
  f.surfaces = {relief.reach, kGroundDetailEnd, word_bits(s.origin_block[0]),
                word_bits(s.origin_block[1])};
  f.key_lamps = s.copies.key_lamps;
  f.key_power = s.copies.key_power;
  f.jitter = {shift[0], shift[1], weather.wetness, weather.lightning};
  f.select = s.copies.select;
  f.ring = s.copies.ring;
  const double wrapped = std::fmod(s.clock.value, kShoreWrap);
  f.shore = {s.copies.surf, static_cast<float>(wrapped / kShoreWrap), static_cast<float>(wrapped),
             static_cast<float>(std::fmod(last_clock, kShoreWrap))};
  f.shelter = s.copies.shelter;
  f.rain = weather.rain_word;
  f.relief = {relief.steps, relief.pack_normal, relief.distance,
              word_bits(s.switches.ground_cover ? s.copies.cover_terrain : 0u)};
  f.snow = weather.snow;
  f.trail = s.copies.trail;
  for (std::size_t i = 0; i < std::min<std::size_t>(s.feet.size(), f.umbrae.size()); ++i) {
    f.umbrae[i] = {s.feet[i].x, s.feet[i].y, s.feet[i].z, kUmbraRadius};
  }
  f.waypoint = s.copies.waypoint;
  f.waypoint_way = s.copies.waypoint_way;
  f.bed = s.copies.bed;
  f.gale = weather.gale;
  f.tele = s.copies.tele;
  f.tele_beam = s.copies.tele_beam;

  const std::array<Vec4, 4> words = ambience_words(s.ambience);
  f.ambience_zenith = words[0];
  f.ambience_horizon = words[1];
  f.ambience_grade = words[2];
  f.ambience_clouds = words[3];
  if (s.ambience && s.ambience->fog_reach > 0.0F) {
    f.ambience_fog = rgb_w(scaled(s.ambience->fog_colour, renderer::sky_per_fog(sky.day_share)),
                           2.0F * s.ambience->fog_weight / s.ambience->fog_reach);
  }
  f.rain_ground = weather.rain_ground;
  history.clock = s.clock;
  return f;
}

}  // namespace ostrel::engine
