#include "numbers.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace ostrel::navigation::detail {

namespace {

std::optional<std::uint64_t> read_digits(std::string_view text, std::uint64_t limit,
                                         unsigned base) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (value > (limit - digit) / base) {
      return std::nullopt;
    }
    value = value * base + digit;
  }
  return value;
}

std::string_view drop_plus(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

std::optional<std::uint32_t> read_u32(std::string_view text) {
  const auto v = read_digits(drop_plus(text), std::numeric_limits<std::uint32_t>::max(), 10);
  if (!v) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*v);
}

std::optional<std::uint64_t> read_u64(std::string_view text) {
  return read_digits(drop_plus(text), std::numeric_limits<std::uint64_t>::max(), 10);
}

std::optional<std::int32_t> read_i32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
  const auto v = read_digits(text, limit, 10);
  if (!v) {
    return std::nullopt;
  }
  const auto magnitude = static_cast<std::int64_t>(*v);
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::optional<std::uint32_t> read_hex_u32(std::string_view text) {
  const auto v = read_digits(drop_plus(text), std::numeric_limits<std::uint32_t>::max(), 16);
  if (!v) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*v);
}

std::optional<float> read_float(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t begin = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      ++i;
    }
    return i - begin;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    ++i;
  }
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) {
    return std::nullopt;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
    if (digits() == 0) {
      return std::nullopt;
    }
  }
  if (i != text.size()) {
    return std::nullopt;
  }
  // The syntax is checked above, so strtod reads exactly this text; the decimal point is
  // the C locale's, which the program never changes.
  const std::string owned(text);
  const double value = std::strtod(owned.c_str(), nullptr);
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
    return std::nullopt;
  }
  return static_cast<float>(value);
}

}  // namespace ostrel::navigation::detail
