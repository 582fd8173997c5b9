#pragma once

// The error of opening a data-file set: the data files are not there, will not open, or are
// none of the releases the client plays. The text is the sentence the runtime shows.

#include <cstdint>
#include <expected>
#include <string>

namespace ostrel::data_sets {

struct DataSetError {
  enum class Kind : std::uint8_t {
    // A folder's containers will not open (the folder's path, then the container error).
    WillNotOpen,
    // The files are none of the three known releases.
    UnknownSet,
    // The world plays the classic files and no folder holds them.
    NoClassicFiles,
    // Not even an empty store could be made.
    NoEmptyStore,
  };

  Kind kind = Kind::WillNotOpen;
  std::string text;

  const std::string& message() const { return text; }
  friend bool operator==(const DataSetError&, const DataSetError&) = default;
};

void write_form(std::string& out, const DataSetError& error);

template <class T>
using DataSetResult = std::expected<T, DataSetError>;

}  // namespace ostrel::data_sets
