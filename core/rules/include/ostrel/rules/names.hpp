#pragma once

// Character names in the served game's form: letters, single spaces, apostrophes and
// hyphens, with its fixed capitalisation (Mc, Mac, von, roman numerals ...).

#include <string>
#include <string_view>

namespace ostrel::rules {

// What the player typed (8-bit bytes) in the game's form.
std::string format_name(std::string_view typed);

}  // namespace ostrel::rules
