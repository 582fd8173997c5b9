#pragma once

// The host and port rules of the worlds a player enters or a link names.

#include <ostrel/launch/error.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace ostrel::launch {

// The trimmed host, a slice of the text; refused (NoHost) when empty or (BadHost) holding
// white space, a colon or a slash. Nothing else is checked: no look-up, no length limit,
// letters keep their case.
std::expected<std::string_view, LaunchError> custom_host(std::string_view text);

// The trimmed text as a decimal port from 1 to 65535, an optional "+" before it; else BadPort.
std::expected<std::uint16_t, LaunchError> custom_port(std::string_view text);

}  // namespace ostrel::launch
