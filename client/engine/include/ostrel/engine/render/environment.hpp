#pragma once

// The renderer's environment switches: a switch is on when its variable is set to a non-empty
// value other than "0" ("00", "false" and "off" all turn it on).

#include <optional>
#include <string_view>

namespace ostrel::engine {

// The variable's value, nothing when it is not set.
std::optional<std::string_view> environment_value(const char* name);

bool switch_on(std::optional<std::string_view> value);

}  // namespace ostrel::engine
