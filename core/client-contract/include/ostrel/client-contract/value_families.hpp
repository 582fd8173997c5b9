#pragma once

// The value families: preferences that hold a small integer whose choice rows, stored texts
// and saved texts one family owns. Every operation takes the preference key first and
// answers none (or false) for a key that is not the family's.

#include <cstdint>
#include <optional>
#include <ostrel/client-contract/pref_value.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::client_contract {

struct CustomEnum {
  std::string_view name;
  bool (*is_key)(std::string_view key);
  std::optional<std::int32_t> (*parse_value)(std::string_view key, std::string_view text);
  std::optional<std::string> (*convert_to_string)(std::string_view key, const PrefValue& value);
  std::optional<std::vector<Choice>> (*choice_rows)(std::string_view key);
};

// The family of a key, testing the seventeen families in table order; null when none.
const CustomEnum* find_family(std::string_view key);

#define OSTREL_VALUE_FAMILY(family, key_test)                                                 \
  namespace family {                                                                          \
  bool key_test(std::string_view key);                                                        \
  std::optional<std::vector<Choice>> choice_rows(std::string_view key);                       \
  std::optional<std::int32_t> parse_value(std::string_view key, std::string_view text);       \
  std::optional<std::string> convert_to_string(std::string_view key, const PrefValue& value); \
  extern const CustomEnum kFamily;                                                            \
  }

OSTREL_VALUE_FAMILY(render_scale, is_a_scale)
OSTREL_VALUE_FAMILY(depth_mapping, is_depth_mapping)
OSTREL_VALUE_FAMILY(portal_style, is_portal_style)
OSTREL_VALUE_FAMILY(ground_coloring, is_ground_coloring)
OSTREL_VALUE_FAMILY(sound_style, is_sound_style)
OSTREL_VALUE_FAMILY(god_rays, is_god_rays)
OSTREL_VALUE_FAMILY(distant_landmarks, is_distant_landmarks)
OSTREL_VALUE_FAMILY(water_detail, is_water_detail)
OSTREL_VALUE_FAMILY(cloud_detail, is_cloud_detail)
OSTREL_VALUE_FAMILY(landscape_smoothing, is_landscape_smoothing)
OSTREL_VALUE_FAMILY(draw_distance, is_a_distance)
OSTREL_VALUE_FAMILY(fog_density, is_fog_density)
OSTREL_VALUE_FAMILY(grass_height, is_grass_height)
OSTREL_VALUE_FAMILY(object_detail, is_object_detail)
OSTREL_VALUE_FAMILY(light_distance, is_light_distance)
OSTREL_VALUE_FAMILY(shadow_distance, is_shadow_distance)
OSTREL_VALUE_FAMILY(dynamic_resolution, is_dynamic_resolution)

#undef OSTREL_VALUE_FAMILY

namespace portal_style {
// False only while "Display.PortalStyle" holds Int 0 ("Original").
bool enhanced();
}  // namespace portal_style

namespace ground_coloring {
// False only while "Display.GroundColoring" holds Int 1 ("Corvessa").
bool classic();
}  // namespace ground_coloring

namespace grass_height {
float scale(std::uint32_t percent);
}

namespace object_detail {
float scale(std::uint32_t percent);
}

namespace shadow_distance {
std::string label(std::uint32_t metres);
}

namespace fog_density {
std::string label(std::int32_t percent);
// The integer to store for a fog multiplier (1.0 is "Original").
std::int32_t stored(float multiplier);
}  // namespace fog_density

namespace render_scale {
// Registers "Display.RenderScale" with the default clamped to 50..100; answers what the
// options store answers to the registration.
bool register_preference(std::uint32_t default_percent);
}  // namespace render_scale

}  // namespace ostrel::client_contract
