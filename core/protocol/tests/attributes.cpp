#include <ostrel/protocol/attributes.hpp>

#include "payload_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ostrel::protocol {
namespace {

using namespace fixtures;

static_assert(Record<Attribute> && Record<SecondaryAttribute> && Record<AttributeCache> &&
              Record<Skill>);

Bytes words(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (std::uint32_t v : values) {
    put_u32(out, v);
  }
  return out;
}

TEST(AttributeCache, FlagsSelectMembersInBitOrder) {
  struct Case {
    std::uint32_t flags;
    std::size_t size;
  };
  const Case cases[] = {{0, 4}, {0x1FF, 124}, {0x41, 32}, {0x200, 4}, {0x180, 36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Bytes bytes = words({c.flags});
    std::uint32_t next = 1;
    for (std::uint32_t bit = 1; bit <= 0x100; bit <<= 1) {
      if ((c.flags & bit) != 0) {
        const std::size_t count = bit >= 0x40 ? 4 : 3;
        for (std::size_t i = 0; i < count; ++i) {
          put_u32(bytes, next++);
        }
      }
    }
    ASSERT_EQ(bytes.size(), c.size);
    const AttributeCache cache = expect_round_trip<AttributeCache>(bytes);
    EXPECT_EQ(cache.flags, c.flags);
    EXPECT_EQ(cache.strength.has_value(), (c.flags & 0x1) != 0);
    EXPECT_EQ(cache.self_.has_value(), (c.flags & 0x20) != 0);
    EXPECT_EQ(cache.mana.has_value(), (c.flags & 0x100) != 0);
    expect_every_cut_fails<AttributeCache>(bytes);
  }
}

TEST(AttributeCache, StrengthThenHealthSkippingTheRest) {
  const AttributeCache cache =
      expect_round_trip<AttributeCache>(words({0x41, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(cache.strength, (Attribute{1, 2, 3}));
  EXPECT_EQ(cache.health, (SecondaryAttribute{Attribute{4, 5, 6}, 7}));
  EXPECT_FALSE(cache.endurance);
}

TEST(AttributeCache, UnknownFlagBitsWrittenBackUnchanged) {
  AttributeCache cache;
  cache.flags = 0x200;
  auto written = write_at(cache);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, hex_bytes("00 02 00 00"));
}

TEST(Skill, FirstUnitSplitsIntoLevelAndFormatVersion) {
  const Bytes bytes = cat(hex_bytes("05 00 01 00"), cat(words({2, 300, 10, 0xFFFFFFFF}),
                                                        hex_bytes("00 00 00 00 00 00 59 40")));
  ASSERT_EQ(bytes.size(), 28u);
  const Skill skill = expect_round_trip<Skill>(bytes);
  EXPECT_EQ(skill.level_from_pp, 5);
  EXPECT_EQ(skill.format_version, 1);
  EXPECT_EQ(skill.sac, 2u);
  EXPECT_EQ(skill.resistance_of_last_check, -1);
  EXPECT_EQ(skill.last_used_time, 100.0);
  expect_every_cut_fails<Skill>(bytes);
}

TEST(Skill, CutAfterTwoBytesNeedsTheWholeUnit) {
  auto result = read_at<Skill>(hex_bytes("05 00"), 4);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), MessageError::unexpected_eof(4, 4, 2));
}

TEST(SecondaryAttribute, CutAfterTwelveBytesFailsAtTheCurrentLevel) {
  auto result = read_at<SecondaryAttribute>(words({1, 2, 3}), 0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), MessageError::unexpected_eof(12, 4, 0));
}

TEST(AttributeCache, TextFormNamesTheSixthAttributeSelf) {
  AttributeCache cache;
  cache.flags = 0x20;
  cache.self_ = Attribute{1, 2, 3};
  EXPECT_EQ(form(cache),
            "AttributeCache { flags: 32, strength: None, endurance: None, quickness: None, "
            "coordination: None, focus: None, self_: Some(Attribute { level_from_cp: 1, "
            "init_level: 2, cp_spent: 3 }), health: None, stamina: None, mana: None }");
}

}  // namespace
}  // namespace ostrel::protocol
