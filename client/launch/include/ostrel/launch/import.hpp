#pragma once

// The one-time take-over of the older launcher's worlds, accounts, data-file sets and
// per-world choices, read from its folder when this launcher has no state file yet. The
// older folder is only read; its saved passwords stay where they are and are found by the
// credential store for the worlds marked as imported.

#include <ostrel/launch/settings.hpp>
#include <ostrel/launch/state.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::launch {

inline constexpr std::string_view kOlderStateFileName = "launcher-state.json";

struct Imported {
  LauncherState state;
  // Slugs that accounts or preferences name but for which no address was found, in the
  // order met.
  std::vector<std::string> missing;
  std::size_t worlds = 0;
  std::size_t accounts = 0;
  std::size_t dat_sets = 0;
};

// None when the older state file is missing, unreadable, not JSON or not an object. The
// older world-list cache in the same folder places the listed worlds that accounts name.
std::optional<Imported> import_launcher(const std::filesystem::path& older_folder,
                                        const ProductSettings& settings);

}  // namespace ostrel::launch
