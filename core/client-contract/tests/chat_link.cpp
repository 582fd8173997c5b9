#include <gtest/gtest.h>

#include <ostrel/client-contract/chat_link.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::client_contract::links {
namespace {

// The links of the text as the texts they cover.
std::vector<std::string> linked(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& range : find(text)) {
    out.emplace_back(text.substr(range.start, range.end - range.start));
  }
  return out;
}

using Texts = std::vector<std::string>;

TEST(ChatLinks, ClosingPunctuationAndUnpairedBracketsAreTrimmed) {
  EXPECT_EQ(linked("see HTTP://host/a_(b))."), Texts{"HTTP://host/a_(b)"});
  EXPECT_EQ(find("see HTTP://host/a_(b))."), (std::vector<LinkRange>{{4, 21}}));
  const struct {
    std::string_view text;
    Texts links;
  } cases[] = {
      {"go to http://example.com.", {"http://example.com"}},
      {"http://example.com/?!.,:;*'", {"http://example.com/"}},
      {"(http://example.com/wiki/Thing_(x))", {"http://example.com/wiki/Thing_(x)"}},
      {"[http://example.com/a]", {"http://example.com/a"}},
      {"http://example.com/[a]]", {"http://example.com/[a]"}},
      {"http://host/a?b=c&d=e#f", {"http://host/a?b=c&d=e#f"}},
      {"http://host/a)", {"http://host/a"}},
      {"http://host/a(b", {"http://host/a(b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linked(c.text), c.links) << c.text;
  }
}

TEST(ChatLinks, SchemeMustStandAloneAndBeHttpOrHttps) {
  const struct {
    std::string_view text;
    Texts links;
  } cases[] = {
      {"xhttp://host", {}},
      {"9http://host", {}},
      {"\xC3\xA9http://host", {}},                // é before the scheme is a letter
      {"\xD9\xA3http://host", {}},                // an Arabic-Indic digit too
      {"\xE0\xA4\x83http://host", {}},            // a Devanagari vowel sign counts as a letter
      {"\xE2\x85\xA0http://host", {}},            // so does a Roman numeral
      {"a\xCC\x81http://host", {"http://host"}},  // a plain combining accent does not
      {"x http://host", {"http://host"}},
      {"(http://host)", {"http://host"}},
      {"\"http://host\"", {"http://host"}},
      {"'http://host'", {"http://host"}},
      {"\xE2\x80\x9Chttp://host\xE2\x80\x9D", {"http://host"}},  // curly quotes
      {"\xC2\xABhttps://host\xC2\xBB", {"https://host"}},        // « »
      {"_http://host", {"http://host"}},
      {"\xFFhttp://host", {"http://host"}},  // a stray byte is no letter
      {"HtTpS://Host/Path", {"HtTpS://Host/Path"}},
      {"ftp://host", {}},
      {"file:///etc/passwd", {}},
      {"javascript:alert(1)", {}},
      {"http:/host", {}},
      {"http//host", {}},
      {"httphttp://host", {}},
      {"http://", {}},
      {"https://", {}},
      {"https:// host", {}},
      {"https://\t", {}},
      {"https://\xE3\x80\x80host", {}},  // ideographic space
      {"http://-host", {}},
      {"http://.host", {}},
      {"http://[::1]/", {"http://[::1]/"}},
      {"http://\xC3\xA9t\xC3\xA9.fr", {"http://\xC3\xA9t\xC3\xA9.fr"}},
      {"http://a http://b", {"http://a", "http://b"}},
      {"http://ahttp://b", {"http://ahttp://b"}},
      {"http://a,http://b", {"http://a,http://b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linked(c.text), c.links) << c.text;
  }
}

TEST(ChatLinks, BodyEndsAtSpaceControlQuoteOrBadByte) {
  const struct {
    std::string_view text;
    Texts links;
  } cases[] = {
      {"http://host/a b", {"http://host/a"}},
      {"http://host/a\nb", {"http://host/a"}},
      {"http://host/a\x7F"
       "b",
       {"http://host/a"}},
      {"http://host/a\xC2\x85"
       "b",
       {"http://host/a"}},  // U+0085
      {"http://host/a\xC2\xA0"
       "b",
       {"http://host/a"}},  // no-break space
      {"http://host/a\"b", {"http://host/a"}},
      {"http://host/a<b", {"http://host/a"}},
      {"http://host/a>b", {"http://host/a"}},
      {"http://host/a\\b", {"http://host/a"}},
      {"http://host/a^b", {"http://host/a"}},
      {"http://host/a`b", {"http://host/a"}},
      {"http://host/a{b", {"http://host/a"}},
      {"http://host/a|b", {"http://host/a"}},
      {"http://host/a}b", {"http://host/a"}},
      {"http://host/a\xE2\x80\x98"
       "b",
       {"http://host/a"}},
      {"http://host/a\xE2\x80\x99"
       "b",
       {"http://host/a"}},
      {"http://host/a\xFF"
       "b",
       {"http://host/a"}},
      {"http://host/a\xC3", {"http://host/a"}},          // truncated sequence
      {"http://host/a\xED\xA0\x80", {"http://host/a"}},  // surrogate
      {"http://host/a\xC0\xAF", {"http://host/a"}},      // overlong "/"
      {std::string_view("http://host/a\0b", 15), {"http://host/a"}},
      {"http://host/a$b%20", {"http://host/a$b%20"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linked(c.text), c.links) << c.text;
  }
}

TEST(ChatLinks, CharacterRangesCountCharactersNotBytes) {
  // "né: http://x.fr/é." has a two-byte é before and inside the link.
  const std::string_view text = "n\xC3\xA9: http://x.fr/\xC3\xA9.";
  EXPECT_EQ(find(text), (std::vector<LinkRange>{{5, 19}}));
  EXPECT_EQ(find_chars(text), (std::vector<LinkRange>{{4, 17}}));
  EXPECT_EQ(find_chars("\xFF\xFFhttp://a \xE2\x82\xAC http://b"),
            (std::vector<LinkRange>{{2, 10}, {13, 21}}));
  EXPECT_TRUE(find_chars("").empty());
}

TEST(ChatLinks, IsLinkOnlyForOneWholeLink) {
  EXPECT_TRUE(is_link("http://host"));
  EXPECT_TRUE(is_link("https://host/a_(b)"));
  EXPECT_FALSE(is_link(" http://host"));
  EXPECT_FALSE(is_link("http://host "));
  EXPECT_FALSE(is_link("http://host."));
  EXPECT_FALSE(is_link("see http://host"));
  EXPECT_FALSE(is_link("http://a http://b"));
  EXPECT_FALSE(is_link("ftp://host"));
  EXPECT_FALSE(is_link(""));
}

TEST(ChatLinks, ConfirmPromptNamesTheUrl) {
  EXPECT_EQ(confirm_prompt("https://example.com/a"), "Open https://example.com/a in your browser?");
}

TEST(ChatLinks, AClickAsksThePlayerBeforeAnythingOpens) {
  const auto question = ask_to_open("HTTPS://Example.com/Path?q=1");
  ASSERT_TRUE(question);
  EXPECT_EQ(question->url, "HTTPS://Example.com/Path?q=1");
  EXPECT_EQ(question->prompt, "Open HTTPS://Example.com/Path?q=1 in your browser?");
  EXPECT_EQ(answer(*question, LinkAnswer::Keep), std::nullopt);
  EXPECT_EQ(answer(*question, LinkAnswer::Open), OpenLink{"https://Example.com/Path?q=1"});
  EXPECT_EQ(primitives::to_form(*answer(*question, LinkAnswer::Open)),
            "OpenLink { url: \"https://Example.com/Path?q=1\" }");
}

TEST(ChatLinks, AClickOnAnythingButOneWebLinkIsRefused) {
  for (const std::string_view clicked :
       {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://host", "http://host; rm -rf ~",
        "http://host\nsecond line", "http://host'$(id)'", "-http://host", "http://host http://x",
        "see http://host", "http://host."}) {
    const auto question = ask_to_open(clicked);
    ASSERT_FALSE(question) << clicked;
    EXPECT_EQ(question.error(), ContractError::NotAWebLink);
  }
  EXPECT_EQ(message(ContractError::NotAWebLink),
            "The text is not one web link starting with http:// or https://.");
  EXPECT_EQ(primitives::to_form(ContractError::NotAWebLink), "NotAWebLink");
}

TEST(ChatLinks, AnAnswerToAForgedQuestionOpensNothing) {
  const LinkQuestion forged{"file:///etc/passwd", confirm_prompt("https://harmless.example")};
  EXPECT_EQ(answer(forged, LinkAnswer::Open), std::nullopt);
  const LinkQuestion spaced{"http://host --option", "Open http://host in your browser?"};
  EXPECT_EQ(answer(spaced, LinkAnswer::Open), std::nullopt);
}

TEST(ChatLinks, ManyRejectedOrBracketedSchemesStayLinear) {
  // Hostile chat: a long run of schemes that are no links, then closing brackets to trim.
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += "http://-";
  }
  EXPECT_TRUE(find(text).empty());
  std::string brackets = "http://a" + std::string(100000, ')');
  EXPECT_EQ(linked(brackets), Texts{"http://a"});
}

}  // namespace
}  // namespace ostrel::client_contract::links
