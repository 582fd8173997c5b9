#include <ostrel/protocol/appraisal.hpp>

#include "payload_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ostrel::protocol {
namespace {

using namespace fixtures;

static_assert(Record<AppraisalProfile> && Record<ArmorProfile> &&
              Record<CreatureAppraisalProfile> && Record<WeaponProfile> &&
              Record<HookAppraisalProfile>);

Bytes words(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (std::uint32_t v : values) {
    put_u32(out, v);
  }
  return out;
}

const Bytes kInts = hex_bytes("01 00 04 00  10 00 00 00  05 00 00 00");
const Bytes kInt64s = hex_bytes("01 00 04 00  11 00 00 00  06 00 00 00 00 00 00 00");
const Bytes kBools = hex_bytes("01 00 04 00  12 00 00 00  01 00 00 00");
const Bytes kFloats = hex_bytes("01 00 04 00  13 00 00 00  00 00 00 00 00 00 F0 3F");
const Bytes kStrings = hex_bytes("01 00 04 00  14 00 00 00  01 00 78 00");
const Bytes kDids = hex_bytes("01 00 04 00  15 00 00 00  01 00 00 06");

Bytes weapon() {
  Bytes b = words({4, 40, 0x2C, 18});
  for (int i = 0; i < 5; ++i) {
    b = cat(b, hex_bytes("00 00 00 00 00 00 E0 3F"));  // 0.5
  }
  put_u32(b, 1);
  return b;
}

TEST(AppraisalProfile, MembersTravelInTableOrderNotBitOrder) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    Bytes members;
  };
  const Case cases[] = {
      {"nothing", 0, {}},
      {"ints before int64s", 0x2001, cat(kInts, kInt64s)},
      {"all six tables", 0x300F,
       cat(cat(cat(kInts, kInt64s), cat(kBools, kFloats)), cat(kStrings, kDids))},
      {"spell book", 0x10, words({2, 0x3E1, 0x3E2})},
      {"armour", 0x80, Bytes(32, 0)},
      {"creature", 0x100, words({0x1, 10, 20, 0xFF})},
      {"weapon", 0x20, weapon()},
      {"hook", 0x40, words({1, 2, 3})},
      {"weapon enchantment before resist", 0xC00, words({0xB, 0xC})},
      {"all three enchantment words", 0xE00, words({0xA, 0xB, 0xC})},
      {"base armour", 0x4000, words({1, 2, 3, 4, 5, 6, 7, 8, 9})},
      {"profiles in table order", 0x1E0,
       cat(cat(Bytes(32, 0), words({0, 10, 20})), cat(weapon(), words({1, 2, 3})))},
      {"unused high bits", 0xFFFF8000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = cat(words({c.flags, 1}), c.members);
    const AppraisalProfile p = expect_round_trip<AppraisalProfile>(bytes);
    EXPECT_EQ(p.flags, c.flags);
    EXPECT_EQ(p.success_flag, 1u);
    expect_every_cut_fails<AppraisalProfile>(bytes);
  }
}

TEST(AppraisalProfile, DecodedMembers) {
  const Bytes bytes =
      cat(words({0x4C11, 0}), cat(cat(kInts, words({1, 0x3E1})),
                                  cat(words({0x9, 0x1}), words({1, 2, 3, 4, 5, 6, 7, 8, 9}))));
  // flags: ints 0x1, spell book 0x10, weapon ench 0x800, resist 0x400, base armour 0x4000
  const AppraisalProfile p = expect_round_trip<AppraisalProfile>(bytes);
  EXPECT_EQ(p.tables.ints->entries[0], (std::pair{0x10u, 5}));
  EXPECT_EQ(p.spell_book, (std::vector<std::uint32_t>{0x3E1}));
  EXPECT_FALSE(p.armor_enchantment);
  EXPECT_EQ(p.weapon_enchantment, 0x9u);
  EXPECT_EQ(p.resist_enchantment, 0x1u);
  ASSERT_TRUE(p.base_armor);
  EXPECT_EQ((*p.base_armor)[8], 9u);
  EXPECT_EQ(p.tables.iids, std::nullopt);
}

TEST(AppraisalProfile, SizesOfTheWorkedLayouts) {
  EXPECT_EQ(cat(words({0x4000, 1}), Bytes(36, 0)).size(), 44u);
  const Bytes creature = cat(words({0x9, 10, 20}), words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x10001}));
  ASSERT_EQ(creature.size(), 56u);
  const CreatureAppraisalProfile c = expect_round_trip<CreatureAppraisalProfile>(creature);
  EXPECT_EQ((*c.attributes)[9], 10u);
  EXPECT_EQ(c.enchantment_bitfield, 0x10001u);
  EXPECT_EQ(weapon().size(), 60u);
  const WeaponProfile w = expect_round_trip<WeaponProfile>(weapon());
  EXPECT_EQ(w.weapon_skill, 0x2Cu);
  EXPECT_EQ(w.weapon_offense, 0.5);
  EXPECT_EQ(w.max_velocity_estimated, 1);
}

TEST(AppraisalProfile, KeptProfileReadsBackUnchanged) {
  AppraisalProfile p;
  p.flags = 0x7FFF;
  p.success_flag = 1;
  p.tables.ints = PackedHash<std::uint32_t, std::int32_t>{16, {{1, 2}, {1, 3}}};
  p.tables.int64s = PackedHash<std::uint32_t, std::int64_t>{8, {{4, -5}}};
  p.tables.bools = PackedHash<std::uint32_t, std::int32_t>{8, {}};
  p.tables.floats = PackedHash<std::uint32_t, double>{8, {{6, 0.1}}};
  p.tables.strings = PackedHash<std::uint32_t, std::string>{8, {{7, "Pyreal"}}};
  p.tables.dids = PackedHash<std::uint32_t, DataId>{8, {{8, DataId{0x06001234}}}};
  p.spell_book = std::vector<std::uint32_t>{1, 2, 3};
  p.armor_profile = ArmorProfile{1, 2, 3, 4, 5, 6, 7, 8};
  p.creature_profile = CreatureAppraisalProfile{0x9, 1, 2, std::array<std::uint32_t, 10>{}, 3};
  p.weapon_profile = WeaponProfile{};
  p.hook_profile = HookAppraisalProfile{1, 2, 3};
  p.armor_enchantment = 1;
  p.weapon_enchantment = 2;
  p.resist_enchantment = 3;
  p.base_armor = std::array<std::uint32_t, 9>{9, 8, 7, 6, 5, 4, 3, 2, 1};
  auto bytes = write_at(p, 0);
  ASSERT_TRUE(bytes);
  const AppraisalProfile back = expect_round_trip<AppraisalProfile>(*bytes, 0);
  EXPECT_EQ(back, p);
}

TEST(AppraisalProfile, HostileCountsFailWithoutReserving) {
  auto list = read_at<AppraisalProfile>(cat(words({0x10, 0}), words({0xFFFFFFFF})));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error(), MessageError::length_overrun("list count", 0xFFFFFFFF, 0));
  auto table = read_at<AppraisalProfile>(cat(words({0x1, 0}), hex_bytes("FF FF FF FF")));
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error(), MessageError::length_overrun("hash-table count", 0xFFFF, 0));
}

TEST(AppraisalProfile, OversizedTableIsRefusedOnWrite) {
  AppraisalProfile p;
  p.tables.ints = PackedHash<std::uint32_t, std::int32_t>{0x10001, {}};
  auto bytes = write_at(p);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().kind, MessageError::Kind::Unencodable);
}

TEST(AppraisalProfile, TextFormInDeclarationOrder) {
  AppraisalProfile p;
  p.hook_profile = HookAppraisalProfile{1, 2, 3};
  EXPECT_EQ(form(p),
            "AppraisalProfile { flags: 0, success_flag: 0, tables: PropertyTables { ints: None, "
            "int64s: None, bools: None, floats: None, strings: None, dids: None, iids: None, "
            "positions: None }, spell_book: None, armor_profile: None, creature_profile: None, "
            "weapon_profile: None, hook_profile: Some(HookAppraisalProfile { bitfield: 1, "
            "valid_locations: 2, ammo_type: 3 }), armor_enchantment: None, weapon_enchantment: "
            "None, resist_enchantment: None, base_armor: None }");
}

}  // namespace
}  // namespace ostrel::protocol
