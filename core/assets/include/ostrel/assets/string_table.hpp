#pragma once

// The records behind the interface's texts: string tables (message texts by id with their
// variables), the language description, single language strings and fonts; and the
// unescaping the interface applies to the game's texts.

#include <ostrel/assets/decode.hpp>
#include <ostrel/assets/error.hpp>
#include <ostrel/dat/cursor.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::assets {

struct StringTableEntry {
  DataId table;
  std::vector<std::string> strings;
  std::vector<std::uint32_t> variables;
  // As stored; 0 means no names follow.
  std::uint8_t has_var_names = 0;
  std::vector<std::string> var_names;
  friend bool operator==(const StringTableEntry&, const StringTableEntry&) = default;
};

struct StringTable : Decode<StringTable> {
  DataId id;
  std::uint32_t version = 0;
  std::uint8_t bucket_index = 0;
  std::vector<std::pair<std::uint32_t, StringTableEntry>> strings;

  static AssetResult<StringTable> decode(dat::Cursor& cursor);
  friend bool operator==(const StringTable&, const StringTable&) = default;
};

// The language description: number formatting, singular rules, letter sets and settings.
// It carries no id of its own.
struct LanguageInfo : Decode<LanguageInfo> {
  std::int32_t version = 0;
  std::int16_t base = 0;
  std::int16_t num_decimal_digits = 0;
  std::uint8_t leading_zero = 0;
  std::int16_t grouping_size = 0;
  std::string numerals;
  std::string decimal_separator;
  std::string grouping_separator;
  std::string negative_number_format;
  std::uint8_t is_zero_singular = 0;
  std::uint8_t is_one_singular = 0;
  std::uint8_t is_negative_one_singular = 0;
  std::uint8_t is_two_or_more_singular = 0;
  std::uint8_t is_negative_two_or_less_singular = 0;
  std::string treasure_prefix_letters;
  std::string treasure_middle_letters;
  std::string treasure_suffix_letters;
  std::string male_player_letters;
  std::string female_player_letters;
  std::array<std::uint32_t, 17> ime{};
  std::int32_t word_wrap_on_space = 0;
  std::string additional_settings;
  std::uint32_t additional_flags = 0;

  static AssetResult<LanguageInfo> decode(dat::Cursor& cursor);
  friend bool operator==(const LanguageInfo&, const LanguageInfo&) = default;
};

struct LanguageString : Decode<LanguageString> {
  DataId id;
  std::string text;

  // Modern: an archive string; classic: a packed-object string.
  static AssetResult<LanguageString> decode(dat::Cursor& cursor);
  static AssetResult<LanguageString> decode_classic(dat::Cursor& cursor);
  friend bool operator==(const LanguageString&, const LanguageString&) = default;
};

struct FontChar {
  std::uint16_t unicode = 0;
  std::uint16_t offset_x = 0;
  std::uint16_t offset_y = 0;
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint8_t h_offset_before = 0;
  std::uint8_t h_offset_after = 0;
  std::uint8_t v_offset_before = 0;
  friend bool operator==(const FontChar&, const FontChar&) = default;
};

struct Font : Decode<Font> {
  DataId id;
  std::uint32_t max_char_height = 0;
  std::uint32_t max_char_width = 0;
  std::vector<FontChar> chars;
  std::uint32_t num_dizozoztal_border_pixels = 0;
  std::uint32_t num_vertical_border_pixels = 0;
  std::uint32_t baseline_offset = 0;
  DataId foreground_surface;
  DataId background_surface;

  static AssetResult<Font> decode(dat::Cursor& cursor);
  friend bool operator==(const Font&, const Font&) = default;
};

// A u8 count of UTF-16 units, then the units; unpaired surrogates become U+FFFD.
AssetResult<std::string> char_list(dat::Cursor& cursor);

namespace escape {

// Backslash escapes of the game's texts: \n, \q, \r, \t and a backslash before one of
// ! # $ [ \ ] ^ { | } give one character; any other backslash stays.
std::string unescape(std::string text);

}  // namespace escape

void write_form(std::string& out, const StringTableEntry& value);
void write_form(std::string& out, const StringTable& value);
void write_form(std::string& out, const LanguageInfo& value);
void write_form(std::string& out, const LanguageString& value);
void write_form(std::string& out, const FontChar& value);
void write_form(std::string& out, const Font& value);

}  // namespace ostrel::assets
