#include <ostrel/object-identity/palettes.hpp>

#include "era_records.hpp"

#include <gtest/gtest.h>

namespace ostrel::object_identity::test {
namespace {

using Table = std::map<std::uint32_t, std::uint32_t>;

TEST(SpreadIndex, SpreadsTheWorldSetOverTheOtherFirstToFirstLastToLast) {
  std::vector<std::size_t> eight_over_four;
  for (std::size_t i = 0; i < 8; ++i) {
    eight_over_four.push_back(spread_index(i, 8, 4));
  }
  EXPECT_EQ(eight_over_four, (std::vector<std::size_t>{0, 0, 1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(spread_index(0, 3, 5), 0U);
  EXPECT_EQ(spread_index(2, 3, 5), 4U);
  EXPECT_EQ(spread_index(1, 2, 9), 8U);
}

// World palettes (not held by the other era) and the other era's (held unless named so).
constexpr std::uint32_t kSkinWorld = 0x0F000010, kSkinOther = 0x0F000020;
constexpr std::uint32_t kHairWorld = 0x0F000011, kHairOther = 0x0F000021;
constexpr std::uint32_t kShared = 0x0F000030;
constexpr std::uint32_t kEyeWorld = 0x04000100, kEyeHeld = 0x04000101, kEyeOther = 0x04000200,
                        kEyeOtherMissing = 0x04000201;
constexpr std::uint32_t kSkin0 = 0x04001000;  // ... kSkin0 + 7; kSkin0 is also an eye colour
constexpr std::uint32_t kQ0 = 0x04002000;     // ... kQ0 + 3
constexpr std::uint32_t kHair0 = 0x04003000;
constexpr std::uint32_t kR0 = 0x04004000;  // ... kR0 + 4
constexpr std::uint32_t kU0 = 0x04005000, kU2 = 0x04005002, kHeldByBoth = 0x04005001;
constexpr std::uint32_t kW0 = 0x04006000, kW2 = 0x04006002, kMissing = 0x04006009;

struct Eras {
  std::shared_ptr<const dat::DatFile> world;
  std::shared_ptr<const dat::DatFile> other;
};

Eras fixture(Containers& files, ContainerEra world_era, bool other_char_gen) {
  const ContainerEra other_era =
      world_era == ContainerEra::Modern ? ContainerEra::Classic : ContainerEra::Modern;
  assets::CharGen world_table;
  auto& world_sex = world_table.heritage_groups[1].sexes[1];
  world_sex.skin_palset = DataId{kSkinWorld};
  world_sex.hair_colors = {kHairWorld};
  world_sex.eye_colors = {kSkin0, kEyeWorld, kEyeHeld};
  assets::CharGen other_table;
  auto& other_sex = other_table.heritage_groups[1].sexes[1];
  other_sex.skin_palset = DataId{kSkinOther};
  other_sex.hair_colors = {kHairOther, 0x0F000022};
  other_sex.eye_colors = {kEyeOther, kEyeOtherMissing, kEyeOtherMissing};

  std::vector<std::uint32_t> skin;
  for (std::uint32_t i = 0; i < 8; ++i) {
    skin.push_back(kSkin0 + i);
  }
  Records world{{kCharGen, char_gen_bytes(world_era, world_table)},
                {kSkinWorld, palette_set_bytes(kSkinWorld, skin)},
                {kHairWorld, palette_set_bytes(kHairWorld, {kHair0})},
                {kShared, palette_set_bytes(kShared, {kU0, kHeldByBoth, kU2})}};
  Records other{
      {kSkinOther, palette_set_bytes(kSkinOther, {kQ0, kQ0 + 1, kQ0 + 2, kQ0 + 3})},
      {kHairOther, palette_set_bytes(kHairOther, {kR0, kR0 + 1, kR0 + 2, kR0 + 3, kR0 + 4})},
      {kShared, palette_set_bytes(kShared, {kW0, kW2, kMissing})}};
  if (other_char_gen) {
    other[kCharGen] = char_gen_bytes(other_era, other_table);
  }
  for (const auto held :
       {kEyeHeld, kEyeOther, kQ0, kQ0 + 1, kQ0 + 2, kQ0 + 3, kR0, kW0, kW2, kHeldByBoth}) {
    other[held] = palette_bytes(held);
  }
  return {files.open(world_era, world), files.open(other_era, other)};
}

TEST(PaletteTranslations, EyeColoursThenCharacterSetsThenSharedSets) {
  for (const auto era : {ContainerEra::Modern, ContainerEra::Classic}) {
    SCOPED_TRACE(modern(era) ? "modern world" : "classic world");
    Containers files;
    const auto eras = fixture(files, era, true);
    Pace pace(still_clock());
    const auto table = run_whole(palette_translations(*eras.world, *eras.other, pace), pace);
    Table expected{
        // Eye colours first: the skin set's first palette keeps its eye translation; a held
        // world palette is never translated, nor one whose counterpart is missing.
        {kSkin0, kEyeOther},
        // Eight skin palettes over four.
        {kSkin0 + 1, kQ0},
        {kSkin0 + 2, kQ0 + 1},
        {kSkin0 + 3, kQ0 + 1},
        {kSkin0 + 4, kQ0 + 2},
        {kSkin0 + 5, kQ0 + 2},
        {kSkin0 + 6, kQ0 + 3},
        {kSkin0 + 7, kQ0 + 3},
        // One hair palette onto the other set's first of five.
        {kHair0, kR0},
        // The set both eras hold: the palette both hold and the one whose counterpart is
        // missing stay as they are.
        {kU0, kW0}};
    EXPECT_EQ(table, expected);
  }
}

TEST(PaletteTranslations, WithoutTheOtherErasCharacterTableTheSharedSetsStillCount) {
  Containers files;
  const auto eras = fixture(files, ContainerEra::Modern, false);
  Pace pace(still_clock());
  const auto table = run_whole(palette_translations(*eras.world, *eras.other, pace), pace);
  EXPECT_EQ(table, (Table{{kU0, kW0}}));
}

TEST(PaletteTranslations, OneUnitOfWorkPerPairAndTheSameTableInAnySlicing) {
  Containers files;
  const auto eras = fixture(files, ContainerEra::Modern, true);
  Pace whole_pace(still_clock());
  const auto whole =
      run_whole(palette_translations(*eras.world, *eras.other, whole_pace), whole_pace);
  Pace sliced_pace(still_clock());
  std::uint64_t slices = 0;
  const auto sliced = run_tick_by_tick(palette_translations(*eras.world, *eras.other, sliced_pace),
                                       sliced_pace, slices);
  EXPECT_EQ(sliced, whole);
  // Two listings of palette sets, then the skin, hair and shared pairs.
  EXPECT_EQ(whole_pace.units(), 2U + 3U);
  EXPECT_EQ(slices, whole_pace.units());
}

}  // namespace
}  // namespace ostrel::object_identity::test
