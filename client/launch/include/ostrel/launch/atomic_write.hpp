#pragma once

// Replacing a launcher file so that a reader sees either the old or the new contents, never
// a mixture, even when several clients of one player save into one settings folder at once.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <ostrel/launch/error.hpp>
#include <ostrel/primitives/log.hpp>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::launch {

inline constexpr primitives::log::Target kAtomicWriteLogTarget{"ostrel::launch::atomic_write"};

// Writes the bytes to a temporary file of its own beside the target (its name ends in
// ".tmp"), created exclusively, flushes them to the disk, renames it over the target and
// flushes the folder. A temporary file left by a failed step is removed. A failure is a
// FileStep.
std::expected<void, LaunchError> write_atomic(const std::filesystem::path& path,
                                              std::span<const std::uint8_t> bytes);
std::expected<void, LaunchError> write_atomic(const std::filesystem::path& path,
                                              std::string_view text);

}  // namespace ostrel::launch
