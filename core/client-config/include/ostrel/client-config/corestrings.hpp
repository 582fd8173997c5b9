#pragma once

// The served game's core display strings: the dialog titles and the sentences of start-up
// failures, with "%1" to "%3" placeholders.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::client_config::corestrings {

// The text of the id with every "%1" replaced by the first argument, then every "%2" by the
// second and every "%3" by the third; further arguments are ignored. An unknown id gives
// "<corestrings.dll not found. Tried to print stringID {id}>".
std::string display_string(std::uint32_t id, std::span<const std::string_view> arguments = {});

}  // namespace ostrel::client_config::corestrings
