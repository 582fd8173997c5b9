#pragma once

// Reads a decimal number text as a float or a double, the one reader for every component that takes
// a number from a text (option values, typed values). The standard library's floating-point
// from_chars is not on every platform the client builds for, so the reading is ours.

#include <optional>
#include <string_view>

namespace ostrel::primitives {

// The whole text as a float, correctly rounded (to nearest, ties to even, with the float's
// subnormals):
//   an optional '-', then digits with an optional '.' (at least one digit in all), then an
//   optional exponent: 'e' or 'E', an optional sign and at least one digit;
//   or an optional '-' and "inf", "infinity", "nan", or "nan(" letters, digits and '_' ")",
//   in any case.
// No leading '+', no white space, no hexadecimal form. None when the text is anything else
// or when a number rounds to infinity or, not being zero, to zero.
std::optional<float> read_float(std::string_view text);

// The same text form as a double.
std::optional<double> read_double(std::string_view text);

}  // namespace ostrel::primitives
