#include <ostrel/terrain/knobs.hpp>

#include <algorithm>
#include <cmath>

namespace ostrel::terrain {

namespace {

// name, group, unit, default, low, high, switch, description
constexpr std::array<KnobInfo, kKnobCount> kKnobs{{
    {"ground", KnobGroup::ground, KnobUnit::none, 1.0F, 0.0F, 1.0F, true, ""},
    {"detail", KnobGroup::ground, KnobUnit::none, 1.0F, 0.25F, 4.0F, false, ""},
    {"round", KnobGroup::walkable, KnobUnit::none, 1.0F, 0.0F, 2.0F, false,
     "the share of the smooth surface kept on the ground: 0 is retail's flat facets"},
    {"walk_lowpass", KnobGroup::walkable, KnobUnit::metres, 2.0F, 0.0F, 8.0F, false, ""},
    {"round_width", KnobGroup::walkable, KnobUnit::metres, 9.0F, 0.0F, 12.0F, false,
     "the widest a crease between facets is rounded over: the Gaussian round each point the ground "
     "is averaged over; 0 leaves the facets"},
    {"round_cap", KnobGroup::walkable, KnobUnit::metres, 1.25F, 0.0F, 4.0F, false,
     "the most the rounding takes the ground off retail's facets: a sharper crease is rounded over "
     "less"},
    {"micro", KnobGroup::walkable, KnobUnit::metres, 0.05F, 0.0F, 0.3F, false, ""},
    {"micro_scale", KnobGroup::walkable, KnobUnit::metres, 0.7F, 0.1F, 4.0F, false, ""},
    {"pin_fade", KnobGroup::pins, KnobUnit::metres, 12.0F, 0.0F, 24.0F, false,
     "how far the offset takes to rise from zero at a building, a static object, a road or water"},
    {"pin_building_margin", KnobGroup::pins, KnobUnit::metres, 1.0F, 0.0F, 6.0F, false,
     "the ground kept at retail's height round a building's footprint"},
    {"pin_static_margin", KnobGroup::pins, KnobUnit::metres, 0.5F, 0.0F, 6.0F, false,
     "the ground kept at retail's height round a static object's footprint"},
    {"pin_roads", KnobGroup::pins, KnobUnit::none, 1.0F, 0.0F, 1.0F, true,
     "roads kept at retail's height"},
    {"pin_road_keep", KnobGroup::pins, KnobUnit::none, 0.4F, 0.0F, 1.0F, false,
     "the share of the offset a road keeps: 0 draws it at retail's height, 1 as the land round it"},
    {"pin_water", KnobGroup::pins, KnobUnit::none, 1.0F, 0.0F, 1.0F, true,
     "water and the shore kept at retail's height"},
    {"pin_water_level", KnobGroup::pins, KnobUnit::none, 0.25F, 0.0F, 1.0F, false,
     "how much water a point holds before it is kept at retail's height: lower pins more of the "
     "shore"},
    {"body_shift", KnobGroup::bodies, KnobUnit::none, 1.0F, 0.0F, 1.0F, true, ""},
    {"shift_fade", KnobGroup::bodies, KnobUnit::metres, 3.0F, 0.0F, 20.0F, false, ""},
    {"shift_gone", KnobGroup::bodies, KnobUnit::metres, 6.0F, 0.0F, 40.0F, false, ""},
    {"camera_clearance", KnobGroup::bodies, KnobUnit::metres, 0.3F, 0.0F, 2.0F, false, ""},
    {"level", KnobGroup::bodies, KnobUnit::none, 1.0F, 0.0F, 1.0F, true, ""},
    {"level_radius", KnobGroup::bodies, KnobUnit::metres, 0.9F, 0.0F, 4.0F, false, ""},
    {"level_fade", KnobGroup::bodies, KnobUnit::metres, 0.6F, 0.0F, 4.0F, false, ""},
    {"terraces", KnobGroup::terraces, KnobUnit::none, 0.0F, 0.0F, 1.0F, true, ""},
    {"terrace_band", KnobGroup::terraces, KnobUnit::metres, 0.9F, 0.2F, 4.0F, false, ""},
    {"terrace_cap", KnobGroup::terraces, KnobUnit::metres, 0.45F, 0.0F, 2.0F, false, ""},
    {"terrace_from", KnobGroup::terraces, KnobUnit::degrees, 30.0F, 0.0F, 50.0F, false, ""},
    {"near_blocks", KnobGroup::far, KnobUnit::blocks, 3.0F, 1.0F, 6.0F, false, ""},
    {"morph_start", KnobGroup::far, KnobUnit::metres, 300.0F, 0.0F, 3000.0F, false, ""},
    {"morph_end", KnobGroup::far, KnobUnit::metres, 500.0F, 0.0F, 3000.0F, false, ""},
    {"far", KnobGroup::far, KnobUnit::none, 1.0F, 0.0F, 1.0F, true, ""},
    {"far_round", KnobGroup::far, KnobUnit::none, 1.0F, 0.0F, 2.0F, false, ""},
    {"far_detail", KnobGroup::far, KnobUnit::metres, 1.5F, 0.0F, 12.0F, false, ""},
    {"far_detail_scale", KnobGroup::far, KnobUnit::metres, 96.0F, 8.0F, 1000.0F, false, ""},
    {"horizon", KnobGroup::far, KnobUnit::metres, 30000.0F, 3000.0F, 60000.0F, false, ""},
    {"haze", KnobGroup::far, KnobUnit::none, 1.0F, 0.0F, 4.0F, false, ""},
    {"far_trees", KnobGroup::far, KnobUnit::none, 1.0F, 0.0F, 1.0F, true, ""},
    {"tree_reach", KnobGroup::far, KnobUnit::metres, 6000.0F, 0.0F, 8000.0F, false, ""},
    {"tree_thin_from", KnobGroup::far, KnobUnit::metres, 3000.0F, 0.0F, 8000.0F, false, ""},
    {"tree_widen", KnobGroup::far, KnobUnit::none, 0.5F, 0.0F, 1.0F, false, ""},
    {"tree_soften", KnobGroup::far, KnobUnit::none, 0.0F, 0.0F, 3.0F, false, ""},
    {"forest_cover", KnobGroup::far, KnobUnit::none, 1.0F, 0.0F, 2.0F, false, ""},
    {"forest_canopy", KnobGroup::far, KnobUnit::none, 0.5F, 0.0F, 1.0F, false, ""},
    {"slope", KnobGroup::slope, KnobUnit::none, 1.0F, 0.0F, 1.0F, true, ""},
    {"scree_from", KnobGroup::slope, KnobUnit::degrees, 28.0F, 0.0F, 80.0F, false, ""},
    {"scree_blend", KnobGroup::slope, KnobUnit::degrees, 6.0F, 0.5F, 30.0F, false, ""},
    {"rock_from", KnobGroup::slope, KnobUnit::degrees, 36.0F, 0.0F, 80.0F, false, ""},
    {"rock_blend", KnobGroup::slope, KnobUnit::degrees, 6.0F, 0.5F, 30.0F, false, ""},
    {"slope_strength", KnobGroup::slope, KnobUnit::none, 1.0F, 0.0F, 1.0F, false, ""},
    {"slope_smooth", KnobGroup::slope, KnobUnit::none, 1.0F, 0.0F, 1.0F, false, ""},
    {"slope_on_snow", KnobGroup::slope, KnobUnit::none, 0.25F, 0.0F, 1.0F, false, ""},
    {"scree_ground", KnobGroup::slope, KnobUnit::terrain_type, 14.0F, 0.0F, 31.0F, false, ""},
    {"rock_ground", KnobGroup::slope, KnobUnit::terrain_type, 0.0F, 0.0F, 31.0F, false, ""},
    {"water", KnobGroup::water, KnobUnit::none, 1.0F, 0.0F, 1.0F, true, ""},
    {"water_color", KnobGroup::water, KnobUnit::none, 1.0F, 0.0F, 2.0F, false, ""},
    {"water_clarity", KnobGroup::water, KnobUnit::metres, 1.6F, 0.1F, 20.0F, false, ""},
    {"water_depth", KnobGroup::water, KnobUnit::metres, 2.5F, 0.0F, 10.0F, false, ""},
    {"water_shelf", KnobGroup::water, KnobUnit::metres, 30.0F, 1.0F, 200.0F, false, ""},
    {"ripple_scale", KnobGroup::water, KnobUnit::none, 1.0F, 0.2F, 5.0F, false, ""},
    {"ripple_speed", KnobGroup::water, KnobUnit::none, 1.0F, 0.0F, 4.0F, false, ""},
    {"ripple_strength", KnobGroup::water, KnobUnit::none, 1.0F, 0.0F, 3.0F, false, ""},
    {"ripple_calm", KnobGroup::water, KnobUnit::metres, 120.0F, 10.0F, 2000.0F, false, ""},
    {"water_far_rough", KnobGroup::water, KnobUnit::none, 1.0F, 0.0F, 3.0F, false, ""},
    {"water_rings", KnobGroup::water, KnobUnit::none, 1.0F, 0.0F, 3.0F, false, ""},
    {"water_reflection", KnobGroup::water, KnobUnit::none, 1.0F, 0.0F, 1.5F, false, ""},
    {"shore_soft", KnobGroup::water, KnobUnit::metres, 1.5F, 0.0F, 8.0F, false, ""},
    {"shore_wet", KnobGroup::water, KnobUnit::none, 0.35F, 0.0F, 1.0F, false, ""},
    {"water_bed", KnobGroup::water, KnobUnit::terrain_type, 11.0F, 0.0F, 31.0F, false, ""},
    {"bank_green", KnobGroup::water, KnobUnit::none, 0.7F, 0.0F, 1.0F, false, ""},
    {"bank_grass", KnobGroup::water, KnobUnit::terrain_type, 9.0F, 0.0F, 31.0F, false, ""},
    {"water_waves", KnobGroup::water, KnobUnit::none, 1.0F, 0.0F, 3.0F, false, ""},
    {"water_foam", KnobGroup::water, KnobUnit::none, 1.0F, 0.0F, 3.0F, false, ""},
    {"water_caustics", KnobGroup::water, KnobUnit::none, 1.0F, 0.0F, 3.0F, false, ""},
    {"water_rain", KnobGroup::water, KnobUnit::none, 1.0F, 0.0F, 3.0F, false, ""},
    {"view", KnobGroup::views, KnobUnit::none, 0.0F, 0.0F, 4.0F, false, ""},
    {"pack_exposure", KnobGroup::light, KnobUnit::none, 1.0F, 0.0F, 1.0F, false, ""},
    {"leaf_exposure", KnobGroup::light, KnobUnit::none, 0.1F, 0.0F, 1.0F, false, ""},
    {"ground_exposure", KnobGroup::light, KnobUnit::none, 1.0F, 0.0F, 1.0F, false, ""},
    {"pack_glow", KnobGroup::light, KnobUnit::none, 1.0F, 0.0F, 1.0F, false, ""},
    {"leaf_inner_sky", KnobGroup::light, KnobUnit::none, 0.15F, 0.0F, 1.0F, false, ""},
    {"leaf_scatter", KnobGroup::light, KnobUnit::none, 0.4F, 0.0F, 1.0F, false, ""},
    {"leaf_scatter_deep", KnobGroup::light, KnobUnit::none, 0.5F, 0.0F, 1.0F, false, ""},
    {"sky", KnobGroup::sky, KnobUnit::none, 1.0F, 0.0F, 1.0F, true, ""},
    {"clouds", KnobGroup::sky, KnobUnit::none, 1.0F, 0.0F, 1.0F, true, ""},
    {"cloud_steps", KnobGroup::sky, KnobUnit::none, 12.0F, 1.0F, 64.0F, false, ""},
    {"cloud_resolution", KnobGroup::sky, KnobUnit::none, 0.5F, 0.25F, 1.0F, false, ""},
    {"cloud_cover", KnobGroup::sky, KnobUnit::none, 1.0F, 0.0F, 2.0F, false, ""},
    {"cloud_height", KnobGroup::sky, KnobUnit::metres, 1500.0F, 200.0F, 6000.0F, false, ""},
    {"cloud_depth", KnobGroup::sky, KnobUnit::metres, 900.0F, 50.0F, 4000.0F, false, ""},
    {"cloud_scale", KnobGroup::sky, KnobUnit::none, 1.0F, 0.25F, 4.0F, false, ""},
    {"cloud_detail", KnobGroup::sky, KnobUnit::none, 1.0F, 0.0F, 2.0F, false, ""},
    {"cloud_speed", KnobGroup::sky, KnobUnit::none, 1.0F, 0.0F, 4.0F, false, ""},
    {"cloud_light", KnobGroup::sky, KnobUnit::none, 1.0F, 0.0F, 3.0F, false, ""},
    {"cloud_shade", KnobGroup::sky, KnobUnit::none, 1.0F, 0.0F, 2.0F, false, ""},
    {"cloud_shadows", KnobGroup::sky, KnobUnit::none, 0.5F, 0.0F, 1.0F, false, ""},
    {"sun_size", KnobGroup::sky, KnobUnit::degrees, 1.0F, 0.2F, 6.0F, false, ""},
    {"sun_glow", KnobGroup::sky, KnobUnit::none, 1.0F, 0.0F, 3.0F, false, ""},
    {"moon_size", KnobGroup::sky, KnobUnit::none, 1.0F, 0.25F, 3.0F, false, ""},
    {"stars", KnobGroup::sky, KnobUnit::none, 1.0F, 0.0F, 4.0F, false, ""},
    {"star_twinkle", KnobGroup::sky, KnobUnit::none, 1.0F, 0.0F, 2.0F, false, ""},
}};

}  // namespace

std::span<const KnobInfo, kKnobCount> knob_table() {
  return kKnobs;
}

const KnobInfo& knob_info(Knob knob) {
  return kKnobs[static_cast<std::size_t>(knob)];
}

std::array<float, kKnobCount> Knobs::default_values() {
  std::array<float, kKnobCount> values{};
  for (std::size_t i = 0; i < kKnobCount; ++i) {
    values[i] = kKnobs[i].fallback;
  }
  return values;
}

void Knobs::set(Knob knob, float value) {
  if (std::isnan(value)) {
    return;
  }
  const KnobInfo& info = knob_info(knob);
  float clamped = std::clamp(value, info.low, info.high);
  if (info.is_switch) {
    clamped = value >= 0.5F ? 1.0F : 0.0F;
  }
  values[static_cast<std::size_t>(knob)] = clamped;
}

std::optional<Knobs> Knobs::smoothing(std::uint8_t level) {
  struct Preset {
    float round_width;
    float round_cap;
    float pin_fade;
    float pin_road_keep;
  };
  if (level == 0) {
    return std::nullopt;
  }
  Knobs knobs;
  if (level == 2) {
    return knobs;
  }
  const Preset preset =
      level == 1 ? Preset{6.0F, 0.5F, 10.0F, 0.25F} : Preset{12.0F, 2.5F, 16.0F, 0.5F};
  knobs.set(Knob::round_width, preset.round_width);
  knobs.set(Knob::round_cap, preset.round_cap);
  knobs.set(Knob::pin_fade, preset.pin_fade);
  knobs.set(Knob::pin_road_keep, preset.pin_road_keep);
  return knobs;
}

}  // namespace ostrel::terrain
