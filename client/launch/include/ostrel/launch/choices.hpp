#pragma once

// Which kind of data-file set a world needs, and which folders a session or explore mode
// starts with: the End of Retail files, paired for the older eras with the February 2005 or
// the 1999 Retail CD files; or the sentence that tells the player what is missing.

#include <ostrel/launch/datset.hpp>
#include <ostrel/launch/error.hpp>
#include <ostrel/launch/world.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

namespace ostrel::launch::choices {

struct DatDirs {
  std::filesystem::path eor;
  std::optional<std::filesystem::path> older;

  friend bool operator==(const DatDirs&, const DatDirs&) = default;
};

// The world's data-file base when it names a kind (ASCII case ignored), else its era's
// kind, else modern.
SetKind required_set_for(const World& world);

// The kind of older set the world pairs with the End of Retail files: original when it
// needs original, else classic.
SetKind pair_kind_for(const World& world);

// The folders for an era: the Launch and Infiltration eras need an older folder (dropped
// when it is the End of Retail folder itself); any other era passes the older folder on as
// given. Refused with NoEorFolder, NeedsClassic or NeedsOriginal.
std::expected<DatDirs, LaunchError> dat_dirs(std::optional<std::string_view> era,
                                             const std::optional<std::filesystem::path>& eor,
                                             const std::optional<std::filesystem::path>& older);

// The folders for the kind of set the world needs.
std::expected<DatDirs, LaunchError> dat_dirs_for(const World& world,
                                                 const std::optional<std::filesystem::path>& eor,
                                                 const std::optional<std::filesystem::path>& older);

}  // namespace ostrel::launch::choices
