#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::client_contract {

// Equality after folding the letters A to Z to lower case; nothing else is folded.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);
bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix);
std::string ascii_lower(std::string_view text);

// A character with the Unicode White_Space property.
bool is_white_space(char32_t c);

// Unicode white space (as UTF-8) removed from the ends.
std::string_view trim_white(std::string_view text);
std::string_view trim_white_start(std::string_view text);
std::string_view trim_white_end(std::string_view text);

// An optional "+" or "-", then one or more digits 0 to 9 and nothing else, within the
// signed 32-bit range.
std::optional<std::int32_t> parse_signed_decimal(std::string_view text);
// An optional "+", then one or more digits 0 to 9 and nothing else, at most 4294967295.
std::optional<std::uint32_t> parse_unsigned_decimal(std::string_view text);

}  // namespace ostrel::client_contract
