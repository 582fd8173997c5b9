#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace cp1252 = ostrel::primitives::cp1252;
using cp1252::Bytes;

namespace {

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

}  // namespace

TEST(Cp1252, DecodesTheHighRowAndTheUnassignedBytes) {
  const Bytes input = {0x80, 0x81, 0xE9};
  const std::string text = cp1252::decode(input);
  EXPECT_EQ(text, "\u20AC\u0081\u00E9");
  EXPECT_EQ(cp1252::encode(text), input);
}

TEST(Cp1252, EveryByteDecodesToOneCharacterAndEncodesBack) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) {
    all[i] = static_cast<std::uint8_t>(i);
  }
  const std::string text = cp1252::decode(all);
  EXPECT_EQ(cp1252::to_utf16(text).size(), 256u);
  EXPECT_EQ(cp1252::encode(text), all);
  EXPECT_EQ(cp1252::encode_lossy(text), all);
}

// ASCII runs are copied eight bytes at a time: a high byte at every place of texts up to
// three words long, between and beside runs of every length, must still decode in place.
TEST(Cp1252, HighBytesDecodeInPlaceWithinAsciiRunsOfEveryLength) {
  for (int high : {0x80, 0x81, 0x9F, 0xA0, 0xE9, 0xFF}) {
    std::string expected_char;
    ostrel::primitives::utf8::append(expected_char,
                                     cp1252::byte_to_unit(static_cast<std::uint8_t>(high)));
    for (std::size_t length = 1; length <= 24; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        Bytes input(length);
        std::string expected;
        for (std::size_t i = 0; i < length; ++i) {
          input[i] = static_cast<std::uint8_t>(i == at ? high : 'a' + i);
          if (i == at) {
            expected += expected_char;
          } else {
            expected += static_cast<char>('a' + i);
          }
        }
        // A second high byte at the end, after a run of the remaining length.
        input.push_back(static_cast<std::uint8_t>(high));
        expected += expected_char;
        EXPECT_EQ(cp1252::decode(input), expected) << high << " at " << at << " of " << length;
      }
    }
  }
}

TEST(Cp1252, HighRowDecodesToTheStandardTable) {
  const std::map<std::uint8_t, char16_t> row = {
      {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E},
      {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030},
      {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D},
      {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C},
      {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC},
      {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D},
      {0x9E, 0x017E}, {0x9F, 0x0178},
  };
  for (const auto& [byte, unit] : row) {
    EXPECT_EQ(cp1252::byte_to_unit(byte), unit) << int(byte);
    EXPECT_EQ(cp1252::unit_to_byte(unit), byte) << int(byte);
  }
}

TEST(Cp1252, ExactlyTheImagesOfBytesHaveAnExactByte) {
  int with_byte = 0;
  for (std::uint32_t u = 0; u <= 0xFFFF; ++u) {
    const auto unit = static_cast<char16_t>(u);
    if (auto byte = cp1252::unit_to_byte(unit)) {
      ++with_byte;
      EXPECT_EQ(cp1252::byte_to_unit(*byte), unit) << u;
    }
  }
  EXPECT_EQ(with_byte, 256);
  for (char16_t unit : {u'\u0080', u'\u0082', u'\u009F', u'\u0100', char16_t{0xD800}, u'\uFFFF'}) {
    EXPECT_EQ(cp1252::unit_to_byte(unit), std::nullopt) << int(unit);
  }
}

TEST(Cp1252, EncodeRefusesTextOutsideTheCodePage) {
  const std::vector<std::string> refused = {
      "\u0100",        // Latin Extended-A
      "ab\u2603",      // snowman after good characters
      "\U0001F600",    // above U+FFFF
      "\x80",          // a lone continuation byte: not UTF-8
      "\xC3",          // a truncated sequence
      "\xC0\xAF",      // an overlong form
      "\xED\xA0\x80",  // an encoded surrogate
  };
  for (const auto& text : refused) {
    EXPECT_EQ(cp1252::encode(text), std::nullopt) << text;
  }
  EXPECT_EQ(cp1252::encode(""), Bytes{});
}

TEST(Cp1252, EncodeLossyGivesOneQuestionMarkPerUnit) {
  EXPECT_EQ(cp1252::encode_lossy("\u0100"), bytes_of("?"));
  EXPECT_EQ(cp1252::encode_lossy("\U0001F600"), bytes_of("??"));
  EXPECT_EQ(cp1252::encode_lossy("a\u00E9\u20AC\u2603z"), (Bytes{'a', 0xE9, 0x80, '?', 'z'}));
  // No best fit in the lossy form: U+0100 has one (A) but still becomes "?".
  EXPECT_EQ(cp1252::encode_lossy("x\xFFy"), bytes_of("x?y"));
}

TEST(Cp1252, BestFitFollowsWindowsThenTheSupplement) {
  const std::vector<std::pair<char16_t, std::uint8_t>> cases = {
      {0x00E9, 0xE9},
      {0x20AC, 0x80},  // exact bytes come first
      {0x0100, 'A'},
      {0x0110, 0xD0},
      {0x0131, 'i'},
      {0x0191, 0x83},
      {0x02C9, 0xAF},
      {0x0300, 0x60},
      {0x0308, 0xA8},
      {0x0393, 'G'},
      {0x03B2, 0xDF},
      {0x03BC, 0xB5},
      {0x03C0, 'p'},
      {0x2000, ' '},
      {0x2006, ' '},
      {0x2010, '-'},
      {0x2011, '-'},
      {0x2032, '\''},
      {0x2035, 0x60},
      {0x2102, 'C'},
      {0x212B, 0xC5},
      {0x2212, '-'},
      {0x221E, '8'},
      {0x2248, 0x98},
      {0x2264, '='},
      {0x2265, '='},
      {0x2500, '-'},
      {0x250C, '+'},
      {0x2502, 0xA6},
      {0x2588, 0xA6},
      {0x3008, '<'},
      {0x300A, 0xAB},
      {0xFF01, 0x21},
      {0xFF1F, '?'},
      {0xFF5E, 0x7E},
      // The supplement.
      {0x2007, 0xA0},
      {0x2008, 0x20},
      {0x2009, 0x20},
      {0x200A, 0x20},
      {0x2012, 0x2D},
      {0x2015, 0x2D},
      {0x201B, 0x27},
      {0x201F, 0x22},
      {0x202F, 0xA0},
      {0x2033, 0x22},
      {0x2036, 0x22},
  };
  for (const auto& [unit, byte] : cases) {
    EXPECT_EQ(cp1252::best_fit_byte(unit), byte) << std::hex << int(unit);
  }
  for (char16_t unit : {u'\u2603', u'\u0080', char16_t{0xD800}, u'\uFF5F', u'\uFFFF', u'\u4E00'}) {
    EXPECT_EQ(cp1252::best_fit_byte(unit), std::nullopt) << std::hex << int(unit);
  }
}

TEST(Cp1252, FullwidthFormsFitTheirAsciiLetters) {
  for (char16_t unit = 0xFF01; unit <= 0xFF5E; ++unit) {
    EXPECT_EQ(cp1252::best_fit_byte(unit), unit - 0xFF01 + 0x21) << std::hex << int(unit);
  }
}

TEST(Cp1252, BestFitEntriesPerBlock) {
  // Units above U+00FF without an exact byte that still have a best fit, per block of 256.
  std::map<int, int> blocks;
  for (std::uint32_t u = 0x100; u <= 0xFFFF; ++u) {
    const auto unit = static_cast<char16_t>(u);
    if (!cp1252::unit_to_byte(unit) && cp1252::best_fit_byte(unit)) {
      ++blocks[static_cast<int>(u >> 8)];
    }
  }
  // Windows' 442 entries; the 11 of the supplement all lie in U+20xx (34 + 11).
  const std::map<int, int> expected = {
      {0x01, 156}, {0x02, 11}, {0x03, 27}, {0x04, 1}, {0x05, 1}, {0x06, 1}, {0x20, 45}, {0x21, 30},
      {0x22, 21},  {0x23, 7},  {0x25, 49}, {0x26, 1}, {0x27, 1}, {0x30, 8}, {0xFF, 94},
  };
  EXPECT_EQ(blocks, expected);
}

TEST(Cp1252, EscapeNonAsciiWritesFourLowerCaseHexDigits) {
  const std::u16string units = {u'a', 0x00E9, 0x0001, 0xD83D, 0xABCD, u'\n'};
  EXPECT_EQ(cp1252::escape_non_ascii(units), bytes_of("a<00e9>\x01<d83d><abcd>\n"));
  EXPECT_EQ(cp1252::escape_non_ascii(u""), Bytes{});
}

TEST(Cp1252, ToUtf16SplitsAstralCharactersIntoSurrogates) {
  EXPECT_EQ(cp1252::to_utf16("a\u00E9\U0001F600"), (std::u16string{u'a', 0x00E9, 0xD83D, 0xDE00}));
  EXPECT_EQ(cp1252::to_utf16("\xFF"), std::u16string(1, 0xFFFD));
}

TEST(Cp1252, AsciiTestAndDecodeIntoKeptStorageAgreeWithByteWiseDecoding) {
  // Every length to 40 with no high byte and with one at each place.
  std::string kept(100, '#');
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t high = 0; high <= length; ++high) {
      Bytes bytes(length, 'q');
      if (high < length) {
        bytes[high] = static_cast<std::uint8_t>(0x80 + high);
      }
      bool ascii = true;
      for (const std::uint8_t byte : bytes) {
        ascii = ascii && byte < 0x80;
      }
      EXPECT_EQ(cp1252::is_ascii(bytes), ascii) << length << " " << high;
      std::string one_by_one;
      for (const std::uint8_t byte : bytes) {
        one_by_one += cp1252::decode(cp1252::ByteView(&byte, 1));
      }
      cp1252::decode_into(bytes, kept);
      EXPECT_EQ(kept, one_by_one);
    }
  }
}
