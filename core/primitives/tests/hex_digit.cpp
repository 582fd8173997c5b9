#include <ostrel/primitives/hex_digit.hpp>

#include <gtest/gtest.h>

#include <optional>

namespace ostrel::primitives {
namespace {

TEST(HexDigit, ReadsDigitsAndBothCasesOfLetters) {
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'c', 12}};
  for (const auto& one : cases) {
    EXPECT_EQ(hex_digit(one.c), std::optional<int>(one.value)) << one.c;
  }
}

TEST(HexDigit, RefusesEverythingElse) {
  for (const char c : {'g', 'G', 'x', '/', ':', '@', '`', ' ', '\0', '-'}) {
    EXPECT_EQ(hex_digit(c), std::nullopt) << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace ostrel::primitives
