#include <ostrel/protocol/enchantments.hpp>

#include "payload_fixtures.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace ostrel::protocol {
namespace {

using namespace fixtures;

static_assert(Record<Enchantment> && Record<EnchantmentRegistry> && Record<SpellBookPage> &&
              Record<StatMod>);

Bytes enchantment_bytes(std::uint32_t category_word, std::uint32_t id = 0x0001002A) {
  Bytes b;
  put_u32(b, id);
  put_u32(b, category_word);
  put_u32(b, 7);                                                   // power level
  b = cat(b, hex_bytes("00 00 00 00 00 00 F0 BF"));                // start -1.0
  b = cat(b, hex_bytes("00 00 00 00 00 20 8C 40"));                // duration 900.0
  put_u32(b, 0x50000001);                                          // caster
  b = cat(b, hex_bytes("00 00 80 3F  00 00 00 40"));               // degrade modifier, limit
  b = cat(b, hex_bytes("00 00 00 00 00 00 00 00"));                // last degraded
  b = cat(b, hex_bytes("00 80 00 00  06 00 00 00  00 00 20 41"));  // smod: add, key 6, 10.0
  if (category_word > 0xFFFF) {
    put_u32(b, 0x29);
  }
  return b;
}

TEST(Enchantment, SpellSetIdFollowsExactlyWhenTheHighHalfIsSet) {
  const Bytes with_set = enchantment_bytes(0x1002A);
  ASSERT_EQ(with_set.size(), 64u);
  const Enchantment a = expect_round_trip<Enchantment>(with_set);
  EXPECT_EQ(a.spell_set_id, 0x29u);
  EXPECT_EQ(a.caster, ObjectId{0x50000001});
  EXPECT_EQ(a.smod.kind, 0x8000u);
  EXPECT_EQ(a.smod.value, 10.0F);
  EXPECT_EQ(a.start_time, -1.0);
  expect_every_cut_fails<Enchantment>(with_set);

  const Bytes without = enchantment_bytes(0x2A);
  ASSERT_EQ(without.size(), 60u);
  const Enchantment b = expect_round_trip<Enchantment>(without);
  EXPECT_FALSE(b.spell_set_id);
}

TEST(Enchantment, DisagreeingSpellSetIdIsRefusedWritingNothing) {
  Enchantment missing;
  missing.category_word = 0x10000;
  Enchantment extra;
  extra.category_word = 0x2A;
  extra.spell_set_id = 1;
  for (const Enchantment& e : {missing, extra}) {
    Writer writer(4);
    auto done = e.write(writer);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), MessageError::unencodable(
                                "enchantment spell-set id",
                                "presence must match the high half-word of the category word"));
    EXPECT_EQ(writer.size(), 0u);
  }
}

TEST(EnchantmentRegistry, VitaeTravelsLast) {
  struct Case {
    std::uint32_t flags;
    Bytes bytes;
  };
  const Bytes one = enchantment_bytes(0x2A);
  Bytes list_of_one;
  put_u32(list_of_one, 1);
  list_of_one = cat(list_of_one, one);
  Bytes flags5;
  put_u32(flags5, 0x5);
  Bytes flags_c;
  put_u32(flags_c, 0xC);
  Bytes flags_f;
  put_u32(flags_f, 0x1F);
  const Case cases[] = {
      {0x5, cat(cat(flags5, list_of_one), one)},
      {0xC, cat(cat(flags_c, list_of_one), one)},
      {0x1F, cat(cat(cat(cat(flags_f, list_of_one), list_of_one), list_of_one), one)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const EnchantmentRegistry registry = expect_round_trip<EnchantmentRegistry>(c.bytes);
    EXPECT_EQ(registry.flags, c.flags);
    EXPECT_TRUE(registry.vitae);
    EXPECT_EQ(registry.cooldowns.has_value(), (c.flags & 0x8) != 0);
    EXPECT_EQ(registry.multiplicative.has_value(), (c.flags & 0x1) != 0);
    expect_every_cut_fails<EnchantmentRegistry>(c.bytes);
  }
}

TEST(EnchantmentRegistry, EmptyPresentListIsEightBytes) {
  const EnchantmentRegistry registry =
      expect_round_trip<EnchantmentRegistry>(hex_bytes("01 00 00 00 00 00 00 00"));
  ASSERT_TRUE(registry.multiplicative);
  EXPECT_TRUE(registry.multiplicative->empty());
}

TEST(EnchantmentRegistry, HostileCountFailsBeforeReading) {
  auto result = read_at<EnchantmentRegistry>(hex_bytes("02 00 00 00 FF FF FF FF 00 00"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), MessageError::length_overrun("list count", 0xFFFFFFFF, 2));
}

TEST(EnchantmentRegistry, BadEntryStopsTheWrite) {
  EnchantmentRegistry registry;
  registry.flags = 0x4;
  registry.vitae = Enchantment{};
  registry.vitae->category_word = 0x30000;
  auto written = write_at(registry);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().field, "enchantment spell-set id");
}

TEST(SpellBookPage, CurrentAndOlderForms) {
  const SpellBookPage current = expect_round_trip<SpellBookPage>(hex_bytes("00 00 00 40"));
  EXPECT_EQ(current.casting_likelihood, 0.0F);
  EXPECT_FALSE(current.legacy);

  const Bytes older = hex_bytes("00 00 C0 3F  07 00 00 00  00 00 80 3E");  // 1.5, 7, 0.25
  const SpellBookPage old = expect_round_trip<SpellBookPage>(older);
  EXPECT_EQ(old.casting_likelihood, 0.25F);
  ASSERT_TRUE(old.legacy);
  EXPECT_EQ(old.legacy->first, 1.5F);
  EXPECT_EQ(old.legacy->second, 7u);
  expect_every_cut_fails<SpellBookPage>(older);

  // A not-a-number first word takes the long form too.
  const Bytes nan_page = hex_bytes("01 00 C0 7F  00 00 00 00  00 00 00 3F");
  std::size_t used = 0;
  auto page = read_at<SpellBookPage>(nan_page, 4, &used);
  ASSERT_TRUE(page);
  EXPECT_EQ(used, 12u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(page->legacy->first), 0x7FC00001u);
}

TEST(SpellBookPage, WriteAddsTwoInTheCurrentForm) {
  auto written = write_at(SpellBookPage{0.25F, std::nullopt});
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, hex_bytes("00 00 10 40"));  // 2.25
}

}  // namespace
}  // namespace ostrel::protocol
