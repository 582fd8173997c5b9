#pragma once

// The container files of both layout eras, finding the folder that holds the player's copy
// of the game's data, and the process-wide list of installed game folders that nothing may
// write into.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::dat {

// A container of a modern data set; ordered by number, it keys per-container tables.
enum class ModernDat : std::uint8_t { Portal = 0, Cell = 1, Local = 2, HighRes = 3 };

inline constexpr ModernDat kModernDats[] = {ModernDat::Portal, ModernDat::Cell, ModernDat::Local,
                                            ModernDat::HighRes};

// "client_portal.dat", "client_cell_1.dat", "client_local_English.dat", "client_highres.dat".
std::string_view file_name(ModernDat kind);
std::filesystem::path in_dir(ModernDat kind, const std::filesystem::path& folder);
std::string_view kind_name(ModernDat kind);
void write_form(std::string& out, ModernDat kind);

// A container of a classic data set.
enum class ClassicDat : std::uint8_t { Portal = 0, Cell = 1 };

// "portal.dat", "cell.dat".
std::string_view file_name(ClassicDat kind);
std::filesystem::path in_dir(ClassicDat kind, const std::filesystem::path& folder);
void write_form(std::string& out, ClassicDat kind);

// No candidate folder holds the modern data set.
struct DatsNotFound {
  std::vector<std::filesystem::path> tried;

  // "retail dats not found: no client_portal.dat under /a, /b".
  std::string message() const;
  friend bool operator==(const DatsNotFound&, const DatsNotFound&) = default;
};

void write_form(std::string& out, const DatsNotFound& error);

namespace locate {

// The folder holds "client_portal.dat" as a regular file (links followed).
bool holds_modern_dats(const std::filesystem::path& folder);
// The folder holds "portal.dat" and "cell.dat" as regular files.
bool holds_classic_dats(const std::filesystem::path& folder);
// The first candidate, in the given order, that holds the modern data set.
std::expected<std::filesystem::path, DatsNotFound> locate_modern_dats(
    std::span<const std::filesystem::path> candidates);

// Registers a folder (resolved to its canonical path) as a read-only install; a folder that
// cannot be resolved is not registered.
void protect_install(const std::filesystem::path& folder);
// Whether a path lies inside a registered folder. The path is resolved whole, through its
// nearest existing ancestor for a file not yet created, so that neither a link in the last
// step nor ".." can lead a write out of sight; when it cannot be resolved while installs are
// registered, the answer is yes.
bool is_protected(const std::filesystem::path& path);
// The registered folders, in the order registered.
std::vector<std::filesystem::path> protected_installs();

}  // namespace locate

}  // namespace ostrel::dat
