#pragma once

// Rules of character creation that stand apart from the creation tables.

#include <string_view>

namespace ostrel::chargen {

// A character name is not empty and holds at most 32 characters, counted as Unicode scalar
// values rather than bytes (a name of 32 two-byte characters fits).
bool name_length_ok(std::string_view name);

}  // namespace ostrel::chargen
