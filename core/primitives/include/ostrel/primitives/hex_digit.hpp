#pragma once

// The value of one hexadecimal digit, as the readers of packed hex texts and of C-style
// numbers in typed commands both need it.

#include <optional>

namespace ostrel::primitives {

// 0 to 15 for the digits 0 to 9, a to f and A to F; none for any other character.
constexpr std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return std::nullopt;
}

}  // namespace ostrel::primitives
