#pragma once

// The process-wide table of opened containers: every opener of one unchanged file shares one
// `DatFile`. Files inside the read-only install stay open for the life of the process;
// others are shared only while somebody holds them. Writers forget a file before changing it.

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/error.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace ostrel::dat::store::shared {

// A file's length and modification time (none when the platform cannot tell it).
struct Stamp {
  std::uint64_t length = 0;
  std::optional<std::filesystem::file_time_type> modified;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

// The canonical form of the path, or the path as passed when it cannot be made canonical.
std::filesystem::path key(const std::filesystem::path& path);
// None when the file's metadata cannot be read.
std::optional<Stamp> stamp(const std::filesystem::path& path);

// The shared `DatFile` of the path: the one already open when the file is unchanged, else a
// new opening.
DatResult<std::shared_ptr<const DatFile>> open(const std::filesystem::path& path);
// Drops the path's entry, so that the next open reads the file afresh.
void forget(const std::filesystem::path& path);

}  // namespace ostrel::dat::store::shared
