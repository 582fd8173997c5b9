#include <ostrel/assets/spell_table.hpp>

#include "table_bytes.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::Bytes;

constexpr DataId kSpells{0x0E00000E};
constexpr DataId kComponents{0x0E00000F};

struct SpellShape {
  std::string_view name = "Strength Self I";
  std::string_view description = "Raises strength.";
  std::uint32_t meta_spell_type = 2;
  std::uint32_t formula_version = 1;
  std::array<std::uint32_t, 8> comps{};
  bool modern = true;
};

void spell(Bytes& b, const SpellShape& s) {
  b.scrambled(s.name).scrambled(s.description);
  b.u32(4).u32(0x06001234).u32(1).u32(0x12);
  b.i32(15).f32(5.0F).f32(0.5F).i32(1).f32(1.0F);
  b.u32(s.formula_version).f32(0.25F).u32(s.meta_spell_type).u32(77);
  if (s.meta_spell_type == 1 || s.meta_spell_type == 12) {
    b.f64(1800.0).f32(0.5F).f32(2.0F);
  } else if (s.meta_spell_type == 7) {
    b.f64(30.0);
  }
  for (auto slot : s.comps) {
    b.u32(slot);
  }
  b.u32(5).u32(6).u32(7).f64(2.5).f32(0.75F);
  if (s.modern) {
    b.i32(3).u32(0x10).i32(-2);
  }
}

TEST(ObfuscatedString, ExchangesTheHalvesOfEveryByte) {
  Bytes b;
  b.u16(3).u8(0x16).u8(0x26).u8(0xE9).align4();
  dat::Cursor cursor(b.span());
  auto text = obfuscated_string(cursor);
  ASSERT_TRUE(text);
  // 0x61 'a', 0x62 'b', 0x9E 'ž' in Windows-1252.
  EXPECT_EQ(*text, "ab\xC5\xBE");
  EXPECT_EQ(cursor.pos, 8U);
}

TEST(ElfHash, TakesBytesAsSigned) {
  const std::vector<std::uint8_t> ascii{'a', 'b'};
  EXPECT_EQ(elf_hash(ascii), (0x61U << 4) + 0x62U);
  EXPECT_EQ(elf_hash({}), 0U);
  // 0x80 counts as -128.
  const std::vector<std::uint8_t> high{0x80};
  EXPECT_EQ(elf_hash(high), 0x0FFFFF80U ^ 0xF0U);
  // Many bytes keep the hash within 28 bits.
  const std::vector<std::uint8_t> many(40, 'z');
  EXPECT_EQ(elf_hash(many) & 0xF0000000U, 0U);
}

TEST(SpellCompKey, ModulusThresholdAndAddend) {
  const std::vector<std::uint8_t> name{'a', 'b'};    // hash 0x672
  const std::vector<std::uint8_t> description{'c'};  // hash 0x63
  EXPECT_EQ(spell_comp_key(name, description, {0x100, 0x64, 0x1000}), 0x72U + 0x63U);
  EXPECT_EQ(spell_comp_key(name, description, {0x100, 0x63, 0x1000}), 0x72U + 0x1063U);
  EXPECT_EQ(spell_comp_key(name, description, {0, 0x63, 0xFFFFFFFF}), 0x672U + 0x62U);
}

TEST(SpellTable, EmptyTableKeepsItsHeaderValues) {
  Bytes b;
  b.u32(kSpells.value).u16(0).u16(0x40).u32(0x17000000);
  auto table = SpellTable::decode_payload_in(ContainerEra::Modern, kSpells, b.span());
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_TRUE(table->spells.empty());
  EXPECT_TRUE(table->spellsets.empty());
  EXPECT_EQ(table->spell_buckets, 0x40U);
  EXPECT_EQ(table->spellset_bucket_index, 0x17);
}

TEST(SpellTable, ModernSpellWithComponentsAndSets) {
  SpellShape s;
  s.comps = {0, 0x100, 0, 0, 0, 0, 0, 0x10};
  Bytes b;
  b.u32(kSpells.value).u16(1).u16(0x40).u32(2);
  spell(b, s);
  b.u32(0x01000001);  // bucket index 1, one set
  b.u32(13).u32(2);
  b.u32(2).u32(1).u32(2);
  b.u32(4).u32(2).u32(3).u32(4);
  const CompKeyConstants key{0x80, 0x10, 0x5};
  dat::Cursor cursor(b.span());
  auto table = SpellTable::decode_with(cursor, key);
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_TRUE(cursor.at_end());
  const auto& sp = table->spells.at(2);
  EXPECT_EQ(sp.name, s.name);
  EXPECT_EQ(sp.description, s.description);
  EXPECT_EQ(sp.meta_spell_id, 77U);
  EXPECT_EQ(sp.duration, std::nullopt);
  EXPECT_EQ(sp.portal_lifetime, std::nullopt);
  const std::string name(s.name);
  const std::string description(s.description);
  const std::uint32_t expected_key = spell_comp_key(
      std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()),
      std::span(reinterpret_cast<const std::uint8_t*>(description.data()), description.size()),
      key);
  EXPECT_EQ(sp.comp_key, expected_key);
  EXPECT_EQ(sp.raw_comps[1], 0x100U);
  // Empty slots are skipped; a slot below the key wraps round 2^32.
  ASSERT_EQ(sp.comps.size(), 2U);
  EXPECT_EQ(sp.comps[0], 0x100U - expected_key);
  EXPECT_EQ(sp.comps[1], 0x10U - expected_key);
  EXPECT_EQ(sp.recovery_amount, 0.75F);
  EXPECT_EQ(sp.display_order, 3);
  EXPECT_EQ(sp.mana_mod, -2);
  EXPECT_EQ(table->spellset_bucket_index, 1);
  EXPECT_EQ(table->spellsets.at(13).tiers.at(2), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(table->spellsets.at(13).tiers.at(4), (std::vector<std::uint32_t>{3, 4}));
}

TEST(SpellTable, MetaSpellTypeDecidesTheExtraFields) {
  const struct {
    std::uint32_t type;
    bool duration;
    bool lifetime;
  } cases[] = {{1, true, false},   {12, true, false},  {7, false, true},
               {2, false, false},  {6, false, false},  {8, false, false},
               {11, false, false}, {13, false, false}, {15, false, false}};
  for (const auto& c : cases) {
    SpellShape s;
    s.meta_spell_type = c.type;
    Bytes b;
    b.u32(kSpells.value).u16(1).u16(1).u32(9);
    spell(b, s);
    b.u32(0);
    auto table = SpellTable::decode_payload(kSpells, b.span());
    ASSERT_TRUE(table) << c.type << ": " << table.error().message();
    const auto& sp = table->spells.at(9);
    EXPECT_EQ(sp.duration.has_value(), c.duration) << c.type;
    EXPECT_EQ(sp.portal_lifetime.has_value(), c.lifetime) << c.type;
    if (c.duration) {
      EXPECT_EQ(*sp.duration, std::tuple(1800.0, 0.5F, 2.0F));
    }
    if (c.lifetime) {
      EXPECT_EQ(*sp.portal_lifetime, 30.0);
    }
  }
}

TEST(SpellTable, MetaSpellTypeOutsideOneToFifteenIsUnknown) {
  for (std::uint32_t type : {0U, 16U}) {
    SpellShape s;
    s.meta_spell_type = type;
    Bytes b;
    b.u32(kSpells.value).u16(1).u16(1).u32(9);
    spell(b, s);
    b.u32(0);
    auto table = SpellTable::decode_payload(kSpells, b.span());
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().kind, AssetError::Kind::UnknownTag);
    EXPECT_EQ(table.error().message(),
              type == 0 ? "meta-spell type: unknown tag 0x0" : "meta-spell type: unknown tag 0x10");
  }
}

TEST(SpellTable, RepeatedSpellIdKeepsTheLaterSpell) {
  SpellShape first;
  first.name = "Old";
  SpellShape second;
  second.name = "New";
  Bytes b;
  b.u32(kSpells.value).u16(2).u16(1);
  b.u32(9);
  spell(b, first);
  b.u32(9);
  spell(b, second);
  b.u32(0);
  auto table = SpellTable::decode_payload(kSpells, b.span());
  ASSERT_TRUE(table) << table.error().message();
  ASSERT_EQ(table->spells.size(), 1U);
  EXPECT_EQ(table->spells.at(9).name, "New");
}

TEST(SpellTable, RepeatedPieceCountInOneSetIsRefused) {
  Bytes b;
  b.u32(kSpells.value).u16(0).u16(0).u32(1);
  b.u32(13).u32(2).u32(2).u32(0).u32(2).u32(0);
  auto table = SpellTable::decode_payload(kSpells, b.span());
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().message(), "repeated spell-set piece count: unsupported value 2");
}

TEST(SpellTable, ClassicReadsWhicheverFormFitsExactly) {
  SpellShape modern;
  modern.formula_version = 0;
  Bytes with_tail;
  with_tail.u32(kSpells.value).u16(1).u16(1).u32(9);
  spell(with_tail, modern);
  auto a = SpellTable::decode_payload_in(ContainerEra::Classic, kSpells, with_tail.span());
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ(a->spells.at(9).display_order, 3);
  EXPECT_EQ(a->spells.at(9).formula_version, 1U);
  EXPECT_TRUE(a->spellsets.empty());
  EXPECT_EQ(a->spellset_bucket_index, 0);

  SpellShape classic = modern;
  classic.modern = false;
  Bytes without_tail;
  without_tail.u32(kSpells.value).u16(2).u16(1);
  without_tail.u32(9);
  spell(without_tail, classic);
  classic.formula_version = 3;
  without_tail.u32(10);
  spell(without_tail, classic);
  auto b = SpellTable::decode_payload_in(ContainerEra::Classic, kSpells, without_tail.span());
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_EQ(b->spells.at(9).display_order, 0);
  EXPECT_EQ(b->spells.at(9).mana_mod, 0);
  // One spell with a version of its own leaves every version as stored.
  EXPECT_EQ(b->spells.at(9).formula_version, 0U);
  EXPECT_EQ(b->spells.at(10).formula_version, 3U);
}

TEST(SpellTable, ClassicFailureReportsTheModernAttempt) {
  SpellShape classic;
  classic.modern = false;
  Bytes b;
  b.u32(kSpells.value).u16(1).u16(1).u32(9);
  spell(b, classic);
  b.u8(1).u8(2);  // fits neither form
  auto table = SpellTable::decode_payload_in(ContainerEra::Classic, kSpells, b.span());
  ASSERT_FALSE(table);
  // The modern form's first trailing field wants 4 bytes where 2 remain.
  EXPECT_EQ(table.error().message(), "decoder read 2 bytes past the end of the payload");
}

TEST(SpellTable, EveryShortenedPayloadFailsCleanly) {
  SpellShape s;
  s.meta_spell_type = 1;
  Bytes b;
  b.u32(kSpells.value).u16(1).u16(1).u32(9);
  spell(b, s);
  // Cut just before the modern spell's three trailing fields or just after them, the payload
  // is a whole classic table (of either spell form).
  const std::size_t classic_length = b.size() - 12;
  b.u32(1).u32(13).u32(1).u32(2).u32(1).u32(9);
  for (std::size_t cut = 0; cut < b.size(); ++cut) {
    ASSERT_FALSE(SpellTable::decode_payload(kSpells, b.span().first(cut))) << cut;
    auto classic =
        SpellTable::decode_payload_in(ContainerEra::Classic, kSpells, b.span().first(cut));
    ASSERT_EQ(classic.has_value(), cut == classic_length || cut == classic_length + 12) << cut;
  }
}

TEST(SpellComponentTable, ScrambledNamesAndTexts) {
  Bytes b;
  b.u32(kComponents.value).u16(2).u16(16);
  b.u32(1).scrambled("Lead Scarab").u32(1).u32(0x06002000).u32(3).u32(0x13000001).f32(0.5F);
  b.scrambled("Scarab").f32(0.1F);
  b.u32(1).scrambled("Iron Scarab").u32(2).u32(0).u32(0).u32(0).f32(0.0F).scrambled("").f32(0.0F);
  auto table = SpellComponentTable::decode_payload_in(ContainerEra::Classic, kComponents, b.span());
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->buckets, 16U);
  ASSERT_EQ(table->components.size(), 1U);
  EXPECT_EQ(table->components.at(1).name, "Iron Scarab");
  EXPECT_EQ(table->components.at(1).text, "");
}

}  // namespace
}  // namespace ostrel::assets
