#include <ostrel/client-model/chat/chat_text.hpp>

#include <charconv>
#include <type_traits>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/primitives/float_text.hpp>
#include <ostrel/primitives/utf16.hpp>
#include <ostrel/primitives/utf8.hpp>

namespace ostrel::client_model::chat_text {

namespace {

bool is_five(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

template <class T>
std::optional<T> parse_float(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // The sign is taken here, so a second one ("+-1") is refused below.
  if (text.empty() || text[0] == '+' || text[0] == '-') {
    return std::nullopt;
  }
  std::optional<T> read;
  if constexpr (std::is_same_v<T, float>) {
    read = primitives::read_float(text);
  } else {
    read = primitives::read_double(text);
  }
  if (!read) {
    return std::nullopt;
  }
  return negative ? -*read : *read;
}

char32_t lower_code(char32_t c) {
  if (c >= 'A' && c <= 'Z') {
    return c + 32;
  }
  // Latin-1: À to Þ except the multiplication sign.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
    return c + 32;
  }
  // Latin Extended-A: pairs of upper and lower case, with the odd stretches.
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) {
      return 'i';
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
      return (c % 2 == 1) ? c + 1 : c;
    }
    if (c == 0x178) {
      return 0xFF;
    }
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) {
      return c;
    }
    return (c % 2 == 0) ? c + 1 : c;
  }
  // Greek.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) {
    return c + 32;
  }
  if (c == 0x386) {
    return 0x3AC;
  }
  if (c >= 0x388 && c <= 0x38A) {
    return c + 37;
  }
  if (c == 0x38C) {
    return 0x3CC;
  }
  if (c == 0x38E || c == 0x38F) {
    return c + 63;
  }
  // Cyrillic.
  if (c >= 0x400 && c <= 0x40F) {
    return c + 80;
  }
  if (c >= 0x410 && c <= 0x42F) {
    return c + 32;
  }
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) {
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c == 0x4C0) {
    return 0x4CF;
  }
  if (c >= 0x4C1 && c <= 0x4CE) {
    return (c % 2 == 1) ? c + 1 : c;
  }
  return c;
}

}  // namespace

std::string_view trim5_start(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_five(text[start])) {
    ++start;
  }
  return text.substr(start);
}

std::string_view trim5(std::string_view text) {
  text = trim5_start(text);
  std::size_t end = text.size();
  while (end > 0 && is_five(text[end - 1])) {
    --end;
  }
  return text.substr(0, end);
}

std::string_view trim_white(std::string_view text) {
  return client_contract::trim_white(text);
}

std::string_view trim_white_start(std::string_view text) {
  return client_contract::trim_white_start(text);
}

std::string_view skip_name_marks(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == '~' || text[start] == '+')) {
    ++start;
  }
  return text.substr(start);
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    auto decoded = primitives::utf8::decode_at(text, at);
    if (decoded.code) {
      primitives::utf8::append(out, lower_code(*decoded.code));
    } else {
      out.push_back(text[at]);
    }
    at += decoded.length;
  }
  return out;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    at += primitives::utf8::decode_at(text, at).length;
    ++count;
  }
  return count;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  while (at < text.size() && count > 0) {
    at += primitives::utf8::decode_at(text, at).length;
    --count;
  }
  return text.substr(0, at);
}

std::size_t white_space_length_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) {
    return 0;
  }
  auto decoded = primitives::utf8::decode_at(text, at);
  if (decoded.code && is_unicode_space(*decoded.code)) {
    return decoded.length;
  }
  return 0;
}

std::optional<std::string> from_utf16(std::u16string_view units) {
  return primitives::utf16::to_utf8(units, primitives::utf16::Policy::Strict);
}

std::vector<std::string_view> split_white(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  std::size_t start = 0;
  while (at < text.size()) {
    const std::size_t white = white_space_length_at(text, at);
    if (white == 0) {
      at += primitives::utf8::decode_at(text, at).length;
      continue;
    }
    if (at > start) {
      pieces.push_back(text.substr(start, at - start));
    }
    at += white;
    start = at;
  }
  if (text.size() > start) {
    pieces.push_back(text.substr(start));
  }
  return pieces;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto decoded = primitives::utf8::decode_at(text, at);
    if (decoded.code) {
      out.append(text.substr(at, decoded.length));
    } else {
      primitives::utf8::append(out, 0xFFFD);
    }
    at += decoded.length;
  }
  return out;
}

std::optional<float> parse_f32(std::string_view text) {
  return parse_float<float>(text);
}

std::optional<double> parse_f64(std::string_view text) {
  return parse_float<double>(text);
}

}  // namespace ostrel::client_model::chat_text
