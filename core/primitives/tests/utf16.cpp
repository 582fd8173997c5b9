#include <ostrel/primitives/utf16.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ostrel::primitives {
namespace {

using utf16::Policy;

// UTF-8 built from code points through the UTF-8 writer, not through the reader under test.
std::string utf8_of(std::initializer_list<char32_t> codes) {
  std::string out;
  for (char32_t c : codes) {
    utf8::append(out, c);
  }
  return out;
}

TEST(Utf16, PairsAndPlainUnitsReadTheSameUnderBothPolicies) {
  // U+1F600 is the pair D83D DE00; U+10FFFF the pair DBFF DFFF; U+FFFF and U+E000 sit just
  // outside the surrogate range on either side.
  const std::u16string units{u'a', 0x00E9, 0xD83D, 0xDE00, 0xFFFF, 0xE000, 0xD7FF, 0xDBFF, 0xDFFF};
  const std::string expected = utf8_of({'a', 0xE9, 0x1F600, 0xFFFF, 0xE000, 0xD7FF, 0x10FFFF});
  EXPECT_EQ(utf16::to_utf8(units, Policy::Lenient), expected);
  EXPECT_EQ(utf16::to_utf8(units, Policy::Strict), expected);
  EXPECT_EQ(utf16::to_utf8(u"", Policy::Strict), std::string());
}

TEST(Utf16, LoneSurrogatesAreReplacedWhenLenientAndRefusedWhenStrict) {
  const struct {
    const char* what;
    std::u16string units;
    std::string lenient;
  } cases[] = {
      {"high alone", std::u16string{u'x', char16_t{0xD800}, u'y'}, utf8_of({'x', 0xFFFD, 'y'})},
      {"low alone", std::u16string{u'x', char16_t{0xDC00}, u'y'}, utf8_of({'x', 0xFFFD, 'y'})},
      {"high at end", std::u16string{u'x', char16_t{0xDBFF}}, utf8_of({'x', 0xFFFD})},
      // A low unit before a high one is no pair: each is replaced on its own.
      {"low then high", std::u16string{char16_t{0xDFFF}, char16_t{0xD800}},
       utf8_of({0xFFFD, 0xFFFD})},
      // The unit after an unpaired high one is read for itself, not swallowed.
      {"high then high pair", std::u16string{char16_t{0xD800}, char16_t{0xD83D}, char16_t{0xDE00}},
       utf8_of({0xFFFD, 0x1F600})},
  };
  for (const auto& one : cases) {
    EXPECT_EQ(utf16::to_utf8(one.units, Policy::Lenient), one.lenient) << one.what;
    EXPECT_EQ(utf16::to_utf8(one.units, Policy::Strict), std::nullopt) << one.what;
  }
}

TEST(Utf16, DecodeAtGivesTheLengthOfEachCharacter) {
  const std::u16string units{u'a', char16_t{0xD83D}, char16_t{0xDE00}, char16_t{0xDC00}};
  EXPECT_EQ(utf16::decode_at(units, 0).code, std::optional<char32_t>(U'a'));
  EXPECT_EQ(utf16::decode_at(units, 0).length, 1u);
  EXPECT_EQ(utf16::decode_at(units, 1).code, std::optional<char32_t>(0x1F600));
  EXPECT_EQ(utf16::decode_at(units, 1).length, 2u);
  // The low half of a pair read on its own is unpaired.
  EXPECT_EQ(utf16::decode_at(units, 2).code, std::nullopt);
  EXPECT_EQ(utf16::decode_at(units, 2).length, 1u);
  EXPECT_EQ(utf16::decode_at(units, 3).code, std::nullopt);
}

}  // namespace
}  // namespace ostrel::primitives
