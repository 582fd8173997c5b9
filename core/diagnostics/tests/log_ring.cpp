#include <ostrel/diagnostics/log_ring.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::diagnostics {
namespace {

using Lines = std::vector<std::string>;

TEST(LogRing, TrailingLineEndsAreDroppedAndNothingElse) {
  struct Case {
    std::string pushed;
    std::string kept;
  };
  const Case kCases[] = {
      {"plain", "plain"},
      {"ends\n", "ends"},
      {"ends\r\n", "ends"},
      {"many\n\r\n\r\r", "many"},
      {"\n\n\n", ""},
      {"\ninside\rkept\n", "\ninside\rkept"},
      {" spaces stay ", " spaces stay "},
  };
  for (const Case& c : kCases) {
    LogRing ring(10, 100);
    ring.push(c.pushed);
    EXPECT_EQ(ring.lines(), Lines{c.kept}) << c.pushed;
  }
}

TEST(LogRing, TheLineCountNeverPassesItsLimit) {
  LogRing ring(3, 1000);
  Lines expected;
  for (int i = 0; i < 7; ++i) {
    ring.push(std::to_string(i));
    expected.push_back(std::to_string(i));
    if (expected.size() > 3) {
      expected.erase(expected.begin());
    }
    EXPECT_EQ(ring.lines(), expected) << "after " << i;
  }
  // An empty line counts like any other.
  ring.push("\n");
  EXPECT_EQ(ring.lines(), (Lines{"5", "6", ""}));
}

TEST(LogRing, OldLinesLeaveUntilTheTotalFitsItsLimit) {
  LogRing ring(100, 10);
  ring.push("aaaa");
  ring.push("bbbb");
  EXPECT_EQ(ring.lines(), (Lines{"aaaa", "bbbb"}));
  ring.push("cc");  // exactly 10 bytes
  EXPECT_EQ(ring.lines(), (Lines{"aaaa", "bbbb", "cc"}));
  ring.push("d");  // 11: the oldest leaves
  EXPECT_EQ(ring.lines(), (Lines{"bbbb", "cc", "d"}));
  ring.push("eeeeeeeeee");  // a line of the whole limit leaves only itself
  EXPECT_EQ(ring.lines(), (Lines{"eeeeeeeeee"}));
}

TEST(LogRing, ALongLineIsCutOnACharacterBoundary) {
  // "é" is two bytes, "€" three: a cut inside either backs off to before it.
  struct Case {
    std::string pushed;
    std::string kept;
  };
  const Case kCases[] = {
      {"abcdefgh", "abcdef"},
      {"abcde\xC3\xA9xyz", "abcde"},
      {"abcd\xC3\xA9xyz", "abcd\xC3\xA9"},
      {"abcd\xE2\x82\xAC", "abcd"},
      {"abc\xE2\x82\xAC", "abc\xE2\x82\xAC"},
      {"abcdef\n", "abcdef"},
  };
  for (const Case& c : kCases) {
    LogRing ring(10, 6);
    ring.push("old");
    ring.push(c.pushed);
    const Lines lines = ring.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.kept) << c.pushed;
  }
}

TEST(LogRing, TheRecentRingHoldsTwoThousandLinesAndHalfAMebibyte) {
  // A ring of its own with the recent ring's limits, so that this test leaves RECENT alone.
  LogRing ring(RECENT.max_lines(), RECENT.max_bytes());
  EXPECT_EQ(ring.max_lines(), 2000U);
  EXPECT_EQ(ring.max_bytes(), 524288U);
  for (int i = 0; i < 2001; ++i) {
    ring.push("line " + std::to_string(i));
  }
  Lines lines = ring.lines();
  ASSERT_EQ(lines.size(), 2000U);
  EXPECT_EQ(lines.front(), "line 1");
  EXPECT_EQ(lines.back(), "line 2000");

  // 524,287 ASCII bytes and then a two-byte character across the limit.
  std::string huge(524287, 'x');
  huge += "\xC3\xA9";
  huge += std::string(600000 - huge.size(), 'y');
  ring.push(huge);
  lines = ring.lines();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0], std::string(524287, 'x'));
}

}  // namespace
}  // namespace ostrel::diagnostics
