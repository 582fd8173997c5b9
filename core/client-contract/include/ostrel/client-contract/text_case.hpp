#pragma once

#include <string>
#include <string_view>

namespace ostrel::client_contract {

// The text with its first character in upper case and the rest unchanged. Covers the
// alphabets the served game's names use: Latin (with the Latin-1 and Latin Extended-A
// letters, and "ß" becoming "SS"), Greek and Cyrillic.
std::string upper_first(std::string_view text);

}  // namespace ostrel::client_contract
