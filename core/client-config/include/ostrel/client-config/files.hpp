#pragma once

// The table of file operations through which the runtime and the UI read and write their own
// small files. The table in force on a thread is the one set on that thread, else the disk.
// The disk never writes a file in place: it writes a temporary file in the same folder,
// flushes it and renames it over the target.

#include <ostrel/client-config/error.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace ostrel::client_config {

// A failed file operation is a ConfigError of kind File.
template <class T>
using FileResult = std::expected<T, ConfigError>;

struct FileHost {
  FileResult<std::vector<std::uint8_t>> (*read)(const std::filesystem::path& path) = nullptr;
  FileResult<void> (*write)(const std::filesystem::path& path,
                            std::span<const std::uint8_t> bytes) = nullptr;
  FileResult<std::vector<std::filesystem::path>> (*list_files)(
      const std::filesystem::path& folder) = nullptr;
  bool (*exists)(const std::filesystem::path& path) = nullptr;
  bool (*is_file)(const std::filesystem::path& path) = nullptr;
  FileResult<void> (*remove_file)(const std::filesystem::path& path) = nullptr;
  FileResult<bool> (*remove_empty_dir)(const std::filesystem::path& folder) = nullptr;
  FileResult<bool> (*is_read_only)(const std::filesystem::path& path) = nullptr;
  FileResult<void> (*make_dirs)(const std::filesystem::path& folder) = nullptr;
  std::optional<std::filesystem::path> (*cache_dir)() = nullptr;
};

// The table over the real file system.
extern const FileHost DISK;

// The calling thread's own table, set or cleared; empty unless something sets it.
void set_thread_host(std::optional<FileHost> host);

// The table in force for the calling thread.
const FileHost& host();

FileResult<std::vector<std::uint8_t>> read(const std::filesystem::path& path);
FileResult<void> write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
FileResult<void> make_dirs(const std::filesystem::path& folder);
std::optional<std::filesystem::path> cache_dir();
// The file's bytes as UTF-8 text; bytes that are not valid UTF-8 are an invalid-data error.
FileResult<std::string> read_to_string(const std::filesystem::path& path);

// Writes through links (at most 40), refuses a target without any write permission bit and a
// path without a file name, writes ".{name}.{pid}-{n}.tmp" beside the target (created anew,
// never through a link or over a file already there), flushes it, gives it the old file's
// permissions, renames it over the target and flushes the folder.
FileResult<void> disk_write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// "Caches" under OSTREL_SETTINGS_DIR or VELMIR_SETTINGS_DIR, else the user's cache folder
// under HOME; a variable holding a relative path is passed over.
std::optional<std::filesystem::path> disk_cache_dir();

// The counter value the next disk write will use in its temporary name.
std::uint32_t next_temporary_counter();

}  // namespace ostrel::client_config
