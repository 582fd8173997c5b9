#include <ostrel/launch/datset.hpp>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>

#include <sys/stat.h>

#include "json_fields.hpp"

#include <array>

namespace ostrel::launch {
namespace {

using client_contract::equals_ignoring_ascii_case;
using detail::bool_at;
using detail::string_at;
using detail::unsigned_at;
using nlohmann::ordered_json;
using primitives::ContainerEra;
using primitives::EraId;

constexpr std::array<std::string_view, 3> kSetKindNames{"modern", "classic", "original"};

constexpr std::array<std::string_view, 3> kModernRequired{"client_portal.dat", "client_cell_1.dat",
                                                          datset::kEnglishLocal};
constexpr std::array<std::string_view, 2> kOlderRequired{"portal.dat", "cell.dat"};

struct Status {
  std::uint64_t size = 0;
  std::uint64_t modified = 0;
  bool read_only = false;
};

// The status of a regular file, links followed; none for anything else.
std::optional<Status> regular_file_status(const std::filesystem::path& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  Status status;
  status.size = static_cast<std::uint64_t>(info.st_size);
  status.modified = info.st_mtime > 0 ? static_cast<std::uint64_t>(info.st_mtime) : 0;
  status.read_only = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  return status;
}

std::optional<DatFileState> scan_one(const std::filesystem::path& folder, DatRole role,
                                     std::string name, ContainerEra expected,
                                     std::span<const DatFileState> earlier) {
  const std::filesystem::path path = folder / name;
  const std::optional<Status> status = regular_file_status(path);
  if (!status) {
    return std::nullopt;
  }
  DatFileState state;
  state.role = role;
  state.file_name = std::move(name);
  state.size = status->size;
  state.modified = status->modified;
  state.read_only = status->read_only;
  for (const DatFileState& before : earlier) {
    if (before.role != role || before.file_name != state.file_name) {
      continue;
    }
    if (before.size == state.size && before.modified == state.modified && !before.error &&
        before.iterations) {
      state.iterations = before.iterations;
      return state;
    }
    break;
  }
  auto read = reading(role, expected, dat::DatFile::read_iterations(path));
  if (read) {
    state.iterations = *read;
  } else {
    state.error = std::move(read.error());
  }
  return state;
}

const DatFileState* record_of(std::span<const DatFileState> files, DatRole role) {
  for (const DatFileState& file : files) {
    if (file.role == role) {
      return &file;
    }
  }
  return nullptr;
}

std::optional<std::uint32_t> iterations_of(std::span<const DatFileState> files, DatRole role) {
  const DatFileState* file = record_of(files, role);
  return file ? file->iterations : std::nullopt;
}

std::string number_or_unknown(std::optional<std::uint32_t> value) {
  return value ? std::to_string(*value) : std::string("unknown");
}

}  // namespace

std::string_view set_kind_name(SetKind kind) {
  return kSetKindNames[static_cast<std::size_t>(kind)];
}

std::optional<SetKind> parse_set_kind(std::string_view text) {
  for (std::size_t i = 0; i < kSetKindNames.size(); ++i) {
    if (kSetKindNames[i] == text) {
      return static_cast<SetKind>(i);
    }
  }
  return std::nullopt;
}

ordered_json to_json(const DatOrigin& origin) {
  ordered_json out = ordered_json::object();
  if (std::holds_alternative<DatOrigin::Shared>(origin.value)) {
    out["kind"] = "shared";
  } else if (const auto* world = std::get_if<DatOrigin::World>(&origin.value)) {
    out["kind"] = "world";
    out["slug"] = world->slug;
  } else if (const auto* custom = std::get_if<DatOrigin::Custom>(&origin.value)) {
    out["kind"] = "custom";
    out["sha256"] = custom->sha256;
  } else {
    out["kind"] = "unassigned";
  }
  return out;
}

ordered_json to_json(const DatFileState& file) {
  ordered_json out = ordered_json::object();
  out["role"] = role_name(file.role);
  out["file_name"] = file.file_name;
  out["size"] = file.size;
  out["modified"] = file.modified;
  out["read_only"] = file.read_only;
  if (file.iterations) {
    out["iterations"] = *file.iterations;
  }
  if (file.error) {
    out["error"] = *file.error;
  }
  return out;
}

ordered_json to_json(const DatSet& set) {
  ordered_json out = ordered_json::object();
  out["id"] = set.id;
  out["path"] = set.path.string();
  out["kind"] = set_kind_name(set.kind);
  out["origin"] = to_json(set.origin);
  ordered_json files = ordered_json::array();
  for (const DatFileState& file : set.files) {
    files.push_back(to_json(file));
  }
  out["files"] = std::move(files);
  if (set.last_patched_by_server) {
    out["last_patched_by_server"] = *set.last_patched_by_server;
  }
  out["created_by_launcher"] = set.created_by_launcher;
  return out;
}

std::expected<DatOrigin, LaunchError> dat_origin_from_json(const ordered_json& json) {
  if (!json.is_object()) {
    return std::unexpected(detail::bad_document("a data-file origin is not an object"));
  }
  const std::string kind = OSTREL_TRY(string_at(json, "kind"));
  if (kind == "shared") {
    return DatOrigin{DatOrigin::Shared{}};
  }
  if (kind == "world") {
    return DatOrigin{DatOrigin::World{OSTREL_TRY(string_at(json, "slug"))}};
  }
  if (kind == "custom") {
    return DatOrigin{DatOrigin::Custom{OSTREL_TRY(string_at(json, "sha256"))}};
  }
  if (kind == "unassigned") {
    return DatOrigin{DatOrigin::Unassigned{}};
  }
  return std::unexpected(detail::bad_document(fmt::format("\"{}\" is no data-file origin", kind)));
}

std::expected<DatFileState, LaunchError> dat_file_from_json(const ordered_json& json) {
  if (!json.is_object()) {
    return std::unexpected(detail::bad_document("a data-file record is not an object"));
  }
  DatFileState file;
  const std::string role = OSTREL_TRY(string_at(json, "role"));
  const std::optional<DatRole> parsed = parse_role(role);
  if (!parsed) {
    return std::unexpected(detail::bad_document(fmt::format("\"{}\" is no data-file role", role)));
  }
  file.role = *parsed;
  file.file_name = OSTREL_TRY(string_at(json, "file_name"));
  file.size = OSTREL_TRY(unsigned_at(json, "size"));
  file.modified = OSTREL_TRY(unsigned_at(json, "modified"));
  file.read_only = OSTREL_TRY(bool_at(json, "read_only"));
  if (json.contains("iterations")) {
    const std::uint64_t iterations = OSTREL_TRY(unsigned_at(json, "iterations"));
    if (iterations > UINT32_MAX) {
      return std::unexpected(detail::bad_document("the key \"iterations\" is out of range"));
    }
    file.iterations = static_cast<std::uint32_t>(iterations);
  }
  if (json.contains("error")) {
    file.error = OSTREL_TRY(string_at(json, "error"));
  }
  return file;
}

std::expected<DatSet, LaunchError> dat_set_from_json(const ordered_json& json) {
  if (!json.is_object()) {
    return std::unexpected(detail::bad_document("a data-file set is not an object"));
  }
  DatSet set;
  set.id = OSTREL_TRY(string_at(json, "id"));
  set.path = OSTREL_TRY(string_at(json, "path"));
  if (json.contains("kind")) {
    const std::string kind = OSTREL_TRY(string_at(json, "kind"));
    const std::optional<SetKind> parsed = parse_set_kind(kind);
    if (!parsed) {
      return std::unexpected(
          detail::bad_document(fmt::format("\"{}\" is no data-file kind", kind)));
    }
    set.kind = *parsed;
  }
  const auto origin = json.find("origin");
  if (origin == json.end()) {
    return std::unexpected(detail::bad_document("the key \"origin\" is missing"));
  }
  set.origin = OSTREL_TRY(dat_origin_from_json(*origin));
  const auto files = json.find("files");
  if (files == json.end() || !files->is_array()) {
    return std::unexpected(detail::bad_document("the key \"files\" is missing or not a list"));
  }
  for (const ordered_json& file : *files) {
    set.files.push_back(OSTREL_TRY(dat_file_from_json(file)));
  }
  if (json.contains("last_patched_by_server")) {
    set.last_patched_by_server = OSTREL_TRY(unsigned_at(json, "last_patched_by_server"));
  }
  if (json.contains("created_by_launcher")) {
    set.created_by_launcher = OSTREL_TRY(bool_at(json, "created_by_launcher"));
  }
  return set;
}

namespace datset {

std::string local_file_name(const std::filesystem::path& folder) {
  struct stat info{};
  if (::lstat((folder / kEnglishLocal).c_str(), &info) == 0) {
    return std::string(kEnglishLocal);
  }
  std::error_code failed;
  std::filesystem::directory_iterator entries(folder, failed);
  if (failed) {
    return std::string(kEnglishLocal);
  }
  for (const std::filesystem::directory_iterator end; entries != end; entries.increment(failed)) {
    if (failed) {
      break;
    }
    const std::string name = entries->path().filename().string();
    if (primitives::utf8::is_valid(name) && name.size() > 12 && name.starts_with("client_local_") &&
        name.ends_with(".dat")) {
      return name;
    }
  }
  return std::string(kEnglishLocal);
}

std::vector<DatFileState> scan_files(const std::filesystem::path& folder,
                                     std::span<const DatFileState> earlier) {
  std::vector<DatFileState> files;
  const std::array<std::pair<DatRole, std::string>, 4> roles{{
      {DatRole::Portal, "client_portal.dat"},
      {DatRole::Cell, "client_cell_1.dat"},
      {DatRole::Local, local_file_name(folder)},
      {DatRole::HighRes, "client_highres.dat"},
  }};
  for (const auto& [role, name] : roles) {
    if (auto file = scan_one(folder, role, name, ContainerEra::Modern, earlier)) {
      files.push_back(std::move(*file));
    }
  }
  return files;
}

std::vector<DatFileState> scan_classic_dir(const std::filesystem::path& folder) {
  std::vector<DatFileState> files;
  for (const auto& [role, name] :
       {std::pair{DatRole::Portal, "portal.dat"}, std::pair{DatRole::Cell, "cell.dat"}}) {
    if (auto file = scan_one(folder, role, name, ContainerEra::Classic, {})) {
      files.push_back(std::move(*file));
    }
  }
  return files;
}

std::expected<DatSet, LaunchError> check_folder(Layout layout, const std::filesystem::path& path,
                                                std::string id) {
  return check_folder_over(layout, path, std::move(id), {});
}

std::expected<DatSet, LaunchError> check_folder_over(Layout layout,
                                                     const std::filesystem::path& path,
                                                     std::string id,
                                                     std::span<const DatFileState> earlier) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return std::unexpected(LaunchError::with(LaunchError::Kind::NotAFolder,
                                             fmt::format("{} is not a folder.", path.string())));
  }
  const bool modern = layout == Layout::Modern;
  std::vector<DatFileState> files = modern ? scan_files(path, earlier) : scan_classic_dir(path);
  for (const DatFileState& file : files) {
    if (file.error) {
      return std::unexpected(
          LaunchError::with(LaunchError::Kind::FileUnusable,
                            fmt::format("{} does not read: {}", file.file_name, *file.error)));
    }
  }
  std::vector<std::string_view> missing;
  const std::span<const std::string_view> required =
      modern ? std::span<const std::string_view>(kModernRequired)
             : std::span<const std::string_view>(kOlderRequired);
  for (const std::string_view name : required) {
    bool found = false;
    for (const DatFileState& file : files) {
      found = found || equals_ignoring_ascii_case(file.file_name, name);
    }
    if (!found) {
      missing.push_back(name);
    }
  }
  if (!missing.empty()) {
    return std::unexpected(
        LaunchError::with(LaunchError::Kind::FilesMissing,
                          fmt::format("{} holds no {}.", path.string(), fmt::join(missing, ", "))));
  }
  const ContainerEra containers = modern ? ContainerEra::Modern : ContainerEra::Classic;
  const std::optional<std::uint32_t> portal = iterations_of(files, DatRole::Portal);
  const std::optional<std::uint32_t> cell = iterations_of(files, DatRole::Cell);
  const std::optional<std::uint32_t> local =
      modern ? iterations_of(files, DatRole::Local) : std::nullopt;
  if (!EraId::of_dats(containers, portal, cell, local)) {
    return std::unexpected(LaunchError::with(
        LaunchError::Kind::UnknownDats,
        fmt::format("{} holds data files Ostrel does not play (portal {}, cell {}). Ostrel plays "
                    "the End of Retail, February 2005 and 1999 Retail CD files.",
                    path.string(), number_or_unknown(portal), number_or_unknown(cell))));
  }
  DatSet set;
  set.id = std::move(id);
  set.path = path;
  if (modern) {
    set.kind = SetKind::Modern;
  } else {
    set.kind = primitives::ExpectedDats::classic_launch().admits(containers, portal, cell)
                   ? SetKind::Original
                   : SetKind::Classic;
  }
  set.origin = DatOrigin{DatOrigin::Shared{}};
  set.files = std::move(files);
  return set;
}

}  // namespace datset
}  // namespace ostrel::launch
