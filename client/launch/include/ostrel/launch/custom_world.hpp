#pragma once

// The host and port rules of the worlds a player enters or a link names.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace ostrel::launch {

enum class CustomWorldError : std::uint8_t { NoHost, BadHost, BadPort };

// "Enter the world's host name or address.", "The host cannot contain spaces, a colon or a
// slash.", "The port must be a number from 1 to 65535."
std::string_view message(CustomWorldError error);

void write_form(std::string& out, CustomWorldError error);

// The trimmed host, a slice of the text; refused when empty or holding white space, a colon
// or a slash. Nothing else is checked: no look-up, no length limit, letters keep their case.
std::expected<std::string_view, CustomWorldError> custom_host(std::string_view text);

// The trimmed text as a decimal port from 1 to 65535, an optional "+" before it.
std::expected<std::uint16_t, CustomWorldError> custom_port(std::string_view text);

}  // namespace ostrel::launch
