#include <ostrel/launch/join.hpp>

#include <gtest/gtest.h>

namespace ostrel::launch::join {
namespace {

constexpr std::string_view kNotALink = "That is not a link to a world.";
constexpr std::string_view kOtherGame = "That link is for another game.";
const std::string kNoHost = "The link's world: Enter the world's host name or address.";
const std::string kBadHost =
    "The link's world: The host cannot contain spaces, a colon or a slash.";
const std::string kBadPort = "The link's world: The port must be a number from 1 to 65535.";

std::string refusal(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_FALSE(parsed) << text;
  return parsed ? std::string() : parsed.error().message();
}

TEST(JoinLink, AcceptedForms) {
  struct Case {
    std::string_view text;
    JoinLink expected;
  };
  const Case cases[] = {
      {"ostrel://join?host=play.test&port=9000&name=Home", {"play.test", "Home", 9000}},
      {"  OSTREL://JOIN/?HOST=play.test&Port=9000  ", {"play.test", "play.test", 9000}},
      {"ostrel:join#host=10.0.0.2&port=+9001", {"10.0.0.2", "10.0.0.2", 9001}},
      {"velmir://join/#host=h.test&port=1&name=A+B", {"h.test", "A B", 1}},
      {"Velmir:Join?host=h.test&port=65535&game=", {"h.test", "h.test", 65535}},
      {"ostrel://join?game=%20VELMIR%20&host=h.test&port=2", {"h.test", "h.test", 2}},
      {"ostrel://join?&&host=%20h.test%20&port=%2033&&", {"h.test", "h.test", 33}},
      {"ostrel://join?host=first.test&host=second.test&port=5&port=6&name=One&name=Two",
       {"first.test", "One", 5}},
      {"ostrel://join?name=%20%20&host=h.test&port=3", {"h.test", "h.test", 3}},
      {"ostrel://join?name=%01%7F%C2%85&host=h.test&port=3", {"h.test", "h.test", 3}},
      {"ostrel://join?name=%20Tab%09bed%20&host=h.test&port=3&other=x", {"h.test", "Tabbed", 3}},
      {"ostrel://join?name=caf%C3%A9&host=h.test&port=3", {"h.test", "caf\u00e9", 3}},
  };
  for (const Case& c : cases) {
    auto parsed = parse(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message();
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(JoinLink, RefusalsInTheirOrder) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", kNotALink},
      {"ostrel://join", kNotALink},
      {"ostrel://join/", kNotALink},
      {"ostrel://joinx?host=h&port=1", kNotALink},
      {"ostrel://join//?host=h&port=1", kNotALink},
      {"ostrel:/join?host=h&port=1", kNotALink},
      {"https://join?host=h&port=1", kNotALink},
      {"other://join?host=h&port=1", kNotALink},
      // Another game is refused before its bad host and port are looked at.
      {"ostrel://join?game=elsewhere&host=a:b&port=0", kOtherGame},
      {"ostrel://join?port=9000", kNoHost},
      {"ostrel://join?host=&port=9000", kNoHost},
      {"ostrel://join?host=a%3Ab&port=9000", kBadHost},
      {"ostrel://join?host=a/b&port=9000", kBadHost},
      {"ostrel://join?host=a+b&port=9000", kBadHost},
      // A bad host is reported before a bad port.
      {"ostrel://join?host=a:b&port=0", kBadHost},
      {"ostrel://join?host=h.test", kBadPort},
      {"ostrel://join?host=h.test&port=0", kBadPort},
      {"ostrel://join?host=h.test&port=65536", kBadPort},
      {"ostrel://join?host=h.test&port=-1", kBadPort},
      {"ostrel://join?host=h.test&port=99999999999", kBadPort},
      {"ostrel://join?host=h.test&port=80x", kBadPort},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(c.text), c.expected) << c.text;
  }
}

TEST(JoinLink, LengthLimitCountsTheTrimmedText) {
  const std::string head = "ostrel://join?host=h.test&port=1&name=";
  const std::string at_limit = head + std::string(kMaxLinkBytes - head.size(), 'n');
  ASSERT_EQ(at_limit.size(), 2048u);
  EXPECT_TRUE(parse("  " + at_limit + "  "));
  EXPECT_EQ(refusal(at_limit + "n"), kNotALink);
}

TEST(JoinLink, NamesKeepTheirFirstEightyCharacters) {
  std::string long_name;
  for (int i = 0; i < 100; ++i) {
    long_name += "\xC3\xA9";  // é, two bytes each
  }
  auto parsed = parse("ostrel://join?host=h.test&port=1&name=" + long_name);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->name, long_name.substr(0, 160));
  // Blanks uncovered by the cut are trimmed again.
  auto spaced = parse("ostrel://join?host=h.test&port=1&name=" + std::string(79, 'a') + "+b");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->name, std::string(79, 'a'));
}

TEST(JoinDecode, PercentPlusAndBadBytes) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {"a+b", "a b"},
      {"%41%62%2b", "Ab+"},
      {"%4", "%4"},
      {"%", "%"},
      {"%zz1", "%zz1"},
      {"100%", "100%"},
      {"%E2%82%AC", "\u20ac"},
      {"%FF", "\ufffd"},
      {"a%C3", "a\ufffd"},
      {"%00", std::string_view("\0", 1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.in), c.out) << c.in;
  }
}

TEST(JoinPairs, SplitAtFirstEqualsAndDropEmptyPieces) {
  const auto list = pairs("a=1&&b&c=x=y&=v&%41=%42&");
  const std::vector<std::pair<std::string, std::string>> expected{
      {"a", "1"}, {"b", ""}, {"c", "x=y"}, {"", "v"}, {"A", "B"}};
  EXPECT_EQ(list, expected);
  EXPECT_TRUE(pairs("").empty());
}

TEST(JoinCleanName, DropsControlCharacters) {
  EXPECT_EQ(clean_name("a\x01"
                       "b\x1F"
                       "c\x7F"
                       "d\xC2\x80"
                       "e\xC2\x9F"
                       "f\xC2\xA0"
                       "g"),
            "abcdef\xC2\xA0g");
  EXPECT_EQ(clean_name(" keep spaces "), " keep spaces ");
}

TEST(JoinFromArgs, FirstArgumentThatMayBeALink) {
  const std::vector<std::string> args{"-x", "ostrel", "--data=/d", "OSTREL:whatever",
                                      "velmir://join?host=h"};
  EXPECT_EQ(from_args(args), "OSTREL:whatever");
  const std::vector<std::string> second{"short", "Velmir:join?host=h&port=1"};
  EXPECT_EQ(from_args(second), "Velmir:join?host=h&port=1");
  const std::vector<std::string> none{"ostrel", "velmir", "https://x", "xostrel:a"};
  EXPECT_EQ(from_args(none), std::nullopt);
  EXPECT_EQ(from_args({}), std::nullopt);
}

TEST(CustomWorld, HostAndPortRules) {
  EXPECT_EQ(custom_host("  Play.Test \t"), "Play.Test");
  EXPECT_EQ(custom_host(" \u3000 ").error().kind, LaunchError::Kind::NoHost);
  EXPECT_EQ(custom_host("a\u00a0b").error().kind, LaunchError::Kind::BadHost);
  EXPECT_EQ(custom_host("[::1]").error().kind, LaunchError::Kind::BadHost);
  EXPECT_EQ(custom_port(" +80 "), 80);
  EXPECT_EQ(custom_port("+").error().kind, LaunchError::Kind::BadPort);
  EXPECT_EQ(custom_port("0065535"), 65535);
  EXPECT_EQ(custom_port("8 0").error().kind, LaunchError::Kind::BadPort);
}

}  // namespace
}  // namespace ostrel::launch::join
