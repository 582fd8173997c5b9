#pragma once

// The Windows-1252 code page, in which the served game carries its 8-bit text (names, chat,
// descriptions, most protocol strings, the data files' strings). The program's own strings
// are UTF-8; 16-bit text is UTF-16 code units.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::primitives::cp1252 {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Every byte decodes (the WHATWG windows-1252 decoder): the five bytes the code page leaves
// unassigned become the C1 controls of the same value. One character per byte.
std::string decode(ByteView bytes);
std::string decode(std::string_view bytes);

// None when any character has no exact byte (including characters above U+FFFF and
// malformed UTF-8 sequences).
std::optional<Bytes> encode(std::string_view text);

// One byte per UTF-16 unit of the text: the exact byte, or "?" where there is none. A
// character above U+FFFF (two units) becomes "??"; a malformed UTF-8 byte becomes "?".
Bytes encode_lossy(std::string_view text);

// The code point a byte decodes to.
char16_t byte_to_unit(std::uint8_t byte);

// The exact byte of a UTF-16 unit, if it has one.
std::optional<std::uint8_t> unit_to_byte(char16_t unit);

// The exact byte, else the byte Windows' best-fit mapping for code page 1252 gives, else
// the project's small supplement of spaces, dashes and quotes, else none.
std::optional<std::uint8_t> best_fit_byte(char16_t unit);

// ASCII text: units below 0x80 as themselves, every other unit as "<" + four lower-case hex
// digits + ">" (U+00E9 becomes <00e9>).
Bytes escape_non_ascii(std::u16string_view units);

// The UTF-8 text as UTF-16 units; a malformed byte becomes U+FFFD.
std::u16string to_utf16(std::string_view text);

}  // namespace ostrel::primitives::cp1252
