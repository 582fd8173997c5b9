#include <ostrel/client-model/character/spell_casting.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

using Formula = rules::SpellFormula;

TEST(SpellFormulaHash, AccountNames) {
  EXPECT_EQ(account_name_hash(""), 0U);
  EXPECT_EQ(account_name_hash("a"), 97U);
  EXPECT_EQ(account_name_hash("ab"), 97U * 16 + 98);
  // A character outside Windows-1252 makes the name unhashable.
  EXPECT_EQ(account_name_hash("a\xE2\x98\x83"), 0U);
  // Eight letters push bits into 28 to 31, which are folded back down.
  EXPECT_LT(account_name_hash("zzzzzzzzzz"), 0x10000000U);
}

TEST(SpellFormulaRandomize, ByVersion) {
  struct Case {
    Formula in;
    const char* account;
    std::uint32_t version;
    Formula out;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5, 0, 0, 0}, "a", 1, {1, 2, 3, 4, 5, 0, 0, 0}},
      {{1, 2, 3, 4, 5, 6, 0, 0}, "", 1, {1, 73, 3, 4, 5, 6, 0, 0}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, "", 1, {1, 65, 3, 63, 5, 6, 63, 8}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, "a", 1, {1, 65, 3, 71, 5, 6, 73, 8}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, "", 2, {1, 2, 3, 67, 5, 6, 63, 8}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, "", 3, {1, 2, 3, 64, 5, 6, 72, 8}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, "a", 4, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    Formula f = c.in;
    randomize_for_name(f, c.account, c.version);
    EXPECT_EQ(f, c.out) << c.account << " v" << c.version;
  }
}

TEST(SpellFormulaRandomize, VersionThreeTouchesOnlyTwoPlaces) {
  Formula f{10, 20, 30, 40, 50, 60, 70, 80};
  randomize_for_name(f, "Somebody", 3);
  EXPECT_EQ(f[0], 10U);
  EXPECT_EQ(f[1], 20U);
  EXPECT_EQ(f[2], 30U);
  EXPECT_EQ(f[4], 50U);
  EXPECT_EQ(f[5], 60U);
  EXPECT_EQ(f[7], 80U);
  EXPECT_GE(f[3], 63U);
  EXPECT_LE(f[3], 74U);
  EXPECT_GE(f[6], 63U);
  EXPECT_LE(f[6], 74U);
}

TEST(SpellFormulaRaw, KeyComesOffUsedPlacesOnly) {
  assets::SpellBase spell;
  spell.raw_comps = {105, 0, 110, 3, 0, 0, 0, 0};
  spell.comp_key = 5;
  EXPECT_EQ(raw_formula(spell), (Formula{100, 0, 105, 0xFFFFFFFE, 0, 0, 0, 0}));
}

TEST(SpellCastingState, StillCastingGivesUpAfterThirteenSeconds) {
  MagicState magic;
  EXPECT_FALSE(magic.still_casting(ServerTime{1.0}));
  magic.casting = true;
  magic.casts_unanswered = 2;
  EXPECT_TRUE(magic.still_casting(ServerTime{100.0}));
  EXPECT_TRUE(magic.still_casting(ServerTime{113.0}));
  EXPECT_FALSE(magic.still_casting(ServerTime{113.5}));
  EXPECT_FALSE(magic.casting);
  EXPECT_EQ(magic.casts_unanswered, 0U);
  EXPECT_FALSE(magic.cast_seen);
}

}  // namespace
}  // namespace ostrel::client_model
