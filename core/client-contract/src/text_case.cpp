#include <ostrel/client-contract/text_case.hpp>

namespace ostrel::client_contract {

namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the first character; length 0 when the text does not start with valid UTF-8.
char32_t first_character(std::string_view text, std::size_t& length) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  length = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (length == 0 || length > text.size()) {
    length = 0;
    return 0;
  }
  char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    if ((b & 0xC0) != 0x80) {
      length = 0;
      return 0;
    }
    c = (c << 6) | (b & 0x3F);
  }
  return c;
}

char32_t upper(char32_t c) {
  if (c >= U'a' && c <= U'z') {
    return c - 32;
  }
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
    return c - 32;
  }
  if (c == 0xFF) {
    return 0x178;
  }
  // Latin Extended-A pairs capital/small at even/odd code points, except a run in the middle
  // that pairs odd/even.
  if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178 &&
      c != 0x17F) {
    const bool odd_small = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    if (odd_small) {
      return (c & 1) ? c - 1 : c;
    }
    return (c & 1) ? c : c - 1;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) {
    return c - 32;
  }
  if (c == 0x3C2) {
    return 0x3A3;
  }
  if (c >= 0x430 && c <= 0x44F) {
    return c - 32;
  }
  if (c >= 0x450 && c <= 0x45F) {
    return c - 80;
  }
  return c;
}

}  // namespace

std::string upper_first(std::string_view text) {
  if (text.empty()) {
    return "";
  }
  std::size_t length = 0;
  const char32_t c = first_character(text, length);
  if (length == 0) {
    return std::string(text);
  }
  std::string out;
  if (c == 0xDF) {
    out = "SS";
  } else {
    append_utf8(out, upper(c));
  }
  out += text.substr(length);
  return out;
}

}  // namespace ostrel::client_contract
