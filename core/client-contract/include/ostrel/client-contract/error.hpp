#pragma once

// The contract layer's refusals, one type with a plain-sentence display.

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::client_contract {

enum class ContractError : std::uint8_t {
  NotAWebLink,      // a clicked text that is not exactly one http or https link
  NotEightBitText,  // a preferences file in UTF-16 or holding NUL bytes
};

// "The text is not one web link starting with http:// or https://.", "the preferences file
// is not 8-bit text".
std::string_view message(ContractError error);
void write_form(std::string& out, ContractError error);

}  // namespace ostrel::client_contract
