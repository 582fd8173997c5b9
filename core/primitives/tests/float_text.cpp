#include <ostrel/primitives/float_text.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>
#include <version>

#if defined(__cpp_lib_to_chars)
#include <charconv>
#include <system_error>
#endif

namespace ostrel::primitives {
namespace {

bool same_result(std::optional<float> a, std::optional<float> b) {
  if (a.has_value() != b.has_value()) {
    return false;
  }
  if (!a) {
    return true;
  }
  if (std::isnan(*a) || std::isnan(*b)) {
    return std::isnan(*a) && std::isnan(*b) && std::signbit(*a) == std::signbit(*b);
  }
  return std::bit_cast<std::uint32_t>(*a) == std::bit_cast<std::uint32_t>(*b);
}

#if defined(__cpp_lib_to_chars)
// The texts the option and value readers meet, and the corners of the form: signs, points,
// exponents, the special words, the range limits and the subnormals, and what is refused.
const std::vector<std::string>& corner_texts() {
  static const std::vector<std::string> texts = {
      "0",
      "-0",
      "1",
      "-1",
      "0.5",
      ".5",
      "5.",
      "-.5",
      "00012",
      "1.25",
      "0.1",
      "-0.1",
      "3.14159",
      "100",
      "1e3",
      "1E3",
      "1e+3",
      "1e-3",
      "2.5e-1",
      "1.5e-3",
      "123456789",
      "16777217",
      "16777216.5",
      "0.30000001192092896",
      "3.4028234e38",
      "3.40282347e38",
      "3.40282356e38",
      "3.4028236e38",
      "1e38",
      "1e39",
      "1e50",
      "1e400",
      "1.17549435e-38",
      "1.1754942e-38",
      "1e-45",
      "1.401298464324817e-45",
      "7.006492321624086e-46",
      "7.1e-46",
      "7e-46",
      "1e-46",
      "1e-50",
      "0e999999",
      "0.000e-99999999999",
      "1e-999999999999",
      "1e999999999999",
      "0.00000000000000000000000000000000000000000000000000001e50",
      "inf",
      "-inf",
      "INF",
      "Infinity",
      "-INFINITY",
      "nan",
      "NaN",
      "-nan",
      "nan(abc)",
      "nan(_1)",
      "",
      ".",
      "-",
      "-.",
      "e5",
      "1e",
      "1e+",
      "1e-",
      "+1",
      "--1",
      "0x10",
      "1.5e-3x",
      " 1",
      "1 ",
      "infinit",
      "nan(",
      "nan(a-b)",
      "1..2",
      "1.2.3",
      "1e5.5",
      "1,5",
      "abc",
      "inf(1)"};
  return texts;
}

std::string shown(std::optional<float> value) {
  return value ? fmt::format("{:a}", *value) : std::string("none");
}

// The standard library's reading, where it has one: the whole text or nothing.
std::optional<float> standard_reading(const std::string& text) {
  float value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

TEST(FloatText, ReadsTheCornersAsTheStandardReaderDoes) {
  for (const std::string& text : corner_texts()) {
    EXPECT_TRUE(same_result(read_float(text), standard_reading(text)))
        << "'" << text << "': " << shown(read_float(text)) << " against "
        << shown(standard_reading(text));
  }
}

TEST(FloatText, ReadsRandomTextsAsTheStandardReaderDoes) {
  std::mt19937_64 rng(0x5EED);
  for (int i = 0; i < 20000; ++i) {
    // Mantissas of up to 12 digits with a point somewhere and exponents across the whole
    // range, subnormals included.
    const int digit_count = 1 + static_cast<int>(rng() % 12);
    std::string text = (rng() % 4 == 0) ? "-" : "";
    const int point = static_cast<int>(rng() % (digit_count + 1));
    for (int d = 0; d < digit_count; ++d) {
      if (d == point) {
        text.push_back('.');
      }
      text.push_back(static_cast<char>('0' + rng() % 10));
    }
    if (rng() % 3 != 0) {
      text += fmt::format("e{}", static_cast<int>(rng() % 100) - 55);
    }
    ASSERT_TRUE(same_result(read_float(text), standard_reading(text)))
        << "'" << text << "': " << shown(read_float(text)) << " against "
        << shown(standard_reading(text));
  }
}
TEST(FloatText, ReadsRandomDoubleTextsAsTheStandardReaderDoes) {
  std::mt19937_64 rng(0xD0B1E);
  for (int i = 0; i < 20000; ++i) {
    // Mantissas of up to 20 digits and exponents across the double's whole range, its
    // subnormals and the numbers beyond it included.
    const int digit_count = 1 + static_cast<int>(rng() % 20);
    std::string text = (rng() % 4 == 0) ? "-" : "";
    for (int d = 0; d < digit_count; ++d) {
      text.push_back(static_cast<char>('0' + rng() % 10));
    }
    text += fmt::format("e{}", static_cast<int>(rng() % 700) - 350);
    double standard = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), standard);
    const bool standard_read = result.ec == std::errc() && result.ptr == text.data() + text.size();
    const auto ours = read_double(text);
    ASSERT_EQ(ours.has_value(), standard_read) << text;
    if (ours) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(*ours), std::bit_cast<std::uint64_t>(standard))
          << text;
    }
  }
}
#endif

TEST(FloatText, ReadsTheShortestTextOfADoubleBackToItself) {
  const std::vector<double> values = {0.1,
                                      1.0 / 3.0,
                                      std::numeric_limits<double>::max(),
                                      std::numeric_limits<double>::min(),
                                      std::numeric_limits<double>::denorm_min(),
                                      6.02214076e23};
  for (const double value : values) {
    const std::string text = fmt::format("{}", value);
    const auto back = read_double(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(value)) << text;
  }
  EXPECT_FALSE(read_double("1e309").has_value());
  EXPECT_FALSE(read_double("1e-400").has_value());
  EXPECT_EQ(read_double("0e-400"), 0.0);
}

TEST(FloatText, ReadsTheShortestTextOfEveryKindOfFloatBackToItself) {
  std::vector<float> values = {0.0F,
                               1.0F,
                               0.1F,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               std::nextafter(std::numeric_limits<float>::min(), 0.0F)};
  std::mt19937_64 rng(0xF10A7);
  for (int i = 0; i < 20000; ++i) {
    const auto bits = static_cast<std::uint32_t>(rng()) & 0x7FFFFFFFU;
    const float value = std::bit_cast<float>(bits);
    if (std::isfinite(value)) {
      values.push_back(value);
    }
  }
  for (float value : values) {
    for (float signed_value : {value, -value}) {
      const std::string text = fmt::format("{}", signed_value);
      const std::string exact = fmt::format("{:.60e}", static_cast<double>(signed_value));
      EXPECT_TRUE(same_result(read_float(text), signed_value)) << text;
      EXPECT_TRUE(same_result(read_float(exact), signed_value)) << exact;
    }
  }
}

TEST(FloatText, ATextHalfwayBetweenTwoFloatsGoesToTheEvenOne) {
  std::mt19937_64 rng(0x4A1F);
  for (int i = 0; i < 5000; ++i) {
    // Bit patterns below the largest float, so that the next one up is finite.
    const auto bits = static_cast<std::uint32_t>(rng() % 0x7F7FFFFFU);
    const float low = std::bit_cast<float>(bits);
    const float high = std::bit_cast<float>(bits + 1);
    // The midpoint has one bit more than a float, so a double holds it exactly, and its
    // decimal expansion (finite, being a binary fraction) is written out in full.
    const double middle = (static_cast<double>(low) + static_cast<double>(high)) / 2;
    const std::string text = fmt::format("{:.200e}", middle);
    const float even = (bits % 2 == 0) ? low : high;
    if (even == 0.0F) {
      // The midpoint of zero and the smallest subnormal rounds to zero: no float is read.
      EXPECT_EQ(read_float(text), std::nullopt) << text;
      continue;
    }
    EXPECT_TRUE(same_result(read_float(text), even)) << text;
    // Just above the midpoint is the high one, just below it the low one.
    std::string above = text;
    above.insert(above.find('e'), "1");
    EXPECT_TRUE(same_result(read_float(above), high)) << above;
    const std::string below = fmt::format("{:.200e}", std::nextafter(middle, 0.0));
    if (low != 0.0F) {
      EXPECT_TRUE(same_result(read_float(below), low)) << below;
    }
  }
}

TEST(FloatText, RefusesTextsOutsideTheForm) {
  for (const char* text : {"", ".", "-", "+1", "1e", "1e+", "0x10", " 1", "1 ", "1,5", "nan(",
                           "nan(a-b)", "infinit", "1..2", "e5"}) {
    EXPECT_EQ(read_float(text), std::nullopt) << "'" << text << "'";
  }
}

TEST(FloatText, RefusesNumbersBeyondTheFloatsRange) {
  const float largest = std::numeric_limits<float>::max();
  // Above the midpoint between the largest float and the power of two after it.
  const double beyond = std::ldexp(1.0, 128) - std::ldexp(1.0, 103) + 1e20;
  EXPECT_EQ(read_float(fmt::format("{:.0f}", beyond)), std::nullopt);
  EXPECT_TRUE(
      same_result(read_float(fmt::format("{:.0f}", static_cast<double>(largest))), largest));
  // A number that rounds to zero is refused; zero itself, however written, is read.
  EXPECT_EQ(read_float("1e-46"), std::nullopt);
  EXPECT_EQ(read_float("1e-999999999999"), std::nullopt);
  EXPECT_TRUE(same_result(read_float("0.000e-99999999999"), 0.0F));
  EXPECT_TRUE(same_result(read_float("-0"), -0.0F));
}

}  // namespace
}  // namespace ostrel::primitives
