#pragma once

// Data-file sets: a folder of the game's data containers as the launcher knows it, and the
// check that turns a folder into a set or refuses it with the player's sentence. The check
// reads the file system only and opens no more than each container's header.

#include <ostrel/launch/dat.hpp>
#include <ostrel/launch/error.hpp>
#include <ostrel/primitives/log.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::launch {

inline constexpr primitives::log::Target kDatSetLogTarget{"ostrel::launch::datset"};

// The generation of a set's containers: End of Retail, February 2005, 1999 Retail CD.
enum class SetKind : std::uint8_t { Modern, Classic, Original };

// "modern", "classic", "original".
std::string_view set_kind_name(SetKind kind);
std::optional<SetKind> parse_set_kind(std::string_view text);

struct DatOrigin {
  // Shared by every world that needs its kind.
  struct Shared {
    friend bool operator==(const Shared&, const Shared&) = default;
  };
  // Belongs to one world.
  struct World {
    std::string slug;
    friend bool operator==(const World&, const World&) = default;
  };
  // Chosen by the player; the digest text is carried as it came.
  struct Custom {
    std::string sha256;
    friend bool operator==(const Custom&, const Custom&) = default;
  };
  // No longer shared and given to no world.
  struct Unassigned {
    friend bool operator==(const Unassigned&, const Unassigned&) = default;
  };

  std::variant<Shared, World, Custom, Unassigned> value;

  friend bool operator==(const DatOrigin&, const DatOrigin&) = default;
};

struct DatFileState {
  DatRole role = DatRole::Portal;
  std::string file_name;
  std::uint64_t size = 0;
  // Whole seconds since 1970 UTC; 0 when unknown or earlier.
  std::uint64_t modified = 0;
  bool read_only = false;
  std::optional<std::uint32_t> iterations;
  std::optional<std::string> error;

  friend bool operator==(const DatFileState&, const DatFileState&) = default;
};

struct DatSet {
  std::string id;
  std::filesystem::path path;
  SetKind kind = SetKind::Modern;
  DatOrigin origin;
  std::vector<DatFileState> files;
  std::optional<std::uint64_t> last_patched_by_server;
  bool created_by_launcher = false;

  friend bool operator==(const DatSet&, const DatSet&) = default;
};

// The JSON forms, keys in their fixed order.
nlohmann::ordered_json to_json(const DatSet& set);
nlohmann::ordered_json to_json(const DatFileState& file);
nlohmann::ordered_json to_json(const DatOrigin& origin);
// A record without a required key, or with a key of the wrong type, does not read.
std::expected<DatSet, LaunchError> dat_set_from_json(const nlohmann::ordered_json& json);
std::expected<DatFileState, LaunchError> dat_file_from_json(const nlohmann::ordered_json& json);
std::expected<DatOrigin, LaunchError> dat_origin_from_json(const nlohmann::ordered_json& json);

enum class Layout : std::uint8_t { Modern, Older };

namespace datset {

inline constexpr std::string_view kEnglishLocal = "client_local_English.dat";

// Checks a folder and makes a shared set of it, or gives the player's sentence.
std::expected<DatSet, LaunchError> check_folder(Layout layout, const std::filesystem::path& path,
                                                std::string id);

// The same, reusing the iteration numbers of earlier records whose file is unchanged in
// size and time (modern layout only).
std::expected<DatSet, LaunchError> check_folder_over(Layout layout,
                                                     const std::filesystem::path& path,
                                                     std::string id,
                                                     std::span<const DatFileState> earlier);

// The records of the modern layout's containers that exist as regular files, in role order.
std::vector<DatFileState> scan_files(const std::filesystem::path& folder,
                                     std::span<const DatFileState> earlier);

// The records of "portal.dat" and "cell.dat" where they exist as regular files.
std::vector<DatFileState> scan_classic_dir(const std::filesystem::path& folder);

// The English file when it is there; else the first "client_local_*.dat" the folder lists;
// else the English name all the same.
std::string local_file_name(const std::filesystem::path& folder);

}  // namespace datset
}  // namespace ostrel::launch
