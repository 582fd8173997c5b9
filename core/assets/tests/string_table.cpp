#include <ostrel/assets/string_table.hpp>

#include "table_bytes.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::Bytes;

constexpr DataId kTable{0x23000001};

TEST(StringTable, VariableNamesFollowOnlyWhenFlagged) {
  for (std::uint8_t flag : {0, 1, 255}) {
    Bytes b;
    b.u32(kTable.value).u32(3).u8(4).compressed(1);
    b.u32(0x0100).u32(kTable.value).u32(2).archive_wstring(u"Hello ").archive_wstring(u"%s");
    b.u32(1).u32(0x2A).u8(flag);
    if (flag != 0) {
      b.u32(1).archive_wstring(u"name");
    }
    auto table = StringTable::decode_payload(kTable, b.span());
    ASSERT_TRUE(table) << int{flag} << ": " << table.error().message();
    EXPECT_EQ(table->version, 3U);
    EXPECT_EQ(table->bucket_index, 4);
    const auto& [string_id, entry] = table->strings.at(0);
    EXPECT_EQ(string_id, 0x100U);
    EXPECT_EQ(entry.strings, (std::vector<std::string>{"Hello ", "%s"}));
    EXPECT_EQ(entry.variables, std::vector<std::uint32_t>{0x2A});
    EXPECT_EQ(entry.has_var_names, flag);
    EXPECT_EQ(entry.var_names.size(), flag == 0 ? 0U : 1U);
  }
}

TEST(StringTable, BadBucketIndex) {
  Bytes b;
  b.u32(kTable.value).u32(3).u8(23).compressed(0);
  auto table = StringTable::decode_payload(kTable, b.span());
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().message(), "hash-table bucket-size index 23 is 23 or more");
}

TEST(CharList, CountedUnitsWithoutAlignment) {
  Bytes b;
  b.u8(0).u8(3).u16('a').u16(0xD800).u16('b');
  dat::Cursor cursor(b.span());
  auto empty = char_list(cursor);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");
  EXPECT_EQ(cursor.pos, 1U);
  auto text = char_list(cursor);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(cursor.pos, 8U);
}

Bytes language_info() {
  Bytes b;
  b.i32(2).u16(10).u16(2).u8(1).u16(3);
  b.u8(0).u8(0).u8(0).u8(0);        // four empty separators: 15 bytes
  b.u8(0).u8(1).u8(0).u8(0).u8(0);  // singular rules from byte 15
  b.align4();                       // letters from byte 20
  b.u8(2).u16('q').u16('x').u8(0).u8(0).u8(0).u8(0);
  for (std::uint32_t i = 0; i < 17; ++i) {
    b.u32(i);
  }
  b.i32(1).u8(1).u16('z').u32(0x80);
  return b;
}

TEST(LanguageInfo, LayoutWithEmptySeparators) {
  const Bytes b = language_info();
  ASSERT_EQ(b.data[16], 1);
  auto info = LanguageInfo::decode_payload_in(ContainerEra::Classic, DataId{0x41000000}, b.span());
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->base, 10);
  EXPECT_EQ(info->grouping_size, 3);
  EXPECT_EQ(info->is_one_singular, 1);
  EXPECT_EQ(info->treasure_prefix_letters, "qx");
  EXPECT_EQ(info->female_player_letters, "");
  EXPECT_EQ(info->ime[16], 16U);
  EXPECT_EQ(info->word_wrap_on_space, 1);
  EXPECT_EQ(info->additional_settings, "z");
  EXPECT_EQ(info->additional_flags, 0x80U);
}

TEST(LanguageString, EraChoosesTheStringForm) {
  Bytes modern;
  modern.u32(0x31000001).archive_string("Hi");
  auto a =
      LanguageString::decode_payload_in(ContainerEra::Modern, DataId{0x31000001}, modern.span());
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ(a->text, "Hi");

  Bytes classic;
  classic.u32(0x31000001).u16(3).raw("Hi").u8(0).align4();
  auto b =
      LanguageString::decode_payload_in(ContainerEra::Classic, DataId{0x31000001}, classic.span());
  ASSERT_TRUE(b) << b.error().message();
  // The one trailing zero byte is dropped.
  EXPECT_EQ(b->text, "Hi");

  auto short_payload = LanguageString::decode_payload_in(ContainerEra::Classic, DataId{0x31000001},
                                                         classic.span().first(3));
  ASSERT_FALSE(short_payload);
  EXPECT_EQ(short_payload.error().message(), "decoder read 1 bytes past the end of the payload");
}

TEST(Font, GlyphsOfElevenBytes) {
  Bytes b;
  b.u32(0x40000001).u32(16).u32(12).u32(0);
  b.u32(1).u32(2).u32(13).u32(0x06005000).u32(0x06005001);
  ASSERT_EQ(b.size(), 36U);
  auto empty = Font::decode_payload(DataId{0x40000001}, b.span());
  ASSERT_TRUE(empty) << empty.error().message();
  EXPECT_TRUE(empty->chars.empty());
  EXPECT_EQ(empty->background_surface, DataId{0x06005001});

  Bytes g;
  g.u32(0x40000001).u32(16).u32(12).u32(1);
  g.u16('A').u16(4).u16(8).u8(7).u8(9).u8(1).u8(2).u8(3);
  g.u32(1).u32(2).u32(13).u32(0x06005000).u32(0x06005001);
  auto font = Font::decode_payload(DataId{0x40000001}, g.span());
  ASSERT_TRUE(font) << font.error().message();
  EXPECT_EQ(font->chars.at(0), (FontChar{'A', 4, 8, 7, 9, 1, 2, 3}));
  EXPECT_EQ(font->baseline_offset, 13U);
}

TEST(Unescape, Cases) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"say \\qhi\\q", "say \"hi\""},
      {"100\\%", "100\\%"},
      {"end\\", "end\\"},
      {"\\\\n", "\\n"},
      {"a\\nb\\tc\\r", "a\nb\tc\r"},
      {"\\!\\#\\$\\[\\]\\^\\{\\|\\}", "!#$[]^{|}"},
      {"\\x\\n", "\\x\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape::unescape(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace ostrel::assets
