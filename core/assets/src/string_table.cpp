#include <ostrel/assets/string_table.hpp>
#include <ostrel/dat/archive.hpp>

#include "read.hpp"

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/utf16.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

AssetResult<std::vector<std::string>> read_wstrings(dat::Cursor& cursor) {
  auto count = OSTREL_TRY(cursor.u32());
  return detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<std::string> {
    auto text = OSTREL_TRY(c.archive_wstring());
    return text;
  });
}

}  // namespace

AssetResult<StringTable> StringTable::decode(dat::Cursor& cursor) {
  StringTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  table.version = OSTREL_TRY(cursor.u32());
  auto header = OSTREL_TRY(dat::archive::intrusive_hash_table_header(cursor));
  table.bucket_index = header.bucket_size_index.value_or(0);
  for (std::uint32_t i = 0; i < header.count; ++i) {
    auto string_id = OSTREL_TRY(cursor.u32());
    StringTableEntry entry;
    entry.table = OSTREL_TRY(cursor.data_id());
    entry.strings = OSTREL_TRY(read_wstrings(cursor));
    auto variables = OSTREL_TRY(cursor.u32());
    entry.variables = OSTREL_TRY(
        detail::read_list(cursor, variables, [](dat::Cursor& c) -> AssetResult<std::uint32_t> {
          auto value = OSTREL_TRY(c.u32());
          return value;
        }));
    entry.has_var_names = OSTREL_TRY(cursor.u8());
    if (entry.has_var_names != 0) {
      entry.var_names = OSTREL_TRY(read_wstrings(cursor));
    }
    table.strings.emplace_back(string_id, std::move(entry));
  }
  return table;
}

AssetResult<std::string> char_list(dat::Cursor& cursor) {
  auto count = OSTREL_TRY(cursor.u8());
  auto bytes = OSTREL_TRY(cursor.bytes(std::size_t{count} * 2));
  std::u16string units;
  for (std::size_t i = 0; i < count; ++i) {
    units.push_back(static_cast<char16_t>(primitives::le::u16(bytes, 2 * i)));
  }
  return *primitives::utf16::to_utf8(units, primitives::utf16::Policy::Lenient);
}

AssetResult<LanguageInfo> LanguageInfo::decode(dat::Cursor& cursor) {
  LanguageInfo info;
  info.version = OSTREL_TRY(cursor.i32());
  info.base = OSTREL_TRY(cursor.i16());
  info.num_decimal_digits = OSTREL_TRY(cursor.i16());
  info.leading_zero = OSTREL_TRY(cursor.u8());
  info.grouping_size = OSTREL_TRY(cursor.i16());
  info.numerals = OSTREL_TRY(char_list(cursor));
  info.decimal_separator = OSTREL_TRY(char_list(cursor));
  info.grouping_separator = OSTREL_TRY(char_list(cursor));
  info.negative_number_format = OSTREL_TRY(char_list(cursor));
  info.is_zero_singular = OSTREL_TRY(cursor.u8());
  info.is_one_singular = OSTREL_TRY(cursor.u8());
  info.is_negative_one_singular = OSTREL_TRY(cursor.u8());
  info.is_two_or_more_singular = OSTREL_TRY(cursor.u8());
  info.is_negative_two_or_less_singular = OSTREL_TRY(cursor.u8());
  cursor.align4();
  info.treasure_prefix_letters = OSTREL_TRY(char_list(cursor));
  info.treasure_middle_letters = OSTREL_TRY(char_list(cursor));
  info.treasure_suffix_letters = OSTREL_TRY(char_list(cursor));
  info.male_player_letters = OSTREL_TRY(char_list(cursor));
  info.female_player_letters = OSTREL_TRY(char_list(cursor));
  for (auto& value : info.ime) {
    value = OSTREL_TRY(cursor.u32());
  }
  info.word_wrap_on_space = OSTREL_TRY(cursor.i32());
  info.additional_settings = OSTREL_TRY(char_list(cursor));
  info.additional_flags = OSTREL_TRY(cursor.u32());
  return info;
}

AssetResult<LanguageString> LanguageString::decode(dat::Cursor& cursor) {
  LanguageString string;
  string.id = OSTREL_TRY(cursor.data_id());
  string.text = OSTREL_TRY(cursor.archive_string());
  return string;
}

AssetResult<LanguageString> LanguageString::decode_classic(dat::Cursor& cursor) {
  LanguageString string;
  string.id = OSTREL_TRY(cursor.data_id());
  string.text = OSTREL_TRY(cursor.packobj_string());
  return string;
}

AssetResult<Font> Font::decode(dat::Cursor& cursor) {
  Font font;
  font.id = OSTREL_TRY(cursor.data_id());
  font.max_char_height = OSTREL_TRY(cursor.u32());
  font.max_char_width = OSTREL_TRY(cursor.u32());
  auto count = OSTREL_TRY(cursor.u32());
  font.chars =
      OSTREL_TRY(detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<FontChar> {
        FontChar glyph;
        glyph.unicode = OSTREL_TRY(c.u16());
        glyph.offset_x = OSTREL_TRY(c.u16());
        glyph.offset_y = OSTREL_TRY(c.u16());
        glyph.width = OSTREL_TRY(c.u8());
        glyph.height = OSTREL_TRY(c.u8());
        glyph.h_offset_before = OSTREL_TRY(c.u8());
        glyph.h_offset_after = OSTREL_TRY(c.u8());
        glyph.v_offset_before = OSTREL_TRY(c.u8());
        return glyph;
      }));
  font.num_dizozoztal_border_pixels = OSTREL_TRY(cursor.u32());
  font.num_vertical_border_pixels = OSTREL_TRY(cursor.u32());
  font.baseline_offset = OSTREL_TRY(cursor.u32());
  font.foreground_surface = OSTREL_TRY(cursor.data_id());
  font.background_surface = OSTREL_TRY(cursor.data_id());
  return font;
}

namespace escape {

namespace {

// The character an escape pair stands for, or 0 when the pair is no escape.
char escaped(char c) {
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '{':
    case '|':
    case '}':
      return c;
    case 'n':
      return '\n';
    case 'q':
      return '"';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

}  // namespace

std::string unescape(std::string text) {
  if (text.find('\\') == std::string::npos) {
    return text;
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      if (const char c = escaped(text[i + 1]); c != 0) {
        out += c;
        ++i;
        continue;
      }
    }
    // A lone backslash stays, and what follows it is read as ordinary text.
    out += text[i];
  }
  return out;
}

}  // namespace escape

void write_form(std::string& out, const StringTableEntry& value) {
  RecordForm(out, "StringTableEntry")
      .field("table", value.table)
      .field("strings", value.strings)
      .field("variables", value.variables)
      .field("has_var_names", value.has_var_names)
      .field("var_names", value.var_names)
      .end();
}

void write_form(std::string& out, const StringTable& value) {
  RecordForm(out, "StringTable")
      .field("id", value.id)
      .field("version", value.version)
      .field("bucket_index", value.bucket_index)
      .field("strings", value.strings)
      .end();
}

void write_form(std::string& out, const LanguageInfo& value) {
  RecordForm(out, "LanguageInfo")
      .field("version", value.version)
      .field("base", value.base)
      .field("num_decimal_digits", value.num_decimal_digits)
      .field("leading_zero", value.leading_zero)
      .field("grouping_size", value.grouping_size)
      .field("numerals", value.numerals)
      .field("decimal_separator", value.decimal_separator)
      .field("grouping_separator", value.grouping_separator)
      .field("negative_number_format", value.negative_number_format)
      .field("is_zero_singular", value.is_zero_singular)
      .field("is_one_singular", value.is_one_singular)
      .field("is_negative_one_singular", value.is_negative_one_singular)
      .field("is_two_or_more_singular", value.is_two_or_more_singular)
      .field("is_negative_two_or_less_singular", value.is_negative_two_or_less_singular)
      .field("treasure_prefix_letters", value.treasure_prefix_letters)
      .field("treasure_middle_letters", value.treasure_middle_letters)
      .field("treasure_suffix_letters", value.treasure_suffix_letters)
      .field("male_player_letters", value.male_player_letters)
      .field("female_player_letters", value.female_player_letters)
      .field("ime", value.ime)
      .field("word_wrap_on_space", value.word_wrap_on_space)
      .field("additional_settings", value.additional_settings)
      .field("additional_flags", value.additional_flags)
      .end();
}

void write_form(std::string& out, const LanguageString& value) {
  RecordForm(out, "LanguageString").field("id", value.id).field("text", value.text).end();
}

void write_form(std::string& out, const FontChar& value) {
  RecordForm(out, "FontChar")
      .field("unicode", value.unicode)
      .field("offset_x", value.offset_x)
      .field("offset_y", value.offset_y)
      .field("width", value.width)
      .field("height", value.height)
      .field("h_offset_before", value.h_offset_before)
      .field("h_offset_after", value.h_offset_after)
      .field("v_offset_before", value.v_offset_before)
      .end();
}

void write_form(std::string& out, const Font& value) {
  RecordForm(out, "Font")
      .field("id", value.id)
      .field("max_char_height", value.max_char_height)
      .field("max_char_width", value.max_char_width)
      .field("chars", value.chars)
      .field("num_dizozoztal_border_pixels", value.num_dizozoztal_border_pixels)
      .field("num_vertical_border_pixels", value.num_vertical_border_pixels)
      .field("baseline_offset", value.baseline_offset)
      .field("foreground_surface", value.foreground_surface)
      .field("background_surface", value.background_surface)
      .end();
}

}  // namespace ostrel::assets
