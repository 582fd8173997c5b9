#include <ostrel/object-identity/bodies.hpp>

#include "era_records.hpp"

#include <gtest/gtest.h>

namespace ostrel::object_identity::test {
namespace {

// Body parts and textures of the fixture.
constexpr std::uint32_t kA0 = 0x01000A00, kA1 = 0x01000A01, kA2 = 0x01000A02, kA3 = 0x01000A03;
constexpr std::uint32_t kA5 = 0x01000A05, kA9 = 0x01000A09, kB0 = 0x01000B00, kC0 = 0x01000C00;
constexpr std::uint32_t kH1 = 0x01000D01, kH2 = 0x01000D02, kH3 = 0x01000D03;
constexpr std::uint32_t kG1 = 0x01000E01, kG2 = 0x01000E02, kG3 = 0x01000E03, kG4 = 0x01000E04,
                        kG5 = 0x01000E05, kG6 = 0x01000E06;
constexpr std::uint32_t kT1 = 0x05000001, kT2 = 0x05000002, kT3 = 0x05000003, kT4 = 0x05000004,
                        kT5 = 0x05000005, kT6 = 0x05000006, kT7 = 0x05000007, kT8 = 0x05000008,
                        kT9 = 0x05000009, kT10 = 0x0500000A;

assets::SexCg body_of(std::uint32_t setup, assets::tables::ObjDesc base,
                      std::vector<assets::HairStyle> hair = {}) {
  assets::SexCg sex;
  sex.setup = DataId{setup};
  sex.base_objdesc = std::move(base);
  sex.hair_styles = std::move(hair);
  return sex;
}

assets::HairStyle hair(std::vector<std::pair<std::uint8_t, std::uint32_t>> parts,
                       std::vector<assets::tables::TextureChange> textures = {},
                       std::uint8_t bald = 0) {
  assets::HairStyle style;
  style.objdesc = objdesc(std::move(parts), std::move(textures));
  style.bald = bald;
  return style;
}

struct Eras {
  std::shared_ptr<const dat::DatFile> world;
  std::shared_ptr<const dat::DatFile> other;
};

// A modern world and a classic other era. The world's heritage 2 has no counterpart.
Eras fixture(Containers& files, bool with_second_sex, bool with_char_gens = true) {
  assets::CharGen world;
  world.heritage_groups[1].sexes[1] = body_of(
      0x02000001,
      objdesc({{4, kA9}, {9, kA3}}, {texture_change(2, kT1, kT2), texture_change(4, kT3, kT4)}),
      {hair({{16, kH1}}, {texture_change(16, kT5, kT6)}),
       hair({{16, kH1}}, {texture_change(16, kT5, kT6)}),
       hair({{16, kH1}}, {texture_change(16, kT7, kT8)}), hair({{16, kH1}, {17, kH2}}),
       hair({{16, kH2}}, {}, 1), hair({{16, kH2}})});
  world.heritage_groups[2].sexes[1] = body_of(0x02000003, objdesc({}));
  assets::CharGen other;
  other.heritage_groups[1].sexes[1] =
      body_of(0x02000011, objdesc({}, {texture_change(2, kT1, kT2)}),
              {hair({{16, kG1}}, {texture_change(16, kT9, kT10)}),
               hair({{16, kG2}}, {texture_change(16, kT9, kT10)}), hair({{16, kG3}}),
               hair({{16, kG4}}), hair({{16, kG5}}), hair({{16, kH2}})});
  if (with_second_sex) {
    world.heritage_groups[1].sexes[2] =
        body_of(0x02000002, objdesc({}, {texture_change(1, kT3, kT4)}), {hair({{16, kH3}})});
    other.heritage_groups[1].sexes[2] = body_of(0x02000012, objdesc({}), {hair({{17, kG6}})});
  }
  Records world_records{{0x02000001, setup_bytes(setup_of(0x02000001, {kA0, kA1, kA2, kA3}))},
                        {0x02000002, setup_bytes(setup_of(0x02000002, {kA0, kA5}))},
                        {0x02000003, setup_bytes(setup_of(0x02000003, {kA9}))}};
  Records other_records{{0x02000011, setup_bytes(setup_of(0x02000011, {kB0, kA1, kA2}))},
                        {0x02000012, setup_bytes(setup_of(0x02000012, {kC0, kA5}))}};
  if (with_char_gens) {
    world_records[kCharGen] = char_gen_bytes(ContainerEra::Modern, world);
    other_records[kCharGen] = char_gen_bytes(ContainerEra::Classic, other);
  }
  return {files.open(ContainerEra::Modern, world_records),
          files.open(ContainerEra::Classic, other_records)};
}

TEST(Bodies, TheBaseDescriptionDressesTheSetupsParts) {
  Containers files;
  const auto eras = fixture(files, true);
  const auto world = bodies(*eras.world);
  using Key = std::pair<std::uint32_t, std::uint32_t>;
  ASSERT_EQ(world.size(), 3U);
  // The changes at index 4 and 9 lie at and past the end of the four parts and are ignored.
  EXPECT_EQ(world.at(Key{1, 1}), (Body{{kA0, {}}, {kA1, {}}, {kA2, {{kT1, kT2}}}, {kA3, {}}}));
  EXPECT_EQ(world.at(Key{1, 2}), (Body{{kA0, {}}, {kA5, {{kT3, kT4}}}}));
  EXPECT_EQ(world.at(Key{2, 1}), (Body{{kA9, {}}}));
  const auto other = bodies(*eras.other);
  EXPECT_EQ(other.at(Key{1, 1}), (Body{{kB0, {}}, {kA1, {}}, {kA2, {{kT1, kT2}}}}));
}

TEST(Bodies, ASexWhoseSetupDoesNotReadIsLeftOut) {
  assets::CharGen table;
  table.heritage_groups[1].sexes[1] = body_of(0x02000001, objdesc({}));
  table.heritage_groups[1].sexes[2] = body_of(0x02000009, objdesc({}));
  Containers files;
  const auto file =
      files.open(ContainerEra::Modern, {{kCharGen, char_gen_bytes(ContainerEra::Modern, table)},
                                        {0x02000001, setup_bytes(setup_of(0x02000001, {kA0}))}});
  const auto found = bodies(*file);
  ASSERT_EQ(found.size(), 1U);
  EXPECT_TRUE(found.contains({1, 1}));
}

TEST(BareParts, KeepsWhatTheOtherEraChangesSlotBySlot) {
  Containers files;
  const auto eras = fixture(files, false);
  // Slot 0 takes the other era's part; slots 1 and 2 are alike in both eras; slot 3 lies
  // past the other era's shorter body.
  EXPECT_EQ(bare_parts(*eras.world, *eras.other),
            (std::map<PartKey, BarePart>{{PartKey{0, kA0}, BarePart{{}, {}, kB0}}}));
}

TEST(BareParts, TwoSexesThatDisagreeOnASlotRemoveIt) {
  Containers files;
  const auto eras = fixture(files, true);
  // The second sex puts another part on (0, A0): the key goes; its own slot 1 keeps the
  // world's texture change that the other era does not make.
  EXPECT_EQ(bare_parts(*eras.world, *eras.other),
            (std::map<PartKey, BarePart>{{PartKey{1, kA5}, BarePart{{}, {{kT3, kT4}}, kA5}}}));
}

TEST(HairStyles, PairsStylesWithOnePartChangeAndDropsConflictingVariants) {
  Containers files;
  const auto eras = fixture(files, true);
  // Styles 0 and 1 map H1 with the same world changes onto G1 and G2: that variant goes.
  // Style 2 stays; style 3 changes two parts; style 4 is bald in one era only; style 5
  // changes nothing; the second sex's styles change different slots.
  EXPECT_EQ(hair_styles(*eras.world, *eras.other),
            (std::map<PartKey, std::vector<BarePart>>{
                {PartKey{16, kH1}, {BarePart{{}, {{kT7, kT8}}, kG3}}}}));
}

TEST(HairStyles, AgreeingStylesAreKeptOnce) {
  assets::CharGen world;
  world.heritage_groups[1].sexes[1] =
      body_of(0x02000001, objdesc({}), {hair({{16, kH1}}), hair({{16, kH1}})});
  world.heritage_groups[1].sexes[2] = body_of(0x02000001, objdesc({}), {hair({{16, kH1}})});
  assets::CharGen other;
  other.heritage_groups[1].sexes[1] = body_of(0x02000001, objdesc({}),
                                              {hair({{16, kG1}}, {texture_change(16, kT1, kT2)}),
                                               hair({{16, kG1}}, {texture_change(16, kT1, kT2)})});
  other.heritage_groups[1].sexes[2] =
      body_of(0x02000001, objdesc({}), {hair({{16, kG1}}, {texture_change(16, kT1, kT2)})});
  Containers files;
  const auto world_file =
      files.open(ContainerEra::Classic, {{kCharGen, char_gen_bytes(ContainerEra::Classic, world)}});
  const auto other_file =
      files.open(ContainerEra::Modern, {{kCharGen, char_gen_bytes(ContainerEra::Modern, other)}});
  EXPECT_EQ(hair_styles(*world_file, *other_file),
            (std::map<PartKey, std::vector<BarePart>>{
                {PartKey{16, kH1}, {BarePart{{{kT1, kT2}}, {}, kG1}}}}));
}

TEST(BodyTables, ACharacterTableMissingFromEitherEraGivesNone) {
  Containers files;
  const auto without = fixture(files, true, false);
  const auto with = fixture(files, true, true);
  for (const auto& [world, other] :
       {std::pair{without.world, with.other}, std::pair{with.world, without.other}}) {
    EXPECT_TRUE(bare_parts(*world, *other).empty());
    EXPECT_TRUE(hair_styles(*world, *other).empty());
  }
}

}  // namespace
}  // namespace ostrel::object_identity::test
