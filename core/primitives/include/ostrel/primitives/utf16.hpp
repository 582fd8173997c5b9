#pragma once

// UTF-16 code units, the game's wide text, read as the program's UTF-8. A surrogate that is
// not a high one followed by a low one is unpaired; what becomes of it is the caller's policy.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::primitives::utf16 {

enum class Policy {
  // Every unpaired surrogate becomes U+FFFD and the text reads on.
  Lenient,
  // An unpaired surrogate refuses the whole text.
  Strict,
};

// One character: its code point and its length in units (1 or 2). An unpaired surrogate is
// a one-unit character with no code point.
struct Decoded {
  std::optional<char32_t> code;
  std::size_t length = 1;
};

// The character that starts at `at`, which must be below units.size().
Decoded decode_at(std::u16string_view units, std::size_t at);

// The units as UTF-8. Under Lenient the result is always present; under Strict it is none
// when any surrogate is unpaired.
std::optional<std::string> to_utf8(std::u16string_view units, Policy policy);

}  // namespace ostrel::primitives::utf16
