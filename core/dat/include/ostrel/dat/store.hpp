#pragma once

// The opened game data of one data set, served to the rest of the client as one
// `AssetSource`: the portal, cell and local-language containers, the high-resolution
// container once granted, and companion containers of the other layout era. The store
// decides for each id which container answers and which layout era that container has.
//
// A store is a value: an operation that changes its containers consumes it and returns a
// new store sharing the unchanged containers. Its only in-place change is the
// high-resolution slot, filled at most once.

#include <ostrel/dat/client_layer.hpp>
#include <ostrel/dat/container.hpp>
#include <ostrel/dat/divine.hpp>
#include <ostrel/dat/error.hpp>
#include <ostrel/dat/locate.hpp>
#include <ostrel/dat/overlay.hpp>
#include <ostrel/primitives/asset.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ostrel::dat {

using SharedDat = std::shared_ptr<const DatFile>;

// Containers of the other layout era.
struct DatCompanions {
  SharedDat modern_portal;   // beside a classic store
  SharedDat classic_portal;  // beside a modern store
  SharedDat cell;            // the other era's cell container
  SharedDat modern_highres;  // beside a classic store
};

// Which container family answers a record kind.
enum class KindFamily : std::uint8_t { Portal, Cell, Local, Refused };
KindFamily family_of(DbType kind);

// The kind of an id inside the cell container, from its low 16 bits: 0xFFFF LandBlock,
// 0xFFFE Lbi, 0x0100 to 0xFFFD Cell, else none.
DbType cell_kind(DataId id);

namespace store {
// The record kinds of one `AssetKind` family (exactly one for each of the 22 values).
std::vector<DbType> db_types_for(primitives::AssetKind asset_kind);
}  // namespace store

// The overlay folder a store was layered with and the world key asked for.
struct StoreOverlay {
  OverlayDir dir;
  std::optional<std::string> world_key;
};

class RetailDatStore final : public primitives::AssetSource {
 public:
  // Three empty modern containers held in memory, for running without game data.
  static DatResult<RetailDatStore> empty();
  // A modern store of the folder's portal, cell and local-language files.
  static DatResult<RetailDatStore> open_dir(const std::filesystem::path& folder);
  // A classic store of the folder's "portal.dat" and "cell.dat".
  static DatResult<RetailDatStore> open_classic_dir(const std::filesystem::path& folder);
  // A classic store with the modern folder's containers as companions.
  static DatResult<RetailDatStore> open_classic_with_modern(const std::filesystem::path& classic,
                                                            const std::filesystem::path& modern);
  static DatResult<RetailDatStore> classic_of(SharedDat portal, SharedDat cell);

  RetailDatStore(const RetailDatStore& other);
  RetailDatStore& operator=(const RetailDatStore& other);
  RetailDatStore(RetailDatStore&& other) noexcept;
  RetailDatStore& operator=(RetailDatStore&& other) noexcept;
  ~RetailDatStore() override = default;

  DatResult<RetailDatStore> beside_modern(SharedDat modern_portal, SharedDat modern_local,
                                          SharedDat modern_cell) &&;
  DatResult<RetailDatStore> beside_classic(SharedDat classic_portal, SharedDat classic_cell) &&;
  DatResult<RetailDatStore> with_classic_portal(const std::filesystem::path& classic_folder) &&;

  // Opens "client_highres.dat" of the folder the store was opened from, once. Only a modern
  // store takes one, and only a modern-layout file.
  DatResult<bool> grant_highres() const;
  SharedDat highres() const;
  bool highres_granted() const { return highres() != nullptr; }

  // The world's overlay laid over the portal, cell, local and granted high-resolution
  // containers, each checked against its base first.
  OverlayResult<RetailDatStore> with_overlay(const OverlayDir& dir,
                                             std::optional<std::string> world_key) &&;
  RetailDatStore without_overlay() &&;
  // Over the portal container of the layer's era and the companion portal of that era.
  RetailDatStore with_client_layer(const ClientLayer& layer) &&;
  bool has_overlay() const;
  std::optional<std::string> overlay_world() const;
  const std::optional<StoreOverlay>& overlay() const { return overlay_; }

  SharedDat target_file(ModernDat kind) const;
  DatResult<std::vector<std::uint8_t>> read_typed(DbType kind, DataId id) const;
  DatResult<std::vector<std::uint8_t>> read_portal(DataId id) const;
  DatResult<std::vector<std::uint8_t>> read_cell(DataId id) const;
  // The record's kind, or none when no container of the store holds it.
  std::optional<DbType> resolve(DataId id) const;
  ContainerEra era_of(DataId id) const;
  // Ascending, without duplicates.
  std::vector<DataId> ids_of(DbType kind) const;
  // The ids of one `AssetKind` family, ascending.
  std::vector<DataId> ids_of_asset_kind(primitives::AssetKind asset_kind) const;

  std::optional<RetailDatStore> modern_files() const;
  std::optional<RetailDatStore> modern_companion_files() const;
  std::optional<RetailDatStore> object_files(ContainerEra era) const;
  std::optional<RetailDatStore> interior_files(ContainerEra era) const;

  const SharedDat& portal() const { return portal_; }
  const SharedDat& cell() const { return cell_; }
  const SharedDat& local() const { return local_; }
  const DatCompanions& companions() const { return companions_; }
  const std::optional<std::filesystem::path>& client_dir() const { return client_dir_; }

  // AssetSource. `iter_type` takes an `AssetKind` value.
  std::expected<std::vector<std::uint8_t>, primitives::AssetSourceError> read(
      DataId id) const override;
  bool exists(DataId id) const override;
  using AssetSource::iter_type;
  std::vector<DataId> iter_type(primitives::RecordKind kind) const override;
  ContainerEra container_era() const override;
  ContainerEra container_era_of(DataId id) const override;

 private:
  RetailDatStore(SharedDat portal, SharedDat cell, SharedDat local);

  bool companion_serves(DataId id) const;
  const DatFile& portal_for(DataId id) const;
  void fill_highres(SharedDat file) const;

  SharedDat portal_;
  SharedDat cell_;
  SharedDat local_;
  // The high-resolution slot: `highres_` is set once under `highres_lock_` and never changed
  // afterwards; `highres_raw_` publishes it so that readers need no lock.
  mutable std::mutex highres_lock_;
  mutable SharedDat highres_;
  mutable std::atomic<const DatFile*> highres_raw_{nullptr};
  DatCompanions companions_;
  std::optional<std::filesystem::path> client_dir_;
  std::optional<StoreOverlay> overlay_;
};

}  // namespace ostrel::dat
