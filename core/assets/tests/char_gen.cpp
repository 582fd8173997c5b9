#include <ostrel/assets/char_gen.hpp>

#include "table_bytes.hpp"

#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::Bytes;

constexpr DataId kCharGenId{0x0E000002};

void empty_objdesc(Bytes& b, std::uint8_t version = 0x11) {
  b.align4().u8(version).u8(0).u8(0).u8(0).align4();
}

void modern_sex(Bytes& b, std::string_view name) {
  b.archive_string(name);
  b.u32(7);  // scale
  b.u32(0x02000001).u32(0x20000001).u32(0x06001000).u32(0x04000010);
  b.u32(0x0F000001).u32(0x34000001).u32(0x09000001).u32(0x30000001);
  empty_objdesc(b);
  b.compressed(1).u32(0xAABBCCDD);  // hair colours
  b.compressed(1);                  // hair styles
  b.u32(0x06002000).u8(1).u32(0x02000099);
  empty_objdesc(b);
  b.compressed(0);  // eye colours
  b.compressed(0);  // eye strips
  b.compressed(0);  // nose strips
  b.compressed(1).u32(0x06003000);
  empty_objdesc(b);  // one mouth strip
  b.compressed(1).archive_string("Cap").u32(0x10000001).u32(42);
  b.compressed(0).compressed(0).compressed(0);
  b.compressed(2).u32(1).u32(2);  // clothing colours
}

Bytes modern_record() {
  Bytes b;
  b.u32(kCharGenId.value).u32(0x0E000099);
  b.compressed(1).archive_string("Holtburg").compressed(1);
  b.u32(0xA9B40021).f32(1).f32(2).f32(3).f32(0.5F).f32(0.5F).f32(0.5F).f32(0.5F);
  b.u8(0x33);  // heritage table marker
  b.compressed(1).u32(1);
  b.archive_string("Aluvian").u32(0x06000100).u32(0x02000001).u32(0x02000002).u32(50).u32(52);
  b.compressed(1).u32(0);
  b.compressed(0);
  b.compressed(1).u32(6).i32(-4).i32(8);
  b.compressed(3);
  for (std::uint32_t t = 0; t < 3; ++t) {
    b.archive_string("Bow")
        .u32(0x06000200 + t)
        .u32(t)
        .u32(10)
        .u32(20)
        .u32(30)
        .u32(40)
        .u32(50)
        .u32(60);
    b.compressed(1).u32(1).compressed(1).u32(2);
  }
  b.u8(0x44);  // sex table marker
  b.compressed(1).u32(1);
  modern_sex(b, "Male");
  return b;
}

TEST(CharGen, MinimalModernRecordKeepsItsMarker) {
  Bytes b;
  b.u32(kCharGenId.value).u32(0x0E0000AA).compressed(0).u8(0x5A).compressed(0);
  auto table = CharGen::decode_payload_in(ContainerEra::Modern, kCharGenId, b.span());
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->id, kCharGenId);
  EXPECT_EQ(table->second_data_id, DataId{0x0E0000AA});
  EXPECT_TRUE(table->starter_areas.empty());
  EXPECT_TRUE(table->heritage_groups.empty());
  EXPECT_TRUE(table->help_strings.empty());
  EXPECT_EQ(table->hg_table_marker, 0x5A);
}

TEST(CharGen, ObjDescAlignsBeforeAndAfter) {
  // Five bytes of something else, then three of padding, then version 0x11 with no changes.
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 0, 0, 0, 0x11, 0, 0, 0};
  dat::Cursor cursor(bytes);
  cursor.pos = 5;
  auto desc = tables::read_objdesc(cursor);
  ASSERT_TRUE(desc);
  EXPECT_EQ(cursor.pos, 12U);
  EXPECT_EQ(desc->version, 0x11);
  EXPECT_EQ(desc->palette, std::nullopt);
}

TEST(CharGen, ObjDescSubPalettesTexturesAndParts) {
  Bytes b;
  b.u8(1).u8(2).u8(1).u8(1);
  b.u16(0x0010);                          // palette 0x04000010
  b.u16(0x0020).u8(0).u8(0);              // whole palette
  b.u16(0x8001).u16(0x0002).u8(2).u8(1);  // long form id, entries 16 to 23
  b.u8(3).u16(0x0100).u16(0x0200);        // texture change on part 3
  b.u8(4).u16(0x0300);                    // model change on part 4
  b.align4();
  dat::Cursor cursor(b.span());
  auto desc = tables::read_objdesc(cursor);
  ASSERT_TRUE(desc) << desc.error().message();
  EXPECT_TRUE(cursor.at_end());
  EXPECT_EQ(desc->palette, DataId{0x04000010});
  ASSERT_EQ(desc->subpalettes.size(), 2U);
  EXPECT_EQ(desc->subpalettes[0], (SubPalette{DataId{0x04000020}, 0, 2048}));
  EXPECT_EQ(desc->subpalettes[1], (SubPalette{DataId{0x04010002}, 16, 8}));
  ASSERT_EQ(desc->texture_changes.size(), 1U);
  EXPECT_EQ(desc->texture_changes[0],
            (tables::TextureChange{3, DataId{0x05000100}, DataId{0x05000200}}));
  ASSERT_EQ(desc->anim_part_changes.size(), 1U);
  EXPECT_EQ(desc->anim_part_changes[0], std::pair(std::uint8_t{4}, DataId{0x01000300}));
}

TEST(CharGen, ModernRecordFieldByField) {
  const Bytes b = modern_record();
  auto table = CharGen::decode_payload_in(ContainerEra::Modern, kCharGenId, b.span());
  ASSERT_TRUE(table) << table.error().message();
  ASSERT_EQ(table->starter_areas.size(), 1U);
  EXPECT_EQ(table->starter_areas[0].name, "Holtburg");
  ASSERT_EQ(table->starter_areas[0].locations.size(), 1U);
  const auto& spot = table->starter_areas[0].locations[0];
  EXPECT_EQ(spot.cell.value, 0xA9B40021U);
  EXPECT_EQ(spot.frame.origin.y, 2.0F);
  // Kept as stored, not normalised.
  EXPECT_EQ(spot.frame.rotation.w, 0.5F);
  EXPECT_EQ(table->hg_table_marker, 0x33);
  EXPECT_EQ(table->heritage_order, std::vector<std::uint32_t>{1});
  const auto& group = table->heritage_groups.at(1);
  EXPECT_EQ(group.name, "Aluvian");
  EXPECT_EQ(group.environment_setup, DataId{0x02000002});
  EXPECT_EQ(group.attribute_credits, 50U);
  EXPECT_EQ(group.skill_credits, 52U);
  EXPECT_EQ(group.primary_start_areas, std::vector<std::uint32_t>{0});
  ASSERT_EQ(group.skills.size(), 1U);
  EXPECT_EQ(group.skills[0], (HeritageSkill{6, -4, 8}));
  ASSERT_EQ(group.templates.size(), 3U);
  EXPECT_EQ(group.templates[2].title, 2U);
  EXPECT_EQ(group.templates[2].attributes[5], 60U);
  EXPECT_EQ(group.sex_table_marker, 0x44);
  EXPECT_EQ(group.description, std::nullopt);
  const auto& sex = group.sexes.at(1);
  EXPECT_EQ(sex.name, "Male");
  EXPECT_EQ(sex.scale, 7U);
  EXPECT_EQ(sex.combat_table, DataId{0x30000001});
  ASSERT_EQ(sex.hair_styles.size(), 1U);
  // Read straight after the bald byte, at an odd offset.
  EXPECT_EQ(sex.hair_styles[0].bald, 1);
  EXPECT_EQ(sex.hair_styles[0].alternate_setup, DataId{0x02000099});
  ASSERT_EQ(sex.mouth_strips.size(), 1U);
  EXPECT_EQ(sex.mouth_strips[0].first, 0x06003000U);
  ASSERT_EQ(sex.headgear.size(), 1U);
  EXPECT_EQ(sex.headgear[0], (GearItem{"Cap", DataId{0x10000001}, 42}));
  EXPECT_EQ(sex.clothing_colors, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(sex.naming_help, std::nullopt);
}

TEST(CharGen, ModernTemplatePresentationFallsBackToTemplateIcons) {
  const Bytes b = modern_record();
  auto table = CharGen::decode_payload(kCharGenId, b.span());
  ASSERT_TRUE(table);
  const auto& group = table->heritage_groups.at(1);
  EXPECT_EQ(group.template_presentation(1, 2), (TemplatePresentation{0x06000202, std::nullopt}));
  EXPECT_EQ(group.template_presentation(1, 3), std::nullopt);
  EXPECT_EQ(group.template_presentation(2, 0), std::nullopt);
}

TEST(CharGen, RepeatedHeritageKeyKeepsTheLaterGroupAndBothKeys) {
  Bytes b;
  b.u32(kCharGenId.value).u32(0).compressed(0).u8(0).compressed(2);
  for (std::string_view name : {"First", "Second"}) {
    b.u32(5).archive_string(name).u32(0).u32(0).u32(0).u32(0).u32(0);
    b.compressed(0).compressed(0).compressed(0).compressed(0).u8(0).compressed(0);
  }
  auto table = CharGen::decode_payload(kCharGenId, b.span());
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->heritage_order, (std::vector<std::uint32_t>{5, 5}));
  ASSERT_EQ(table->heritage_groups.size(), 1U);
  EXPECT_EQ(table->heritage_groups.at(5).name, "Second");
}

TEST(CharGen, EveryShortenedModernPayloadFailsCleanly) {
  const Bytes b = modern_record();
  for (std::size_t cut = 0; cut < b.size(); ++cut) {
    auto table = CharGen::decode_payload(kCharGenId, b.span().first(cut));
    ASSERT_FALSE(table) << cut;
    // Alignment never runs past the end, so a cut payload can only be short, never
    // misread: every failure is an overrun or leftover bytes of a reading that stopped early.
    EXPECT_EQ(table.error().kind, AssetError::Kind::Dat) << cut;
  }
}

TEST(CharGen, HugeCountInShortPayloadFailsAtTheEnd) {
  Bytes b;
  b.u32(kCharGenId.value).u32(0).compressed(0x3FFFFFFF);
  auto table = CharGen::decode_payload(kCharGenId, b.span());
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().dat.kind, dat::DatError::Kind::Overrun);
}

// --- classic reading ---

TEST(CharGenClassic, ClassicStringPadsAndFallsBackToPackedObjectString) {
  {
    Bytes b;
    b.u32(3).raw("abc").u8(0xEE);
    dat::Cursor cursor(b.span());
    auto text = tables::classic_string(cursor);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "abc");
    EXPECT_EQ(cursor.pos, 8U);
  }
  {
    Bytes b;
    b.u16(5).raw("Hello").align4();
    dat::Cursor cursor(b.span());
    auto text = tables::classic_string(cursor);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "Hello");
    EXPECT_EQ(cursor.pos, 8U);
  }
}

TEST(CharGenClassic, SameSkillsIgnoresOrderButNotCounts) {
  EXPECT_TRUE(tables::same_skills({3, 1, 2}, {1, 2, 3}));
  EXPECT_FALSE(tables::same_skills({1, 1, 2}, {1, 2, 2}));
  EXPECT_FALSE(tables::same_skills({1}, {1, 1}));
  EXPECT_TRUE(tables::same_skills({}, {}));
}

struct ClassicSex {
  std::string_view name = "Male";
  std::uint32_t attribute_credits = 10;
  std::vector<std::uint32_t> normal_skills{1, 2, 3};
  std::uint32_t profiles = 1;
  std::vector<std::uint32_t> third_list{};
  std::uint32_t bald = 1;
};

void classic_sex(Bytes& b, const ClassicSex& shape) {
  b.classic_string(shape.name).u32(0x02000001).u32(0x20000001).u32(0x06001000).u32(0x0E000123);
  empty_objdesc(b);
  b.zeros(8);
  b.u32(1).classic_string("skipped");
  b.u32(1).classic_string("a").classic_string("b").zeros(4);
  b.u32(shape.attribute_credits).zeros(4).u32(52);
  b.u32(1).classic_string("c").zeros(8);
  b.u32(1).u32(6).i32(-4).i32(8);
  b.u32(1);  // one template
  b.classic_string("Bow Hunter").u32(0x06000300).u32(0x0E000500).u32(shape.profiles);
  for (std::uint32_t p = 0; p < shape.profiles; ++p) {
    b.u32(10).u32(20).u32(30).u32(40).u32(50).u32(60);
    b.u32(static_cast<std::uint32_t>(shape.normal_skills.size()));
    for (auto skill : shape.normal_skills) {
      b.u32(skill);
    }
    b.u32(1).u32(9);
    b.u32(static_cast<std::uint32_t>(shape.third_list.size()));
    for (auto skill : shape.third_list) {
      b.u32(skill);
    }
  }
  b.u32(1).zeros(68);
  b.u32(0x04000001).u32(0x0F000001);
  b.u32(1).u32(0xFF0000FF);
  b.u32(1).u32(0x06002000).u32(shape.bald);
  empty_objdesc(b);
  b.u32(0).u32(0).u32(0).u32(0);
  b.u32(1).classic_string("Cap").u32(0x10000001).u32(42);
  b.u32(0).u32(0).u32(0);
  b.u32(0);
}

Bytes classic_record(const std::vector<std::vector<ClassicSex>>& heritages) {
  Bytes b;
  b.u32(kCharGenId.value);
  for (std::uint32_t i = 0; i < 8; ++i) {
    b.u32(0x23000000 + i);
  }
  b.u32(1).classic_string("Holtburg").u32(1);
  b.u32(0xA9B40021).f32(1).f32(2).f32(3).f32(1).f32(0).f32(0).f32(0);
  b.u32(static_cast<std::uint32_t>(heritages.size()));
  for (const auto& sexes : heritages) {
    b.classic_string("Aluvian").u32(0x06000100).u32(0x02000001).u32(0x0E000700).u32(0x02000002);
    b.u32(1).u32(0).u32(0);
    b.u32(static_cast<std::uint32_t>(sexes.size()));
    for (const auto& sex : sexes) {
      classic_sex(b, sex);
    }
  }
  return b;
}

TEST(CharGenClassic, ClassicRecordMergesSexesIntoOneGroup) {
  ClassicSex female;
  female.name = "Female";
  female.normal_skills = {3, 2, 1};  // same skills, other order
  const Bytes b = classic_record({{female, ClassicSex{}}});
  auto table = CharGen::decode_payload_in(ContainerEra::Classic, kCharGenId, b.span());
  ASSERT_TRUE(table) << table.error().message();
  ASSERT_EQ(table->help_strings.size(), 8U);
  EXPECT_EQ(table->help_strings[7], DataId{0x23000007});
  EXPECT_EQ(table->second_data_id, DataId{});
  EXPECT_EQ(table->hg_table_marker, 0);
  EXPECT_EQ(table->starter_areas.at(0).name, "Holtburg");
  const auto& group = table->heritage_groups.at(1);
  EXPECT_EQ(group.description, DataId{0x0E000700});
  EXPECT_EQ(group.environment_setup, DataId{0x02000002});
  EXPECT_EQ(group.attribute_credits, 10U);
  EXPECT_EQ(group.skill_credits, 52U);
  EXPECT_EQ(group.skills, std::vector<HeritageSkill>{(HeritageSkill{6, -4, 8})});
  // Female first in the file, yet keyed by name.
  EXPECT_EQ(group.sex_order, (std::vector<std::uint32_t>{2, 1}));
  ASSERT_EQ(group.templates.size(), 1U);
  EXPECT_EQ(group.templates[0].normal_skills, (std::vector<std::uint32_t>{3, 2, 1}));
  EXPECT_EQ(group.templates[0].primary_skills, std::vector<std::uint32_t>{9});
  EXPECT_EQ(group.templates[0].title, 0U);
  const auto& male = group.sexes.at(1);
  EXPECT_EQ(male.naming_help, DataId{0x0E000123});
  EXPECT_EQ(male.base_palette, DataId{0x04000001});
  EXPECT_EQ(male.scale, 0U);
  ASSERT_EQ(male.hair_styles.size(), 1U);
  EXPECT_EQ(male.hair_styles[0].bald, 1);
  EXPECT_EQ(male.hair_styles[0].alternate_setup, DataId{});
  EXPECT_EQ(male.headgear.at(0).name, "Cap");
  EXPECT_EQ(group.template_presentation(2, 0),
            (TemplatePresentation{0x06000300, DataId{0x0E000500}}));
  EXPECT_EQ(group.template_presentation(1, 1), std::nullopt);
}

TEST(CharGenClassic, SexKeysByExactNameElsePosition) {
  ClassicSex lower;
  lower.name = "male";
  ClassicSex other;
  other.name = "Other";
  ClassicSex female;
  female.name = "Female";
  const Bytes b = classic_record({{lower, female, other}});
  auto table = CharGen::decode_payload_in(ContainerEra::Classic, kCharGenId, b.span());
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->heritage_groups.at(1).sex_order, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(table->heritage_groups.at(1).sexes.at(1).name, "male");
  EXPECT_EQ(table->heritage_groups.at(1).sexes.at(3).name, "Other");
}

TEST(CharGenClassic, HeritagesAreKeyedByPosition) {
  const Bytes b = classic_record({{}, {}, {}});
  auto table = CharGen::decode_payload_in(ContainerEra::Classic, kCharGenId, b.span());
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->heritage_order, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_TRUE(table->heritage_groups.at(3).templates.empty());
  EXPECT_EQ(table->heritage_groups.at(3).attribute_credits, 0U);
}

TEST(CharGenClassic, RefusedLayouts) {
  ClassicSex female;
  female.name = "Female";
  female.attribute_credits = 12;
  ClassicSex two_profiles;
  two_profiles.profiles = 2;
  ClassicSex no_profile;
  no_profile.profiles = 0;
  ClassicSex third;
  third.third_list = {4, 5};
  ClassicSex bald;
  bald.bald = 256;
  const struct {
    std::vector<ClassicSex> sexes;
    std::string text;
  } cases[] = {
      {{ClassicSex{}, female}, "sex-specific character-generation rules: unsupported value 2"},
      {{two_profiles}, "character-generation template profile count: unsupported value 2"},
      {{no_profile}, "character-generation template profile count: unsupported value 0"},
      {{third}, "character-generation template third skill list: unsupported value 2"},
      {{bald}, "hair style bald value: unsupported value 256"},
  };
  for (const auto& c : cases) {
    const Bytes b = classic_record({c.sexes});
    auto table = CharGen::decode_payload_in(ContainerEra::Classic, kCharGenId, b.span());
    ASSERT_FALSE(table) << c.text;
    EXPECT_EQ(table.error().kind, AssetError::Kind::Unsupported);
    EXPECT_EQ(table.error().message(), c.text);
  }
}

TEST(CharGenClassic, EraChoosesTheReading) {
  const Bytes modern = modern_record();
  EXPECT_TRUE(CharGen::decode_payload_in(ContainerEra::Modern, kCharGenId, modern.span()));
  EXPECT_FALSE(CharGen::decode_payload_in(ContainerEra::Classic, kCharGenId, modern.span()));
  const Bytes classic = classic_record({{ClassicSex{}}});
  EXPECT_TRUE(CharGen::decode_payload_in(ContainerEra::Classic, kCharGenId, classic.span()));
  EXPECT_FALSE(CharGen::decode_payload_in(ContainerEra::Modern, kCharGenId, classic.span()));
}

TEST(CharGenClassic, EveryShortenedClassicPayloadFailsCleanly) {
  const Bytes b = classic_record({{ClassicSex{}}});
  for (std::size_t cut = 0; cut < b.size(); ++cut) {
    auto table = CharGen::decode_payload_in(ContainerEra::Classic, kCharGenId, b.span().first(cut));
    ASSERT_FALSE(table) << cut;
  }
}

TEST(CharGen, WrongIdIsRefused) {
  Bytes b;
  b.u32(kCharGenId.value).u32(0).compressed(0).u8(0).compressed(0);
  auto table = CharGen::decode_payload(DataId{0x0E000003}, b.span());
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().message(), "payload declares id 0x0E000002, directory says 0x0E000003");
}

TEST(CharGen, FormNamesTheRecord) {
  Bytes b;
  b.u32(kCharGenId.value).u32(0).compressed(0).u8(9).compressed(0);
  auto table = CharGen::decode_payload(kCharGenId, b.span());
  ASSERT_TRUE(table);
  EXPECT_EQ(primitives::to_form(*table),
            "CharGen { help_strings: [], id: DataId(0x0E000002), second_data_id: "
            "DataId(0x00000000), starter_areas: [], hg_table_marker: 9, heritage_order: [], "
            "heritage_groups: {} }");
}

}  // namespace
}  // namespace ostrel::assets
