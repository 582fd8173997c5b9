#pragma once

// UserPreferences.ini in memory: the entries it understood and every other line at its
// place between them, so that a file edited by hand or written by another program keeps all
// its other content when the client saves.

#include <ostrel/client-contract/error.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::client_contract {

struct UserPreferences {
  // (key, value) in file order. The key is the section name, ".", and the text before the
  // line's first "=" exactly as written; the value is the text after it.
  std::vector<std::pair<std::string, std::string>> entries;
  // Every line that is not an entry, with the number of entries before it.
  std::vector<std::pair<std::size_t, std::string>> lines;
  // Every section header, with the number of entries before it and the text in brackets.
  std::vector<std::pair<std::size_t, std::string>> sections;
  bool crlf = false;
  bool cp1252 = false;
  // The bytes began with a UTF-8 byte-order mark; it is written back in front.
  bool utf8_mark = false;

  // NotEightBitText for UTF-16 or NUL bytes.
  static std::expected<UserPreferences, ContractError> from_bytes(
      std::span<const std::uint8_t> bytes);
  static UserPreferences parse(std::string_view text);

  // The value of the last entry with that key (ASCII case ignored, nothing trimmed).
  std::optional<std::string> get(std::string_view key) const;

  // Replaces the value of the last entry of section.name, or adds the entry. True when the
  // document changed. A line break in any of the three texts, "=" in the name or "]" in the
  // section would add entries the caller never asked for, so such a call is refused (false).
  bool write_profile_string(std::string_view section, std::string_view name,
                            std::string_view value);

  // Index of the last entry whose key, trimmed, equals the key ignoring ASCII case: the
  // entry that loading applies for that key.
  std::optional<std::size_t> find_trimmed(std::string_view key) const;

  std::string to_text() const;
  std::vector<std::uint8_t> to_bytes() const;
};

// The decoded text (UTF-8 when the bytes are valid UTF-8, else Windows-1252) and whether it
// was read as Windows-1252.
std::pair<std::string, bool> text_of(std::span<const std::uint8_t> bytes);

namespace overlay_blocklist {
std::set<std::string> parse(std::string_view text);
}

}  // namespace ostrel::client_contract
