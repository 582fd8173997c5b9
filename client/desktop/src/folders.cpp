#include <ostrel/desktop/folders.hpp>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <sys/stat.h>

namespace ostrel::desktop::folders {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSettingsVariable = "OSTREL_SETTINGS_DIR";
constexpr std::string_view kArtPackVariable = "OSTREL_ART_PACK";
constexpr std::string_view kBasePackVariable = "OSTREL_BASE_PACK";
constexpr std::string_view kNoBasePack = "none";

// A variable that is set to something: an empty value counts as not given.
std::optional<std::string> given(const Environment& env, std::string_view name) {
  auto value = renamed_env(env, name);
  if (value && value->empty()) {
    return std::nullopt;
  }
  return value;
}

bool entry_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::status(path, error));
}

void skip(CopyReport& report, const fs::path& entry, std::string reason) {
  report.skipped.push_back({entry, std::move(reason)});
}

// The names in a folder, sorted so that a copy runs the same way on every machine; a listing
// that breaks off part-way is reported and the names read so far still copied.
std::expected<std::vector<fs::path>, std::error_code> list_names(const fs::path& folder,
                                                                 CopyReport& report) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) {
    return std::unexpected(error);
  }
  std::vector<fs::path> names;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    names.push_back(it->path().filename());
  }
  if (error) {
    skip(report, folder, "the folder could not be read to its end: " + error.message());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void copy_file_if_absent(const fs::path& entry, const fs::path& target, CopyReport& report) {
  std::error_code error;
  const auto existing = fs::symlink_status(target, error);
  if (fs::exists(existing)) {
    return;
  }
  if (error && error != std::errc::no_such_file_or_directory) {
    skip(report, entry, error.message());
    return;
  }
  if (!fs::copy_file(entry, target, fs::copy_options::none, error) || error) {
    skip(report, entry, error ? error.message() : "it was not copied");
    return;
  }
  ++report.files;
}

void copy_into(const fs::path& from, const fs::path& to, CopyReport& report);

void copy_folder(const fs::path& entry, const fs::path& target, CopyReport& report) {
  std::error_code error;
  const auto existing = fs::symlink_status(target, error);
  if (!fs::exists(existing)) {
    fs::create_directories(target, error);
    if (error) {
      skip(report, entry, error.message());
      return;
    }
  } else if (!fs::is_directory(existing)) {
    skip(report, entry, "something other than a folder is in its place");
    return;
  }
  copy_into(entry, target, report);
}

void copy_entry(const fs::path& entry, const fs::path& target, CopyReport& report) {
  std::error_code error;
  const auto own = fs::symlink_status(entry, error);
  if (error) {
    skip(report, entry, error.message());
    return;
  }
  if (fs::is_directory(own)) {
    copy_folder(entry, target, report);
    return;
  }
  auto kind = own;
  if (fs::is_symlink(own)) {
    kind = fs::status(entry, error);
    if (error) {
      skip(report, entry, error.message());
      return;
    }
    if (fs::is_directory(kind)) {
      skip(report, entry, "it is a link to a folder, which is not followed");
      return;
    }
  }
  if (!fs::is_regular_file(kind)) {
    // Opening a pipe or a device could wait for ever, or read without end.
    skip(report, entry, "it is neither a file nor a folder");
    return;
  }
  copy_file_if_absent(entry, target, report);
}

void copy_listed(const fs::path& from, const fs::path& to, std::span<const fs::path> names,
                 CopyReport& report) {
  for (const fs::path& name : names) {
    if (name == kCrashLogFolder) {
      continue;
    }
    copy_entry(from / name, to / name, report);
  }
}

// Inside the copy a folder that cannot be listed is passed over like any other entry.
void copy_into(const fs::path& from, const fs::path& to, CopyReport& report) {
  const auto names = list_names(from, report);
  if (!names) {
    skip(report, from, names.error().message());
    return;
  }
  copy_listed(from, to, *names, report);
}

// Missing, or holding nothing but "crash-logs" (entries that cannot be read passed over).
bool settings_folder_empty(const fs::path& folder) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(folder, error))) {
    return !error || error == std::errc::no_such_file_or_directory;
  }
  fs::directory_iterator it(folder, error);
  if (error) {
    return false;
  }
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (it->path().filename() != kCrashLogFolder) {
      return false;
    }
  }
  return true;
}

std::optional<fs::path> grandparent(const fs::path& executable) {
  const fs::path folder = executable.parent_path();
  if (folder.empty() || !folder.has_relative_path()) {
    return std::nullopt;
  }
  fs::path above = folder.parent_path();
  if (above.empty()) {
    return std::nullopt;
  }
  return above;
}

std::optional<fs::path> base_pack(const Environment& env) {
  if (const auto named = given(env, kBasePackVariable)) {
    if (*named == kNoBasePack) {
      return std::nullopt;
    }
    return fs::path(*named);
  }
  if (!env.executable || !grandparent(*env.executable)) {
    return std::nullopt;
  }
  if (fs::path installed = installed_base_pack(*env.executable); entry_exists(installed)) {
    return installed;
  }
  fs::path beside = *grandparent(*env.executable) / kBasePackFolder / kBasePackFile;
  if (entry_exists(beside)) {
    return beside;
  }
  return std::nullopt;
}

// Steps 1 to 4 of a configuration build.
std::expected<client_config::Config, client_config::ConfigError> build_config(
    std::span<const std::string> args, const fs::path& preferences_file, const Environment& env) {
  auto config = client_config::Config::from_args_and_prefs_named_at(
      args, preferences_file, settings_dir_override(env).has_value());
  if (!config) {
    return config;
  }
  if (auto art_pack = given(env, kArtPackVariable)) {
    config->art_pack = fs::path(*art_pack);
  } else {
    config->art_pack.reset();
  }
  config->base_pack = base_pack(env);
  if (config->prefs_path.empty() && !config->headless) {
    config->prefs_path = preferences_file;
  }
  return config;
}

}  // namespace

Environment Environment::of_process() {
  Environment env;
  env.variable = [](std::string_view name) -> std::optional<std::string> {
    const std::string key(name);
    if (const char* value = std::getenv(key.c_str())) {
      return std::string(value);
    }
    return std::nullopt;
  };
  std::error_code error;
  env.working_folder = fs::current_path(error);
  if (error) {
    env.working_folder.clear();
  }
#if defined(__linux__)
  if (fs::path executable = fs::read_symlink("/proc/self/exe", error); !error) {
    env.executable = std::move(executable);
  }
#endif
  return env;
}

std::optional<std::string> renamed_env(const Environment& env, std::string_view name) {
  if (auto value = env.variable(name)) {
    return value;
  }
  if (name == kSettingsVariable) {
    return env.variable("VELMIR_SETTINGS_DIR");
  }
  if (name == kArtPackVariable) {
    return env.variable("VELMIR_ART_PACK");
  }
  return std::nullopt;
}

std::optional<fs::path> settings_dir_override(const Environment& env) {
  const auto value = given(env, kSettingsVariable);
  if (!value) {
    return std::nullopt;
  }
  fs::path folder(*value);
  if (folder.is_absolute()) {
    return folder;
  }
  if (env.working_folder.empty() || !env.working_folder.is_absolute()) {
    return std::nullopt;
  }
  return env.working_folder / folder;
}

std::optional<fs::path> state_root_named(const Environment& env, std::string_view name) {
  const auto absolute = [&env](std::string_view variable) -> std::optional<fs::path> {
    auto value = env.variable(variable);
    if (!value || !fs::path(*value).is_absolute()) {
      return std::nullopt;
    }
    return fs::path(*value);
  };
#if defined(__APPLE__)
  const auto home = absolute("HOME");
  if (!home) {
    return std::nullopt;
  }
  return *home / "Library" / "Application Support" / name;
#else
  if (const auto config = absolute("XDG_CONFIG_HOME")) {
    return *config / name;
  }
  const auto home = absolute("HOME");
  if (!home) {
    return std::nullopt;
  }
  return *home / ".config" / name;
#endif
}

std::optional<fs::path> default_settings_dir(const Environment& env) {
  if (auto folder = settings_dir_override(env)) {
    return folder;
  }
  return state_root_named(env, kClientFolder);
}

std::optional<fs::path> default_preferences_file(const Environment& env) {
  if (const auto folder = settings_dir_override(env)) {
    return *folder / kPreferencesFile;
  }
  if (!env.working_folder.empty()) {
    fs::path here = env.working_folder / kPreferencesFile;
    if (entry_exists(here)) {
      return here;
    }
  }
  if (const auto folder = default_settings_dir(env)) {
    return *folder / kPreferencesFile;
  }
  return std::nullopt;
}

std::optional<ImportSource> import_source(const Environment& env) {
  if (given(env, kSettingsVariable)) {
    return std::nullopt;
  }
  const auto root = state_root_named(env, kOlderFolder);
  if (!root) {
    return std::nullopt;
  }
  fs::path folder = *root / kOlderClientFolder;
  if (!is_folder(folder)) {
    return std::nullopt;
  }
  return ImportSource{ImportKind::OlderClient, std::move(folder)};
}

std::optional<fs::path> legacy_launcher_dir(const Environment& env) {
  if (settings_dir_override(env)) {
    return std::nullopt;
  }
  const auto root = state_root_named(env, kOlderFolder);
  if (!root) {
    return std::nullopt;
  }
  return *root / kOlderLauncherFolder;
}

std::optional<fs::path> crash_log_dir(const Environment& env) {
  const auto folder = default_settings_dir(env);
  if (!folder) {
    return std::nullopt;
  }
  return *folder / kCrashLogFolder;
}

fs::path installed_base_pack(const fs::path& executable) {
  fs::path folder = executable.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  if (folder.filename() == "MacOS" && folder.has_relative_path() && !folder.parent_path().empty()) {
    return folder.parent_path() / "Resources" / kBasePackFile;
  }
  return folder / kBasePackFile;
}

std::expected<CopyReport, std::error_code> copy_dir_contents(const fs::path& from,
                                                             const fs::path& to) {
  CopyReport report;
  const auto names = list_names(from, report);
  if (!names) {
    return std::unexpected(names.error());
  }
  copy_listed(from, to, *names, report);
  return report;
}

std::expected<CopyReport, std::error_code> copy_settings_from(const ImportSource& source,
                                                              const fs::path& settings_dir) {
  if (!settings_folder_empty(settings_dir) || !is_folder(source.folder)) {
    return CopyReport{};
  }
  std::error_code error;
  fs::create_directories(settings_dir, error);
  if (error) {
    return std::unexpected(error);
  }
  return copy_dir_contents(source.folder, settings_dir);
}

std::expected<Loaded, client_config::ConfigError> load_config(
    std::span<const std::string> args, const fs::path& preferences_file,
    const std::optional<fs::path>& settings_dir, const std::optional<ImportSource>& import,
    const Environment& env) {
  auto config = build_config(args, preferences_file, env);
  if (!config) {
    return std::unexpected(std::move(config).error());
  }
  Loaded loaded{std::move(*config), std::nullopt};
  if (!settings_dir || !import || loaded.config.prefs_path != *settings_dir / kPreferencesFile) {
    return loaded;
  }
  auto outcome = copy_settings_from(*import, *settings_dir);
  const bool copied = outcome && outcome->files > 0;
  loaded.first_run = FirstRun{import->folder, *settings_dir, std::move(outcome)};
  if (copied) {
    // The copied UserPreferences.ini is read now.
    auto again = build_config(args, preferences_file, env);
    if (!again) {
      return std::unexpected(std::move(again).error());
    }
    loaded.config = std::move(*again);
  }
  return loaded;
}

std::size_t prune_crash_logs(const fs::path& folder, std::string_view name, std::size_t keep) {
  struct Candidate {
    fs::path path;
    struct timespec modified;
  };
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) {
    return 0;
  }
  const std::string prefix = std::string(name) + "-";
  std::vector<Candidate> candidates;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    const std::string file = it->path().filename().string();
    if (!file.starts_with(prefix) || !file.ends_with(".log")) {
      continue;
    }
    struct stat own{};
    if (::lstat(it->path().c_str(), &own) != 0 || !S_ISREG(own.st_mode)) {
      continue;
    }
#if defined(__APPLE__)
    candidates.push_back({it->path(), own.st_mtimespec});
#else
    candidates.push_back({it->path(), own.st_mtim});
#endif
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.modified.tv_sec != b.modified.tv_sec) {
      return a.modified.tv_sec > b.modified.tv_sec;
    }
    if (a.modified.tv_nsec != b.modified.tv_nsec) {
      return a.modified.tv_nsec > b.modified.tv_nsec;
    }
    return a.path.compare(b.path) > 0;
  });
  std::size_t deleted = 0;
  for (std::size_t i = keep; i < candidates.size(); ++i) {
    if (fs::remove(candidates[i].path, error) && !error) {
      ++deleted;
    }
  }
  return deleted;
}

}  // namespace ostrel::desktop::folders
