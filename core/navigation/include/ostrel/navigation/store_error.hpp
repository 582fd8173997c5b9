#pragma once

// The one error of the navigation text stores: the text is not a store of the expected
// kind, it comes from a newer client, or one of its lines does not read.

#include <cstdint>
#include <string>

namespace ostrel::navigation {

struct StoreError {
  enum class Kind : std::uint8_t { NotStore, Newer, Line };
  Kind kind = Kind::NotStore;
  // Newer: the version found and the newest version the reader knows.
  std::uint32_t version = 0;
  std::uint32_t newest = 0;
  // Line: the 1-based line in the text and the name of what failed.
  std::uint64_t line = 0;
  std::string word;

  static StoreError not_store() { return {}; }
  static StoreError newer(std::uint32_t found, std::uint32_t newest) {
    return {Kind::Newer, found, newest, 0, {}};
  }
  static StoreError at_line(std::uint64_t line, std::string word) {
    return {Kind::Line, 0, 0, line, std::move(word)};
  }

  // "not a navigation store", "store version 4 is newer than this client's 3",
  // "line 7: from".
  std::string message() const;
  friend bool operator==(const StoreError&, const StoreError&) = default;
};

void write_form(std::string& out, const StoreError& error);

}  // namespace ostrel::navigation
