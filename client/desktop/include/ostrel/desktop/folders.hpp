#pragma once

// Where the desktop program keeps its files: the settings folder and its preferences file,
// the older client's settings that a first run carries over, the older launcher's folder,
// the crash-log folder, the art pack and the installed base pack.
//
// On Linux the settings live under $XDG_CONFIG_HOME (when it is an absolute path), else under
// $HOME/.config (when HOME is an absolute path); a macOS build keeps them under
// $HOME/Library/Application Support. `OSTREL_SETTINGS_DIR` (else `VELMIR_SETTINGS_DIR`)
// overrides the settings folder. A variable set to an empty text counts as not given, and
// does not let its older name through.
//
// Every rule reads the process through an `Environment`, so that a test gives its own
// variables, working folder and executable instead of the real ones.

#include <ostrel/client-config/config.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ostrel::desktop::folders {

inline constexpr std::string_view kPreferencesFile = "UserPreferences.ini";
inline constexpr std::string_view kClientFolder = "Ostrel";
inline constexpr std::string_view kOlderFolder = "Velmir";
inline constexpr std::string_view kOlderClientFolder = "client";
inline constexpr std::string_view kOlderLauncherFolder = "launcher";
inline constexpr std::string_view kCrashLogFolder = "crash-logs";
inline constexpr std::string_view kBasePackFile = "base-pack.dat";
inline constexpr std::string_view kBasePackFolder = "base-pack";

// What the rules read of the process.
struct Environment {
  // A variable's value; none when it is not set.
  std::function<std::optional<std::string>(std::string_view name)> variable;
  // The current working folder; empty when it cannot be read.
  std::filesystem::path working_folder;
  // The running executable; none when it cannot be found.
  std::optional<std::filesystem::path> executable;

  // The real process: its environment, its working folder and /proc/self/exe.
  static Environment of_process();
};

// The variable's value; for OSTREL_SETTINGS_DIR and OSTREL_ART_PACK, when that one is not set
// at all, the value of its VELMIR_ twin.
std::optional<std::string> renamed_env(const Environment& env, std::string_view name);

// The overriding settings folder, made absolute against the working folder without touching
// the disk; none when the variables give no non-empty value, or it cannot be made absolute.
std::optional<std::filesystem::path> settings_dir_override(const Environment& env);

// The folder named `name` where the desktop keeps programs' settings; none without a usable
// root (see the top of this file).
std::optional<std::filesystem::path> state_root_named(const Environment& env,
                                                      std::string_view name);

// The override, else the state root's "Ostrel".
std::optional<std::filesystem::path> default_settings_dir(const Environment& env);

// The override's "UserPreferences.ini"; else the working folder's when an entry of that name
// is there; else the settings folder's; none without a settings folder.
std::optional<std::filesystem::path> default_preferences_file(const Environment& env);

// Where a first run copies from: the older client's settings folder.
enum class ImportKind : std::uint8_t { OlderClient = 0 };

struct ImportSource {
  ImportKind kind = ImportKind::OlderClient;
  std::filesystem::path folder;
  friend bool operator==(const ImportSource&, const ImportSource&) = default;
};

// The state root's "Velmir/client" when it is an existing folder and the settings folder is
// not overridden.
std::optional<ImportSource> import_source(const Environment& env);

// The state root's "Velmir/launcher" (not tested for existence) unless the settings folder is
// overridden.
std::optional<std::filesystem::path> legacy_launcher_dir(const Environment& env);

// The settings folder's "crash-logs".
std::optional<std::filesystem::path> crash_log_dir(const Environment& env);

// The base pack that ships with the program: inside an application bundle (the executable's
// folder named "MacOS") "Contents/Resources/base-pack.dat", else "base-pack.dat" beside the
// executable.
std::filesystem::path installed_base_pack(const std::filesystem::path& executable);

// An entry a copy passed over, with the reason.
struct Skipped {
  std::filesystem::path entry;
  std::string reason;
  friend bool operator==(const Skipped&, const Skipped&) = default;
};

// What a copy did: the files it copied and the entries it could not copy. A copy goes on past
// every entry it cannot copy.
struct CopyReport {
  std::uint32_t files = 0;
  std::vector<Skipped> skipped;
  friend bool operator==(const CopyReport&, const CopyReport&) = default;
};

// Copies the contents of `from` into `to`, recursively, under their own names: an entry that
// already exists at the target is left as it is and not counted; anything named "crash-logs"
// is passed over at every depth. Entries are read without following links: a link to a file
// is copied as the file's contents, a link to a folder is never followed (a link cycle would
// never end), and an entry that is neither a file nor a folder (a socket, a pipe, a device)
// is passed over. Fails only when `from` cannot be listed.
std::expected<CopyReport, std::error_code> copy_dir_contents(const std::filesystem::path& from,
                                                             const std::filesystem::path& to);

// The first-run copy: nothing unless the settings folder is missing or holds nothing but
// "crash-logs", and the source is an existing folder; then the settings folder is made and
// the source's contents copied in. Fails when the settings folder cannot be made or the
// source cannot be listed.
std::expected<CopyReport, std::error_code> copy_settings_from(
    const ImportSource& source, const std::filesystem::path& settings_dir);

// A first-run copy that was tried: from where, to where, and how it went.
struct FirstRun {
  std::filesystem::path source;
  std::filesystem::path destination;
  std::expected<CopyReport, std::error_code> outcome;
};

struct Loaded {
  client_config::Config config;
  std::optional<FirstRun> first_run;
};

// Builds the configuration from the arguments and the preferences file, adds the art pack
// and the base pack, and on a first run carries the older client's settings over and builds
// the configuration again whenever a file was copied.
std::expected<Loaded, client_config::ConfigError> load_config(
    std::span<const std::string> args, const std::filesystem::path& preferences_file,
    const std::optional<std::filesystem::path>& settings_dir,
    const std::optional<ImportSource>& import, const Environment& env);

// Deletes all but the `keep` newest crash logs ("<name>-….log" regular files, links not
// followed) in `folder`; equal times keep the greater path. Gives the number deleted.
std::size_t prune_crash_logs(const std::filesystem::path& folder, std::string_view name,
                             std::size_t keep);

}  // namespace ostrel::desktop::folders
