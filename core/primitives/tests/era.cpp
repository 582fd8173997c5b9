#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <set>

namespace ostrel::primitives {
namespace {

using Kind = EraTextError::Kind;

TEST(EraId, ParseTrimsAndFoldsAsciiCaseOnly) {
  const std::pair<std::string_view, std::optional<EraId>> cases[] = {
      {" EOR ", EraId::Eor},
      {"eor", EraId::Eor},
      {"Launch", EraId::Launch},
      {"\t\r\nINFILTRATION\n", EraId::Infiltration},
      {"\u00A0\u3000launch\u2029", EraId::Launch},  // Unicode white space is trimmed
      {"Eor.", std::nullopt},
      {"end of retail", std::nullopt},
      {"e o r", std::nullopt},
      {"2", std::nullopt},
      {"lau", std::nullopt},
      {"", std::nullopt},
      {"\u0130nfiltration", std::nullopt},  // only A to Z fold
      {"launch\xFF", std::nullopt},
      {"\xC2", std::nullopt},          // a cut-off sequence
      {"\xE2\x80\x80", std::nullopt},  // one white space character and nothing else
      {"\xC2\xA0", std::nullopt},
  };
  for (const auto& [text, era] : cases) {
    EXPECT_EQ(EraId::parse(text), era) << to_form(text);
  }
}

TEST(EraId, TextAndDiagnosticForms) {
  EXPECT_EQ(EraId(EraId::Launch).name(), "launch");
  EXPECT_EQ(EraId(EraId::Infiltration).name(), "infiltration");
  EXPECT_EQ(EraId(EraId::Eor).name(), "eor");
  EXPECT_EQ(to_form(EraId(EraId::Launch)), "Launch");
  EXPECT_EQ(to_form(EraId(EraId::Infiltration)), "Infiltration");
  EXPECT_EQ(to_form(EraId(EraId::Eor)), "Eor");
  EXPECT_EQ(EraId{}, EraId(EraId::Launch));
  EXPECT_EQ(EraId::from_value(0), EraId(EraId::Launch));
  EXPECT_EQ(EraId::from_value(2), EraId(EraId::Eor));
  EXPECT_EQ(EraId::from_value(3), std::nullopt);
  EXPECT_EQ(EraId::from_value(255), std::nullopt);
  EXPECT_EQ(EraId(EraId::Launch).display_name(), "1999");
  EXPECT_EQ(EraId(EraId::Infiltration).display_name(), "February 2005");
  EXPECT_EQ(EraId(EraId::Eor).display_name(), "End of Retail");
  EXPECT_EQ(to_form(VitaeRecovery::EndOfRetail), "EndOfRetail");
  EXPECT_EQ(to_form(VitaeRecovery::BeforeCorvessa), "BeforeCorvessa");
  for (auto era : {EraId::Launch, EraId::Infiltration, EraId::Eor}) {
    EXPECT_EQ(EraId::parse(EraId(era).name()), EraId(era));
  }
}

TEST(EraId, OfDatsRecognisesTheThreeDataSets) {
  using C = ContainerEra;
  struct Case {
    C containers;
    std::optional<std::uint32_t> portal, cell, local;
    std::optional<EraId> era;
  };
  const Case cases[] = {
      {C::Classic, 102, 67, 994, EraId::Launch},
      {C::Classic, 102, 67, std::nullopt, EraId::Launch},
      {C::Classic, 2112, 1593, std::nullopt, EraId::Infiltration},
      {C::Modern, 2072, 982, 994, EraId::Eor},
      {C::Modern, 2072, 982, std::nullopt, std::nullopt},
      {C::Modern, 2072, 982, 993, std::nullopt},
      {C::Modern, 102, 67, 994, std::nullopt},
      {C::Classic, 2072, 982, 994, std::nullopt},
      {C::Classic, 102, std::nullopt, 994, std::nullopt},
      {C::Modern, 2072, std::nullopt, 994, std::nullopt},
      {C::Classic, std::nullopt, 67, std::nullopt, std::nullopt},
      {C::Classic, 102, 1593, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EraId::of_dats(c.containers, c.portal, c.cell, c.local), c.era)
        << to_form(c.containers) << " " << to_form(c.portal) << " " << to_form(c.cell);
  }
}

TEST(ExpectedDats, Admits) {
  const ExpectedDats launch = ExpectedDats::classic_launch();
  EXPECT_TRUE(launch.admits(ContainerEra::Classic, 102, 67));
  EXPECT_FALSE(launch.admits(ContainerEra::Modern, 102, 67));
  EXPECT_FALSE(launch.admits(ContainerEra::Classic, std::nullopt, 67));
  EXPECT_FALSE(launch.admits(ContainerEra::Classic, 102, std::nullopt));
  EXPECT_FALSE(launch.admits(ContainerEra::Classic, 103, 67));
  EXPECT_FALSE(launch.admits(ContainerEra::Classic, 102, 66));

  const ExpectedDats open{std::nullopt, std::nullopt, ContainerEra::Modern};
  EXPECT_TRUE(open.admits(ContainerEra::Modern, std::nullopt, std::nullopt));
  EXPECT_FALSE(open.admits(ContainerEra::Classic, 1, 1));

  const ExpectedDats ranged{IterationRange{100, 0xFFFFFFFF}, std::nullopt, ContainerEra::Classic};
  EXPECT_TRUE(ranged.admits(ContainerEra::Classic, 0xFFFFFFFF, std::nullopt));
  EXPECT_TRUE(ranged.admits(ContainerEra::Classic, 100, std::nullopt));
  EXPECT_FALSE(ranged.admits(ContainerEra::Classic, 99, 5));
  EXPECT_EQ(to_form(launch),
            "ExpectedDats { portal: Some(IterationRange { low: 102, high: 102 }), cell: "
            "Some(IterationRange { low: 67, high: 67 }), container: Classic }");
}

TEST(EraFeatures, TableHasSeventyTwoDistinctLowerCaseNames) {
  std::set<std::string_view> names(kEraFeatureNames.begin(), kEraFeatureNames.end());
  EXPECT_EQ(names.size(), 72U);
  EXPECT_EQ(kEraFeatureNames[0], "ratings");
  EXPECT_EQ(kEraFeatureNames[23], "swear_xp_cost");
  EXPECT_EQ(kEraFeatureNames[24], "lifestone_protection");
  EXPECT_EQ(kEraFeatureNames[38], "item_enchantment_redirection");
  EXPECT_EQ(kEraFeatureNames[39], "spell_tabs");
  EXPECT_EQ(kEraFeatureNames[51], "allegiance_name");
  EXPECT_EQ(kEraFeatureNames[52], "fellowship_share_loot");
  EXPECT_EQ(kEraFeatureNames[59], "spell_economy");
  EXPECT_EQ(kEraFeatureNames[60], "allegiance_titles_and_lock");
  EXPECT_EQ(kEraFeatureNames[61], "allegiance_house_commands");
  EXPECT_EQ(kEraFeatureNames[62], "heritage_viamontian");
  EXPECT_EQ(kEraFeatureNames[71], "heritage_zurado_spitter");
  for (auto name : kEraFeatureNames) {
    for (char c : name) {
      EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << name;
    }
  }
  const std::pair<std::uint16_t, std::size_t> known[] = {
      {0, 0}, {1, 24}, {2, 39}, {3, 52}, {4, 60}, {5, 62}, {6, 72}, {7, 72}, {8, 72}, {65535, 72}};
  for (const auto& [version, count] : known) {
    EXPECT_EQ(era_features_known(version), count) << version;
  }
}

TEST(EraFeatures, PresetsPackToTheKnownTexts) {
  EXPECT_EQ(EraFeatureBits::of(EraFeatures::preset(EraId::Launch)).text(), "6:0000a0000000000d00");
  EXPECT_EQ(EraFeatureBits::of(EraFeatures::preset(EraId::Infiltration)).text(),
            "6:0000dff7fefff70000");
  EXPECT_EQ(EraFeatureBits::of(EraFeatures::preset(EraId::Eor)).text(), "6:ffff5ffffffffff2ff");
  const std::pair<EraId, std::size_t> counts[] = {
      {EraId::Launch, 5}, {EraId::Infiltration, 36}, {EraId::Eor, 67}};
  for (const auto& [era, count] : counts) {
    std::size_t on = 0;
    for (const auto& [name, value] : EraFeatures::preset(era).iter()) {
      on += value ? 1 : 0;
    }
    EXPECT_EQ(on, count) << to_form(era);
  }
  const EraFeatures launch = EraFeatures::preset(EraId::Launch);
  EXPECT_TRUE(launch.spell_research);
  EXPECT_TRUE(launch.swear_xp_cost);
  EXPECT_TRUE(launch.creation_skill_bonus_as_experience);
  EXPECT_TRUE(launch.spell_charge);
  EXPECT_TRUE(launch.spell_economy);
  EXPECT_FALSE(launch.housing);
}

TEST(EraFeatures, PresetsRoundTripThroughThePackedText) {
  for (auto era : {EraId::Launch, EraId::Infiltration, EraId::Eor}) {
    const EraFeatures preset = EraFeatures::preset(era);
    const auto parsed = EraFeatureBits::parse(EraFeatureBits::of(preset).text());
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_EQ(parsed->table_version, 6);
    EXPECT_EQ(parsed->bits.size(), 9U);
    EXPECT_EQ(parsed->overrides().apply(EraFeatures{}), preset);
    EXPECT_EQ(parsed->overrides(), EraFeatureOverrides::all_of(preset));
  }
}

TEST(EraFeatures, GetAndSetMatchNamesExactly) {
  EraFeatures features = EraFeatures::preset(EraId::Eor);
  EXPECT_EQ(features.get("housing"), true);
  EXPECT_EQ(features.get("spell_charge"), false);
  EXPECT_EQ(features.get("Housing"), std::nullopt);
  EXPECT_EQ(features.get(" housing"), std::nullopt);
  EXPECT_EQ(features.get(""), std::nullopt);
  const EraFeatures before = features;
  EXPECT_FALSE(features.set("Housing", false));
  EXPECT_EQ(features, before);
  EXPECT_TRUE(features.set("housing", false));
  EXPECT_FALSE(features.housing);
  EXPECT_TRUE(features.set("heritage_zurado_spitter", false));
  EXPECT_FALSE(features.at(71));
}

TEST(EraFeatures, IterListsEveryFeatureInIndexOrder) {
  const auto pairs = EraFeatures::preset(EraId::Launch).iter();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(pairs[i].first, kEraFeatureNames[i]);
  }
  EXPECT_EQ(pairs[21], (std::pair<std::string_view, bool>{"spell_research", true}));
  EXPECT_EQ(pairs[22], (std::pair<std::string_view, bool>{"chess", false}));
}

TEST(EraFeatures, Heritages) {
  EXPECT_EQ(EraFeatures::preset(EraId::Eor).heritages(), std::nullopt);
  EXPECT_EQ(EraFeatures::preset(EraId::Launch).heritages(), (std::vector<std::uint32_t>{1, 2, 3}));
  EraFeatures two;
  two.heritage_undead = true;
  two.heritage_lugian = true;
  EXPECT_EQ(two.heritages(), (std::vector<std::uint32_t>{1, 2, 3, 8, 11}));
  EraFeatures nine = EraFeatures::preset(EraId::Eor);
  nine.heritage_viamontian = false;
  EXPECT_EQ(nine.heritages(), (std::vector<std::uint32_t>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST(EraFeatures, DiagnosticFormListsAllFieldsInOrder) {
  const std::string form = to_form(EraFeatures::preset(EraId::Launch));
  EXPECT_TRUE(form.starts_with("EraFeatures { ratings: false, consolidated_weapon_skills: false, "))
      << form;
  EXPECT_TRUE(form.ends_with("heritage_zurado: false, heritage_zurado_spitter: false }")) << form;
  EXPECT_NE(form.find(", spell_research: true, chess: false, swear_xp_cost: true, "),
            std::string::npos);
}

TEST(EraFeatureBits, ParseAcceptsCaseAndWhiteSpace) {
  const auto lower = EraFeatureBits::parse("6:ffff5ffffffffff2ff");
  const auto upper = EraFeatureBits::parse(" \t6 : FFFF5FFFFFFFFFF2FF \n");
  ASSERT_TRUE(lower);
  ASSERT_TRUE(upper);
  EXPECT_EQ(*lower, *upper);
  EXPECT_EQ(lower->bits,
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0x5F, 0xFF, 0xFF, 0xFF, 0xFF, 0xF2, 0xFF}));
  const auto empty = EraFeatureBits::parse("3:");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->table_version, 3);
  EXPECT_TRUE(empty->bits.empty());
  EXPECT_EQ(EraFeatureBits::parse("65535:00")->table_version, 65535);
  EXPECT_EQ(EraFeatureBits::parse("007:00")->table_version, 7);
  EXPECT_EQ(EraFeatureBits::parse(std::string("1:") + std::string(510, 'a'))->bits.size(), 255U);
}

TEST(EraFeatureBits, ParseFailuresInCheckOrder) {
  struct Case {
    std::string_view text;
    Kind kind;
    std::string_view message;
  };
  const Case cases[] = {
      {"600", Kind::NotPacked, "\"600\" is not <table version>:<hex>"},
      {"", Kind::NotPacked, "\"\" is not <table version>:<hex>"},
      {"0:00", Kind::BadTableVersion,
       "\"0:00\": the table version is not a number from 1 to 65535"},
      {"70000:00", Kind::BadTableVersion,
       "\"70000:00\": the table version is not a number from 1 to 65535"},
      {"65536:00", Kind::BadTableVersion,
       "\"65536:00\": the table version is not a number from 1 to 65535"},
      {"99999999999999999999999:00", Kind::BadTableVersion,
       "\"99999999999999999999999:00\": the table version is not a number from 1 to 65535"},
      {":00", Kind::BadTableVersion, "\":00\": the table version is not a number from 1 to 65535"},
      {"+6:00", Kind::BadTableVersion,
       "\"+6:00\": the table version is not a number from 1 to 65535"},
      {"6 6:00", Kind::BadTableVersion,
       "\"6 6:00\": the table version is not a number from 1 to 65535"},
      {"\xD9\xA6:00", Kind::BadTableVersion,  // an Arabic-Indic digit six
       "\"\xD9\xA6:00\": the table version is not a number from 1 to 65535"},
      {"6:0", Kind::BitsNotWholeBytes, "\"6:0\": the bits are not whole hex bytes"},
      {"6:zz", Kind::BitsNotHex, "\"6:zz\": the bits are not hex"},
      {"6:0g", Kind::BitsNotHex, "\"6:0g\": the bits are not hex"},
      {"6:00:00", Kind::BitsNotWholeBytes, "\"6:00:00\": the bits are not whole hex bytes"},
      {"6:0 0", Kind::BitsNotWholeBytes, "\"6:0 0\": the bits are not whole hex bytes"},
      {"6:0 00", Kind::BitsNotHex, "\"6:0 00\": the bits are not hex"},
      {"6:\xC3\xA9", Kind::BitsNotHex, "\"6:\xC3\xA9\": the bits are not hex"},
      {"6:\xFF\xFF", Kind::BitsNotHex, "\"6:\xEF\xBF\xBD\xEF\xBF\xBD\": the bits are not hex"},
      {"\t6:0\n", Kind::BitsNotWholeBytes, "\"\\t6:0\\n\": the bits are not whole hex bytes"},
      {"6:\"\\", Kind::BitsNotHex, "\"6:\\\"\\\\\": the bits are not hex"},
      {std::string_view("6:\0\x01", 4), Kind::BitsNotHex, "\"6:\\0\\u{1}\": the bits are not hex"},
  };
  for (const auto& c : cases) {
    const auto parsed = EraFeatureBits::parse(c.text);
    ASSERT_FALSE(parsed) << to_form(c.text);
    EXPECT_EQ(parsed.error().kind, c.kind) << to_form(c.text);
    EXPECT_EQ(parsed.error().message(), c.message);
  }
  const std::string too_long = std::string("1:") + std::string(512, '0');
  const auto parsed = EraFeatureBits::parse(too_long);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().kind, Kind::BitsNotWholeBytes);
}

TEST(EraFeatureBits, OverridesCoverWhatTheVersionKnows) {
  const auto v1 = EraFeatureBits::parse("1:ffffffff")->overrides();
  for (std::size_t i = 0; i < 72; ++i) {
    EXPECT_EQ(v1.values[i], i < 24 ? std::optional<bool>(true) : std::nullopt) << i;
  }
  const auto short_bits = EraFeatureBits::parse("6:ff")->overrides();
  for (std::size_t i = 0; i < 72; ++i) {
    EXPECT_EQ(short_bits.values[i], i < 8 ? std::optional<bool>(true) : std::nullopt) << i;
  }
  EXPECT_TRUE((EraFeatureBits{0, {0xFF, 0xFF}}.overrides().is_empty()));
  // Version 2 knows 39 features: bit 7 of byte 4 (feature 39) is ignored.
  const auto v2 = EraFeatureBits{2, {0, 0, 0, 0, 0xC0, 0xFF}}.overrides();
  EXPECT_EQ(v2.values[38], true);
  EXPECT_EQ(v2.values[39], std::nullopt);
  EXPECT_EQ(v2.values[37], false);
  // From version 7 up all 72, and bytes past the ninth are ignored.
  const auto v9 = EraFeatureBits{9, std::vector<std::uint8_t>(12, 0x80)}.overrides();
  EXPECT_EQ(v9.values[71], true);
  EXPECT_EQ(v9.values[70], false);
  EXPECT_EQ(to_form(EraFeatureBits{6, {1, 255}}),
            "EraFeatureBits { table_version: 6, bits: [1, 255] }");
}

TEST(EraFeatureOverrides, ParseForgivesCaseBlanksAndEmptyItems) {
  const auto parsed = EraFeatureOverrides::parse(" Housing = OFF ,, chess=1,");
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_TRUE(parsed->unrecognised.empty());
  EXPECT_EQ(parsed->overrides.text(), "housing=false,chess=true");

  const auto values = EraFeatureOverrides::parse("ratings=TRUE,luminance=On,trade=0,titles=FaLsE");
  ASSERT_TRUE(values);
  EXPECT_EQ(values->overrides.text(), "ratings=true,luminance=true,titles=false,trade=false");

  const auto later_wins = EraFeatureOverrides::parse("chess=true,chess=off");
  ASSERT_TRUE(later_wins);
  EXPECT_EQ(later_wins->overrides.values[22], false);

  const auto empty = EraFeatureOverrides::parse("");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->overrides.is_empty());
  EXPECT_TRUE(EraFeatureOverrides::parse(" , ,\t")->overrides.is_empty());
}

TEST(EraFeatureOverrides, UnrecognisedNamesAreKeptFoldedInOrder) {
  const auto foo = EraFeatureOverrides::parse("foo=true");
  ASSERT_TRUE(foo);
  EXPECT_TRUE(foo->overrides.is_empty());
  EXPECT_EQ(foo->unrecognised, (std::vector<std::string>{"foo"}));

  const auto blank = EraFeatureOverrides::parse("=on");
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->unrecognised, (std::vector<std::string>{""}));

  const auto several =
      EraFeatureOverrides::parse("Bar=1, FOO=0, bar=1, housing=1, \xC3\x89t\xC3\xA9=on");
  ASSERT_TRUE(several);
  EXPECT_EQ(several->unrecognised,
            (std::vector<std::string>{"bar", "foo", "bar", "\xC3\x89t\xC3\xA9"}));
  EXPECT_EQ(several->overrides.text(), "housing=true");
}

TEST(EraFeatureOverrides, ParseFailures) {
  struct Case {
    std::string_view text;
    Kind kind;
    std::string_view message;
  };
  const Case cases[] = {
      {"housing", Kind::NotNameValue, "\"housing\" is not name=true or name=false"},
      {"chess=1, housing ", Kind::NotNameValue, "\"housing\" is not name=true or name=false"},
      {"housing=yes", Kind::ValueNotBool, "\"housing=yes\": the value is not true or false"},
      {"housing=", Kind::ValueNotBool, "\"housing=\": the value is not true or false"},
      {"nosuch=maybe", Kind::ValueNotBool, "\"nosuch=maybe\": the value is not true or false"},
      {"a=b=true", Kind::ValueNotBool, "\"a=b=true\": the value is not true or false"},
      {"housing=tru\xC3\xA9", Kind::ValueNotBool,
       "\"housing=tru\xC3\xA9\": the value is not true or false"},
      {"housing=\xFF", Kind::ValueNotBool,
       "\"housing=\xEF\xBF\xBD\": the value is not true or false"},
      {"housing=TRUE\x01", Kind::ValueNotBool,
       "\"housing=TRUE\\u{1}\": the value is not true or false"},
      {"ch\"ess", Kind::NotNameValue, "\"ch\\\"ess\" is not name=true or name=false"},
  };
  for (const auto& c : cases) {
    const auto parsed = EraFeatureOverrides::parse(c.text);
    ASSERT_FALSE(parsed) << to_form(c.text);
    EXPECT_EQ(parsed.error().kind, c.kind) << to_form(c.text);
    EXPECT_EQ(parsed.error().message(), c.message);
  }
  EXPECT_EQ(to_form(EraFeatureOverrides::parse("housing").error()),
            "EraTextError(\"\\\"housing\\\" is not name=true or name=false\")");
}

TEST(EraFeatureOverrides, TextRoundTripsAndDiagnosticForm) {
  EraFeatureOverrides overrides;
  EXPECT_EQ(overrides.text(), "");
  overrides.values[0] = true;
  overrides.values[71] = false;
  overrides.values[17] = false;
  EXPECT_EQ(overrides.text(), "ratings=true,housing=false,heritage_zurado_spitter=false");
  const auto back = EraFeatureOverrides::parse(overrides.text());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->overrides, overrides);
  EXPECT_TRUE(back->unrecognised.empty());
  EXPECT_EQ(overrides.iter(), (std::vector<std::pair<std::string_view, bool>>{
                                  {"ratings", true},
                                  {"housing", false},
                                  {"heritage_zurado_spitter", false},
                              }));
  const std::string form = to_form(overrides);
  EXPECT_TRUE(form.starts_with("EraFeatureOverrides { values: [Some(true), None, None, ")) << form;
  EXPECT_TRUE(form.ends_with(", None, Some(false)] }")) << form;
  EXPECT_FALSE(overrides.is_empty());
}

TEST(EraFeatureOverrides, ApplyKeepsHousingWithApartments) {
  const auto apply = [](std::string_view text, EraId era) {
    return EraFeatureOverrides::parse(text)->overrides.apply(EraFeatures::preset(era));
  };
  const EraFeatures eor_off = apply("housing=false", EraId::Eor);
  EXPECT_FALSE(eor_off.housing);
  EXPECT_FALSE(eor_off.apartments);
  const EraFeatures both = apply("housing=false,apartments=true", EraId::Eor);
  EXPECT_TRUE(both.housing);
  EXPECT_TRUE(both.apartments);
  const EraFeatures launch = apply("apartments=true", EraId::Launch);
  EXPECT_TRUE(launch.housing);
  EXPECT_TRUE(launch.apartments);
  const EraFeatures apartments_off = apply("apartments=false", EraId::Eor);
  EXPECT_TRUE(apartments_off.housing);
  EXPECT_FALSE(apartments_off.apartments);
  // A base with apartments but no housing is repaired even without overrides.
  EraFeatures odd;
  odd.apartments = true;
  EXPECT_TRUE(EraFeatureOverrides{}.apply(odd).housing);
  // Everything else passes through.
  EXPECT_EQ(apply("", EraId::Infiltration), EraFeatures::preset(EraId::Infiltration));
  EXPECT_EQ(apply("chess=false,spell_charge=true", EraId::Eor).spell_charge, true);
}

TEST(EraFeatureOverrides, AllOfThenApplyGivesTheSetBack) {
  for (auto era : {EraId::Launch, EraId::Infiltration, EraId::Eor}) {
    const EraFeatures preset = EraFeatures::preset(era);
    for (auto base_era : {EraId::Launch, EraId::Eor}) {
      EXPECT_EQ(EraFeatureOverrides::all_of(preset).apply(EraFeatures::preset(base_era)), preset);
    }
  }
}

// Texts in roughly the right shape with odd bytes mixed in: whatever a parse accepts must
// write back to a text that parses to the same value, and nothing may crash or read out of
// bounds on the way.
class TextSweep {
 public:
  std::uint32_t next() {
    state_ = state_ * 1664525U + 1013904223U;
    return state_ >> 8;
  }
  template <std::size_t N>
  std::string_view pick(const std::string_view (&pieces)[N]) {
    return pieces[next() % N];
  }
  // Now and then one odd piece: white space of all kinds, broken UTF-8, controls, quotes.
  std::string noise() {
    static constexpr std::string_view kOdd[] = {
        " ",    "\t",   "\xC2\xA0", "\xE3\x80\x80",
        "\xFF", "\x80", "\xC2",     "\xF0\x9F\x98",
        "\"",   "\\",   "\n",       ":",
        "=",    ",",    "x",        std::string_view("\0", 1),
    };
    return next() % 4 == 0 ? std::string(pick(kOdd)) : std::string();
  }

 private:
  std::uint32_t state_ = 12345;
};

TEST(EraTexts, ShapedTextsWithNoiseParseToValuesThatRoundTrip) {
  static constexpr std::string_view kVersions[] = {"6",     "1",     "3",  "7", "0",
                                                   "65535", "70000", "06", ""};
  static constexpr std::string_view kHex[] = {"ff", "00", "A0", "5f", "f2", "0d", "zz", "7"};
  static constexpr std::string_view kNames[] = {"housing", "Chess",           " apartments ", "FOO",
                                                "",        "heritage_undead", "spell_charge"};
  static constexpr std::string_view kValues[] = {"on", "OFF", "1", "0", "True", "false", "yes", ""};
  TextSweep sweep;
  int bits_accepted = 0;
  int overrides_accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string packed = sweep.noise() + std::string(sweep.pick(kVersions)) + sweep.noise() + ":";
    for (std::uint32_t i = sweep.next() % 10; i > 0; --i) {
      packed += sweep.pick(kHex);
      packed += sweep.next() % 8 == 0 ? sweep.noise() : "";
    }
    std::string items;
    for (std::uint32_t i = sweep.next() % 5; i > 0; --i) {
      items += std::string(sweep.pick(kNames)) + sweep.noise() + "=" +
               std::string(sweep.pick(kValues)) + sweep.noise() + ",";
    }
    for (const std::string& text : {packed, items}) {
      (void)EraId::parse(text);
      if (const auto bits = EraFeatureBits::parse(text)) {
        const auto again = EraFeatureBits::parse(bits->text());
        ASSERT_TRUE(again) << to_form(text);
        EXPECT_EQ(*again, *bits) << to_form(text);
        EXPECT_GE(bits->table_version, 1);
        EXPECT_LE(bits->bits.size(), 255U);
        bits_accepted += 1;
      } else {
        EXPECT_TRUE(bits.error().message().starts_with(to_form(text))) << to_form(text);
      }
      if (const auto parsed = EraFeatureOverrides::parse(text)) {
        const auto again = EraFeatureOverrides::parse(parsed->overrides.text());
        ASSERT_TRUE(again) << to_form(text);
        EXPECT_EQ(again->overrides, parsed->overrides) << to_form(text);
        EXPECT_TRUE(again->unrecognised.empty());
        overrides_accepted += parsed->overrides.is_empty() ? 0 : 1;
      }
    }
  }
  // The sweep must reach the accepting paths, not only the failures.
  EXPECT_GT(bits_accepted, 1000);
  EXPECT_GT(overrides_accepted, 1000);
}

}  // namespace
}  // namespace ostrel::primitives
