#include <ostrel/terrain/ground_plan.hpp>

#include "terrain_fixtures.hpp"

#include <gtest/gtest.h>

namespace ostrel::terrain {
namespace {

using test::word;

// A key of the four corner types with roads on the corners the mask names (bit k: corner k).
MergeKey key_of(std::array<std::uint32_t, 4> types, std::uint32_t roads = 0) {
  MergeKey key = kKeyKindFullDetail;
  for (std::uint32_t k = 0; k < 4; ++k) {
    key |= types[k] << (15 - 5 * k);
    if ((roads & (1U << k)) != 0) {
      key |= 2U << (26 - 2 * k);
    }
  }
  return key;
}

assets::TerrainDesc desc(std::uint32_t type) {
  assets::TerrainDesc d;
  d.terrain_type = type;
  d.tex_gid = primitives::DataId{0x05003000 + type};
  return d;
}

assets::CodeTexture map(std::uint32_t code, std::uint32_t tex) {
  return assets::CodeTexture{code, primitives::DataId{tex}};
}

TEST(CornerCodes, ARotationMovesEveryCornerToTheNext) {
  const struct {
    std::uint32_t code, rotated;
  } cases[] = {{1, 2}, {2, 4}, {4, 8}, {8, 1}, {3, 6}, {12, 9}, {9, 3}, {5, 10}, {15, 15}};
  for (const auto& c : cases) {
    EXPECT_EQ(rotate_code(c.code), c.rotated) << c.code;
  }
}

TEST(GetRoadCode, SplitsThreeRoadCornersIntoTwoSides) {
  const struct {
    std::uint32_t mask;
    RoadCodes codes;
  } cases[] = {
      {0, {}},
      {1, {false, 1, 0}},
      {2, {false, 2, 0}},
      {3, {false, 3, 0}},
      {4, {false, 4, 0}},
      {5, {false, 5, 0}},
      {6, {false, 6, 0}},
      {7, {false, 3, 6}},
      {8, {false, 8, 0}},
      {9, {false, 9, 0}},
      {10, {false, 10, 0}},
      {11, {false, 9, 3}},
      {12, {false, 12, 0}},
      {13, {false, 9, 12}},
      {14, {false, 6, 12}},
      {15, {true, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(get_road_code(key_of({3, 3, 3, 3}, c.mask)), c.codes) << c.mask;
  }
}

TEST(GetTerrainTex, TheTypesOwnDescriptionElseTheFirst) {
  assets::TexMerge merge;
  EXPECT_EQ(get_terrain_tex(merge, 4), nullptr);
  merge.terrain_desc = {desc(9), desc(4), desc(4)};
  EXPECT_EQ(get_terrain_tex(merge, 4), &merge.terrain_desc[1]);
  EXPECT_EQ(get_terrain_tex(merge, 17), &merge.terrain_desc[0]);
}

assets::TexMerge full_merge() {
  assets::TexMerge merge;
  merge.corner_terrain_maps = {map(1, 0x101)};
  merge.side_terrain_maps = {map(3, 0x201)};
  merge.road_maps = {map(1, 0x301), map(3, 0x302)};
  merge.terrain_desc = {desc(4), desc(9), desc(32)};
  return merge;
}

TEST(GroundPlan, FourRoadCornersDrawTheRoadAlone) {
  const assets::TexMerge merge = full_merge();
  const GroundPlan plan = ground_plan(merge, key_of({4, 9, 4, 9}, 15));
  EXPECT_EQ(plan.base, 32U);
  EXPECT_TRUE(plan.overlays().empty());

  assets::TexMerge no_road = merge;
  no_road.terrain_desc = {desc(9), desc(4)};
  EXPECT_EQ(ground_plan(no_road, key_of({4, 9, 4, 9}, 15)).base, 9U);

  assets::TexMerge bare = merge;
  bare.terrain_desc.clear();
  const GroundPlan nothing = ground_plan(bare, key_of({4, 9, 4, 9}, 15));
  EXPECT_FALSE(nothing.base.has_value());
  EXPECT_TRUE(nothing.overlays().empty());
}

TEST(GroundPlan, AnOverlayNoRotationReachesIsSkippedAndTheRestStay) {
  assets::TexMerge merge = full_merge();
  // The only corner map covers two corners: no rotation makes it one corner.
  merge.corner_terrain_maps = {map(3, 0x101)};
  // t0 = t2 = 4, t1 = 9, t3 = 17: corner overlays (9, 2) and (17, 8), both unreachable; the
  // road on corners 0 and 1 (code 3) is still drawn.
  const GroundPlan plan = ground_plan(merge, key_of({4, 9, 4, 17}, 0b0011));
  EXPECT_EQ(plan.base, 4U);
  ASSERT_EQ(plan.overlays().size(), 1U);
  EXPECT_EQ(plan.overlays()[0], (GroundOverlay{1, 32, 0x302, 0}));

  // t0 = t1 = 4, t2 = t3 = 9 asks for a side overlay, which the side maps serve.
  merge.side_terrain_maps = {map(6, 0x201)};
  const GroundPlan side = ground_plan(merge, key_of({4, 4, 9, 9}));
  ASSERT_EQ(side.overlays().size(), 1U);
  // (9, 12) from a side map of code 6: one rotation.
  EXPECT_EQ(side.overlays()[0], (GroundOverlay{1, 9, 0x201, 1}));
}

TEST(GroundPlan, NoSideMapsDropTwoCornerOverlays) {
  assets::TexMerge merge = full_merge();
  merge.side_terrain_maps.clear();
  // t0 = t1 = 4, t2 = t3 = 9 asks for (9, 12) only.
  EXPECT_TRUE(ground_plan(merge, key_of({4, 4, 9, 9})).overlays().empty());
  // t0 = t3 = 4, t1 = 9, t2 = 17 asks for corner overlays, which stay.
  const GroundPlan corners = ground_plan(merge, key_of({4, 9, 17, 4}));
  ASSERT_EQ(corners.overlays().size(), 2U);
  // The corner map's code 1 turns once to 2 and twice to 4; 17 has no description and is
  // drawn as the first one's.
  EXPECT_EQ(corners.overlays()[0], (GroundOverlay{1, 9, 0x101, 1}));
  EXPECT_EQ(corners.overlays()[1], (GroundOverlay{1, 4, 0x101, 2}));
}

TEST(GroundPlan, WithoutDescriptionsOverlaysKeepTheirTypesAndNoRoadIsDrawn) {
  assets::TexMerge merge = full_merge();
  merge.terrain_desc.clear();
  const GroundPlan plan = ground_plan(merge, key_of({4, 4, 4, 17}, 0b0001));
  EXPECT_FALSE(plan.base.has_value());
  ASSERT_EQ(plan.overlays().size(), 1U);
  EXPECT_EQ(plan.overlays()[0], (GroundOverlay{0, 17, 0x101, 3}));
}

TEST(GroundPlan, TheRoadSearchWrapsFromThePickedMap) {
  assets::TexMerge merge = full_merge();
  // Only the map of code 12 turns into a two-corner road code.
  merge.road_maps = {map(1, 0x301), map(12, 0x302), map(5, 0x303), map(8, 0x304)};
  // Roads on corners 0, 1 and 3 give the codes 9 and 3; this key picks map 3, so the search
  // wraps round to map 1.
  const MergeKey key = key_of({4, 4, 4, 9}, 0b1011);
  ASSERT_EQ(pick_index(pick_fraction(key), merge.road_maps.size()), 3U);
  const GroundPlan plan = ground_plan(merge, key);
  EXPECT_EQ(plan.base, 4U);
  ASSERT_EQ(plan.overlays().size(), 3U);
  EXPECT_EQ(plan.overlays()[0], (GroundOverlay{1, 9, 0x101, 3}));   // code 1 turned to 8
  EXPECT_EQ(plan.overlays()[1], (GroundOverlay{1, 32, 0x302, 1}));  // 12 turned to 9
  EXPECT_EQ(plan.overlays()[2], (GroundOverlay{1, 32, 0x302, 2}));  // 12 turned to 3
}

TEST(GroundPlan, ThePickFollowsTheKeysHash) {
  // The hash of key 0: 0xAE3618B6 / 2³² = 0.680..., which picks entry 2 of 3 and entry 0 of 1.
  EXPECT_EQ(pick_index(pick_fraction(0), 3), 2U);
  EXPECT_EQ(pick_index(pick_fraction(0), 1), 0U);
  // A fraction of 1 (a hash just below 2³² rounds up) is not a valid pick: entry 0.
  EXPECT_EQ(pick_index(1.0F, 4), 0U);
  EXPECT_EQ(pick_index(0.99F, 4), 3U);
}

TEST(Select, AnEmptyTextureListGivesTextureZeroWithPalettesZero) {
  const std::array<MergeKey, 4> keys{key_of({4, 9, 4, 9}, 1), key_of({9, 4, 9, 4}, 8),
                                     key_of({4, 9, 4, 9}, 4), key_of({9, 4, 9, 4}, 2)};
  const PaletteSelection chosen = select(assets::PalShift{}, keys, 100, 200);
  EXPECT_EQ(chosen, (PaletteSelection{0, 0, keys[0], {0, 0, 0, 0}, 0, 0}));
  EXPECT_TRUE(sub_palettes(assets::PalShift{}, chosen).empty());
}

TEST(Select, NoTextureFitsGivesTextureZerosPalettesWhenItHasThem) {
  assets::PalShiftTexture texture;
  texture.terrain_palettes = {{4, primitives::DataId{0x0400A004}},
                              {9, primitives::DataId{0x0400A009}}};
  texture.road_maps = {assets::PalShiftRoad{15, {}}};  // no map for a cell without roads
  texture.sub_palettes = {{0, 8}};
  assets::PalShift shift;
  shift.textures = {texture};
  const std::array<MergeKey, 4> keys{key_of({4, 9, 9, 4}), key_of({9, 9, 4, 4}),
                                     key_of({9, 4, 4, 9}), key_of({4, 4, 9, 9})};
  const PaletteSelection chosen = select(shift, keys, 7, 9);
  EXPECT_EQ(chosen, (PaletteSelection{
                        0, 0, keys[0], {0x0400A004, 0x0400A009, 0x0400A009, 0x0400A004}, 0, 0}));
  // Road map 0 is there (of the wrong code): its slots are read as the selection says.
  shift.textures[0].road_maps[0].sub_palette_types = {1};
  EXPECT_EQ(sub_palettes(shift, chosen), (std::vector<SubPalette>{{0x0400A009, {0, 8}}}));
  // A road cell needs type 32 too: without it the palettes stay 0.
  std::array<MergeKey, 4> road_keys = keys;
  road_keys[0] |= 1U << 26;
  EXPECT_EQ(select(shift, road_keys, 7, 9).palettes, (std::array<std::uint32_t, 4>{}));
}

TEST(SubPalettes, SlotsPickCornerRoadOrNoPaletteAndStopAtTheShorterList) {
  assets::PalShiftTexture texture;
  texture.sub_palettes = {{0, 16}, {16, 16}, {32, 16}, {48, 16}};
  texture.road_maps = {assets::PalShiftRoad{0, {0, 3, 4, 9, 2}}};
  assets::PalShift shift;
  shift.textures = {texture};
  const PaletteSelection chosen{0, 0, 0, {0xA0, 0xA1, 0xA2, 0xA3}, 0xB0, 2};
  EXPECT_EQ(sub_palettes(shift, chosen), (std::vector<SubPalette>{
                                             {0xA2, {0, 16}},   // corner (2 + 0) mod 4
                                             {0xA1, {16, 16}},  // corner (2 + 3) mod 4
                                             {0xB0, {32, 16}},  // the road
                                             {0, {48, 16}},     // no palette
                                         }));
  PaletteSelection beyond = chosen;
  beyond.road_map = 1;
  EXPECT_TRUE(sub_palettes(shift, beyond).empty());
  beyond = chosen;
  beyond.texture = 1;
  EXPECT_TRUE(sub_palettes(shift, beyond).empty());
}

// Words and heights of a block of type 3 at height 50, with the corners given.
struct Corner {
  std::uint32_t i, j;
  std::uint32_t type;
  std::uint8_t height;
};

std::array<std::uint16_t, kCorners> drawn(std::initializer_list<Corner> corners) {
  std::array<std::uint16_t, kCorners> terrain{};
  std::array<std::uint8_t, kCorners> heights{};
  terrain.fill(word(1, 3, 5));
  heights.fill(50);
  for (const Corner& c : corners) {
    terrain[c.i * 9 + c.j] = word(1, c.type, 5);
    heights[c.i * 9 + c.j] = c.height;
  }
  return drawn_words(terrain, heights);
}

TEST(DrawnWords, TypeTwentyTwoIsDrawnAsWaterUnlessWaterStandsAboveIt) {
  const std::uint16_t as_water = word(1, 16, 5);
  const std::uint16_t kept = word(1, 22, 5);
  // A lone corner of type 22 with no water near: drawn as water, road and scene kept.
  EXPECT_EQ(drawn({{4, 4, 22, 20}})[4 * 9 + 4], as_water);
  // Water two height steps higher beside it: kept.
  EXPECT_EQ(drawn({{4, 4, 22, 20}, {5, 5, 17, 22}})[4 * 9 + 4], kept);
  // One step higher is not enough to keep it.
  EXPECT_EQ(drawn({{4, 4, 22, 20}, {5, 5, 17, 21}})[4 * 9 + 4], as_water);
  // Another type-22 or water corner at its own height wins over the higher water.
  EXPECT_EQ(drawn({{4, 4, 22, 20}, {5, 5, 17, 22}, {3, 4, 22, 20}})[4 * 9 + 4], as_water);
  EXPECT_EQ(drawn({{4, 4, 22, 20}, {5, 5, 17, 22}, {3, 3, 20, 20}})[4 * 9 + 4], as_water);
  // Higher water two corners away is outside the neighbourhood.
  EXPECT_EQ(drawn({{4, 4, 22, 20}, {6, 6, 17, 30}})[4 * 9 + 4], as_water);
  // At the grid's edge the neighbourhood is cut, not wrapped.
  EXPECT_EQ(drawn({{0, 0, 22, 20}, {8, 8, 17, 40}, {8, 0, 17, 40}})[0], as_water);
  EXPECT_EQ(drawn({{0, 0, 22, 20}, {1, 1, 18, 40}})[0], kept);
  // The height above the highest byte saturates: nothing stands above 255.
  EXPECT_EQ(drawn({{4, 4, 22, 255}, {4, 5, 17, 254}})[4 * 9 + 4], as_water);
  // Other corners are never changed.
  const auto words = drawn({{4, 4, 21, 20}, {5, 5, 17, 22}});
  EXPECT_EQ(words[4 * 9 + 4], word(1, 21, 5));
  EXPECT_EQ(words[5 * 9 + 5], word(1, 17, 5));
}

}  // namespace
}  // namespace ostrel::terrain
