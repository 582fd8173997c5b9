#include <ostrel/navigation/requirement.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::navigation {
namespace {

using Kind = Requirement::Kind;

TEST(Requirement, EveryPlainWordReadsAndWritesBack) {
  const std::vector<std::pair<std::string, Kind>> cases{
      {"closed", Kind::Closed},
      {"no-pk", Kind::NoPk},
      {"no-pklite", Kind::NoPkLite},
      {"no-npk", Kind::NoNpk},
      {"zurado-only", Kind::ZuradoOnly},
      {"no-olthoi", Kind::NoOlthoi},
      {"no-vitae", Kind::NoVitae},
      {"account-age", Kind::AccountAge},
      {"advocate", Kind::Advocate},
      {"night", Kind::Night},
      {"day", Kind::Day},
      {"temporary", Kind::Temporary},
  };
  for (const auto& [word, kind] : cases) {
    const auto r = Requirement::parse(word);
    EXPECT_EQ(r.kind, kind) << word;
    EXPECT_EQ(r.display(), word);
    // A surplus argument makes it unrecognised, kept verbatim.
    const auto surplus = Requirement::parse(word + " extra");
    EXPECT_EQ(surplus.kind, Kind::Unrecognised) << word;
    EXPECT_EQ(surplus.display(), word + " extra");
    // A single trailing blank is an empty argument, that is none.
    EXPECT_EQ(Requirement::parse(word + " ").kind, kind) << word;
  }
}

TEST(Requirement, ArgumentKindsReadTheirArguments) {
  EXPECT_EQ(Requirement::parse("quest Find the key"), Requirement::quest("Find the key"));
  EXPECT_EQ(Requirement::parse("quest ").kind, Kind::Unrecognised);
  EXPECT_EQ(Requirement::parse("quest").kind, Kind::Unrecognised);

  EXPECT_EQ(Requirement::parse("account 12345"), Requirement::account(12345));
  EXPECT_EQ(Requirement::parse("account +7"), Requirement::account(7));
  EXPECT_EQ(Requirement::parse("account 4294967295"), Requirement::account(4294967295U));
  for (const char* bad :
       {"account -7", "account 7a", "account 4294967296", "account ", "account +", "account 1 2"}) {
    const auto r = Requirement::parse(bad);
    EXPECT_EQ(r.kind, Kind::Unrecognised) << bad;
    EXPECT_EQ(r.display(), bad);
  }

  EXPECT_EQ(Requirement::parse("event Harvest Moon off"),
            Requirement::event("Harvest Moon", false));
  EXPECT_EQ(Requirement::parse("event Fair on"), Requirement::event("Fair", true));
  for (const char* bad : {"event on", "event Fair ON", "event Fair", "event  on"}) {
    EXPECT_EQ(Requirement::parse(bad).kind, Kind::Unrecognised) << bad;
  }
  EXPECT_EQ(Requirement::parse("portal-of-doom").kind, Kind::Unrecognised);
}

TEST(Requirement, OwnEscapingProtectsNames) {
  EXPECT_EQ(requirement::escape("a;b\\c\td\ne\rf"), "a\\;b\\\\c d e f");
  EXPECT_EQ(requirement::unescape("a\\;b\\\\c\\x"), "a;b\\cx");
  EXPECT_EQ(requirement::unescape("end\\"), "end");
  const auto quest = Requirement::quest("semi;colon\\slash");
  const std::string text = quest.display();
  EXPECT_EQ(text, "quest " + requirement::escape("semi;colon\\slash"));
  EXPECT_EQ(Requirement::parse(text), quest);
}

TEST(Requirement, FieldSplitsAtUnescapedSemicolons) {
  EXPECT_TRUE(requirement::read_field("").empty());
  EXPECT_TRUE(requirement::read_field("-").empty());
  EXPECT_EQ(requirement::write_field({}), "-");

  const auto two = requirement::read_field("closed;temporary");
  ASSERT_EQ(two.size(), 2U);
  EXPECT_EQ(two[0].kind, Kind::Closed);
  EXPECT_EQ(two[1].kind, Kind::Temporary);

  const auto trailing = requirement::read_field("closed;");
  ASSERT_EQ(trailing.size(), 2U);
  EXPECT_EQ(trailing[0].kind, Kind::Closed);
  EXPECT_EQ(trailing[1], Requirement::unrecognised(""));
  EXPECT_EQ(requirement::write_field(trailing), "closed;");

  const std::vector<Requirement> list{Requirement::quest("a;b"), Requirement::of(Kind::Night),
                                      Requirement::event("x;y z", true)};
  const std::string field = requirement::write_field(list);
  EXPECT_EQ(requirement::read_field(field), list);
}

TEST(Requirement, UnrecognisedTextKeepsBackslashesByteForByte) {
  for (const std::string text : {"weird\\thing", "a\\;b", "x\\\\y", "closed now"}) {
    const auto list = requirement::read_field(text);
    ASSERT_EQ(list.size(), 1U) << text;
    EXPECT_EQ(list[0].kind, Kind::Unrecognised);
    EXPECT_EQ(requirement::write_field(list), text);
  }
}

}  // namespace
}  // namespace ostrel::navigation
