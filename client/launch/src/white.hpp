#pragma once

#include <ostrel/client-contract/ascii.hpp>

#include <string_view>

namespace ostrel::launch::detail {

// Whether any Unicode white-space character occurs in the text. Trimming the start at each
// code point's first byte finds one with the shared white-space table.
inline bool holds_white(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) {
      continue;
    }
    if (client_contract::trim_white_start(text.substr(i)).size() != text.size() - i) {
      return true;
    }
  }
  return false;
}

}  // namespace ostrel::launch::detail
