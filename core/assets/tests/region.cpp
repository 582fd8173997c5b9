#include <ostrel/assets/region.hpp>

#include "payload_builder.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::expect_overrun;
using test::expect_trailing;
using test::expect_unsupported;
using test::id;
using test::Payload;

constexpr ContainerEra kClassic = ContainerEra::Classic;
constexpr ContainerEra kModern = ContainerEra::Modern;

// Everything up to and including the parts mask.
Payload region_head(std::uint32_t parts_mask) {
  Payload p;
  p.u32(0x13000000).u32(1).u32(3).packobj_string("Dereth");
  p.u32(255).u32(255).f32(24).u32(8).u32(1).f32(200).f32(1000).f32(5);
  for (int i = 0; i < 256; ++i) {
    p.f32(static_cast<float>(i) * 2);
  }
  p.f64(3600.5).u32(10).f32(7620).u32(360).packobj_string("P.Y.");
  p.u32(2).f32(0).u32(1).packobj_string("Darktide").f32(0.25F).u32(0).packobj_string("Dawn");
  p.u32(1).packobj_string("Morningthaw");
  p.u32(1).u32(0).packobj_string("Snowreap");
  return p.u32(parts_mask);
}

void sky(Payload& p, bool modern) {
  p.f64(0.5).f64(0.25).align4();
  p.u32(1).f32(0.5F).packobj_string("Cloudy");
  p.u32(1).f32s({0, 1, 0, 90, 0.1F, 0.2F}).u32(0x01000100);
  if (modern) {
    p.u32(0x33000010);
  }
  p.u32(4);
  p.u32(1).f32s({0, 1, 90, 45}).u32(0xFFFFFFFF).f32(0.5F).u32(0xFF808080).f32s({10, 100});
  p.u32(0xFF000000).u32(1);
  p.u32(1).u32(0).u32(0x01000200).f32s({1, 0.5F, 0.25F, 2});
}

void tail(Payload& p, std::uint32_t surf_type) {
  p.u32(1).packobj_string("Grassland").u32(0xFF00FF00).u32(2).i32(1).i32(-1);
  p.u32(surf_type);
  if (surf_type == 0) {
    p.u32(512).u32(1).u32(1).u32(0x05000001).u32(0).u32(1).u32(2).u32(0x05000002);
    p.u32(1).u32(0).u32(0x05000003).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7).u32(8);
    p.u32(0x05000004);
  } else {
    // One palette-shift texture with 3 sub-palettes and one road map.
    p.u32(1).u32(0x05000010).u32(3).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6);
    p.u32(1).u32(0x77).u32(10).u32(11).u32(12);
    p.u32(1).u32(9).u32(0x04000009);
  }
}

TEST(Region, MaskZeroStillReadsTerrainAndLandSurface) {
  Payload p = region_head(0);
  tail(p, 0);
  for (ContainerEra era : {kClassic, kModern}) {
    auto region = Region::decode_payload_in(era, id(0x13000000), p.bytes);
    ASSERT_TRUE(region.has_value()) << region.error().message();
    EXPECT_EQ(region->region_name, "Dereth");
    EXPECT_EQ(region->land_defs.land_height_table.size(), 256U);
    EXPECT_EQ(region->land_defs.land_height_table[255], 510);
    EXPECT_EQ(region->game_time.year_spec, "P.Y.");
    ASSERT_EQ(region->game_time.times_of_day.size(), 2U);
    EXPECT_EQ(region->game_time.times_of_day[1].name, "Dawn");
    EXPECT_EQ(region->game_time.days_of_the_week, std::vector<std::string>{"Morningthaw"});
    EXPECT_EQ(region->game_time.seasons[0].name, "Snowreap");
    EXPECT_FALSE(region->sky_info.has_value());
    EXPECT_FALSE(region->sound_info.has_value());
    EXPECT_FALSE(region->region_misc.has_value());
    ASSERT_EQ(region->terrain_types.size(), 1U);
    EXPECT_EQ(region->terrain_types[0].scene_types, (std::vector<std::int32_t>{1, -1}));
    ASSERT_TRUE(region->land_surf.tex_merge.has_value());
    EXPECT_EQ(region->land_surf.tex_merge->terrain_desc[0].detail_tex_gid, id(0x05000004));
    EXPECT_EQ(region->land_surf.tex_merge->side_terrain_maps.size(), 0U);
    EXPECT_EQ(region->land_surf.tex_merge->road_maps[0].tex_gid, id(0x05000002));
  }
  test::expect_prefixes_overrun<Region>(kModern, id(0x13000000), p, p.size());
}

TEST(Region, SkyObjectsAre32BytesClassicAnd36Modern) {
  Payload classic = region_head(kRegionHasSky);
  sky(classic, false);
  tail(classic, 0);
  Payload modern = region_head(kRegionHasSky);
  sky(modern, true);
  tail(modern, 0);
  ASSERT_EQ(modern.size(), classic.size() + 4);
  auto c = Region::decode_payload_in(kClassic, id(0x13000000), classic.bytes);
  auto m = Region::decode_payload_in(kModern, id(0x13000000), modern.bytes);
  ASSERT_TRUE(c.has_value()) << c.error().message();
  ASSERT_TRUE(m.has_value()) << m.error().message();
  EXPECT_EQ(c->sky_info->day_groups[0].sky_objects[0].default_pes_object, id(0));
  EXPECT_EQ(m->sky_info->day_groups[0].sky_objects[0].default_pes_object, id(0x33000010));
  EXPECT_EQ(m->sky_info->day_groups[0].sky_objects[0].properties, 4U);
  const SkyTime& time = m->sky_info->day_groups[0].sky_time[0];
  EXPECT_EQ(time.dir_heading, 90);
  EXPECT_EQ(time.world_fog, 1U);
  ASSERT_EQ(time.sky_obj_replace.size(), 1U);
  EXPECT_EQ(time.sky_obj_replace[0].max_bright, 2);
  Region same = *c;
  same.sky_info->day_groups[0].sky_objects[0].default_pes_object = id(0x33000010);
  EXPECT_EQ(same, *m);
}

TEST(Region, SoundsScenesAndMiscellanyFollowTheirBits) {
  Payload p = region_head(kRegionHasSounds | kRegionHasScenes | kRegionHasMisc);
  p.u32(1).u32(0x20000010).u32(1).u32(3).f32s({0.5F, 0.1F, 1, 2});
  p.u32(1).i32(-1).u32(2).u32(0x12000001).u32(0x12000002);
  tail(p, 0);
  p.u32(2).u32(0x06000001).u32(0x06000002).u32(64).u32(0x01000003).u32(0x02000004);
  auto region = Region::decode_payload(id(0x13000000), p.bytes);
  ASSERT_TRUE(region.has_value()) << region.error().message();
  ASSERT_TRUE(region->sound_info.has_value());
  EXPECT_EQ((*region->sound_info)[0].ambient_sounds[0].max_rate, 2);
  ASSERT_TRUE(region->scene_info.has_value());
  EXPECT_EQ((*region->scene_info)[0].scenes.size(), 2U);
  ASSERT_TRUE(region->region_misc.has_value());
  EXPECT_EQ(region->region_misc->clear_monster, id(0x02000004));
  expect_trailing(Region::decode_payload(id(0x13000000), p.with_extra(4)), 4);
}

TEST(Region, PaletteShiftOnlyInClassicData) {
  Payload p = region_head(0);
  tail(p, 1);
  auto classic = Region::decode_payload_in(kClassic, id(0x13000000), p.bytes);
  ASSERT_TRUE(classic.has_value()) << classic.error().message();
  EXPECT_FALSE(classic->land_surf.tex_merge.has_value());
  ASSERT_TRUE(classic->land_surf.pal_shift.has_value());
  const PalShiftTexture& texture = classic->land_surf.pal_shift->textures[0];
  EXPECT_EQ(texture.sub_palettes.size(), 3U);
  EXPECT_EQ(texture.road_maps[0].sub_palette_types, (std::vector<std::uint32_t>{10, 11, 12}));
  EXPECT_EQ(texture.terrain_palettes[0].second, id(0x04000009));
  auto modern = Region::decode_payload_in(kModern, id(0x13000000), p.bytes);
  expect_unsupported(modern, "land-surface type (PalShift)", 1);
  // Re-type the land surface as 2: refused in both eras.
  Payload retyped = region_head(0);
  retyped.u32(0).u32(2);
  expect_unsupported(Region::decode_payload_in(kClassic, id(0x13000000), retyped.bytes),
                     "land-surface type (PalShift)", 2);
}

TEST(DayKind, RainAndCloudInAnyCase) {
  struct Case {
    const char* name;
    bool rainy;
    bool clear;
  };
  for (const Case& c :
       {Case{"Rainy", true, false}, Case{"CLOUDY RAIN", true, false}, Case{"Cloudy", false, false},
        Case{"Sunny", false, true}, Case{"", false, true}, Case{"dRaInStorm", true, false}}) {
    EXPECT_EQ(day_kind::names(DayKind::Rainy, c.name), c.rainy) << c.name;
    EXPECT_EQ(day_kind::names(DayKind::Clear, c.name), c.clear) << c.name;
  }
  SkyDayPreset day;
  day.day_name = "Overcast Clouds";
  EXPECT_FALSE(day_kind::is(DayKind::Clear, day));
}

}  // namespace
}  // namespace ostrel::assets
