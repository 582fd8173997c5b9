#pragma once

// The region: everything about the outdoor world that is not per landblock (the land's
// dimensions and height table, the calendar, the sky, ambient sounds and scenes, terrain
// types and how land textures are merged or palette-shifted).

#include <ostrel/assets/decode.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::assets {

inline constexpr std::size_t kLandHeights = 256;

struct LandDefs {
  std::uint32_t num_block_length = 0;
  std::uint32_t num_block_width = 0;
  float square_length = 0.0F;
  std::uint32_t lblock_length = 0;
  std::uint32_t vertex_per_cell = 0;
  float max_obj_height = 0.0F;
  float sky_height = 0.0F;
  float road_width = 0.0F;
  std::vector<float> land_height_table;  // exactly 256
  friend bool operator==(const LandDefs&, const LandDefs&) = default;
};

struct TimeOfDay {
  float begin = 0.0F;
  std::uint32_t is_night = 0;
  std::string name;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

struct Season {
  std::uint32_t begin = 0;
  std::string name;
  friend bool operator==(const Season&, const Season&) = default;
};

struct GameTime {
  double zero_time_of_year = 0.0;
  std::uint32_t zero_year = 0;
  float day_length = 0.0F;
  std::uint32_t days_per_year = 0;
  std::string year_spec;
  std::vector<TimeOfDay> times_of_day;
  std::vector<std::string> days_of_the_week;
  std::vector<Season> seasons;
  friend bool operator==(const GameTime&, const GameTime&) = default;
};

struct SkyObject {
  float begin_time = 0.0F;
  float end_time = 0.0F;
  float begin_angle = 0.0F;
  float end_angle = 0.0F;
  std::pair<float, float> tex_velocity;
  DataId default_gfx_object;
  DataId default_pes_object;  // 0 in classic data, which do not store it
  std::uint32_t properties = 0;
  friend bool operator==(const SkyObject&, const SkyObject&) = default;
};

struct SkyObjectReplace {
  std::uint32_t object_index = 0;
  DataId gfx_obj_id;
  float rotate = 0.0F;
  float transparent = 0.0F;
  float luminosity = 0.0F;
  float max_bright = 0.0F;
  friend bool operator==(const SkyObjectReplace&, const SkyObjectReplace&) = default;
};

struct SkyTime {
  float begin = 0.0F;
  float dir_bright = 0.0F;
  float dir_heading = 0.0F;
  float dir_pitch = 0.0F;
  std::uint32_t dir_color = 0;
  float amb_bright = 0.0F;
  std::uint32_t amb_color = 0;
  float min_world_fog = 0.0F;
  float max_world_fog = 0.0F;
  std::uint32_t world_fog_color = 0;
  std::uint32_t world_fog = 0;
  std::vector<SkyObjectReplace> sky_obj_replace;
  friend bool operator==(const SkyTime&, const SkyTime&) = default;
};

struct SkyDayPreset {
  float chance_of_occur = 0.0F;
  std::string day_name;
  std::vector<SkyObject> sky_objects;
  std::vector<SkyTime> sky_time;
  friend bool operator==(const SkyDayPreset&, const SkyDayPreset&) = default;
};

struct SkyInfo {
  double tick_size = 0.0;
  double light_tick_size = 0.0;
  std::vector<SkyDayPreset> day_groups;
  friend bool operator==(const SkyInfo&, const SkyInfo&) = default;
};

struct AmbientSound {
  std::uint32_t stype = 0;
  float volume = 0.0F;
  float base_chance = 0.0F;
  float min_rate = 0.0F;
  float max_rate = 0.0F;
  friend bool operator==(const AmbientSound&, const AmbientSound&) = default;
};

struct SoundDesc {
  DataId stb_id;
  std::vector<AmbientSound> ambient_sounds;
  friend bool operator==(const SoundDesc&, const SoundDesc&) = default;
};

struct SceneDesc {
  std::int32_t stb_index = 0;
  std::vector<DataId> scenes;
  friend bool operator==(const SceneDesc&, const SceneDesc&) = default;
};

struct TerrainType {
  std::string terrain_name;
  std::uint32_t terrain_color = 0;
  std::vector<std::int32_t> scene_types;
  friend bool operator==(const TerrainType&, const TerrainType&) = default;
};

struct CodeTexture {
  std::uint32_t code = 0;
  DataId tex_gid;
  friend bool operator==(const CodeTexture&, const CodeTexture&) = default;
};

struct TerrainDesc {
  std::uint32_t terrain_type = 0;
  DataId tex_gid;
  std::uint32_t tex_tiling = 0;
  std::uint32_t max_vert_bright = 0;
  std::uint32_t min_vert_bright = 0;
  std::uint32_t max_vert_saturate = 0;
  std::uint32_t min_vert_saturate = 0;
  std::uint32_t max_vert_hue = 0;
  std::uint32_t min_vert_hue = 0;
  std::uint32_t detail_tex_tiling = 0;
  DataId detail_tex_gid;
  friend bool operator==(const TerrainDesc&, const TerrainDesc&) = default;
};

struct TexMerge {
  std::uint32_t base_tex_size = 0;
  std::vector<CodeTexture> corner_terrain_maps;
  std::vector<CodeTexture> side_terrain_maps;
  std::vector<CodeTexture> road_maps;
  std::vector<TerrainDesc> terrain_desc;
  friend bool operator==(const TexMerge&, const TexMerge&) = default;
};

struct PalShiftRoad {
  std::uint32_t road_code = 0;
  // As many as the texture's sub-palettes.
  std::vector<std::uint32_t> sub_palette_types;
  friend bool operator==(const PalShiftRoad&, const PalShiftRoad&) = default;
};

struct PalShiftTexture {
  DataId tex_gid;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sub_palettes;
  std::vector<PalShiftRoad> road_maps;
  std::vector<std::pair<std::uint32_t, DataId>> terrain_palettes;
  friend bool operator==(const PalShiftTexture&, const PalShiftTexture&) = default;
};

struct PalShift {
  std::vector<PalShiftTexture> textures;
  friend bool operator==(const PalShift&, const PalShift&) = default;
};

inline constexpr std::uint32_t kLandSurfTexMerge = 0;
inline constexpr std::uint32_t kLandSurfPalShift = 1;

struct LandSurf {
  std::uint32_t surf_type = 0;
  std::optional<TexMerge> tex_merge;
  std::optional<PalShift> pal_shift;
  friend bool operator==(const LandSurf&, const LandSurf&) = default;
};

struct RegionMisc {
  std::uint32_t version = 0;
  DataId game_map;
  DataId autotest_map;
  std::uint32_t autotest_map_size = 0;
  DataId clear_cell;
  DataId clear_monster;
  friend bool operator==(const RegionMisc&, const RegionMisc&) = default;
};

// Bits of `Region::parts_mask`.
inline constexpr std::uint32_t kRegionHasSounds = 0x1;
inline constexpr std::uint32_t kRegionHasScenes = 0x2;
inline constexpr std::uint32_t kRegionHasSky = 0x10;
inline constexpr std::uint32_t kRegionHasMisc = 0x200;

struct Region : Decode<Region> {
  DataId id;
  std::uint32_t region_number = 0;
  std::uint32_t version = 0;
  std::string region_name;
  LandDefs land_defs;
  GameTime game_time;
  std::uint32_t parts_mask = 0;
  std::optional<SkyInfo> sky_info;
  std::optional<std::vector<SoundDesc>> sound_info;
  std::optional<std::vector<SceneDesc>> scene_info;
  std::vector<TerrainType> terrain_types;
  LandSurf land_surf;
  std::optional<RegionMisc> region_misc;

  static AssetResult<Region> decode(dat::Cursor& cursor);
  static AssetResult<Region> decode_classic(dat::Cursor& cursor);
  friend bool operator==(const Region&, const Region&) = default;
};

namespace region {

AssetResult<Region> decode_region(dat::Cursor& cursor, bool modern);

AssetResult<std::optional<SkyInfo>> read_sky(dat::Cursor& cursor, std::uint32_t parts_mask,
                                             bool modern);
AssetResult<std::optional<std::vector<SoundDesc>>> read_sounds(dat::Cursor& cursor,
                                                               std::uint32_t parts_mask);
AssetResult<std::optional<std::vector<SceneDesc>>> read_scenes(dat::Cursor& cursor,
                                                               std::uint32_t parts_mask);
AssetResult<std::vector<TerrainType>> read_terrain_types(dat::Cursor& cursor);
// Type 0 (texture merge) in both eras; type 1 (palette shift) in classic data only.
AssetResult<LandSurf> read_land_surface(dat::Cursor& cursor, bool modern);
AssetResult<std::optional<RegionMisc>> read_misc(dat::Cursor& cursor, std::uint32_t parts_mask);

}  // namespace region

// How the sky and the weather classify a day type, by its name.
enum class DayKind : std::uint8_t { Clear, Rainy };

namespace day_kind {
// Rainy: the name holds "rain" in any letter case. Clear: it holds neither "rain" nor
// "cloud".
bool names(DayKind kind, std::string_view name);
bool is(DayKind kind, const SkyDayPreset& day);
}  // namespace day_kind

void write_form(std::string& out, DayKind value);
void write_form(std::string& out, const LandDefs& value);
void write_form(std::string& out, const TimeOfDay& value);
void write_form(std::string& out, const Season& value);
void write_form(std::string& out, const GameTime& value);
void write_form(std::string& out, const SkyObject& value);
void write_form(std::string& out, const SkyObjectReplace& value);
void write_form(std::string& out, const SkyTime& value);
void write_form(std::string& out, const SkyDayPreset& value);
void write_form(std::string& out, const SkyInfo& value);
void write_form(std::string& out, const AmbientSound& value);
void write_form(std::string& out, const SoundDesc& value);
void write_form(std::string& out, const SceneDesc& value);
void write_form(std::string& out, const TerrainType& value);
void write_form(std::string& out, const CodeTexture& value);
void write_form(std::string& out, const TerrainDesc& value);
void write_form(std::string& out, const TexMerge& value);
void write_form(std::string& out, const PalShiftRoad& value);
void write_form(std::string& out, const PalShiftTexture& value);
void write_form(std::string& out, const PalShift& value);
void write_form(std::string& out, const LandSurf& value);
void write_form(std::string& out, const RegionMisc& value);
void write_form(std::string& out, const Region& value);

}  // namespace ostrel::assets
