#include <ostrel/rules/taboo.hpp>

#include <gtest/gtest.h>

namespace ostrel::rules {
namespace {

// A host that cannot narrow anything, as when a token has no host form.
class NoNarrowing final : public primitives::HostEncoding {
 public:
  std::string form() const override { return "NoNarrowing"; }
  std::optional<primitives::cp1252::Bytes> narrow(std::u16string_view) const override {
    return std::nullopt;
  }
  std::optional<std::u16string> widen(primitives::cp1252::ByteView) const override {
    return std::nullopt;
  }
  std::uint32_t acp() const override { return 0; }
  primitives::cp1252::Bytes english_ws_field(std::u16string_view) const override { return {}; }
};

assets::TabooTable table_of(std::vector<std::string> words) {
  assets::TabooTable table;
  // An audience other than 1 and a list key outside 1 to 4 are never read.
  table.audiences.push_back({2, {{1, {"*"}}}});
  table.audiences.push_back({1, {{5, {"*"}}, {3, std::move(words)}}});
  return table;
}

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(TabooPattern, StarMatching) {
  struct Case {
    std::string_view pattern;
    std::string_view token;
    bool matches;
  };
  const Case cases[] = {
      {"*ab*", "crabby", true}, {"ab", "cab", false},    {"*aab", "aaab", false},
      {"*aab", "xaab", true},   {"ab", "ab", true},      {"a*", "a", true},
      {"*", "", true},          {"hey*", "hey!!", true}, {"*b", "abc", false},
      {"a*c", "abbc", true},    {"", "", true},          {"", "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(taboo_pattern_matches(bytes(c.pattern), bytes(c.token)), c.matches)
        << c.pattern << " / " << c.token;
  }
}

TEST(Taboo, TokenIsLowerCasedAndMatchedWhole) {
  const primitives::Cp1252 host;
  const assets::TabooTable table = table_of({"*ab*", "hey*"});
  EXPECT_TRUE(censors_chat_token(table, host, "CRABBY"));
  EXPECT_TRUE(censors_chat_token(table, host, "hey!!"));
  EXPECT_FALSE(censors_chat_token(table, host, "cat"));
  EXPECT_FALSE(censors_chat_token(assets::TabooTable{}, host, "crabby"));
  EXPECT_FALSE(censors_chat_token(table, NoNarrowing{}, "crabby"));
}

TEST(Taboo, ContainsTabooWordSplitsAtSpaces) {
  const primitives::Cp1252 host;
  const assets::TabooTable table = table_of({"*ab*"});
  EXPECT_TRUE(contains_taboo_word(table, host, "Sir Crabby"));
  EXPECT_FALSE(contains_taboo_word(table, host, "Sir Lancelot"));
  // Empty pieces between two spaces are tested too; the chat filter skips them.
  const assets::TabooTable empty_word = table_of({""});
  EXPECT_TRUE(contains_taboo_word(empty_word, host, "a  b"));
  EXPECT_FALSE(contains_taboo_word(empty_word, host, "a b"));
  EXPECT_EQ(filter_chat_line(empty_word, host, "a  b"), "a  b");
}

TEST(Taboo, FilterChatLineMasksCoresAndEveryOccurrence) {
  const primitives::Cp1252 host;
  EXPECT_EQ(filter_chat_line(table_of({"hey*"}), host, "oh hey!! there"), "oh ****!! there");
  EXPECT_EQ(filter_chat_line(table_of({"a"}), host, "a ab"), "**** ****b");
  EXPECT_EQ(filter_chat_line(table_of({"*!"}), host, "wow !!! ok"), "wow **** ok");
  EXPECT_EQ(filter_chat_line(table_of({"*ab*"}), host, "(crab) fine  crab"), "(****) fine  ****");
  EXPECT_EQ(filter_chat_line(table_of({"*ab*"}), NoNarrowing{}, "crab"), "crab");
}

}  // namespace
}  // namespace ostrel::rules
