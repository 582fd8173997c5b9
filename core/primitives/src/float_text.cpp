#include <ostrel/primitives/float_text.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <mpfr.h>

#include <type_traits>

namespace ostrel::primitives {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_folded(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != word[i]) {
      return false;
    }
  }
  return true;
}

// "nan" or "nan(" [A-Za-z0-9_]* ")", any case.
bool is_nan_text(std::string_view text) {
  if (text.size() < 3 || !equals_folded(text.substr(0, 3), "nan")) {
    return false;
  }
  text.remove_prefix(3);
  if (text.empty()) {
    return true;
  }
  if (text.front() != '(' || text.back() != ')') {
    return false;
  }
  for (char c : text.substr(1, text.size() - 2)) {
    if (!is_digit(c) && !(lower(c) >= 'a' && lower(c) <= 'z') && c != '_') {
      return false;
    }
  }
  return true;
}

// A decimal number of the form above (no sign) as its digits without the point and the
// power of ten they are scaled by; none for any other text. The exponent saturates far beyond
// any float (a text cannot hold the digits to bring it back), so no text overflows it.
struct Decimal {
  std::string digits;
  std::int64_t exponent = 0;
  bool nonzero = false;
};

std::optional<Decimal> read_decimal(std::string_view text) {
  constexpr std::int64_t kSaturated = std::int64_t{1} << 50;
  Decimal decimal;
  std::size_t i = 0;
  while (i < text.size() && is_digit(text[i])) {
    decimal.digits.push_back(text[i]);
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      decimal.digits.push_back(text[i]);
      --decimal.exponent;
      ++i;
    }
  }
  if (decimal.digits.empty()) {
    return std::nullopt;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      ++i;
    }
    const std::size_t exponent_start = i;
    std::int64_t exponent = 0;
    while (i < text.size() && is_digit(text[i])) {
      exponent = std::min(kSaturated, exponent * 10 + (text[i] - '0'));
      ++i;
    }
    if (i == exponent_start) {
      return std::nullopt;
    }
    decimal.exponent += negative ? -exponent : exponent;
  }
  if (i != text.size()) {
    return std::nullopt;
  }
  decimal.nonzero = decimal.digits.find_first_not_of('0') != std::string::npos;
  return decimal;
}

// MPFR's exponent range is per thread; the type's range is set for one reading and the
// caller's range comes back afterwards. Values m * 2^e with 1/2 <= m < 1: e from the smallest
// subnormal's (-148 for a float, -1073 for a double) to the largest (128, 1024).
template <class T>
class TypeRange {
 public:
  TypeRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(std::numeric_limits<T>::min_exponent - std::numeric_limits<T>::digits + 1);
    mpfr_set_emax(std::numeric_limits<T>::max_exponent);
  }
  ~TypeRange() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }
  TypeRange(const TypeRange&) = delete;
  TypeRange& operator=(const TypeRange&) = delete;

 private:
  mpfr_exp_t emin_;
  mpfr_exp_t emax_;
};

// The decimal rounded once to a T; MPFR reads any number of digits and any exponent exactly.
// The text handed to it has no point, so the locale's radix character never matters.
template <class T>
T round_decimal(const Decimal& decimal) {
  const TypeRange<T> range;
  const std::string text = decimal.digits + "e" + std::to_string(decimal.exponent);
  mpfr_t value;
  mpfr_init2(value, std::numeric_limits<T>::digits);
  int inexact = mpfr_strtofr(value, text.c_str(), nullptr, 10, MPFR_RNDN);
  inexact = mpfr_check_range(value, inexact, MPFR_RNDN);
  mpfr_subnormalize(value, inexact, MPFR_RNDN);
  T out;
  if constexpr (std::is_same_v<T, float>) {
    out = mpfr_get_flt(value, MPFR_RNDN);
  } else {
    out = mpfr_get_d(value, MPFR_RNDN);
  }
  mpfr_clear(value);
  return out;
}

template <class T>
std::optional<T> read_number(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) {
    text.remove_prefix(1);
  }
  const T sign = negative ? T{-1} : T{1};
  if (equals_folded(text, "inf") || equals_folded(text, "infinity")) {
    return sign * std::numeric_limits<T>::infinity();
  }
  if (is_nan_text(text)) {
    return std::copysign(std::numeric_limits<T>::quiet_NaN(), sign);
  }
  const auto decimal = read_decimal(text);
  if (!decimal) {
    return std::nullopt;
  }
  const T magnitude = round_decimal<T>(*decimal);
  if (std::isinf(magnitude) || (magnitude == T{0} && decimal->nonzero)) {
    return std::nullopt;
  }
  return sign * magnitude;
}

}  // namespace

std::optional<float> read_float(std::string_view text) {
  return read_number<float>(text);
}

std::optional<double> read_double(std::string_view text) {
  return read_number<double>(text);
}

}  // namespace ostrel::primitives
