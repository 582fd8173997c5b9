#pragma once

// Replacing a launcher file so that a reader sees either the old or the new contents, never
// a mixture, even when several clients of one player save into one settings folder at once.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <ostrel/primitives/log.hpp>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::launch {

inline constexpr primitives::log::Target kAtomicWriteLogTarget{"ostrel::launch::atomic_write"};

// A failed step of writing a file: what was being done, to which path, and the system's
// error number, or, for a failure that is not the system's, the reason in words.
struct FileError {
  std::string step;
  std::filesystem::path path;
  int code = 0;
  std::string reason;

  // "could not rename /a/worlds.json.1-0.tmp: No such file or directory"; the reason in
  // place of the system's text when there is one.
  std::string message() const;

  friend bool operator==(const FileError&, const FileError&) = default;
};

void write_form(std::string& out, const FileError& error);

// Writes the bytes to a temporary file of its own beside the target (its name ends in
// ".tmp"), created exclusively, flushes them to the disk, renames it over the target and
// flushes the folder. A temporary file left by a failed step is removed.
std::expected<void, FileError> write_atomic(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> bytes);
std::expected<void, FileError> write_atomic(const std::filesystem::path& path,
                                            std::string_view text);

}  // namespace ostrel::launch
