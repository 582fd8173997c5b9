#include <ostrel/primitives/utf16.hpp>
#include <ostrel/primitives/utf8.hpp>

namespace ostrel::primitives::utf16 {

namespace {

constexpr bool is_high(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool is_low(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

Decoded decode_at(std::u16string_view units, std::size_t at) {
  const char32_t unit = units[at];
  if (is_high(unit) && at + 1 < units.size() && is_low(units[at + 1])) {
    return {0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(units[at + 1]) - 0xDC00), 2};
  }
  if (is_high(unit) || is_low(unit)) {
    return {};
  }
  return {unit, 1};
}

std::optional<std::string> to_utf8(std::u16string_view units, Policy policy) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size();) {
    const Decoded decoded = decode_at(units, i);
    if (!decoded.code && policy == Policy::Strict) {
      return std::nullopt;
    }
    utf8::append(out, decoded.code.value_or(0xFFFD));
    i += decoded.length;
  }
  return out;
}

}  // namespace ostrel::primitives::utf16
