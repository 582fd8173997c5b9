#include <gtest/gtest.h>

#include <limits>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::primitives {
namespace {

struct Inner {
  float x;
  double y;
};

void write_form(std::string& out, const Inner& v) {
  RecordForm(out, "Inner").field("x", v.x).field("y", v.y).end();
}

struct Empty {};
void write_form(std::string& out, const Empty&) {
  RecordForm(out, "Empty").end();
}

struct Outer {
  std::uint32_t count;
  std::optional<Inner> inner;
  std::vector<std::int16_t> values;
  std::string name;
};

void write_form(std::string& out, const Outer& v) {
  RecordForm(out, "Outer")
      .field("count", v.count)
      .field("inner", v.inner)
      .field("values", v.values)
      .field("name", v.name)
      .end();
}

TEST(RecordForm, RecordsNestWithFieldsInDeclarationOrder) {
  Outer outer{7, Inner{0.1f, 20.5}, {-1, 2}, "Bob"};
  EXPECT_EQ(to_form(outer),
            "Outer { count: 7, inner: Some(Inner { x: 0.1, y: 20.5 }), values: [-1, 2], "
            "name: \"Bob\" }");
  Outer none{0, std::nullopt, {}, ""};
  EXPECT_EQ(to_form(none), "Outer { count: 0, inner: None, values: [], name: \"\" }");
  EXPECT_EQ(to_form(Empty{}), "Empty");
  std::string wrapped;
  write_wrapped(wrapped, "CellId", std::string("x"));
  EXPECT_EQ(wrapped, "CellId(\"x\")");
}

TEST(RecordForm, FloatsPrintShortestWithAPointAndExponentOutsidePlainRange) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {100.0, "100.0"},
      {123456.789, "123456.789"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00009, "9e-5"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {1e300, "1e300"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_form(c.value), c.text) << c.text;
  }
  EXPECT_EQ(to_form(0.1f), "0.1");
  EXPECT_EQ(to_form(16777216.0f), "16777216.0");
  EXPECT_EQ(to_form(3.4028235e38f), "3.4028235e38");
}

TEST(RecordForm, TextEscapesQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(to_form(std::string_view("a\"b\\c\n\r\t")), "\"a\\\"b\\\\c\\n\\r\\t\"");
  EXPECT_EQ(to_form(std::string_view("\0x", 2)), "\"\\0x\"");
  EXPECT_EQ(to_form(std::string_view("\x01\x1f\x7f")), "\"\\u{1}\\u{1f}\\u{7f}\"");
  EXPECT_EQ(to_form(std::string_view("caf\xc3\xa9")), "\"caf\xc3\xa9\"");
  // A byte that is not UTF-8 prints as the replacement character.
  EXPECT_EQ(to_form(std::string_view("a\xff")), "\"a\xef\xbf\xbd\"");
  EXPECT_EQ(to_form(std::u16string_view(u"\u00e9\n")), "\"\xc3\xa9\\n\"");
}

TEST(RecordForm, IntegersPrintInDecimalAndHexFormsInUpperCase) {
  EXPECT_EQ(to_form(std::uint8_t{200}), "200");
  EXPECT_EQ(to_form(std::int8_t{-5}), "-5");
  EXPECT_EQ(to_form(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(hex(0xA9B40022u, 8), "0xA9B40022");
  EXPECT_EQ(hex(0xBu, 4), "0x000B");
  EXPECT_EQ(to_form(std::pair<int, bool>{1, true}), "(1, true)");
}

}  // namespace
}  // namespace ostrel::primitives
