#include <ostrel/rules/names.hpp>

#include <cstdint>
#include <vector>

namespace ostrel::rules {

namespace {

constexpr std::size_t kWindow = 32;

bool is_letter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_high(std::uint8_t c) {
  return c >= 0x80;
}

std::uint8_t lower(std::uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

std::uint8_t upper(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

enum class Mark : std::uint8_t { Upper, Lower, Keep };

bool starts_with_folded(const std::vector<std::uint8_t>& bytes, std::size_t at,
                        std::string_view prefix) {
  if (at + prefix.size() > bytes.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(bytes[at + i]) != static_cast<std::uint8_t>(prefix[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string format_name(std::string_view typed) {
  std::string_view window = typed.substr(0, typed.find('\0'));
  while (!window.empty() && window.back() == ' ') {
    window.remove_suffix(1);
  }
  window = window.substr(0, kWindow);
  const auto at = [&window](std::size_t i) -> std::uint8_t {
    return i < window.size() ? static_cast<std::uint8_t>(window[i]) : 0;
  };

  // Each byte is judged by its neighbours as typed, not as kept.
  std::vector<std::uint8_t> kept;
  for (std::size_t i = 0; i < window.size(); ++i) {
    const std::uint8_t c = at(i);
    bool survives = false;
    if (i == 0) {
      survives = is_letter(c);
    } else {
      const std::uint8_t prev = at(i - 1);
      const std::uint8_t next = at(i + 1);
      if (is_letter(c)) {
        survives = true;
      } else if (c == '-') {
        survives = prev != '-' && (is_letter(prev) || is_high(prev)) &&
                   (is_letter(next) || next == '-' || is_high(next));
      } else if (c == '\'') {
        survives = prev != 0 && prev != '\'' &&
                   (is_letter(prev) || is_high(prev) || is_letter(next) || is_high(next));
      } else if (c == ' ') {
        survives = prev != 0 && prev != ' ' && next != 0;
      }
    }
    if (survives) {
      kept.push_back(c);
    }
  }

  std::vector<Mark> marks(kept.size(), Mark::Lower);
  if (!marks.empty()) {
    marks[0] = Mark::Upper;
  }
  for (std::size_t p = 0; p < kept.size(); ++p) {
    const bool word_start =
        p == 0 || kept[p - 1] == ' ' || kept[p - 1] == '\'' || kept[p - 1] == '-';
    if (!word_start) {
      continue;
    }
    if (p > 0) {
      marks[p] = Mark::Keep;
    }
    const std::size_t remaining = kept.size() - p;
    if (remaining >= 3) {
      for (std::string_view prefix : {"de", "di", "du", "le", "la", "mc"}) {
        if (starts_with_folded(kept, p, prefix)) {
          marks[p + 2] = Mark::Keep;
        }
      }
    }
    if (remaining >= 4) {
      for (std::string_view prefix : {"mac", "von", "van"}) {
        if (starts_with_folded(kept, p, prefix)) {
          marks[p + 3] = Mark::Keep;
        }
      }
    }
    if (remaining >= 5 && starts_with_folded(kept, p, "fitz")) {
      marks[p + 4] = Mark::Keep;
    }
  }

  // Roman numerals as typed in capitals stay capitals: "Louis XIV".
  for (std::size_t p = 0; p < kept.size();) {
    if (!is_letter(kept[p])) {
      ++p;
      continue;
    }
    std::size_t end = p;
    bool numeral = true;
    while (end < kept.size() && is_letter(kept[end])) {
      numeral = numeral && (kept[end] == 'I' || kept[end] == 'V' || kept[end] == 'X');
      ++end;
    }
    if (numeral) {
      for (std::size_t i = p; i < end; ++i) {
        marks[i] = Mark::Upper;
      }
    }
    p = end;
  }

  std::string result;
  result.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const std::uint8_t c = marks[i] == Mark::Upper   ? upper(kept[i])
                           : marks[i] == Mark::Lower ? lower(kept[i])
                                                     : kept[i];
    result.push_back(static_cast<char>(c));
  }
  return result;
}

}  // namespace ostrel::rules
