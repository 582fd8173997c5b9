#include <ostrel/client-contract/text_case.hpp>
#include <ostrel/primitives/utf8.hpp>

namespace ostrel::client_contract {

namespace {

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
  const auto first = primitives::utf8::decode_at(text, 0);
  if (!first.code) {
    return std::string(text);
  }
  const char32_t c = *first.code;
  const std::size_t length = first.length;
  std::string out;
  if (c == 0xDF) {
    out = "SS";
  } else {
    primitives::utf8::append(out, upper(c));
  }
  out += text.substr(length);
  return out;
}

}  // namespace ostrel::client_contract
