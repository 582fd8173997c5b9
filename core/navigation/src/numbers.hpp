#pragma once

// Strict number reading for the navigation text stores: decimal digits only (with the
// signs each field allows), never past the type's range, and coordinates in plain decimal
// notation only, so a store text cannot smuggle in "inf", "nan" or hexadecimal floats.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel::navigation::detail {

// Digits with an optional leading "+".
std::optional<std::uint32_t> read_u32(std::string_view text);
std::optional<std::uint64_t> read_u64(std::string_view text);
// Digits with an optional leading "+" or "-".
std::optional<std::int32_t> read_i32(std::string_view text);
// Hexadecimal digits with an optional leading "+".
std::optional<std::uint32_t> read_hex_u32(std::string_view text);
// [sign] digits [. digits] [e [sign] digits], at least one digit before the exponent, and a
// finite single-precision result.
std::optional<float> read_float(std::string_view text);

}  // namespace ostrel::navigation::detail
