// WGSL's precedence: expressions the grammar takes, with the values their constant
// evaluation gives, and mixtures WGSL refuses without parentheses.

#include "support.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace ostrel::wgsl {
namespace {

// The default of `override value: i32 = <expression>;`.
std::optional<std::int32_t> value_of(std::string_view expression) {
  const std::string text = "override value: i32 = " + std::string(expression) + ";\n";
  auto module = Module::read("precedence", text);
  EXPECT_TRUE(module) << module.error().message();
  if (!module || module->overrides().empty() || !module->overrides()[0].default_bits) {
    return std::nullopt;
  }
  return std::bit_cast<std::int32_t>(*module->overrides()[0].default_bits);
}

TEST(Grammar, OperatorsBindAsWgslBindsThem) {
  struct Case {
    const char* expression;
    std::int32_t value;
  };
  const Case cases[] = {
      {"1 + 2 * 3", 1 + (2 * 3)},
      {"(1 + 2) * 3", 9},
      {"10 - 4 - 3", (10 - 4) - 3},
      {"2 * 3 % 4", (2 * 3) % 4},
      {"-2 * -3", 6},
      {"- -3", 3},
      {"-7 / 2", -3},
      {"-7 % 2", -1},
      {"(1 << 3u) + 1", 9},
      {"~0 & 7", 7},
      {"6 ^ 3 ^ 1", (6 ^ 3) ^ 1},
      {"12 | 3 | 16", 31},
      {"-16 >> 2u", -4},
      // A shift may stand on either side of a comparison.
      {"select(0, 1, 1 << 2u < 5)", 1},
      {"select(0, 1, 2 < 1 << 1u)", 0},
      {"select(0, 1, 1 < 2 && 3 < 4 && 5 < 6)", 1},
      {"select(0, 1, 1 > 2 || 3 > 4 || 5 < 6)", 1},
      {"select(0, 1, !(1 > 2) && (2 == 3 || 3 != 4))", 1},
      {"vec2<i32>(3, 4).y * 2", 8},
      {"vec3<i32>(5, 6, 7)[1 + 1]", 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_of(c.expression), c.value) << c.expression;
  }
}

TEST(Grammar, MixturesWgslRefusesWithoutParenthesesAreRefused) {
  struct Case {
    const char* expression;
    const char* at;  // where the refusal stands
  };
  const Case cases[] = {
      {"1 & 2 | 3", "| 3"},
      {"1 | 2 ^ 3", "^ 3"},
      {"select(0, 1, true && false || true)", "|| true"},
      {"select(0, 1, true || false && true)", "&& true"},
      {"select(0, 1, 1 < 2 < 3)", "< 3"},
      {"1 << 2u + 1", "+ 1"},
      {"1 + 2 << 3u", "<< 3u"},
      {"1 << 2u << 3u", "<< 3u"},
      {"select(0, 1, 1 & 2 == 2)", "== 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const std::string text = "override value: i32 = " + std::string(c.expression) + ";\n";
    const WgslError error = testing::refusal("precedence", text);
    EXPECT_EQ(error.kind, WgslError::Kind::Syntax) << error.message();
    const auto [line, column] = testing::place_of(text, c.at);
    EXPECT_EQ(error.line, line);
    EXPECT_EQ(error.column, column) << error.message();
    EXPECT_FALSE(error.detail.empty());
  }
}

}  // namespace
}  // namespace ostrel::wgsl
