#include <ostrel/rules/names.hpp>

#include <gtest/gtest.h>

namespace ostrel::rules {
namespace {

TEST(FormatName, GameForm) {
  struct Case {
    std::string typed;
    std::string formatted;
  };
  const Case cases[] = {
      {"  jOHN  ", "John"},
      {"joHN smITH", "John smith"},
      {"john Smith", "John Smith"},
      {"o'REILLY", "O'Reilly"},
      {"o'reilly", "O'reilly"},
      {"mcDONALD", "McDonald"},
      {"MACDONALD", "MacDonald"},
      {"louis XIV", "Louis XIV"},
      {"louis xiv", "Louis xiv"},
      {"bob2-3", "Bob"},
      {"a--b", "A-b"},
      {"fitzGERALD", "FitzGerald"},
      {"vonTRAPP", "VonTrapp"},
      {"deLUCA", "DeLuca"},
      {"a  b", "A b"},
      {std::string("ann\0bob", 7), "Ann"},
      {"", ""},
      {"9lives", "Lives"},
      {"\xE9mile", "Mile"},
      {"jean-LUC", "Jean-Luc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_name(c.typed), c.formatted) << c.typed;
  }
}

TEST(FormatName, WindowIsThirtyTwoBytes) {
  const std::string long_name = "abcdefghijklmnopqrstuvwxyzabcdefghij";
  EXPECT_EQ(format_name(long_name), "Abcdefghijklmnopqrstuvwxyzabcdef");
  // A space at the window's last place has no next byte and is dropped.
  const std::string spaced = std::string(31, 'a') + " b";
  EXPECT_EQ(format_name(spaced), "A" + std::string(30, 'a'));
}

}  // namespace
}  // namespace ostrel::rules
