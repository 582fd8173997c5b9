#pragma once

// The Windows-1252 code page, in which the served game carries its 8-bit text (names, chat,
// descriptions, most protocol strings, the data files' strings). The program's own strings
// are UTF-8; 16-bit text is UTF-16 code units.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::primitives::cp1252 {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Whether every byte is below 0x80, which makes the bytes their own UTF-8: read as words,
// the last one overlapping its neighbour, so that a short text takes two or three loads.
inline bool is_ascii(ByteView bytes) {
  const std::uint8_t* data = bytes.data();
  const std::size_t n = bytes.size();
  if (n >= 8) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::uint64_t seen = 0;
    std::uint64_t word = 0;
    for (std::size_t at = 0; at + 8 < n; at += 8) {
      std::memcpy(&word, data + at, 8);
      seen |= word;
    }
    std::memcpy(&word, data + n - 8, 8);
    return ((seen | word) & kHigh) == 0;
  }
  if (n >= 4) {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, data, 4);
    std::memcpy(&last, data + n - 4, 4);
    return ((first | last) & 0x80808080u) == 0;
  }
  std::uint8_t seen = 0;
  for (std::size_t at = 0; at < n; ++at) {
    seen |= data[at];
  }
  return seen < 0x80;
}

// Every byte decodes (the WHATWG windows-1252 decoder): the five bytes the code page leaves
// unassigned become the C1 controls of the same value. One character per byte.
std::string decode(ByteView bytes);
std::string decode(std::string_view bytes);
// The same into `text`, replacing what it held and keeping its storage where it is large
// enough: a reader of many strings allocates once.
void decode_into(ByteView bytes, std::string& text);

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
