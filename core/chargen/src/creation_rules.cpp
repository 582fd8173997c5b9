#include <ostrel/chargen/creation_rules.hpp>

#include <cstddef>

namespace ostrel::chargen {

bool name_length_ok(std::string_view name) {
  if (name.empty()) {
    return false;
  }
  // Count the bytes that start a UTF-8 sequence; continuation bytes (10xxxxxx) belong to the
  // character before them.
  std::size_t characters = 0;
  for (unsigned char byte : name) {
    if ((byte & 0xC0) != 0x80) {
      ++characters;
    }
  }
  return characters <= 32;
}

}  // namespace ostrel::chargen
