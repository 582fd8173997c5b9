#include <ostrel/data-sets/assets.hpp>

#include <ostrel/assets/mappings.hpp>
#include <ostrel/dat/container.hpp>
#include <ostrel/dat/locate.hpp>
#include <ostrel/data-sets/client_layers.hpp>
#include <ostrel/data-sets/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include "paths.hpp"

namespace ostrel::data_sets::assets {

namespace fs = std::filesystem;
namespace log = primitives::log;
using log_targets::kAssets;
using primitives::EraId;

namespace {

bool regular_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::string_view layout_word(ContainerEra era) {
  return era == ContainerEra::Classic ? "classic" : "modern";
}

ContainerEra era_of(client_config::WorldBase base) {
  return base == client_config::WorldBase::Classic ? ContainerEra::Classic : ContainerEra::Modern;
}

std::optional<std::uint32_t> iteration_of(const fs::path& path) {
  auto summary = dat::DatFile::read_iterations(path);
  if (!summary) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(summary->latest);
}

DataSetError error(DataSetError::Kind kind, std::string text) {
  return DataSetError{kind, std::move(text)};
}

}  // namespace

bool holds_modern_files(const fs::path& folder) {
  return dat::locate::holds_modern_dats(folder);
}

bool holds_classic_files(const fs::path& folder) {
  return regular_file(dat::in_dir(dat::ClassicDat::Portal, folder));
}

std::optional<ContainerEra> world_set(const client_config::Config& config) {
  if (auto dir = world_overlay::folder(config)) {
    if (auto era = dir->base_era()) {
      if (config.world_base && era_of(*config.world_base) != *era) {
        log::warn(kAssets,
                  "the world's overlay was made against the {} files, not the {} ones "
                  "--world-base names; the overlay's are read",
                  layout_word(*era), layout_word(era_of(*config.world_base)));
      }
      return era;
    }
  }
  if (config.world_base) {
    return era_of(*config.world_base);
  }
  if (!config.era) {
    return std::nullopt;
  }
  return config.era->value() == EraId::Eor ? ContainerEra::Modern : ContainerEra::Classic;
}

std::optional<fs::path> classic_set_dir(const fs::path& data_dir,
                                        const std::optional<fs::path>& classic_dir) {
  const bool data_classic = holds_classic_files(data_dir);
  const auto fallback = [&]() -> std::optional<fs::path> {
    if (data_classic) {
      return data_dir;
    }
    return std::nullopt;
  };
  if (!classic_dir) {
    return fallback();
  }
  if (holds_classic_files(*classic_dir)) {
    if (data_classic && !paths::same(*classic_dir, data_dir)) {
      log::info(kAssets,
                "the files from before Corvessa are read from {} (--classic-dat-dir), not the "
                "ones in {}",
                classic_dir->string(), data_dir.string());
    }
    return classic_dir;
  }
  const std::string rest =
      data_classic ? fmt::format("; the one in {} is read instead", data_dir.string()) : "";
  log::warn(kAssets, "--classic-dat-dir {} holds no portal.dat from before Corvessa{}",
            classic_dir->string(), rest);
  return fallback();
}

DataSetResult<EraId> played_set(const fs::path& folder, ContainerEra names) {
  std::optional<std::uint32_t> portal;
  std::optional<std::uint32_t> cell;
  std::optional<std::uint32_t> local;
  if (names == ContainerEra::Modern) {
    portal = iteration_of(dat::in_dir(dat::ModernDat::Portal, folder));
    cell = iteration_of(dat::in_dir(dat::ModernDat::Cell, folder));
    local = iteration_of(dat::in_dir(dat::ModernDat::Local, folder));
  } else {
    portal = iteration_of(dat::in_dir(dat::ClassicDat::Portal, folder));
    cell = iteration_of(dat::in_dir(dat::ClassicDat::Cell, folder));
  }
  if (auto era = EraId::of_dats(names, portal, cell, local)) {
    return *era;
  }
  return std::unexpected(
      error(DataSetError::Kind::UnknownSet,
            fmt::format("the data files in {} are none of the sets Ostrel plays (portal {}, cell "
                        "{}, local {}): the end of retail files, the February 2005 files and the "
                        "1999 launch files",
                        folder.string(), primitives::to_form(portal), primitives::to_form(cell),
                        primitives::to_form(local))));
}

DataSetResult<dat::RetailDatStore> open_world_files(const fs::path& data_dir,
                                                    const std::optional<fs::path>& classic_dir,
                                                    std::optional<ContainerEra> layout) {
  const bool data_modern = holds_modern_files(data_dir);
  const std::optional<fs::path> classic = classic_set_dir(data_dir, classic_dir);
  bool open_classic = false;
  if (layout == ContainerEra::Classic) {
    if (!classic) {
      const std::string rest =
          classic_dir ? fmt::format(" or {}", classic_dir->string()) : std::string();
      return std::unexpected(error(
          DataSetError::Kind::NoClassicFiles,
          fmt::format("the world's era is before Corvessa and no portal.dat and cell.dat were "
                      "found in {}{}",
                      data_dir.string(), rest)));
    }
    open_classic = true;
  } else if (!layout && classic && !data_modern) {
    open_classic = true;
  }

  const fs::path& opened_dir = open_classic ? *classic : data_dir;
  auto opened = !open_classic ? dat::RetailDatStore::open_dir(data_dir)
                : data_modern ? dat::RetailDatStore::open_classic_with_modern(*classic, data_dir)
                              : dat::RetailDatStore::open_classic_dir(*classic);
  if (!opened) {
    return std::unexpected(
        error(DataSetError::Kind::WillNotOpen,
              fmt::format("{}: {}", opened_dir.string(), opened.error().message())));
  }
  dat::RetailDatStore store = std::move(*opened);

  if (open_classic) {
    OSTREL_TRY_VOID(played_set(*classic, ContainerEra::Classic));
    if (data_modern) {
      OSTREL_TRY_VOID(played_set(data_dir, ContainerEra::Modern));
    }
  } else {
    OSTREL_TRY_VOID(played_set(data_dir, ContainerEra::Modern));
    if (auto granted = store.grant_highres(); !granted) {
      log::warn(kAssets, "client_highres.dat in {} will not open: {}", data_dir.string(),
                granted.error().message());
    }
    if (classic) {
      if (auto era = played_set(*classic, ContainerEra::Classic); !era) {
        log::warn(kAssets, "{}; the classic interface and the older looks are left out",
                  era.error().text);
      } else {
        dat::RetailDatStore copy = store;
        auto companion = std::move(copy).with_classic_portal(*classic);
        if (companion) {
          store = std::move(*companion);
        } else {
          log::warn(kAssets,
                    "the older portal.dat in {} will not open ({}); the classic interface and "
                    "the older grounds, skies and object looks are unavailable",
                    classic->string(), companion.error().message());
        }
      }
    }
  }

  for (const dat::ClientLayer& layer : client_layers()) {
    store = std::move(store).with_client_layer(layer);
  }
  return store;
}

DataSetResult<dat::RetailDatStore> open_locked_store(const client_config::Config& config) {
  if (config.dat_dir.empty()) {
    auto store = dat::RetailDatStore::empty();
    if (!store) {
      return std::unexpected(error(DataSetError::Kind::NoEmptyStore, store.error().message()));
    }
    return std::move(*store);
  }
  return open_world_files(config.dat_dir, config.classic_dat_dir, world_set(config));
}

DataSetResult<LaidStore> open_store_noting(const client_config::Config& config) {
  auto store = OSTREL_TRY(open_locked_store(config));
  return world_overlay::lay_over_noting(std::move(store), config);
}

std::optional<primitives::DataId> enum_did(const primitives::AssetSource& store,
                                           std::uint32_t enumeration, std::uint32_t value) {
  return ::ostrel::assets::did_by_enum(store, enumeration, value);
}

}  // namespace ostrel::data_sets::assets
