#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/text.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ostrel::primitives;
using cp1252::Bytes;

namespace {

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

struct NarrowCase {
  std::u16string units;
  Bytes bytes;
  bool lossy;
};

std::vector<NarrowCase> narrow_cases() {
  return {
      {u"", {}, false},
      {u"Caf\u00E9", {0x43, 0x61, 0x66, 0xE9}, false},
      {u"\u01001", {0x41, 0x31}, false},                        // best fit, nothing lost
      {u"\u2603\u00E9", bytes_of("<2603><00e9>"), true},        // no fit: all escaped
      {u"?", bytes_of("?"), false},                             // a real question mark
      {u"\uFF1F", bytes_of("<ff1f>"), true},                    // fits to "?": lost
      {u"a\u2014b\u2603", bytes_of("a<2014>b<2603>"), true},    // exact bytes escaped too
      {std::u16string(u"a\0b", 3), Bytes{'a', 0, 'b'}, false},  // zero units pass
  };
}

}  // namespace

TEST(Text, Cp1252NarrowUsesBestFitOrEscapesEverything) {
  const Cp1252 encoding;
  for (const auto& c : narrow_cases()) {
    EXPECT_EQ(encoding.narrow(c.units), c.bytes) << to_form(c.units);
  }
}

TEST(Text, ToSpstringReportsWhetherAnythingWasLost) {
  const ChatConversion conversion{.ansi_code_page = 1252, .table = true};
  for (const auto& c : narrow_cases()) {
    auto result = conversion.to_spstring(c.units);
    ASSERT_TRUE(result.has_value()) << to_form(c.units);
    EXPECT_EQ(*result, (NarrowedText{c.bytes, c.lossy})) << to_form(c.units);
  }
}

TEST(Text, WidenGivesOneUnitPerByte) {
  const Cp1252 encoding;
  EXPECT_EQ(encoding.widen(Bytes{0x9D}), std::u16string(1, 0x009D));
  EXPECT_EQ(encoding.widen(Bytes{0x00}), std::u16string(1, 0x0000));
  EXPECT_EQ(encoding.widen(Bytes{'A', 0x80, 0xE9}), (std::u16string{u'A', 0x20AC, 0x00E9}));
  EXPECT_EQ(encoding.widen(Bytes{}), std::u16string());
}

TEST(Text, EnglishWsFieldStopsAtZeroOrTheFirstUnitWithoutAByte) {
  const std::vector<std::pair<std::u16string, Bytes>> cases = {
      {std::u16string(u"Abc\0d", 5), bytes_of("Abc")},
      {u"A\u2603b", bytes_of("A")},
      {u"", {}},
      {std::u16string(u"\0A", 2), {}},
      {u"\u0100x", bytes_of("Ax")},      // best fit counts
      {u"a?b\uFF1Fc", bytes_of("a?b")},  // "?" itself passes, a fit to "?" stops
      {u"\u2603", {}},
  };
  const Cp1252 encoding;
  for (const auto& [units, bytes] : cases) {
    EXPECT_EQ(english_ws_field(units), bytes) << to_form(units);
    EXPECT_EQ(encoding.english_ws_field(units), bytes) << to_form(units);
  }
}

TEST(Text, HostEncodingDispatchesToCp1252) {
  const HostEncodingHandle host = std::make_shared<Cp1252>();
  EXPECT_EQ(host->acp(), 1252u);
  EXPECT_EQ(host->form(), "Cp1252");
  EXPECT_EQ(to_form(*host), "Cp1252");
  EXPECT_EQ(host->narrow(u"\u0100"), bytes_of("A"));
  EXPECT_EQ(host->widen(Bytes{0x80}), std::u16string(1, 0x20AC));
}

TEST(Text, ChatConversionAcceptsOnly0And1252) {
  for (std::uint32_t code_page : {0u, 1252u}) {
    const ChatConversion conversion{.ansi_code_page = code_page};
    EXPECT_EQ(conversion.to_wpstring(Bytes{0x80, 'a'}), (std::u16string{0x20AC, u'a'}));
    EXPECT_EQ(conversion.to_spstring(u"\u00E9"), (NarrowedText{{0xE9}, false}));
  }
  for (std::uint32_t code_page : {932u, 1251u, 65001u}) {
    const ChatConversion conversion{.ansi_code_page = code_page};
    EXPECT_EQ(conversion.to_wpstring(Bytes{'a'}),
              std::unexpected(ChatConversionError::UnsupportedCodePage));
    EXPECT_EQ(conversion.to_spstring(u"a"),
              std::unexpected(ChatConversionError::UnsupportedCodePage));
  }
}

TEST(Text, TooLongComesBeforeTheCodePageAndIsRefusedByNarrowAndWiden) {
  // Views of 2^31 - 1 elements over a small buffer: the length check answers before any
  // element is read.
  static const char16_t units[1] = {u'a'};
  static const std::uint8_t bytes[1] = {'a'};
  const std::u16string_view long_units(units, kMaxTextElements);
  const cp1252::ByteView long_bytes(bytes, kMaxTextElements);
  const ChatConversion unsupported{.ansi_code_page = 932};
  EXPECT_EQ(unsupported.to_spstring(long_units), std::unexpected(ChatConversionError::TooLong));
  EXPECT_EQ(unsupported.to_wpstring(long_bytes), std::unexpected(ChatConversionError::TooLong));
  const Cp1252 encoding;
  EXPECT_EQ(encoding.narrow(long_units), std::nullopt);
  EXPECT_EQ(encoding.widen(long_bytes), std::nullopt);
  // One element fewer is accepted by the length check (only the code page stops it).
  EXPECT_EQ(unsupported.to_spstring(long_units.substr(0, 1)),
            std::unexpected(ChatConversionError::UnsupportedCodePage));
}

TEST(Text, DiagnosticForms) {
  EXPECT_EQ(to_form(ChatConversion{.ansi_code_page = 1252, .table = true}),
            "ChatConversion { ansi_code_page: 1252, table: true }");
  EXPECT_EQ(to_form(Cp1252{}), "Cp1252");
  EXPECT_EQ(to_form(ChatConversionError::TooLong), "TooLong");
  EXPECT_EQ(to_form(ChatConversionError::UnsupportedCodePage), "UnsupportedCodePage");
  EXPECT_EQ(static_cast<int>(ChatConversionError::UnsupportedCodePage), 0);
  EXPECT_EQ(static_cast<int>(ChatConversionError::TooLong), 1);
}
