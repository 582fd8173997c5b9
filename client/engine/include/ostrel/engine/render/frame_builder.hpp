#pragma once

// The frame block's builder: what the renderer's prologue knows of a frame, turned into the
// `Frame` block it writes twice into the "frame" buffer. The block is rebuilt from scratch each
// frame; only the unjittered view-projection with its inverse and the eye, the last clock and
// the last cascades are carried in `FrameHistory`.
//
// Values that other parts of the renderer work out (the sun shadows' cascades, the water's and
// the weather's state, the selection and the marks) arrive already formed in the sources;
// the builder places them and works out the rest.

#include <ostrel/engine/environment/ambience.hpp>
#include <ostrel/engine/environment/sky_light.hpp>
#include <ostrel/engine/render/camera.hpp>
#include <ostrel/engine/render/frame_block.hpp>
#include <ostrel/engine/render/frame_values.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace ostrel::engine {

// The render switches the scene bridge sets. Height blend, triplanar, detail, macro and the
// distant ground are on in every frame, so they are not switches here.
struct RenderSwitches {
  std::uint32_t relief_level = 2;  // 0 to 3
  bool shadows = true;
  bool key_lamps = true;
  bool lamps = true;
  bool lamp_shadows = true;
  bool water = true;
  bool ground_cover = true;
  bool rooms_cut_ground = true;
  bool ambient_occlusion = true;
  bool particles_lit_once = false;
};

// The four cascades of the sun's shadows as the frame carries them.
struct CascadeRecords {
  std::array<Mat4, 4> to_atlas{};
  Vec4 far{};
  Vec4 texel{};
  Vec4 depth{};
};

struct FrameSettings {
  ToneCurve tone_curve = ToneCurve::Aces;
  float bloom = 0.0F;
  float degrade = 1.0F;
  // 0 or less: no distance fog.
  float fog_distance = 1.0F;
  float fog_density = 1.0F;
  float cluster_reach = 300.0F;
  float wind = 1.0F;
  // The display's headroom over SDR white.
  float headroom = 1.0F;
  std::uint32_t ground_material = 0;
  std::uint64_t visible_capacity = 0;
};

// The weather's state as the frame reads it.
struct WeatherState {
  float cover = 0.0F;
  float rain = 0.0F;
  float overcast = 0.0F;
  float lightning = 0.0F;
  float storm = 0.0F;
  float wetness = 0.0F;
  // Fields 35, 37, 43 and 51 as the weather and the shelter map fill them.
  Vec4 rain_word{};
  Vec4 snow{};
  Vec4 gale{};
  Vec4 rain_ground{};
};

// The ambience the eye stands in: its frame words, how much it darkens and dims the light, and
// its fog (colour in the game's terms, weight, reach in metres; no fog when the reach is 0).
struct AmbienceState {
  ambience::Now now;
  float darkening = 0.0F;
  float dimming = 0.0F;
  Rgb fog_colour{};
  float fog_weight = 0.0F;
  float fog_reach = 0.0F;
};

// Fields placed as other parts of the renderer formed them.
struct FrameCopies {
  Vec4 ripples{};
  float surf = 0.0F;  // shore.x
  Vec4 shelter{};
  std::array<Vec4, 4> key_lamps{};
  Vec4 key_power{};
  UVec4 select{};
  Vec4 ring{};
  Vec4 trail{};
  Vec4 waypoint{};
  Vec4 waypoint_way{};
  Vec4 bed{};
  Vec4 tele{};
  Vec4 tele_beam{};
  // The OR of the cover kinds' terrain masks.
  std::uint32_t cover_terrain = 0;
};

struct FrameSources {
  Camera camera;
  std::uint32_t output_width = 1;
  std::uint32_t output_height = 1;
  std::uint32_t render_width = 1;
  std::uint32_t render_height = 1;
  std::uint64_t frame_count = 0;
  // The temporal stage jitters this frame.
  bool jitters = false;
  // The game's time this frame.
  primitives::ServerTime clock;
  SkyLight sky;
  // The rooms' ambient in the game data's calibration, and whether the eye's room is sealed
  // from the sky.
  Rgb indoor_ambient{};
  bool sealed = false;
  // `renderer::indoor_physical` of this frame.
  Rgb indoor{};
  bool outside_seen = true;
  RenderSwitches switches;
  FrameSettings settings;
  std::size_t lamps = 0;
  // At least one lamp holds a ray slot.
  bool lamp_ray_slot = false;
  bool webs_stepped = false;
  // The water simulation runs, or the far terrain carries water.
  bool water_drawn = false;
  // This frame's cascades, when the shadows were computed.
  std::optional<CascadeRecords> cascades;
  WeatherState weather;
  std::optional<AmbienceState> ambience;
  // The land field's first vertex and its vertices across and along (zero: none).
  Vec4 land{};
  // Render space's origin block.
  std::array<std::int32_t, 2> origin_block{};
  // The feet for the pools of darkness; the first eight are used.
  std::span<const primitives::Vec3> feet;
  FrameCopies copies;
};

struct FrameHistory {
  std::optional<Mat4> view_proj;
  Mat4 inverse{};
  primitives::Vec3 eye;
  std::optional<primitives::ServerTime> clock;
  CascadeRecords cascades;
};

// The neutral ambience words: zenith (1, 1, 1, 0), horizon (1, 1, 1, 0), grade (1, 1, 1, 1),
// clouds (1, 1, 1, 0).
inline constexpr std::array<Vec4, 4> kNeutralAmbience{{
    {1.0F, 1.0F, 1.0F, 0.0F},
    {1.0F, 1.0F, 1.0F, 0.0F},
    {1.0F, 1.0F, 1.0F, 1.0F},
    {1.0F, 1.0F, 1.0F, 0.0F},
}};

// The switch bits known before the probes and the ray-query scene are prepared.
std::uint32_t first_switches(const FrameSources& sources);
// The bits of the second write: the ambient occlusion (its switch) and the probes (updated this
// frame) added, the lamp rays removed unless the ray-query scene is ready.
std::uint32_t second_switches(std::uint32_t first, bool ambient_occlusion, bool probes_updated,
                              bool ray_scene_ready);

// The whole block of the first write; keeps this frame's unjittered matrix, eye, clock and
// cascades in the history for the next frame.
Frame build_frame(const FrameSources& sources, FrameHistory& history);

}  // namespace ostrel::engine
