#include <ostrel/chargen/dress.hpp>

#include "creation_fixture.hpp"

#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <map>

namespace ostrel::chargen {
namespace {

using primitives::DataId;
using test::fixture_tables;
using test::kMaleSetup;

assets::tables::ObjDesc with_subpalettes(std::vector<assets::tables::SubPalette> subs) {
  assets::tables::ObjDesc desc;
  desc.subpalettes = std::move(subs);
  return desc;
}

// The k-th palette (1 to 3) of a palette set in the reader below.
constexpr std::uint32_t pal(std::uint32_t set, std::uint32_t k) {
  return 0x04000000 + (set & 0xFFFF) * 16 + k;
}

// Three palettes per set; the set 0x0F000999 cannot be read.
PaletteSetReader three_per_set() {
  return [](DataId set) -> std::vector<std::uint32_t> {
    if (set.value == 0x0F000999) {
      return {};
    }
    return {pal(set.value, 1), pal(set.value, 2), pal(set.value, 3)};
  };
}

TEST(ChargenDress, FullPaletteReplacesAndThenBlocksPartialOnes) {
  ObjDesc target;
  merge_objdesc(target, with_subpalettes({{DataId{0x04000001}, 64, 32}}));
  merge_objdesc(target, with_subpalettes({{DataId{0x04000002}, 0, 2048}}));
  EXPECT_EQ(target.subpalettes, (std::vector<PaletteRange>{{0x04000002, 0, 256}}));
  merge_objdesc(target, with_subpalettes({{DataId{0x04000003}, 64, 32}}));
  EXPECT_EQ(target.subpalettes, (std::vector<PaletteRange>{{0x04000002, 0, 256}}));
}

TEST(ChargenDress, SamePlaceKeepsOnlyTheLaterEntryAtTheEnd) {
  ObjDesc target;
  merge_objdesc(target, with_subpalettes({{DataId{0x04000001}, 64, 32},
                                          {DataId{0x04000002}, 0, 192},
                                          {DataId{0x04000003}, 64, 32}}));
  EXPECT_EQ(target.subpalettes,
            (std::vector<PaletteRange>{{0x04000002, 0, 24}, {0x04000003, 8, 4}}));
}

TEST(ChargenDress, TextureAndPartChangesReplaceTheirFirstMatch) {
  ObjDesc target;
  assets::tables::ObjDesc source;
  source.texture_changes = {{3, DataId{0x05000001}, DataId{0x05000002}},
                            {3, DataId{0x05000009}, DataId{0x05000002}}};
  source.anim_part_changes = {{3, DataId{0x01000001}}, {4, DataId{0x01000002}}};
  merge_objdesc(target, source);
  assets::tables::ObjDesc later;
  later.texture_changes = {{3, DataId{0x05000001}, DataId{0x05000007}}};
  later.anim_part_changes = {{3, DataId{0x01000005}}};
  merge_objdesc(target, later);
  EXPECT_EQ(target.texture_changes, (std::vector<TextureMapChange>{{3, 0x05000009, 0x05000002},
                                                                   {3, 0x05000001, 0x05000007}}));
  EXPECT_EQ(target.part_changes, (std::vector<PartChange>{{4, 0x01000002}, {3, 0x01000005}}));
}

TEST(ChargenDress, ListsStopAt255Entries) {
  ObjDesc target;
  assets::tables::ObjDesc source;
  for (std::uint32_t i = 0; i < 300; ++i) {
    source.subpalettes.push_back({DataId{0x04000000 + i}, 8 * i, 8});
    source.anim_part_changes.push_back({static_cast<std::uint8_t>(i), DataId{0x01000000 + i}});
  }
  merge_objdesc(target, source);
  EXPECT_EQ(target.subpalettes.size(), 255U);
  EXPECT_EQ(target.part_changes.size(), 255U);  // part numbers repeat past 255, replacing
}

TEST(ChargenDress, GarmentPaletteFollowsTheShade) {
  const assets::ClothingTable table = test::fixture_shirt_table();
  struct Case {
    double shade;
    std::uint32_t palette;
  };
  // Template 4's effect uses set 0x0F000104.
  const Case cases[] = {{0.0, pal(0x0F000104, 1)},
                        {0.5, pal(0x0F000104, 2)},
                        {1.0, pal(0x0F000104, 3)},
                        {-1.0, 0},
                        {1.5, 0}};
  for (const Case& c : cases) {
    ObjDesc target;
    EXPECT_TRUE(build_obj_desc(table, kMaleSetup, 4, three_per_set(), target, c.shade));
    EXPECT_EQ(target.subpalettes, (std::vector<PaletteRange>{{c.palette, 8, 4}})) << c.shade;
    EXPECT_EQ(target.part_changes, (std::vector<PartChange>{{9, 0x01000200}}));
    EXPECT_EQ(target.texture_changes, (std::vector<TextureMapChange>{{9, 0x05000010, 0x05000011}}));
  }
}

TEST(ChargenDress, GarmentFailures) {
  assets::ClothingTable table = test::fixture_shirt_table();
  ObjDesc target;
  // No base for the setup: nothing added.
  EXPECT_FALSE(build_obj_desc(table, DataId{0x02000777}, 1, three_per_set(), target, 0.5));
  EXPECT_EQ(target, ObjDesc{});
  // Template 0 builds the base only.
  EXPECT_TRUE(build_obj_desc(table, kMaleSetup, 0, three_per_set(), target, 0.5));
  EXPECT_TRUE(target.subpalettes.empty());
  EXPECT_FALSE(build_obj_desc(table, kMaleSetup, 77, three_per_set(), target, 0.5));
  table.palette_templates[1].subpalette_effects.front().palette_set = DataId{0x0F000999};
  EXPECT_FALSE(build_obj_desc(table, kMaleSetup, 1, three_per_set(), target, 0.5));
}

CharGenState dressed(const CreationTables& tables) {
  CharGenState state = CharGenState::with_policy(false);
  state.clothing = tables.clothing;
  state.reset(tables);
  state.choose_heritage(tables, 1);
  state.choose_gender(tables, 1);
  state.hair_style = 1;  // bald
  state.eyes_strip = 0;
  state.nose_strip = 1;
  state.mouth_strip = 0;
  state.hair_color = 1;
  state.eye_color = 2;
  state.skin_shade = 1.0;
  state.hair_shade = 0.0;
  state.set_headgear_style(tables, 0);
  state.set_shirt_style(tables, 0);
  state.shirt_color = 2;  // template 1
  state.shirt_shade = 0.5;
  state.set_trousers_style(tables, 0);
  state.trousers_color = 0;  // template 3
  state.trousers_shade = 0.0;
  state.set_footwear_style(tables, 0);
  return state;
}

TEST(ChargenDress, PreviewLayersBodyFaceHairAndClothing) {
  const CreationTables tables = fixture_tables();
  const CharGenState state = dressed(tables);
  const ChargenObjDesc preview =
      chargen_objdesc(tables, state, tables.clothing.get(), kMaleSetup, three_per_set());
  EXPECT_EQ(preview.face_parts, 4U);
  EXPECT_EQ(preview.clothing_asked, 4U);
  EXPECT_EQ(preview.clothing_built, 3U);
  EXPECT_EQ(preview.clothing_missing, 1U);  // the footwear's table is not in the data
  EXPECT_EQ(preview.palettes_asked, 3U);
  EXPECT_EQ(preview.palettes_missing, 0U);
  const ObjDesc& desc = preview.objdesc;
  EXPECT_EQ(desc.palette, 0x0400007EU);
  // Trousers (template 3) go on before the shirt (template 1) at the same place, so the
  // shirt's palette wins; then skin, hair and eyes.
  EXPECT_EQ(desc.subpalettes, (std::vector<PaletteRange>{{pal(0x0F000101, 2), 8, 4},
                                                         {pal(0x0F000001, 3), 0, 24},
                                                         {pal(0x0F000011, 1), 24, 8},
                                                         {0x04000102, 32, 8}}));
  // Bald hair: the eyes' bald texture.
  EXPECT_EQ(desc.texture_changes, (std::vector<TextureMapChange>{{9, 0x05000010, 0x05000011},
                                                                 {16, 0x05000001, 0x05000003}}));
  EXPECT_EQ(desc.part_changes, (std::vector<PartChange>{{16, 0x01000300}, {9, 0x01000200}}));
}

TEST(ChargenDress, PreviewCountsWhatIsMissing) {
  const CreationTables tables = fixture_tables();
  CharGenState state = dressed(tables);
  // No clothing tables at all, an unreadable skin set, a hair style with hair.
  state.hair_style = 0;
  const ChargenObjDesc bare = chargen_objdesc(tables, state, nullptr, kMaleSetup,
                                              [](DataId) { return std::vector<std::uint32_t>{}; });
  EXPECT_EQ(bare.clothing_asked, 4U);
  EXPECT_EQ(bare.clothing_missing, 4U);
  EXPECT_EQ(bare.clothing_built, 0U);
  EXPECT_EQ(bare.palettes_missing, 2U);  // skin and hair; the eye palette needs no set
  EXPECT_EQ(bare.objdesc.texture_changes,
            (std::vector<TextureMapChange>{{16, 0x05000001, 0x05000002}}));
  EXPECT_EQ(bare.objdesc.part_changes, (std::vector<PartChange>{{16, 0x01000100}}));
  // A setup that no clothing table dresses.
  const ChargenObjDesc other =
      chargen_objdesc(tables, state, tables.clothing.get(), DataId{0x02000777}, three_per_set());
  EXPECT_EQ(other.clothing_missing, 4U);
  EXPECT_EQ(other.clothing_built, 0U);
}

TEST(ChargenDress, NoGenderGivesAnEmptyPreview) {
  const CreationTables tables = fixture_tables();
  CharGenState state = dressed(tables);
  state.gender = 0;
  const ChargenObjDesc preview =
      chargen_objdesc(tables, state, tables.clothing.get(), kMaleSetup, three_per_set());
  EXPECT_EQ(preview, ChargenObjDesc{});
  EXPECT_EQ(primitives::to_form(preview.objdesc),
            "ObjDesc { palette: 0x00000000, subpalettes: [], texture_changes: [], "
            "part_changes: [] }");
}

}  // namespace
}  // namespace ostrel::chargen
