#include <ostrel/assets/region.hpp>

#include "read.hpp"

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

AssetResult<std::string> read_text(dat::Cursor& cursor) {
  auto text = OSTREL_TRY(cursor.packobj_string());
  return text;
}

template <class Reader>
auto read_counted(dat::Cursor& cursor, Reader&& read)
    -> AssetResult<std::vector<typename std::invoke_result_t<Reader&, dat::Cursor&>::value_type>> {
  auto count = OSTREL_TRY(cursor.u32());
  return detail::read_list(cursor, count, read);
}

AssetResult<LandDefs> read_land_defs(dat::Cursor& cursor) {
  LandDefs defs;
  defs.num_block_length = OSTREL_TRY(cursor.u32());
  defs.num_block_width = OSTREL_TRY(cursor.u32());
  defs.square_length = OSTREL_TRY(cursor.f32());
  defs.lblock_length = OSTREL_TRY(cursor.u32());
  defs.vertex_per_cell = OSTREL_TRY(cursor.u32());
  defs.max_obj_height = OSTREL_TRY(cursor.f32());
  defs.sky_height = OSTREL_TRY(cursor.f32());
  defs.road_width = OSTREL_TRY(cursor.f32());
  for (std::size_t i = 0; i < kLandHeights; ++i) {
    auto height = OSTREL_TRY(cursor.f32());
    defs.land_height_table.push_back(height);
  }
  return defs;
}

AssetResult<GameTime> read_game_time(dat::Cursor& cursor) {
  GameTime time;
  time.zero_time_of_year = OSTREL_TRY(cursor.f64());
  time.zero_year = OSTREL_TRY(cursor.u32());
  time.day_length = OSTREL_TRY(cursor.f32());
  time.days_per_year = OSTREL_TRY(cursor.u32());
  time.year_spec = OSTREL_TRY(read_text(cursor));
  time.times_of_day = OSTREL_TRY(read_counted(cursor, [](dat::Cursor& c) -> AssetResult<TimeOfDay> {
    TimeOfDay entry;
    entry.begin = OSTREL_TRY(c.f32());
    entry.is_night = OSTREL_TRY(c.u32());
    entry.name = OSTREL_TRY(read_text(c));
    return entry;
  }));
  time.days_of_the_week = OSTREL_TRY(read_counted(cursor, read_text));
  time.seasons = OSTREL_TRY(read_counted(cursor, [](dat::Cursor& c) -> AssetResult<Season> {
    Season season;
    season.begin = OSTREL_TRY(c.u32());
    season.name = OSTREL_TRY(read_text(c));
    return season;
  }));
  return time;
}

AssetResult<SkyObject> read_sky_object(dat::Cursor& cursor, bool modern) {
  SkyObject object;
  object.begin_time = OSTREL_TRY(cursor.f32());
  object.end_time = OSTREL_TRY(cursor.f32());
  object.begin_angle = OSTREL_TRY(cursor.f32());
  object.end_angle = OSTREL_TRY(cursor.f32());
  object.tex_velocity.first = OSTREL_TRY(cursor.f32());
  object.tex_velocity.second = OSTREL_TRY(cursor.f32());
  object.default_gfx_object = OSTREL_TRY(cursor.data_id());
  if (modern) {
    object.default_pes_object = OSTREL_TRY(cursor.data_id());
  }
  object.properties = OSTREL_TRY(cursor.u32());
  cursor.align4();
  return object;
}

AssetResult<SkyObjectReplace> read_sky_replace(dat::Cursor& cursor) {
  SkyObjectReplace replace;
  replace.object_index = OSTREL_TRY(cursor.u32());
  replace.gfx_obj_id = OSTREL_TRY(cursor.data_id());
  replace.rotate = OSTREL_TRY(cursor.f32());
  replace.transparent = OSTREL_TRY(cursor.f32());
  replace.luminosity = OSTREL_TRY(cursor.f32());
  replace.max_bright = OSTREL_TRY(cursor.f32());
  cursor.align4();
  return replace;
}

AssetResult<SkyTime> read_sky_time(dat::Cursor& cursor) {
  SkyTime time;
  time.begin = OSTREL_TRY(cursor.f32());
  time.dir_bright = OSTREL_TRY(cursor.f32());
  time.dir_heading = OSTREL_TRY(cursor.f32());
  time.dir_pitch = OSTREL_TRY(cursor.f32());
  time.dir_color = OSTREL_TRY(cursor.u32());
  time.amb_bright = OSTREL_TRY(cursor.f32());
  time.amb_color = OSTREL_TRY(cursor.u32());
  time.min_world_fog = OSTREL_TRY(cursor.f32());
  time.max_world_fog = OSTREL_TRY(cursor.f32());
  time.world_fog_color = OSTREL_TRY(cursor.u32());
  time.world_fog = OSTREL_TRY(cursor.u32());
  cursor.align4();
  time.sky_obj_replace = OSTREL_TRY(read_counted(cursor, read_sky_replace));
  return time;
}

AssetResult<CodeTexture> read_code_texture(dat::Cursor& cursor) {
  CodeTexture texture;
  texture.code = OSTREL_TRY(cursor.u32());
  texture.tex_gid = OSTREL_TRY(cursor.data_id());
  return texture;
}

AssetResult<TerrainDesc> read_terrain_desc(dat::Cursor& cursor) {
  TerrainDesc desc;
  desc.terrain_type = OSTREL_TRY(cursor.u32());
  desc.tex_gid = OSTREL_TRY(cursor.data_id());
  desc.tex_tiling = OSTREL_TRY(cursor.u32());
  desc.max_vert_bright = OSTREL_TRY(cursor.u32());
  desc.min_vert_bright = OSTREL_TRY(cursor.u32());
  desc.max_vert_saturate = OSTREL_TRY(cursor.u32());
  desc.min_vert_saturate = OSTREL_TRY(cursor.u32());
  desc.max_vert_hue = OSTREL_TRY(cursor.u32());
  desc.min_vert_hue = OSTREL_TRY(cursor.u32());
  desc.detail_tex_tiling = OSTREL_TRY(cursor.u32());
  desc.detail_tex_gid = OSTREL_TRY(cursor.data_id());
  return desc;
}

AssetResult<PalShiftTexture> read_pal_shift_texture(dat::Cursor& cursor) {
  PalShiftTexture texture;
  texture.tex_gid = OSTREL_TRY(cursor.data_id());
  auto sub_count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < sub_count; ++i) {
    auto first = OSTREL_TRY(cursor.u32());
    auto second = OSTREL_TRY(cursor.u32());
    texture.sub_palettes.emplace_back(first, second);
  }
  // Each road map carries one sub-palette type per sub-palette, with no count of its own.
  const std::size_t types_per_road = texture.sub_palettes.size();
  texture.road_maps = OSTREL_TRY(
      read_counted(cursor, [types_per_road](dat::Cursor& c) -> AssetResult<PalShiftRoad> {
        PalShiftRoad road;
        road.road_code = OSTREL_TRY(c.u32());
        for (std::size_t i = 0; i < types_per_road; ++i) {
          auto type = OSTREL_TRY(c.u32());
          road.sub_palette_types.push_back(type);
        }
        return road;
      }));
  auto palette_count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < palette_count; ++i) {
    auto terrain = OSTREL_TRY(cursor.u32());
    auto palette = OSTREL_TRY(cursor.data_id());
    texture.terrain_palettes.emplace_back(terrain, palette);
  }
  return texture;
}

}  // namespace

namespace region {

AssetResult<std::optional<SkyInfo>> read_sky(dat::Cursor& cursor, std::uint32_t parts_mask,
                                             bool modern) {
  if ((parts_mask & kRegionHasSky) == 0) {
    return std::optional<SkyInfo>{};
  }
  SkyInfo sky;
  sky.tick_size = OSTREL_TRY(cursor.f64());
  sky.light_tick_size = OSTREL_TRY(cursor.f64());
  cursor.align4();
  sky.day_groups =
      OSTREL_TRY(read_counted(cursor, [modern](dat::Cursor& c) -> AssetResult<SkyDayPreset> {
        SkyDayPreset day;
        day.chance_of_occur = OSTREL_TRY(c.f32());
        day.day_name = OSTREL_TRY(read_text(c));
        day.sky_objects = OSTREL_TRY(read_counted(
            c, [modern](dat::Cursor& inner) { return read_sky_object(inner, modern); }));
        day.sky_time = OSTREL_TRY(read_counted(c, read_sky_time));
        return day;
      }));
  return std::optional<SkyInfo>{std::move(sky)};
}

AssetResult<std::optional<std::vector<SoundDesc>>> read_sounds(dat::Cursor& cursor,
                                                               std::uint32_t parts_mask) {
  if ((parts_mask & kRegionHasSounds) == 0) {
    return std::optional<std::vector<SoundDesc>>{};
  }
  auto sounds = OSTREL_TRY(read_counted(cursor, [](dat::Cursor& c) -> AssetResult<SoundDesc> {
    SoundDesc desc;
    desc.stb_id = OSTREL_TRY(c.data_id());
    desc.ambient_sounds =
        OSTREL_TRY(read_counted(c, [](dat::Cursor& inner) -> AssetResult<AmbientSound> {
          AmbientSound sound;
          sound.stype = OSTREL_TRY(inner.u32());
          sound.volume = OSTREL_TRY(inner.f32());
          sound.base_chance = OSTREL_TRY(inner.f32());
          sound.min_rate = OSTREL_TRY(inner.f32());
          sound.max_rate = OSTREL_TRY(inner.f32());
          return sound;
        }));
    return desc;
  }));
  return std::optional<std::vector<SoundDesc>>{std::move(sounds)};
}

AssetResult<std::optional<std::vector<SceneDesc>>> read_scenes(dat::Cursor& cursor,
                                                               std::uint32_t parts_mask) {
  if ((parts_mask & kRegionHasScenes) == 0) {
    return std::optional<std::vector<SceneDesc>>{};
  }
  auto scenes = OSTREL_TRY(read_counted(cursor, [](dat::Cursor& c) -> AssetResult<SceneDesc> {
    SceneDesc desc;
    desc.stb_index = OSTREL_TRY(c.i32());
    auto count = OSTREL_TRY(c.u32());
    for (std::uint32_t i = 0; i < count; ++i) {
      auto scene = OSTREL_TRY(c.data_id());
      desc.scenes.push_back(scene);
    }
    return desc;
  }));
  return std::optional<std::vector<SceneDesc>>{std::move(scenes)};
}

AssetResult<std::vector<TerrainType>> read_terrain_types(dat::Cursor& cursor) {
  return read_counted(cursor, [](dat::Cursor& c) -> AssetResult<TerrainType> {
    TerrainType type;
    type.terrain_name = OSTREL_TRY(read_text(c));
    type.terrain_color = OSTREL_TRY(c.u32());
    auto count = OSTREL_TRY(c.u32());
    for (std::uint32_t i = 0; i < count; ++i) {
      auto scene_type = OSTREL_TRY(c.i32());
      type.scene_types.push_back(scene_type);
    }
    return type;
  });
}

AssetResult<LandSurf> read_land_surface(dat::Cursor& cursor, bool modern) {
  LandSurf surf;
  surf.surf_type = OSTREL_TRY(cursor.u32());
  if (surf.surf_type == kLandSurfTexMerge) {
    TexMerge merge;
    merge.base_tex_size = OSTREL_TRY(cursor.u32());
    merge.corner_terrain_maps = OSTREL_TRY(read_counted(cursor, read_code_texture));
    merge.side_terrain_maps = OSTREL_TRY(read_counted(cursor, read_code_texture));
    merge.road_maps = OSTREL_TRY(read_counted(cursor, read_code_texture));
    merge.terrain_desc = OSTREL_TRY(read_counted(cursor, read_terrain_desc));
    surf.tex_merge = std::move(merge);
    return surf;
  }
  if (surf.surf_type == kLandSurfPalShift && !modern) {
    PalShift shift;
    shift.textures = OSTREL_TRY(read_counted(cursor, read_pal_shift_texture));
    surf.pal_shift = std::move(shift);
    return surf;
  }
  return std::unexpected(AssetError::unsupported("land-surface type (PalShift)", surf.surf_type));
}

AssetResult<std::optional<RegionMisc>> read_misc(dat::Cursor& cursor, std::uint32_t parts_mask) {
  if ((parts_mask & kRegionHasMisc) == 0) {
    return std::optional<RegionMisc>{};
  }
  RegionMisc misc;
  misc.version = OSTREL_TRY(cursor.u32());
  misc.game_map = OSTREL_TRY(cursor.data_id());
  misc.autotest_map = OSTREL_TRY(cursor.data_id());
  misc.autotest_map_size = OSTREL_TRY(cursor.u32());
  misc.clear_cell = OSTREL_TRY(cursor.data_id());
  misc.clear_monster = OSTREL_TRY(cursor.data_id());
  return std::optional<RegionMisc>{misc};
}

AssetResult<Region> decode_region(dat::Cursor& cursor, bool modern) {
  Region r;
  r.id = OSTREL_TRY(cursor.data_id());
  r.region_number = OSTREL_TRY(cursor.u32());
  r.version = OSTREL_TRY(cursor.u32());
  r.region_name = OSTREL_TRY(read_text(cursor));
  r.land_defs = OSTREL_TRY(read_land_defs(cursor));
  r.game_time = OSTREL_TRY(read_game_time(cursor));
  r.parts_mask = OSTREL_TRY(cursor.u32());
  r.sky_info = OSTREL_TRY(read_sky(cursor, r.parts_mask, modern));
  r.sound_info = OSTREL_TRY(read_sounds(cursor, r.parts_mask));
  r.scene_info = OSTREL_TRY(read_scenes(cursor, r.parts_mask));
  r.terrain_types = OSTREL_TRY(read_terrain_types(cursor));
  r.land_surf = OSTREL_TRY(read_land_surface(cursor, modern));
  r.region_misc = OSTREL_TRY(read_misc(cursor, r.parts_mask));
  return r;
}

}  // namespace region

AssetResult<Region> Region::decode(dat::Cursor& cursor) {
  return region::decode_region(cursor, true);
}

AssetResult<Region> Region::decode_classic(dat::Cursor& cursor) {
  return region::decode_region(cursor, false);
}

namespace day_kind {

bool names(DayKind kind, std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  const bool rain = lowered.find("rain") != std::string::npos;
  if (kind == DayKind::Rainy) {
    return rain;
  }
  return !rain && lowered.find("cloud") == std::string::npos;
}

bool is(DayKind kind, const SkyDayPreset& day) {
  return names(kind, day.day_name);
}

}  // namespace day_kind

void write_form(std::string& out, DayKind value) {
  out += value == DayKind::Clear ? "Clear" : "Rainy";
}

void write_form(std::string& out, const LandDefs& value) {
  RecordForm(out, "LandDefs")
      .field("num_block_length", value.num_block_length)
      .field("num_block_width", value.num_block_width)
      .field("square_length", value.square_length)
      .field("lblock_length", value.lblock_length)
      .field("vertex_per_cell", value.vertex_per_cell)
      .field("max_obj_height", value.max_obj_height)
      .field("sky_height", value.sky_height)
      .field("road_width", value.road_width)
      .field("land_height_table", value.land_height_table)
      .end();
}

void write_form(std::string& out, const TimeOfDay& value) {
  RecordForm(out, "TimeOfDay")
      .field("begin", value.begin)
      .field("is_night", value.is_night)
      .field("name", value.name)
      .end();
}

void write_form(std::string& out, const Season& value) {
  RecordForm(out, "Season").field("begin", value.begin).field("name", value.name).end();
}

void write_form(std::string& out, const GameTime& value) {
  RecordForm(out, "GameTime")
      .field("zero_time_of_year", value.zero_time_of_year)
      .field("zero_year", value.zero_year)
      .field("day_length", value.day_length)
      .field("days_per_year", value.days_per_year)
      .field("year_spec", value.year_spec)
      .field("times_of_day", value.times_of_day)
      .field("days_of_the_week", value.days_of_the_week)
      .field("seasons", value.seasons)
      .end();
}

void write_form(std::string& out, const SkyObject& value) {
  RecordForm(out, "SkyObject")
      .field("begin_time", value.begin_time)
      .field("end_time", value.end_time)
      .field("begin_angle", value.begin_angle)
      .field("end_angle", value.end_angle)
      .field("tex_velocity", value.tex_velocity)
      .field("default_gfx_object", value.default_gfx_object)
      .field("default_pes_object", value.default_pes_object)
      .field("properties", value.properties)
      .end();
}

void write_form(std::string& out, const SkyObjectReplace& value) {
  RecordForm(out, "SkyObjectReplace")
      .field("object_index", value.object_index)
      .field("gfx_obj_id", value.gfx_obj_id)
      .field("rotate", value.rotate)
      .field("transparent", value.transparent)
      .field("luminosity", value.luminosity)
      .field("max_bright", value.max_bright)
      .end();
}

void write_form(std::string& out, const SkyTime& value) {
  RecordForm(out, "SkyTime")
      .field("begin", value.begin)
      .field("dir_bright", value.dir_bright)
      .field("dir_heading", value.dir_heading)
      .field("dir_pitch", value.dir_pitch)
      .field("dir_color", value.dir_color)
      .field("amb_bright", value.amb_bright)
      .field("amb_color", value.amb_color)
      .field("min_world_fog", value.min_world_fog)
      .field("max_world_fog", value.max_world_fog)
      .field("world_fog_color", value.world_fog_color)
      .field("world_fog", value.world_fog)
      .field("sky_obj_replace", value.sky_obj_replace)
      .end();
}

void write_form(std::string& out, const SkyDayPreset& value) {
  RecordForm(out, "SkyDayPreset")
      .field("chance_of_occur", value.chance_of_occur)
      .field("day_name", value.day_name)
      .field("sky_objects", value.sky_objects)
      .field("sky_time", value.sky_time)
      .end();
}

void write_form(std::string& out, const SkyInfo& value) {
  RecordForm(out, "SkyInfo")
      .field("tick_size", value.tick_size)
      .field("light_tick_size", value.light_tick_size)
      .field("day_groups", value.day_groups)
      .end();
}

void write_form(std::string& out, const AmbientSound& value) {
  RecordForm(out, "AmbientSound")
      .field("stype", value.stype)
      .field("volume", value.volume)
      .field("base_chance", value.base_chance)
      .field("min_rate", value.min_rate)
      .field("max_rate", value.max_rate)
      .end();
}

void write_form(std::string& out, const SoundDesc& value) {
  RecordForm(out, "SoundDesc")
      .field("stb_id", value.stb_id)
      .field("ambient_sounds", value.ambient_sounds)
      .end();
}

void write_form(std::string& out, const SceneDesc& value) {
  RecordForm(out, "SceneDesc")
      .field("stb_index", value.stb_index)
      .field("scenes", value.scenes)
      .end();
}

void write_form(std::string& out, const TerrainType& value) {
  RecordForm(out, "TerrainType")
      .field("terrain_name", value.terrain_name)
      .field("terrain_color", value.terrain_color)
      .field("scene_types", value.scene_types)
      .end();
}

void write_form(std::string& out, const CodeTexture& value) {
  RecordForm(out, "CodeTexture").field("code", value.code).field("tex_gid", value.tex_gid).end();
}

void write_form(std::string& out, const TerrainDesc& value) {
  RecordForm(out, "TerrainDesc")
      .field("terrain_type", value.terrain_type)
      .field("tex_gid", value.tex_gid)
      .field("tex_tiling", value.tex_tiling)
      .field("max_vert_bright", value.max_vert_bright)
      .field("min_vert_bright", value.min_vert_bright)
      .field("max_vert_saturate", value.max_vert_saturate)
      .field("min_vert_saturate", value.min_vert_saturate)
      .field("max_vert_hue", value.max_vert_hue)
      .field("min_vert_hue", value.min_vert_hue)
      .field("detail_tex_tiling", value.detail_tex_tiling)
      .field("detail_tex_gid", value.detail_tex_gid)
      .end();
}

void write_form(std::string& out, const TexMerge& value) {
  RecordForm(out, "TexMerge")
      .field("base_tex_size", value.base_tex_size)
      .field("corner_terrain_maps", value.corner_terrain_maps)
      .field("side_terrain_maps", value.side_terrain_maps)
      .field("road_maps", value.road_maps)
      .field("terrain_desc", value.terrain_desc)
      .end();
}

void write_form(std::string& out, const PalShiftRoad& value) {
  RecordForm(out, "PalShiftRoad")
      .field("road_code", value.road_code)
      .field("sub_palette_types", value.sub_palette_types)
      .end();
}

void write_form(std::string& out, const PalShiftTexture& value) {
  RecordForm(out, "PalShiftTexture")
      .field("tex_gid", value.tex_gid)
      .field("sub_palettes", value.sub_palettes)
      .field("road_maps", value.road_maps)
      .field("terrain_palettes", value.terrain_palettes)
      .end();
}

void write_form(std::string& out, const PalShift& value) {
  RecordForm(out, "PalShift").field("textures", value.textures).end();
}

void write_form(std::string& out, const LandSurf& value) {
  RecordForm(out, "LandSurf")
      .field("surf_type", value.surf_type)
      .field("tex_merge", value.tex_merge)
      .field("pal_shift", value.pal_shift)
      .end();
}

void write_form(std::string& out, const RegionMisc& value) {
  RecordForm(out, "RegionMisc")
      .field("version", value.version)
      .field("game_map", value.game_map)
      .field("autotest_map", value.autotest_map)
      .field("autotest_map_size", value.autotest_map_size)
      .field("clear_cell", value.clear_cell)
      .field("clear_monster", value.clear_monster)
      .end();
}

void write_form(std::string& out, const Region& value) {
  RecordForm(out, "Region")
      .field("id", value.id)
      .field("region_number", value.region_number)
      .field("version", value.version)
      .field("region_name", value.region_name)
      .field("land_defs", value.land_defs)
      .field("game_time", value.game_time)
      .field("parts_mask", value.parts_mask)
      .field("sky_info", value.sky_info)
      .field("sound_info", value.sound_info)
      .field("scene_info", value.scene_info)
      .field("terrain_types", value.terrain_types)
      .field("land_surf", value.land_surf)
      .field("region_misc", value.region_misc)
      .end();
}

}  // namespace ostrel::assets
