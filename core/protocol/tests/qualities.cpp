#include <ostrel/protocol/qualities.hpp>

#include "payload_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ostrel::protocol {
namespace {

using namespace fixtures;

static_assert(Record<KcBaseQualities> && Record<KcQualities> && Record<CreationProfile>);

Bytes words(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (std::uint32_t v : values) {
    put_u32(out, v);
  }
  return out;
}

// One-entry tables of each kind (header: count 1, table size 8), key = 0x10 + table.
const Bytes kInts = hex_bytes("01 00 08 00  10 00 00 00  FF FF FF FF");
const Bytes kInt64s = hex_bytes("01 00 08 00  11 00 00 00  01 00 00 00 02 00 00 00");
const Bytes kBools = hex_bytes("01 00 08 00  12 00 00 00  01 00 00 00");
const Bytes kFloats = hex_bytes("01 00 08 00  13 00 00 00  00 00 00 00 00 00 E0 3F");
const Bytes kStrings = hex_bytes("01 00 08 00  14 00 00 00  02 00 68 69");
const Bytes kDids = hex_bytes("01 00 08 00  15 00 00 00  01 00 00 06");
const Bytes kIids = hex_bytes("01 00 08 00  16 00 00 00  01 00 00 50");
Bytes positions_table() {
  Bytes b = hex_bytes("01 00 08 00  17 00 00 00  22 00 B4 A9");
  return cat(b, Bytes(28, 0));
}

TEST(KcBaseQualities, TablesTravelInTheirOwnOrder) {
  struct Case {
    std::uint32_t flags;
    Bytes tables;
  };
  const Case cases[] = {
      {0, {}},
      {0x81, cat(kInts, kInt64s)},
      {0x100, {}},
      {0xFF, cat(cat(cat(cat(kInts, kInt64s), cat(kBools, kFloats)), cat(kStrings, kDids)),
                 cat(kIids, positions_table()))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const Bytes bytes = cat(words({c.flags, 0x2A}), c.tables);
    const KcBaseQualities base = expect_round_trip<KcBaseQualities>(bytes);
    EXPECT_EQ(base.flags, c.flags);
    EXPECT_EQ(base.weenie_type, 0x2Au);
    EXPECT_EQ(base.tables.ints.has_value(), (c.flags & 0x1) != 0);
    EXPECT_EQ(base.tables.positions.has_value(), (c.flags & 0x20) != 0);
    expect_every_cut_fails<KcBaseQualities>(bytes);
  }
}

TEST(KcBaseQualities, EveryTableKindDecodes) {
  const Bytes bytes =
      cat(words({0xFF, 1}),
          cat(cat(cat(cat(kInts, kInt64s), cat(kBools, kFloats)), cat(kStrings, kDids)),
              cat(kIids, positions_table())));
  const KcBaseQualities base = expect_round_trip<KcBaseQualities>(bytes);
  const PropertyTables& t = base.tables;
  EXPECT_EQ(t.ints->table_size, 8u);
  EXPECT_EQ(t.ints->entries[0], (std::pair{0x10u, -1}));
  EXPECT_EQ(t.int64s->entries[0].second, 0x200000001);
  EXPECT_EQ(t.floats->entries[0].second, 0.5);
  EXPECT_EQ(t.strings->entries[0].second, "hi");
  EXPECT_EQ(t.dids->entries[0].second, DataId{0x06000001});
  EXPECT_EQ(t.iids->entries[0].second, ObjectId{0x50000001});
  EXPECT_EQ(t.positions->entries[0].second.objcell_id, 0xA9B40022u);
}

TEST(KcBaseQualities, WriterFollowsPresenceNotFlags) {
  KcBaseQualities base;
  base.flags = 0;
  base.tables.bools = PackedHash<std::uint32_t, std::int32_t>{8, {{0x12, 1}}};
  auto written = write_at(base);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, cat(words({0, 0}), kBools));
}

Bytes empty_base() {
  return words({0, 0});
}

TEST(KcQualities, BlocksInReadOrder) {
  const Bytes attribute_cache = words({0x1, 1, 2, 3});
  const Bytes skills =
      cat(hex_bytes("01 00 04 00  06 00 00 00"), cat(words({0x00010005, 2, 3, 4, 5}), Bytes(8, 0)));
  const Bytes spell_book = hex_bytes("01 00 04 00  2A 00 00 00  00 00 00 40");
  const Bytes enchantments = words({0});
  const Bytes event_filter = words({2, 0x10, 0x20});
  // One profile: count 1, wcid 0x1234, palette 5, shade 0.5, destination 2, stack -1, bond 7.
  Bytes creation_profiles = cat(words({1, 0x1234, 5}), hex_bytes("00 00 00 3F"));
  creation_profiles = cat(creation_profiles, words({2, 0xFFFFFFFF, 7}));

  const Bytes bytes =
      cat(cat(cat(empty_base(), words({0x1000 | 0x1 | 0x2 | 0x100 | 0x200 | 0x8 | 0x20, 1})),
              cat(attribute_cache, skills)),
          cat(cat(spell_book, enchantments), cat(event_filter, creation_profiles)));
  const KcQualities q = expect_round_trip<KcQualities>(bytes);
  EXPECT_EQ(q.has_health, 1u);
  ASSERT_TRUE(q.skills);
  EXPECT_EQ(q.skills->entries[0].second.level_from_pp, 5);
  EXPECT_EQ(q.skills->entries[0].second.format_version, 1);
  EXPECT_EQ(q.spell_book->entries[0].first, 0x2Au);
  EXPECT_TRUE(q.enchantments);
  EXPECT_EQ(q.event_filter, (std::vector<std::uint32_t>{0x10, 0x20}));
  ASSERT_EQ(q.creation_profiles->size(), 1u);
  EXPECT_EQ((*q.creation_profiles)[0].try_to_bond, 7u);
  EXPECT_EQ((*q.creation_profiles)[0].stack_size, -1);
  expect_every_cut_fails<KcQualities>(bytes);
}

TEST(KcQualities, EnchantmentsBeforeEventFilter) {
  const Bytes bytes = cat(cat(empty_base(), words({0x208, 0})), cat(words({0}), words({1, 9})));
  const KcQualities q = expect_round_trip<KcQualities>(bytes);
  EXPECT_TRUE(q.enchantments);
  EXPECT_EQ(q.event_filter, (std::vector<std::uint32_t>{9}));
}

TEST(KcQualities, UnknownHighFlagsSelectNothing) {
  const Bytes bytes = cat(empty_base(), words({0x1000, 0}));
  const KcQualities q = expect_round_trip<KcQualities>(bytes);
  EXPECT_EQ(q.flags, 0x1000u);
}

TEST(KcQualities, UndecodedBlocksAreRefusedByName) {
  constexpr std::string_view note =
      "layout known only from the community catalogue; no shipped server sends it.";
  struct Case {
    std::uint32_t flags;
    Bytes blocks;
    std::string_view name;
  };
  const Case cases[] = {
      {0x6, hex_bytes("00 00 00 00"), "KCQualities::Body"},  // empty skills read first
      {0x10, {}, "KCQualities::EmoteTable"},
      {0x8C0, {}, "KCQualities::PageDataList"},
      {0x880, {}, "KCQualities::GeneratorTable"},
      {0xC00, {}, "KCQualities generator registry"},
      {0x800, {}, "KCQualities generator queue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = cat(cat(empty_base(), words({c.flags, 0})), c.blocks);
    auto result = read_at<KcQualities>(bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MessageError::unsupported(c.name, note));

    KcQualities held;
    held.flags = c.flags;
    auto written = write_at(held);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(),
              MessageError::unsupported("KCQualities: an unimplemented optional block", note));
  }
}

TEST(KcQualities, HostileSkillCountFailsAtOnce) {
  const Bytes bytes = cat(cat(empty_base(), words({0x2, 0})), hex_bytes("FF FF 40 00 00 00"));
  auto result = read_at<KcQualities>(bytes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), MessageError::length_overrun("hash-table count", 0xFFFF, 2));
}

TEST(CreationProfile, TextForm) {
  const CreationProfile p{1, 2, 0.5F, 3, -4, 7};
  EXPECT_EQ(form(p),
            "CreationProfile { wcid: 1, palette: 2, shade: 0.5, destination: 3, stack_size: -4, "
            "try_to_bond: 7 }");
  EXPECT_EQ(expect_round_trip<CreationProfile>(*write_at(p)), p);
}

}  // namespace
}  // namespace ostrel::protocol
