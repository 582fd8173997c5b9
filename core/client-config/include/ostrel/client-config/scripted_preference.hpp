#pragma once

// A line of a script of the form key "=" value turned into a typed preference change.

#include <ostrel/client-contract/pref_value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ostrel::client_config {

// A fidelity key (any case) takes a signed decimal value, as a Bool when the options store
// registers the key as a flag, else as an Int; a key the options store registers as a UI
// preference (or "Debug.PerformancePanel") takes the value as the preferences file would
// give it. The key comes back as registered. Anything else is no preference.
std::optional<std::pair<std::string, client_contract::PrefValue>> scripted_preference(
    std::string_view line);

}  // namespace ostrel::client_config
