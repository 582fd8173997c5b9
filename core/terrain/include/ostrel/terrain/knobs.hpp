#pragma once

// The tuning of the drawn ground and of the renderer's land, water and sky: 99 values in a
// fixed order, each with a unit, a group, a default, a range and, for switches, an on/off
// reading (a switch is on at 1). The drawn land shape reads the walkable and pin knobs; the
// renderer reads the rest.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ostrel::terrain {

enum class Knob : std::uint8_t {
  ground,
  detail,
  round,
  walk_lowpass,
  round_width,
  round_cap,
  micro,
  micro_scale,
  pin_fade,
  pin_building_margin,
  pin_static_margin,
  pin_roads,
  pin_road_keep,
  pin_water,
  pin_water_level,
  body_shift,
  shift_fade,
  shift_gone,
  camera_clearance,
  level,
  level_radius,
  level_fade,
  terraces,
  terrace_band,
  terrace_cap,
  terrace_from,
  near_blocks,
  morph_start,
  morph_end,
  far,
  far_round,
  far_detail,
  far_detail_scale,
  horizon,
  haze,
  far_trees,
  tree_reach,
  tree_thin_from,
  tree_widen,
  tree_soften,
  forest_cover,
  forest_canopy,
  slope,
  scree_from,
  scree_blend,
  rock_from,
  rock_blend,
  slope_strength,
  slope_smooth,
  slope_on_snow,
  scree_ground,
  rock_ground,
  water,
  water_color,
  water_clarity,
  water_depth,
  water_shelf,
  ripple_scale,
  ripple_speed,
  ripple_strength,
  ripple_calm,
  water_far_rough,
  water_rings,
  water_reflection,
  shore_soft,
  shore_wet,
  water_bed,
  bank_green,
  bank_grass,
  water_waves,
  water_foam,
  water_caustics,
  water_rain,
  view,
  pack_exposure,
  leaf_exposure,
  ground_exposure,
  pack_glow,
  leaf_inner_sky,
  leaf_scatter,
  leaf_scatter_deep,
  sky,
  clouds,
  cloud_steps,
  cloud_resolution,
  cloud_cover,
  cloud_height,
  cloud_depth,
  cloud_scale,
  cloud_detail,
  cloud_speed,
  cloud_light,
  cloud_shade,
  cloud_shadows,
  sun_size,
  sun_glow,
  moon_size,
  stars,
  star_twinkle
};

inline constexpr std::size_t kKnobCount = 99;

enum class KnobGroup : std::uint8_t {
  ground,
  walkable,
  pins,
  bodies,
  terraces,
  far,
  slope,
  water,
  views,
  light,
  sky
};

enum class KnobUnit : std::uint8_t { none, metres, blocks, degrees, terrain_type };

struct KnobInfo {
  std::string_view name;
  KnobGroup group = KnobGroup::ground;
  KnobUnit unit = KnobUnit::none;
  float fallback = 0.0F;  // the default
  float low = 0.0F;
  float high = 0.0F;
  bool is_switch = false;
  // One line for the knobs the drawn land shape reads; the renderer's knobs carry none yet.
  std::string_view description;
};

// Every knob, in order.
std::span<const KnobInfo, kKnobCount> knob_table();
const KnobInfo& knob_info(Knob knob);

struct Knobs {
  // Every knob at its default.
  std::array<float, kKnobCount> values = default_values();

  static std::array<float, kKnobCount> default_values();
  static Knobs defaults() { return Knobs{}; }

  // The drawn-shape presets: level 0 gives none (no drawn shape), 2 the defaults, 1 a gentler
  // rounding and any other level a stronger one.
  static std::optional<Knobs> smoothing(std::uint8_t level);

  float operator[](Knob knob) const { return values[static_cast<std::size_t>(knob)]; }
  // A switch reads on from 0.5.
  bool on(Knob knob) const { return (*this)[knob] >= 0.5F; }
  // Sets the knob clamped into its range (a switch to 1 from 0.5, else 0); a NaN leaves it.
  void set(Knob knob, float value);

  friend bool operator==(const Knobs&, const Knobs&) = default;
};

}  // namespace ostrel::terrain
