#pragma once

// Small text helpers shared by the chat modules: the five-character trim that the chat
// commands use, Unicode lower case for name comparison, and character counts.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::client_model::chat_text {

// Removes space, line feed, carriage return, tab and form feed from both ends.
std::string_view trim5(std::string_view text);
std::string_view trim5_start(std::string_view text);

// Unicode white space removed from both ends.
std::string_view trim_white(std::string_view text);
std::string_view trim_white_start(std::string_view text);

// Leading "~" and "+" characters removed.
std::string_view skip_name_marks(std::string_view text);

// The text in lower case: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters are
// folded; every other character (and every byte that is not valid UTF-8) is copied.
std::string unicode_lower(std::string_view text);

// Number of characters (Unicode scalar values; a byte that is not valid UTF-8 counts as one).
std::size_t char_count(std::string_view text);

// The first `count` characters of the text.
std::string_view first_chars(std::string_view text, std::size_t count);

// Whether the text starts with a Unicode white-space character; its length in bytes, else 0.
std::size_t white_space_length_at(std::string_view text, std::size_t at);

// UTF-16 units as UTF-8; none when a surrogate is unpaired.
std::optional<std::string> from_utf16(std::u16string_view units);

// The pieces of the text between runs of Unicode white space, empty pieces dropped.
std::vector<std::string_view> split_white(std::string_view text);

// The text with every byte that is not valid UTF-8 replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

// A number in the usual text form and nothing else: an optional sign, digits with an
// optional point, an optional exponent; also "inf", "infinity" and "nan" in any case. A
// value beyond the type's range is refused.
std::optional<float> parse_f32(std::string_view text);
std::optional<double> parse_f64(std::string_view text);

}  // namespace ostrel::client_model::chat_text
