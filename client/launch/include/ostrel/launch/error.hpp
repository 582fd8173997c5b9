#pragma once

// The launcher's refusals: each carries the whole sentence the player reads.

#include <cstdint>
#include <string>

namespace ostrel::launch {

struct LaunchError {
  enum class Kind : std::uint8_t {
    NotAFolder,    // a data-file folder that is no folder
    FileUnusable,  // a data file that does not read or is of the wrong kind
    FilesMissing,  // a data-file folder without its required files
    UnknownDats,   // data files of no era this program plays
    BadDocument,   // a launcher file or list that does not read
  };

  Kind kind = Kind::BadDocument;
  std::string text;

  const std::string& message() const { return text; }

  friend bool operator==(const LaunchError&, const LaunchError&) = default;
};

void write_form(std::string& out, const LaunchError& error);

}  // namespace ostrel::launch
