#pragma once

// Each world's overlay folder: where it is (a folder the player names, or one folder per
// world under a per-server root in the cache), how it is named, which world it belongs to,
// whether it may be read (the player's blocklist, the base files it was made against), and
// the refusal the player is shown when it may not. Folder names come only from
// `folder_name` and `world_folder_name`: no text a server sends becomes a path otherwise.
//
// Main thread only; every call reads the folders and "world.txt" afresh.

#include <ostrel/client-config/config.hpp>
#include <ostrel/client-config/files.hpp>
#include <ostrel/dat/overlay.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/data-sets/overlay_target.hpp>
#include <ostrel/data-sets/refusal.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ostrel::data_sets {

// Who keeps an overlay folder. The client keeps the folders under its cache and may empty
// them, because the world's server patches them afresh; a folder the player named with
// --overlay-dat-dir holds the player's own files, which the client never deletes.
enum class Keeper : std::uint8_t { Client, Player };

// A store, and why the world's overlay was not laid over it when it was not.
struct LaidStore {
  dat::RetailDatStore store;
  std::optional<Refusal> refusal;
};

// What checking an overlay's containers against the base files found.
enum class BaseCheck : std::uint8_t {
  // No container was made against other base files.
  Matches,
  // Some was: every container of the folder was removed.
  ThrownAway,
  // Some was, in the player's own folder: nothing was removed.
  Refused,
};

namespace world_overlay {

inline constexpr std::string_view kWorldFile = "world.txt";
inline constexpr std::string_view kBlocklistFile = "overlay-blocklist.txt";
// The longest world folder name before its digest suffix.
inline constexpr std::size_t kWorldFolderChars = 48;

// The configured server's host, a colon and its port.
std::string address_key(const client_config::Config& config);
// The per-server root's name: the host with every character other than an ASCII letter,
// digit, "-" or "." turned into "_", then "-" and the port.
std::string folder_name(std::string_view host, std::int32_t port);
// The per-world folder's name: the key's first 48 characters with every character other
// than an ASCII letter, digit or "-" turned into "_"; when that is not the key itself (or is
// a reserved device name), "-" and the first four bytes of the key's digest in hex follow.
std::string world_folder_name(std::string_view world_key);

// The per-server root, none when an overlay folder is configured, the run does not connect
// or the cache folder is unknown.
std::optional<std::filesystem::path> address_folder(const client_config::Config& config);
// The world "world.txt" in the root names: its first line without trailing carriage
// returns; none when the file is missing or unreadable or that line is empty.
std::optional<std::string> last_world(const std::filesystem::path& root);
// Makes "world.txt" name the key, writing only when it names another.
client_config::FileResult<void> remember_world(const std::filesystem::path& root,
                                               std::string_view world_key);
// Moves an overlay lying directly in the root into its world's folder; the world adopted.
std::optional<std::string> adopt_single_world(const std::filesystem::path& root);

std::optional<std::filesystem::path> overlay_dir(const client_config::Config& config);
// The overlay folder opened; none (with a warning) when it will not open.
std::optional<dat::OverlayDir> folder(const client_config::Config& config);
Keeper keeper_of(const client_config::Config& config);
std::optional<std::string> start_world(const client_config::Config& config);
std::optional<std::string> laid_world(const dat::RetailDatStore& store);
// The player's blocklist beside the preferences file; empty when it cannot be read.
std::set<std::string> blocklist(const client_config::Config& config);

// The store with the folder's overlay laid over it, or the store unchanged with the reason.
LaidStore lay_folder(dat::RetailDatStore store, const std::optional<dat::OverlayDir>& dir,
                     const std::set<std::string>& blocklist, Keeper keeper);
LaidStore lay_over_noting(dat::RetailDatStore store, const client_config::Config& config);

// Throws the folder's containers away when any was made against another base file than the
// one given for its slot; in the player's own folder it only says so.
BaseCheck discard_other_bases(const dat::OverlayDir& dir, const BaseFiles& bases, Keeper keeper);

}  // namespace world_overlay

}  // namespace ostrel::data_sets
