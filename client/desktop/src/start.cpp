#include <ostrel/desktop/start.hpp>

#include <ostrel/client-config/corestrings.hpp>
#include <ostrel/dat/locate.hpp>
#include <ostrel/desktop/log_targets.hpp>

namespace ostrel::desktop {
namespace fs = std::filesystem;
namespace log = primitives::log;

namespace {

// The data folder is kept (and protected from writes) only when it holds a data set; a
// folder without one is cleared, which leaves the choice to the later steps.
void check_data_folders(client_config::Config& config) {
  const fs::path& folder = config.dat_dir;
  if (!folder.empty() &&
      (dat::locate::holds_modern_dats(folder) || dat::locate::holds_classic_dats(folder))) {
    dat::locate::protect_install(folder);
  } else {
    config.dat_dir.clear();
  }
  if (config.classic_dat_dir) {
    dat::locate::protect_install(*config.classic_dat_dir);
  }
}

void report_first_run(const folders::FirstRun& first_run) {
  if (!first_run.outcome) {
    log::warn(log_targets::kFolders, "could not carry settings over from {}: {}",
              first_run.source.string(), first_run.outcome.error().message());
    return;
  }
  for (const folders::Skipped& skipped : first_run.outcome->skipped) {
    log::warn(log_targets::kFolders, "could not carry settings over from {}: {}",
              skipped.entry.string(), skipped.reason);
  }
  if (first_run.outcome->files > 0) {
    log::info(log_targets::kFolders, "first run -- copied {} file(s) from {} to {}",
              first_run.outcome->files, first_run.source.string(), first_run.destination.string());
  }
}

}  // namespace

std::expected<Started, std::string> start(std::span<const std::string> args,
                                          const folders::Environment& env,
                                          const logging::Outputs& outputs) {
  const fs::path preferences = folders::default_preferences_file(env).value_or(fs::path());
  const auto settings_dir = folders::default_settings_dir(env);
  const auto import = folders::import_source(env);

  auto loaded = folders::load_config(args, preferences, settings_dir, import, env);
  if (!loaded) {
    return std::unexpected(client_config::corestrings::display_string(205) + "\n" +
                           loaded.error().reason);
  }
  client_config::Config& config = loaded->config;
  check_data_folders(config);

  if (const fs::path folder = config.prefs_path.parent_path(); !folder.empty()) {
    std::error_code error;
    fs::create_directories(folder, error);
  }

  logging::Guard guard = logging::set_up(logging::Settings::of(config), outputs);
  if (loaded->first_run) {
    report_first_run(*loaded->first_run);
  }
  return Started{std::move(config), std::move(guard)};
}

}  // namespace ostrel::desktop
