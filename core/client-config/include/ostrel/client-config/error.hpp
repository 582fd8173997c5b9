#pragma once

// The configuration's failures, one type: a refused start, a failed file operation of the
// runtime's own small files, or a preferences file that does not read.

#include <cstdint>
#include <string>
#include <system_error>

namespace ostrel::client_config {

struct ConfigError {
  enum class Kind : std::uint8_t {
    Refused,             // building the configuration found a problem; `reason` is the first
    File,                // a file operation failed; `error` is the system's error
    InvalidPreferences,  // the preferences file's bytes do not read; `reason` is the reader's
  };

  Kind kind = Kind::Refused;
  // Refused: the problem; File: this layer's own sentence where it found the problem itself
  // (empty: the system's text of `error`); InvalidPreferences: the reader's sentence.
  std::string reason;
  std::error_code error;

  // Refused: the served game's sentence for a refused start, with the reason after it in
  // parentheses: "You can only run the game from the launcher program. (Unrecognized command
  // line argument: --framez)". File: the reason, else the system's text. InvalidPreferences:
  // the reason.
  std::string display() const;

  static ConfigError refused(std::string reason);
  static ConfigError file(std::error_code error, std::string reason = {});
  static ConfigError invalid_preferences(std::string reason);

  friend bool operator==(const ConfigError&, const ConfigError&) = default;
};

void write_form(std::string& out, const ConfigError& error);

}  // namespace ostrel::client_config
