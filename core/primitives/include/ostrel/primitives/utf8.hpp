#pragma once

// UTF-8, the encoding of the program's own strings.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::primitives::utf8 {

// One character: its code point and its length in bytes. A byte that does not start a valid
// sequence (a stray continuation, an overlong form, a surrogate, a value beyond U+10FFFF, a
// sequence cut short) is a one-byte character with no code point, so each bad byte counts
// once.
struct Decoded {
  std::optional<char32_t> code;
  std::size_t length = 1;
};

// The character that starts at `at`, which must be below text.size().
Decoded decode_at(std::string_view text, std::size_t at);

// Appends the code point (below 0x110000) in UTF-8.
void append(std::string& out, char32_t code_point);

bool is_valid(std::string_view text);

}  // namespace ostrel::primitives::utf8
