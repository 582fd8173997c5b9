#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/rules/taboo.hpp>

#include <optional>
#include <vector>

namespace ostrel::rules {

namespace {

namespace cp1252 = primitives::cp1252;

std::uint8_t byte_at(std::span<const std::uint8_t> bytes, std::size_t i) {
  return i < bytes.size() ? bytes[i] : 0;
}

// The lists of the first audience 1 whose list key is 1 to 4.
std::vector<cp1252::Bytes> chosen_patterns(const assets::TabooTable& table) {
  std::vector<cp1252::Bytes> patterns;
  for (const auto& [audience, groups] : table.audiences) {
    if (audience != 1) {
      continue;
    }
    for (const auto& [key, words] : groups) {
      if (key < 1 || key > 4) {
        continue;
      }
      for (const std::string& word : words) {
        // A pattern with no Windows-1252 form can match no narrowed token.
        if (std::optional<cp1252::Bytes> bytes = cp1252::encode(word)) {
          patterns.push_back(std::move(*bytes));
        }
      }
    }
    break;
  }
  return patterns;
}

bool censors(const std::vector<cp1252::Bytes>& patterns, const primitives::HostEncoding& host,
             std::string_view token) {
  std::optional<cp1252::Bytes> narrowed = host.narrow(cp1252::to_utf16(token));
  if (!narrowed.has_value()) {
    return false;
  }
  for (std::uint8_t& c : *narrowed) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<std::uint8_t>(c - 'A' + 'a');
    }
  }
  for (const cp1252::Bytes& pattern : patterns) {
    if (taboo_pattern_matches(pattern, *narrowed)) {
      return true;
    }
  }
  return false;
}

std::vector<std::string_view> split_spaces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = text.find(' ', start);
    if (space == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, space - start));
    start = space + 1;
  }
}

// One UTF-8 character: its code point (U+FFFD for a malformed byte) and its length.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  const auto b = static_cast<std::uint8_t>(text[at]);
  std::size_t length = b < 0x80           ? 1
                       : (b >> 5) == 0x6  ? 2
                       : (b >> 4) == 0xE  ? 3
                       : (b >> 3) == 0x1E ? 4
                                          : 0;
  if (length == 0 || at + length > text.size()) {
    return {U'\uFFFD', 1};
  }
  char32_t cp = length == 1 ? b : b & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<std::uint8_t>(text[at + i]);
    if ((c & 0xC0) != 0x80) {
      return {U'\uFFFD', 1};
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, length};
}

// Letters and numbers. ASCII and Latin-1 exactly; above them everything but the common
// punctuation, symbol and space blocks counts, which is what chat text in the game's
// languages needs.
bool is_alphanumeric(char32_t c) {
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  }
  if (c < 0x100) {
    return c == 0xAA || c == 0xB2 || c == 0xB3 || c == 0xB5 || c == 0xB9 || c == 0xBA ||
           (c >= 0xBC && c <= 0xBE) || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
  }
  const bool punctuation_or_symbol = (c >= 0x2000 && c <= 0x206F) ||  // general punctuation
                                     (c >= 0x20A0 && c <= 0x20CF) ||  // currency
                                     (c >= 0x2100 && c <= 0x214F && c != 0x2102 && c != 0x2115) ||
                                     (c >= 0x2190 && c <= 0x2BFF) ||  // arrows .. symbols
                                     (c >= 0x3000 && c <= 0x303F) ||  // CJK punctuation
                                     (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF0F) ||
                                     (c >= 0xFF1A && c <= 0xFF20) || c == 0xFFFD ||
                                     (c >= 0x1F000 && c <= 0x1FAFF);  // emoji
  return !punctuation_or_symbol;
}

std::string_view trim_to_core(std::string_view piece) {
  std::size_t start = 0;
  while (start < piece.size()) {
    const auto [cp, length] = decode_at(piece, start);
    if (is_alphanumeric(cp)) {
      break;
    }
    start += length;
  }
  std::size_t end = start;
  std::size_t core_end = start;
  while (end < piece.size()) {
    const auto [cp, length] = decode_at(piece, end);
    end += length;
    if (is_alphanumeric(cp)) {
      core_end = end;
    }
  }
  return piece.substr(start, core_end - start);
}

}  // namespace

bool taboo_pattern_matches(std::span<const std::uint8_t> pattern,
                           std::span<const std::uint8_t> token) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::optional<std::size_t> star;
  while (true) {
    const std::uint8_t pc = byte_at(pattern, p);
    if (pc == '*') {
      star = p;
      const std::uint8_t k = byte_at(pattern, p + 1);
      while (byte_at(token, t) != 0 && byte_at(token, t) != k) {
        ++t;
      }
      if (byte_at(token, t) == 0) {
        return k == 0;
      }
      ++p;
      continue;
    }
    const std::uint8_t tc = byte_at(token, t);
    if (pc == tc) {
      if (pc == 0) {
        return true;
      }
      ++p;
      ++t;
      continue;
    }
    if (!star.has_value()) {
      return false;
    }
    // The served matcher retries from the byte that differed, not from one past where the
    // last attempt began, so some patterns with a repeated byte after "*" miss.
    p = *star;
  }
}

bool censors_chat_token(const assets::TabooTable& table, const primitives::HostEncoding& host,
                        std::string_view token) {
  return censors(chosen_patterns(table), host, token);
}

bool contains_taboo_word(const assets::TabooTable& table, const primitives::HostEncoding& host,
                         std::string_view text) {
  const std::vector<cp1252::Bytes> patterns = chosen_patterns(table);
  for (std::string_view piece : split_spaces(text)) {
    if (censors(patterns, host, piece)) {
      return true;
    }
  }
  return false;
}

std::string filter_chat_line(const assets::TabooTable& table, const primitives::HostEncoding& host,
                             std::string_view line) {
  const std::vector<cp1252::Bytes> patterns = chosen_patterns(table);
  std::string result(line);
  for (std::string_view piece : split_spaces(line)) {
    if (piece.empty() || !censors(patterns, host, piece)) {
      continue;
    }
    const std::string_view core = trim_to_core(piece);
    std::string replacement;
    if (core.empty()) {
      replacement = kTabooMask;
    } else {
      const std::size_t at = piece.find(core);
      replacement = std::string(piece.substr(0, at));
      replacement += kTabooMask;
      replacement += piece.substr(at + core.size());
    }
    std::string next;
    std::size_t from = 0;
    while (true) {
      const std::size_t found = result.find(piece, from);
      if (found == std::string::npos) {
        break;
      }
      next.append(result, from, found - from);
      next += replacement;
      from = found + piece.size();
    }
    next.append(result, from, std::string::npos);
    result = std::move(next);
  }
  return result;
}

}  // namespace ostrel::rules
