#pragma once

// The processor's twins of the records and constants that the shared shader text `common.wgsl`
// declares: instances, materials, terrain cells, the atmosphere's `Air` and the far terrain's
// parameters, laid out byte for byte as their WGSL structures, with the material, G-buffer and
// land-record bits under the names the shaders use. Every pass of the renderer, the asset
// store and the environment writes these records through `write_record`.

#include <ostrel/engine/render/gpu_record.hpp>
#include <ostrel/engine/render/linear.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrel::engine {

// One drawn instance (112 bytes): this frame's and last frame's row-major 3 × 4 transforms,
// the mesh, the object, the cell slot it is seen through (0 outdoors) and its sway (two half
// floats: how much the wind sways it and its height; `SKINNED` for a posed body).
struct Instance {
  Vec4 m0{}, m1{}, m2{};
  Vec4 p0{}, p1{}, p2{};
  std::uint32_t mesh = 0;
  std::uint32_t object = 0;
  std::uint32_t cell = 0;
  std::uint32_t sway = 0;
};
static_assert(sizeof(Instance) == 112 && offsetof(Instance, mesh) == 96);

// One material of the material table (80 bytes).
struct Material {
  Vec4 base_color{};
  Vec4 emissive{};
  std::uint32_t tex_base = 0xFFFFFFFFu;
  std::uint32_t tex_normal = 0xFFFFFFFFu;
  std::uint32_t tex_height = 0xFFFFFFFFu;
  std::uint32_t tex_rough_metal = 0xFFFFFFFFu;
  std::uint32_t tex_occlusion = 0xFFFFFFFFu;
  std::uint32_t tex_metal = 0xFFFFFFFFu;
  std::uint32_t flags = 0;
  std::uint32_t kind = 0;
  float roughness = 0.0F;
  float metal = 0.0F;
  float alpha_cutoff = 0.0F;
  // An impostor's view count in the low byte, views to a row of its atlas in the next.
  std::uint32_t views = 0;
};
static_assert(sizeof(Material) == 80 && offsetof(Material, flags) == 56 &&
              offsetof(Material, views) == 76);

// One land cell's drawing record (112 bytes): its layers are (picture, alpha map,
// rotation | kind << 8 | terrain type << 16, tiling bits).
struct TerrainCell {
  std::uint32_t count = 0;
  std::uint32_t flags = 0;
  std::uint32_t cut_first = 0;
  std::uint32_t cut_count = 0;
  std::array<UVec4, 6> layers{};
};
static_assert(sizeof(TerrainCell) == 112 && offsetof(TerrainCell, layers) == 16);

// The atmosphere's uniform (528 bytes, 33 vec4 slots); two entries for the two moons.
struct AirRecord {
  Vec4 rayleigh{}, mie{}, ozone{}, ground{}, sun{}, eye{}, haze{}, haze_light{};
  std::array<Vec4, 2> moon_dir{}, moon_u{}, moon_v{};
  std::array<UVec4, 2> moon_info{};
  std::array<Vec4, 2> moon_light{};
  Vec4 deck_laying{}, deck{};
  UVec4 deck_info{};
  Vec4 deck_scroll{}, stars{}, sun_disc{};
  Vec4 cloud{}, cloud_laying{}, cloud_offset{}, cloud_sun{}, cloud_sky{}, cloud_march{},
      cloud_storm{}, cloud_shadow{};
  Vec4 cloud_glow{};
};
static_assert(sizeof(AirRecord) == 528 && offsetof(AirRecord, moon_dir) == 128 &&
              offsetof(AirRecord, moon_info) == 224 && offsetof(AirRecord, deck_laying) == 288 &&
              offsetof(AirRecord, cloud) == 384 && offsetof(AirRecord, cloud_glow) == 512);

// The far terrain's parameters (48 bytes).
struct FarParams {
  std::array<float, 2> origin{};
  float texel = 24.0F;
  float size = 0.0F;
  std::array<float, 2> near_min{};
  std::array<float, 2> near_max{};
  std::uint32_t material = 0;
  std::uint32_t smoothed = 0;
  std::uint32_t water_side = 0;
  std::uint32_t pad = 0;
};
static_assert(sizeof(FarParams) == 48 && offsetof(FarParams, material) == 32);

namespace shader {

// Instances.
inline constexpr std::uint32_t SKINNED = 0x80000000u;
inline constexpr std::uint32_t NO_TEXTURE = 0xFFFFFFFFu;
inline constexpr std::uint32_t IMPOSTOR_MODE = 6;

// Material flags.
inline constexpr std::uint32_t M_CUTOUT = 1u;
inline constexpr std::uint32_t M_TRANSLUCENT = 2u;
inline constexpr std::uint32_t M_TWO_SIDED = 4u;
inline constexpr std::uint32_t M_WATER = 8u;
inline constexpr std::uint32_t M_FOLIAGE = 16u;
inline constexpr std::uint32_t M_ADDITIVE = 32u;
inline constexpr std::uint32_t M_LUMINOUS = 64u;
inline constexpr std::uint32_t M_TERRAIN = 128u;
inline constexpr std::uint32_t M_HAS_BASE = 256u;
inline constexpr std::uint32_t M_HAS_NORMAL = 512u;
inline constexpr std::uint32_t M_HAS_HEIGHT = 1024u;
inline constexpr std::uint32_t M_HAS_ROUGH_METAL = 2048u;
inline constexpr std::uint32_t M_HAS_OCCLUSION = 4096u;
inline constexpr std::uint32_t M_HAS_METAL = 8192u;
// Roughness, occlusion and height in one picture's red, green and blue.
inline constexpr std::uint32_t M_PACKED_SURFACE = 16384u;
// Drawn with `IMPOSTOR_MODE`, turned about its upright axis to the eye.
inline constexpr std::uint32_t M_IMPOSTOR = 32768u;
inline constexpr std::uint32_t M_ALPHA = 65536u;
inline constexpr std::uint32_t M_WEB_CARD = 131072u;
inline constexpr std::uint32_t M_ICE = 262144u;
inline constexpr std::uint32_t M_SMOKE = 524288u;
inline constexpr std::uint32_t M_TINTED_ICE = 1048576u;
inline constexpr std::uint32_t M_POOL = 2097152u;
inline constexpr std::uint32_t M_FACE = 4194304u;
// Maps laid along the world's axes, one repeat over `alpha_cutoff` metres.
inline constexpr std::uint32_t M_PROJECTED = 8388608u;
inline constexpr std::uint32_t M_HAS_CLEAR = 16777216u;
inline constexpr std::uint32_t M_POLISHED = 33554432u;
// Amount in `emissive.w`.
inline constexpr std::uint32_t M_SPARKLE = 67108864u;
// A surface that shows what lies behind it (water, ice, see-through solids).
inline constexpr std::uint32_t M_SEE_THROUGH = 134217728u;
// Amount in `emissive.w`.
inline constexpr std::uint32_t M_SUGAR = 268435456u;
inline constexpr std::uint32_t M_NIGHT_GLOW = 536870912u;
// Terrain type in `views`.
inline constexpr std::uint32_t M_BODY = 1073741824u;
inline constexpr std::uint32_t M_STREAM = 2147483648u;
// In `views`: a moving liquid (`emissive.y` seconds a turn of its rainbow, `.z` swirl, `.w`
// boil).
inline constexpr std::uint32_t VIEWS_BREW = 16777216u;

// G-buffer shading bits, in the material target's alpha.
inline constexpr std::uint32_t G_WATER = 1u;
inline constexpr std::uint32_t G_FOLIAGE = 2u;
inline constexpr std::uint32_t G_TERRAIN = 4u;
inline constexpr std::uint32_t G_INDOOR = 8u;
inline constexpr std::uint32_t G_KEY_LAMP = 16u;
inline constexpr std::uint32_t G_NO_MIRROR = 32u;
inline constexpr std::uint32_t G_GLOWS = 64u;
inline constexpr std::uint32_t G_MOVES = 128u;
inline constexpr std::uint32_t G_VOLUME = 256u;
inline constexpr std::uint32_t G_VOLUME_LIT = 512u;

// Roughness by surface kind; kind 9 is molten rock.
inline constexpr std::array<float, 11> KIND_ROUGHNESS{0.8F, 0.75F, 0.7F,  0.35F, 0.95F, 0.95F,
                                                      0.7F, 0.06F, 0.55F, 0.8F,  0.3F};
inline constexpr std::uint32_t KIND_MOLTEN = 9;

// The land record word.
inline constexpr std::uint32_t LW_TYPE = 0x1Fu;
inline constexpr std::uint32_t LW_ROAD_SHIFT = 5;
inline constexpr std::uint32_t LW_SW_TO_NE = 128u;
inline constexpr std::uint32_t LW_BUILDING = 256u;
inline constexpr std::uint32_t LW_LOOK_SHIFT = 9;
inline constexpr std::uint32_t LW_SIZE_SHIFT = 13;
inline constexpr std::uint32_t LW_WATER = 1048576u;
inline constexpr std::uint32_t LW_SWASH_SHIFT = 21;
inline constexpr float LW_SWASH_STEP = 0.05F;
inline constexpr std::uint32_t LW_BANK_SHIFT = 27;
inline constexpr float LW_BANK_MOST = 1.6F;
inline constexpr float LW_BANK_CLEAR = 0.05F;
inline constexpr std::uint32_t LW_FALL_TYPE = 22;
inline constexpr float LW_POOL_OVER = 0.5F;
inline constexpr float WATER_TILT_MOST = 0.12F;
inline constexpr float WATER_TILT_FALLS = 0.75F;
inline constexpr float LAND_CELL = 24.0F;
inline constexpr float SHORE_TEXEL = 3.0F;

// The most any pass writes into the half-float HDR target.
inline constexpr float HDR_MOST = 60000.0F;

}  // namespace shader

}  // namespace ostrel::engine
