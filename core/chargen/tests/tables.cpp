#include <ostrel/chargen/presets.hpp>
#include <ostrel/chargen/state.hpp>
#include <ostrel/chargen/tables.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/login_messages.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <string_view>
#include <vector>

namespace ostrel::chargen {
namespace {

using primitives::ContainerEra;
using primitives::DataId;
using primitives::MemoryAssetSource;

constexpr DataId kShirts{0x10000001};
constexpr DataId kMissingTable{0x10000099};
constexpr DataId kSetup{0x02000001};

struct Bytes {
  std::vector<std::uint8_t> data;
  Bytes& u8(std::uint8_t v) {
    data.push_back(v);
    return *this;
  }
  Bytes& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(v >> 8); }
  Bytes& u32(std::uint32_t v) {
    return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
  }
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
  Bytes& f64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
  }
  Bytes& align4() {
    while (data.size() % 4 != 0) {
      u8(0);
    }
    return *this;
  }
  Bytes& compressed(std::uint32_t v) {
    if (v < 0x80) {
      return u8(static_cast<std::uint8_t>(v));
    }
    return u8(static_cast<std::uint8_t>(0x80 | (v >> 8))).u8(static_cast<std::uint8_t>(v));
  }
  Bytes& archive_string(std::string_view text) {
    compressed(static_cast<std::uint32_t>(text.size()));
    for (char c : text) {
      u8(static_cast<std::uint8_t>(c));
    }
    return *this;
  }
  Bytes& list(std::initializer_list<std::uint32_t> values) {
    compressed(static_cast<std::uint32_t>(values.size()));
    for (std::uint32_t v : values) {
      u32(v);
    }
    return *this;
  }
  // An object description with nothing in it.
  Bytes& empty_objdesc() { return align4().u8(0x11).u8(0).u8(0).u8(0).align4(); }
  Bytes& gear(std::string_view name, DataId table) {
    return archive_string(name).u32(table.value).u32(0);
  }
};

// The modern character-generator record: one starter area pair, the Aluvians with two
// templates and one sex dressed from one clothing table.
std::vector<std::uint8_t> chargen_record() {
  Bytes b;
  b.u32(0x0E000002).u32(0);
  b.compressed(2);
  for (std::string_view town : {"Holtburg", "Shoushi"}) {
    b.archive_string(town).compressed(1);
    b.u32(0xA9B40021).f32(1).f32(2).f32(3).f32(1).f32(0).f32(0).f32(0);
  }
  b.u8(0);          // heritage table marker
  b.compressed(1);  // heritages
  b.u32(1).archive_string("Aluvian").u32(0).u32(0x02000100).u32(0).u32(330).u32(24);
  b.list({0, 1}).list({});
  b.compressed(1).u32(4).i32(0).i32(4);  // the heritage's dagger
  b.compressed(2);
  b.archive_string("Custom").u32(0).u32(0);
  for (int i = 0; i < 6; ++i) {
    b.u32(10);
  }
  b.list({}).list({});
  b.archive_string("Swordsman").u32(0).u32(0);
  for (std::uint32_t a : {100U, 50U, 90U, 60U, 10U, 20U}) {
    b.u32(a);
  }
  b.list({6, 21}).list({11});
  b.u8(0);          // sex table marker
  b.compressed(1);  // sexes
  b.u32(1).archive_string("Male").u32(100).u32(kSetup.value).u32(0).u32(0);
  b.u32(0x0400007E).u32(0x0F000001).u32(0).u32(0).u32(0);
  b.empty_objdesc();
  b.list({0x0F000010, 0x0F000011});
  b.compressed(1).u32(0).u8(0).u32(0).empty_objdesc();  // one hair style
  b.list({0x04000100, 0x04000101});
  b.compressed(2);
  for (int i = 0; i < 2; ++i) {
    b.u32(0).u32(0).empty_objdesc().empty_objdesc();
  }
  b.compressed(1).u32(0).empty_objdesc();  // nose
  b.compressed(1).u32(0).empty_objdesc();  // mouth
  b.compressed(1).gear("Cap", kMissingTable);
  b.compressed(2).gear("Shirt", kShirts).gear("Tunic", kShirts);
  b.compressed(1).gear("Trousers", kShirts);
  b.compressed(1).gear("Boots", DataId{0});
  b.list({1, 2, 3, 4, 5, 6});
  return b.data;
}

std::vector<std::uint8_t> skill_record() {
  Bytes b;
  b.u32(0x0E000004).u16(54).u16(64);
  for (std::uint32_t id = 1; id <= 54; ++id) {
    b.u32(id);
    b.u16(0).align4().u16(0).align4();  // empty description and name
    b.u32(0).i32(4).i32(8).u32(0).i32(0).u32(1);
    b.u32(0).u32(1).u32(1).u32(3).u32(4).u32(5);  // (Coordination + Focus) / 3
    b.f64(0).f64(0).f64(0);
  }
  return b.data;
}

std::vector<std::uint8_t> clothing_record() {
  Bytes b;
  b.u32(kShirts.value);
  b.u32(1 | (8U << 16));  // one base in 8 buckets
  b.u32(kSetup.value).u32(1);
  b.u32(9).u32(0x01000200).u32(0);
  b.u32(6 | (3U << 16));  // six palette templates in 3 buckets
  for (std::uint32_t id = 1; id <= 6; ++id) {
    b.u32(id).u32(0).u32(1);
    b.u32(1).u32(64).u32(32).u32(0x0F000100 + id);
  }
  return b.data;
}

MemoryAssetSource fixture_source() {
  MemoryAssetSource source(ContainerEra::Modern);
  source.add(DataId{0x0E000002}, 0x0E, chargen_record());
  source.add(DataId{0x0E000004}, 0x0E, skill_record());
  source.add(kShirts, 0x10, clothing_record());
  return source;
}

TEST(ChargenTables, ReadDecodesTheCreationRecords) {
  const MemoryAssetSource source = fixture_source();
  const std::optional<CreationTables> tables = CreationTables::read(source);
  ASSERT_TRUE(tables);
  EXPECT_EQ(tables->chargen.heritage_order, std::vector<std::uint32_t>{1});
  ASSERT_NE(tables->group(1), nullptr);
  EXPECT_EQ(tables->group(1)->templates.size(), 2U);
  ASSERT_NE(tables->sex(1, 1), nullptr);
  EXPECT_EQ(tables->sex(1, 1)->shirts.size(), 2U);
  EXPECT_EQ(tables->skills.skills.size(), 54U);
  // Only the table present is kept; the missing one leaves its colours out.
  ASSERT_EQ(tables->clothing->size(), 1U);
  EXPECT_EQ(tables->clothing->begin()->first, kShirts);
  EXPECT_EQ(tables->clothing->at(kShirts).palette_templates.size(), 6U);
  EXPECT_EQ(tables->sex_keys(1), std::vector<std::uint32_t>{1});
}

TEST(ChargenTables, ReadGivesNothingWithoutEitherMainTable) {
  for (DataId gone : {DataId{0x0E000002}, DataId{0x0E000004}}) {
    MemoryAssetSource source = fixture_source();
    source.fail(gone, 0x0E, primitives::AssetSourceError::not_found(gone));
    EXPECT_FALSE(CreationTables::read(source)) << gone.value;
  }
  // A record that does not decode counts as missing.
  MemoryAssetSource cut = fixture_source();
  const std::vector<std::uint8_t> whole = chargen_record();
  const std::vector<std::uint8_t> shortened(whole.begin(), whole.end() - 3);
  cut.add(DataId{0x0E000002}, 0x0E, shortened);
  EXPECT_FALSE(CreationTables::read(cut));
}

// From the data files' bytes to the creation message the server receives.
TEST(ChargenTables, CharacterFromDecodedTablesToTheServerMessage) {
  const MemoryAssetSource source = fixture_source();
  const std::optional<CreationTables> tables = CreationTables::read(source);
  ASSERT_TRUE(tables);

  CharGenState state = CharGenState::with_policy(false);
  state.rng = CharGenRng::seeded(0xC0FFEE, 0xBEEF);
  state.begin_creation(*tables, true, false);
  ASSERT_TRUE(state.choose_heritage(*tables, 1));
  ASSERT_TRUE(state.choose_gender(*tables, 1));
  ASSERT_TRUE(state.choose_template(*tables, 1));
  state.set_shirt_style(*tables, 1);
  state.shirt_color = 1;
  state.shirt_shade = 0.25;
  state.set_trousers_style(*tables, 0);
  state.trousers_color = 0;
  ASSERT_TRUE(state.set_name("aldgar"));
  state.slot = 1;

  const client_contract::CharGenResultData data = state.result_for_server(*tables);
  EXPECT_EQ(data.heritage_group, 1U);
  EXPECT_EQ(data.gender, 1U);
  EXPECT_EQ(data.template_num, 1);
  // Wire order of the template: 100, 50, 90, 60, 10, 20.
  EXPECT_EQ((std::array<std::int32_t, 6>{data.strength, data.endurance, data.coordination,
                                         data.quickness, data.focus, data.self_}),
            (std::array<std::int32_t, 6>{100, 50, 90, 60, 10, 20}));
  EXPECT_EQ(data.skill_advancement_classes[4], 2);   // the heritage's dagger
  EXPECT_EQ(data.skill_advancement_classes[6], 2);   // trained by the template
  EXPECT_EQ(data.skill_advancement_classes[11], 3);  // specialised by the template
  EXPECT_EQ(data.skill_advancement_classes[30], 1);
  EXPECT_EQ(data.skill_advancement_classes[0], 0);
  // Colours dealt from 3 buckets: 3, 6, 1, 4, 2, 5.
  EXPECT_EQ(data.shirt_style, 1);
  EXPECT_EQ(data.shirt_color, 6U);
  EXPECT_EQ(data.trousers_color, 3U);
  EXPECT_EQ(data.headgear_color, 0U);  // its table is missing
  EXPECT_EQ(data.footwear_color, 0U);
  EXPECT_EQ(data.shirt_shade, 0.25);
  EXPECT_TRUE(data.start_area == 0U || data.start_area == 1U);
  EXPECT_EQ(data.name, "Aldgar");
  EXPECT_EQ(data.slot, 1);

  // Every field goes into the protocol's record of the same name, with version 1.
  protocol::CharGenResult wire;
  wire.version = 1;
  wire.heritage_group = data.heritage_group;
  wire.gender = data.gender;
  wire.eyes_strip = static_cast<std::uint32_t>(data.eyes_strip);
  wire.nose_strip = data.nose_strip;
  wire.mouth_strip = data.mouth_strip;
  wire.hair_color = data.hair_color;
  wire.eye_color = data.eye_color;
  wire.hair_style = data.hair_style;
  wire.headgear_style = data.headgear_style;
  wire.headgear_color = data.headgear_color;
  wire.shirt_style = data.shirt_style;
  wire.shirt_color = data.shirt_color;
  wire.trousers_style = data.trousers_style;
  wire.trousers_color = data.trousers_color;
  wire.footwear_style = data.footwear_style;
  wire.footwear_color = data.footwear_color;
  wire.skin_shade = data.skin_shade;
  wire.hair_shade = data.hair_shade;
  wire.headgear_shade = data.headgear_shade;
  wire.shirt_shade = data.shirt_shade;
  wire.trousers_shade = data.trousers_shade;
  wire.footwear_shade = data.footwear_shade;
  wire.template_num = data.template_num;
  wire.strength = data.strength;
  wire.endurance = data.endurance;
  wire.coordination = data.coordination;
  wire.quickness = data.quickness;
  wire.focus = data.focus;
  wire.self_ = data.self_;
  wire.slot = data.slot;
  wire.class_id = data.class_id;
  wire.skill_advancement_classes = data.skill_advancement_classes;
  wire.name = data.name;
  wire.start_area = data.start_area;
  wire.is_admin = data.is_admin;
  wire.is_envoy = data.is_envoy;

  protocol::Writer writer;
  ASSERT_TRUE(wire.write(writer));
  protocol::Reader reader(writer.buf());
  const auto read_back = protocol::CharGenResult::read(reader);
  ASSERT_TRUE(read_back);
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(*read_back, wire);
  EXPECT_EQ(read_back->skill_advancement_classes.size(), 55U);
}

}  // namespace
}  // namespace ostrel::chargen
