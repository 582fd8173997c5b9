#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/utf8.hpp>

#include "bestfit_table.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace ostrel::primitives::cp1252 {

namespace {

// What the bytes 0x80 to 0x9F decode to. The five bytes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the C1 controls of the same value.
constexpr std::array<char16_t, 32> kHighRow = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// Spaces, dashes and quotes that Windows' table leaves without a best fit; consulted only
// after it. Sorted by unit.
constexpr std::array<BestFitEntry, 11> kSupplement = {{
    {0x2007, 0xA0},  // figure space, to no-break space
    {0x2008, 0x20},  // punctuation space
    {0x2009, 0x20},  // thin space
    {0x200A, 0x20},  // hair space
    {0x2012, 0x2D},  // figure dash
    {0x2015, 0x2D},  // horizontal bar
    {0x201B, 0x27},  // single high-reversed-9 quotation mark
    {0x201F, 0x22},  // double high-reversed-9 quotation mark
    {0x202F, 0xA0},  // narrow no-break space, to no-break space
    {0x2033, 0x22},  // double prime
    {0x2036, 0x22},  // reversed double prime
}};

std::optional<std::uint8_t> find(std::span<const BestFitEntry> table, char16_t unit) {
  auto it = std::lower_bound(table.begin(), table.end(), unit,
                             [](const BestFitEntry& entry, char16_t u) { return entry.unit < u; });
  if (it != table.end() && it->unit == unit) {
    return it->byte;
  }
  return std::nullopt;
}

// The UTF-8 form of every byte from 0x80 up: one to three bytes, and how many.
struct HighForm {
  std::array<char, 3> bytes{};
  std::uint8_t length = 0;
};

constexpr std::array<HighForm, 128> kHighForms = [] {
  std::array<HighForm, 128> forms{};
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const char32_t c = i < kHighRow.size() ? kHighRow[i] : static_cast<char32_t>(0x80 + i);
    HighForm& form = forms[i];
    if (c < 0x800) {
      form.bytes = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0};
      form.length = 2;
    } else {
      form.bytes = {static_cast<char>(0xE0 | (c >> 12)),
                    static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
      form.length = 3;
    }
  }
  return forms;
}();

// How many bytes from `from` on are below 0x80, eight at a time.
std::size_t ascii_run(ByteView bytes, std::size_t from) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t at = from;
  while (bytes.size() - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    if ((word & kHighBits) != 0) {
      break;
    }
    at += 8;
  }
  while (at < bytes.size() && bytes[at] < 0x80) {
    ++at;
  }
  return at - from;
}

constexpr char32_t kMalformed = 0xFFFFFFFF;

// Takes one code point off the UTF-8 text; a malformed sequence gives kMalformed and takes
// one byte, so each bad byte counts once.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto decoded = utf8::decode_at(text, pos);
  pos += decoded.length;
  return decoded.code.value_or(kMalformed);
}

}  // namespace

char16_t byte_to_unit(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) {
    return kHighRow[byte - 0x80];
  }
  return byte;
}

std::string decode(ByteView bytes) {
  std::string text;
  decode_into(bytes, text);
  return text;
}

void decode_into(ByteView bytes, std::string& text) {
  // Most protocol text is plain ASCII, which is its own UTF-8.
  if (is_ascii(bytes)) {
    text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return;
  }
  const std::size_t head = ascii_run(bytes, 0);
  std::size_t size = head;
  for (std::size_t i = head; i < bytes.size(); ++i) {
    size += bytes[i] < 0x80 ? 1 : kHighForms[bytes[i] - 0x80].length;
  }
  text.resize(size);
  char* out = text.data();
  std::memcpy(out, bytes.data(), head);
  out += head;
  for (std::size_t at = head; at < bytes.size();) {
    if (bytes[at] >= 0x80) {
      const HighForm& form = kHighForms[bytes[at] - 0x80];
      std::memcpy(out, form.bytes.data(), form.length);
      out += form.length;
      ++at;
      continue;
    }
    const std::size_t run = ascii_run(bytes, at);
    std::memcpy(out, bytes.data() + at, run);
    out += run;
    at += run;
  }
}

std::string decode(std::string_view bytes) {
  return decode(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::uint8_t> unit_to_byte(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
    return static_cast<std::uint8_t>(unit);
  }
  // The rest of the code page: the 0x80 to 0x9F row, including its five C1 controls.
  for (std::size_t i = 0; i < kHighRow.size(); ++i) {
    if (kHighRow[i] == unit) {
      return static_cast<std::uint8_t>(0x80 + i);
    }
  }
  return std::nullopt;
}

std::optional<std::uint8_t> best_fit_byte(char16_t unit) {
  if (auto exact = unit_to_byte(unit)) {
    return exact;
  }
  if (auto fit = find(best_fit_table(), unit)) {
    return fit;
  }
  return find(kSupplement, unit);
}

std::optional<Bytes> encode(std::string_view text) {
  Bytes bytes;
  bytes.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t code_point = next_code_point(text, pos);
    if (code_point > 0xFFFF) {
      return std::nullopt;
    }
    auto byte = unit_to_byte(static_cast<char16_t>(code_point));
    if (!byte) {
      return std::nullopt;
    }
    bytes.push_back(*byte);
  }
  return bytes;
}

Bytes encode_lossy(std::string_view text) {
  Bytes bytes;
  bytes.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t code_point = next_code_point(text, pos);
    if (code_point == kMalformed) {
      bytes.push_back('?');
    } else if (code_point > 0xFFFF) {
      // Two UTF-16 units, neither with a byte.
      bytes.push_back('?');
      bytes.push_back('?');
    } else {
      bytes.push_back(unit_to_byte(static_cast<char16_t>(code_point)).value_or('?'));
    }
  }
  return bytes;
}

Bytes escape_non_ascii(std::u16string_view units) {
  static constexpr char kDigits[] = "0123456789abcdef";
  Bytes bytes;
  bytes.reserve(units.size());
  for (char16_t unit : units) {
    if (unit < 0x80) {
      bytes.push_back(static_cast<std::uint8_t>(unit));
      continue;
    }
    bytes.push_back('<');
    for (int shift = 12; shift >= 0; shift -= 4) {
      bytes.push_back(static_cast<std::uint8_t>(kDigits[(unit >> shift) & 0xF]));
    }
    bytes.push_back('>');
  }
  return bytes;
}

std::u16string to_utf16(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t code_point = next_code_point(text, pos);
    if (code_point == kMalformed) {
      code_point = 0xFFFD;
    }
    if (code_point > 0xFFFF) {
      code_point -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code_point));
    }
  }
  return units;
}

}  // namespace ostrel::primitives::cp1252
