#include <ostrel/launch/state.hpp>

#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "json_fields.hpp"

namespace ostrel::launch {
namespace {

using detail::bad_document;
using nlohmann::ordered_json;
namespace fs = std::filesystem;

// The whole file, or the system's error number.
std::expected<std::string, int> read_whole(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(errno);
  }
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int failed = errno;
      ::close(fd);
      return std::unexpected(failed);
    }
    if (count == 0) {
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return bytes;
}

std::expected<std::uint32_t, LaunchError> read_u32(const ordered_json& value) {
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > UINT32_MAX) {
    return std::unexpected(bad_document("not a whole number from 0 to 4294967295"));
  }
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

std::expected<std::vector<Account>, LaunchError> read_accounts(const ordered_json& value) {
  if (!value.is_array()) {
    return std::unexpected(bad_document("not a list"));
  }
  std::vector<Account> accounts;
  std::size_t position = 0;
  for (const ordered_json& element : value) {
    ++position;
    auto account = account_from_json(element);
    if (!account) {
      return std::unexpected(
          bad_document(fmt::format("entry {}: {}", position, account.error().text)));
    }
    accounts.push_back(std::move(*account));
  }
  return accounts;
}

std::expected<std::map<std::string, WorldPrefs>, LaunchError> read_prefs(
    const ordered_json& value) {
  if (!value.is_object()) {
    return std::unexpected(bad_document("not an object"));
  }
  std::map<std::string, WorldPrefs> prefs;
  for (const auto& [slug, entry] : value.items()) {
    auto read = world_prefs_from_json(entry);
    if (!read) {
      return std::unexpected(bad_document(fmt::format("{}: {}", slug, read.error().text)));
    }
    prefs[slug] = std::move(*read);
  }
  return prefs;
}

template <class T, class Read>
void take_with(const ordered_json& object, std::string_view key, T& target,
               std::vector<Unread>& unread, Read read) {
  const auto found = object.find(key);
  if (found == object.end()) {
    return;
  }
  auto value = read(*found);
  if (!value) {
    unread.push_back(Unread{std::move(value.error().text), std::string(key)});
    return;
  }
  target = std::move(*value);
}

// A list entry element by element: the elements that read are appended, the others kept
// raw, in their order, under the key.
template <class T, class Read>
void take_elements(const ordered_json& object, std::string_view from, std::string_view key,
                   std::vector<T>& target, LauncherState& state, std::vector<Unread>& unread,
                   Read read) {
  const auto found = object.find(from);
  if (found == object.end()) {
    return;
  }
  if (!found->is_array()) {
    unread.push_back(Unread{fmt::format("the key \"{}\" is not a list", from), std::string(key)});
    return;
  }
  nlohmann::json kept = nlohmann::json::array();
  std::size_t position = 0;
  for (const ordered_json& element : *found) {
    ++position;
    auto value = read(element);
    if (value) {
      target.push_back(std::move(*value));
      continue;
    }
    unread.push_back(
        Unread{fmt::format("entry {} kept as it was: {}", position, value.error().text),
               std::string(key)});
    kept.push_back(nlohmann::json(element));
  }
  if (!kept.empty()) {
    state.kept[std::string(key)] = std::move(kept);
  }
}

void take_prefs(const ordered_json& object, LauncherState& state, std::vector<Unread>& unread) {
  const auto found = object.find("world_prefs");
  if (found == object.end()) {
    return;
  }
  if (!found->is_object()) {
    unread.push_back(Unread{"the key \"world_prefs\" is not an object", "world_prefs"});
    return;
  }
  nlohmann::json kept = nlohmann::json::object();
  for (const auto& [slug, entry] : found->items()) {
    auto prefs = world_prefs_from_json(entry);
    if (prefs) {
      state.world_prefs[slug] = std::move(*prefs);
      continue;
    }
    unread.push_back(
        Unread{fmt::format("{} kept as it was: {}", slug, prefs.error().text), "world_prefs"});
    kept[slug] = nlohmann::json(entry);
  }
  if (!kept.empty()) {
    state.kept["world_prefs"] = std::move(kept);
  }
}

// Every entry that reads on its own; what does not is kept raw or noted and dropped.
LauncherState rebuild(const ordered_json& object, std::vector<Unread>& unread) {
  LauncherState state;
  const std::string_view worlds_key = object.contains("worlds") ? "worlds" : "custom_worlds";
  take(object, "schema", state.schema, unread);
  take_elements(object, "dat_sets", "dat_sets", state.dat_sets, state, unread, dat_set_from_json);
  take_elements(object, "accounts", "accounts", state.accounts, state, unread, account_from_json);
  take_elements(object, worlds_key, "worlds", state.worlds, state, unread, custom_world_from_json);
  take_prefs(object, state, unread);
  if (const auto settings = object.find("settings"); settings != object.end()) {
    auto read = settings_from_json(*settings);
    if (read) {
      state.settings = *read;
    } else {
      unread.push_back(Unread{std::move(read.error().text), "settings"});
    }
  }
  if (const auto last = object.find("last_world"); last != object.end()) {
    if (last->is_string()) {
      state.last_world = last->get<std::string>();
    } else if (!last->is_null()) {
      unread.push_back(Unread{"not a text", "last_world"});
    }
  }
  take(object, "last_custom", state.last_custom, unread);
  return state;
}

// Lays a kept entry over the record's own: lists are joined, objects gain the members they
// lack, anything else of the record's stays.
void merge_kept(nlohmann::json& object, const std::string& key, const nlohmann::json& kept) {
  const auto found = object.find(key);
  if (found == object.end()) {
    object[key] = kept;
    return;
  }
  if (found->is_array() && kept.is_array()) {
    for (const nlohmann::json& element : kept) {
      found->push_back(element);
    }
  } else if (found->is_object() && kept.is_object()) {
    for (const auto& [name, member] : kept.items()) {
      if (!found->contains(name)) {
        (*found)[name] = member;
      }
    }
  }
}

}  // namespace

void take(const ordered_json& object, std::string_view key, std::uint32_t& target,
          std::vector<Unread>& unread) {
  take_with(object, key, target, unread, read_u32);
}

void take(const ordered_json& object, std::string_view key, std::vector<Account>& target,
          std::vector<Unread>& unread) {
  take_with(object, key, target, unread, read_accounts);
}

void take(const ordered_json& object, std::string_view key,
          std::map<std::string, WorldPrefs>& target, std::vector<Unread>& unread) {
  take_with(object, key, target, unread, read_prefs);
}

LoadedState LauncherState::load(const fs::path& folder) {
  const fs::path path = folder / kStateFileName;
  auto bytes = read_whole(path);
  if (!bytes) {
    if (bytes.error() == ENOENT) {
      return LoadedState{LauncherState{}, LoadNote{LoadNote::NoFile{}}};
    }
    return LoadedState{
        LauncherState{},
        LoadNote{LoadNote::Unreadable{LaunchError::file("read", path, bytes.error()).message()}}};
  }
  const std::optional<ordered_json> parsed = detail::parse_document(*bytes);
  if (parsed) {
    if (auto strict = state_from_json(*parsed)) {
      return LoadedState{std::move(*strict), LoadNote{LoadNote::Read{}}};
    }
  }
  const fs::path copy = folder / kSetAsideFileName;
  if (!parsed || !parsed->is_object()) {
    if (::rename(path.c_str(), copy.c_str()) != 0) {
      // Left where it is, the damaged file would be written over by the first save.
      const std::string error = LaunchError::file("set aside", path, errno).message();
      primitives::log::warn(kStateLogTarget, "the launcher state is damaged and {}", error);
      return LoadedState{LauncherState{}, LoadNote{LoadNote::Unreadable{error}}};
    }
    return LoadedState{LauncherState{}, LoadNote{LoadNote::SetAside{copy}}};
  }
  std::vector<Unread> unread;
  LauncherState state = rebuild(*parsed, unread);
  // The copy holds what the rebuilt record drops (lists that are no lists, bad settings);
  // without it those values would be gone after the next save.
  std::optional<fs::path> written;
  if (auto saved = write_atomic(copy, std::string_view(*bytes)); saved) {
    written = copy;
  } else {
    primitives::log::warn(kStateLogTarget, "the damaged launcher state could not be copied: {}",
                          saved.error().message());
  }
  return LoadedState{std::move(state),
                     LoadNote{LoadNote::Salvaged{std::move(written), std::move(unread)}}};
}

std::expected<std::string, std::string> LauncherState::text() const {
  try {
    if (kept.empty()) {
      return to_json(*this).dump(2);
    }
    // A generic object keeps its keys sorted at every level.
    nlohmann::json merged = to_json(*this);
    for (const auto& [key, value] : kept) {
      merge_kept(merged, key, value);
    }
    return merged.dump(2);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

std::expected<void, LaunchError> LauncherState::save(const fs::path& folder) const {
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (failed) {
    return std::unexpected(LaunchError::file("create the folder", folder, failed.value()));
  }
  const fs::path path = folder / kStateFileName;
  auto bytes = text();
  if (!bytes) {
    return std::unexpected(LaunchError::file("write", path, 0, std::move(bytes.error())));
  }
  return write_atomic(path, std::string_view(*bytes));
}

}  // namespace ostrel::launch
