#include <ostrel/chargen/creation_rules.hpp>
#include <ostrel/chargen/names.hpp>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace ostrel::chargen {
namespace {

TEST(NameRng, FollowsTheSplitMix64Sequence) {
  // The published SplitMix64 outputs for seed 0.
  NameRng rng(0);
  EXPECT_EQ(rng.next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(rng.next(), 0x6E789E6AA1B965F4ULL);
  EXPECT_EQ(rng.next(), 0x06C45D188009454FULL);
}

TEST(NameRng, PickIsTheHighHalfOfDrawTimesCount) {
  NameRng rng(0);
  // 0xE220A8397B1DCDAF * 100 >> 64 = 88; 0x6E78... * 100 >> 64 = 43.
  EXPECT_EQ(rng.pick(100), 88U);
  EXPECT_EQ(rng.pick(100), 43U);
  NameRng again(0);
  EXPECT_FALSE(again.chance(88));
  EXPECT_TRUE(again.chance(44));
}

TEST(Names, PairPickDrawsAgainWhenPiecesMatchIgnoringCase) {
  constexpr std::array<std::string_view, 1> first{"Cog"};
  constexpr std::array<std::string_view, 2> second{"cog", "wheel"};
  for (std::uint64_t seed = 0; seed < 50; ++seed) {
    NameRng rng(seed);
    EXPECT_EQ(two(first, second, rng), "Cogwheel");
  }
}

TEST(Names, CapitalTurnsOnlyALowerCaseFirstLetter) {
  EXPECT_EQ(capital("xao"), "Xao");
  EXPECT_EQ(capital("Xao"), "Xao");
  EXPECT_EQ(capital("'a"), "'a");
  EXPECT_EQ(capital(""), "");
}

TEST(Names, FilterTable) {
  struct Case {
    std::string_view name;
    bool fits;
  };
  const Case cases[] = {
      {"Mccarthy", true},   // collapses to mccarhy
      {"Thrshk", false},    // collapses to hrshk: no vowel in the first four
      {"Aaaron", false},    // a letter three times in a row
      {"Brandstr", false},  // five consonants in a row
      {"Eaoui", false},     // four vowels in a row
      {"Ash Kel", true},    // short words always pass
      {"Woth the Wolf", true},  {"Ma'wnuj", true},  // the apostrophe is not a letter
      {"Odin Brndstrk", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fits_name_filter(c.name), c.fits) << c.name;
  }
}

TEST(Names, ValidityTable) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"Aluvian", true},
      {"Two  Spaces", false},
      {"lower", false},
      {"Name1", false},
      {std::string(32, 'A').replace(1, 31, std::string(31, 'a')), true},
      {std::string(33, 'A').replace(1, 32, std::string(32, 'a')), false},
      {"Caf\xC3\xA9", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid(c.name), c.valid) << c.name;
  }
}

TEST(CreationRules, NameLengthCountsCharactersNotBytes) {
  std::string two_byte;
  for (int i = 0; i < 32; ++i) {
    two_byte += "\xC3\xA9";
  }
  EXPECT_TRUE(name_length_ok(two_byte));
  EXPECT_FALSE(name_length_ok(two_byte + "e"));
  EXPECT_FALSE(name_length_ok(std::string(33, 'a')));
  EXPECT_TRUE(name_length_ok(std::string(32, 'a')));
  EXPECT_FALSE(name_length_ok(""));
}

TEST(Names, OfferedByEra) {
  using primitives::EraId;
  EXPECT_TRUE(offered(EraId::Eor, 1));
  EXPECT_TRUE(offered(EraId::Eor, 13));
  EXPECT_FALSE(offered(EraId::Eor, 14));
  EXPECT_FALSE(offered(EraId::Eor, 0));
  EXPECT_TRUE(offered(EraId::Launch, 3));
  EXPECT_FALSE(offered(EraId::Launch, 4));
  EXPECT_FALSE(offered(EraId::Infiltration, 5));
  EXPECT_TRUE(offered(EraId::Infiltration, 2));
}

TEST(Names, GenerateWhereRefusesUnknownHeritages) {
  NameRng rng(7);
  const std::uint64_t before = rng.state();
  EXPECT_FALSE(generate_where(0, 1, rng, [](std::string_view) { return true; }));
  EXPECT_FALSE(generate_where(14, 1, rng, [](std::string_view) { return true; }));
  EXPECT_EQ(rng.state(), before);
}

TEST(Names, GenerateWhereGivesUpAfter64Refusals) {
  NameRng rng(7);
  int asked = 0;
  EXPECT_FALSE(generate_where(12, 1, rng, [&](std::string_view) {
    ++asked;
    return false;
  }));
  EXPECT_LE(asked, 64);
  EXPECT_GT(asked, 0);
}

TEST(Names, EveryHeritageYieldsCheckedNamesAndASeedFixesThem) {
  for (int heritage = 1; heritage <= 13; ++heritage) {
    for (int sex = 0; sex <= 2; ++sex) {
      for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        NameRng rng(seed * 7919 + static_cast<std::uint64_t>(heritage));
        NameRng twin(seed * 7919 + static_cast<std::uint64_t>(heritage));
        auto name = generate_where(heritage, sex, rng, [](std::string_view) { return true; });
        auto again = generate_where(heritage, sex, twin, [](std::string_view) { return true; });
        ASSERT_TRUE(name) << heritage << " " << sex << " " << seed;
        EXPECT_TRUE(is_valid(*name)) << *name;
        EXPECT_TRUE(fits_name_filter(*name)) << *name;
        EXPECT_EQ(name, again);
      }
    }
  }
}

TEST(Names, DrawPassesTheAcceptanceTestTheName) {
  NameRng rng(3);
  std::string seen;
  auto name = generate_where(1, 2, rng, [&](std::string_view n) {
    seen = n;
    return true;
  });
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, seen);
}

}  // namespace
}  // namespace ostrel::chargen
